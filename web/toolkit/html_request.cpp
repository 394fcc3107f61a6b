// Request side of the page buffer: posted pairs, commands, form fields, the
// URL query kept for the page's links, node parameters and the return
// reference.
//
// The URL query is kept as the browser sent it (percent-encoded, normalised
// by NormalizeQueryText so it holds no quote, markup or blank byte); each
// pair is decoded when it is read. So "%26" inside a value never splits a
// pair and the query can be written back into a page as it is.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/node.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Calls f with each pair of a query up to the first empty one, until f
// answers true.
template <class F>
void ForEachQueryField(std::string_view query, F f) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    if (field.empty() || f(field)) return;
    if (amp == std::string_view::npos) return;
    query.remove_prefix(amp + 1);
  }
}

// True when a pair's name, decoded, is name (ignoring case). Most names
// hold no escape and are compared as they stand.
bool PairNameIs(std::string_view pair, std::string_view name) {
  const std::string_view raw = pair.substr(0, pair.find('='));
  for (char c : raw) {
    if (c == '%' || uint8_t(c) == 0xA0) return StrSameText(UrlDecode(raw), name);
  }
  return StrSameText(raw, name);
}

// A byte a query value keeps as it is (QueryEncodeValue escapes the others).
bool PlainQueryByte(uint8_t c) {
  return c >= '0' && c <= 'z' && c != '<' && c != '>' && c != '\\' && c != '`' && c != '=';
}

bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// True when the query is already as SetQueryParam writes it and names no
// pair `name`: pairs "name=value&" whole, names without escapes or leading
// blanks, values escaped exactly as QueryEncodeValue escapes them, within
// kShortTextMax. Taking such a pair out of it changes nothing, so the query
// need not be written again (asked on every request).
bool IsWrittenQueryWithout(std::string_view query, std::string_view name) {
  if (query.size() > kShortTextMax) return false;
  if (query.empty()) return true;
  if (query.back() != '&') return false;
  std::string_view rest = query;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view field = rest.substr(0, amp);
    rest.remove_prefix(amp + 1);
    const size_t eq = field.find('=');
    if (eq == 0 || eq == std::string_view::npos || field[0] == ' ') return false;
    const std::string_view key = field.substr(0, eq);
    for (char c : key) {
      if (c == '%' || uint8_t(c) == 0xA0) return false;
    }
    if (StrSameText(key, name)) return false;
    const std::string_view value = field.substr(eq + 1);
    for (size_t i = 0; i < value.size(); ++i) {
      if (PlainQueryByte(uint8_t(value[i]))) continue;
      if (value[i] != '%' || value.size() - i < 3 || !UpperHex(value[i + 1]) ||
          !UpperHex(value[i + 2]))
        return false;
      const uint8_t c = HexPairToByte(value.substr(i + 1, 2));
      if (PlainQueryByte(c) || c == 0xA0) return false;
      i += 2;
    }
  }
  return true;
}

// The pairs of a query up to the first empty one.
std::vector<std::string_view> QueryFields(std::string_view query) {
  std::vector<std::string_view> fields;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    if (field.empty()) break;
    fields.push_back(field);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return fields;
}

void SplitPair(std::string_view pair, std::string& name, std::string& value) {
  const size_t eq = pair.find('=');
  name = UrlDecode(pair.substr(0, eq));
  if (eq == std::string_view::npos) {
    value.clear();
    return;
  }
  // The text after a second '=' is not part of the value.
  std::string_view rest = pair.substr(eq + 1);
  value = UrlDecode(rest.substr(0, rest.find('=')));
}

// A node named by a request text: ':' first is a node path, else a web path.
TNod* ResolveRequestPath(const TNod* from, const TNod* served_root, std::string_view text) {
  if (!from || text.empty()) return nullptr;
  const std::string path = text[0] == ':' ? std::string(text) : UrlToNodPath(text);
  TNod* node = from->FindByPath(path);
  // Nothing outside the tree this connection serves is reachable by request.
  if (node && served_root && !node->IsWithin(served_root)) return nullptr;
  return node;
}

}  // namespace

std::string NormalizeQueryText(std::string_view raw) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const uint8_t c = uint8_t(raw[i]);
    const bool valid_escape = c == '%' && i + 2 < raw.size() &&
                              IsHex(raw[i + 1]) && IsHex(raw[i + 2]);
    const bool plain = (c >= '0' && c <= 'z' && c != '<' && c != '>' && c != '\\' && c != '`') ||
                       c == '&' || c == '+' || c == '-' || c == '.' || c == '/' || c == ',' ||
                       c == '*' || c == '!' || c == '(' || c == ')' || c == '~';
    if (plain || valid_escape) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return Cut(out, kShortTextMax);
}

// ---- posted body ---------------------------------------------------------

bool THTMLBuffer::NextPair(std::string& name, std::string& value, size_t max_name,
                           size_t max_value) {
  name.clear();
  value.clear();
  max_name = std::min<size_t>(max_name, 255);
  max_value = std::min<size_t>(max_value, 255);
  uint32_t pos = Position();
  if (pos >= Count()) return false;
  const uint8_t* d = Data();
  bool in_value = false;
  while (pos < Count()) {
    uint8_t c = d[pos++];
    if (c == '&') break;
    if (c == '=' && !in_value) {
      in_value = true;
      continue;
    }
    if (c == '%') {
      if (Count() - pos < 2) {  // a cut escape ends the body
        pos = Count();
        break;
      }
      c = HexPairToByte(std::string_view(reinterpret_cast<const char*>(d + pos), 2));
      pos += 2;
      if (c == 0xA0) c = ' ';
    } else if (c == '+' && in_value) {
      c = ' ';
    } else if (c < 32) {
      continue;
    }
    std::string& out = in_value ? value : name;
    if (out.size() < (in_value ? max_value : max_name)) out += char(c);
  }
  Seek(pos);
  return true;
}

uint8_t THTMLBuffer::CommandOfKey(std::string_view key) {
  if (key.substr(0, 3) == "BP_") {
    const size_t dot = key.find('.');
    if (dot != std::string_view::npos && key.substr(dot + 1) == "y") return 0;
    const int32_t n = TextToIntLoose(StrField(key, 2, '_'));
    return n >= 1 && n <= kMaxButton ? uint8_t(n) : 0;
  }
  if (key.substr(0, 2) == "C_") return kCmdFieldKey;
  return 0;
}

namespace {
void ReadWindowSize(std::string_view text, uint16_t& w, uint16_t& h) {
  w = uint16_t(TextToIntClamp(StrField(text, 1, ','), 0, 65535));
  h = uint16_t(TextToIntClamp(StrField(text, 2, ','), 0, 65535));
}
}  // namespace

void THTMLBuffer::ScanRequest() {
  PostValid = false;
  ContextList.clear();
  WindowWidth = WindowHeight = 0;
  std::string scd;
  if (GetQueryParam("SCD", scd)) ReadWindowSize(scd, WindowWidth, WindowHeight);
  Seek(0);
  if (Count() == 0) return;
  bool void_post = false;
  bool seen_context = false;
  std::string name, value;
  while (NextPair(name, value)) {
    if (name == "WLVID") {
      ContextList = value;
      seen_context = true;
    } else if (CommandOfKey(name) == kCmdCancel) {
      void_post = true;
    } else if (name == "WSCD" && WindowWidth == 0) {
      ReadWindowSize(value, WindowWidth, WindowHeight);
    }
    if (seen_context && void_post) break;
  }
  PostValid = !void_post;
  Seek(0);
}

bool THTMLBuffer::HasPostedValues() {
  if (PostValid && Count() > 0) {
    Seek(0);
    return true;
  }
  Clear();
  return false;
}

bool THTMLBuffer::NextCommand(std::string& value, size_t max, uint8_t& code) {
  std::string name;
  for (;;) {
    code = 0;
    if (!NextPair(name, value, 255, max)) return false;
    code = CommandOfKey(name);
    if (code == 0) {
      ApplyFormField(name, value);
      value.clear();
      continue;
    }
    FieldCodeA = FieldCodeB = 0;
    if (code == kCmdFieldKey) {
      if (name.size() == 10) {
        FieldCodeA = uint16_t(TextToIntLoose(name.substr(2, 4)));
        FieldCodeB = uint16_t(TextToIntLoose(name.substr(6, 4)));
      }
    } else if ((code >= 12 && code <= 15) || code == 18 || code == 19) {
      SessionActive = true;
    } else if (code >= 20 && code <= 24) {
      SessionActive = true;
      ItemCounter = FirstItem = LastItem = 0;
      if (code == 20) PageCommand = 1;
      if (code == 21) PageCommand = 2;
      if (code == 23) PageCommand = 3;
      if (code == 24) PageCommand = 4;
      if (code == kCmdPageChosen) {
        CurrentPage = uint16_t(TextToIntClamp(value, 0, 65535));
        SetQueryParam("PAGE", IntToText(CurrentPage));
        return NextCommand(value, max, code);
      }
    }
    return true;
  }
}

uint8_t THTMLBuffer::LastCommand() {
  if (!HasPostedValues()) return 0;
  uint8_t last = 0, code = 0;
  std::string value;
  while (NextCommand(value, 255, code)) last = code;
  return last;
}

uint8_t THTMLBuffer::ProcessFields(TFieldCallback callback, void* context) {
  uint8_t first = 0;
  TBuffer value(256, 256);
  while (Count() > 0) {
    // Take the front pair and delete it from the body with its '&'.
    std::string name;
    value.Clear();
    bool in_value = false;
    uint32_t pos = 0;
    const uint8_t* d = Data();
    while (pos < Count()) {
      uint8_t c = d[pos++];
      if (c == '&') break;
      if (c < 32) continue;
      if (c == '=' && !in_value) {
        in_value = true;
        continue;
      }
      if (c == '%') {
        std::string_view two(reinterpret_cast<const char*>(d + pos),
                             std::min<uint32_t>(2, Count() - pos));
        c = HexPairToByte(two);
        pos += uint32_t(two.size());
      } else if (c == '+' && in_value) {
        c = ' ';
      }
      if (in_value)
        value.AppendByte(c);
      else if (name.size() < 255)
        name += char(c);
      d = Data();
    }
    DeleteRange(0, pos, false);
    const uint8_t code = CommandOfKey(name);
    if (code == kCmdFieldKey && callback) {
      if (!callback(context, name, value)) Clear();
    } else if (code != 0) {
      if (first == 0) first = code;
    } else if (CanEdit && name != kSessionTokenKey) {
      TNod* node = ResolveRequestPath(ServedRoot, ServedRoot, name);
      if (node && page_access::MayChange(*this, *node)) {
        TVODRecord rec;
        MakeValueBLOB(rec, &value);
        node->SetValueIfSettable(rec);
      }
    }
  }
  return first;
}

bool THTMLBuffer::ApplyFormField(std::string_view name, std::string_view value) {
  if (!CanEdit || name == kSessionTokenKey) return false;
  TNod* node = ResolveRequestPath(ServedRoot, ServedRoot, name);
  if (!node || !page_access::MayChange(*this, *node)) return false;
  TVODRecord rec;
  MakeValueString(rec, value);
  return node->SetValueIfSettable(rec);
}

TNod* THTMLBuffer::DropNod(const TNod* excluded) {
  std::string spec;
  if (!GetContextParam("WDDV", spec) || !PageNode) return nullptr;
  TNod* source = ResolveRequestPath(PageNode, ServedRoot, StrField(spec, 1, ';'));
  if (!source || source == excluded) return nullptr;
  TNod* target = ResolveRequestPath(PageNode, ServedRoot, StrField(spec, 2, ';'));
  if (!target || !source->Parent()) return nullptr;
  // A move changes two places of the tree: both need the user's edit level.
  if (!CanEdit || !page_access::MayChange(*this, *source) ||
      !page_access::MayChange(*this, *target))
    return nullptr;
  return source->MoveToParent(target, false, {}) ? source : nullptr;
}

bool THTMLBuffer::GetContextParam(std::string_view name, std::string& value, size_t max) const {
  value.clear();
  const std::string key = "|" + std::string(name) + "=";
  const size_t at = ContextList.find(key);
  if (at == std::string::npos) return false;
  const size_t start = at + key.size();
  const size_t end = ContextList.find('|', start);
  value = Cut(ContextList.substr(start, end == std::string::npos ? end : end - start), max);
  return true;
}

std::unique_ptr<TBuffer> THTMLBuffer::ExtractUpload(std::string& file_name, size_t max) {
  // A multipart body: the first line is the boundary; each part is a header
  // block up to a blank line, then data up to CR LF + boundary. The first
  // part naming a non-empty file gives the upload.
  file_name.clear();
  const uint32_t saved = Position();
  std::unique_ptr<TBuffer> result;
  uint32_t cr = 0;
  if (Count() < 2 || Data()[0] != '-' || !FindByte('\r', 0, cr) || cr < 2) {
    Seek(saved);
    return result;
  }
  const std::string marker = "\r\n" + std::string(View().substr(0, cr));
  uint32_t part = cr;  // at the CR LF that ends a boundary line
  for (;;) {
    uint32_t blank = 0;
    if (!FindStr("\r\n\r\n", part, false, blank)) break;
    const std::string_view header = View().substr(part, blank - part);
    std::string upper = StrUpper(header);
    const size_t f = upper.find("FILENAME=\"");
    uint32_t next = 0;
    const bool has_end = FindStr(marker, blank + 4, false, next);
    if (f != std::string::npos) {
      std::string fname(header.substr(f + 10));
      fname = fname.substr(0, fname.find('"'));
      if (!fname.empty()) {
        const size_t bs = fname.rfind('\\');
        if (bs != std::string::npos) fname = fname.substr(bs + 1);
        file_name = Cut(fname, max);
        result = std::make_unique<TBuffer>(1024, 1024);
        if (has_end) {
          result->AppendBytes(Data() + blank + 4, next - (blank + 4));
          break;
        }
      }
    }
    if (!has_end) break;
    part = next + uint32_t(marker.size());
  }
  Seek(saved);
  return result;
}

// ---- URL query ---------------------------------------------------------------

bool THTMLBuffer::GetQueryPair(int n, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  const auto fields = QueryFields(QueryText);
  if (n < 1 || size_t(n) > fields.size()) return false;
  SplitPair(fields[size_t(n) - 1], name, value);
  return true;
}

bool THTMLBuffer::GetQueryParam(std::string_view name, std::string& value, size_t max) const {
  // Asked several times per request: only the pair sought is decoded.
  bool found = false;
  ForEachQueryField(QueryText, [&](std::string_view field) {
    if (!PairNameIs(field, name)) return false;
    std::string n;
    SplitPair(field, n, value);
    if (value.size() > max) value.resize(max);
    found = true;
    return true;
  });
  if (!found) value.clear();
  return found;
}

bool THTMLBuffer::HasQueryParam(std::string_view name) const {
  std::string v;
  return GetQueryParam(name, v);
}

std::string THTMLBuffer::GetQueryParamStr(std::string_view name) const {
  std::string v;
  GetQueryParam(name, v);
  return v;
}

int32_t THTMLBuffer::GetQueryParamInt(std::string_view name) const {
  return TextToIntLoose(GetQueryParamStr(name));
}

int32_t THTMLBuffer::TakeQueryParamInt(std::string_view name) {
  const int32_t v = GetQueryParamInt(name);
  DeleteQueryParam(name);
  return v;
}

bool THTMLBuffer::SetQueryParam(std::string_view name, std::string_view value) {
  if (value.empty() && IsWrittenQueryWithout(QueryText, name)) return false;
  std::string out, n, v;
  bool found = false;
  auto add = [&out](const std::string& pair) {
    // A pair that does not fit whole is left out rather than cut.
    if (out.size() + pair.size() <= kShortTextMax) out += pair;
  };
  for (std::string_view field : QueryFields(QueryText)) {
    SplitPair(field, n, v);
    if (StrSameText(n, name)) {
      found = true;
      if (!value.empty()) add(QueryPair(name, value));
    } else {
      add(QueryPair(n, v));
    }
  }
  if (!found && !value.empty()) add(QueryPair(name, value));
  QueryText = out;
  return found;
}

void THTMLBuffer::SetQueryParamInt(std::string_view name, int32_t value) {
  SetQueryParam(name, IntToText(value));
}

void THTMLBuffer::SetQueryParamNod(std::string_view name, const TNod* node) {
  SetQueryParam(name, node ? node->WebPath() : std::string());
}

bool THTMLBuffer::DeleteQueryParam(std::string_view name) { return SetQueryParam(name, {}); }

TNod* THTMLBuffer::QueryParamNod(std::string_view name, const TNodClass& cls) const {
  TNod* node = nullptr;
  FindQueryParamNod(name, cls, node);
  return node;
}

bool THTMLBuffer::FindQueryParamNod(std::string_view name, const TNodClass& cls,
                                    TNod*& node) const {
  node = nullptr;
  std::string value;
  if (!GetQueryParam(name, value)) return false;
  TNod* found = ResolveRequestPath(PageNode, ServedRoot, value);
  if (found && found->IsA(cls)) node = found;
  return true;
}

TNod* THTMLBuffer::ItemNod(const TNodClass& cls) const { return QueryParamNod("ITEM", cls); }

void THTMLBuffer::ApplyQueryParams() {
  // A query that names properties changes them as a posted field would: a
  // post judged by the posted body's rule, and per node the posted values'
  // rule (page_access::MaySet), with a user account's own rule beside it.
  const bool genuine = page_access::IsGenuineQueryPost(*this);
  std::string n, v;
  for (std::string_view field : QueryFields(QueryText)) {
    SplitPair(field, n, v);
    if (StrSameText(n, "BACK")) {
      BackRef = Cut(v, kShortTextMax);
      continue;
    }
    if (!genuine) continue;
    TNod* node = ResolveRequestPath(PageNode, ServedRoot, n);
    if (!node || !page_access::MaySet(*this, *node) || !RequestMaySetUserNode(*node, UserLevel))
      continue;
    TVODRecord rec;
    MakeValueString(rec, v);
    node->SetValueIfSettable(rec);
  }
}

TNod* THTMLBuffer::BackNod() {
  StripSessionPrefix(BackRef);
  if (BackRef.empty()) return nullptr;
  return ResolveRequestPath(PageNode, ServedRoot, StrField(BackRef, 1, '-'));
}

uint16_t THTMLBuffer::BackArg() const {
  return uint16_t(TextToIntClamp(StrField(BackRef, 2, '-'), 0, 65535));
}

std::string THTMLBuffer::QuerySuffix(std::string_view extra) const {
  if (BackRef.empty() && extra.empty()) return {};
  std::string out = "?" + std::string(extra);
  if (!BackRef.empty() && StrUpper(extra).find("BACK=") == std::string::npos)
    out += "BACK=" + QueryEncodeValue(BackRef) + "&";
  return Cut(out, kShortTextMax);
}

std::string THTMLBuffer::NodURL(const TNod* node, int32_t arg, std::string_view extra) const {
  if (!node) return {};
  return Cut(NodPathURL(*this, node, arg) + QuerySuffix(extra), kShortTextMax);
}

std::string THTMLBuffer::NewElementId() const { return "vID" + CardinalToText(Count()); }

std::string THTMLBuffer::ElementIdOf(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "vID%llu",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
  return Cut(text, 31);
}

void THTMLBuffer::SetExpires28Days() { Expires = UTCNow() + 2419200; }

void THTMLBuffer::SetDownloadName(uint8_t content_code, std::string_view name, bool with_date,
                                  std::string_view extension) {
  ContentCode = content_code;
  std::string text;
  if (with_date) {
    const TDateRec d = SecsToDateRec(LocalNow());
    char date[16];
    std::snprintf(date, sizeof date, "%04d_%02d_%02d ", 2000 + d.year, d.month, d.day);
    text = date;
  }
  text += name;
  if (!extension.empty()) text += "." + std::string(extension);
  DownloadName = Cut(text, kShortTextMax);
}

// ---- session binding and session variables ----------------------------------

namespace {
TWebSessionStore* g_session_store = nullptr;
}  // namespace

TWebSessionStore* WebSessionStore() { return g_session_store; }
void SetWebSessionStore(TWebSessionStore* store) { g_session_store = store; }

bool THTMLBuffer::SetSessionUser(TNod* user) {
  TWebSessionStore* store = WebSessionStore();
  auto* u = NodCast<TNodUser>(user);
  const uint32_t id = u && store ? store->OpenSession(u) : 0;
  if (id != 0) {
    SessionId = id;
    User = u;
    SessionActive = true;  // a log-in is the user's own action
    UserLevel = u->Kind();
    UserExpert = u->Expert();
    return true;
  }
  if (store && SessionId != 0) store->EndSession(SessionId);
  SessionId = 0;
  User = nullptr;
  SessionActive = false;
  UserLevel = 0;
  UserExpert = false;
  TScreen = SScreen = NoMenu = false;
  return false;
}

bool THTMLBuffer::AttachSession(uint32_t id) {
  TWebSessionStore* store = WebSessionStore();
  TNod* owner = store && id ? store->SessionOwner(id) : nullptr;
  auto* u = NodCast<TNodUser>(owner);
  if (u && u->AccountKind() != kAccountSystem) {
    User = u;
    SessionId = id;
    // Binding is no user activity: pages mark it (MarkActivity), and the
    // dispatcher judges the request when it touches the session.
    UserLevel = u->Kind();
    UserExpert = u->Expert();
    return true;
  }
  if (owner) store->EndSession(id);
  SetSessionUser(nullptr);
  return false;
}

int32_t THTMLBuffer::SessionCreatedAt() const {
  TWebSessionStore* store = WebSessionStore();
  return store && SessionId ? store->SessionCreatedAt(SessionId) : 0;
}

bool THTMLBuffer::HasSessVar(std::string_view name) const {
  TWebSessionStore* store = WebSessionStore();
  return store && SessionId && store->HasSessionVar(SessionId, name);
}

bool THTMLBuffer::SetSessVar(std::string_view name, std::string_view value) {
  TWebSessionStore* store = WebSessionStore();
  return store && SessionId && store->SetSessionVar(SessionId, name, value);
}

bool THTMLBuffer::GetSessVar(std::string_view name, std::string_view def, size_t max,
                             std::string& value) const {
  TWebSessionStore* store = WebSessionStore();
  if (store && SessionId && store->GetSessionVar(SessionId, name, value)) {
    value = Cut(value, max);
    return true;
  }
  value = Cut(std::string(def), max);
  return false;
}

bool THTMLBuffer::DeleteSessVar(std::string_view name) {
  TWebSessionStore* store = WebSessionStore();
  return store && SessionId && store->DeleteSessionVar(SessionId, name);
}

bool THTMLBuffer::SetSessVarBool(std::string_view name, bool value) {
  return SetSessVar(name, value ? "True" : "False");
}

bool THTMLBuffer::GetSessVarBool(std::string_view name, bool def) const {
  std::string v;
  return GetSessVar(name, {}, 255, v) ? TextToBoolLoose(v) : def;
}

bool THTMLBuffer::SetSessVarInt(std::string_view name, int32_t value) {
  return SetSessVar(name, IntToText(value));
}

int32_t THTMLBuffer::GetSessVarInt(std::string_view name, int32_t def) const {
  std::string v;
  return GetSessVar(name, {}, 255, v) ? TextToIntLoose(v) : def;
}

bool THTMLBuffer::SetSessVarStr(std::string_view name, std::string_view value) {
  return SetSessVar(name, value);
}

std::string THTMLBuffer::GetSessVarStr(std::string_view name, std::string_view def) const {
  std::string v;
  GetSessVar(name, def, 255, v);
  return v;
}

bool THTMLBuffer::SetSessVarNod(std::string_view name, const TNod* node) {
  if (!node) {
    DeleteSessVar(name);
    return false;
  }
  return SetSessVar(name, node->WebPath());
}

TNod* THTMLBuffer::GetSessVarNod(std::string_view name, const TNod* def_folder,
                                 const TNodClass& cls) const {
  std::string v;
  GetSessVar(name, def_folder ? def_folder->WebPath() : std::string(), 255, v);
  if (v.empty()) return nullptr;
  TNod* node = ResolveRequestPath(PageNode, ServedRoot, v);
  return node && node->IsA(cls) ? node : nullptr;
}

// ---- request token ------------------------------------------------------------

std::string THTMLBuffer::SessionToken() const {
  TWebSessionStore* store = WebSessionStore();
  return store && SessionId ? store->SessionToken(SessionId) : std::string();
}

void THTMLBuffer::WriteSessionTokenInput() {
  const std::string token = SessionToken();
  if (token.empty()) return;
  WriteMarkup("<input type=\"hidden\" name=\"" + std::string(kSessionTokenKey) + "\" value=\"" +
              token + "\">");
}

bool THTMLBuffer::CheckSessionToken() {
  const std::string token = SessionToken();
  if (token.empty()) return false;
  std::string value;
  if (Count() >= 2 && Data()[0] == '-' && Data()[1] == '-') {
    // A multipart body (an upload form): the token is the part named so.
    const std::string head = "name=\"" + std::string(kSessionTokenKey) + "\"";
    uint32_t at = 0, blank = 0, end = 0;
    if (!FindStr(head, 0, false, at) || !FindStr("\r\n\r\n", at, false, blank) ||
        !FindStr("\r\n", blank + 4, false, end))
      return false;
    value.assign(View().substr(blank + 4, end - (blank + 4)));
  } else {
    const uint32_t saved = Position();
    Seek(0);
    std::string name;
    bool found = false;
    while (NextPair(name, value)) {
      if (name == kSessionTokenKey) {
        found = true;
        break;
      }
    }
    Seek(saved);
    if (!found) return false;
  }
  // Constant time over the token's length: nothing to learn from timing.
  uint8_t diff = value.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < token.size(); ++i)
    diff |= uint8_t(token[i] ^ (i < value.size() ? value[i] : 0));
  return diff == 0;
}

bool THTMLBuffer::GuardPostedValues() {
  if (SessionId == 0 || Count() == 0 || CheckSessionToken()) return true;
  if (ContentTypeHeader.substr(0, 6) == "image/") return true;
  // No form sends a PUT, and a script of another site sends one only after
  // a preflight that the station grants to none but the allowed origins:
  // the web service's blocks come this way.
  if (Method == kHttpPut) return true;
  // The body goes, not the page state: only the bytes are dropped.
  TBuffer::Clear();
  PostValid = false;
  return false;
}
