// The station program of the alarm agents' browser suite is the real one
// (station/program/main.cpp) with one more agent class: the test agent,
// whose delivery the user's diffusion entry decides ("ok" delivers, another
// text is refused), so that the suite drives it from the pages. Entered
// before main() registers the station's classes.
#include "alarms/core/tele_pages.h"
#include "alarms/core/test_alarm_agent.h"

namespace {

const bool kRegistered = [] {
  RegisterAgentClass(alarm_test::TTestAlarmAgent::StaticClass());
  alarm_test::ParamDecides() = true;
  return true;
}();

}  // namespace
