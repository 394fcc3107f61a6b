// The GSM modules of the field bus: TNodRessKelBusGSM (569: "2COM GSM" and
// "1COM GSM") and TNodRessKelBusGSMTerra (562: "GSM Terra"). A GSM modem
// sits behind one of the module's ports; the modem network there reports
// to the site (links/serial/modem_report.h) the radio level its Hayes
// dialogue reads (RadioLevel, 42, an analog output pin) and the address of
// its PPP link (HoteIP, 43, empty while the link is down), so both show on
// the module's page and can be linked.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_site.h"
#include "links/serial/modem_report.h"

enum : int32_t {
  kKelBusGSMPropRadioLevel = 42,
  kKelBusGSMPropHoteIP = 43,
};

inline constexpr int32_t kClassIdKelBusGSM = 569;
inline constexpr int32_t kClassIdKelBusGSMTerra = 562;

class TNodRessKelBusGSM : public TNodRessKelBusSite, public TModemReportSink {
  BRIXY_NOD_CLASS(TNodRessKelBusGSM)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void ModemRadioLevel(uint8_t percent) override;
  void ModemLinkAddress(std::string_view dotted) override;

  double RadioLevel() const;
  const std::string& HoteIP() const { return hote_ip_; }

 protected:
  TNodRessKelBusGSM() = default;

 private:
  std::string hote_ip_;

  static const TPropTable<TNodRessKelBusGSM>& Props();
};

class TNodRessKelBusGSMTerra : public TNodRessKelBusGSM {
  BRIXY_NOD_CLASS(TNodRessKelBusGSMTerra)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessKelBusGSMTerra() = default;
};

// The site factory's classes for the GSM entries of the catalogue.
void RegisterKelBusGSMSites();
