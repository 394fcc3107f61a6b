// A shared point: this station's mirror of one point of a remote unit. The
// unit describes it with PTPAR and refreshes it with PTVAL; an operator may
// prepare a command that leaves with the reply to the unit's next PTVAL and
// that the unit acknowledges by echoing the command key.
//
// Command keys are made and read with the one "PTCK" codec of the record
// texts (PTCKeyToText), the same codec the station's own client reads them
// with, so a station can command a station of its own kind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "kernel/lib/vep_record.h"
#include "services/vep/pts_kinds.h"

// Command states.
enum : uint8_t {
  kPtsCmdNone = 0,
  kPtsCmdModified = 1,
  kPtsCmdWaiting = 2,
  kPtsCmdSent = 3,
  kPtsCmdConfirmed = 4,
  kPtsCmdError = 5,
};

// One field of a PTPAR line or a PTVAL field.
struct TPtsFieldRecord {
  std::string Text;
  int32_t Unit = 0;
  int16_t Use = 0;
  std::string Aux;
  bool HasText = false, HasUnit = false, HasUse = false, HasAux = false;
};

// Status classes of a point's status: 1 normal (0..9), 2 manual (10..19),
// 3 error (20..99), 0 none.
int PtsStatusClass(int32_t status);

class TSharedPoint {
 public:
  // A point of a kind that has a shared point class (PtsKind).
  TSharedPoint(const TPtsKind& kind, std::string name);

  const TPtsKind& Kind() const { return *FKind; }
  const std::string& Name() const { return FName; }
  const std::string& Title() const { return FTitle; }
  bool Valid() const { return FValid; }
  void SetValid(bool valid) { FValid = valid; }
  // A switched-off point (its resource inactive) takes no command.
  bool Active() const { return FActive; }
  void SetActive(bool active);

  uint32_t PTInfo() const { return FPTInfo; }
  void SetPTInfo(uint32_t code);
  // "code|ParKey|ParWord|ParFlag|" as the _PTInfo property reads.
  std::string PTInfoText() const;
  void SetPTInfoText(std::string_view text);
  const std::string& ParKey() const { return FParKey; }
  void ForgetParKey() { FParKey.clear(); }
  uint8_t Status() const { return FStatus; }
  void SetStatus(int32_t status);
  bool ParLocal() const { return FParLocal; }
  // Set by an operator: false makes the unit describe the point again.
  void SetParLocal(bool local);
  // Set directly, keeping the parameter stamp (the unit's "all" switch).
  void SetParLocalQuiet(bool local) { FParLocal = local; }
  bool Commandable() const { return (FPTInfo & kPtsCommandableBit) != 0; }

  uint8_t CmdState() const { return FCmdState; }
  const std::string& CmdKey() const { return FCmdKey; }
  bool SetCommandState(uint8_t state);
  void RequestSend() { SetCommandState(kPtsCmdWaiting); }
  void RequestCancel() { SetCommandState(kPtsCmdModified); }
  bool PulseArmed() const { return FPulseArmed; }
  // A pulse point's button: arms the pulse.
  void ArmPulse() { FPulseArmed = true; }
  bool IsPulse() const;

  // A kind property (41 and up) as text; empty for numbers the kind lacks.
  std::string Prop(int n) const;
  double Number(int n) const;
  int32_t PropUnit(int n) const;
  int16_t PropUse(int n) const;
  // Writes a kind property with its conversions and clamps, as an operator
  // or a link does; false for numbers the kind lacks.
  bool SetProp(int n, std::string_view text);

  // The unit's records for this point; the status of the reply.
  uint8_t HandlePTPAR(const VepRecord& request);
  uint8_t HandlePTVAL(const VepRecord& request, VepRecord& reply);
  // Field n of a record; false for numbers the kind refuses.
  bool ApplyField(int n, const TPtsFieldRecord& record);
  // The kind's command fields from field 6 on; false for kinds without.
  bool BuildCommand(std::string& out) const;

 private:
  struct Value {
    std::string Text;
    double Number = 0;
    int32_t Unit = 0;
    int16_t Use = 0;
  };
  void Store(const TPtsProp& prop, std::string_view text);
  double RoundFor(int n, double value) const;
  void ApplyUnits(int n, const TPtsFieldRecord& record);
  void Changed(int n);

  const TPtsKind* FKind;
  std::string FName;
  std::string FTitle;
  bool FValid = true;
  bool FActive = true;
  uint32_t FPTInfo = 0;
  std::string FParKey;
  uint16_t FParWord = 0;
  bool FParFlag = false;
  uint8_t FStatus = 0;
  uint8_t FCmdState = kPtsCmdNone;
  bool FParLocal = false;
  uint32_t FCmdCounter = 0;
  std::string FCmdKey;
  bool FPulseArmed = false;
  std::map<int, Value> FValues;
};
