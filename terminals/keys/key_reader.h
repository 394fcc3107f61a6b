// TNodRessEBKeyReader (class id 344): the resource of one access-control
// reader. A code written to its Value runs the key check (key_check.h)
// against the current key folder's store; the reader stands in the zone its
// Zone alias names, toggles it, pulses its Output for 2 s, counts the keys
// read and accepted, and shows the check's status text as its value text.
//
// The reader's part of its module's frames and the fallback list's
// transfers are in key_reader_link.h; the field-bus site that carries them
// is key_reader_site.h. A passage confirmation opens the door through the
// site's first digital output point and waits for its first digital input
// point; a reader off a field-bus site has neither.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "terminals/keys/key_check.h"
#include "terminals/keys/key_reader_link.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdKeyReader = 344;

enum : int32_t {
  kReaderPropKeyData = 35,
  kReaderPropValue = 36,
  kReaderPropStrAck = 37,
  kReaderPropStrNak = 38,
  kReaderPropCountRun = 39,
  kReaderPropCountAck = 40,
  kReaderPropSearch = 41,
  kReaderPropWMode = 42,
  kReaderPropEncode = 43,
  kReaderPropCmdGroup = 44,
  kReaderPropOutput = 45,
  kReaderPropPinActif = 46,
  kReaderPropDoorGroup = 47,
  kReaderPropDoorDisable = 48,
  kReaderPropDoorKind = 49,
  kReaderPropDoorTempo = 50,
  kReaderPropDoorDI = 51,
  kReaderPropDoorNotDO = 52,
  kReaderPropDOFree = 53,
  kReaderPropDoorTL = 54,
  kReaderPropDoorConf = 55,
  kReaderPropExitFree = 56,
  kReaderPropConfTL = 57,
  kReaderPropZoneGroup = 58,
  kReaderPropAPBDisable = 59,
  kReaderPropZoneDisable = 60,
  kReaderPropZoneMode = 61,
  kReaderPropTempoWaitPIN = 62,
};

class TNodRessEBKeyReader : public TNodRess, private TKeyReaderPlace {
  BRIXY_NOD_CLASS(TNodRessEBKeyReader)

 public:
  // Boolean, class id 344, label "Keys Reader".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override;
  // The fallback-key tab (key_reader_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  // Installers open the key folder in a window of its own from every tab.
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  TKeyCheck& Check() { return check_; }

  // ---- The module link, for the field-bus site that carries the reader --
  // The flags and configuration bytes of a poll.
  void AppendPollBytes(std::string& frame);
  // The reader's part of a poll answer, from position to the frame's end: a
  // key report runs the key check (or, while fallback learning runs, goes
  // into the fallback list); a report while a key is pending is dropped.
  void DecodeStatus(std::string_view frame, size_t& position);
  TFallbackList& Fallback() { return fallback_; }
  // One step of the fallback transfers, the site online or not.
  void LinkStep(bool online);
  // Starts a 30-minute fallback-learning window, or ends a running one.
  void ToggleFallbackLearning();
  bool FallbackLearning() const;
  uint8_t ReaderFormat() const { return format_; }
  // The module's site is connected.
  bool SiteOnline() const;
  // An entry's code as users see it.
  std::string FallbackCodeText(const TFallbackEntry& entry) const;
  // The status-format tab (not for two-block readers): the texts of the
  // status for an allowed and a refused key, and their tags.
  bool HasStatusFormat() const;
  void HtmlStatusFormat(TRessPage& page);
  // The union of its output, passage and zone groups.
  TAttribSet AllGroups() const;
  // The parameters tab (section 13, installers; key_reader_settings_page.cpp).
  void HtmlParameters(TRessPage& page);
  // The witness section opens with when the witness is raised.
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  // The module's version byte; 0 off a field-bus site.
  uint8_t ModuleVersion() const;
  // Auto-learning of new keys: a 30-minute window, or the end of a running
  // one; unknown keys read meanwhile are stored as new keys.
  void ToggleAutoLearning();
  bool AutoLearning() const { return check_.LearningNewKeys(); }

 protected:
  TNodRessEBKeyReader() = default;

 private:
  static const TPropTable<TNodRessEBKeyReader>& Props();
  void ProcessValue(const std::string& code);
  void ApplySettings();
  TAttribSet GroupSetOf(int32_t index) const;
  TNodAttribZone* ZoneById(uint32_t id) const;
  void HtmlDoorOutputRows(TRessPage& page, bool editable);
  void HtmlConfirmationRows(TRessPage& page, bool editable);
  void RestStateRow(TRessPage& page, bool editable);

  // TKeyReaderPlace: the reader in the tree.
  uint32_t ReaderId() const override;
  uint32_t ReaderZone() const override;
  bool ZoneExists(uint32_t zone) const override;
  bool ZoneWithin(uint32_t zone, uint32_t other) const override;
  uint32_t ZoneAbove(uint32_t zone) const override;
  bool ZoneInService(uint32_t zone) const override;
  void ToggleZone(uint32_t zone) override;
  TAttribSet DefinedGroups() const override;
  void PulseGroups(const TAttribSet& groups) override;
  // The door: the first digital output and input points of the module's
  // site (none off a field-bus site).
  void SetDoorOutput(bool active) override;
  bool DoorInput() const override;
  TNodRess* DoorPoint(bool output) const;
  // With a passage confirmation the door points serve the reader: both in
  // service, the output at rest while no passage is awaited.
  void TakeDoorPoints();

  TKeyCheck check_{*this};
  TFallbackList fallback_;
  int32_t fallback_learn_until_ = 0;
  bool module_flag_ = false;
  uint8_t format_ = 0;
  std::string value_;
  std::string str_ack_;
  std::string str_nak_;
  int8_t wmode_ = 0;
  int8_t encode_ = 0;
  bool pin_actif_ = false;
  int8_t door_kind_ = 0;
  int8_t door_tempo_ = 0;
  bool door_di_ = false;
  bool door_not_do_ = false;
  bool do_free_ = false;
  int32_t door_tl_ = 0;
  bool door_conf_ = false;
  bool exit_free_ = true;
  int32_t conf_tl_ = 15;
  int8_t zone_mode_ = 0;
  int8_t tempo_wait_pin_ = 15;
  // What the pins last showed.
  int32_t shown_run_ = 0;
  int32_t shown_ack_ = 0;
  bool shown_output_ = false;
};

void RegisterKeyReader();
// "Générique" (in the user's language), "Dallas", "ISO2", "ISO2 2Blocs",
// "Wiegand 26/30/37 bits", "?" for others.
std::string ReaderFormatName(uint8_t format);
// The union of AllGroups over the station's readers.
TAttribSet AllKeyReaderGroups();
