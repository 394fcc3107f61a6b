// A fixture for golden tests of page writers: a small started tree on a
// manual clock, English texts, and a page buffer made current for each test.
//
//   :                     root
//     brix                folder  (process-like top folder)
//       Folder1           folder  (the page node by default)
//         Number          long variable, 42
//         Text            text variable, "a<b"
//         Flag            boolean variable
//       Folder2           folder
//
// Out() is what was written so far; Finish() ends the page (EndPage) and
// gives the whole answer; Body() gives what lies between the body tag and
// "</body></html>". A test that needs a session or a user level sets the
// page's fields (SessionId, UserLevel, CanEdit ...) itself.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace page_test {

class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage(kLangEnglish);
    KernelClock().SetSource(&clock);
    ClockTick();
    StationTexts().ResetAll();
    root = TNodRoot::CreateRoot();
    brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    folder = brix->AddChild(TNodFolder::StaticClass(), "Folder1", false);
    number = folder->AddChild(TNodVarLong::StaticClass(), "Number", false);
    text = folder->AddChild(TNodVarString::StaticClass(), "Text", false);
    flag = folder->AddChild(TNodVarBoolean::StaticClass(), "Flag", false);
    folder2 = brix->AddChild(TNodFolder::StaticClass(), "Folder2", false);
    root->RunTasks();  // the first pass starts the tree
    number->SetLong(42);
    text->SetText("a<b");
    page = std::make_unique<THTMLBuffer>();
    page->ServedRoot = root.get();
    page->PageNode = folder;
    page->FormNode = folder;
    page->UserLevel = 4;
    page->CanEdit = true;
    page->Clear();
  }

  void TearDown() override {
    page.reset();
    ClearScriptSlots();
    SetCustomPaletteColor(0);
    root.reset();
    StationTexts().ResetAll();
    SetLanguage(kLangFrench);
    KernelClock().SetSource(nullptr);
  }

  // The page as written so far.
  std::string Out() const { return std::string(page->View()); }
  // Ends the page and gives the whole answer.
  std::string Finish() {
    page->EndPage();
    return Out();
  }
  // The page body of a finished answer: after the body tag, before
  // "</body></html>"; empty when there is no body tag.
  static std::string Body(const std::string& answer) {
    const size_t tag = answer.find("<BODY");
    if (tag == std::string::npos) return {};
    const size_t start = answer.find(">\r", tag);
    const size_t end = answer.rfind("</body></html>");
    if (start == std::string::npos || end == std::string::npos || end < start + 2) return {};
    return answer.substr(start + 2, end - start - 2);
  }
  // Empties the buffer without touching the page state, for writers tested
  // outside a page.
  void ClearOut() { page->TBuffer::Clear(); }

  TManualClockSource clock;
  TNodRootPtr root;
  TNod* brix = nullptr;
  TNod* folder = nullptr;
  TNod* number = nullptr;
  TNod* text = nullptr;
  TNod* flag = nullptr;
  TNod* folder2 = nullptr;
  std::unique_ptr<THTMLBuffer> page;
};

}  // namespace page_test
