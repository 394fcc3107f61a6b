// TNodRessIESiteSMA (677): one SMA device manager reached over HTTP through
// a connection of protocol 28 (the HTTP client). The site discovers the
// devices the manager knows (GetDevices) and makes one SMA device resource
// (sma_device.h) per device; the devices queue their requests
// (GetProcessData, GetParameter, SetParameter) and the site sends them one
// at a time, at most one per request interval (property 46, at least 30 s).
//
// One exchange: the site starts the connection with its handler set; the
// HTTP client asks for the request head and body and hands over the answer;
// the closed session releases the handler. A discovery waits for a free
// connection, so that an answer is never read as the reply of another
// request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/sma/sma_rpc.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TBuffer;
class TNetSocket;
class TRessPage;
class TNodRessSMA_Device;
struct TSocketEventRecord;

class TNodRessIESiteSMA : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteSMA)

 public:
  // Boolean, class id 677, label "Site SMA".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  const TNodClass& AddressClass() const override;
  // Pages (sma_pages.cpp).
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  int32_t Interval() const { return interval_; }
  // Clamped to 30..; raising it raises the devices' periods below it.
  void SetInterval(int32_t seconds);
  void SetPassword(std::string_view password);
  // The password typed by an installer: only its digest leaves the station.
  const std::string& Password() const { return password_; }
  // A GetDevices is wanted.
  void Discover() { discover_ = true; }
  bool DiscoverWanted() const { return discover_; }
  uint8_t RequestKind() const { return request_kind_; }
  TNodRessSMA_Device* CurrentDevice() const { return current_device_; }
  // A device of the site stops: it is no longer the one in flight.
  void DeviceGone(TNodRessSMA_Device* device);

  // The connection's event handler (data: the site).
  static void HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                        TSocketEventRecord& record, int kind);
  // The exchange's parts: request line and header lines; the body; the
  // answer's body, whatever its HTTP status.
  static std::string RequestHead();
  std::string RequestBody() const;
  void HandleReply(std::string_view body);
  // Makes or finds the devices of a GetDevices answer below the parent.
  void BuildDevices(TNod* parent, const std::vector<TSmaDeviceEntry>& devices);

 protected:
  TNodRessIESiteSMA() = default;

 private:
  bool StartRequest();
  bool ConnectionFree() const;
  TNodRessSMA_Device* NextPendingDevice();
  void ReleaseConnection();

  int32_t interval_ = 30;
  std::string password_ = ".";
  bool discover_ = false;
  uint8_t request_kind_ = 0;
  int32_t request_time_ = 0;  // uptime second from which a request may start
  TNodRessSMA_Device* current_device_ = nullptr;

  static const TPropTable<TNodRessIESiteSMA>& Props();
};

// The resource's title (63 characters).
void SmaSetTitle(TNodRess& ress, std::string_view title);
// Every SMA device below the node, depth first.
std::vector<TNodRessSMA_Device*> SmaDevicesBelow(TNod* node);
