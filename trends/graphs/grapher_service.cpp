/*
 * Answers the grapher's browser application in JSON, with one command node for each request name.
 * The service declares the commands from a table; a request to one passes through
 * TNodRIACmdGrph_::HtmlPage, which settles the right to change and saves the posted body before
 * the base page runs, and the command's WriteJson then uses both. Reads go to the trace blocks
 * and, for other data ids, to the installed record provider; changes go to the preparations
 * folder. A refused or closed request still gets a well-formed answer with an empty result.
 */
#include "trends/graphs/grapher_service.h"

#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/json_reader.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/system/standard_classes.h"
#include "tree/users/user.h"
#include "trends/graphs/grapher_items.h"
#include "trends/graphs/grapher_prep.h"
#include "trends/traces/trace_blocks.h"
#include "trends/traces/trace_export.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodRIACmdGrph_, TNodRIACmd_)

namespace {

constexpr int kUtcFormat = 20;
constexpr size_t kPathMax = 127;
constexpr int32_t kApiFrame = 102;

// One row drives both the child that Action declares and the name PropertyName returns, so the two
// cannot differ. The class is held as a function and called only in Action, so the table does not
// depend on the order in which static objects are built.
struct TCommandRow {
  int32_t Index;
  std::string_view Name;
  const TNodClass& (*Class)();
};

// The names are those the browser asks for and do not follow the class names: GetData is served by
// GetPoints, SavePrep by UpdatePrep, KillPrep by DeletePrep. Index 1 is left out because it is the
// "Preps" folder.
const TCommandRow kCommands[] = {
    {2, "GetPreps", &TNodRIAC_GRPHGetPreps::StaticClass},
    {3, "GetPrep", &TNodRIAC_GRPHGetPrep::StaticClass},
    {4, "GetItemSchemas", &TNodRIAC_GRPHGetItemSchemas::StaticClass},
    {5, "GetItemSchema", &TNodRIAC_GRPHGetItemSchema::StaticClass},
    {6, "GetData", &TNodRIAC_GRPHGetPoints::StaticClass},
    {7, "NewPrep", &TNodRIAC_GRPHNewPrep::StaticClass},
    {8, "SavePrep", &TNodRIAC_GRPHUpdatePrep::StaticClass},
    {9, "KillPrep", &TNodRIAC_GRPHDeletePrep::StaticClass},
};

// For times held in local time, such as a block's oldest and last sample; a time that is UTC
// already must not pass through here.
std::string UtcText(int32_t local) { return FormatSecs(LocalToUTC(local), kUtcFormat); }

// The trace block of a data id that the user may see; nil otherwise.
TNodFnctTrace* TraceOfId(const TNod& from, std::string_view data_id, const THTMLBuffer& page) {
  // A malformed id, an unknown path and a block the user may not see all give nil, so the answer
  // does not tell them apart.
  const std::string path = GrapherTracePath(data_id);
  TNodRoot* root = from.Root();
  if (path.empty() || root == nullptr) return nullptr;
  auto* block = NodCast<TNodFnctTrace>(root->FindByPath(path));
  if (block == nullptr || !page_access::MayView(page, *block)) return nullptr;
  return block;
}

// Searches only the direct children of the folder, so an id from elsewhere in the tree finds
// nothing. A child with the right id but another class gives nil through the cast.
TNodRIA_GRPHPrep* PrepById(TNod* folder, int32_t id) {
  if (folder == nullptr || id <= 0) return nullptr;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->NodId() == id) return NodCast<TNodRIA_GRPHPrep>(c);
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Data ids, schemas and the frame

std::string GrapherTracePath(std::string_view data_id) {
  // Only the first underscore divides the id, so the path may hold more of them:
  // "TRA_:brix.RESS.A_1" gives ":brix.RESS.A_1". An id such as "VCI_12_Temp" gives an empty path,
  // which callers take as the sign to ask the record provider.
  const size_t bar = data_id.find('_');
  if (bar == std::string_view::npos || !StrSameText(data_id.substr(0, bar), "TRA")) return {};
  std::string path(data_id.substr(bar + 1, kPathMax));
  return path;
}

// The id written here is the one TraceOfId takes back. KindText must supply complete members
// without a trailing comma, as the optional dates bring their own leading comma. A block without
// samples has no first date, and a last sample time of 0 leaves out the last one.
std::string GrapherTraceSchema(TNodFnctTrace& block) {
  const std::string path = block.FullPath();
  std::string json = "{\"id\":\"" + StrEscapeJson("TRA_" + path) + "\",\"name\":\"" +
                     StrEscapeJson(block.GetCaption()) + "\",\"label\":\"" +
                     StrEscapeJson(path) + "\"," + TNodRIACmd_::KindText(block.Kind());
  if (block.SampleCount() > 0)
    json += ",\"firstDataDate\":\"" + UtcText(block.OldestSampleTime()) + "\"";
  if (block.LastSampleTime() != 0)
    json += ",\"lastDataDate\":\"" + UtcText(block.LastSampleTime()) + "\"";
  json += ",\"Flux\":{\"Name\":\"Trace\",\"VCI\":\"-\"},\"description\":\"\"}";
  return json;
}

// A trace path takes precedence over a preparation id and makes the frame read-only whatever
// read_only says. A path with slashes is turned into tree form: "brix/RESS/T1" becomes
// ":brix.RESS.T1", while one that starts with a colon is kept. For full_frame, 2 writes true, 1
// writes false, and another value writes nothing.
void GrapherFrame(THTMLBuffer& page, std::string_view trace_path, std::string_view prep_id,
                  int full_frame, bool read_only, bool hn, bool hl) {
  std::string args = "&api=" + IntToText(kApiFrame);
  std::string fragment = "/";
  if (!trace_path.empty()) {
    std::string path(trace_path);
    if (path.front() != ':') {
      for (char& c : path)
        if (c == '/') c = '.';
      path.insert(0, ":");
    }
    args += "&dataID=TRA_" + StrEscapeUrl(path);
  } else {
    fragment = "/preparations";
    if (!prep_id.empty()) args += "&pf=" + StrEscapeUrl(prep_id) + "&as";
  }
  if (hl) args += "&hl";
  if (hn) args += "&hn";
  if (full_frame == 2) args += "&ff=true";
  if (full_frame == 1) args += "&ff=false";
  if (read_only || !trace_path.empty()) args += "&ro";
  WriteRIAFrame(page, "grapher", "WGraphRIA", fragment, args);
}

// ---------------------------------------------------------------------------
// The service

const TNodClass& TNodRIASGrphService::StaticClass() {
  // Under the frame's class name: the process node asks for it by name.
  static const TNodClass cls("TNodRIASGrph", &TNodRIASGrph::StaticClass(),
                             []() -> TNod* { return new TNodRIASGrphService(); },
                             &TNodRIASGrphService::Describe);
  return cls;
}

void TNodRIASGrphService::Action(int action) {
  TNodRIASGrph::Action(action);
  if (action != kActCreate) return;
  for (const TCommandRow& row : kCommands)
    DeclareNamedChild(row.Index, row.Class(), kPropFlagsHidden, row.Name);
}

// Numbers outside the table and the folder's 1 are left to the base class.
TNodName TNodRIASGrphService::PropertyName(int32_t index) const {
  if (index == 1) return TNodName("Preps");
  for (const TCommandRow& row : kCommands)
    if (row.Index == index) return TNodName(row.Name);
  return TNodRIASGrph::PropertyName(index);
}

// The closed notice comes before the look at Arg, so it also replaces the framed trace page. Arg 1
// shows the grapher on the trace named by MOTRA; with that empty, GrapherFrame opens the
// preparations instead.
void TNodRIASGrphService::HtmlPage(THTMLBuffer& page) {
  if (!IsOpen()) {
    page.Clear();
    page.BeginPage("", 0, true, 4);
    page.WriteText("Grapher Service Closed !");
    page.EndPage();
    return;
  }
  if (page.Arg != 1) {
    TNodRIASGrph::HtmlPage(page);
    return;
  }
  const std::string path = page.GetQueryParamStr("MOTRA");
  page.Clear();
  page.BeginPage("", 0, true, 4);
  GrapherFrame(page, path, {}, 0, false, false, false);
  page.EndPage();
}

// ---------------------------------------------------------------------------
// Commands

TNod* TNodRIACmdGrph_::Preps() const {
  return ServiceRef() != nullptr ? ServiceRef()->DataFolder() : nullptr;
}

// The page's buffer holds the posted body and also takes the answer, so the body is copied before
// the base class runs. The right is worked out afresh for each request, and the body is dropped at
// the end so that no posted text stays in the node.
void TNodRIACmdGrph_::HtmlPage(THTMLBuffer& page) {
  body_.clear();
  may_change_ = MayChange(page);
  if (page.Method == kHttpPost && page.HasPostedValues()) body_.assign(page.View());
  TNodRIACmd_::HtmlPage(page);
  body_.clear();
}

// With session id 0 there is no token to compare, and method, user and level decide alone.
bool TNodRIACmdGrph_::MayChange(THTMLBuffer& page) const {
  if (page.Method != kHttpPost || page.User == nullptr ||
      page.UserLevel < kUserLevelInstaller) {
    return false;
  }
  // A session-bound request proves itself with the form's token.
  return page.SessionId == 0 || (page.HasPostedValues() && page.CheckSessionToken());
}

// Walks the fields by number, from 1, and takes the first with the name. A field without a value
// counts as found and gives an empty text; an absent one leaves value as it was. In "A=1&&Name=x"
// field 2 is empty, but the body has 3 fields, so the search goes on to Name.
bool TNodRIACmdGrph_::PostedField(std::string_view name, std::string& value) const {
  TBuffer body;
  body.AppendStr(body_);
  for (int32_t n = 1;; ++n) {
    std::string key;
    std::unique_ptr<TBuffer> field = body.ExtractQueryParam(n, key);
    if (!field && key.empty()) {
      // Past the last field, or an empty one: look further only while the
      // body has that many fields.
      if (StrFieldCount(body_, '&') <= n) return false;
      continue;
    }
    if (StrSameText(key, name)) {
      value = field ? std::string(field->View()) : std::string();
      return true;
    }
  }
}

// Tells the browser only whether to offer editing. It looks at user and level, not at method or
// token; MayChange is what decides on a change.
std::string TNodRIACmdGrph_::RoMember(const THTMLBuffer& page) {
  const bool writer = page.User != nullptr && page.UserLevel >= kUserLevelInstaller;
  return std::string("\"ro\":") + (writer ? "false" : "true");
}

// Defines what the commands have in common, a class entry and a descriptor without a value; their
// WriteJson bodies follow one by one.
#define BRIXY_GRAPHER_COMMAND_DEFINE(Name)              \
  BRIXY_NOD_CLASS_DEFINE(Name, TNodRIACmdGrph_)         \
  void Name::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHGetPreps)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHGetPrep)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHGetItemSchemas)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHGetItemSchema)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHGetPoints)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHNewPrep)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHUpdatePrep)
BRIXY_GRAPHER_COMMAND_DEFINE(TNodRIAC_GRPHDeletePrep)

void TNodRIAC_GRPHGetPreps::WriteJson(THTMLBuffer& page, bool open) {
  std::string json = "{" + RoMember(page) + ",\"p\":[";
  TNod* folder = Preps();
  if (open && folder != nullptr) {
    bool first = true;
    for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* prep = NodCast<TNodRIA_GRPHPrep>(c);
      if (prep == nullptr) continue;
      // The comma depends on what was written, not on the child's position, since children of
      // other classes are skipped.
      if (!first) json += ",";
      json += prep->Json();
      first = false;
    }
  }
  page.AppendStr(json + "]}");
}

void TNodRIAC_GRPHGetPrep::WriteJson(THTMLBuffer& page, bool open) {
  std::string json = "{" + RoMember(page) + ",\"p\":[";
  if (open) {
    TNodRIA_GRPHPrep* prep = PrepById(Preps(), page.GetQueryParamInt("preparationID"));
    // An unknown id gives [{}], whereas a closed service gives [].
    json += prep != nullptr ? prep->Json() : "{}";
  }
  page.AppendStr(json + "]}");
}

void TNodRIAC_GRPHNewPrep::WriteJson(THTMLBuffer& page, bool open) {
  std::string config, name, data;
  TNodRIA_GRPHPrep* prep = nullptr;
  TNod* folder = Preps();
  // The order of the tests matters: PostedField fills config before JsonTextValid reads it. Both
  // blocks are checked before AddChild, so refused text leaves no empty node behind. The data
  // block may be missing, the configuration may not.
  if (open && folder != nullptr && may_change_ && PostedField("ConfigurationParameters", config) &&
      JsonTextValid(config)) {
    PostedField("Name", name);
    PostedField("DataParameters", data);
    if (data.empty() || JsonTextValid(data)) {
      prep = NodCast<TNodRIA_GRPHPrep>(
          folder->AddChild(TNodRIA_GRPHPrep::StaticClass(), "Prep_", true));
      // The node was added under the bare "Prep_"; Store gives it the final name with its id.
      if (prep != nullptr) prep->Store(config, StrUtf8ToAnsi(name), data);
    }
  }
  page.AppendStr("{" + RoMember(page) + ",\"p\":[" + (prep != nullptr ? prep->Json() : "{}") +
                 "]}");
}

void TNodRIAC_GRPHUpdatePrep::WriteJson(THTMLBuffer& page, bool open) {
  std::string config, name, data, id;
  TNodRIA_GRPHPrep* prep = nullptr;
  if (open && may_change_ && PostedField("ConfigurationParameters", config) &&
      PostedField("PreparationID", id) && JsonTextValid(config)) {
    // The results are not looked at, because both fields are optional. As Store replaces
    // everything, a save that omits Name or DataParameters empties that part.
    PostedField("Name", name);
    PostedField("DataParameters", data);
    prep = PrepById(Preps(), TextToIntLoose(id));
    // On malformed data prep is reset, so that the answer is {} and not the unchanged preparation,
    // which would look like a successful save.
    if (prep != nullptr && (data.empty() || JsonTextValid(data)))
      prep->Store(config, StrUtf8ToAnsi(name), data);
    else
      prep = nullptr;
  }
  page.AppendStr("{" + RoMember(page) + ",\"p\":[" + (prep != nullptr ? prep->Json() : "{}") +
                 "]}");
}

void TNodRIAC_GRPHDeletePrep::WriteJson(THTMLBuffer& page, bool open) {
  int32_t deleted = 0;
  if (open && may_change_) {
    if (TNodRIA_GRPHPrep* prep = PrepById(Preps(), page.GetQueryParamInt("preparationID"))) {
      // The id is noted before the deletion is asked for; 0 in the answer means that nothing was
      // deleted.
      deleted = prep->NodId();
      prep->DeleteLater(true);
    }
  }
  page.AppendStr("{\"p\":[{\"id\":" + IntToText(deleted) + "}]}");
}

void TNodRIAC_GRPHGetItemSchemas::WriteJson(THTMLBuffer& page, bool open) {
  std::string json = "{\"datas\":[";
  TNod* folder = TNodFolderRessource::Instance();
  if (open && folder != nullptr) {
    bool first = true;
    // Goes through the whole tree under the resource folder, not just its direct children, and
    // tests the view right block by block.
    for (TNod* n = folder->NextInTree(folder, false); n != nullptr;
         n = n->NextInTree(folder, false)) {
      auto* block = NodCast<TNodFnctTrace>(n);
      if (block == nullptr || !page_access::MayView(page, *block)) continue;
      if (!first) json += ",";
      json += GrapherTraceSchema(*block);
      first = false;
    }
    if (TGrapherRecordItems* items = GrapherRecordItems()) {
      const std::string fields = items->AllSchemas(page);
      // The provider's text already has commas between its objects, so one is needed in front only
      // if a trace was written before it.
      if (!fields.empty()) json += (first ? "" : ",") + fields;
    }
  }
  page.AppendStr(json + "]}");
}

void TNodRIAC_GRPHGetItemSchema::WriteJson(THTMLBuffer& page, bool open) {
  std::string json = "{\"datas\":[";
  if (open) {
    const std::string id = page.GetQueryParamStr("DataIDs");
    // The record provider is asked only when the id is not a trace id. A trace that is unknown or
    // hidden from the user therefore ends in an empty list.
    if (TNodFnctTrace* block = TraceOfId(*this, id, page))
      json += GrapherTraceSchema(*block);
    else if (TGrapherRecordItems* items = GrapherRecordItems(); items && GrapherTracePath(id).empty())
      json += items->Schemas(page, id);
  }
  page.AppendStr(json + "]}");
}

void TNodRIAC_GRPHGetPoints::WriteJson(THTMLBuffer& page, bool open) {
  page.AppendStr("{\"points\":[");
  const int32_t from = ParseSecs(page.GetQueryParamStr("From"), kUtcFormat);
  int32_t to = ParseSecs(page.GetQueryParamStr("To"), kUtcFormat);
  // A To that reads as 0 means an open end. An interval that ends before it starts matches no
  // point in either branch.
  if (to == 0) to = LocalToUTC(kTraceNoEnd);
  TNodFnctTrace* block = open && to >= from
                             ? TraceOfId(*this, page.GetQueryParamStr("DataIDs"), page)
                             : nullptr;
  if (block != nullptr && block->Trace() != nullptr) {
    TTrace* trace = block->Trace();
    TTracePoint point = trace->FirstSampleFrom(from);
    // Starts at the first sample at or after From and follows the positions onward. Position 0 or
    // a time of 0 or less ends the walk, as does a sample after To. At the limit the earliest
    // points of the interval are the ones kept.
    for (size_t n = 0; n < kGrapherMaxPoints && point.Position != 0 && point.Time > 0 &&
                       point.Time <= to;
         ++n) {
      if (n > 0) page.AppendByte(',');
      // The time is written without UtcText, since from, to and the points are all treated as UTC
      // here.
      page.AppendStr("{\"T\":\"" + FormatSecs(point.Time, kUtcFormat) +
                     "\",\"V\":" + FloatToTextTrimDot(point.Value) + "}");
      point = trace->NextSample(point.Position);
    }
  } else if (TGrapherRecordItems* items = GrapherRecordItems();
             items != nullptr && open && to >= from) {
    const std::string id = page.GetQueryParamStr("DataIDs");
    // A trace block that has no trace also gets to this branch; its path is not empty, so it adds
    // nothing.
    if (GrapherTracePath(id).empty()) page.AppendStr(items->Points(page, id, from, to, kGrapherMaxPoints));
  }
  page.AppendStr("]}");
}

namespace {
// Not owned: nothing here deletes the provider, so it must outlive its use or be replaced by nil.
// A later call to SetGrapherRecordItems replaces the earlier one.
TGrapherRecordItems* g_record_items = nullptr;
}  // namespace

void SetGrapherRecordItems(TGrapherRecordItems* items) { g_record_items = items; }
TGrapherRecordItems* GrapherRecordItems() { return g_record_items; }

// The command classes are not registered here; the service reaches them through its table.
void RegisterGrapherClasses() {
  RegisterNodClass(TNodRIA_GRPHPrep::StaticClass());
  RegisterStandardNodeClass(TNodRIASGrphService::StaticClass());
}
