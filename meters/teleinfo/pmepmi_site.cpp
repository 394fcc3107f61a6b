/*
 * Keeps a PME-PMI meter's latest energies and spreads them over one resource per tariff period. A
 * decoded frame reaches the meter through StorePeriod, which records the period and energies and
 * raises a new-values flag; the resource of that period picks them up in its next Cycle and lowers
 * the flag. SetTariffPeriod and ChooseContract make and delete these resources in a folder under
 * the meter. The meter's tariff option decides whether the resources carry pins for produced
 * energy, and a change of option is passed on to each of them.
 */
#include "meters/teleinfo/pmepmi_site.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIECptPmePmi, TNodRessIECptEuridisTIC)
BRIXY_NOD_CLASS_DEFINE(TNodRessPTarifaire, TNodRess)

namespace {

constexpr std::string_view kFolderName = "PTariff";
constexpr std::string_view kResourcePrefix = "Tariff";
constexpr size_t kTemplateMax = 127;
constexpr int kOptionConsumption = 10;
constexpr int32_t kDateFormatCompact = 8;
// Kernel seconds 1: 2000-01-01 00:00:01, the date before any values.
constexpr int32_t kNoValuesDate = 1;
constexpr uint32_t kPictureConsumption = 3683203;
constexpr uint32_t kPictureBothWays = 3687112;

// Period p takes bit p, so bit 0 stays unused: periods 2, 3, 6 and 7 give 4 + 8 + 64 + 128 = 204.
constexpr uint32_t Periods(std::initializer_list<int> periods) {
  uint32_t bits = 0;
  for (int p : periods) bits |= 1u << p;
  return bits;
}

// Indexed by contract number. Entry 0 has no periods, which is how choosing contract 0 deletes
// them all.
constexpr uint32_t kContracts[kPmePmiContractCount] = {
    0,
    Periods({2, 3, 6, 7}),
    Periods({2, 3, 6, 7}),
    Periods({1, 2, 3, 6, 7}),
    Periods({6, 7, 9, 10}),
    Periods({1, 2, 3, 6, 7}),
    Periods({1, 2, 3, 4, 5, 6, 7, 8}),
};

// Ordered by period number less one, the first entry being period 1; this order must match the
// bits used in kContracts.
constexpr uint32_t kPeriodTexts[kTicPeriodCount] = {
    kTextPeriodP,   kTextPeriodHPH, kTextPeriodHCH, kTextPeriodHPD, kTextPeriodHCD, kTextPeriodHPE,
    kTextPeriodHCE, kTextPeriodJA,  kTextPeriodM,   kTextPeriodHH,  kTextPeriodHP,  kTextPeriodHC,
};

struct TEnergyPin {
  uint32_t name;
  int16_t position;
  bool produced;
};
// Row i describes property kPeriodPropWhIn + i and element i of the energy arrays, so the rows
// can't be reordered alone. Rows 3 to 5 are the produced energies, whose pins come and go with the
// tariff option.
constexpr TEnergyPin kEnergyPins[kTicEnergyCount] = {
    {kTextWhIn, 6, false},     {kTextVarhPosIn, 8, false},  {kTextVarhNegIn, 10, false},
    {kTextWhOut, 14, true},    {kTextVarhPosOut, 16, true}, {kTextVarhNegOut, 18, true},
    {kTextContractedPower, 22, false},
};

void DeclareEnergyPin(TNod* owner, int i) {
  NodDeclarePin(owner, kPeriodPropWhIn + i, TNodPropIOOutVirtualAnalog::StaticClass(), kEnergyPins[i].name, i == 0,
                true, kEnergyPins[i].position);
}

}  // namespace

// A number outside 0 to 6 gives an empty mask instead of a read beyond the table.
uint32_t PmePmiContractPeriods(int contract) {
  return contract >= 0 && contract < kPmePmiContractCount ? kContracts[contract] : 0;
}

// Periods count from 1 and the table from 0: period 2 reads entry 1, the HPH text.
uint32_t PmePmiPeriodTextId(int period) {
  return period >= 1 && period <= kTicPeriodCount ? kPeriodTexts[period - 1] : 0;
}

// ---------------------------------------------------------------------------
// TNodRessIECptPmePmi

void TNodRessIECptPmePmi::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPmePmiSite, kIconPmePmiSite, kTextPmePmiSiteLabel);
}

void TNodRessIECptPmePmi::Action(int action) {
  TNodRessIECptEuridisTIC::Action(action);
  if (action == kActCreate) {
    NodSetPinState(this, kEuridisPropError, false, true, 8);
    NodSetPinState(this, kRessPropFault, false, true, 10);
    SetMeter(kMeterGroupPmePmi, kMeterTypePmePmi, kOptionConsumption);
  }
  if (action == kActStart) {
    // The folder is a child node but folder_ is a bare pointer, so each start finds it again by
    // name and class. It stays null when the meter has no periods.
    folder_ = NodCast<TNodRessFolder>(ChildByNameOfClass(kFolderName, TNodRessFolder::StaticClass()));
  }
}

// Forgets the folder before the base class handles the removal, whoever asked for it, so that
// folder_ never outlives the node.
void TNodRessIECptPmePmi::ChildRemoved(TNod* child) {
  if (child == folder_) folder_ = nullptr;
  TNodRessIECptEuridisTIC::ChildRemoved(child);
}

// Children of other classes are passed over; without a folder there are no pins to adjust.
void TNodRessIECptPmePmi::OnOptionChanged() {
  if (folder_ == nullptr) return;
  for (TNod* n = folder_->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (auto* period = NodCast<TNodRessPTarifaire>(n)) period->ApplyDirectionPins();
  }
}

// Replaces the previous frame's values whole, even if no resource has taken them yet. Only the
// latest frame can therefore be picked up.
void TNodRessIECptPmePmi::StorePeriod(uint8_t period, const TTicEnergies& energies) {
  new_values_ = true;
  current_period_ = period;
  energies_ = energies;
  for (int i = 0; i < kTicEnergyCount; ++i) {
    // Clears just the meter's own copy. The present flag stays false, and Cycle relies on it to
    // leave the resource's value alone.
    if (!energies_.present[size_t(i)]) energies_.value[size_t(i)] = 0;
  }
}

// Resources are found by name, not by their stored period: period 2 is looked up as "TariffHPH".
// The name must be built as in SetTariffPeriod.
TNodRessPTarifaire* TNodRessIECptPmePmi::PeriodResource(int period) const {
  if (folder_ == nullptr) return nullptr;
  const std::string name = std::string(kResourcePrefix) + std::string(TicPeriodName(period));
  return NodCast<TNodRessPTarifaire>(folder_->ChildByNameOfClass(name, TNodRessPTarifaire::StaticClass()));
}

// Can be repeated without effect: making a period that exists leaves its resource and energies
// untouched, and removing an absent one deletes no resource. Periods outside 1 to 12 are ignored.
void TNodRessIECptPmePmi::SetTariffPeriod(int period, bool remove) {
  if (period < 1 || period > kTicPeriodCount) return;
  TNodFolderRessource* resources = TNodFolderRessource::Instance();
  if (folder_ == nullptr) {
    // Looks for an existing folder before making one, as folder_ can be null while the child is
    // there, for instance before the start action.
    folder_ = NodCast<TNodRessFolder>(ChildByNameOfClass(kFolderName, TNodRessFolder::StaticClass()));
    // Removing from a meter without periods has nothing to do.
    if (folder_ == nullptr && remove) return;
    if (folder_ == nullptr && resources != nullptr) {
      folder_ = NodCast<TNodRessFolder>(resources->GetOrCreateChild(TNodRessFolder::StaticClass(), this, kFolderName));
      if (folder_ == nullptr) return;
      folder_->SetText(GetLangText(kTextPeriods));
      folder_->MoveAmongSiblings(0);
    }
    if (folder_ == nullptr) return;
  }
  const std::string name = std::string(kResourcePrefix) + std::string(TicPeriodName(period));
  TNodRessPTarifaire* resource = PeriodResource(period);
  if (remove) {
    if (resource != nullptr) folder_->DeleteChild(resource);
    if (folder_->FirstChildOfClass(TNodRessPTarifaire::StaticClass()) == nullptr) {
      // The member is cleared before the deletion, so code reached from DeleteChild sees no folder
      // rather than one being destroyed; the local copy keeps the pointer for the call.
      TNodRessFolder* folder = folder_;
      folder_ = nullptr;
      DeleteChild(folder);
    }
    return;
  }
  if (resource != nullptr || resources == nullptr) return;
  resource = NodCast<TNodRessPTarifaire>(resources->GetOrCreateChild(TNodRessPTarifaire::StaticClass(), folder_, name));
  if (resource == nullptr) return;
  resource->SetPeriod(period);
  TVODRecord rec;
  MakeValueString(rec, GetLangText(PmePmiPeriodTextId(period)));
  resource->SetProperty(kRessPropTitle, rec);
}

// Out-of-range numbers are clamped, so 9 becomes 6 and -1 becomes 0. Periods common to the old and
// new contracts keep their resources and so their energies.
void TNodRessIECptPmePmi::ChooseContract(int contract) {
  contract_ = uint8_t(std::clamp(contract, 0, kPmePmiContractCount - 1));
  const uint32_t periods = PmePmiContractPeriods(contract_);
  // A clear bit means remove. With contract 1 the mask is 204: period 1 tests 204 & 2 = 0 and is
  // removed, period 2 tests 204 & 4 = 4 and is made.
  for (int period = 1; period <= kTicPeriodCount; ++period) SetTariffPeriod(period, (periods & (1u << period)) == 0);
}

// ---------------------------------------------------------------------------
// TNodRessPTarifaire

void TNodRessPTarifaire::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTariffPeriod, kIconTariffPeriod, kTextPeriodLabel);
}

void TNodRessPTarifaire::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    SetActivationTextId(kTextPeriodActivation);
    Props().Declare(*this, kPeriodPropKind, kPeriodPropKeyStrEtat);
    // All seven pins are declared here whatever the option; the start action then drops the
    // produced ones if the meter only consumes.
    for (int i = 0; i < kTicEnergyCount; ++i) DeclareEnergyPin(this, i);
    NodDeclarePin(this, kPeriodPropDateExchange, TNodPropIOOutVirtualString::StaticClass(), kTextDateExchange, false,
                  true, 24);
  }
  if (action == kActStart) {
    // The exchange date goes back to its starting value at each start, until a new frame is taken.
    date_ = kNoValuesDate;
    ApplyDirectionPins();
  }
}

const TPropTable<TNodRessPTarifaire>& TNodRessPTarifaire::Props() {
  using P = TProps<TNodRessPTarifaire>;
  using T = TNodRessPTarifaire;
  // The energies and the exchange date are pins, declared with the action.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kPeriodPropKind, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextIEKind},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, n.period_);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // Goes through SetPeriod so that the value is clamped and a change notified.
                    n.SetPeriod(ValueAsLong(rec));
                    return true;
                  }),
      P::Text({kPeriodPropKeyStrEtat, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextKeyStrEtat},
              &T::template_, kTemplateMax),
      P::Double(PropByHand(kPeriodPropWhIn + 0), [](T& n) -> double& { return n.energies_[0]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 1), [](T& n) -> double& { return n.energies_[1]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 2), [](T& n) -> double& { return n.energies_[2]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 3), [](T& n) -> double& { return n.energies_[3]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 4), [](T& n) -> double& { return n.energies_[4]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 5), [](T& n) -> double& { return n.energies_[5]; }),
      P::Double(PropByHand(kPeriodPropWhIn + 6), [](T& n) -> double& { return n.energies_[6]; }),
      P::Computed(PropByHand(kPeriodPropDateExchange),
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(n.date_, kDateFormatCompact));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    n.StoreLong(index, ParseSecs(ValueAsText(rec), kDateFormatCompact), n.date_);
                    return true;
                  }),
  };
  // The energy rows above are written out one by one, so a change in the number of energies must
  // stop the build until they are adapted.
  static_assert(kTicEnergyCount == 7, "one row per energy");
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessPTarifaire::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is final even when it is false; only an index it doesn't hold goes on to
  // the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessPTarifaire::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Clamps to 0 to 12, 0 being the value before a period is given. An unchanged period notifies
// nobody, and the property node may not exist yet.
void TNodRessPTarifaire::SetPeriod(int period) {
  const int8_t value = int8_t(std::clamp(period, 0, kTicPeriodCount));
  if (value == period_) return;
  period_ = value;
  if (TNod* prop = PropertyNode(kPeriodPropKind)) prop->NotifyChange();
}

// Goes up two levels, resource to folder to meter. The result is null outside such a tree, so
// callers must test it.
TNodRessIECptPmePmi* TNodRessPTarifaire::Meter() const {
  return Parent() != nullptr ? NodCast<TNodRessIECptPmePmi>(Parent()->Parent()) : nullptr;
}

// Can be called at any time, since it only adds missing pins and deletes superfluous ones. A
// resource without a meter is treated as measuring both directions. Deleting a pin leaves the
// matching element of energies_ as it is.
void TNodRessPTarifaire::ApplyDirectionPins() {
  TNodRessIECptPmePmi* meter = Meter();
  const bool consumption_only = meter != nullptr && meter->TariffOption() == kOptionConsumption;
  for (int i = 0; i < kTicEnergyCount; ++i) {
    if (!kEnergyPins[i].produced) continue;
    TNod* pin = PropertyNode(kPeriodPropWhIn + i);
    if (consumption_only) {
      if (pin != nullptr) DeleteChild(pin);
    } else if (pin == nullptr) {
      NodDeclarePin(this, kPeriodPropWhIn + i, TNodPropIOOutVirtualAnalog::StaticClass(), kEnergyPins[i].name, true,
                    true, kEnergyPins[i].position);
    }
  }
}

void TNodRessPTarifaire::Cycle() {
  TNodRessIECptPmePmi* meter = Meter();
  if (meter == nullptr) return;
  const bool current = meter->CurrentPeriod() == uint8_t(period_);
  // The witness is updated on every cycle, before the test for new values, so it also drops when
  // the meter moves to another period.
  SetWitnessInput(current);
  if (!current || !meter->NewValues()) return;
  meter->ClearNewValues();
  StoreLong(kPeriodPropDateExchange, meter->DateExchange(), date_);
  const TTicEnergies& energies = meter->Energies();
  for (int i = 0; i < kTicEnergyCount; ++i) {
    // Absent energies are skipped because the meter holds 0 for them, which would overwrite the
    // last index.
    if (energies.present[size_t(i)]) StoreDouble(kPeriodPropWhIn + i, energies.value[size_t(i)], energies_[size_t(i)]);
  }
}

// Fills the template's markers from args, where marker ^n reads args[n - 1]: ^1 to ^7 are the
// energies and ^8 the activity text. For a consumption-only meter the produced energies, ^4 to ^6,
// are left as cleared.
std::string TNodRessPTarifaire::ValueText() {
  TNodRessIECptPmePmi* meter = Meter();
  const bool produced = meter == nullptr || meter->TariffOption() != kOptionConsumption;
  TCaretArgs args;
  ClearCaretArgs(args);
  for (int i = 0; i < kTicEnergyCount; ++i) {
    if (kEnergyPins[i].produced && !produced) continue;
    args[size_t(i)] = FloatToTextTrim(energies_[size_t(i)]);
  }
  const bool current = meter != nullptr && meter->CurrentPeriod() == uint8_t(period_);
  args[7] = Lang(current ? kTextPeriodActive : kTextPeriodInactive);
  return ExpandCaretText(template_, args);
}

uint32_t TNodRessPTarifaire::IconId() {
  TNodRessIECptPmePmi* meter = Meter();
  return meter != nullptr && meter->TariffOption() == kOptionConsumption ? kPictureConsumption : kPictureBothWays;
}
