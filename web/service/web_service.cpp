/*
 * Answers one request per HtmlPage call. HtmlPage reads kind, path and action from the query,
 * moves the posted block out of the page and writes the reply's frame into that same page; the
 * request methods add their part between the envelope tags. They take kind_, path_, request_ and
 * posted_ as HtmlPage left them, so they must not run before it. A refused read or write adds
 * nothing, which leaves the bare frame. Trace work goes to the object held in g_traces.
 */
#include "web/service/web_service.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/values/variables.h"
#include "web/pages/value_editors.h"
#include "web/server/http_dispatch.h"
#include "web/service/service_tags.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr size_t kShortText = 255;
// Date format of DATE_START and DATE_END.
constexpr int kWsDateFormat = 8;

// Not owned: nothing here deletes it, so it must outlive the requests that use it.
TWebServiceTraces* g_traces = nullptr;

bool HasName(std::string_view name, std::string_view part) {
  // Only the name is put in capitals, so part must be given in capitals.
  return StrUpper(name).find(part) != std::string::npos;
}

// The content lines of a list stay one line each.
std::string OneLine(std::string text) {
  // A TAB would be read as a column break, because it separates path, size and caption.
  std::replace_if(text.begin(), text.end(),
                  [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
  return text;
}

bool IsVodName(const TNod& node) {
  // "Data~VOD" passes; a node named just "VOD" has no second field and does not.
  return StrSameText(StrField(node.GetName().Str(), 2, '~'), "VOD");
}

// The only class a PUT writes: a plain BLOB variable (not a web file, a
// record table or any other class built on it).
bool IsPlainBlob(const TNod& node) { return &node.Class() == &TNodVarBLOB::StaticClass(); }

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebService, TNodFolder)

void SetWebServiceTraces(TWebServiceTraces* traces) { g_traces = traces; }
TWebServiceTraces* WebServiceTraces() { return g_traces; }

void RegisterWebServiceClasses() {
  RegisterStandardNodeClass(TNodWebService::StaticClass());
  // Its callers are scripts: a refusal is 401, not the log-in page.
  RegisterProgramNodeClass(TNodWebService::StaticClass());
}

TNod* ServiceNodByPath(const THTMLBuffer& page, std::string_view path) {
  std::string web = std::string(path);
  // "brix/Folder1" becomes "/brix/Folder1", and an empty path becomes "/", which BlobPut relies on
  // for a name directly under the root.
  if (web.empty() || web.front() != '/') web.insert(0, "/");
  return ResolveWebPath(page.ServedRoot, web);
}

bool ServiceMayServe(const TNod& node) {
  if (IsSecretValueNode(node)) return false;
  // Whatever its class, a node named as a password keeps it.
  const std::string name = node.GetName().Str();
  // The words count anywhere in the name and in either letter case, so "MailPSW" is refused.
  return !HasName(name, "PSW") && !HasName(name, "PASSWORD");
}

void TNodWebService::HtmlPage(THTMLBuffer& page) {
  // The node keeps its fields between requests, so what the last one set is cleared first.
  request_ = TWebServiceRequest{};
  // The later keyword wins: they are tried from the last to the first.
  kind_ = kWsObjectNone;
  path_.clear();
  for (int n = kWsObjectVod; n >= kWsObjectSystem; --n) {
    std::string value;
    if (page.GetQueryParam(WsKeyword(kTextWsObjects, n), value, kShortText)) {
      // The field number doubles as the object kind, so the enum values and the order of the
      // keyword list must agree.
      kind_ = uint8_t(n);
      path_ = value;
      break;
    }
  }
  // The posted block: the envelope's content, taken out of the request.
  posted_ = std::make_unique<TBuffer>();
  // The page buffer holds the request's body here and takes the reply below, so the block has to
  // come out before the first write. Without an envelope posted_ is null, and BlobPut then stores
  // nothing.
  if (!ExtractTagBlock(page, kWsEnvelope, posted_.get(), true)) posted_.reset();

  page.BeginRaw();
  page.ContentCode = 2;  // text/plain
  WriteTag(page, kWsEnvelope, false);
  WriteKeywordTag(page, kTextWsObjects, kWsObjectSystem, false);
  WriteField(page, "Libelle", StationTexts().Identity());
  WriteKeywordTag(page, kTextWsObjects, kWsObjectSystem, true);
  if (kind_ != kWsObjectNone) {
    if (page.SessionId != 0) page.MarkActivity();
    // LIST is tried before PUT, so a query naming both writes nothing. GET is what remains and
    // need not be named.
    if (page.HasQueryParam(WsKeyword(kTextWsActions, kWsActionList)))
      request_.Action = kWsActionList;
    else if (page.HasQueryParam(WsKeyword(kTextWsActions, kWsActionPut)))
      request_.Action = kWsActionPut;
    else
      request_.Action = kWsActionGet;
    request_.SeekEnd = page.HasQueryParam(WsKeyword(kTextWsFlags, 2));
    if (kind_ == kWsObjectTrace) TraceRequest(page);
    if (kind_ == kWsObjectBin || kind_ == kWsObjectVod) BlobRequest(page);
  }
  WriteTag(page, kWsEnvelope, true);
  page.EndRaw();
  posted_.reset();
}

void TNodWebService::TraceRequest(THTMLBuffer& page) {
  if (request_.Action == kWsActionList) {
    ListObjects(page);
    return;
  }
  if (request_.Action != kWsActionGet) return;
  TNod* node = ServiceNodByPath(page, path_);
  if (node == nullptr || g_traces == nullptr || !g_traces->IsTrace(*node) ||
      page.UserLevel < node->ViewLevel()) {
    return;
  }
  // The trace parameters, from the last to the first.
  std::string value;
  // A parameter that is missing keeps the zero, false or empty value from the reset in HtmlPage.
  if (page.GetQueryParam(WsKeyword(kTextWsTraceParams, 6), value, kShortText))
    request_.TraceAlias = value;
  if (page.HasQueryParam(WsKeyword(kTextWsTraceParams, 5))) request_.Info = true;
  if (page.GetQueryParam(WsKeyword(kTextWsTraceParams, 4), value, kShortText))
    request_.Samples = TextToIntLoose(value);
  if (page.HasQueryParam(WsKeyword(kTextWsTraceParams, 3))) request_.Header = true;
  if (page.GetQueryParam(WsKeyword(kTextWsTraceParams, 2), value, kShortText))
    request_.EndTime = ParseSecs(value, kWsDateFormat);
  if (page.GetQueryParam(WsKeyword(kTextWsTraceParams, 1), value, kShortText))
    request_.StartTime = ParseSecs(value, kWsDateFormat);
  g_traces->Export(*node, request_, page);
}

void TNodWebService::BlobRequest(THTMLBuffer& page) {
  switch (request_.Action) {
    case kWsActionGet:
      BlobGet(page);
      return;
    case kWsActionPut:
      BlobPut(page);
      return;
    // Only LIST is left, as HtmlPage sets no other action.
    default:
      ListObjects(page);
      return;
  }
}

void TNodWebService::BlobGet(THTMLBuffer& page) {
  TNod* node = ServiceNodByPath(page, path_);
  // A missing node, too low a level and a secret all give the same bare frame, so the reply does
  // not tell them apart.
  if (node == nullptr || page.UserLevel < node->ViewLevel() || !ServiceMayServe(*node)) return;
  TBuffer* value = node->AsBLOB();
  WriteBlobData64(page, value);
}

void TNodWebService::BlobPut(THTMLBuffer& page) {
  // Only a logged-in user writes, and only where that user may edit.
  if (!posted_ || page.SessionId == 0 || page.User == nullptr) return;
  std::string web = path_;
  if (web.empty() || web.front() != '/') web.insert(0, "/");
  const size_t slash = web.rfind('/');
  // "/brix/Folder1/New" has its last "/" at 13: the name is "New" and the parent "/brix/Folder1".
  // The search cannot fail, since a "/" was put in front.
  const std::string name = CleanNodName(web.substr(slash + 1));
  if (name.empty()) return;
  TNod* parent = ServiceNodByPath(page, web.substr(0, slash));
  if (parent == nullptr || page.UserLevel < parent->EditLevel()) return;
  std::unique_ptr<TBuffer> bytes = DecodeData64Block(*posted_);
  if (!bytes) return;
  TNod* child = parent->ChildByName(name);
  if (child != nullptr && (!IsPlainBlob(*child) || page.UserLevel < child->EditLevel())) return;
  // The node is made only after the rights, the parent and the block have passed, so a request
  // refused by those checks leaves no empty variable behind.
  if (child == nullptr) child = parent->AddChild(TNodVarBLOB::StaticClass(), name, true);
  auto* blob = NodCast<TNodVarBLOB>(child);
  if (blob == nullptr || blob->Buffer() == nullptr) return;
  // In place, as the remote programs expect: no change is announced.
  blob->Buffer()->SwapData(bytes.get());
}

void TNodWebService::ListObjects(THTMLBuffer& page) {
  WriteKeywordTag(page, kTextWsSections, 4, false);
  const std::string keyword = WsKeyword(kTextWsObjects, kind_);
  WriteTag(page, keyword, false);
  // Includes the null test, so the code below may use g_traces wherever traces is true.
  const bool traces = kind_ == kWsObjectTrace && g_traces != nullptr;
  const bool vod = kind_ == kWsObjectVod;
  auto listed = [&](TNod& node) {
    if (page.UserLevel < node.ViewLevel() || !ServiceMayServe(node)) return false;
    if (traces) return g_traces->IsTrace(node);
    // Classes built on the BLOB variable are listed too, although BlobPut refuses to write them.
    // For BIN both flags are false and the list stays empty.
    return vod && node.IsA(TNodVarBLOB::StaticClass()) && IsVodName(node);
  };
  auto line = [&](TNod& node) {
    std::string text = OneLine(node.WebPath()) + "\t";
    std::string caption = node.GetCaption();
    // For a trace the size column holds the sample count, and the remote site goes before the
    // caption in brackets.
    if (traces) {
      text += IntToText(g_traces->SampleCount(node));
      const std::string site = g_traces->SiteCaption(node);
      if (!site.empty()) caption = "[" + site + "] " + caption;
    } else {
      text += IntToText(int32_t(node.ValueSize()));
    }
    page.AppendStr(text + "\t" + OneLine(caption) + "\r\n");
  };
  if (traces || vod) {
    // With no path the whole served tree is walked; with one, only that node is tried, not the
    // nodes below it.
    if (path_.empty()) {
      TNod* top = page.ServedRoot;
      for (TNod* n = top; n != nullptr; n = n->NextInTree(top, false))
        if (listed(*n)) line(*n);
    } else if (TNod* node = ServiceNodByPath(page, path_); node != nullptr && listed(*node)) {
      line(*node);
    }
  }
  WriteTag(page, keyword, true);
  WriteKeywordTag(page, kTextWsSections, 4, true);
}
