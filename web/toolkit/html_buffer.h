// THTMLBuffer: one web request and its answer page in one object.
//
// The HTTP driver makes one per request, appends the received bytes and
// leaves the posted body in it; the dispatcher makes it the current page
// buffer (CurrentPageBuffer) and the addressed node's page code reads the
// request from it, empties it and writes the answer page into it.
//
// Writing text. There are two appends and the name says which one is used:
// - WriteText(text): outside or node text; every byte is escaped for HTML
//   (see HtmlEscapeChar in html_text.h).
// - WriteMarkup(markup): trusted markup built by the toolkit itself; it is
//   never given a text from a request, a node value or a user.
// Attribute values, script strings and URLs have their own escapes in
// html_text.h; a writer picks the one of the context it writes into.
//
// Lifetime. Node, session and user references are not owned; Head and the
// controls are. CurrentPageBuffer is set only while one page is written.
// Only the main thread uses these objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"

class TNod;
class TNodClass;

// Methods of a request.
enum : uint8_t {
  kHttpNone = 0,
  kHttpGet = 1,
  kHttpHead = 2,
  kHttpPost = 3,
  kHttpOptions = 4,
  kHttpPut = 5,
  kHttpDelete = 6,
};

// Command codes of posted keys (CommandOfKey).
inline constexpr uint8_t kCmdFieldKey = 7;
inline constexpr uint8_t kCmdCancel = 8;
inline constexpr uint8_t kCmdPageChosen = 22;
inline constexpr uint8_t kMaxButton = 40;

// Sizes of the request buffer (64 KB minimum and growth).
inline constexpr uint32_t kRequestBufferSize = 65536;

struct TEndpoints {
  uint32_t LocalAddress = 0;
  uint16_t LocalPort = 0;
  uint32_t RemoteAddress = 0;
  uint16_t RemotePort = 0;
};

class THTMLBuffer : public TBuffer {
 public:
  THTMLBuffer();
  ~THTMLBuffer() override;

  std::unique_ptr<TBuffer> NewBuffer(uint32_t min_capacity, uint32_t granule) const override;

  // --- the two appends (html_buffer.cpp) ---
  // Outside text, escaped byte by byte for HTML.
  void WriteText(std::string_view text);
  // Trusted markup, appended as it is.
  void WriteMarkup(std::string_view markup);

  // --- request reading (html_request.cpp) ---
  // Posted body.
  bool NextPair(std::string& name, std::string& value, size_t max_name = 255,
                size_t max_value = 255);
  void ScanRequest();
  bool HasPostedValues();
  static uint8_t CommandOfKey(std::string_view key);
  bool NextCommand(std::string& value, size_t max, uint8_t& code);
  uint8_t LastCommand();
  // The callback takes (context, field key, value buffer).
  using TFieldCallback = bool (*)(void* context, std::string_view key, TBuffer& value);
  uint8_t ProcessFields(TFieldCallback callback, void* context);
  bool ApplyFormField(std::string_view name, std::string_view value);
  TNod* DropNod(const TNod* excluded);
  bool GetContextParam(std::string_view name, std::string& value, size_t max = 255) const;
  std::unique_ptr<TBuffer> ExtractUpload(std::string& file_name, size_t max = 255);
  // URL query and links.
  bool GetQueryPair(int n, std::string& name, std::string& value) const;
  bool GetQueryParam(std::string_view name, std::string& value, size_t max = 255) const;
  bool HasQueryParam(std::string_view name) const;
  std::string GetQueryParamStr(std::string_view name) const;
  int32_t GetQueryParamInt(std::string_view name) const;
  int32_t TakeQueryParamInt(std::string_view name);
  bool SetQueryParam(std::string_view name, std::string_view value);
  void SetQueryParamInt(std::string_view name, int32_t value);
  void SetQueryParamNod(std::string_view name, const TNod* node);
  bool DeleteQueryParam(std::string_view name);
  TNod* QueryParamNod(std::string_view name, const TNodClass& cls) const;
  bool FindQueryParamNod(std::string_view name, const TNodClass& cls, TNod*& node) const;
  TNod* ItemNod(const TNodClass& cls) const;
  void ApplyQueryParams();
  TNod* BackNod();
  uint16_t BackArg() const;
  std::string QuerySuffix(std::string_view extra) const;
  std::string NodURL(const TNod* node, int32_t arg, std::string_view extra) const;
  std::string NewElementId() const;
  static std::string ElementIdOf(const void* object);
  // Answer properties.
  void SetExpires28Days();
  void SetDownloadName(uint8_t content_code, std::string_view name, bool with_date,
                       std::string_view extension);

  // --- page frame (html_frame.cpp) ---
  // Empties the body and resets the page-writing state (the full page reset).
  void Clear() override;

  // --- HTML text and tag primitives (html_text.cpp) ---
  void WriteLabel(std::string_view text, bool bold, bool italic);
  void WriteColorLabel(std::string_view text, std::string_view css_colour, bool italic,
                       bool bold);
  void WriteLabelId(uint32_t text_id, bool bold, bool italic);
  void WriteSpaces(int n);
  void BeginLabelRow(std::string_view label, int valign);
  void EndLabelRow();
  void BeginLabelImageRow(std::string_view label, uint32_t file_id);
  void EndLabelImageRow();
  static std::string ButtonKey(int n);
  std::string NextId();
  void NeedScripts(uint32_t bits) { Features |= bits; }
  void AddHead(std::string_view text);
  void AddHeadLine(std::string_view text);
  void AddHeadScriptFile(uint32_t file_id);
  void AddHeadStyleFile(uint32_t file_id);
  void AddScript(int slot, std::string_view text);
  void AddScriptLine(int slot, std::string_view text);
  void AddScriptBuffer(int slot, const TBuffer* buffer);
  void AddOnLoad(std::string_view text) { AddScript(1, text); }
  void AddOnLoadLine(std::string_view text) { AddScriptLine(1, text); }
  void AddOnLoadBuffer(const TBuffer* buffer) { AddScriptBuffer(1, buffer); }
  void AddScriptBlock(std::string_view text) { AddScript(0, text); }
  void AddScriptBlockLine(std::string_view text) { AddScriptLine(0, text); }
  void AddFocusOnLoad();
  void AddResizeOnLoad(int w, int h);
  void ReloadChoiceFrame(std::string_view label, std::string_view item, bool refresh,
                         std::string_view query);

  // --- form controls (html_forms.cpp) ---

  // --- property rows (html_props.cpp) ---

  // --- tables and rows (html_tables.cpp) ---

  // --- links, pop-ups, paging (html_links.cpp) ---

  // --- fields (data model; all reset per request by the driver) ---
  int32_t IdCounter = 0;
  TNod* PageNode = nullptr;
  TNod* FormNode = nullptr;
  bool NoHeader = false;
  std::string StyleAttr;  // 127
  std::string StyleCss;   // 127
  std::string FromHeader;  // 127
  uint16_t RefreshSecs = 0;
  uint8_t ScreenKind = 3;
  bool SmallScreen = false;
  bool TScreen = false;
  bool SScreen = false;
  bool NoMenu = false;
  bool CanEdit = false;
  bool PostValid = false;
  std::unique_ptr<TBuffer> TitleButtons;
  bool ViewButtons = false;
  bool Popup = false;
  bool ParamToggle = false;
  TNod* KillConfNode = nullptr;
  bool CloseOnSubmit = false;
  std::string CloseTarget;
  bool HasCloseTarget = false;
  bool ButtonBarOpen = false;
  bool HasCloseURL = false;
  std::string CloseURL;
  std::unique_ptr<TBuffer> Head;
  // The request's URL query, kept URL-encoded: pairs name=value separated by
  // '&' (see html_request.cpp).
  std::string QueryText;
  uint8_t PageLanguage = 0;
  uint8_t SavedLanguage = 0;
  std::string ContextList;
  bool Compact = false;
  uint16_t WindowWidth = 0;
  uint16_t WindowHeight = 0;
  uint64_t TitleActions = 0;
  uint64_t EnabledActions = 0;
  std::string FocusId;
  bool FormTitleBar = false;
  bool PageStarted = false;
  bool RawAnswer = false;
  bool FormOpen = false;
  bool LinkOpen = false;
  uint8_t FieldsetDepth = 0;
  uint8_t TableDepth = 0;
  uint8_t TabBarDepth = 0;
  uint16_t FieldCodeA = 0;
  uint16_t FieldCodeB = 0;
  bool LabelsRight = false;
  bool NeedMoveUpDown = false;
  uint8_t PageCommand = 0;
  uint16_t CurrentPage = 0;
  uint16_t LastPage = 0;
  uint16_t ItemCount = 0;
  uint16_t PageSize = 0;
  uint16_t ItemCounter = 0;
  uint16_t FirstItem = 0;
  uint16_t LastItem = 0;
  uint32_t SessionId = 0;
  TNod* User = nullptr;
  bool SessionActive = false;
  uint8_t UserLevel = 0;
  bool UserExpert = false;
  uint8_t BodyColor = 0;
  uint8_t ContentCode = 4;
  uint8_t EncodingCode = 0;
  uint8_t CharsetCode = 0;
  std::string DownloadName;
  TNod* ServedRoot = nullptr;
  void* Net = nullptr;
  std::string RequestPath;
  int32_t Arg = 0;
  uint16_t HostPort = 80;
  std::string HostHeader;
  uint32_t Features = 0;
  uint8_t NextInputWidth = 0;
  int32_t Expires = 0;
  int32_t LastModified = 0;
  std::string BackRef;
  std::string Action12Script;
  std::string Action10Script;
  std::string Action8Script;
  TEndpoints Endpoints;
  int16_t StatusOverride = 0;
  bool CorsAnswer = false;
  uint8_t Method = kHttpNone;
};

// The raw URL query as the page buffer keeps it: escapes kept, every byte
// that is not a query character, a valid escape, '&', '=' or '+' written
// "%XX"; cut at 255.
std::string NormalizeQueryText(std::string_view raw);

// The page buffer of the request being served; nil outside a page.
THTMLBuffer* CurrentPageBuffer();
void SetCurrentPageBuffer(THTMLBuffer* page);

// The eight page-script slots (0 script block, 1 onLoad, 2 onUnLoad,
// 3 onBlur, 4 onDragStart, 5 onMouseOver, 6 onMouseOut, 7 OnSubmit); a slot's
// buffer is made on first use and emptied per page.
inline constexpr int kScriptSlotCount = 8;
TBuffer* ScriptSlot(int slot);
TBuffer& ScriptSlotForWrite(int slot);
void ClearScriptSlots();
