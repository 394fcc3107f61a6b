/*
 * Builds the ready-made field table of a PT class and gives the texts for classes and field units.
 * FieldCatalogue clears the table, adds the default fields and then picks a builder by class.
 * Meter classes 10 to 18 expand a list of quantity and phase pairs through AppendQty, while 19 to
 * 21 spell out their fields. Both ways end in Append, which keeps the limits on table size and
 * text length.
 */
#include "services/records/field_catalogue.h"

#include <vector>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_names.h"

namespace {

// The measured quantities of the meter classes 10..18.
enum TQty : uint8_t {
  // These values index kQty, so the order here and the order of its rows must stay the same.
  kAE, kRE, kSE, kAP, kRP, kSP, kCur, kVolt, kCos, kFreq, kQtyCount,
};

struct TQtyRow {
  std::string_view Name;
  std::string_view Caption;
  // Key in the unit table; 0 for Cos_Phi, which has no unit.
  uint16_t UnitKey;
};

// Literals are split after "\xE9" where the next letter is a hex digit, as in "active", because
// the escape would otherwise swallow it.
constexpr TQtyRow kQty[kQtyCount] = {
    {"Active_Energy", "Energie Active", 108},
    {"Reactive_Energy", "Energie R\xE9" "active", 118},
    {"Apparent_Energy", "Energie Apparente", 114},
    {"Active_Power", "Puissance Active", 138},
    {"Reactive_Power", "Puissance R\xE9" "active", 146},
    {"Apparent_Power", "Puissance Apparente", 144},
    {"Current", "Intensit\xE9", 128},
    {"Voltage", "Tension", 168},
    {"Cos_Phi", "Cos Phi", 0},
    {"Frequency", "Fr\xE9quence", 25},
};

// phase 0: plain; 1..3: "_n" and " Ln"; 4: a total (" Totale").
struct TQtyUse {
  TQty Qty;
  uint8_t Phase;
  // Kind part of the unit code; class 12 sets it to 0 for its voltages.
  uint8_t UnitKind = 1;
};

constexpr uint8_t kTotal = 4;

void Append(TVCAFieldTable& table, std::string_view name, uint8_t kind, std::string_view caption,
            int32_t unit, uint8_t level, uint32_t options) {
  // A full table drops further fields silently, and the caller is not told.
  if (table.Count >= kVCAFieldMax) return;
  table.Count++;
  // Fields count from 1, so the raised count is the number of the new slot. The slot is reset
  // first, so members not set below get their defaults.
  TVCAField& f = table.Field(table.Count);
  f = TVCAField{};
  f.Name = std::string(name.substr(0, kVCANameMax));
  f.Kind = kind;
  f.Caption = std::string(caption.substr(0, kVCACaptionMax));
  f.Unit = uint32_t(unit);
  f.Level = level;
  f.Options = options;
}

// Phase 2 of kAP becomes "Active_Power_2" with the caption "Puissance Active L2". A total changes
// the caption only: kAP with kTotal is still named "Active_Power", so a class that listed a
// quantity both plain and as a total would get the same name twice.
void AppendQty(TVCAFieldTable& table, const TQtyUse& use) {
  const TQtyRow& q = kQty[use.Qty];
  std::string name(q.Name);
  std::string caption(q.Caption);
  if (use.Phase >= 1 && use.Phase <= 3) {
    name += "_" + IntToText(use.Phase);
    caption += " L" + IntToText(use.Phase);
  } else if (use.Phase == kTotal && use.Qty != kFreq) {
    caption += " Totale";
  }
  // VumEncode takes kind, function, unit key and material in this order; Active_Energy gets kind
  // 1, function 0, unit 108 and material 10.
  Append(table, name, kVCAKindDouble, caption, VumEncode(use.UnitKind, 0, q.UnitKey, 10, false), 2,
         0);
}

// The order of the list becomes the order of the fields in the table. An unlisted class gives an
// empty list.
std::vector<TQtyUse> MeterFields(int32_t ptclass) {
  std::vector<TQtyUse> out;
  auto phases = [&](std::initializer_list<TQty> qs) {
    // The phase is the outer loop, so all quantities of L1 come before those of L2. Class 11 gets
    // 9 x 3 phase fields, 7 totals and the frequency, 35 besides the default fields.
    for (uint8_t p = 1; p <= 3; ++p) {
      for (TQty q : qs) out.push_back({q, p});
    }
  };
  auto totals = [&](std::initializer_list<TQty> qs) {
    for (TQty q : qs) out.push_back({q, kTotal});
  };
  auto plain = [&](std::initializer_list<TQty> qs) {
    for (TQty q : qs) out.push_back({q, 0});
  };
  switch (ptclass) {
    case 10:
      plain({kAE, kRE, kSE, kAP, kRP, kSP, kCur, kVolt, kCos, kFreq});
      break;
    case 11:
      phases({kAE, kRE, kSE, kAP, kRP, kSP, kCur, kVolt, kCos});
      totals({kAE, kRE, kSE, kAP, kRP, kSP, kCur});
      plain({kFreq});
      break;
    case 12:
      // Only phases 1 and 3 get a voltage here; with 7 totals and the frequency that makes 10
      // fields.
      out.push_back({kVolt, 1, 0});
      out.push_back({kVolt, 3, 0});
      totals({kAE, kRE, kSE, kAP, kRP, kSP, kCur});
      plain({kFreq});
      break;
    case 13:
      plain({kAE, kRE, kAP, kRP, kCos});
      break;
    case 14:
      phases({kAE, kRE, kAP, kRP, kCos});
      totals({kAE, kRE, kAP, kRP});
      break;
    case 15:
      totals({kAE, kRE, kAP, kRP});
      break;
    case 16:
      plain({kAE, kAP});
      break;
    case 17:
      // Gives energy and power of L1, then of L2 and L3, the same order as phases() would.
      for (uint8_t p = 1; p <= 3; ++p) {
        out.push_back({kAE, p});
        out.push_back({kAP, p});
      }
      totals({kAE, kAP});
      break;
    case 18:
      totals({kAE, kAP});
      break;
    default:
      break;
  }
  return out;
}

void ProductionUnitFields(TVCAFieldTable& t) {
  // A code that carries a function but no unit, for states and commands.
  auto fn = [](uint32_t function) { return VumEncode(0, function, 0, 0, false); };
  Append(t, "RunID", kVCAKindInteger, "Phase de fonctionnement", fn(4), 0, 0);
  Append(t, "Return", kVCAKindBoolean, "Retour de marche", 0, 0, 0);
  Append(t, "Ready", kVCAKindBoolean, "Retour de pr\xE9" "chauffage", 0, 0, 0);
  Append(t, "Abort", kVCAKindBoolean, "Abandon", 0, 0, 0);
  Append(t, "Warning", kVCAKindBoolean, "Avertissement", 0, 0, 0);
  Append(t, "InstantPower", kVCAKindDouble, "Puissance instantan\xE9" "e",
         VumEncode(0, 0, 136, 0, false), 0, 8);
  Append(t, "Coupling", kVCAKindBoolean, "Couplage", 0, 0, 0);
  Append(t, "Run", kVCAKindBoolean, "Commande de marche du moteur", fn(7), 0, 0);
  Append(t, "Stop", kVCAKindBoolean, "Commande d'arr\xEAt du moteur", fn(7), 0, 0);
  Append(t, "CanPreheat", kVCAKindBoolean, "Autorisation de pr\xE9" "chauffage", fn(6), 0, 0);
  Append(t, "PowerSP", kVCAKindDouble, "Consigne de puissance", VumEncode(0, 1, 136, 0, false), 0,
         8);
  Append(t, "TotalRunTime", kVCAKindInteger, "Totalisateur de temps de marche",
         VumEncode(1, 3, 55, 0, false), 0, 0);
}

void MultiEnergyFields(TVCAFieldTable& t) {
  constexpr uint32_t kOptions = 0x6;  // bits 1 and 2
  Append(t, "Water", kVCAKindDouble, "Eau", VumEncode(1, 0, 43, 1, false), 0, kOptions);
  Append(t, "Gas", kVCAKindDouble, "Gaz", VumEncode(1, 0, 43, 8, false), 0, kOptions);
  Append(t, "Elec", kVCAKindDouble, "Electricit\xE9", VumEncode(1, 0, 105, 10, false), 0, kOptions);
}

void DistributionFields(TVCAFieldTable& t) {
  constexpr uint32_t kOptions = 0x4F;  // bits 0, 1, 2, 3 and 6
  for (int s = 1; s <= 3; ++s) {
    // Unit key 0: the series have a kind but no unit of their own.
    Append(t, "Serie" + IntToTextPadded(s, 3), kVCAKindDouble, "Serie " + IntToText(s),
           VumEncode(1, 0, 0, 0, false), 0, kOptions);
  }
}

// Indexed by class number, so the empty entries for 1 to 9 keep class 10 at its place. Raising
// kPTClassMax without adding a name here leaves an empty text at the end.
constexpr std::string_view kClassNames[kPTClassMax + 1] = {
    "Personnalisable",
    "", "", "", "", "", "", "", "", "",
    "Tout monophas\xE9",
    "Tout triphas\xE9 4 fils (\xE9toile)",
    "Tout triphas\xE9 3 fils (triangle)",
    "Actif & R\xE9" "actif monophas\xE9",
    "Actif & R\xE9" "actif triphas\xE9 4 fils (\xE9toile)",
    "Actif & R\xE9" "actif triphas\xE9 3 fils (triangle)",
    "Actif monophas\xE9",
    "Actif triphas\xE9 4 fils (\xE9toile)",
    "Actif triphas\xE9 3 fils (triangle)",
    "Unit\xE9 de production",
    "Tableau de bord Multi-\xE9nergies",
    "Tableau de bord R\xE9partition",
};

}  // namespace

bool FieldCatalogue(int32_t ptclass, TVCAFieldTable& table) {
  // Clearing comes before the class is checked, so a refused class leaves an empty table and not
  // the fields of an earlier one.
  VCAFieldTableClear(table);
  if (ptclass == 0) return true;
  if (ptclass < 10 || ptclass > kPTClassMax) return false;
  VCAFieldTableDefault(table);
  if (ptclass <= 18) {
    for (const TQtyUse& use : MeterFields(ptclass)) AppendQty(table, use);
  } else if (ptclass == 19) {
    ProductionUnitFields(table);
  } else if (ptclass == 20) {
    MultiEnergyFields(table);
  } else {
    // Only class 21 gets here after the range check; a class added above it would land here too
    // unless it gets its own branch.
    DistributionFields(table);
  }
  return true;
}

std::string PTClassText(int32_t ptclass) {
  return ptclass >= 0 && ptclass <= kPTClassMax ? std::string(kClassNames[ptclass]) : std::string();
}

std::string VCAFieldUnitText(const TVCAFieldTable& table, int n, bool with_name) {
  // Only the unit part of the code counts; kind, function and material do not affect the text.
  const VumFields parts = VumDecode(int32_t(VCAFieldUnit(table, n)));
  return VumUnitText(parts.unit, with_name);
}
