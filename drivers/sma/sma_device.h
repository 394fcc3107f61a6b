// TNodRessSMA_Device (678): one device behind an SMA site. Its process-data
// channels are import/export points among its children ("CHN001" ...), its
// parameters points of its child folder "ParamFolder" ("PAR001" ...), both
// made from the definition file "SMA.VPF" by the device type (the part of
// the device key before ":"). Points are only ever added, never changed or
// removed by a new reading of the file.
//
// Request machine, at most once per uptime second: idle (1) → queued for
// the site (2) → sent (3) → idle once the reply is parsed or 120 s passed.
// An idle device reads its parameters when asked, else writes the pending
// parameters (5 per request), else polls its channels every period.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessFolder;
class TNodRessIESiteSMA;
class TNodRessImportExport_;
class TRessPage;

class TNodRessSMA_Device : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessSMA_Device)

 public:
  // Boolean, class id 678, label "Appareil SMA".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ExtraInfoText() override;
  void DefaultPageSize(int& width, int& height) override;
  // Pages (sma_pages.cpp).
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // ---- the site's side ------------------------------------------------------
  bool RequestPending() const { return request_pending_; }
  void TakeRequest() { request_pending_ = false; }
  uint8_t RequestKind() const { return request_kind_; }
  // The "params" member of the queued request.
  const std::string& Params() const { return buffer_; }
  // The answer of the request in flight.
  void ReplyReceived(std::string_view body);
  TNodRessIESiteSMA* Site() const;

  // ---- operations -------------------------------------------------------------
  // Reads "SMA.VPF" and adds the points it names that are missing.
  void LoadDefinition();
  // The same from a text (the file's contents).
  void LoadDefinitionText(std::string_view text);
  // The site's connection resolves and is enabled.
  bool SiteEnabled() const;
  // Parses a reply to a request of the kind into the points; success.
  bool ParseReply(std::string_view body, uint8_t kind);
  // The read request's "params" for the channels (false) or the parameters
  // (true); empty when no enabled point has a name.
  std::string ReadRequest(bool parameters) const;
  // Up to five pending parameter writes; the points' exportNumber and
  // valueToWrite are set from what goes out.
  std::string WriteRequest();
  // Command 6 of the page: sends the modified values on their way, or
  // cancels the writes while the request is still queued.
  void WriteParameters();
  // Command 7: the value to write of parameter N (the point "PAR" N).
  void SetValueToWrite(int number, std::string_view text);
  void ReadParameters();
  void Rebuild();

  TNodRessFolder* ParamFolder() const;
  int32_t Period() const { return period_; }
  void SetPeriod(int32_t seconds);
  const std::string& DeviceKey() const { return device_key_; }
  void SetDeviceKey(std::string_view key);
  bool Connected() const { return connected_; }
  uint8_t State() const { return state_; }
  bool Busy() const { return busy_; }
  bool WantsDefinition() const { return load_definition_; }
  void WantDefinition() { load_definition_ = true; }

 protected:
  TNodRessSMA_Device() = default;

 private:
  void SetConnected(bool connected);
  void EndRequest(bool connected);
  void Queue(uint8_t kind);
  TNodRessImportExport_* AddPoint(TNod* parent, std::string_view prefix, std::string_view name,
                                  int type, uint8_t kind);
  TNodRessImportExport_* FindPoint(TNod* parent, std::string_view channel_name) const;

  int32_t period_ = 30;
  std::string device_key_;
  std::string image_;
  bool connected_ = false;
  int32_t last_second_ = -1;
  uint8_t state_ = 1;
  int32_t poll_time_ = 0;
  int32_t reply_time_ = 0;
  std::string buffer_;
  bool request_pending_ = false;
  bool reply_ready_ = false;
  uint8_t request_kind_ = 0;
  bool load_definition_ = false;
  bool read_params_ = false;
  bool busy_ = false;

  static const TPropTable<TNodRessSMA_Device>& Props();
};

// The last imported value of a point as text (numbers with the decimal
// comma).
std::string SmaImportText(TNodRessImportExport_& point);
// Whether two value texts of the point are the same value.
bool SmaSameValue(TNodRessImportExport_& point, std::string_view a, std::string_view b);
