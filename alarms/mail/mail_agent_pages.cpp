// The mail agents' parts of the agent page: the connection frame of the
// parameters tab and the mail agent's "Format" tab. The page itself, its
// posts and their checks are the agent page's (alarms/core/tele_pages.cpp):
// a field is taken only from a genuine post of a user who may change the
// agent, each through the one access check. The mail password has no field
// here: it is the station's (System page), write-only there.
#include <string>

#include "alarms/core/tele_pages.h"
#include "alarms/mail/mail_agent.h"
#include "alarms/mail/mail_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kLabelWidth = 320;
constexpr int32_t kTemplateWidth = 70;
constexpr uint8_t kCmdSave = 12;
constexpr uint32_t kTextSave = 424151;  // "Save"


// A template's editor and the sample event it gives.
void TemplateRows(THTMLBuffer& page, uint32_t label, int32_t index, const std::string& tmpl) {
  page.WritePropInputRowId(label, index, kTemplateWidth);
  page.WriteTextRowId(kTextMailExample, JrnlSampleEventText(tmpl));
}

}  // namespace

void TNodAgentTeleAlarmWEB::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg == kAgentTabParameters) {
    page.BeginFormTable(kLabelWidth, 24);
    page.WriteSectionRowId(kTextMailConnection);
    if (TNodAlias* alias = ConnexionAlias()) {
      HtmlConnexionSelect(page, kTextMailConnection, alias, KindSet(),
                          TNodConnexion::StaticClass(), 0, false);
    }
    page.EndTable();
  }
  TNodAgentTeleAlarm::HtmlPageSection(page);
}

void TNodAgentTeleAlarmMail::HtmlTabs(THTMLBuffer& page) {
  page.WriteTabId(kTextMailFormatTab, this, kAgentTabFormat, 0, {});
}

void TNodAgentTeleAlarmMail::HtmlPageSection(THTMLBuffer& page) {
  if (page.Arg == kAgentTabFormat) {
    WriteFormatSection(page);
    return;
  }
  TNodAgentTeleAlarmWEB::HtmlPageSection(page);
}

void TNodAgentTeleAlarmMail::WriteFormatSection(THTMLBuffer& page) {
  // The agent page edits its head on the parameters tab only and turns the
  // page's edit right off for the others; this tab edits its own rows, by
  // the one access check (the user's level against the agent's, the served
  // root), as the post that applies them does.
  const bool saved_can_edit = page.CanEdit;
  page.CanEdit = true;
  page.CanEdit = page_access::MayChange(page, *this);
  page.BeginFormTable(kLabelWidth, 24);
  page.WriteSectionRowId(kTextMailFormatFrame);
  const bool writable = GatherWritable();
  std::string gather_label = Lang(kTextMailGatherRow);
  if (!writable) gather_label += " (" + Lang(kTextMailSubjectNote) + ")";
  page.WriteNodCheckBoxRow(gather_label, page.CanEdit && writable,
                           PropertyNode(kMailAgentPropGather));
  TemplateRows(page, kTextMailSubjectRow, kMailAgentPropHyperObject, subject_);
  TemplateRows(page, kTextMailBodyRow, kMailAgentPropHyperText, body_);
  WriteTemplateTagLegend(page);
  page.EndTable();
  if (page.CanEdit) {
    page.BeginButtonBar();
    page.WriteSubmitButtonStr(kCmdSave, Lang(kTextSave), {}, 0, 0);
    page.EndButtonBar();
  }
  page.CanEdit = saved_can_edit;
}
