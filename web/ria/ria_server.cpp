/*
 * Puts browser applications into the station's web tree and answers their requests. A service
 * registers its start page when it is created, and its own page is a frame that loads that start
 * page with language, session and station serial in the address. The start page is an embedded
 * template in which the origin and the texts for an unreachable station are filled in. Command
 * nodes answer in JSON, and tell the service above them which interface version was asked for.
 */
#include "web/ria/ria_server.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_node.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr size_t kShortText = 255;
constexpr std::string_view kLatest = "Latest";
// The interface version of a request that names none.
constexpr int32_t kRIAApiDefault = 100;
// Start pages: built-in template, kept whole in memory while copied.
constexpr uint32_t kTemplateBufferSize = 8192;
constexpr uint32_t kTemplateBufferStep = 1024;

// The two-letter code of the current language as the applications know
// them (a language without a column of its own reads French).
std::string_view LanguageCode() {
  // Indexed by the language number: 2 gives "de", 5 gives "fr", and 7 or more falls back to entry
  // 0.
  static constexpr std::array<std::string_view, 7> kCodes = {"fr", "en", "de", "it",
                                                             "es", "fr", "ca"};
  const uint8_t lang = CurrentLanguage();
  return lang < kCodes.size() ? kCodes[lang] : kCodes[0];
}

// Never written to the structure file: made again at every start.
void KeepUnsaved(TNod* node) {
  // Clears these two flags and keeps the others. Null is accepted, so callers can pass on the
  // result of a creation that failed.
  if (node != nullptr) node->SetFlags(uint8_t(node->RawFlags() & ~(kNodSaved | kNodSettable)));
}

// A child folder of that name, else a new fixed and started one.
TNod* FixedFolder(TNod* parent, std::string_view name) {
  // Looking first makes repeated calls return the same folder instead of adding a second one.
  TNod* node = parent->ChildByNameOfClass(name, TNodFolder::StaticClass());
  if (node == nullptr) node = parent->AddFixedChild(TNodFolder::StaticClass(), name, true, -1);
  return node;
}

// The callback handed to AddWebResFile. The object must be the same TNodRIAService_ pointer that
// RegisterRIAApp passed in, since the cast from void* checks nothing; with null, nothing is
// written.
void StartPageWriter(void* object, uint32_t file_id, TBuffer& target) {
  auto* service = static_cast<TNodRIAService_*>(object);
  if (service != nullptr) RIAPageWriter(file_id, target, service->AppName());
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodRIAServer, TNodFolder)
BRIXY_NOD_CLASS_DEFINE(TNodRIAService_, TNodPropBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodRIACmd_, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodRIASGrph, TNodRIAService_)
BRIXY_NOD_CLASS_DEFINE(TNodRIASagenda, TNodRIAService_)

void RegisterWebRiaClasses() {
  // TNodRIAServer fetches the two service classes by name when it is created, so they must be
  // registered before the first server node exists.
  RegisterStandardNodeClass(TNodRIAServer::StaticClass());
  RegisterStandardNodeClass(TNodRIASGrph::StaticClass());
  RegisterStandardNodeClass(TNodRIASagenda::StaticClass());
}

// ---- the folder of services ------------------------------------------------

void TNodRIAServer::Action(int action) {
  TNodFolder::Action(action);
  if (action != kActCreate) return;
  DeclareNamedChild(1, StandardNodeClass("TNodRIASGrph", 0), kPropFlagsStored, "Grph");
  DeclareNamedChild(2, StandardNodeClass("TNodRIASagenda", 0), kPropFlagsStored, "Agenda");
}

// The numbers and names must match the children declared in Action; other indexes go to the base
// folder.
TNodName TNodRIAServer::PropertyName(int32_t index) const {
  if (index == 1) return TNodName("Grph");
  if (index == 2) return TNodName("Agenda");
  return TNodFolder::PropertyName(index);
}

// ---- services ------------------------------------------------------------------

void TNodRIAService_::Action(int action) {
  TNodPropBoolean::Action(action);
  if (action != kActCreate) return;
  SetBoolean(true);
  if (!DataFolderName().empty())
    DeclareNamedChild(1, TNodFolder::StaticClass(), kPropFlagsHidden, DataFolderName());
  // The highest value this field takes, as AskedApi can only lower it.
  lowest_api_ = kRIAApiStart;
  // RIAFolder may give null, which RegisterRIAApp accepts; the service then exists without a start
  // page.
  if (!AppName().empty()) RegisterRIAApp(RIAFolder(Root()), AppName(), StartPageId(), this);
}

// Keeps the lowest version asked for so far. The clamp guards the narrowing: -40000 is stored as
// -32768. No upper clamp is needed, because a version that gets here is below the stored one.
void TNodRIAService_::AskedApi(int32_t version) {
  if (version < lowest_api_) lowest_api_ = int16_t(std::max<int32_t>(version, INT16_MIN));
}

// Finds the hidden child that Action declared under the same name.
TNod* TNodRIAService_::DataFolder() const {
  return DataFolderName().empty() ? nullptr : ChildByName(DataFolderName());
}

std::string TNodRIAService_::Route(THTMLBuffer& page) const {
  (void)page;
  // With an empty route WriteRIAFrame leaves out the "#" part.
  return {};
}

std::string TNodRIAService_::ExtraQuery(THTMLBuffer& page) const {
  (void)page;
  // Starts with "&" because WriteRIAFrame appends it directly behind the serial.
  return "&api=" + IntToText(kRIAApiStart);
}

// Derived services change the address through Route and ExtraQuery, and the frame itself is
// written in one place.
void TNodRIAService_::HtmlPage(THTMLBuffer& page) {
  page.BeginPage(AppName(), 0, true, 4);
  WriteRIAFrame(page, AppName(), FrameName(), Route(page), ExtraQuery(page));
}

std::string TNodRIASGrph::Route(THTMLBuffer& page) const {
  // The presence of TRACE decides, whatever its value.
  return page.HasQueryParam("TRACE") ? "/" : "/preparations";
}

std::string TNodRIASagenda::Route(THTMLBuffer& page) const {
  (void)page;
  return "/calendar/week";
}

// Adds the calendar's filters to the base query and drops values of 0 or less. A filter of 3 and a
// resource of 12 add "&resourceFilter=3&r=12"; note that the resource goes out under the shorter
// name.
std::string TNodRIASagenda::ExtraQuery(THTMLBuffer& page) const {
  std::string extra = TNodRIAService_::ExtraQuery(page);
  const int32_t filter = page.GetQueryParamInt("resourceFilter");
  const int32_t resource = page.GetQueryParamInt("resourceId");
  if (filter > 0) extra += "&resourceFilter=" + IntToText(filter);
  if (resource > 0) extra += "&r=" + IntToText(resource);
  return extra;
}

// ---- commands --------------------------------------------------------------------

void TNodRIACmd_::Action(int action) {
  TNodProperty::Action(action);
  // Looked up once, at creation, so the command must already stand below its service. Without such
  // an ancestor the pointer is null, which ServiceOpen and HtmlPage allow for.
  if (action == kActCreate)
    service_ = static_cast<TNodRIAService_*>(AncestorOfClass(TNodRIAService_::StaticClass()));
}

bool TNodRIACmd_::ServiceOpen() const { return service_ != nullptr && service_->IsOpen(); }

// Gives a JSON member without braces, for use inside an object: 2 gives "Kind":"ANALOG", and a
// number outside 0 to 3 gives "-".
std::string TNodRIACmd_::KindText(int kind) {
  static constexpr std::string_view kNames[] = {"-", "DIGITAL", "ANALOG", "STRING"};
  const std::string_view name = kind >= 0 && kind <= 3 ? kNames[kind] : kNames[0];
  return Cut("\"Kind\":\"" + std::string(name) + "\"", kShortText);
}

void TNodRIACmd_::HtmlPage(THTMLBuffer& page) {
  page.BeginRaw();
  page.CorsAnswer = true;
  if (page.Method == kHttpOptions) {
    // The browser's preflight: the cross-origin lines and nothing else.
    page.EndRaw();
    return;
  }
  const int32_t api =
      page.HasQueryParam("api") ? page.GetQueryParamInt("api") : kRIAApiDefault;
  if (service_ != nullptr) service_->AskedApi(api);
  page.ContentCode = 10;  // application/json
  // Also called for a closed service; the flag tells the derived command which answer to write.
  WriteJson(page, ServiceOpen());
  page.EndRaw();
}

// ---- folders, start pages and the frame ---------------------------------------------

TNod* RIAFolder(TNodRoot* root) {
  if (root == nullptr) return nullptr;
  TNod* web = root->ChildByName("WEB");
  if (web == nullptr) return nullptr;
  TNod* ria = web->ChildByName("RIA");
  // Flags and view level are set only on a folder made here; one that is found stays as it is.
  if (ria == nullptr) {
    ria = web->AddFixedChild(TNodFolder::StaticClass(), "RIA", true, -1);
    KeepUnsaved(ria);
    if (ria != nullptr) ria->SetViewLevel(0);
  }
  return ria;
}

void RegisterRIAApp(TNod* ria_folder, std::string_view app, uint32_t file_id,
                    TNodRIAService_* service) {
  if (ria_folder == nullptr || app.empty()) return;
  // The page addresses are built from the uncut name, so an application name has to stay within
  // 127 for folder and address to agree.
  TNod* folder = FixedFolder(ria_folder, Cut(std::string(app), 127));
  KeepUnsaved(folder);
  TNod* latest = folder != nullptr ? FixedFolder(folder, kLatest) : nullptr;
  KeepUnsaved(latest);
  if (latest == nullptr) return;
  // Once per start: a service made again finds its page in place.
  if (FindWebFileNod("indext.html", latest) != nullptr) return;
  // The name must be the one WriteRIAFrame asks for when the on-premises setting is off.
  AddWebResFile(latest, file_id, "indext.html", &StartPageWriter, service, 0, kWebContentHtml);
}

namespace {

// The text with every placeholder (in any case) replaced by the value.
std::string ReplacePlaceholder(std::string_view text, std::string_view placeholder,
                               std::string_view value) {
  // Positions found in the lower-case copy are used to cut the original, so both must have the
  // same length. The placeholder must not be empty, or the search would not advance. Inserted
  // values are not searched again. With placeholder "%x%" and value "1", "a%X%b" becomes "a1b".
  const std::string lower = StrLower(text);
  const std::string key = StrLower(placeholder);
  std::string out;
  size_t from = 0;
  for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, from)) {
    out.append(text.substr(from, at - from));
    out.append(value);
    from = at + key.size();
  }
  out.append(text.substr(from));
  return out;
}

// A UTF-8 text as a JSON string that may stand inside a <script>: no quote,
// backslash, control character or "<" left as is.
std::string JsonScriptString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and pass
    // unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string RIAUnreachableTexts() {
  static constexpr std::array<std::string_view, 6> kCodes = {"fr", "en", "de", "it", "es", "ca"};
  // Runs parallel to kCodes. Number 5 is left out, which is why "ca" has 6; LanguageCode reports 5
  // as "fr", and that key is already there.
  static constexpr std::array<uint8_t, 6> kLanguages = {0, 1, 2, 3, 4, 6};
  std::string out = "{";
  for (size_t i = 0; i < kCodes.size(); ++i) {
    if (i > 0) out += ",";
    out += "\"" + std::string(kCodes[i]) + "\":" +
           JsonScriptString(StrAnsiToUtf8(GetLangTextIn(kTextRIAUnreachable, kLanguages[i], true)));
  }
  return out + "}";
}

void RIAPageWriter(uint32_t file_id, TBuffer& target, std::string_view app) {
  // The whole template is loaded before replacing, so no placeholder can be split between two
  // pieces.
  TBuffer temp(kTemplateBufferSize, kTemplateBufferStep);
  EmbeddedFileAppend(file_id, temp);
  std::string root = StationTexts().RootPath();
  // A host address written with its closing "/" names the same host.
  while (!root.empty() && root.back() == '/') root.pop_back();
  const std::string origin = Cut(
      root + "/web/ria/" + std::string(app) + "/" + std::string(kLatest) + "/", kShortText);
  const std::string page = ReplacePlaceholder(temp.View(), kRIAOriginPlaceholder, origin);
  // Appended, so whatever the target already holds stays in front.
  target.AppendStr(ReplacePlaceholder(page, kRIAUnreachablePlaceholder, RIAUnreachableTexts()));
}

void WriteRIAFrame(THTMLBuffer& page, std::string_view app, std::string_view frame,
                   std::string_view route, std::string_view extra_query) {
  const std::string entry = StationTexts().OnPremisesEnabled() ? "index" : "indext";
  // FrameBuildQuery must return at least three characters, or substr throws; the first three are
  // dropped because the key is written here.
  std::string src = "/web/ria/" + std::string(app) + "/" + std::string(kLatest) + "/" + entry +
                    ".html?lang=" + std::string(LanguageCode()) + "&_=" +
                    FrameBuildQuery().substr(3);
  if (!route.empty()) src += "#" + std::string(route);
  std::string prefix = SessionPrefixOf(page.SessionId);
  if (!prefix.empty()) prefix.erase(0, 1);
  std::string serial = SerialToText(CurrentStationHardware().Serial);
  // The search resumes behind the three characters just written: "A#1" becomes "A%231".
  for (size_t at = serial.find('#'); at != std::string::npos; at = serial.find('#', at + 3))
    serial.replace(at, 1, "%23");
  // With a route, this part stands behind the "#", so the browser does not send it to the server
  // and it is left to the script in the frame.
  src += "?vsid=" + prefix + "&vid=" + serial + std::string(extra_query);
  page.WriteMarkup("<iframe src=\"" + HtmlAttrEscapeRaw(src) + "\" id=\"" +
                   HtmlAttrEscapeRaw(frame) + "\" name=\"" + HtmlAttrEscapeRaw(frame) +
                   "\" style=\"top: 0; bottom: 0; right: 0; left: 0; position: absolute; "
                   "border: 0; border-radius: 0; display: block; width: 100%; "
                   "height:100%;\"></iframe>");
}

// Cuts the root path before its third slash, which in a full address ends the host: "a//b/c" gives
// "a//b". A text with fewer than three slashes comes back whole.
std::string RIAOriginText() {
  const std::string& root = StationTexts().RootPath();
  size_t at = 0;
  for (int n = 0; n < 3; ++n) {
    at = root.find('/', n == 0 ? 0 : at + 1);
    if (at == std::string::npos) return root;
  }
  return root.substr(0, at);
}
