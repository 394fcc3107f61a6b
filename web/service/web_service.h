// TNodWebService: the web service ":WEB.WebService". It answers remote
// programs, not people: the query names an object kind and a node path
// (SYSTEM, TRACE, JRNL, BIN or VOD = path) and an action (GET, the default,
// PUT or LIST); the reply is plain text made of tagged lines
// (service_tags.h) inside the envelope "<VUMO_ASCII>", always with the
// station's identity in the SYSTEM element.
//
// What it serves:
// - BIN/VOD GET: the node's value as Base64 (a BLOB's own bytes, any other
//   value as its text);
// - BIN/VOD PUT: the posted "<VUMO_ASCII>" block's DATA64 block becomes the
//   contents of a BLOB variable (made when missing);
// - TRACE GET: the trace's export (by the trace subsystem, through
//   TWebServiceTraces); TRACE and VOD LIST: the traces, or the BLOB
//   variables whose name's second "~" field is "VOD", with their sizes.
//
// Rights. The service itself is seen by who reaches the WEB folder's level.
// Beyond that every read needs the user's level at the target's view level
// (a LIST leaves out what the user may not see), and no secret is ever
// served (passwords and other secret texts read as absent). A PUT needs a
// logged-in session and the user's level at the edit level of the parent
// it writes under (and of the variable it replaces); it only ever writes a
// plain BLOB variable, never another class of node. Paths resolve inside
// the connection's served root. A GET never writes: the dispatcher drops the
// body of a GET.
//
// The request's HTTP method: a remote program sends its PUT block with the
// HTTP method PUT (or POST with the session's form token from a station
// page); a POST bound to a session without the token loses its body before
// the service sees it (THTMLBuffer::GuardPostedValues).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree/core/node.h"

class TBuffer;
class THTMLBuffer;

// Object kinds.
enum : uint8_t {
  kWsObjectNone = 0,
  kWsObjectSystem = 1,
  kWsObjectTrace = 2,
  kWsObjectJrnl = 3,
  kWsObjectBin = 4,
  kWsObjectVod = 5,
};

// Actions.
enum : uint8_t {
  kWsActionGet = 1,
  kWsActionPut = 2,
  kWsActionList = 3,
};

// The request record handed to the trace export.
struct TWebServiceRequest {
  uint8_t Action = 0;
  bool SeekEnd = false;
  bool Info = false;
  int32_t StartTime = 0;
  int32_t EndTime = 0;
  int32_t Samples = 0;
  bool Header = false;
  std::string TraceAlias;  // 255
};

// What the service needs of the traces (trend subsystem, which registers it
// at start). Without it TRACE requests answer nothing and list nothing.
class TWebServiceTraces {
 public:
  virtual ~TWebServiceTraces() = default;
  // The node is a trace function block.
  virtual bool IsTrace(const TNod& node) const = 0;
  // Samples the trace holds.
  virtual int32_t SampleCount(TNod& trace) = 0;
  // The caption of the remote site the trace belongs to; empty when none.
  virtual std::string SiteCaption(TNod& trace) = 0;
  // Writes the TRACE element of the reply into the page.
  virtual void Export(TNod& trace, const TWebServiceRequest& request, THTMLBuffer& page) = 0;
};
void SetWebServiceTraces(TWebServiceTraces* traces);
TWebServiceTraces* WebServiceTraces();

class TNodWebService : public TNodFolder {
  BRIXY_NOD_CLASS(TNodWebService)

 public:
  void HtmlPage(THTMLBuffer& page) override;

  uint8_t ObjectKind() const { return kind_; }
  const std::string& ObjectPath() const { return path_; }
  const TWebServiceRequest& Request() const { return request_; }

 protected:
  TNodWebService() = default;

 private:
  void TraceRequest(THTMLBuffer& page);
  void BlobRequest(THTMLBuffer& page);
  void BlobGet(THTMLBuffer& page);
  void BlobPut(THTMLBuffer& page);
  void ListObjects(THTMLBuffer& page);

  uint8_t kind_ = kWsObjectNone;
  std::string path_;  // 255
  TWebServiceRequest request_;
  std::unique_ptr<TBuffer> posted_;
};

// The node of a path ("/" put in front when missing) inside the request's
// served root; nil when there is none.
TNod* ServiceNodByPath(const THTMLBuffer& page, std::string_view path);
// The node's value may leave the station: not a secret (a password or
// another secret text).
bool ServiceMayServe(const TNod& node);

// Makes the class known (the station builder asks for it by name).
void RegisterWebServiceClasses();
