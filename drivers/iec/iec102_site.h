// TNodRessIESiteIEC102 (397): one electricity meter read over
// IEC 60870-5-102 (iec102_driver.h). It holds the meter's link and ASDU
// addresses, its access code (a secret: written, never shown), the reading
// cycle, the 28 values the meter delivers and the identification of its
// configuration. ProfilChoice says which values are published: a published
// value has an output pin (property 52 + n); the others are not stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class THTMLBuffer;

inline constexpr int kIec102Values = 28;

// What a value is: its pin name, selection group, pin kind (0 digital,
// 1 integer, 2 analog), clamp and description text.
struct TIec102ValueInfo {
  const char* Name;
  uint8_t Group;
  uint8_t PinKind;
  double Low;
  double High;
  uint32_t Text;
};
const TIec102ValueInfo& Iec102ValueInfo(int n);
// The form field of value n's check box on the variables section.
std::string Iec102ChoiceKey(int n);

// The identification fields of the configuration answer (unsaved).
struct TIec102Identity {
  uint8_t Mode = 0;
  uint8_t Manufacturer = 0;
  std::string Model;
  uint8_t Software = 0;
  uint32_t Serial = 0;
  int32_t ProtocolDate = 0;
};

class TNodRessIESiteIEC102 : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteIEC102)

 public:
  // Boolean, class id 397, label "Site IEC 60870-5-102".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;

  // Pages (iec102_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The variables section's check boxes: a box posted "0" unpublishes its
  // value, any other value publishes it; values not posted stay as they are.
  void ApplyPostedChoices(THTMLBuffer& html);

  // Makes the pins of the published values, frees the others.
  void BuildPins();
  bool Published(int n) const;
  void Publish(int n, bool on);
  void PublishAll(bool on);
  // Stores value n when it is published (clamped; announced when it differs).
  void StoreValue(int n, double value);
  double Value(int n) const { return n >= 0 && n < kIec102Values ? values_[size_t(n)] : 0; }

  uint16_t LinkAddress() const { return uint16_t(link_address_); }
  uint16_t AsduAddress() const { return uint16_t(asdu_address_); }
  uint32_t AccessCode() const { return uint32_t(code_); }
  int32_t CycleRd() const { return cycle_rd_; }
  const std::string& ProfilChoice() const { return profil_; }
  TIec102Identity& Identity() { return identity_; }
  void SetBatLoad(int value);
  int BatLoad() const { return bat_load_; }

  void SetLinkAddress(int32_t address);
  void SetAsduAddress(int32_t address);
  void SetAccessCode(double code);
  void SetCycleRd(int32_t secs);

 protected:
  TNodRessIESiteIEC102() = default;

 private:
  int32_t link_address_ = 1;
  int32_t asdu_address_ = 1;
  double code_ = 1;
  int32_t cycle_rd_ = 15;
  std::string profil_ = std::string(kIec102Values, '1');
  int8_t bat_load_ = 0;
  std::array<double, kIec102Values> values_{};
  TIec102Identity identity_;

  static const TPropTable<TNodRessIESiteIEC102>& Props();
};
