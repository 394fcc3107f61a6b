/*
 * Gives telephone agents a stored message template and the web tab that edits it. A property
 * request goes to a one-row table first and falls through to the base agent when the table does
 * not know the index. The same table declares the property when a node is created, after the
 * default template has been set. The tab shows the stored template next to its result on a sample
 * event, and decides by itself whether the visitor may edit.
 */
#include "alarms/core/tele_pages.h"
#include "alarms/phone/message_agent.h"

#include <iterator>
#include <string_view>

#include "alarms/phone/phone_texts.h"
#include "kernel/lib/dictionary.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodATARTCMess, TNodAgentTARTC)

namespace {
constexpr int32_t kLabelWidth = 320;
constexpr uint8_t kCmdSave = 12;
constexpr uint32_t kTextSave = 424151;  // "Save"
constexpr int32_t kTemplateWidth = 70;
}  // namespace

const TPropTable<TNodATARTCMess>& TNodATARTCMess::Props() {
  using T = TNodATARTCMess;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Text({kMessAgentPropHyperText, kVString, kPropFlagsStored, 0}, &T::template_,
              kMessTemplateMax)
          .Named("HyperText"),
  };
  // Static, so one table serves all agents of the class; the row holds a member pointer, and the
  // agent is passed in with each call.
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodATARTCMess::Action(int action) {
  // Set ahead of the base's creation and of Declare, so both find the default in place. The word
  // from Lang is copied into the text here, so a later change of language leaves existing
  // templates as they are.
  if (action == kActCreate) template_ = "^2 <<^8>> Ress: ^4 " + Lang(kTextReleveStatus) + ": ^5";
  TNodAgentTARTC::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodATARTCMess::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTARTC::PropertyName(index);
}

bool TNodATARTCMess::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is empty only for an index it does not serve. A served index that failed
  // still returns its false here and is not offered to the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTARTC::GetProperty(index, rec);
}

bool TNodATARTCMess::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTARTC::SetProperty(index, rec);
}

void TNodATARTCMess::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextMessFormatTab, this, kMessAgentTabFormat, 0, {});
}

void TNodATARTCMess::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg == kMessAgentTabFormat) {
    WriteFormatSection(page);
    return;
  }
  TNodAgentTARTC::HtmlPageSection(page);
}

void TNodATARTCMess::WriteFormatSection(THTMLBuffer& page) {
  // The agent page edits on the parameters tab only; this tab edits its
  // own row, by the one access check the post that applies it also asks.
  const bool saved_can_edit = page.CanEdit;
  // MayChange receives the page itself, so the flag is raised first: a false left by the agent
  // page cannot weigh on the answer.
  page.CanEdit = true;
  page.CanEdit = page_access::MayChange(page, *this);
  page.BeginFormTable(kLabelWidth, 24);
  page.WriteSectionRowId(kTextMessFormatFrame);
  page.WritePropInputRowId(kTextMessCoreRow, kMessAgentPropHyperText, kTemplateWidth);
  page.WriteTextRowId(kTextMessExample, JrnlSampleEventText(template_));
  WriteTemplateTagLegend(page);
  page.EndTable();
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kCmdSave, Lang(kTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
  // Puts back the agent page's own value, so the rest of the page is not opened or closed by this
  // tab's check.
  page.CanEdit = saved_can_edit;
}
