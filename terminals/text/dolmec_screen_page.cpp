// A screen's own page: its title for installers and the button that shows
// it on every panel of the screen and of the screens above it.
//
// Changes only by a genuine post of a user who may change the screen: the
// posted fields are applied to the nodes of this screen they name, and
// button 1 sets "Show".
#include <string>

#include "kernel/lib/dictionary.h"
#include "terminals/text/dolmec_screen.h"
#include "terminals/text/text_terminal_ids.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int kButtonShow = 1;
constexpr int32_t kLabelWidth = 150;
constexpr uint32_t kPictureParameters = 17769;
constexpr uint32_t kPictureZones = 69388;

void ApplyScreenValues(THTMLBuffer& page, TNod& screen) {
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (THTMLBuffer::CommandOfKey(name) != 0 || name == kSessionTokenKey) continue;
    TNod* target = page.ServedRoot != nullptr ? page.ServedRoot->FindByPath(name) : nullptr;
    if (target != nullptr && target->IsWithin(&screen)) page.ApplyFormField(name, value);
  }
  page.Seek(0);
}

}  // namespace

void TNodScreen::HtmlPage(THTMLBuffer& page) {
  page.PageNode = this;
  if (page_access::MayPostChange(page, *this)) {
    ApplyScreenValues(page, *this);
    if (page.LastCommand() == kButtonShow) SetChildBoolean(kScreenPropShow, true);
  }
  page.Clear();
  std::string title = Lang(LabelID());
  if (!title.empty()) title += ' ';
  page.BeginForm(title + "\"" + GetCaption() + "\"", kIconScreen, false, true,
                 ActionBit(kActionRefresh) | ActionBit(kActionEnable), page.Arg, this);
  page.BeginImageTag(kIconScreenPanel);
  page.WriteMarkup(">");
  if (page.UserLevel >= 3) {
    page.BeginFormTable(kLabelWidth, 0);
    page.WriteImageNote(kPictureParameters, Lang(kTextDolmecParameters));
    page.WritePropInputRowId(kTextDolmecLabel, kScreenPropTitle, 20);
    if (page.CanEdit) page.WriteButtonRow({}, Lang(kTextDolmecShow), 100, kButtonShow);
    page.EndTable();
  }
  page.BeginFormTable(kLabelWidth, 0);
  page.WriteImageNote(kPictureZones, Lang(kTextDolmecZones));
  page.EndTable();
}
