// The input pins of a balance's columns (class ids 86..89): an analog input
// pin that carries its column's title, limits, number format, unit and
// levels, and decides what the column writes into a row (TBilanInput).
#pragma once

#include <array>
#include <cstdint>

#include "energy/balances/balance_input.h"
#include "tree/core/prop_table.h"
#include "tree/values/pins.h"

class THTMLBuffer;

enum : int32_t {
  kBilanPinLibelle = 2,
  kBilanPinMinLimit = 3,
  kBilanPinMaxLimit = 4,
  kBilanPinDecimal = 5,
  kBilanPinDigit = 6,
  kBilanPinUnit = 7,
  kBilanPinMinLevel = 8,
  kBilanPinMaxLevel = 9,
  kBilanPinFirstPeriodValue = 10,  // 10..14: last or first value per period
};

class TNodPropIOInBilanTrack : public TNodPropIOInAnalog {
  BRIXY_NOD_CLASS(TNodPropIOInBilanTrack)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // The column's input, its value and decimals read from the pin first.
  TBilanInput& Input();
  const TBilanInput& Settings() const { return input_; }
  // The settings' rows on the balance's "Columns" tab, the pin being the
  // page's node (balance_pages.cpp).
  void HtmlSettings(THTMLBuffer& html, bool edit);

 protected:
  explicit TNodPropIOInBilanTrack(int32_t kind = kBilanInputNone) : input_(kind) {}

 private:
  static const TPropTable<TNodPropIOInBilanTrack>& Props();
  TBilanInput input_;
};

#define BRIXY_BILAN_PIN_CLASS(Name, KindValue)                 \
  class Name : public TNodPropIOInBilanTrack {                  \
    BRIXY_NOD_CLASS(Name)                                       \
                                                                \
   public:                                                      \
    static void Describe(TNodDescriptor& d);                    \
                                                                \
   protected:                                                   \
    Name() : TNodPropIOInBilanTrack(KindValue) {}               \
  };

BRIXY_BILAN_PIN_CLASS(TNodPropIOInBilanAbsolute, kBilanInputAbsolute)
BRIXY_BILAN_PIN_CLASS(TNodPropIOInBilanRelative, kBilanInputRelative)
BRIXY_BILAN_PIN_CLASS(TNodPropIOInBilanRelCum, kBilanInputRelCum)
BRIXY_BILAN_PIN_CLASS(TNodPropIOInBilanIntegral, kBilanInputIntegral)

#undef BRIXY_BILAN_PIN_CLASS

// The pin class of an input kind (86..89); nullptr for another value.
const TNodClass* BilanPinClass(int32_t kind);
