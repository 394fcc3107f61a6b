// The field-bus output points of heating installations:
//  - TNodRess_SVAxxx and its field-bus variant TNodRessKelBus_SVA (class id
//    507): a three-point valve actuator commanded by another resource
//    through SetCommand (tenths of a second, positive opens); the module
//    reports its movement back and "Close" / "Open" mirror its sign. No
//    witness, no journal events.
//  - TNodRessKelBus_SV2DO (561): two digital outputs, each following its
//    input pin unless forced (Manual 1 true, 2 false), with a safety value
//    for the module. Created not enabled.
// Their values live in the tree; the field-bus site reads and writes the
// module frames through the frame operations (fieldbus_outputs.h), whatever
// the points' own state, so the module always has the last values.
#pragma once

#include <string>

#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;

class TNodRess_SVAxxx : public TNodRess {
  BRIXY_NOD_CLASS(TNodRess_SVAxxx)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // "<+>" while opening, ">-<" while closing, "---" at rest.
  std::string ValueText() override;
  // 10 (level 3): the status and the resources that command the valve.
  void HtmlPageSection(TRessPage& page) override;

  // Command := tenths, pending: the entry through which another resource,
  // bound to the valve by an alias, commands it.
  virtual void SetCommand(int32_t tenths);

  bool CloseOut() const { return close_out_; }
  bool OpenOut() const { return open_out_; }
  bool CommandPending() const { return command_pending_; }
  int32_t Command() const { return command_; }
  int32_t Movement() const { return movement_; }

 protected:
  TNodRess_SVAxxx() = default;
  bool TakeCommand(int32_t& tenths);
  void ApplyMovement(int32_t m);

 private:
  bool close_out_ = false;
  bool open_out_ = false;
  bool command_pending_ = false;
  int32_t command_ = 0;
  int32_t movement_ = 0;

  static const TPropTable<TNodRess_SVAxxx>& Props();
};

class TNodRessKelBus_SVA : public TNodRess_SVAxxx {
  BRIXY_NOD_CLASS(TNodRessKelBus_SVA)

 public:
  // Boolean, fixed, class id 507.
  static void Describe(TNodDescriptor& d);
  // Limited to 16 bits; the site is told a command waits.
  void SetCommand(int32_t tenths) override;

  // ---- frame operations (as those of TNodRessKelBus_PID_SVA) -------------
  void DecodeMovement(const TFieldBusFrame& frame, int32_t& position, bool skip);
  void AppendRequest(TFieldBusFrame& frame);
  void AppendCommand(TFieldBusFrame& frame, bool idle, bool& out_sent);
  void SetMovement(int32_t m) { ApplyMovement(m); }

 protected:
  TNodRessKelBus_SVA() = default;
};

class TNodRessKelBus_SV2DO : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessKelBus_SV2DO)

 public:
  // Boolean, fixed, class id 561.
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // "DO1:" and its text, "(Manual)" while forced, ", DO2:" and the same.
  std::string ValueText() override;
  // True while either output is forced.
  bool StateFlag(bool& out) override {
    out = manual_[0] != 0 || manual_[1] != 0;
    return true;
  }
  // Level 3: the tabs "DO1" (38) and "DO2" (39).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // ---- frame operations -------------------------------------------------
  // Raises the site's digital-output flag when bit 0 of the byte at the
  // position differs from DO1, or that at position + 2 from DO2; advances 4.
  void DecodeOutputs(const TFieldBusFrame& frame, int32_t& position);
  // DO1Def x 128 + DO1, DO2Def x 128 + DO2.
  void AppendRequest(TFieldBusFrame& frame);
  // DO1 and DO2 as 0/1, or two zero bytes without values.
  void AppendOutputs(TFieldBusFrame& frame, bool with_values);

  bool Output(int i) const { return out_[i & 1]; }
  int8_t Manual(int i) const { return manual_[i & 1]; }

 protected:
  TNodRessKelBus_SV2DO() = default;

 private:
  TNodPropIOInBoolean* in_[2] = {nullptr, nullptr};
  bool out_[2] = {false, false};
  int8_t manual_[2] = {0, 0};
  std::string true_[2];
  std::string false_[2];
  bool def_[2] = {false, false};

  static const TPropTable<TNodRessKelBus_SV2DO>& Props();
};
