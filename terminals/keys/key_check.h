// TKeyCheck: what a key reader does with each key read.
//
// The reader resource hands every code its module reports to Read; the
// check looks the key up in the current key folder's store and decides the
// door state sent back to the module (1 pending, 2 accepted, 3 refused),
// the key's zone presence (anti-passback), a zone toggle, the 2-second
// output pulse, the witness, the two counters and the status text.
//
// Windows and waits run on the station clock: the PIN wait (TempoWaitPIN
// seconds of uptime), the duplication and suppression windows (10 s), the
// passage confirmation (ConfTL seconds, door contact after 2 s); Cycle ends
// the pulses and runs the confirmation.
//
// Where the reader stands (its zone, the zone above, in or out of service,
// the defined groups, the door's output and input points) is asked of a
// TKeyReaderPlace, so the check runs the same on a field-bus site and in a
// test.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "terminals/keys/key_box.h"
#include "tree/users/rights_set.h"

enum : uint8_t {
  kDoorNone = 0,
  kDoorPending = 1,
  kDoorAccepted = 2,
  kDoorRefused = 3,
};

enum : uint8_t {
  kPassStandard = 0,
  kPassEntry = 1,
  kPassExit = 2,
};

class TKeyReaderPlace {
 public:
  virtual ~TKeyReaderPlace() = default;
  // The reader's own node id (recorded as the presence's reader).
  virtual uint32_t ReaderId() const = 0;
  // Zones by node id; 0 for none.
  virtual uint32_t ReaderZone() const = 0;
  virtual bool ZoneExists(uint32_t zone) const = 0;
  // The zone is the other one or lies below it.
  virtual bool ZoneWithin(uint32_t zone, uint32_t other) const = 0;
  // The nearest zone above; 0 when none.
  virtual uint32_t ZoneAbove(uint32_t zone) const = 0;
  virtual bool ZoneInService(uint32_t zone) const = 0;
  virtual void ToggleZone(uint32_t zone) = 0;
  // The groups that exist in the groups folder.
  virtual TAttribSet DefinedGroups() const = 0;
  virtual void PulseGroups(const TAttribSet& groups) = 0;
  // The door output point (true: active) and the door input point.
  virtual void SetDoorOutput(bool active) = 0;
  virtual bool DoorInput() const = 0;
};

struct TKeyReaderSettings {
  TAttribSet CmdGroup;
  TAttribSet DoorGroup;
  TAttribSet ZoneGroup;
  TAttribSet ReaderGroups;  // the resource's own Group set
  bool PINActif = false;
  bool DoorDisable = false;
  uint8_t DoorKind = kPassStandard;
  int32_t DoorTL = 0;
  bool DoorConf = false;
  bool ExitFree = true;
  int32_t ConfTL = 15;
  bool APBDisable = false;
  bool ZoneDisable = false;
  uint8_t ZoneMode = 0;
  int8_t TempoWaitPIN = 15;
  uint8_t KeyWMode = 0;
  std::string KeyStrAck;
  std::string KeyStrNak;
  // Reader format from the module's status byte: 0 generic, 1 Dallas,
  // 2 ISO2, 3 ISO2 two blocks, 4 Wiegand.
  uint8_t Format = 0;
};

class TKeyCheck {
 public:
  explicit TKeyCheck(TKeyReaderPlace& place) : place_(place) {}

  TKeyReaderSettings& Settings() { return settings_; }

  // A code reported by the module: the door goes pending, then the check.
  void Read(std::string_view code);
  // Ends the pulses and runs the passage confirmation; every pass.
  void Cycle();

  // Auto-learning of unknown keys until the given UTC time.
  void LearnNewKeysUntil(int32_t utc) { learn_until_ = utc; }
  bool LearningNewKeys() const;

  uint8_t DoorState() const { return door_; }
  const std::string& StatusText() const { return status_; }
  int32_t KeyCountRun() const { return count_run_; }
  int32_t KeyCountAck() const { return count_ack_; }
  bool Output() const { return output_; }
  bool Witness() const { return witness_; }
  bool Awaiting() const { return awaiting_; }
  uint8_t KindOfFormat() const;

 private:
  struct TCheck;  // one check's own flags

  void ProcessKey(std::string value);
  bool PinBranch(TEKeyBox& box, std::string& value, TCheck& c);
  void KnownKey(TEKeyBox& box, TEKeyRecord& key, TCheck& c);
  void Passage(TEKeyBox& box, TEKeyRecord& key, TCheck& c);
  void ZoneAction(TEKeyRecord& key, TCheck& c);
  void OutputAction(TEKeyRecord& key, TCheck& c);
  void UnknownKey(TEKeyBox& box, const std::string& value);
  void StartPassage(TEKeyRecord& key, TCheck& c);
  void RunConfirmation();
  void Succeed(TCheck& c);
  void WaitForPin(const TEKeyRecord& key, TCheck& c);
  void PulseOutput();
  void RaiseWitness();
  void BuildStatus(const TEKeyRecord* key, const std::string& value, const TCheck& c);
  TAttribSet UsableGroups(const TEKeyRecord& key) const;
  bool KeyPresentNowhere(const TEKeyRecord& key) const;
  bool KeyWithinReaderZone(const TEKeyRecord& key) const;

  TKeyReaderPlace& place_;
  TKeyReaderSettings settings_;
  uint8_t door_ = kDoorNone;
  uint8_t result_ = kDoorNone;
  std::string status_ = "---";
  int32_t count_run_ = 0;
  int32_t count_ack_ = 0;
  bool key_search_ = false;
  // PIN wait.
  int32_t pin_deadline_ = 0;
  int32_t pin_target_ = 0;
  bool pin_awaited_ = false;
  bool pin_registration_ = false;
  // Duplication and suppression windows (uptime deadlines, 0 = closed).
  int32_t dup_deadline_ = 0;
  int32_t dup_template_ = 0;
  int32_t sup_deadline_ = 0;
  // Passage confirmation.
  bool awaiting_ = false;
  int32_t pending_slot_ = 0;
  int32_t conf_deadline_ = 0;
  uint16_t contact_timer_ = 0;
  bool contact_armed_ = false;
  int32_t learn_until_ = 0;
  bool output_ = false;
  uint16_t output_timer_ = 0;
  bool witness_ = false;
  uint16_t witness_timer_ = 0;
};
