/*
 * Answers the browser agenda's requests in JSON, through a service node that declares one child
 * node per command. A command's HtmlPage sets the posted body aside in body_ for the length of the
 * base class call, and WriteJson must run within that call to find it. WriteJson then resolves the
 * requested resource, checks the user's rights where the command calls for it, and appends either
 * the document or an error object to the page. Errors that an import leaves in a list are turned
 * into an answer by a separate step, which also runs on plain reads.
 */
#include "schedules/setpoints/agenda_service.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "schedules/setpoints/setpoint_ids.h"
#include "schedules/setpoints/setpoint_json.h"
#include "schedules/setpoints/setpoint_list.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/node_set.h"
#include "tree/system/standard_classes.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRIACmdAgenda_, TNodRIACmd_)

namespace {

constexpr int kCodeNoItem = 100;
constexpr int kCodeBadId = 101;
constexpr int kCodeNoList = 102;
constexpr int kCodeEmptyFolder = 103;
constexpr int kCodeEmptySet = 104;
constexpr int kCodeNoResource = 106;
constexpr int kCodeParsing = 200;
constexpr int kCodeSeveral = 999;
constexpr int16_t kStatusError = 500;
constexpr int16_t kStatusRefused = 403;
constexpr uint16_t kAgendaMenuId = 256;  // top menu 1

// Class holds the StaticClass function, not its result, so a class object is fetched only when the
// service declares its children.
struct TCommandRow {
  int32_t Index;
  std::string_view Name;
  const TNodClass& (*Class)();
};

// The data folder "Agenda" is property 1 of every service (ria_server.h);
// the commands follow it.
const TCommandRow kCommands[] = {
    {2, "ressourceCPInfos", &TNodRIAC_AgendaRessourceCPInfos::StaticClass},
    {3, "periods", &TNodRIAC_AgendaRessourcePeriods::StaticClass},
    {4, "instructions", &TNodRIAC_AgendaRessourceInstructions::StaticClass},
};

// Returns a reference to the pointer, so that Action can set and clear it through the same
// function that AgendaService reads.
TNodRIASagendaService*& Singleton() {
  static TNodRIASagendaService* service = nullptr;
  return service;
}

// Makes a complete JSON string, quotes included; callers must not add their own.
std::string Message(std::string_view text) {
  return "\"" + StrEscapeJson(text) + "\"";
}

void ListGroups(const TNodRessSetPointsPlannedList& list, TAttribSet& out) {
  list.GetGroupSet(out);
}

}  // namespace

// ---- the service ---------------------------------------------------------------------------

const TNodClass& TNodRIASagendaService::StaticClass() {
  // Under the frame's class name: the process node asks for it by name.
  static const TNodClass cls(
      "TNodRIASagenda", &TNodRIASagenda::StaticClass(),
      []() -> TNod* { return new TNodRIASagendaService(); }, &TNodRIASagendaService::Describe);
  return cls;
}

// Creation declares the command children and makes this node the current service, replacing an
// earlier one. The menu item waits for the start action.
void TNodRIASagendaService::Action(int action) {
  TNodRIASagenda::Action(action);
  switch (action) {
    case kActCreate:
      for (const TCommandRow& row : kCommands)
        DeclareNamedChild(row.Index, row.Class(), kPropFlagsHidden, row.Name);
      Singleton() = this;
      break;
    case kActStart:
      RegisterGUIMenuItem(kAgendaMenuId, 1, 0, int32_t(kSpTextLabel), this, 0, false, nullptr);
      break;
    case kActRelease:
      // If a second service was created before this one is released, the pointer already names the
      // second and must be left alone.
      if (Singleton() == this) Singleton() = nullptr;
      break;
    default:
      break;
  }
}

TNodName TNodRIASagendaService::PropertyName(int32_t index) const {
  // Uses the same table as the declaration in Action, so a command's property name and child name
  // cannot differ.
  for (const TCommandRow& row : kCommands)
    if (row.Index == index) return TNodName(row.Name);
  return TNodRIASagenda::PropertyName(index);
}

TNodRIASagendaService* AgendaService() {
  return Singleton();
}

// ---- answers and rights ------------------------------------------------------------------------

std::string AgendaErrorJson(int code) {
  uint32_t text = 0;
  switch (code) {
    case kCodeNoItem:
      text = kSpTextErrNoItem;
      break;
    case kCodeBadId:
      text = kSpTextErrBadId;
      break;
    case kCodeNoList:
      text = kSpTextErrNoList;
      break;
    case kCodeEmptyFolder:
      text = kSpTextErrEmptyFolder;
      break;
    case kCodeEmptySet:
      text = kSpTextErrEmptySet;
      break;
    case kCodeNoResource:
      text = kSpTextErrNoResource;
      break;
    case kCodeParsing:
      text = kSpTextErrParsing;
      break;
    default:
      // A code without a text gives an empty string instead of an error object; 201, 202 and 999
      // are among these, as AgendaErrorsJson writes them itself.
      return {};
  }
  return "{\"code\":" + IntToText(code) + ",\"message\":" + Message(GetLangText(text)) + "}";
}

std::string AgendaErrorsJson(const TNodRessSetPointsPlannedList& list) {
  if (list.ParseErrors().empty()) return {};
  // Sorting works on a copy because the list is const. The stable sort puts period errors (kind 2)
  // before setpoint errors (kind 3) and keeps the order of parsing within each kind.
  std::vector<TErrorParsing> errors = list.ParseErrors();
  std::stable_sort(errors.begin(), errors.end(),
                   [](const TErrorParsing& a, const TErrorParsing& b) { return a.Kind < b.Kind; });
  std::string out = "{\"code\":" + IntToText(kCodeSeveral) +
                    ",\"message\":" + Message(GetLangText(kSpTextErrSeveral)) + ",\"errors\":[";
  bool first = true;
  for (const TErrorParsing& e : errors) {
    // Other kinds are left out of the array but still count as errors: a list holding nothing else
    // answers code 999 with an empty "errors" array.
    if (e.Kind != 2 && e.Kind != 3) continue;
    if (!first) out += ",";
    first = false;
    // Kind 2 is reported as 201 and kind 3 as 202, each with its own message in front of the
    // error's text.
    const bool periods = e.Kind == 2;
    const std::string message =
        std::string(GetLangText(periods ? kSpTextErrMaxPeriods : kSpTextErrMaxSetPoints)) + " : " +
        e.Text;
    out += "{\"code\":" + IntToText(periods ? 201 : 202) + ",\"message\":" + Message(message) +
           ",\"idOrigin\":" + IntToText(e.IdOrigin) + ", \"idItem\":" + IntToText(e.IdItem) + "}";
  }
  return out + "]}";
}

bool AgendaMayView(const THTMLBuffer& page, const TNodRessSetPointsPlannedList& list) {
  TAttribSet groups;
  ListGroups(list, groups);
  TAttribSet view;
  // The set starts full and is handed to GetViewGroups only when there is a user, so a request
  // without one is compared against every group.
  AttribSetFill(view);
  if (auto* user = NodCast<TNodUser>(page.User)) user->GetViewGroups(view);
  return AttribSetOverlaps(groups, view);
}

// The user test comes first because MayCommand needs the user. After the rights, the method
// decides: PUT passes, POST passes without a session or with a valid token, and everything else is
// refused.
bool AgendaMayImport(THTMLBuffer& page, TNodRessSetPointsPlannedList& list) {
  auto* user = NodCast<TNodUser>(page.User);
  if (user == nullptr || page.UserLevel < list.EditLevel() ||
      !list.MayCommand(page.UserLevel, user))
    return false;
  if (page.Method == kHttpPut) return true;  // preflighted by the browser
  // A POST of a session-bound request proves itself with the form's token.
  return page.Method == kHttpPost && (page.SessionId == 0 || page.CheckSessionToken());
}

// ---- commands
// ------------------------------------------------------------------------------------

#define BRIXY_AGENDA_COMMAND_DEFINE(Name)         \
  BRIXY_NOD_CLASS_DEFINE(Name, TNodRIACmdAgenda_) \
  void Name::Describe(TNodDescriptor& d) {        \
    NodDescribe(d, kVtNone, 0);                   \
  }

BRIXY_AGENDA_COMMAND_DEFINE(TNodRIAC_AgendaRessourceCPInfos)
BRIXY_AGENDA_COMMAND_DEFINE(TNodRIAC_AgendaRessourcePeriods)
BRIXY_AGENDA_COMMAND_DEFINE(TNodRIAC_AgendaRessourceInstructions)

void TNodRIACmdAgenda_::HtmlPage(THTMLBuffer& page) {
  // The node outlives the request, so body_ is cleared before and after. A body left from a POST
  // would otherwise be imported again by the next plain read of the periods.
  body_.clear();
  // The copy has to be made before the base class runs, since the answer is appended to the same
  // page buffer that holds the posted text.
  if ((page.Method == kHttpPost || page.Method == kHttpPut) && page.HasPostedValues())
    body_.assign(page.View());
  TNodRIACmd_::HtmlPage(page);
  body_.clear();
}

TNodRessSetPointsPlannedList* TNodRIACmdAgenda_::ResourceOfRequest(THTMLBuffer& page,
                                                                   std::string& answer) {
  // A resourceId of 0 or less answers code 101, and a positive one that is not in the tree code
  // 106, both with status 500. A node of another class answers "{}" and leaves the status alone.
  // In each case the caller only has to append the answer.
  const int32_t id = page.GetQueryParamInt("resourceId");
  TNod* node = id > 0 && Root() != nullptr ? Root()->FindByID(id) : nullptr;
  if (id <= 0 || node == nullptr) {
    answer = AgendaErrorJson(id <= 0 ? kCodeBadId : kCodeNoResource);
    page.StatusOverride = kStatusError;
    return nullptr;
  }
  auto* list = NodCast<TNodRessSetPointsPlannedList>(node);
  if (list == nullptr) answer = "{}";
  return list;
}

// Collects the entries first and writes to the page last, so that an error can replace the whole
// document. When open is false neither branch runs, and the answer is an empty "resources" array.
void TNodRIAC_AgendaRessourceCPInfos::WriteJson(THTMLBuffer& page, bool open) {
  std::string items;
  int written = 0;
  auto* user = NodCast<TNodUser>(page.User);
  // Adds one list to items. The count in written places the separators, with none before the first
  // entry, and later tells whether anything was found.
  auto write = [&](TNodRessSetPointsPlannedList& list, bool hidden_as_empty) {
    if (!AgendaMayView(page, list)) {
      // A list asked for by its own id still gets an entry, "{}", when the user may not see it; in
      // a folder, a set or the whole station it is skipped.
      if (!hidden_as_empty) return;
      if (written++ > 0) items += ",\r";
      items += "{}";
      return;
    }
    if (written++ > 0) items += ",\r";
    // Uses the same rights as AgendaMayImport but not its method and token tests, as this request
    // only reads. The result is passed on inverted, as the read-only flag.
    const bool writer = user != nullptr && page.UserLevel >= list.EditLevel() &&
                        list.MayCommand(page.UserLevel, user);
    items += ResourceInfoJson(list, !writer);
  };
  int error = 0;
  if (open && page.HasQueryParam("resourceFilter")) {
    const int32_t id = page.GetQueryParamInt("resourceFilter");
    TNod* node = id > 0 && Root() != nullptr ? Root()->FindByID(id) : nullptr;
    // An id below 1 is reported as invalid before the missing node is considered, because no
    // lookup was made for it.
    if (id < 1) {
      error = kCodeBadId;
    } else if (node == nullptr) {
      error = kCodeNoItem;
    } else if (auto* list = NodCast<TNodRessSetPointsPlannedList>(node)) {
      write(*list, true);
    } else if (NodCast<TNodRessFolder>(node) != nullptr ||
               NodCast<TNodFolderRessource>(node) != nullptr) {
      // Only direct children are listed; lists inside subfolders are not visited.
      for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (auto* l = NodCast<TNodRessSetPointsPlannedList>(c)) write(*l, false);
      // Nothing written can also mean that the folder has lists but the user may see none of them.
      // The set and station branches work the same way.
      if (written == 0) error = kCodeEmptyFolder;
    } else if (auto* set = NodCast<TNodSet>(node)) {
      // Members are numbered from 1, so the last one is MemberCount itself. A filter naming a node
      // that is neither list, folder nor set reaches no branch and gives an empty array without an
      // error.
      for (int32_t n = 1; n <= set->MemberCount(); ++n)
        if (auto* l = NodCast<TNodRessSetPointsPlannedList>(set->Member(n))) write(*l, false);
      if (written == 0) error = kCodeEmptySet;
    }
  } else if (open && Root() != nullptr) {
    const TNodClass& cls = TNodRessSetPointsPlannedList::StaticClass();
    for (TNod* n = Root()->NextInTreeOfClass(Root(), cls); n != nullptr;
         n = n->NextInTreeOfClass(Root(), cls))
      write(*NodCast<TNodRessSetPointsPlannedList>(n), false);
    if (written == 0) error = kCodeNoList;
  }
  if (error != 0) {
    page.StatusOverride = kStatusError;
    page.AppendStr(AgendaErrorJson(error));
    return;
  }
  page.AppendStr("{\"resources\":[\r" + items + "\r]}");
}

void TNodRIAC_AgendaRessourcePeriods::WriteJson(THTMLBuffer& page, bool open) {
  std::string answer = "{}";
  TNodRessSetPointsPlannedList* list = open ? ResourceOfRequest(page, answer) : nullptr;
  if (list == nullptr) {
    page.AppendStr(answer);
    return;
  }
  // Starts as accepted so that a request without a body passes through the same checks below as a
  // successful import.
  int result = kImportAccepted;
  if (!body_.empty()) {
    if (!AgendaMayImport(page, *list)) {
      page.StatusOverride = kStatusRefused;
      page.AppendStr("{\"code\":403,\"message\":\"Forbidden\"}");
      return;
    }
    // The periods it makes are the sender's, made now.
    result = list->ImportJson(body_, page.User != nullptr ? page.User->NodId() : 0);
  }
  // An unreadable body is answered before the list's own errors are looked at, so errors kept from
  // an earlier import do not hide it.
  if (result == kImportUnreadable) {
    page.StatusOverride = kStatusError;
    page.AppendStr(AgendaErrorJson(kCodeParsing));
    return;
  }
  // This runs without an import too: errors kept from a stopped import are answered, instead of
  // the periods, to each later read until they are cleared or replaced.
  const std::string errors = AgendaErrorsJson(*list);
  if (!errors.empty()) {
    page.StatusOverride = kStatusError;
    page.AppendStr(errors);
    // The errors of an accepted import are told once; those of an import
    // that stopped stay until the next one.
    if (result == kImportAccepted) list->ClearParseErrors();
    return;
  }
  page.AppendStr(PeriodsJson(*list, list->MissingSetPoint()));
}

void TNodRIAC_AgendaRessourceInstructions::WriteJson(THTMLBuffer& page, bool open) {
  std::string answer = "{}";
  TNodRessSetPointsPlannedList* list = open ? ResourceOfRequest(page, answer) : nullptr;
  // A posted body is ignored here; only the periods command imports. Without a list, the answer is
  // the one ResourceOfRequest prepared, or "{}" when open is false.
  page.AppendStr(list != nullptr ? InstructionsJson(*list) : answer);
}

void RegisterAgendaClasses() {
  // Only the service is registered here; the command classes are reached through kCommands when
  // the service is created.
  RegisterStandardNodeClass(TNodRIASagendaService::StaticClass());
}
