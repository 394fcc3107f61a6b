#include "drivers/iec/iec104_driver.h"

#include <gtest/gtest.h>

#include "kernel/lib/link_params.h"

namespace {

TEST(Iec104AllowedMasters, ListsAddressesOrEveryone) {
  const uint32_t local = TextToIP("127.0.0.1");
  struct Case {
    const char* list;
    bool allowed;
  };
  const Case cases[] = {
      {"", false},                        // nobody by default
      {"127.0.0.1", true},
      {"10.0.0.1, 127.0.0.1", true},
      {"10.0.0.1;192.168.1.2", false},
      {"127.0.0", false},                 // not a whole address
      {"127.0.0.10", false},
      {"*", true},
      {"master.example", false},          // names are not looked up
  };
  // The list is printed on a mismatch, since the cases share one expectation.
  for (const Case& c : cases) EXPECT_EQ(Iec104MasterAllowed(c.list, local), c.allowed) << c.list;
}

}  // namespace
