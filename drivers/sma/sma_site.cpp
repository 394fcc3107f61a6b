/*
 * Polls a device manager over HTTP and hands its answers to the device nodes below the site. Cycle
 * chooses the next request, a wanted discovery before any queued device request, records it in
 * request_kind_ and current_device_, and starts the connection. HttpEvent then supplies head and
 * body as the connection asks for them and passes the answer to HandleReply, which uses the same
 * two fields to tell whose answer it is. Cycle therefore changes them only while the connection is
 * stopped. request_time_ keeps started requests interval_ seconds apart.
 */
#include "drivers/sma/sma_site.h"

#include <algorithm>
#include <climits>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_device.h"
#include "drivers/sma/sma_ids.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/net_node.h"
#include "links/http/http_exchange.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteSMA, TNodRessIESite)

namespace {


// Lists a device before the devices below it and descends through other nodes too, so a device
// inside a folder is found. The starting node itself is not listed.
void Walk(TNod* node, std::vector<TNodRessSMA_Device*>& out) {
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* device = NodCast<TNodRessSMA_Device>(child)) out.push_back(device);
    Walk(child, out);
  }
}

}  // namespace

void SmaSetTitle(TNodRess& ress, std::string_view title) {
  TVODRecord rec;
  MakeValueString(rec, title.substr(0, kSmaKeyMax));
  ress.SetProperty(kRessPropTitle, rec);
}

std::vector<TNodRessSMA_Device*> SmaDevicesBelow(TNod* node) {
  std::vector<TNodRessSMA_Device*> out;
  if (node != nullptr) Walk(node, out);
  return out;
}

void TNodRessIESiteSMA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSmaSite, kIconSmaSite, kTextSmaSiteLabel);
}

const TPropTable<TNodRessIESiteSMA>& TNodRessIESiteSMA::Props() {
  using P = TProps<TNodRessIESiteSMA>;
  using T = TNodRessIESiteSMA;
  // The interval's range stands in its row, so SetInterval passes its argument on unchecked.
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kSmaSitePropRefresh, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextSmaRefresh},
              &T::interval_, kSmaMinInterval, INT_MAX),
      P::Text({kSmaSitePropPsw, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextSmaPsw},
              &T::password_, kSmaPswMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteSMA::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    // Export and Connected-date pins of the base have no use here.
    for (int32_t index : {kIESitePropConnected, kIESitePropDateExchange}) {
      if (auto* pin = NodCast<TNodPropIO>(PropertyNode(index))) {
        pin->SetEnabled(false);
        pin->SetPosition(int16_t(index == kIESitePropConnected ? 16 : 17));
      }
    }
    request_time_ = UptimeSecs() + kSmaFirstRequestSecs;
    discover_ = false;
    current_device_ = nullptr;
  } else if (action == kActStop) {
    // The handler's data is this site's address, so it is taken back here; a later event would
    // otherwise still reach the stopped site.
    ReleaseConnection();
    current_device_ = nullptr;
  }
}

bool TNodRessIESiteSMA::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in the table and goes to the base; a present one is
  // final, even when it holds false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteSMA::SetProperty(int32_t index, const TVODRecord& rec) {
  const int32_t old = interval_;
  const auto served = Props().Set(*this, index, rec);
  if (!served) return TNodRessIESite::SetProperty(index, rec);
  // Going from 30 to 60 lifts a device period of 45 to 60 and leaves one of 120 alone. Lowering
  // the interval changes no device.
  if (index == kSmaSitePropRefresh && interval_ > old) {
    for (TNodRessSMA_Device* device : SmaDevicesBelow(this))
      if (device->Period() < interval_) device->SetPeriod(interval_);
  }
  return *served;
}

void TNodRessIESiteSMA::SetInterval(int32_t seconds) {
  TVODRecord rec;
  MakeValueLong(rec, seconds);
  SetProperty(kSmaSitePropRefresh, rec);
}

void TNodRessIESiteSMA::SetPassword(std::string_view password) {
  TVODRecord rec;
  MakeValueString(rec, password.substr(0, kSmaPswMax));
  SetProperty(kSmaSitePropPsw, rec);
}

const TNodClass& TNodRessIESiteSMA::AddressClass() const {
  return TNodPropIEAddressSMA::StaticClass();
}

// An exchange under way for the device goes on without it: RequestBody gives an empty body and
// HandleReply drops the answer.
void TNodRessIESiteSMA::DeviceGone(TNodRessSMA_Device* device) {
  if (current_device_ == device) current_device_ = nullptr;
}

bool TNodRessIESiteSMA::ConnectionFree() const {
  TNodConnexion* cnx = Connexion();
  return cnx != nullptr && cnx->Status() == kNetStop;
}

bool TNodRessIESiteSMA::StartRequest() {
  TNodConnexion* cnx = Connexion();
  if (cnx == nullptr) return false;
  if (cnx->Status() == kNetStop) {
    // Set before the start, so that the events of the exchange find the handler in place.
    cnx->SetHandler({&TNodRessIESiteSMA::HttpEvent, this});
    cnx->SetStatus(kNetStart);
  }
  const TComResult error = cnx->Error();
  return cnx->Status() != kNetStop && (error == kComOk || error == kComWait);
}

void TNodRessIESiteSMA::ReleaseConnection() {
  if (TNodConnexion* cnx = Connexion()) cnx->ReleaseHandler({&TNodRessIESiteSMA::HttpEvent, this});
}

// Takes turns: the search begins after the current device and does not wrap. With A, B, C and B
// current, only C is looked at; if it has nothing pending, null comes back, Cycle stores it, and
// the next search begins at A. A current device no longer in the list also restarts from the
// front.
TNodRessSMA_Device* TNodRessIESiteSMA::NextPendingDevice() {
  const std::vector<TNodRessSMA_Device*> devices = SmaDevicesBelow(this);
  size_t start = 0;
  if (current_device_ != nullptr) {
    const auto at = std::find(devices.begin(), devices.end(), current_device_);
    start = at == devices.end() ? 0 : size_t(at - devices.begin()) + 1;
  }
  for (size_t i = start; i < devices.size(); ++i)
    if (devices[i]->RequestPending()) return devices[i];
  return nullptr;
}

void TNodRessIESiteSMA::Cycle() {
  TNodRessIESite::Cycle();
  if (UptimeSecs() < request_time_) return;
  if (discover_) {
    // A discovery waits for the exchange under way to end.
    if (!ConnectionFree()) return;
    // Both fields are set before StartRequest, since RequestBody and HandleReply read them during
    // the exchange.
    request_kind_ = kSmaGetDevices;
    current_device_ = nullptr;
    if (StartRequest()) request_time_ = UptimeSecs() + interval_;
    // Cleared even when the start failed, so a discovery is not retried by itself.
    discover_ = false;
    return;
  }
  // Must come first: the lines below overwrite the fields that an answer still under way is
  // matched with.
  if (!ConnectionFree()) return;
  current_device_ = NextPendingDevice();
  if (current_device_ == nullptr) return;
  request_kind_ = current_device_->RequestKind();
  if (StartRequest()) request_time_ = UptimeSecs() + interval_;
  // Taken in any case: a request that could not start ends by the device's
  // reply time-out.
  current_device_->TakeRequest();
}

std::string TNodRessIESiteSMA::RequestHead() {
  return "POST /rpc HTTP/1.1\r\nAccept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\n";
}

std::string TNodRessIESiteSMA::RequestBody() const {
  if (request_kind_ == kSmaGetDevices) return SmaRpcBody(request_kind_, password_, {});
  if (current_device_ == nullptr) return {};
  return SmaRpcBody(request_kind_, password_, current_device_->Params());
}

void TNodRessIESiteSMA::HandleReply(std::string_view body) {
  ExchangeDone();
  if (request_kind_ == kSmaGetDevices) {
    std::vector<TSmaDeviceEntry> devices;
    if (SmaReadDevices(body, devices)) BuildDevices(this, devices);
    return;
  }
  // An answer without a result leaves the device waiting: it times out.
  if (current_device_ != nullptr && SmaHasResult(body)) current_device_->ReplyReceived(body);
}

// Matches by key among the parent's direct children, so a repeated discovery finds its devices
// again and makes only new ones; known devices missing from the answer stay. The recursion makes
// the node tree follow the nesting of the answer.
void TNodRessIESiteSMA::BuildDevices(TNod* parent, const std::vector<TSmaDeviceEntry>& devices) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  for (const TSmaDeviceEntry& entry : devices) {
    TNodRessSMA_Device* device = nullptr;
    for (TNod* child = parent->FirstChild(); child != nullptr && device == nullptr;
         child = child->NextSibling()) {
      auto* d = NodCast<TNodRessSMA_Device>(child);
      if (d != nullptr && d->DeviceKey() == entry.Key) device = d;
    }
    if (device == nullptr && folder != nullptr) {
      int32_t counter = 0;
      const std::string name = parent->NumberedChildName("SMA", 3, counter);
      // Without a name the entry is left out together with its children.
      if (name.empty()) continue;
      device = NodCast<TNodRessSMA_Device>(
          folder->GetOrCreateChild(TNodRessSMA_Device::StaticClass(), parent, name));
      if (device == nullptr) continue;
      device->SetDeviceKey(entry.Key);
      device->WantDefinition();
      // The title is given at creation only, so a later discovery does not overwrite a changed
      // one.
      if (!entry.Name.empty()) SmaSetTitle(*device, entry.Name);
    }
    if (device != nullptr && !entry.Children.empty()) BuildDevices(device, entry.Children);
  }
}

void TNodRessIESiteSMA::HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                                  TSocketEventRecord& record, int kind) {
  (void)session;
  auto* site = static_cast<TNodRessIESiteSMA*>(data);
  if (site == nullptr) return;
  if (kind == kCnxEventClosed) {
    if (connection != nullptr) connection->ReleaseHandler({&TNodRessIESiteSMA::HttpEvent, site});
    return;
  }
  THttpExchange* x = record.Http;
  if (kind != kCnxEventTerminal || x == nullptr) return;
  switch (x->Stage) {
    case kHttpStageRequestHeader:
      if (x->RequestHeader) x->RequestHeader->AppendStr(RequestHead());
      break;
    case kHttpStageRequestBody:
      if (x->RequestBody) x->RequestBody->AppendStr(site->RequestBody());
      break;
    case kHttpStageAnswer:
      if (x->AnswerBody && x->AnswerBody->Count() > 0) site->HandleReply(x->AnswerBody->View());
      break;
    default:
      break;
  }
}
