/*
 * Draws the web pages for remote action agents and their queue, and applies what users post to
 * them. A page function first handles the post, whose body is still in the page buffer, then
 * clears the buffer and writes the answer into it. The agent's page draws a common head and tab
 * bar and leaves the part below to the agent's own section methods. The actions grid is shared by
 * the agent's page and the user's page, which narrow it by agent or by recipient.
 * RegisterTelePages connects all this to the page registries, while the list of agent classes is
 * filled separately through RegisterAgentClass.
 */
#include "alarms/core/tele_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "alarms/core/alarm_agent.h"
#include "alarms/core/alarm_services.h"
#include "alarms/core/alarms_texts.h"
#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_tree_page.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/pages/user_alarm_parts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kLabelWidth = 320;
constexpr int32_t kSecondsWidth = 10;
constexpr int32_t kLegendWidth = 60;
constexpr int kDateFormat = 2;  // dd/mm/yyyy hh:mm:ss
constexpr int kIdDigits = 10;
// Posted commands.
constexpr uint8_t kCmdBackToParent = 19;
// WriteFolderPage picks its handler by page.Arg, not by this number or the next; they name the
// buttons. WriteAgentPage does read the command of its posts, through LastCommand.
constexpr uint8_t kCmdAddAgent = 2;
constexpr uint8_t kCmdActionTool = 1;
constexpr uint8_t kCmdSave = 12;
constexpr uint32_t kTextSave = 424151;  // "Save"

// A function-local static is built at the first call, so classes can be registered in any order
// relative to this file's other statics.
std::vector<const TNodClass*>& AgentClassList() {
  static std::vector<const TNodClass*> classes;
  return classes;
}

// A value of the posted body, read without applying any field.
std::string PostedValue(THTMLBuffer& page, std::string_view key) {
  std::string name, value, found;
  const uint32_t at = page.Position();
  // The scan starts at the head of the body wherever the reader stood, and the old position is put
  // back afterwards so that another reader of the same buffer is not disturbed.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // There is no early exit, so a repeated key yields its last value. A missing key yields an
    // empty string, the same as a key posted empty.
    if (name == key) found = value;
  }
  page.Seek(at);
  return found;
}

void Cell(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<td>");
  page.WriteText(text);
  page.WriteMarkup("</td>");
}

// An empty width leaves the attribute out, and the browser then sizes the column itself.
void HeaderCell(THTMLBuffer& page, std::string_view text, std::string_view width) {
  page.WriteMarkup("<th" +
                   (width.empty() ? std::string() : " width=\"" + std::string(width) + "\"") + ">");
  page.WriteText(text);
  page.WriteMarkup("</th>");
}

// A link with the node's icon and caption to its page.
void NodeLinkCell(THTMLBuffer& page, const TNod* node) {
  page.WriteMarkup("<td>");
  if (node == nullptr) {
    // The cell is still written without a node, so that the cells after it stay under their
    // headers.
    page.WriteText("?");
  } else {
    page.WriteMarkup("<a href=\"" + HtmlAttrEscapeRaw(page.NodURL(node, 0, {})) + "\">");
    page.WriteLibImage(node->IconID());
    page.WriteText(" " + node->GetCaption());
    page.WriteMarkup("</a>");
  }
  page.WriteMarkup("</td>");
}

// The abort (pending) or delete (final) button of an action: it posts the
// page's form, with its token, to the folder, which checks the level.
void ActionToolCell(THTMLBuffer& page, const TATAction& action) {
  page.WriteMarkup("<td>");
  TNodFolderTelegestion* folder = TelegestionFolder();
  // Without a folder or the right to change it the cell stays empty but is still written, which
  // keeps the row as long as the header.
  if (folder != nullptr && page_access::MayChange(page, *folder)) {
    // This chooses the caption only. DeleteAction looks at the state again when the post arrives,
    // as the action may have moved on since the page was drawn.
    const bool final = action.State() >= kActionConfirmed;
    const std::string url =
        page.NodURL(folder, kTeleFolderDeleteAction, "ID=" + IntToText(int32_t(action.Id)));
    page.WriteMarkup("<button type=\"submit\" class=\"ActionTool\" formaction=\"" +
                     HtmlAttrEscapeRaw(url) + "\" name=\"" +
                     THTMLBuffer::ButtonKey(kCmdActionTool) + "\" value=\"1\">");
    page.WriteText(Lang(final ? kTextTeleDeleteAction : kTextTeleCancel));
    page.WriteMarkup("</button>");
  }
  page.WriteMarkup("</td>");
}

// A picture cell with its text as hint; empty without picture.
void PictureCell(THTMLBuffer& page, uint32_t picture, uint32_t text_id) {
  page.WriteMarkup("<td>");
  if (picture != 0) page.WriteLibImageHintId(picture, text_id);
  page.WriteMarkup("</td>");
}

// The action's status line under the "Status" column: the label the line
// starts with is the column's own caption, so it is not said twice.
std::string StatusCellText(const TATAction& action) {
  std::string text = action.StatusText();
  if (TTeleActionTexts* texts = TeleActionTexts()) {
    const std::string label = texts->StatusLabel() + ":";
    // Only a label at the very start is cut. With the label "Status", a text beginning "Status:"
    // loses those seven characters, and a text beginning otherwise is kept whole.
    if (text.starts_with(label)) text.erase(0, label.size());
  }
  return text + action.MarksText();
}

// "attempt/attempts in all": the attempt made or to be made. A retry that
// finds no attempt left counts one past the last, which is not shown.
std::string AttemptText(const TATAction& action) {
  const int32_t most = std::max(action.Delays().MaxTenta, 1);
  // With MaxTenta 3, a count of 0 gives "1/3" and a count of 2 gives "3/3"; a count of 3 would
  // give 4 and is held at "3/3". A MaxTenta of 0 is raised to 1 above, so it reads "1/1".
  const int32_t attempt = std::min(int32_t(action.Attempts()) + 1, most);
  return IntToText(attempt) + "/" + IntToText(most);
}

uint32_t RecipientCaption(const TNod* agent) {
  // The cast away from const is there for NodCast and nothing is changed through it. A node that
  // is no agent gets the general caption, which is what the grid needs when it is not narrowed to
  // one agent.
  auto* a = NodCast<TNodAgentTelegestion>(const_cast<TNod*>(agent));
  return a != nullptr ? a->RecipientCaptionId() : kTextTeleCustomer;
}

// ---- The folder's page ------------------------------------------------------------

void DeleteAction(TNodFolderTelegestion& folder, THTMLBuffer& page) {
  if (!page_access::MayPostChange(page, folder)) return;
  // The action is looked up by id on every post because it may have left the queue since the page
  // was drawn. An id that finds nothing ends quietly.
  TATAction* action = folder.FindActionById(uint32_t(page.GetQueryParamInt("ID")));
  if (action == nullptr) return;
  // An action past transmission is freed at once. An earlier one is failed with kComAbort and
  // stays in the queue to show its result, so posting the same button again then removes it.
  if (action->State() > kActionTransmitted) {
    folder.FreeAction(action);
  } else {
    action->Fail(kComAbort, {});
  }
}

// True is returned only when an agent was really made, and the caller reloads the menu frame on
// that answer alone.
bool AddAgent(TNodFolderTelegestion& folder, THTMLBuffer& page) {
  if (!page_access::MayPostChange(page, folder)) return false;
  const std::string value = PostedValue(page, "VODClass");
  // A node path is no class.
  if (value.empty() || value.front() == ':') return false;
  const int32_t id = TextToIntLoose(value);
  // The posted number only selects among the registered classes, so an id outside that list makes
  // nothing even if some other node class has it.
  for (const TNodClass* cls : AgentClasses()) {
    if (NodClassID(*cls) == id) return folder.NewAgent(*cls) != nullptr;
  }
  return false;
}

// The add row, last of the list: the agent classes by caption, and the
// button that posts the choice to argument 2.
void WriteAddAgentRow(TNodFolderTelegestion& folder, THTMLBuffer& page) {
  // The sort works on a copy, because the span looks into the shared registration list and its
  // entries are const.
  std::vector<const TNodClass*> classes(AgentClasses().begin(), AgentClasses().end());
  std::sort(classes.begin(), classes.end(), [](const TNodClass* a, const TNodClass* b) {
    return NodClassLabel(*a) < NodClassLabel(*b);
  });
  // One empty cell and a span of three fill the four columns opened by WriteAgentList. A column
  // added there needs a wider span here.
  page.WriteMarkup("<tr class=\"AddAgent\"><td></td><td colspan=\"3\">");
  page.WriteText(Lang(kTextTeleAddAgent) + " ");
  page.WriteMarkup("<select name=\"VODClass\" size=\"1\">");
  for (const TNodClass* cls : classes) {
    page.WriteMarkup("<option value=\"" + IntToText(NodClassID(*cls)) + "\">");
    page.WriteText(NodClassLabel(*cls));
    page.WriteMarkup("</option>");
  }
  // The select belongs to the form that WriteFolderPage opened, so its value travels with this
  // button's post; formaction changes the target address for this button alone.
  page.WriteMarkup("</select> <button type=\"submit\" formaction=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&folder, kTeleFolderAddAgent, {})) + "\" name=\"" +
                   THTMLBuffer::ButtonKey(kCmdAddAgent) + "\" value=\"1\">");
  page.WriteText(Lang(kTextTeleAddButton));
  page.WriteMarkup("</button></td></tr>");
}

void WriteAgentList(TNodFolderTelegestion& folder, THTMLBuffer& page) {
  page.WriteMarkup("<table class=\"Grid AgentList\" cellspacing=\"0\" width=\"100%\"><tr>");
  HeaderCell(page, {}, "25");
  HeaderCell(page, Lang(kTextKind), "20%");
  HeaderCell(page, Lang(kTextLegend), "20%");
  page.WriteMarkup("<th></th></tr>");
  // A null cursor starts the walk, and each call moves it to the next child of the class until the
  // call returns false.
  TNod* cursor = nullptr;
  while (folder.NextChildOfClass(cursor, TNodAgentTelegestion::StaticClass())) {
    page.WriteMarkup("<tr class=\"AgentRow\"><td><a href=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(cursor, 0, {})) + "\">");
    page.WriteLibImage(cursor->IconID());
    page.WriteMarkup("</a></td>");
    Cell(page, NodClassLabel(cursor->Class()));
    page.WriteMarkup("<td><a href=\"" + HtmlAttrEscapeRaw(page.NodURL(cursor, 0, {})) + "\">");
    page.WriteText(cursor->GetCaption());
    page.WriteMarkup("</a></td><td></td></tr>");
  }
  // This only hides the row from those who may not add. The right is checked again in AddAgent
  // when a post arrives.
  if (page_access::MayChange(page, folder) && !AgentClasses().empty())
    WriteAddAgentRow(folder, page);
  page.WriteMarkup("</table>");
}

void WriteFolderPage(TNod& node, THTMLBuffer& page) {
  auto* folder = NodCast<TNodFolderTelegestion>(&node);
  if (folder == nullptr) return;
  if (page.Arg == kTeleFolderDeleteAction) {
    DeleteAction(*folder, page);
    // The way back to the list is the same whatever DeleteAction did, so a refused post or an
    // unknown id ends like a successful one.
    page.WriteRedirectBack(folder, kTeleFolderList, {});
    return;
  }
  if (page.Arg == kTeleFolderAddAgent) {
    // The menu frame shows the new agent once it reloads.
    if (AddAgent(*folder, page)) ReloadChoiceScript(page);
    // BeginForm below is given page.Arg, so the add argument must be gone by then for the redrawn
    // page to be the plain list.
    page.Arg = kTeleFolderList;
  }
  // Clearing drops the posted body from the buffer, so it has to come after the handlers that read
  // it.
  page.Clear();
  page.BeginForm(Lang(kTextTeleAgentList), folder->IconID(), false, true, ActionBit(kActionRefresh),
                 page.Arg, folder);
  WriteAgentList(*folder, page);
}

// ---- The agent's page ---------------------------------------------------------------

void WriteSecondsRow(THTMLBuffer& page, uint32_t label, int32_t index) {
  // The label carries the unit. The number of attempts uses this row too, for its narrow field.
  page.WritePropInputRowId(label, index, kSecondsWidth);
}

void WriteAgentPage(TNod& node, THTMLBuffer& page) {
  auto* agent = NodCast<TNodAgentTelegestion>(&node);
  if (agent == nullptr) return;
  const bool may_change = page_access::MayChange(page, *agent);
  // Posted settings are applied (field by field, each checked) only from a
  // genuine post of a user who may change the agent.
  if (page.Method == kHttpPost && page_access::MayPostChange(page, *agent)) {
    const uint8_t cmd = page.LastCommand();
    // This branch returns before HandleAction, so going back does not apply the fields posted with
    // it. An agent without a parent has nowhere to go back to and falls through.
    if (cmd == kCmdBackToParent && agent->Parent() != nullptr) {
      page.WriteRedirect(agent->Parent(), 0, {});
      return;
    }
    if (cmd != 0) agent->HandleAction(page, cmd);
  }
  const int32_t tab = page.Arg;
  // The posted body goes here, so HandleAction must have finished with it.
  page.Clear();
  page.SetCompact();
  // These two tabs show the state of running actions and reload every ten seconds. The parameters
  // tab is left out because a reload would throw away what the user is typing.
  if (tab == kAgentTabRecipients || tab == kAgentTabActions)
    page.AddHeadLine("<meta http-equiv=\"refresh\" content=\"10\">");
  agent->HtmlExtraSection(page);
  page.BeginForm(agent->GetCaption(), agent->IconID(), false, true, ActionBit(kActionRefresh), tab,
                 agent);
  // The property rows below pass only a property index, so the node they refer to has to be set
  // before the first of them.
  page.PageNode = agent;
  // The head rows are edited on the parameters tab only.
  const bool can_edit = page.CanEdit;
  page.CanEdit = can_edit && may_change && tab == kAgentTabParameters;
  // The agent's own picture, when its class gives one, beside the head.
  const uint32_t picture = agent->PagePicture();
  if (picture != 0) {
    page.WriteMarkup("<table class=\"AgentHead\" cellspacing=\"0\"><tr><td valign=\"top\">");
    page.WriteLibImage(picture);
    page.WriteMarkup("</td><td valign=\"top\">");
  }
  page.BeginFormTable(kLabelWidth, 0);
  page.WriteCaptionRow(NodClassLabel(agent->Class()));
  page.WriteNodCheckBoxRow(Lang(kTextEnabled), page.CanEdit, agent);
  page.WritePropInputRowId(kTextLegend, kAgentPropTitle, kLegendWidth);
  page.WriteTextRowId(kTextStatus, agent->StateCaption());
  page.EndTable();
  // This closes the layout table opened above under the same test; the two must stay paired, or
  // the tab bar ends up inside the picture's table.
  if (picture != 0) page.WriteMarkup("</td></tr></table>");
  page.BeginTabBar();
  page.WriteTabId(kTextParameters, agent, kAgentTabParameters, 0, {});
  // An agent whose recipient class is plain TNod names no particular kind of recipient and gets no
  // tab for them. Comparing addresses is enough, as StaticClass returns the class object itself.
  if (&agent->RecipientClass() != &TNod::StaticClass())
    page.WriteTabId(agent->RecipientCaptionId(), agent, kAgentTabRecipients, 0, {});
  // Only the tab is hidden when there are no actions. The address still works, and HtmlPageSection
  // then draws an empty grid.
  if (agent->ActionCount() != 0)
    page.WriteTabId(kTextTeleRunningActions, agent, kAgentTabActions, 0, {});
  agent->HtmlTabs(page);
  page.EndTabBar();
  agent->HtmlPageSection(page);
  // The narrowed value has to last until here, because HtmlPageSection decides by it whether to
  // write the Save button.
  page.CanEdit = can_edit;
}

// ---- The user page's parts ------------------------------------------------------------

class TTeleUserParts : public TUserAlarmParts {
 public:
  void WriteActionsTab(THTMLBuffer& page, TNodUser& user, bool editable) override {
    (void)editable;
    // The editable flag is not needed, since ActionToolCell decides for itself whether the user
    // may change the folder and so gets a button.
    WriteActionsGrid(page, nullptr, &user, true);
  }
  bool WriteAgentSelect(THTMLBuffer& page, TNod& property, bool editable) override {
    auto* bound_agent = NodCast<TNodAgentTeleAlarm>(NodResolveAlias(&property));
    if (TNodFolderTelegestion* folder = TelegestionFolder()) {
      folder->HtmlAgentSelect(page, property, TNodAgentTeleAlarm::StaticClass(), 0, editable);
    } else {
      page.WriteText("---");
    }
    // Tells the caller whether the bound agent uses a parameter. An alias that is unbound, or
    // bound to something other than an alarm agent, gives false.
    return bound_agent != nullptr && bound_agent->UsesParam();
  }
};

}  // namespace

// ---- The agent choice -------------------------------------------------------------------

void TNodFolderTelegestion::HtmlAgentSelect(THTMLBuffer& page, TNod& property, const TNodClass& cls,
                                            uint64_t kinds, bool editable) {
  TNod* bound = NodResolveAlias(&property);
  auto* agent = NodCast<TNodAgentTelegestion>(bound);
  // An agent of another class counts as unbound here, so neither its caption nor its link is
  // shown.
  if (agent != nullptr && !agent->Class().InheritsFrom(cls)) agent = nullptr;
  if (!editable) {
    page.WriteText(agent != nullptr ? agent->GetCaption() : "---");
    return;
  }
  // "---" posts an empty path, which unbinds (a "0" would be kept as a
  // path that never resolves).
  page.WriteMarkup("<select class=\"AgentSelect\" name=\"" +
                   HtmlAttrEscapeRaw(property.FullPath()) +
                   "\" size=\"1\"><option value=\"\">---</option>");
  TNod* cursor = nullptr;
  while (NextChildOfClass(cursor, cls)) {
    auto* option = NodCast<TNodAgentTelegestion>(cursor);
    // The two sets must share at least one bit. With kinds 6 (binary 110), an agent with set 4 is
    // listed since 4 & 6 is 4, and one with set 9 is skipped since 9 & 6 is 0.
    if (option == nullptr || (kinds != 0 && (option->KindSet() & kinds) == 0)) continue;
    // Nodes are compared by address, so at most one option is marked. When none is, the browser
    // shows the leading "---".
    page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(cursor->FullPath()) + "\"" +
                     (cursor == agent ? " selected" : "") + ">");
    page.WriteText(cursor->GetCaption());
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
  if (agent != nullptr) {
    page.WriteMarkup(" <a class=\"AgentLink\" href=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(agent, 0, {})) + "\">");
    page.WriteLibImage(agent->IconID());
    page.WriteMarkup("</a>");
  }
}

// ---- The agent's sections -------------------------------------------------------------

void TNodAgentTelegestion::HtmlPageSection(THTMLBuffer& page) {
  switch (page.Arg) {
    case kAgentTabParameters:
      page.BeginFormTable(kLabelWidth, 24);
      page.WriteSectionRowId(kTextTeleLimits);
      WriteSecondsRow(page, kTextTeleDelayOkRow, kAgentPropDelayOk);
      WriteSecondsRow(page, kTextTeleDelayErrorRow, kAgentPropDelayError);
      WriteSecondsRow(page, kTextTeleDelayTentaRow, kAgentPropDelayTenta);
      WriteSecondsRow(page, 95926, kAgentPropMaxTenta);  // "Number of attempts"
      WriteSecondsRow(page, kTextTeleDelayDisabledRow, kAgentPropDelayDisabled);
      // Called while the form table is open, between the limits and the control links. An
      // implementation must add rows only and leave the table open.
      HtmlSettingsSection(page);
      page.WriteSectionRowId(kTextTeleControlLinks);
      page.WritePropLinkedRowId(16591, kAgentPropAbort, kLegendWidth);  // "Cancel"
      page.WritePropLinkedRowId(kTextDelete, kAgentPropReset, kLegendWidth);
      // The row is written only for agents that have this property; the two links above are
      // written for every agent.
      if (PropertyNode(kAgentPropModemSet) != nullptr)
        page.WritePropLinkedRowId(kTextTeleModemSetRow, kAgentPropModemSet, kLegendWidth);
      page.EndTable();
      if (page.CanEdit) {
        page.BeginButtonBar();
        page.WriteSubmitButtonStr(kCmdSave, Lang(kTextSave), {}, 0, 0);
        page.EndButtonBar();
      }
      break;
    case kAgentTabRecipients: {
      page.WriteMarkup("<table class=\"Grid Recipients\" cellspacing=\"0\" width=\"100%\"><tr>");
      HeaderCell(page, {}, "1%");
      HeaderCell(page, Lang(recipient_caption_), "50%");
      HeaderCell(page, Lang(kTextTeleAction), "2%");
      page.WriteMarkup("<th></th></tr>");  // the rest of the width
      TNodTeleActionFolder* folder = TeleActionFolder();
      // Every recipient gets a row, with or without an action. Where there is one, the row shows
      // the single action that FindAction returns for this agent and recipient.
      for (TNod* recipient : Recipients()) {
        page.WriteMarkup("<tr class=\"RecipientRow\"><td style=\"background:#D0D0D0\"><a href=\"" +
                         HtmlAttrEscapeRaw(page.NodURL(recipient, 0, {})) + "\">");
        page.WriteLibImage(recipient->IconID());
        page.WriteMarkup("</a></td>");
        Cell(page, recipient->GetCaption());
        TATAction* action = folder != nullptr ? folder->FindAction(this, recipient) : nullptr;
        if (action != nullptr) {
          PictureCell(page, ActionStatePicture(action->State()),
                      ActionStateTextId(action->State()));
        } else {
          Cell(page, {});
        }
        page.WriteMarkup("<td></td></tr>");
      }
      page.WriteMarkup("</table>");
      break;
    }
    case kAgentTabActions:
      // Passing the agent drops the agent column, which would repeat the same node on each row,
      // and keeps the recipient column.
      WriteActionsGrid(page, this, nullptr, true);
      break;
    default:
      break;
  }
}

void TNodAgentTeleAlarm::HtmlSettingsSection(THTMLBuffer& page) {
  page.WritePropInputRowId(kTextTeleOldOfEventRow, kAlarmPropOldOfEvent, kSecondsWidth);
  // The check box row takes the property's node and the edit right as arguments, unlike the input
  // row above, which goes by index.
  page.WriteNodCheckBoxRow(Lang(kTextTeleHoldOnErrorRow), page.CanEdit,
                           PropertyNode(kAlarmPropHoldOnError));
}

// ---- The actions grid ---------------------------------------------------------------

void WriteActionsGrid(THTMLBuffer& page, const TNod* agent, const TNod* recipient, bool tool) {
  TNodTeleActionFolder* folder = TeleActionFolder();
  page.WriteMarkup("<table class=\"Grid Actions\" cellspacing=\"0\" width=\"100%\"><tr>");
  HeaderCell(page, Lang(kTextTeleColumnId), "75");
  // Each optional header here has a cell under the same condition in the loop below, and both must
  // change together. With an agent or a recipient given and tool set there are nine columns, with
  // neither given there are ten.
  if (agent == nullptr) HeaderCell(page, Lang(kTextTeleColumnAgent), "200");
  if (recipient == nullptr) HeaderCell(page, Lang(RecipientCaption(agent)), "200");
  HeaderCell(page, {}, "1%");  // state picture
  HeaderCell(page, {}, "1%");  // result picture
  HeaderCell(page, Lang(kTextStatus), "30%");
  HeaderCell(page, Lang(kTextTeleStartingDate), "12%");
  HeaderCell(page, Lang(kTextTeleStatusDate), "12%");
  HeaderCell(page, Lang(kTextTeleAttempt), {});
  if (tool) HeaderCell(page, {}, "1%");
  page.WriteMarkup("</tr>");
  // Without a folder the loop does not run and the table has its header row only.
  for (TATAction* a = folder != nullptr ? folder->FirstAction() : nullptr; a != nullptr;
       a = TNodTeleActionFolder::NextAction(a)) {
    if (agent != nullptr && a->Agent() != agent) continue;
    if (recipient != nullptr && a->Recipient() != recipient) continue;
    // The data attributes carry the raw numbers. The result is written here even during a retry's
    // wait, when its picture cell is left empty.
    page.WriteMarkup("<tr class=\"ActionRow\" data-state=\"" + IntToText(a->State()) +
                     "\" data-result=\"" + IntToText(a->Result()) + "\">");
    // Padding to ten digits turns id 1 into 0000000001, so the ids line up in their column.
    Cell(page, IntToTextPadded(int32_t(a->Id), kIdDigits));
    if (agent == nullptr) NodeLinkCell(page, a->Agent());
    if (recipient == nullptr) NodeLinkCell(page, a->Recipient());
    PictureCell(page, ActionStatePicture(a->State()), ActionStateTextId(a->State()));
    // A retry's wait shows no result.
    if (a->State() == kActionWaitRetry) {
      Cell(page, {});
    } else {
      PictureCell(page, ActionResultPicture(a->Result()), ActionResultTextId(a->Result()));
    }
    Cell(page, StatusCellText(*a));
    Cell(page, FormatSecsOrEmpty(a->Created(), kDateFormat));
    Cell(page, FormatSecsOrEmpty(a->StatusDate(), kDateFormat));
    page.WriteMarkup("<td class=\"Attempt\" align=\"center\">");
    page.WriteText(AttemptText(*a));
    page.WriteMarkup("</td>");
    if (tool) ActionToolCell(page, *a);
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
}

// ---- Registration ---------------------------------------------------------------------

void RegisterAgentClass(const TNodClass& cls) {
  RegisterNodClass(cls);
  auto& list = AgentClassList();
  // Registering a class twice leaves one entry, so the folder page offers it once. The list keeps
  // the address, so the class object must live as long as the program uses the list.
  if (std::find(list.begin(), list.end(), &cls) == list.end()) list.push_back(&cls);
}

std::span<const TNodClass* const> AgentClasses() {
  // The span looks straight into the list, and a later registration may move the list's storage.
  // Take a new span after registering rather than keeping an old one.
  return AgentClassList();
}

void WriteTemplateTagLegend(THTMLBuffer& page) {
  static constexpr std::string_view kCodes[] = {"^1", "^2", "^3", "^4", "^5", "^6",
                                                "^7", "^8", "^R", "^L", "^T"};
  // Codes and texts are paired by index. The check catches a code added without its text, but not
  // two entries in the wrong order.
  static_assert(std::size(kCodes) == std::size(kTextTemplateTagLegend));
  page.WriteSectionRowId(kTextTemplateTags);
  for (size_t i = 0; i < std::size(kCodes); ++i)
    page.WriteTextRow(kCodes[i], Lang(kTextTemplateTagLegend[i]));
}

void RegisterTelePages() {
  // The object is static because only its address is handed over below, and it must outlive this
  // call.
  static TTeleUserParts parts;
  RegisterNodePage(TNodFolderTelegestion::StaticClass(), &WriteFolderPage);
  // Registered for the base agent class. Derived agents share the page and vary it through methods
  // such as HtmlSettingsSection.
  RegisterNodePage(TNodAgentTelegestion::StaticClass(), &WriteAgentPage);
  RegisterNodeTreePage(TNodFolderTelegestion::StaticClass(), &WriteTeleFolderTreePage);
  SetUserAlarmParts(&parts);
}
