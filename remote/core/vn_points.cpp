/*
 * Moves texts between local pins and a remote station for three kinds of points: one with a status
 * and a code letter, one that adds registers, and one that sends commands. On the way out, Cycle
 * takes a changed text from the input pin, stores it and requests an export, and ExportText later
 * hands over the stored text. On the way in, booleans and numbers are turned into text and end in
 * StoreImportText, which fills the output; register replies come in through StoreReply and command
 * replies through StoreCommandReply. Properties are served from each class's static table first,
 * and by the parent class when the table does not know the index.
 */
#include "remote/core/vn_points.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "remote/core/ie_page_widths.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "remote/core/vn_ids.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEVNet, TNodRessIEProcessClass)
BRIXY_NOD_CLASS_DEFINE(TNodRessVNR, TNodRessIEVNet)
BRIXY_NOD_CLASS_DEFINE(TNodRessCmdVidUZ, TNodRessImportExport_)

namespace {

constexpr size_t kCommandMax = 255;
// Limits the bytes of a register block and also the characters of the register text.
constexpr size_t kRegisterMax = 31;
constexpr size_t kPointCaptionMax = 63;
// The caret tags ^1 to ^9 of a command's status text, one for each field of the reply.
constexpr int kFieldCount = 9;
constexpr char kFieldTab = '\t';

std::string BoolText(bool value) {
  return value ? "True" : "False";
}

// The line's fields (TAB-separated); at most `count`, the rest of the line
// ignored.
std::vector<std::string_view> TabFields(std::string_view line, size_t count) {
  // The views point into the caller's line, which must outlive them. An empty line gives one empty
  // field, not none, and a TAB at the end gives an empty last field.
  std::vector<std::string_view> fields;
  while (fields.size() < count) {
    const size_t tab = line.find(kFieldTab);
    fields.push_back(line.substr(0, tab));
    // Needed before the next step: npos + 1 wraps to 0, so nothing would be removed and the last
    // field would be repeated until the count is reached.
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return fields;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Pairs of hex digits, at most `max` bytes; the decoding stops at the first
// pair that is not hex.
std::string HexBytes(std::string_view text, size_t max) {
  // "4142zz43" gives the two bytes "AB", as the pair "zz" ends the decoding. A single digit left
  // at the end is dropped.
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size() && bytes.size() < max; i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes.push_back(char(high * 16 + low));
  }
  return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIEVNet

void TNodRessIEVNet::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEVNet, kIconIEPoint, kTextVNetLabel);
}

// An empty name means that the table has none for this index, and the parent class is asked.
TNodName TNodRessIEVNet::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIEProcessClass::PropertyName(index);
}

// One constant table serves all points of the class. Rows made with PropByHand describe only
// storage and access: their pins are declared one by one in Action, while the display kind is
// declared from its row.
const TPropTable<TNodRessIEVNet>& TNodRessIEVNet::Props() {
  using T = TNodRessIEVNet;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Text(PropByHand(kIEPropInput), &T::input_, kVNetTextMax),
      P::Short({kVNetPropVNKind, &TNodPropVirtualShort::StaticClass, kPropFlagsStored, 0},
               &T::vn_kind_)
          .Then(&T::SpriteShowChanged)
          .Named("VNKind"),
      P::Text(PropByHand(kVNetPropOutput), &T::output_, kVNetTextMax),
      P::Text(PropByHand(kVNetPropVNStatus), &T::status_, kVNetTextMax),
      P::Text(PropByHand(kVNetPropVNCode), &T::code_, 1).WrittenBy(&T::WriteCode),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// Goes through SetCode so that a written code notifies and updates the sprite as a reported one
// does. An empty text becomes a blank, and of a longer text the first letter counts.
bool TNodRessIEVNet::WriteCode(TNodRessIEVNet& point, int32_t, const TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  point.SetCode(text.empty() ? ' ' : text[0]);
  return true;
}

// The options are set before the parent handles the creation, and the pins and flags after it.
// Other actions go to the parent and end there.
void TNodRessIEVNet::Action(int action) {
  if (action == kActCreate) {
    // No journal events of its own; the witness follows the code at once.
    SetOptions(uint16_t(Options() | kRessOptNoJrnl | kRessOptNoWitnessDelays));
  }
  TNodRessIEProcessClass::Action(action);
  if (action != kActCreate) return;
  SetPointFlags(0);
  SetPageFlags(kIEPageNoExportKind);
  // Kept as a typed pointer because Cycle reads this pin every time; ChildRemoved clears it when
  // the pin goes.
  in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
      this, kIEPropInLink, TNodPropIOInString::StaticClass(), kTextIEInLink, true, true, 6));
  NodDeclarePin(this, kIEPropInput, TNodPropIOOutVirtualString::StaticClass(), kTextIEInput, false,
                true, 18);
  Props().Declare(*this, kVNetPropVNKind);
  const TNodClass& out = TNodPropIOOutVirtualString::StaticClass();
  NodDeclarePin(this, kVNetPropOutput, out, kTextIEOutput, true, true, 6);
  NodDeclarePinNamed(this, kVNetPropVNStatus, out, "VNStatus", false, true, 8);
  NodDeclarePinNamed(this, kVNetPropVNCode, out, "VNCode", false, true, 10);
  SetActivationTextId(kTextVNetWitness);
  NodSetPinState(this, kRessPropFault, false, true, 13);
  NodSetPinState(this, kRessPropSynchro, false, true, 15);
}

// Without this, in_link_ would point to a removed pin. Its users test it for null.
void TNodRessIEVNet::ChildRemoved(TNod* child) {
  TNodRessIEProcessClass::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

bool TNodRessIEVNet::GetProperty(int32_t index, TVODRecord& rec) {
  // The result is optional: empty means that the index is not in the table. A served false is a
  // final answer and does not go on to the parent.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::GetProperty(index, rec);
}

bool TNodRessIEVNet::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::SetProperty(index, rec);
}

// The letter 'P' and the small letters do not raise the witness, although StoreImportText gives
// 'P', 'a' and 'p' the value 1 just as it does 'A'.
bool TNodRessIEVNet::CodeRaisesWitness() const {
  const char c = VNCode();
  return c == '+' || c == '-' || c == 'A';
}

// Without the input pin the cycle ends after the parent's part, and the witness input is not set
// either.
void TNodRessIEVNet::Cycle() {
  TNodRessIEProcessClass::Cycle();
  if (in_link_ == nullptr) return;
  if (Exports()) {
    // Cut before the comparison, since input_ holds the cut text: a longer text would otherwise
    // differ in every cycle and be exported each time.
    const std::string text = Cut(in_link_->AsText(), kVNetTextMax);
    // An empty pin leaves the last text in place. The same text again, even after an empty spell,
    // requests no new export.
    if (!text.empty() && text != input_) {
      StoreString(kIEPropInput, text, input_, kVNetTextMax);
      RequestExport();
    }
  }
  // Derived anew from the code in each cycle, which is how a code written through the property
  // reaches the witness.
  SetWitnessInput(CodeRaisesWitness());
}

std::string TNodRessIEVNet::GetCaption() const {
  std::string caption = TNodRessIEProcessClass::GetCaption();
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // The prefix needs an address of the site-network kind, a registered point and the folder's
  // setting; otherwise the plain caption stands. Number 4 is padded to three places after the "R",
  // and the whole is cut to 63 characters.
  auto* address = NodCast<TNodPropIEAddressVN>(AddressProperty());
  if (folder == nullptr || address == nullptr || !folder->IsRegistered(this) ||
      !folder->ChildBoolean(kRessFolderPropVNLibRess))
    return caption;
  return Cut("R" + IntToTextPadded(address->Number(), 3) + " " + caption, kPointCaptionMax);
}

std::string TNodRessIEVNet::ValueText() {
  TCaretArgs tags;
  // StatusValueText fills just the first three entries, so the others are cleared beforehand.
  ClearCaretArgs(tags);
  StatusValueText(tags);
  // With no status text configured, "^1" shows the remote status as it came.
  return ExpandCaretText(HyperStatus().empty() ? std::string_view("^1") : HyperStatus(), tags);
}

// Entry 0 is ^1, so the order must agree with the legend in SetStatusTags. With code "+" and
// output "12", the text "^3 (^2)" gives "12 (+)".
void TNodRessIEVNet::StatusValueText(TCaretArgs& tags) {
  tags[0] = status_;
  tags[1] = std::string(1, VNCode());
  tags[2] = output_;
}

void TNodRessIEVNet::SetStatusTags(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteTextRow("^1", GetLangText(kTextVNetTagStatus));
  html.WriteTextRow("^2", GetLangText(kTextVNetTagCode));
  html.WriteTextRow("^3", GetLangText(kTextIEValueOutput));
  html.WriteTextRow("^T", GetLangText(kTextVNetTagTab));
}

// Writes to the input pin and not to the output: the next Cycle finds the new text there and
// requests the export. A linked pin is left to its source.
void TNodRessIEVNet::WriteOutputText(bool raw, std::string_view text) {
  if (raw || in_link_ == nullptr || in_link_->IsLinked()) return;
  TVODRecord rec;
  MakeValueString(rec, text);
  in_link_->SetValue(rec);
}

// Booleans and numbers take the text path too, so status and output are filled by the same rules
// whatever type arrives.
bool TNodRessIEVNet::StoreImportBool(bool value, uint16_t number) {
  return StoreImportText(BoolText(value), number);
}

bool TNodRessIEVNet::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportText(std::to_string(value), number);
}

bool TNodRessIEVNet::StoreImportReal(double value, uint16_t number) {
  return StoreImportText(FloatToTextTrimDot(value), number);
}

// Fills the status with the whole text and derives the output from it. "Temp: 21" gives "21"; with
// several colons the last one counts, so "12:30:05" gives "05".
bool TNodRessIEVNet::StoreImportText(std::string_view text, uint16_t number) {
  // When the parent refuses the import, status and output keep their former values.
  if (!TNodRessIEProcessClass::StoreImportText(text, number)) return false;
  StoreString(kVNetPropVNStatus, Cut(text, kVNetTextMax), status_, kVNetTextMax);
  // The value: the last ":"-separated part, else by the code.
  std::string value;
  const size_t colon = status_.rfind(':');
  if (colon != std::string::npos) value = StrTrim(std::string_view(status_).substr(colon + 1));
  // Also reached when nothing follows the colon, so "Door:" takes its value from the code.
  if (value.empty()) {
    const char c = VNCode();
    if (c == '.') {
      value = "0";
    } else if (c == 'A' || c == 'P' || c == 'a' || c == 'p') {
      value = "1";
    } else {
      const std::string_view s = status_;
      // For the other codes the last 8 characters count. "Level", six blanks and "12.5" make 15
      // characters; the last 8 are four blanks and "12.5", trimmed to "12.5". The size test keeps
      // the unsigned subtraction from wrapping on a shorter status.
      value = StrTrim(s.substr(s.size() > 8 ? s.size() - 8 : 0));
    }
  }
  StoreString(kVNetPropOutput, Cut(value, kVNetTextMax), output_, kVNetTextMax);
  return true;
}

bool TNodRessIEVNet::ExportText(std::string& value, uint16_t& number) {
  // The parent supplies the pending state and the number; its value is replaced by the text that
  // Cycle stored.
  const bool pending = TNodRessIEProcessClass::ExportText(value, number);
  value = input_;
  return pending;
}

bool TNodRessIEVNet::ImportRequestKind(uint8_t& kind) const {
  kind = kVNRequestRead;
  return true;
}

bool TNodRessIEVNet::ExportRequestKind(uint8_t& kind) const {
  kind = kVNRequestWrite;
  return true;
}

void TNodRessIEVNet::SetCode(char letter) {
  // An unchanged letter causes no notification. While code_ is still empty, even a blank passes
  // and is stored.
  if (!code_.empty() && code_[0] == letter) return;
  code_ = std::string(1, letter);
  NotifyChildChange(kVNetPropVNCode);
  // For display kinds other than 0, 100 and 200 the letter picks the sprite's class, so a new
  // letter may call for another sprite.
  SpriteShowChanged();
}

void TNodRessIEVNet::SetStatus(std::string_view text) {
  const std::string next = Cut(text, kVNetTextMax);
  if (StrSameText(next, status_)) return;
  status_ = next;
  NotifyChildChange(kVNetPropVNStatus);
}

// The status is updated even when the letter stays the same; the witness is set only on a new
// letter, and with the event's own time converted to UTC. Going from '.' to 'A' raises it at that
// time, and a second 'A' changes just the text.
void TNodRessIEVNet::ApplyEvent(uint32_t local_time, char letter, std::string_view text) {
  SetStatus(text);
  if (VNCode() == letter) return;
  // Must come before the next line, because CodeRaisesWitness reads the stored code.
  SetCode(letter);
  SetWitnessInputAt(CodeRaisesWitness(), uint32_t(LocalToUTC(int32_t(local_time))));
}

void TNodRessIEVNet::HtmlPageTabs(TRessPage& page) {
  TNodRessIEProcessClass::HtmlPageTabs(page);
  if (page.UserLevel() >= kUserLevelAdministrator)
    page.Html.WriteTabId(kTextVNetSimulation, this, kVNetSecSimulation, 0, {});
}

void TNodRessIEVNet::HtmlPageSection(TRessPage& page) {
  TNodRessIEProcessClass::HtmlPageSection(page);
  if (page.UserLevel() < kUserLevelInstaller) return;
  // The choice of a display kind is drawn only for a point that has a sprite.
  if (page.Section() == kIESecParameters && SpriteChild() != nullptr) {
    SpriteKindRows(page);
    return;
  }
  if (page.Section() != kVNetSecSimulation) return;
  THTMLBuffer& html = page.Html;
  // The rows below name their properties by index alone, so the page must first know whose they
  // are.
  html.PageNode = this;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextVNetForcing);
  html.WritePropInputRowId(kTextIEOutput, kVNetPropOutput, 16);
  html.WritePropInputRowId(kTextVNetTagStatus, kVNetPropVNStatus, 16);
  html.WritePropInputRowId(kTextVNetTagCode, kVNetPropVNCode, 2);
  html.EndTable();
}

// Builds the choice as value=name parts separated by "|", with "#" before the current one. For
// kind 100 that is "0=", "#100=" and "200=", each with its name. A kind outside the three values
// gets no mark.
void TNodRessIEVNet::SpriteKindRows(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const std::string names = Lang(kTextVNetKinds);
  // The order must follow the names in the dictionary text, which are picked by position.
  static constexpr int16_t kValues[] = {0, 100, 200};
  std::string choice;
  for (size_t i = 0; i < std::size(kValues); ++i) {
    if (!choice.empty()) choice += '|';
    if (kValues[i] == vn_kind_) choice += '#';
    choice += std::to_string(kValues[i]) + "=" + StrField(names, int(i) + 1, '|');
  }
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextVNetDisplayKind);
  html.WriteChoiceRow(Lang(kTextVNetSprite), choice, PropertyNode(kVNetPropVNKind), 0);
  html.EndTable();
}

// ---------------------------------------------------------------------------
// TNodRessVNR

void TNodRessVNR::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessVNR, kIconIEPoint, kTextVNetLabel);
}

// The bytes are kept raw and shown as hex digits. The slot is a template argument because each
// table row takes a plain function and the function has to know its slot.
template <size_t I>
bool TNodRessVNR::GetBytes(TNodRessVNR& point, TVODRecord& rec) {
  MakeValueString(rec, BytesToHexText(point.bytes_[I], false));
  return true;
}

// Decoding stops at the first pair that is not hex, so a faulty text stores the part before it and
// the write still succeeds. At most 31 bytes, or 62 digits, are taken.
template <size_t I>
bool TNodRessVNR::SetBytes(TNodRessVNR& point, int32_t, const TVODRecord& rec) {
  point.bytes_[I] = HexBytes(ValueAsText(rec), kRegisterMax);
  return true;
}

const TPropTable<TNodRessVNR>& TNodRessVNR::Props() {
  using namespace virtual_prop_classes;
  using T = TNodRessVNR;
  using P = TProps<T>;
  // The three byte properties must keep consecutive indexes: StoreReply reaches them by adding the
  // slot to the first.
  static constexpr P::Row kRows[] = {
      P::Long({kVNRPropRegister1, kVLong, kPropFlagsStored, 0}, &T::reg1_).Named("Register1"),
      P::Long({kVNRPropRegister2, kVLong, kPropFlagsStored, 0}, &T::reg2_).Named("Register2"),
      P::Computed({kVNRPropBytes1, kVString, kPropFlagsStored, 0}, &T::GetBytes<0>,
                  &T::SetBytes<0>)
          .Named("Bytes1"),
      P::Computed({kVNRPropBytes1 + 1, kVString, kPropFlagsStored, 0}, &T::GetBytes<1>,
                  &T::SetBytes<1>)
          .Named("Bytes2"),
      P::Computed({kVNRPropBytes1 + 2, kVString, kPropFlagsStored, 0}, &T::GetBytes<2>,
                  &T::SetBytes<2>)
          .Named("Bytes3"),
      P::Text({kVNRPropText, kVString, kPropFlagsStored, 0}, &T::reg_text_, kRegisterMax)
          .Named("RegisterText"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessVNR::Action(int action) {
  TNodRessIEVNet::Action(action);
  // The parent has created its own pins by now; this declares the whole table, as no row here is
  // made by hand.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodRessVNR::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIEVNet::PropertyName(index);
}

bool TNodRessVNR::GetProperty(int32_t index, TVODRecord& rec) {
  // The register table comes first, then the parent's table, then the parent's own base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEVNet::GetProperty(index, rec);
}

bool TNodRessVNR::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEVNet::SetProperty(index, rec);
}

bool TNodRessVNR::ImportRequestKind(uint8_t& kind) const {
  kind = kVNRequestRegRead;
  return true;
}

bool TNodRessVNR::ExportRequestKind(uint8_t& kind) const {
  // A first register of 0 means that there is nothing to address, so no write request is made.
  if (reg1_ == 0) return false;
  kind = kVNRequestRegWrite;
  return true;
}

// Field 1 must be "R=" and field 2 is skipped; 3 and 4 are the numbers, the byte blocks start at
// 5, and 8 is the text. With "12", "5" and "4142" in fields 3 to 5, First is 12, Second is 5 and
// the first block is "AB". A refused line leaves out untouched.
bool VNReadRegisters(std::string_view line, TVNRegisters& out) {
  const std::vector<std::string_view> f = TabFields(line, 8);
  if (f.empty() || f[0] != "R=") return false;
  // Counts from 1. A field beyond the end of a short line reads as empty and is not an error.
  auto field = [&](size_t n) { return n <= f.size() ? f[n - 1] : std::string_view(); };
  out.First = TextToIntLoose(field(3));
  out.Second = TextToIntLoose(field(4));
  for (size_t i = 0; i < out.Bytes.size(); ++i) out.Bytes[i] = HexBytes(field(5 + i), kRegisterMax);
  out.Text = Cut(field(8), kRegisterMax);
  return true;
}

bool TNodRessVNR::StoreReply(std::string_view line, uint16_t number) {
  // Done before the line is read, so that an unusable reply also ends the request.
  ImportDone(number);
  TVNRegisters r;
  if (!VNReadRegisters(line, r)) return false;
  StoreLong(kVNRPropRegister1, r.First, reg1_);
  StoreLong(kVNRPropRegister2, r.Second, reg2_);
  for (size_t i = 0; i < bytes_.size(); ++i)
    StoreString(kVNRPropBytes1 + int32_t(i), r.Bytes[i], bytes_[i], kRegisterMax);
  StoreString(kVNRPropText, r.Text, reg_text_, kRegisterMax);
  // Called once, after all the registers are stored, so that it sees the reply as a whole.
  RegistersChanged();
  return true;
}

// ---------------------------------------------------------------------------
// TNodRessCmdVidUZ

void TNodRessCmdVidUZ::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessCmdVidUZ, kIconIEPoint, kTextCmdVidUZLabel);
}

TNodName TNodRessCmdVidUZ::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessImportExport_::PropertyName(index);
}

const TPropTable<TNodRessCmdVidUZ>& TNodRessCmdVidUZ::Props() {
  using T = TNodRessCmdVidUZ;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Text(PropByHand(kIEPropInput), &T::input_, kCommandMax),
      P::Text(PropByHand(kCmdPropOutput), &T::output_, kCommandMax),
      // An empty separator is the bar.
      P::Text({kCmdPropSeparator, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::separator_, 1)
          .WrittenBy([](T& point, int32_t index, const TVODRecord& rec) {
            // An empty text is replaced by the bar and a longer one cut to its first character, so
            // separator_ keeps one character for CommandPayload to replace.
            const std::string text = ValueAsText(rec);
            TVODRecord stored;
            MakeValueString(stored, text.empty() ? std::string("|") : text.substr(0, 1));
            point.PutStringTrunc(index, stored, point.separator_, 1);
            return true;
          })
          .Named("Separator"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessCmdVidUZ::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptNoJrnl | kRessOptNoWitnessDelays));
    // Holds just while the parent creates the point; the flags are set back to 0 below.
    SetPointFlags(kIEPointDoExport);
  }
  TNodRessImportExport_::Action(action);
  if (action != kActCreate) return;
  in_link_ = NodCast<TNodPropIOInString>(NodDeclarePin(
      this, kIEPropInLink, TNodPropIOInString::StaticClass(), kTextIEInLink, true, true, 6));
  NodDeclarePin(this, kIEPropInput, TNodPropIOOutVirtualString::StaticClass(), kTextIEInput, false,
                true, 18);
  NodDeclarePin(this, kCmdPropOutput, TNodPropIOOutVirtualString::StaticClass(), kTextIEOutput,
                true, true, 6);
  Props().Declare(*this, kCmdPropSeparator);
  separator_ = "|";
  SetPointFlags(0);
  SetPageFlags(uint8_t(kIEPageNoModeBlock | kIEPageNoAddress));
  // Both directions are needed: the command goes out and its reply comes back into the output.
  SetKind(kIEKindBoth);
}

void TNodRessCmdVidUZ::ChildRemoved(TNod* child) {
  TNodRessImportExport_::ChildRemoved(child);
  if (child == in_link_) in_link_ = nullptr;
}

bool TNodRessCmdVidUZ::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessCmdVidUZ::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessCmdVidUZ::Cycle() {
  TNodRessImportExport_::Cycle();
  if (in_link_ == nullptr || !Exports()) return;
  // Cut to the stored length first, so that a command that is too long does not look new in every
  // cycle.
  const std::string text = Cut(in_link_->AsText(), kCommandMax);
  // A command goes out when its text changes. Sending "A", then an empty text, then "A" again
  // makes one request, since input_ still holds the first "A".
  if (text.empty() || text == input_) return;
  StoreString(kIEPropInput, text, input_, kCommandMax);
  RequestExport();
}

// Splits at the bar whatever separator is configured, because StoreCommandReply puts bars into the
// stored reply.
void TNodRessCmdVidUZ::StatusValueText(TCaretArgs& tags) {
  for (int n = 0; n < kFieldCount; ++n) tags[size_t(n)] = StrField(output_, n + 1, '|');
}

std::string TNodRessCmdVidUZ::ValueText() {
  if (HyperStatus().empty()) return output_;
  return ExpandStatus();
}

void TNodRessCmdVidUZ::SetStatusTags(TRessPage& page) {
  const std::string field = Lang(kTextCmdField);
  for (int n = 1; n <= kFieldCount; ++n)
    page.Html.WriteTextRow("^" + std::to_string(n), field + " " + std::to_string(n));
}

void TNodRessCmdVidUZ::HtmlPageSection(TRessPage& page) {
  TNodRessImportExport_::HtmlPageSection(page);
  if (page.Section() != kIESecParameters || page.UserLevel() < kUserLevelInstaller) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(kLabelWidth, 0);
  html.WritePropInputRowId(kTextCmdSeparator, kCmdPropSeparator, 2);
  html.EndTable();
}

bool TNodRessCmdVidUZ::StoreImportBool(bool value, uint16_t number) {
  return StoreImportText(BoolText(value), number);
}

bool TNodRessCmdVidUZ::StoreImportInt(int32_t value, uint16_t number) {
  return StoreImportText(std::to_string(value), number);
}

bool TNodRessCmdVidUZ::StoreImportReal(double value, uint16_t number) {
  return StoreImportText(FloatToTextTrimDot(value), number);
}

bool TNodRessCmdVidUZ::StoreImportText(std::string_view text, uint16_t number) {
  // When the parent refuses, the last reply stays in the output.
  if (!TNodRessImportExport_::StoreImportText(text, number)) return false;
  StoreString(kCmdPropOutput, Cut(text, kCommandMax), output_, kCommandMax);
  return true;
}

std::string TNodRessCmdVidUZ::ImportValueText() {
  // A point set to export alone has no imported value to show.
  return Kind() == kIEKindExport ? std::string() : output_;
}

bool TNodRessCmdVidUZ::ExportText(std::string& value, uint16_t& number) {
  const bool pending = TNodRessImportExport_::ExportText(value, number);
  // Gives the text as entered, with its separators; CommandPayload makes the form with TABs.
  value = input_;
  return pending;
}

bool TNodRessCmdVidUZ::ExportRequestKind(uint8_t& kind) const {
  kind = kVNRequestCommand;
  return true;
}

// Works on a copy, so input_ stays comparable with the pin's text in Cycle. With the bar as
// separator, "READ|5" becomes READ, a TAB and 5.
std::string TNodRessCmdVidUZ::CommandPayload() const {
  std::string payload = input_;
  std::replace(payload.begin(), payload.end(), Separator(), kFieldTab);
  return payload;
}

// Turns the TABs into bars whatever separator the command uses: OK, a TAB and 12 is stored as
// "OK|12", and ^2 then shows 12. A bar already in the reply splits a field as well.
bool TNodRessCmdVidUZ::StoreCommandReply(std::string_view line, uint16_t number) {
  std::string text(line);
  std::replace(text.begin(), text.end(), kFieldTab, '|');
  return StoreImportText(text, number);
}
