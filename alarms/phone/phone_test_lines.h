// Simulated modem lines for the tests and benches of the telephone
// dial-out: a test line class and lines that answer or not at once
// (TFakeLines, put in place of the modem networks with SetModemLines).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "alarms/phone/modem_lines.h"
#include "kernel/lib/link_params.h"
#include "tree/values/variables.h"

namespace phone_test {

// A modem line of the tests.
class TTestModemLine : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TTestModemLine)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 993, kIconNode, 0); }

 protected:
  TTestModemLine() = default;
};

inline BRIXY_NOD_CLASS_DEFINE(TTestModemLine, TNodVarBoolean)

// What the far end does with a call: answers, fails the call at once, or
// lets the line's data connection wait without ever connecting.
enum class Far { kAnswer, kNoAnswer, kNeverConnects };

// Lines that dial at once: an answering far end connects on the next look.
class TFakeLines : public TModemLines {
 public:
  struct Line {
    bool ready = true;
    bool connected = false;
    bool calling = false;
    Far far = Far::kAnswer;
    std::vector<std::string> dialled;
    int ends = 0;
  };
  const TNodClass& LineClass() override { return TTestModemLine::StaticClass(); }
  TNod* HardwareTree() override { return hardware; }
  TNod* ResourceTree() override { return resources; }
  bool IsReady(TNod& l) override { return lines[&l].ready && !lines[&l].calling; }
  bool HasDriver(TNod&) override { return true; }
  bool HasDataLink(TNod&) override { return true; }
  void StartCall(TNod& l, const TCnxRequest& request) override {
    Line& line = lines[&l];
    line.dialled.push_back(request.Phone);
    line.calling = true;
    line.connected = line.far == Far::kAnswer;
  }
  bool CallState(TNod& l, uint8_t& status, uint8_t& result) override {
    const Line& line = lines[&l];
    status = line.calling && line.far != Far::kNoAnswer ? 1 : 0;
    result = line.far == Far::kAnswer ? 0 : line.far == Far::kNeverConnects ? 2 : 9;
    return true;
  }
  bool IsConnected(TNod& l) override { return lines[&l].connected; }
  void EndCall(TNod& l, uint8_t) override {
    Line& line = lines[&l];
    line.calling = false;
    line.connected = false;
    ++line.ends;
  }

  TNod* hardware = nullptr;
  TNod* resources = nullptr;
  std::map<TNod*, Line> lines;
};

}  // namespace phone_test
