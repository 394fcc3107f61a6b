// Session functions on a page being built (with a small session store) and
// communication functions on a channel context.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/formula/channel_context.h"
#include "logic/formula/eval_script_test_support.h"
#include "logic/formula/formula_test_fixture.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TCase;
using formula_test::TTestScript;

// One session (id 7) made at time 1000 whose variables live in a map.
class TOneSessionStore : public TWebSessionStore {
 public:
  uint32_t OpenSession(TNodUser*) override { return 0; }
  bool EndSession(uint32_t id) override {
    // Each call overwrites the flag, so ending an id other than 7 after a successful end would set
    // it back to false.
    ended = id == 7;
    return ended;
  }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  // The creation time doubles as the expected answer of SessStartDate, "n:1000" in the session
  // cases.
  int32_t SessionCreatedAt(uint32_t id) const override { return id == 7 ? 1000 : 0; }
  bool HasSessionVar(uint32_t id, std::string_view name) const override {
    return id == 7 && vars.count(std::string(name)) != 0;
  }
  bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) override {
    if (id != 7) return false;
    vars[std::string(name)] = std::string(value);
    return true;
  }
  bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const override {
    // The map is searched whatever the id, but both tests must pass before value is written, so a
    // failed read leaves the caller's string as it was.
    auto it = vars.find(std::string(name));
    if (id != 7 || it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t id, std::string_view name) override {
    if (id != 7) return false;
    // An empty name wipes every variable yet reports false. The session cases expect the bare
    // SessVarClear to answer True and 'y' to be gone, so the script's answer does not mirror this
    // return value.
    if (name.empty()) {
      vars.clear();
      return false;
    }
    return vars.erase(std::string(name)) != 0;
  }
  std::string SessionToken(uint32_t) const override { return {}; }

  std::map<std::string, std::string> vars;
  bool ended = false;
};

class SessionChannelTest : public FormulaFixture {
 protected:
  // The tests register pointers to their own local store and buffers, which no longer exist when
  // this runs. Unregistering them keeps a later test from meeting a dead object.
  void TearDown() override {
    SetWebSessionStore(nullptr);
    ClearChannelContext(ChannelContext());
    FormulaFixture::TearDown();
  }
  // Cases run in order and share the state behind the context, so many expectations depend on the
  // rows before them. The default context carries no script and no page.
  void Steps(std::span<const TCase> cases, uint8_t set, TEvalContext context = {}) {
    for (const TCase& c : cases) {
      EXPECT_EQ(formula_test::EvalOnce(c.formula, owner, set, context), c.expected)
          << "formula: " << c.formula;
    }
  }
  static constexpr uint8_t kChannelSet = kCtxSetFormula | kCtxSetChannel;
};

TEST_F(SessionChannelTest, Session) {
  const TCase no_page[] = {{"SessVarRead('x'; 'none')", "error 1"}, {"SessStartDate", "error 1"}};
  Steps(no_page, kCtxSetDisplay);

  TOneSessionStore store;
  SetWebSessionStore(&store);
  THTMLBuffer page;
  page.SessionId = 7;
  page.User = owner;
  // A request in flight is not the one a formula runs for: without its own
  // request a script reaches no session.
  SetCurrentPageBuffer(&page);
  Steps(no_page, kCtxSetDisplay);
  // With the current page gone, the cases below can reach session 7 only through the page passed
  // in their context.
  SetCurrentPageBuffer(nullptr);
  // The rows form one story: 'x' is missing, written, found, then cleared, and the second clear
  // answers False because nothing is left to erase. 'y' exists only to show that the bare
  // SessVarClear removes the rest.
  const TCase cases[] = {
      {"SessVarRead('x'; 'none')", "t:none"},
      {"SessVarRead('x')", "t:"},
      {"SessVarExiste('x')", "False"},
      {"SessVarWrite('x'; 'on')", "True"},
      {"SessVarWrite(''; 'on')", "False"},
      {"SessVarExiste('x')", "True"},
      {"SessVarRead('x'; 'none')", "t:on"},
      {"SessStartDate", "n:1000"},
      {"SessUserPath", "t::OWNER"},
      {"SessVarWrite('y'; 2)", "True"},
      {"SessVarClear('x')", "True"},
      {"SessVarClear('x')", "False"},
      {"SessVarClear", "True"},
      {"SessVarExiste('y')", "False"},
      {"SessStop", "error 1"},  // no value
  };
  Steps(cases, kCtxSetDisplay, TEvalContext{nullptr, 0, &page});
  // SessStop yields no value, so the flag in the store is the only sign that it ended the session.
  EXPECT_TRUE(store.ended);
  // Only display scripts know the session functions.
  EXPECT_EQ(EvalFindFunction("SessStartDate", kCtxSetFormula), 0);
}

TEST_F(SessionChannelTest, Channel) {
  // Before a channel context is made, the functions answer with zero, empty text or False instead
  // of an error.
  const TCase inactive[] = {
      {"RxSize", "n:0"},          {"RxLine", "t:"}, {"Connected", "False"},
      {"TxString('a')", "False"}, {"RxChar", "t:"},
  };
  Steps(inactive, kChannelSet);

  TBuffer rx, tx;
  // Four bytes: RxLine takes "AB" and consumes the return after it, which leaves one byte for
  // RxSize to count.
  rx.AppendStr("AB\rC");
  MakeChannelContext('\r', &rx, &tx, ChannelContext());
  TTestScript script;
  script.AddVar(kMathBLOB, "B");
  // The second RxLine is empty because "C" has no line end yet, while RxChar takes it regardless.
  // TxString adds one byte and TxLine adds "yz" plus the line end, hence a TxSize of 4.
  const TCase cases[] = {
      {"RxSize", "n:4"},        {"RxFree >= 0", "True"}, {"RxLine", "t:AB"},
      {"RxLine", "t:"},         {"RxSize", "n:1"},       {"RxChar", "t:C"},
      {"RxChar", "t:"},         {"RxString", "t:"},      {"TxString('x')", "True"},
      {"TxLine('yz')", "True"}, {"TxString", "False"},   {"TxSize", "n:4"},
      {"Connected", "False"},   {"Disconnect", "False"},  // not connected, yet the request is set
  };
  Steps(cases, kChannelSet, script.Context());
  EXPECT_EQ(std::string(tx.View()), "xyz\r");
  EXPECT_TRUE(ChannelContext().DisconnectRequest);

  // The first table drained rx, so this text is all it holds.
  rx.AppendStr("line\rrest");
  ChannelContext().Connected = true;
  // The BLOB chosen by BLOB('B') must survive from one evaluation to the next, which is why all
  // rows use the same script. RxBLOB keeps the line end that RxLine drops, and it answers False
  // for "rest", which has none; RxString then takes that remainder.
  const TCase more[] = {
      {"RxBLOB", "False"},  // no current BLOB
      {"BLOB('B')", "True"}, {"RxBLOB", "True"},     {"BLOBRead", "t:line\r"},
      {"RxBLOB", "False"},   {"RxString", "t:rest"}, {"Connected", "True"},
      {"RxClear", "True"},   {"TxClear", "True"},    {"TxSize", "n:0"},
  };
  Steps(more, kChannelSet, script.Context());

  // A formula property knows nothing of the channel.
  EXPECT_EQ(EvalFindFunction("RxSize", kCtxSetFormula), 0);
  ClearChannelContext(ChannelContext());
  EXPECT_FALSE(ChannelContext().Active);
}

TEST_F(SessionChannelTest, ChannelNeedsBothBuffers) {
  TBuffer rx;
  // With one buffer missing the context stays inactive, and the line end passed in is not kept
  // either.
  MakeChannelContext('\r', &rx, nullptr, ChannelContext());
  EXPECT_FALSE(ChannelContext().Active);
  EXPECT_EQ(ChannelContext().LineEnd, 0);
}

}  // namespace
