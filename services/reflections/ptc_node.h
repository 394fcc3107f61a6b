// TNodPTC: a resource's point reflection, its property child 30 "PT". It
// describes the resource to the data centre once, reports its value when
// it changes, forwards the resource's journal events and takes remote
// commands, immediate or planned for a date, which the resource applies.
//
// It never talks to the network: while Send is on it is a channel of the
// station's VEP customer (vep_channel.h), which hands it events and carries
// the record it fills. Each kind (ptc_kinds.h) gives its description
// lines, its value fields and how it reads a command body into a slot's
// payload.
//
// Commands. A value report's reply may carry a command (its DATA). A
// command whose date has passed or is 0 goes to slot 1 (immediate) or to
// a planned slot (ptc_slots.h); the owner takes it at its next value
// exchange. A reflection whose Commandable flag (its own value, bit 24 of
// the point-type code) is off refuses every command: the flag the data
// centre is shown is the one that decides.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "resources/ress_point_exchange.h"
#include "services/reflections/ptc_slots.h"
#include "services/codes/vep_channel.h"
#include "tree/core/prop_table.h"

class TBuffer;
class TNodRess;

inline constexpr int32_t kClassIdPTCBase = 735;
inline constexpr uint32_t kPtcCommandableBit = 1u << 24;
// Seconds after an immediate command within which the data centre is
// called back with its acknowledgement.
inline constexpr int32_t kPtcAckCallSecs = 60;

enum : int32_t {
  kPtcPropData = 1,
  kPtcPropSend = 2,
};

// What a kind declares of itself (InitKind).
struct TPtcKindInfo {
  int32_t KindIndex = 0;
  uint32_t PayloadPerSlot = 0;
  int32_t SlotCount = kPtcSlotMax;
};

class TNodPTC : public TRessPointExchange, public TVepChannel {
  BRIXY_NOD_CLASS(TNodPTC)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  // ---- The customer's channel --------------------------------------------
  bool HandleVepEvent(VepClientEvent& event) override;

  // ---- TRessPointExchange: what the owner asks ---------------------------
  void MarkChanged() override { MarkDescriptionChanged(); }
  void ForgetSent() override;
  void NoteEvent(uint32_t time) override;
  void UpdateState(uint8_t, bool, bool, std::string_view) override {}
  void ConfigureDigital(std::string_view, std::string_view) override {}
  void ConfigureAnalog(int32_t, std::string_view, int, double, double) override {}
  void ConfigureText(int32_t) override {}
  void PushDigital(uint8_t, bool) override {}
  void PushAnalog(uint8_t, double) override {}
  void PushText(uint8_t, std::string_view) override {}

  // ---- Operations ---------------------------------------------------------
  void MarkDescriptionChanged();
  void MarkValueChanged();
  void RefreshCommandableBit();
  void RequestExchangeAt(int32_t time);
  void ClearPlannedCommands() { slots_.ClearPlanned(); }
  bool Commandable() const { return Value(); }
  bool Sending() const { return send_; }
  void SetSend(bool on);
  TNodRess* Owner() const { return owner_; }
  uint32_t PTInfo() const { return pt_info_; }
  uint8_t Mode() const { return mode_; }
  uint8_t LastCode() const { return last_code_; }
  bool ParPending() const { return par_pending_; }
  int32_t CmdAck() const { return cmd_ack_; }
  const TPtcSlots& Slots() const { return slots_; }
  TPtcSlots& Slots() { return slots_; }
  // "VPT_" and the owner's node id in 8 hexadecimal digits.
  std::string PointKey() const;
  // The kind's text of a planned slot (the planned-commands grid).
  virtual std::string CommandText(int slot) const {
    (void)slot;
    return {};
  }

  // ---- For the kinds ------------------------------------------------------
 protected:
  TNodPTC() = default;
  virtual TPtcKindInfo InitKind() { return {}; }
  virtual void WriteDescription(std::string& out) { (void)out; }
  virtual void WriteValue(std::string& out) { (void)out; }
  // 0 accepted, 1 full, 2 refused.
  virtual uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body);
  virtual bool IsCommandable() const { return Commandable(); }
  // The point's label (255); a change marks the description changed.
  void StoreLabel(std::string_view label);
  // Registers with the customer when Send is on and it is not yet (the
  // customer may have started after this object); every exchange asks.
  void KeepRegistered();
  // Stores the mode; a change marks the value changed.
  void StoreMode(uint8_t mode);
  // Slot of a command to apply now, or 0.
  int TakeDueCommand();
  // Adds the command to its slot; the slot in slot when accepted.
  uint8_t AddPlannedCommand(int32_t date, int32_t id, int& slot);
  // Unit code of field n of the kind (PT field table).
  int32_t FieldUnit(int n, int32_t function = -1) const;
  // A kind that carries requests of its own (file transfers): while
  // HasPending it takes part in every exchange; BuildKindRequest fills the
  // record (false lets the base build its own, after the description);
  // HandleKindReply consumes the reply to it (false: not the kind's).
  // SessionEnded follows every session the channel took part in.
  virtual bool HasPending() const { return false; }
  virtual bool BuildKindRequest(VepRecord& record) {
    (void)record;
    return false;
  }
  virtual bool HandleKindReply(VepRecord& record) {
    (void)record;
    return false;
  }
  virtual void SessionEnded() {}

 private:
  static const TPropTable<TNodPTC>& Props();
  bool AnythingToSend(bool leave_commandable_out);
  bool ValueReportDue() const { return val_change_time_ != val_acked_time_ || cmd_ack_ != 0; }
  bool EventsPending() const;
  void BuildRequest(VepRecord& record);
  void BuildDescription(VepRecord& record);
  bool BuildEvents(VepRecord& record);
  void BuildValue(VepRecord& record);
  void HandleResponse(VepRecord& record);
  void HandleCommand(VepRecord& record);
  void Register(bool on);
  bool LoadData(const TVODRecord& rec);
  std::string StampKey() const;

  TNodRess* owner_ = nullptr;
  bool send_ = false;
  bool registered_ = false;
  std::string label_;
  uint8_t mode_ = 0;
  uint32_t pt_info_ = 0;
  int32_t par_stamp_ = 0;
  bool par_pending_ = false;
  int32_t val_ack_time_ = 0;
  int32_t val_change_time_ = 0;
  int32_t val_sent_time_ = 0;
  int32_t val_acked_time_ = 0;
  int32_t cmd_ack_ = 0;
  int32_t last_event_time_ = 0;
  int32_t batch_event_time_ = 0;
  int32_t events_sent_time_ = 0;
  uint8_t last_code_ = 0;
  uint8_t last_cmd_ = 0;
  TPtcSlots slots_;
  std::unique_ptr<TBuffer> data_;
};

// Every reflection class under its class id.
void RegisterReflectionClasses();
