// The points of a site-network site (vn_site.h), addressed on the remote
// station by resource number:
//
// - TNodRessIEVNet (650): a remote resource seen through its VidUZ state,
//   a status text (VNStatus), a one-character code (VNCode) and an output
//   value; its witness is on while the code is "+", "-" or "A"; an InLink
//   text that changes is written back (ETAT! or ACTIF!);
// - TNodRessVNR: a TNodRessIEVNet that reads, and may write, the remote
//   resource's register record (R? / R!);
// - TNodRessCmdVidUZ (660): a raw VidUZ command: its Input is sent as a
//   request line (separator characters become TABs) and the whole reply
//   line (TABs become "|") is its Output.
//
// The state item asks each point which request it needs
// (ImportRequestKind / ExportRequestKind, ie_point.h), builds it from the
// address and ExportText, and hands the reply to the store operations.
//
// A raw command is sent only from what reaches its Input: the InLink pin
// (fed by the logic or by a page whose post the access check let through).
// The reply is stored as received; pages escape it like any other text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/tele_site.h"

class TNodPropIOInString;

enum : int32_t {
  kVNetPropVNKind = 46,
  kVNetPropOutput = 47,
  kVNetPropVNStatus = 48,
  kVNetPropVNCode = 49,
  kCmdPropOutput = 46,
  kCmdPropSeparator = 47,
  // The register record of a TNodRessVNR, kept in the structure file.
  kVNRPropRegister1 = 50,
  kVNRPropRegister2 = 51,
  kVNRPropBytes1 = 52,  // .. 54, as hex text
  kVNRPropText = 55,
};

// The request kinds of the site-network points.
enum : uint8_t {
  kVNRequestWrite = 1,      // ETAT! or ACTIF!
  kVNRequestRead = 2,       // ETAT? or ACTIF?
  kVNRequestCommand = 4,    // raw command
  kVNRequestRegRead = 5,    // R?
  kVNRequestRegWrite = 6,   // R!
  kVNRequestPlanRead = 7,   // PA?
  kVNRequestPlanWrite = 8,  // PA!
};

// A point whose remote value is a yearly planning: the whole "PA=" reply
// line is its import, and its export goes month by month ("PA!", twelve
// parts, each at its grid position).
class TVNPlanExchange {
 public:
  // The reply line (TABs as received) completes the import of number.
  virtual void StorePlanReply(std::string_view line, uint16_t number) = 0;
  // The grid position of the part ExportText gives.
  virtual int32_t PlanOffset() const = 0;
  // After an accepted part: the next one; false past the twelfth.
  virtual bool NextPlanPart() = 0;

 protected:
  ~TVNPlanExchange() = default;
};

inline constexpr int32_t kClassIdRessIEVNet = 650;
inline constexpr int32_t kClassIdRessCmdVidUZ = 660;
// A register point has an id of its own so that it loads back as itself.
inline constexpr int32_t kClassIdRessVNR = 3003;
inline constexpr size_t kVNetTextMax = 16;
inline constexpr int32_t kVNetSecSimulation = 38;

class TNodRessIEVNet : public TNodRessIEProcessClass {
  BRIXY_NOD_CLASS(TNodRessIEVNet)

 public:
  // Boolean, class id 650, "VUMO-NET resource".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  // "R", the address on three digits, a blank and the caption (63
  // characters) while the resource folder's VNLibRess is set.
  std::string GetCaption() const override;
  // A new InLink text is written back; the witness follows VNCode.
  void Cycle() override;
  // The template ("^1" when empty) with ^1 VNStatus, ^2 VNCode, ^3 Output.
  std::string ValueText() override;
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  char ActiveChar() override { return code_.empty() ? ' ' : code_[0]; }
  // A remote ETAT! received by the server: InLink := the text, unless the
  // pin is linked.
  void WriteOutputText(bool raw, std::string_view text) override;
  uint8_t ValueKind() const override { return 3; }

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  // The sprite by VNKind: 0 digital (Output as a Boolean text, "OFF" and
  // "ON"), 100 analog (Output as an integer), 200 text (the value text);
  // any other VNKind by the code letter: "+", "-", "=", "C", "c" analog,
  // ".", "A", "P", "a", "p" digital, anything else text.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  enum class TShow : uint8_t { kDigital, kAnalog, kText };
  TShow SpriteShow() const;
  // The sprite child follows a change of VNKind or of the code.
  void SpriteShowChanged();

  bool StoreImportBool(bool value, uint16_t number) override;
  bool StoreImportInt(int32_t value, uint16_t number) override;
  bool StoreImportReal(double value, uint16_t number) override;
  // The state text of a reply (VNCode set before): VNStatus, then the
  // value: the last ":"-part, or by VNCode.
  bool StoreImportText(std::string_view text, uint16_t number) override;
  bool ExportText(std::string& value, uint16_t& number) override;
  bool ImportRequestKind(uint8_t& kind) const override;
  bool ExportRequestKind(uint8_t& kind) const override;

  // ---- The state and journal items' operations --------------------------------
  void SetCode(char letter);
  // Cut to 16 characters; stored when it differs without regard to case.
  void SetStatus(std::string_view text);
  // An event of a site whose Correlation is on: status, code and witness as
  // of the event's (local) time.
  void ApplyEvent(uint32_t local_time, char letter, std::string_view text);
  // A point made for an event of a station a concentrator names: its page
  // has no operational-mode block.
  void MadeForEvents() { SetPageFlags(kIEPageNoModeBlock); }

  const std::string& Input() const { return input_; }
  const std::string& Output() const { return output_; }
  const std::string& VNStatus() const { return status_; }
  char VNCode() const { return code_.empty() ? ' ' : code_[0]; }
  int16_t VNKind() const { return vn_kind_; }
  TNodPropIOInString* InLink() const { return in_link_; }

 protected:
  TNodRessIEVNet() = default;

 private:
  static const TPropTable<TNodRessIEVNet>& Props();
  // Section 13's "Sprite" select of VNKind.
  void SpriteKindRows(TRessPage& page);
  static bool WriteCode(TNodRessIEVNet& point, int32_t index, const TVODRecord& rec);
  bool CodeRaisesWitness() const;

  std::string input_;
  std::string output_;
  std::string status_;
  std::string code_ = " ";
  int16_t vn_kind_ = 0;
  TNodPropIOInString* in_link_ = nullptr;
};

// What an "R=" reply carries (field 1 exactly "R="): fields 3 and 4
// integers, 5..7 hex byte strings (at most 31 bytes each, decoding stops at
// the first pair that is not hex), 8 a text (31 characters). False for any
// other line.
struct TVNRegisters {
  int32_t First = 0;
  int32_t Second = 0;
  std::array<std::string, 3> Bytes;
  std::string Text;
};
bool VNReadRegisters(std::string_view line, TVNRegisters& out);

// The register record of a remote resource, read with R? and written with
// R! while its first integer is not 0. Made by the configuration build,
// never by a user; its own class id (with the label of 650) brings it back
// from the structure file as a register point, and the record is stored
// with it (properties 50..55), so that after a restart it is writable as
// before without waiting for the next R? reply.
class TNodRessVNR : public TNodRessIEVNet {
  BRIXY_NOD_CLASS(TNodRessVNR)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool ImportRequestKind(uint8_t& kind) const override;
  bool ExportRequestKind(uint8_t& kind) const override;
  // An "R=" reply (field 1 exactly): fields 3 and 4 integers, 5..7 hex
  // byte strings (31 bytes each), 8 a text (31 characters); the import of
  // the number is completed first. True when the reply was taken.
  bool StoreReply(std::string_view line, uint16_t number);
  // After a reply was stored; nothing here.
  virtual void RegistersChanged() {}

  int32_t Register1() const { return reg1_; }
  int32_t Register2() const { return reg2_; }
  const std::array<std::string, 3>& Bytes() const { return bytes_; }
  const std::string& RegisterText() const { return reg_text_; }

 protected:
  TNodRessVNR() = default;

 private:
  static const TPropTable<TNodRessVNR>& Props();
  template <size_t I>
  static bool GetBytes(TNodRessVNR& point, TVODRecord& rec);
  template <size_t I>
  static bool SetBytes(TNodRessVNR& point, int32_t index, const TVODRecord& rec);

  int32_t reg1_ = 0;
  int32_t reg2_ = 0;
  std::array<std::string, 3> bytes_;
  std::string reg_text_;
};

class TNodRessCmdVidUZ : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessCmdVidUZ)

 public:
  // Boolean, class id 660, "VidUZ command".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1..^9: the "|"-separated fields of Output; Output itself without a
  // template.
  std::string ValueText() override;
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  uint8_t ValueKind() const override { return 3; }
  void HtmlPageSection(TRessPage& page) override;

  bool StoreImportBool(bool value, uint16_t number) override;
  bool StoreImportInt(int32_t value, uint16_t number) override;
  bool StoreImportReal(double value, uint16_t number) override;
  bool StoreImportText(std::string_view text, uint16_t number) override;
  std::string ImportValueText() override;
  bool ExportText(std::string& value, uint16_t& number) override;
  bool ExportRequestKind(uint8_t& kind) const override;

  // The request payload: Input with each separator character as a TAB.
  std::string CommandPayload() const;
  // A reply line (TABs as "|") stored as the import of the number.
  bool StoreCommandReply(std::string_view line, uint16_t number);

  const std::string& Input() const { return input_; }
  const std::string& Output() const { return output_; }
  char Separator() const { return separator_.empty() ? '|' : separator_[0]; }

 protected:
  TNodRessCmdVidUZ() = default;

 private:
  static const TPropTable<TNodRessCmdVidUZ>& Props();

  std::string input_;
  std::string output_;
  std::string separator_ = "|";
  TNodPropIOInString* in_link_ = nullptr;
};
