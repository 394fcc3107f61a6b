// THTMLGridMBusDevice: the list of an M-Bus site's page in one of two modes.
// Scan mode: what the last primary-address scan of the site's connection
// found, addresses 0 to 250 ("Active", address, identifier, manufacturer).
// Radio mode: the meters a radio receiver heard, each with a button that
// makes it the site's radio meter by a tokened post of the page's form (the
// current one highlighted, without a button).
#pragma once

#include <cstdint>
#include <string>

#include "meters/mbus/mbus_driver.h"
#include "web/controls/grid.h"

class TNodRessIESiteMBus;

class THTMLGridMBusDevice : public THTMLGrid {
 public:
  THTMLGridMBusDevice(THTMLBuffer* page, TNodRessIESiteMBus* site, const TSocketMBus* session, bool radio);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

  // The identity a radio list entry shows: the letter form for the letter
  // family on a letter-form site, else the identifier's 8 hex digits.
  static std::string RadioIdentityText(const TMBusRadioEntry& entry, bool letter_form);

 private:
  void WriteScanRow(const TMBusScanEntry& entry);
  void WriteRadioRow(const TMBusRadioEntry& entry);

  TNodRessIESiteMBus* site_;
  const TSocketMBus* session_;
  bool radio_;
};
