// What an mbpoll master sees of the station's Modbus slave, the same over
// TCP and over RTU: the served holding registers 16 and 17 (1234 and 5678),
// and a coil it writes reaching its point's import and reading back among
// the first eight coils.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace modbus_system {

// mbpoll(args, status, values) runs mbpoll against the slave; becomes(path,
// value) waits for a node's value; site is the served site's path, coil the
// coil to write (1 .. 7).
template <class Mbpoll, class Becomes>
void ExpectRegistersReadAndCoilWritten(Mbpoll mbpoll, Becomes becomes, const std::string& site,
                                       int coil) {
  int status = -1;
  std::string out = mbpoll("-t 4 -r 16 -c 2", &status, "");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[16]: \t1234"), std::string::npos) << out;
  EXPECT_NE(out.find("[17]: \t5678"), std::string::npos) << out;
  out = mbpoll("-t 0 -r " + std::to_string(coil), &status, "1");
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(becomes(site + ".COILS.BIT00" + std::to_string(coil) + ".Import", "True"));
  out = mbpoll("-t 0 -r 0 -c 8", &status, "");
  EXPECT_NE(out.find("[" + std::to_string(coil) + "]: \t1"), std::string::npos) << out;
  EXPECT_NE(out.find("[" + std::to_string(coil - 1) + "]: \t0"), std::string::npos) << out;
}

}  // namespace modbus_system
