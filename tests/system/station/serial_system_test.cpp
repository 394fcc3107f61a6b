// The station's serial line from the outside: COM1 is mapped to one side of
// a socat pty pair through section "COM" of the host INI file, switched on
// with a TELNET console on its connection through Config.ini, and the test
// logs in to the console on the other side of the pair.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "tests/system/station/station_process.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

// Reads from fd until want arrived after from (bounded); what came.
std::string ReadUntil(int fd, std::string& got, std::string_view want, size_t from = 0) {
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (got.find(want, from) == std::string::npos && std::chrono::steady_clock::now() < end) {
    if (!WaitForFd(fd, false, 100)) continue;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(SerialStation, ConsoleOnCom1ThroughTheHostIniFile) {
  TPtyPair pair;
  ASSERT_TRUE(pair.Start()) << pair.Failure();
  char station_side[PATH_MAX];
  char peer_side[PATH_MAX];
  ASSERT_NE(realpath(pair.A().c_str(), station_side), nullptr);
  ASSERT_NE(realpath(pair.B().c_str(), peer_side), nullptr);

  TStationDir dir;
  HostForceDirs(dir.ParamDir());
  std::ofstream(dir.ParamDir() + "brixy-Data-PC.INI") << "[COM]\r\nCOM1=" << station_side << "\r\n";
  ASSERT_TRUE(dir.WriteConfig("Serial_A",
                              "USER.:Net.COM1.Format=COM1|115200|None|8|1\r"
                              "USER.:Net.COM1.Cnx.Protocol=1\r"
                              "USER.:Net.COM1.Cnx.Kind=1\r"
                              "USER.:Net.COM1.Cnx.AutoStart=1\r"
                              "USER.:Net.COM1.Cnx=1\r"
                              "USER.:Net.COM1=1\r"));
  const int peer = open(peer_side, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(peer, 0);
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);

  std::string got;
  ReadUntil(peer, got, "Login: ");
  ASSERT_NE(got.find("Login: "), std::string::npos) << got << Describe(station);
  ASSERT_EQ(write(peer, "Admin\r", 6), 6);
  size_t from = got.size();
  ReadUntil(peer, got, "Password: ", from);
  ASSERT_EQ(write(peer, ".\r", 2), 2);
  from = got.size();
  ReadUntil(peer, got, ">>", from);
  ASSERT_NE(got.find(">>", from), std::string::npos) << got;
  ASSERT_EQ(write(peer, "NOD :System.Identity\r", 21), 21);
  from = got.size();
  ReadUntil(peer, got, "Serial_A", from);
  EXPECT_NE(got.find("Serial_A", from), std::string::npos) << got;

  station.Signal(SIGTERM);
  station.Wait();
  close(peer);
}

}  // namespace
