// TNodRessKelBusSite (564): the resource of one module on the field bus, a
// child of the field-bus folder (kelbus_folder.h).
//
// The site keeps the module's identity (stored as the Format property, 56
// hexadecimal digits), prepares the next request for the master network
// every 25 ms and decodes the answers the network hands back. The master
// takes one request at a time (TakeRequest) and gives back what came of it:
// StoreAnswer for data, ApplyStatus for a status, MarkExchange for anything
// heard from the module.
//
// A module that is not Connected is sent only addressed identification
// requests, and the master polls it once in 500 turns (ReadyToPoll). Twenty
// seconds without an exchange and the site is lost.
//
// Device families derive from the site and override, in this order,
// DecodeAnswer, AppendReadRequest, BuildPoints and BuildSpecialRequest.
// Frames are handed as bodies: header at 0, length L at 1, VID at 2 to 5,
// data from 6 up to L + 2.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_identity.h"
#include "fieldbus/kelbus/kelbus_stats.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessKelBusFolder;

enum : int32_t {
  kKelBusSitePropId = 35,
  kKelBusSitePropError = 36,
  kKelBusSitePropKind = 37,
  kKelBusSitePropConnected = 38,
  kKelBusSitePropWink = 39,
  kKelBusSitePropOption = 40,
  kKelBusSitePropFormat = 41,
};

inline constexpr int32_t kClassIdKelBusSite = 564;
inline constexpr size_t kKelBusDataStart = 6;  // first data byte of a body
inline constexpr uint16_t kKelBusSiteRunMs = 25;
inline constexpr uint16_t kKelBusAnswerTimeoutMs = 500;
inline constexpr int32_t kKelBusLostSecs = 20;
inline constexpr uint16_t kKelBusUnidentifiedPollEvery = 500;
inline constexpr size_t kKelBusChannelMax = 64;
// The catalogue entry whose module shows its analog output on a display.
inline constexpr size_t kKelBusDisplayModuleIndex = 16;
// The catalogue entry of the text panel module (its site: terminals/text).
inline constexpr size_t kKelBusTextPanelIndex = 28;
// The pilot-wire modules: four pilot wires, or inputs and one pilot wire.
inline constexpr size_t kKelBusPilotWireIndex = 38;
inline constexpr size_t kKelBusPilotWireIOIndex = 39;
// The brixBox carrier: its points come from the modules in its slots.
inline constexpr size_t kKelBusCarrierIndex = 19;
// The module variant of a point on a plain module's channel; a carrier
// slot's points carry the slot's module code instead.
inline constexpr uint8_t kKelBusPlainVariant = 5;

// The write requests the points raise.
enum : uint8_t {
  kKelBusWriteDOChanged = 0,
  kKelBusWriteAOChanged = 1,
  kKelBusWriteRegulationChanged = 2,
};
inline constexpr size_t kKelBusWriteKinds = 3;

class TKelBusChannel;
class TNodKelBUS_COM;

// "aaaaa-bbbbb": the low 16 bits, then the high 16 bits, five digits each.
std::string KelBusVIDText(uint32_t vid);
// Reads that text back; false (out unchanged) for any other form.
bool KelBusVIDFromText(std::string_view text, uint32_t& out);

class TNodRessKelBusSite : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessKelBusSite)

 public:
  // Boolean, class id 564, label "Module KelBUS", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // "Inhibited" when not enabled, else "Connected" or "Unconnected".
  std::string ValueText() override;
  void Cycle() override;
  void ChildRemoved(TNod* child) override;
  // The main view: for installers the module's wink switch, VID and
  // version; the status section (kelbus_site_pages.cpp).
  void HtmlPageSection(TRessPage& page) override;
  // "Configuration" (38) for installers when a channel is configurable.
  void HtmlPageTabs(TRessPage& page) override;
  // The statistics (1041) are a pop-up page of their own.
  bool SectionIsOwnPage(int32_t section) const override;
  // A posted box (2, n) of the configuration section sets or clears the
  // Option bit of channel n.
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;
  // The module sprite; the plain one (none) for a brixBox carrier, which
  // draws nothing of its own (kelbus_sprites.cpp).
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  // ---- What a device family overrides ------------------------------------
  // Decodes the data of an answer from position up to end (L + 2).
  virtual void DecodeAnswer(std::string_view frame, size_t end, size_t& position);
  // Appends the data of a read request (command 4) after its header.
  virtual void AppendReadRequest(std::string& request);
  // Builds the channels from the identity: DI, DO, AI and AO points in that
  // order, named by kind and number (the "Zorizu Elec" module's one output
  // is a display-mode AO); a point already there of the same class keeps
  // its settings.
  virtual void BuildPoints();
  // Appends a whole request of the family's own, when it has one.
  virtual void BuildSpecialRequest(std::string& request) { (void)request; }
  // A new module took over the site (its identity now carries the module's
  // VID and, for the families whose models stand for each other, its type
  // code): the family adjusts what depends on the model. Nothing here.
  virtual void TookOverModule() {}
  // After a takeover: the new module is told what the site's Wink says. On:
  // it winks. Off: it stops, when it was told to wink under a site of its
  // own; otherwise nothing (a switch made for the old module is dropped).
  void TellWinkToNewModule(bool module_winks) {
    wink_request_ = wink_ ? 1 : module_winks ? 2 : 0;
  }
  // A request or answer as the network's trace may show it: a family whose
  // frames carry a secret overwrites it here (the frame sent is untouched).
  virtual void ConcealForTrace(std::string& frame) const { (void)frame; }

  // ---- What the master network calls -------------------------------------
  // request = command, length 0 (set once the request is whole), the VID.
  void FrameHeader(std::string& request, uint8_t command) const;
  // Anything heard from the module; status 0 only marks it alive, 1 an
  // accepted request, 2 and above a module error (counted).
  void MarkExchange(uint8_t status);
  void StoreAnswer(std::string_view frame);
  // A status answer (command 3); a family that waits for the status of its
  // own request takes it here too.
  virtual void ApplyStatus(std::string_view frame);
  // The prepared request, taken (empty when none).
  void TakeRequest(std::string& out);
  bool ReadyToPoll();
  // A whole identity (factory, Format): applied, the channels rebuilt when
  // the layout changed.
  void ApplyIdentity(const TKelBusIdentity& identity);
  // The eight bytes of an identification answer, copied in without
  // rebuilding the channels.
  void TakeIdentificationData(std::string_view data);
  void ClearStatistics();
  // A point asks for an output write (kKelBusWrite...).
  void RaiseWrite(uint8_t which) { write_requests_[which] = 1; }
  size_t ChannelCount() const { return channel_count_; }
  // The point of channel n (1-based); nil when empty.
  TNodRess* Channel(size_t n) const;
  // The module variant of channel n's point, set when it was made:
  // kKelBusPlainVariant, or the slot's module code on a brixBox carrier;
  // 0 for an empty channel.
  uint8_t ChannelVariant(size_t n) const;
  // The serial port n (1 or 2; kelbus_port.h); nil when the module has none.
  TNodKelBUS_COM* Port(size_t n) const { return n >= 1 && n <= 2 ? ports_[n - 1] : nullptr; }
  uint8_t CurrentPort() const { return current_port_; }
  bool IsStation() const { return identity_.TypeCode() > 191; }
  // Bit n - 1 for channel n when it is an analog output or a regulation
  // (the Option bits turn them into an analog value or a two-output point).
  uint32_t ConfigurableChannels() const { return configurable_; }
  uint32_t Option() const { return static_cast<uint32_t>(option_); }
  // Sets or clears the Option bit of channel n (1..32); the channels are
  // rebuilt at the next cycle when it changed.
  void SetChannelOption(size_t n, bool on);
  // Whether the read request carries the regulation channels (a module's
  // version tells whether it takes them).
  bool RegulationInRead() const;
  bool HasErrors() const;

  // One 25 ms step: alive, errors, loss, decoding, the next request.
  void SiteRun();

  const TKelBusIdentity& Identity() const { return identity_; }
  uint32_t VID() const { return identity_.VID(); }
  size_t TypeIndex() const { return type_index_; }
  bool Connected() const { return connected_; }
  bool Wink() const { return wink_; }
  uint16_t ErrorBits() const { return static_cast<uint16_t>(error_); }
  TKelBusStats& Stats() { return stats_; }
  bool Hold() const { return hold_ != 0; }
  bool HoldReset() const { return hold_reset_ != 0; }
  void ClearHold() { hold_ = hold_reset_ = 0; }
  uint16_t AnswerTimeoutMs() const { return answer_timeout_ms_; }
  bool RequestPrepared() const { return !request_.empty(); }
  const std::string& PreparedRequest() const { return request_; }
  int32_t LastExchange() const { return last_exchange_; }
  // The local time of the last exchange: now less the seconds since.
  int32_t LastExchangeTime() const;

 protected:
  TNodRessKelBusSite() = default;
  void SetHold(bool reset_after) {
    hold_ = 1;
    hold_reset_ = reset_after ? 1 : 0;
  }
  TNodRessKelBusFolder* Folder() const;
  // One port child per port of the identity, the others freed (a family
  // that lays out its own channels calls it from its BuildPoints).
  void BuildPorts();

  uint8_t wink_request_ = 0;  // 1 on, 2 off

 private:
  void Lost();
  void PrepareRequest();
  void SetConnected(bool on);
  // The output write of one kind (command 6 or 8) when a point asked.
  void AppendOutputWrite(std::string& request, uint8_t command, const TNodClass& cls);
  void CreatePoints(const TNodClass& cls, std::string_view base, uint8_t count, size_t& channel,
                    uint8_t variant = kKelBusPlainVariant);
  // The points of a brixBox carrier's slots, slot 1 first.
  void CreateCarrierPoints(size_t& channel);
  // The regulation write (command 11) of the modules with valve channels.
  void AppendRegulationWrite(std::string& request);
  void HtmlConfigurationSection(TRessPage& page);
  void HtmlStatisticsSection(TRessPage& page);
  // While the structure file loads: the points whose class the file does
  // not tell (the display-mode output) made before their records come.
  void PrepareLoadedPoints();
  // At start: such a point back among the others, in its file's place.
  void PlaceLoadedPoints();

  TKelBusIdentity identity_;
  size_t type_index_ = 0;
  bool connected_ = false;
  int16_t error_ = 0;
  bool wink_ = false;
  int32_t option_ = 0;
  uint8_t current_port_ = 0;
  bool write_sent_ = false;
  uint16_t answer_timer_ = 0xFFFF;
  uint16_t run_timer_ = 0;
  uint8_t hold_ = 0;
  uint8_t hold_reset_ = 0;
  TKelBusStats stats_;
  bool rebuild_ = false;
  bool alive_ = false;
  int32_t last_exchange_ = 0;
  std::string answer_;
  std::string request_;
  uint8_t last_status_ = 0;
  uint16_t skip_counter_ = 0;
  uint16_t answer_timeout_ms_ = kKelBusAnswerTimeoutMs;
  uint8_t write_requests_[kKelBusWriteKinds] = {0, 0, 0};
  uint32_t configurable_ = 0;
  size_t channel_count_ = 0;
  TNodRess* channels_[kKelBusChannelMax] = {};
  // Each channel's module variant, kept here for every kind of point (the
  // heating points' classes belong to the resources).
  uint8_t variants_[kKelBusChannelMax] = {};
  // The ports follow the points in a request and an answer; they are not
  // resources, so they are kept apart from the point channels.
  TNodKelBUS_COM* ports_[2] = {};
  // The display-mode output made while the file loads, until it is placed.
  TNod* loaded_display_point_ = nullptr;

  static const TPropTable<TNodRessKelBusSite>& Props();
};

// A statistics counter in ten characters, a delay in four; "---" for 0.
std::string KelBusCounterText(uint32_t value);
std::string KelBusDelayText(uint16_t ms);

// A device family whose modules need a site class of their own registers
// it for their catalogue indexes at start (the TAVEL interface module for
// 52 to 54, the text panel for kKelBusTextPanelIndex, the key readers, the
// GSM modules); every other index gets TNodRessKelBusSite.
void KelBusRegisterSiteClass(size_t catalogue_index, const TNodClass& cls);

// The folder's site of the identity's VID; a new one under the folder when
// none, of the class the catalogue index chooses, named "EXT" and the first
// free three-digit number. Nil for the indexes that have no site (0, 59,
// 60). The site applies the identity and is titled by its kind.
TNodRessKelBusSite* KelBusSiteFactory(TNodRessKelBusFolder& folder,
                                      const TKelBusIdentity& identity);
