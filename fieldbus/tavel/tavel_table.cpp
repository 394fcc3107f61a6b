/*
 * Answers lookups on the module and carrier tables and converts versions and stack arrangements to
 * text, and arrangements back again. The type code is the hub: a class id is first turned into a
 * code, whose row then gives the category. Codes and carriers outside the tables get neutral
 * answers instead of errors, so callers need no range check of their own. The tables are constant,
 * and no call depends on an earlier one.
 */
#include "fieldbus/tavel/tavel_table.h"

#include <cstdio>

#include "kernel/lib/number_text.h"

namespace {

// Indexed by type code, so a row's position is its meaning and rows can't be sorted by class: code
// 19 is class 214 while code 20 is class 212. With the size fixed, a forgotten row would compile
// and leave a zeroed row at the end.
constexpr TTavelModuleRow kRows[kTavelTypeCodeCount] = {
    {0, kTavelCategoryNone, ""},
    {199, kTavelCategoryInterface, ""},
    {200, kTavelCategoryPower, "TAVEL508  Power 12/24v AC/DC"},
    {197, kTavelCategoryIO, "TAVEL505  7.0.0.0  (7 DI Free-Contact)"},
    {193, kTavelCategoryIO, "TAVEL501  4.0.0.0  (4 DI Opto.5-48v)"},
    {194, kTavelCategoryIO, "TAVEL502  0.4.0.0  (4 DO Relay)"},
    {195, kTavelCategoryIO, "TAVEL503  0.0.4.0"},
    {198, kTavelCategorySecondaryPower, "TAVEL508  Power 12/24v (Secondaire)"},
    {201, kTavelCategoryPower, "TAVEL510  Power 230v AC"},
    {202, kTavelCategoryIO, "TAVEL511  0.0.2.2"},
    {203, kTavelCategoryIO, "TAVEL512  4.0.0.0  (4 DI Opto.230v)"},
    {204, kTavelCategoryIO, "TAVEL513  0.7.0.0  (7 DO Static 5-48v)"},
    {205, kTavelCategoryIO, "TAVEL514  0.4.0.0  (4 DO Static 230v)"},
    {206, kTavelCategoryIO, "TAVEL515  EURIDIS & T\xE9" "l\xE9" "-Information Client"},
    {207, kTavelCategoryIO, "TAVEL516  4S"},
    {208, kTavelCategoryIO, "TAVEL519  6 FP"},
    {209, kTavelCategoryIO, "TAVEL520  3.2.0.0"},
    {210, kTavelCategoryIO, "TAVEL521  6S"},
    {211, kTavelCategoryPower, "TAVEL522  TAVEL Power II 230V"},
    {214, kTavelCategoryPower, "TAVEL523  TAVEL Power II 24V"},
    {212, kTavelCategoryIO, "TAVEL524  M-Bus 5 slaves"},
    {213, kTavelCategoryIO, "TAVEL525  M-Bus 30 slaves"},
    {215, kTavelCategoryIO, "TAVEL527  DALI"},
    {216, kTavelCategoryIO, "TAVEL528  M-Bus 5 slaves"},
    {217, kTavelCategoryIO, "TAVEL529  M-Bus 30 slaves"},
    {218, kTavelCategoryIO, "TAVEL903  0.0.4.0"},
    {219, kTavelCategoryIO, "TAVEL911  0.0.2.2"},
    {220, kTavelCategoryIO, "TAVEL905  7.0.0.0  (7 DI Free-Contact)"},
    {221, kTavelCategoryIO, "TAVEL913  0.7.0.0  (7 DO Static 5-48v)"},
};

// Indexed by carrier number, which doesn't follow the model numbers: carrier 5 is TAVEL307 and
// carrier 6 is TAVEL305.
constexpr std::string_view kCarrierNames[] = {
    "---",
    "TAVEL301 Marlo-BOX UC",
    "TAVEL302 Marlo-BOX Extension",
    "TAVEL303 Marlo-DIN UC",
    "TAVEL304 Marlo-DIN P9",
    "TAVEL307 Marlo-DIN P2 - 12V",
    "TAVEL305 Marlo-DIN P1",
    "TAVEL308 Marlo-DIN P4 - 12V",
    "TAVEL306 Marlo-DIN P3",
};

// Parallel to kCarrierNames. Both arrays are guarded only by kTavelCarrierMax, so raising that
// limit without extending both would read past the end.
constexpr uint8_t kCarrierPlaces[] = {9, 5, 9, 4, 9, 2, 1, 4, 3};

// The base code of a 9xx variant, 0 for any other code.
uint8_t VariantBase(uint8_t code) {
  switch (code) {
    case 25:
      return 6;
    case 26:
      return 9;
    case 27:
      return 3;
    case 28:
      return 11;
    default:
      return 0;
  }
}

}  // namespace

const TTavelModuleRow& TavelModuleRow(uint8_t type_code) {
  return type_code < kTavelTypeCodeCount ? kRows[type_code] : kRows[0];
}

int32_t TavelModuleClassId(uint8_t type_code) {
  return TavelModuleRow(type_code).ClassId;
}

uint8_t TavelModuleCategory(uint8_t type_code) {
  return TavelModuleRow(type_code).Category;
}

uint8_t TavelTypeCodeOfClass(int32_t class_id) {
  if (class_id == 0) return 0;
  // A linear scan is needed because class ids are not in order; class 211, for example, is found
  // at code 18.
  for (uint8_t code = 0; code < kTavelTypeCodeCount; ++code) {
    if (kRows[code].ClassId == class_id) return code;
  }
  return 0;
}

uint8_t TavelCategoryOfClass(int32_t class_id) {
  // A class without a row becomes code 0, whose row gives kTavelCategoryNone.
  return TavelModuleCategory(TavelTypeCodeOfClass(class_id));
}

bool TavelCarrierKnown(uint8_t carrier) {
  return carrier <= kTavelCarrierMax;
}

std::string_view TavelCarrierName(uint8_t carrier) {
  return TavelCarrierKnown(carrier) ? kCarrierNames[carrier] : std::string_view("???");
}

uint8_t TavelCarrierPlaces(uint8_t carrier) {
  return TavelCarrierKnown(carrier) ? kCarrierPlaces[carrier] : 9;
}

std::string TavelVersionText(uint16_t version) {
  char digits[8];
  // Upper case matters, since the first digit is compared with 'A' and 'B' below. 0xA512 becomes
  // "v5.1.2 Alpha"; any other leading digit is dropped, so 0x1512 gives plain "v5.1.2".
  std::snprintf(digits, sizeof digits, "%04X", version);
  std::string text = "v";
  text += digits[1];
  text += '.';
  text += digits[2];
  text += '.';
  text += digits[3];
  if (digits[0] == 'A') text += " Alpha";
  if (digits[0] == 'B') text += " Beta";
  return text;
}

bool TavelModulesCompatible(uint8_t a, uint8_t b) {
  const uint8_t base_a = VariantBase(a);
  const uint8_t base_b = VariantBase(b);
  // A base of 0 means "not a variant", and without the tests against 0 an ordinary code such as 4
  // would match an empty place, code 0. For 25 and 6, base_a is 6 and equals b. Two equal codes
  // give false, so a caller has to handle identical modules itself.
  return (base_a != 0 && base_a == b) || (base_b != 0 && base_b == a);
}

bool TavelMBusPair(uint8_t a, uint8_t b) {
  // Pairs hold in either order but never across sizes: 20 with 24 is false, as is a code with
  // itself.
  return (a == 20 && b == 23) || (a == 23 && b == 20) || (a == 21 && b == 24) ||
         (a == 24 && b == 21);
}

std::string TavelModuleIdText(uint8_t type_code) {
  std::string_view id;
  // A variant and its base have different texts although TavelModulesCompatible accepts them as a
  // pair: 3 gives TAVEL7DI, 27 gives TAVEL905.
  switch (type_code) {
    case 3:
      id = "TAVEL7DI";
      break;
    case 27:
      id = "TAVEL905";
      break;
    case 11:
      id = "TAVEL7DO";
      break;
    case 28:
      id = "TAVEL913";
      break;
    case 6:
      id = "TAVEL4AI";
      break;
    case 25:
      id = "TAVEL903";
      break;
    case 9:
      id = "TAVEL2AI2AO";
      break;
    case 26:
      id = "TAVEL911";
      break;
    case 16:
      id = "TAVEL3DI2DO";
      break;
    default:
      return {};
  }
  std::string text(id);
  // The longest id has 11 characters, so this only pads; an id of more than 13 would be cut.
  text.resize(13, ' ');
  return text;
}

std::string TavelConfigText(const TTavelConfig& codes) {
  std::string text;
  for (uint8_t code : codes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", code);
    text += pair;
  }
  return text;
}

TTavelConfig TavelConfigFromText(std::string_view text) {
  TTavelConfig codes{};
  // Both digits of a pair must be present, so an odd last digit is ignored, as is text beyond the
  // tenth pair. "1B0" sets place 1 to 27 and leaves the others 0.
  for (size_t place = 0; place < codes.size() && 2 * place + 1 < text.size(); ++place) {
    const int high = HexDigitOrNegative(text[2 * place]);
    const int low = HexDigitOrNegative(text[2 * place + 1]);
    // Skips only this place: pairs are found by position, so one unreadable pair doesn't shift
    // those after it. Codes above 28 are kept as read, and TavelModuleRow later maps them to the
    // empty row.
    if (high < 0 || low < 0) continue;
    codes[place] = static_cast<uint8_t>(high * 16 + low);
  }
  return codes;
}
