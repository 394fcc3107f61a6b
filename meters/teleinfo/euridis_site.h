// Electricity meter sites: import/export sites that each stand for one meter
// or data concentrator of the French distribution network.
//
// TNodRessIEEuridisXXX is their common base (never made itself): the meter
// type (EKind, 46) and tariff option (OptTarif, 47) of the catalogue
// (meter_catalogue.h), the error count (pin 48 "Error") and its clearing
// input (pin 49 "ClearError"). The installer ticks the variables to read;
// each ticked variable is one import point "VAR" + index on three digits,
// a text, real or integer point by the variable's kind.
//
// TNodPropIEAddressEuridisXXX: a point's address, the variable index (its
// property 1 "VarNum", what the structure file keeps); what
// the variable reads (label, fields, kind, unit) comes from the catalogue
// by the site's meter type. A site's type and option are changed only while
// it has no points, so the two stay in step.
//
// TNodRessIECptEuridisTIC (682): a meter whose tele-information frames a
// reader hands over (TicDecodeIntoSite); it keeps the count of failed frames
// in a row, the third counting one error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "meters/teleinfo/meter_catalogue.h"
#include "meters/teleinfo/tic_decode.h"
#include "meters/teleinfo/variable_address.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessIEEuridisXXX;

class TNodPropIEAddressEuridisXXX : public TNodPropIEAddressVariable {
  BRIXY_NOD_CLASS(TNodPropIEAddressEuridisXXX)

 public:
  static void Describe(TNodDescriptor& d);
  // "Variable du compteur" and its rows, read-only (teleinfo_pages.cpp).
  void HtmlAddressSection(TRessPage& page) override;

  // The catalogue row of the variable; nil without a site.
  const TMeterVariable* Row() const;
  const std::string& Timestamp() const { return timestamp_; }
  void SetTimestamp(std::string_view stamp) { timestamp_ = std::string(stamp.substr(0, 15)); }
  TNodRessIEEuridisXXX* Site() const;

 protected:
  TNodPropIEAddressEuridisXXX() = default;
  int VariableCount() const override;

 private:
  std::string timestamp_;
};

// The address of tele-information points: the label and timestamp rows too.
class TNodPropIEAddressCptEuridisTIC : public TNodPropIEAddressEuridisXXX {
  BRIXY_NOD_CLASS(TNodPropIEAddressCptEuridisTIC)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlAddressSection(TRessPage& page) override;

 protected:
  TNodPropIEAddressCptEuridisTIC() = default;
};

inline constexpr int32_t kEuridisErrorMax = 2000000000;

class TNodRessIEEuridisXXX : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIEEuridisXXX)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressEuridisXXX::StaticClass(); }

  // ---- Pages (teleinfo_pages.cpp) -------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  int MeterTypeIndex() const { return meter_type_; }
  int TariffOption() const { return option_; }
  uint8_t Group() const { return group_; }
  int32_t ErrorCount() const { return error_count_; }

  // Whether the variable is offered under the site's type and option.
  bool VariableAllowed(int index) const;
  // Makes (or, with remove, deletes) the point of the variable.
  void SetVariableSelected(int index, bool remove);
  // The point "VAR" + index on three digits; nil when absent.
  TNodRessImportExport_* VariablePoint(int index) const;
  // Every allowed variable gets its point ("Select all").
  void SelectAll();
  // Every import point goes ("Unselect all").
  void UnselectAll();
  bool HasPoints() const;
  // One more error, announced.
  void CountError();

 protected:
  TNodRessIEEuridisXXX() = default;
  void SetMeter(uint8_t group, int type, int option);
  // After the tariff option changed (the PME-PMI meter's periods follow).
  virtual void OnOptionChanged() {}
  // Rows a class adds to the meter section of its parameters.
  virtual void HtmlSiteRows(TRessPage& page) { (void)page; }
  // Section 13's meter rows, for the concrete classes' pages.
  void HtmlMeterSection(TRessPage& page);
  void HtmlVariablesSection(TRessPage& page);
  void HtmlAddressRows(TRessPage& page, const TNodPropIEAddressEuridisXXX& address, bool tic);
  friend class TNodPropIEAddressEuridisXXX;
  friend class TNodPropIEAddressCptEuridisTIC;

 private:
  void OnTypeChanged();
  static bool WriteOption(TNodRessIEEuridisXXX& site, int32_t index, const TVODRecord& rec);

  int8_t meter_type_ = 0;
  int8_t option_ = 0;
  int32_t error_count_ = 0;
  uint8_t group_ = kMeterGroupTeleinfo;

  static const TPropTable<TNodRessIEEuridisXXX>& Props();
};

class TNodRessIECptEuridisTIC : public TNodRessIEEuridisXXX {
  BRIXY_NOD_CLASS(TNodRessIECptEuridisTIC)

 public:
  // Boolean, class id 682, label "Site Télé-Info Client TAVEL", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressCptEuridisTIC::StaticClass(); }

  TTicFailureCount& Failures() { return failures_; }
  // What a PME-PMI meter adds to the frames (pmepmi_site.h).
  virtual bool IsPmePmi() const { return false; }
  virtual bool HasPeriodFolder() const { return false; }
  virtual void StorePeriod(uint8_t period, const TTicEnergies& energies) {
    (void)period;
    (void)energies;
  }

 protected:
  TNodRessIECptEuridisTIC() = default;

 private:
  TTicFailureCount failures_;
};

// TNodRessIECptEuridisBUS (683): a meter or concentrator read on request
// over Euridis by the meter-reading module that hosts it (types 6 to 11):
// its 12-character bus address (property 50) and its reading period in
// seconds (property 51, 60 at creation); every period each point is asked
// for a new import, which the module serves.
inline constexpr size_t kEuridisAddressMax = 12;
inline constexpr int32_t kEuridisDefaultFrequence = 60;

class TNodRessIECptEuridisBUS : public TNodRessIEEuridisXXX {
  BRIXY_NOD_CLASS(TNodRessIECptEuridisBUS)

 public:
  // Boolean, class id 683, label "Site EURIDIS TAVEL".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;

  const std::string& Address() const { return address_; }
  int32_t Frequence() const { return frequence_; }
  TTicFailureCount& Failures() { return failures_; }

 protected:
  TNodRessIECptEuridisBUS() = default;
  void HtmlSiteRows(TRessPage& page) override;

 private:
  void OnFrequenceChanged();

  std::string address_;
  int32_t frequence_ = kEuridisDefaultFrequence;
  int32_t next_read_ = 0;
  TTicFailureCount failures_;

  static const TPropTable<TNodRessIECptEuridisBUS>& Props();
};

// Decodes one frame into the site's points, and for a PME-PMI site its
// period and energies; the site's bookkeeping follows (an exchange when
// decoded, else a failure, the third in a row counting one error).
bool TicDecodeIntoSite(TNodRessIECptEuridisTIC& site, std::string_view frame);
