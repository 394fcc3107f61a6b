/*
 * A 16-bit Modbus word is one point here, with sixteen digital points under it, one per bit. An
 * export requested on a bit goes up to the word, which is marked changed; the word's next Cycle
 * packs all bits into one integer and requests its export if that value was stored. A completed
 * export is passed back down to the bits. An import requested on a bit likewise becomes an import
 * of the whole word, whose value is stored as one integer.
 */
#include "drivers/modbus/modbus_word_bits.h"

#include <algorithm>

#include "drivers/modbus/modbus_ids.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "resources/ress_folder.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusMOT16B, TNodRessImportExport_)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusMOT16BDigital, TNodRessIEDigital)

namespace {

// These indices tie the pins declared in Action to the fields bound in Props, so both places must
// use the same ones.
constexpr int32_t kPropExport = 46;
constexpr int32_t kPropImport = 47;

// Highest bit first, always 16 characters: 8 gives 0000000000001000. Values outside 0..65535 are
// clamped, so -1 gives sixteen zeros and 70000 sixteen ones.
std::string BinText(int32_t value) {
  const uint32_t w = uint32_t(std::clamp<int32_t>(value, 0, 65535));
  std::string text;
  for (int bit = 15; bit >= 0; --bit) text += ((w >> bit) & 1) != 0 ? '1' : '0';
  return text;
}

}  // namespace

void TNodRessIEModBusMOT16B::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdModbusWordBits, kIconModbusPoint,
                   kTextModbusWordBitsLabel);
}

const TPropTable<TNodRessIEModBusMOT16B>& TNodRessIEModBusMOT16B::Props() {
  using P = TProps<TNodRessIEModBusMOT16B>;
  using T = TNodRessIEModBusMOT16B;
  static constexpr TPropRow<T> kRows[] = {
      P::Long(PropByHand(kPropExport), &T::export_),
      P::Long(PropByHand(kPropImport), &T::import_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEModBusMOT16B::Action(int action) {
  if (action == kActCreate) {
    // Set ahead of the base class call, so that its create step already finds these options.
    SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptNoJrnl | kRessOptOwnWitness));
  }
  TNodRessImportExport_::Action(action);
  if (action == kActCreate) {
    const TNodClass& pin = TNodPropIOOutVirtualInteger::StaticClass();
    NodDeclarePin(this, kPropExport, pin, kTextIEExport, false, true, 16);
    NodDeclarePin(this, kPropImport, pin, kTextIEImport, false, true, 10);
  }
  if (action == kActCreate || action == kActStart) {
    // The bits are made once; a loaded tree finds them by name.
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    // Slot n holds the bit named WBIT plus two digits, with property index n + 1: slot 3 is
    // WBIT03, index 4. A slot can stay null, so every user of bits_ tests it.
    for (int n = 0; n < kModbusWordBits; ++n) {
      const std::string name = "WBIT" + IntToTextPadded(n, 2);
      TNod* bit = ChildByName(name);
      if (bit == nullptr && folder != nullptr) {
        bit = folder->CreateNamedRessource(TNodRessIEModBusMOT16BDigital::StaticClass(), this,
                                           n + 1, name);
      }
      bits_[size_t(n)] = NodCast<TNodRessIEModBusMOT16BDigital>(bit);
      if (bit != nullptr) bit->SetPropertyIndex(n + 1);
      // Only a new word hands its kind down here; on a start the bits keep the kind they have.
      if (bits_[size_t(n)] != nullptr && action == kActCreate) bits_[size_t(n)]->SetKind(Kind());
    }
    // Makes the first Cycle pack the word even if no bit has asked for an export.
    bits_changed_ = true;
  }
}

void TNodRessIEModBusMOT16B::ChildRemoved(TNod* child) {
  TNodRessImportExport_::ChildRemoved(child);
  // Clears the slot, as bits_ would otherwise keep a pointer to a node that has left the word.
  for (auto& bit : bits_) {
    if (bit == child) bit = nullptr;
  }
}

bool TNodRessIEModBusMOT16B::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEModBusMOT16B::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEModBusMOT16B::Changed(TNod* node) {
  TNodRessImportExport_::Changed(node);
  // The bits follow the word's kind whenever its kind property changes.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kIEPropKind) {
    for (TNodRessIEModBusMOT16BDigital* bit : bits_) {
      if (bit != nullptr) bit->SetKind(Kind());
    }
  }
}

void TNodRessIEModBusMOT16B::Cycle() {
  TNodRessImportExport_::Cycle();
  // An import-only word returns with the mark still set, so the bits are packed once the kind
  // allows exports.
  if (!bits_changed_ || Kind() == kIEKindImport) return;
  bits_changed_ = false;
  int32_t word = 0;
  for (int n = 0; n < kModbusWordBits; ++n) {
    bool value = false;
    uint16_t number = 0;
    // A missing bit counts as 0. With only bit 3 on, the word is 1 << 3 = 8.
    if (bits_[size_t(n)] != nullptr) bits_[size_t(n)]->ExportBool(value, number);
    if (value) word |= 1 << n;
  }
  if (StoreLong(kPropExport, word, export_)) TNodRessImportExport_::RequestExport();
}

std::string TNodRessIEModBusMOT16B::ValueText16() {
  return Kind() == kIEKindExport ? std::string() : BinText(import_);
}

// Both directions are shown as "out > in" only when they differ. Entries 0, 3 and 4 fill the tags
// ^1, ^4 and ^5 that SetStatusTags writes.
void TNodRessIEModBusMOT16B::StatusValueText(TCaretArgs& tags) {
  auto grouped = [](int32_t value) {
    return WordToBinText(uint16_t(std::clamp<int32_t>(value, 0, 65535)));
  };
  const std::string out = grouped(export_);
  const std::string in = grouped(import_);
  if (Kind() == kIEKindImport) {
    tags[0] = in;
  } else if (Kind() == kIEKindExport || out == in) {
    tags[0] = out;
  } else {
    tags[0] = out + " > " + in;
  }
  if (Exports()) tags[3] = out;
  if (Imports()) tags[4] = in;
}

void TNodRessIEModBusMOT16B::SetStatusTags(TRessPage& page) {
  page.Html.WriteTextRow("^1", GetLangText(kTextIESummaryValue));
  page.Html.WriteTextRow("^4", GetLangText(kTextIEValueExport));
  page.Html.WriteTextRow("^5", GetLangText(kTextIEValueImport));
}

std::string TNodRessIEModBusMOT16B::ImportValueText() {
  return Kind() == kIEKindExport ? std::string() : std::to_string(import_);
}

std::string TNodRessIEModBusMOT16B::ExportValueText() {
  return Kind() == kIEKindImport ? std::string() : std::to_string(export_);
}

void TNodRessIEModBusMOT16B::AdjustIconRecord(TRessIconRecord& rec) {
  TNodRessImportExport_::AdjustIconRecord(rec);
  rec.Picture = IconId();
}

bool TNodRessIEModBusMOT16B::StoreImportValue(const TIEValue& value, uint16_t number) {
  // A number that ImportDone refuses leaves the stored word untouched.
  if (!ImportDone(number)) return false;
  StoreLong(kPropImport, value.AsInt(), import_);
  return true;
}

bool TNodRessIEModBusMOT16B::ExportDone(uint16_t number) {
  if (!TNodRessImportExport_::ExportDone(number)) return false;
  for (TNodRessIEModBusMOT16BDigital* bit : bits_) {
    // One write carried all the bits, and each is completed with its own change number, not the
    // word's.
    if (bit != nullptr) bit->ExportDone(bit->ExportChangeNo());
  }
  return true;
}

// ---------------------------------------------------------------------------
// TNodRessIEModBusMOT16BDigital

void TNodRessIEModBusMOT16BDigital::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdRessIEDigital, kIconModbusPoint, kTextIELabelDigital);
}

void TNodRessIEModBusMOT16BDigital::Action(int action) {
  // A bit has no Modbus address of its own; it travels inside its word.
  if (action == kActCreate) SetPointFlags(kIEPointNoAddress);
  TNodRessIEDigital::Action(action);
}

TNodRessIEModBusMOT16B* TNodRessIEModBusMOT16BDigital::Word() const {
  return NodCast<TNodRessIEModBusMOT16B>(Parent());
}

void TNodRessIEModBusMOT16BDigital::RequestImport() {
  TNodRessIEDigital::RequestImport();
  if (TNodRessIEModBusMOT16B* word = Word()) word->RequestImport();
}

void TNodRessIEModBusMOT16BDigital::RequestExport() {
  TNodRessIEDigital::RequestExport();
  if (TNodRessIEModBusMOT16B* word = Word()) {
    word->RequestExport();
    // Without this mark the next Cycle would skip packing and the word would keep its old value.
    word->MarkBitsChanged();
  }
}
