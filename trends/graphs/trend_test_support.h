// A tree with trace blocks that take samples at chosen times, a page buffer
// bound to a session whose variables live in memory, for the tests of the
// trend graphs, the preparations and the graph folder.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "logic/blocks/blocks_test_fixture.h"
#include "tree/system/memory_hard_for_tests.h"
#include "trends/traces/trace_blocks.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_session_store.h"

namespace trend_test {

// Sessions whose variables are kept; every id is a live session.
struct TVarStore : TWebSessionStore {
  uint32_t OpenSession(TNodUser*) override { return 1; }
  bool EndSession(uint32_t) override { return true; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t id, std::string_view name) const override {
    return vars.count(Key(id, name)) != 0;
  }
  bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) override {
    vars[Key(id, name)] = std::string(value);
    return true;
  }
  bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const override {
    auto it = vars.find(Key(id, name));
    if (it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t id, std::string_view name) override {
    return vars.erase(Key(id, name)) != 0;
  }
  std::string SessionToken(uint32_t) const override { return "0123456789abcdef0123456789abcdef"; }
  static std::string Key(uint32_t id, std::string_view name) {
    return std::to_string(id) + "/" + std::string(name);
  }
  std::map<std::string, std::string> vars;
};

class TrendFixture : public blocks_test::BlocksFixture {
 protected:
  void SetUp() override {
    RegisterTraceBlockClasses();
    hard = THard::Create<TMemoryHard>();
    BlocksFixture::SetUp();
    Seconds(9);  // past the store's first 10 s
    SetLanguage(kLangEnglish);
    SetWebSessionStore(&store);
    NewPage();
  }
  void TearDown() override {
    EndPage();
    SetWebSessionStore(nullptr);
    SetLanguage(kLangFrench);
    BlocksFixture::TearDown();
    hard.reset();
  }

  // A fresh request of the same session (the controls of the last one freed).
  void NewPage(std::string_view query = {}) {
    EndPage();
    page = std::make_unique<THTMLBuffer>();
    page->ServedRoot = root.get();
    page->PageNode = ress;
    page->FormNode = ress;
    page->UserLevel = 4;
    page->CanEdit = true;
    page->SessionId = 5;
    page->RequestPath = "/brix/RESS/G";
    page->Clear();
    page->QueryText = std::string(query);
  }
  void EndPage() {
    if (page == nullptr) return;
    page->FreeControls();
    ClearScriptSlots();
    page.reset();
  }

  // Local kernel seconds of 2023-mm-dd hh:mi:ss.
  static int32_t At(int month, int day, int hour, int minute, int second) {
    TDateRec rec;
    rec.year = 23;
    rec.month = uint8_t(month);
    rec.day = uint8_t(day);
    rec.hour = uint8_t(hour);
    rec.minute = uint8_t(minute);
    rec.second = uint8_t(second);
    return DateRecToSecs(rec);
  }

  TNodFnctTraceIEAnalog* AnalogTrace(std::string_view name) {
    return Add<TNodFnctTraceIEAnalog>(name);
  }
  TNodFnctTraceIEDigital* DigitalTrace(std::string_view name) {
    return Add<TNodFnctTraceIEDigital>(name);
  }
  static void Sample(TNodFnctTraceIE* block, int32_t time, std::string_view value) {
    block->ImportSample(value, {}, time);
  }
  std::string Out() const { return std::string(page->View()); }

  THardPtr<TMemoryHard> hard;
  TVarStore store;
  std::unique_ptr<THTMLBuffer> page;
};

}  // namespace trend_test
