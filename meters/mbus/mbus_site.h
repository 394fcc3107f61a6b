// TNodRessIESiteMBus (654): one M-Bus meter, wired or heard by a radio
// receiver, as an import/export site. Its points are made from the records
// the meter sends (one per record, named BIT/LONG/FLOAT/STRING and a
// running number) and later reads update them by record number. The site
// holds the meter's addresses and identity and the options of the
// dialogue; the driver (mbus_driver.h) serves it when its read request is
// set: at creation, every Frequence seconds on the uptime clock, and at
// each change of its Refresh input.
//
// What the driver reads and writes here is public below; a write to the
// meter of an export point carries one byte, and a value that does not fit
// a byte is refused and journaled instead of being sent cut.
//
// TNodPropIEAddressMBus: the address property of each point: the record's
// function field (as its dictionary text id), tariff, storage number,
// device unit and its number in the read (VarNum, from 1).
#pragma once

#include <cstdint>
#include <string>

#include "meters/mbus/mbus_record.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TSocketMBus;
struct TMBusRadioEntry;

class TNodPropIEAddressMBus : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressMBus)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override;
  // "M-Bus Site Variable" with its five rows, read-only (mbus_pages.cpp).
  void HtmlAddressSection(TRessPage& page) override;

  void SetFromRecord(const MBusRecord& record, int number);
  int32_t Mode() const { return mode_; }
  int32_t Tarif() const { return tarif_; }
  int32_t NumStock() const { return num_stock_; }
  int32_t Unit() const { return unit_; }
  int32_t VarNum() const { return var_num_; }

 protected:
  TNodPropIEAddressMBus() = default;

 private:
  int32_t mode_ = 0;
  int32_t tarif_ = 0;
  int32_t num_stock_ = 0;
  int32_t unit_ = 0;
  int16_t var_num_ = 0;

  static const TPropTable<TNodPropIEAddressMBus>& Props();
};

inline constexpr int16_t kMBusDefaultTempo = 5;
inline constexpr int32_t kMBusDefaultFrequence = 60;
inline constexpr size_t kMBusKeyMax = 63;
inline constexpr std::string_view kMBusDefaultKey = "C4E7A2B95F1D0B6A";

class TNodRessIESiteMBus : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteMBus)

 public:
  // Boolean, class id 654, label "M-Bus Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  const TNodClass& AddressClass() const override;

  // ---- Pages (mbus_pages.cpp) ----------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;
  // The session of the site's connection; nil when it has none.
  TSocketMBus* Session() const;

  // ---- What the driver reads and writes --------------------------------------
  int PrimAddress() const { return prim_address_; }
  uint32_t SecAddress() const { return sec_address_; }
  uint16_t Manufacturer() const { return uint16_t(manufacturer_); }
  uint8_t Medium() const { return uint8_t(medium_); }
  uint8_t Version() const { return uint8_t(version_); }
  uint16_t RadioConstr() const { return uint16_t(radio_constr_); }
  int NewPrimAddress() const { return new_prim_address_; }
  bool ForceSecMode() const { return force_sec_mode_; }
  bool ResetWanted() const { return reset_; }
  bool PresetValues() const { return preset_values_; }
  bool SendRst() const { return send_rst_; }
  bool IsRadio() const { return is_radio_; }
  double ReceiverAddr() const { return receiver_addr_; }
  int32_t Tempo() const { return tempo_ > 0 ? tempo_ : 1; }
  int32_t Frequence() const { return frequence_; }
  const std::string& KeyEncode() const { return key_; }
  bool LetterForm() const { return letter_form_; }
  int32_t LastAddress() const { return last_address_; }

  bool ReadRequested() const { return read_request_; }
  void ClearReadRequest() { read_request_ = false; }
  void RequestRead() { read_request_ = true; }
  bool InitRequested() const { return init_request_; }
  void RequestInit() { init_request_ = true; }
  void ClearInitRequest() { init_request_ = false; }
  bool RadioListRequested() const { return radio_list_request_; }
  void SetRadioListRequest(bool on) { radio_list_request_ = on; }
  bool Rebuild() const { return rebuild_; }

  void ClearReset();
  void SetPrimAddress(int address);
  void SetNewPrimAddress(int address);
  void SetSecAddress(uint32_t ident);
  void SetHeader(uint16_t manufacturer, uint8_t version, uint8_t medium);
  void SetRadioHeader(uint16_t manufacturer, uint8_t medium, uint8_t version);
  void SetStatus(uint8_t status);
  void SetAccess(uint8_t access);
  void SetLastAddress(int32_t address) { last_address_ = address; }
  void SetReceiverAddr(double value);
  // The radio meter's address as the operator reads and types it: the
  // letter form for a letter-form meter of its maker, else the 8 digits of
  // the numeric form; empty for a site that is not radio and has none.
  bool LetterAddress() const { return letter_form_ && uint16_t(manufacturer_) == 0x4C30; }
  std::string ReceiverAddrText() const;
  // A typed address, read by the site's form; the same text as shown
  // changes nothing.
  void SetReceiverAddrText(std::string_view text);
  void SetConnexionPath(std::string_view path);
  // The key a trial found: stored and the change journaled (never the key).
  void SetKeyEncode(std::string_view key);
  void ClearRebuild() { rebuild_ = false; }

  // Makes a meter of the receiver's list the site's radio meter: its
  // address, maker, medium and version; the points go (the next read makes
  // them again).
  void ChooseRadioMeter(const TMBusRadioEntry& entry);
  // Deletes every import/export point of the site.
  void DeletePoints();
  // The point a record goes to: made when create is set; else the point of
  // that VarNum (or the n-th point when the first has no VarNum).
  TNodRessImportExport_* PointForRecord(const MBusRecord& record, int number, bool create, bool writable = false);
  // A new point of the record's kind, "FLOAT001" and so on, titled with the
  // description's text in the current language.
  TNodRessImportExport_* CreatePoint(uint8_t point_kind, std::string_view description, bool writable);
  int32_t CountPoints();

 protected:
  TNodRessIESiteMBus() = default;

 private:
  void OnAddressChanged() { rebuild_ = true; }
  void StoreReceiverAddr(double value);
  // Whether a change of IsRadio is the operator's (not a saved tree or a
  // module's records read back in order).
  bool Settled();
  void OnSecAddressChanged();
  void OnRadioVersionChanged();
  void OnFrequenceChanged();
  void OnIsRadioChanged();
  void OnKeyChanged();
  void UpdateDisconnectDelay();

  int16_t prim_address_ = 0;
  uint32_t sec_address_ = 0;
  double receiver_addr_ = 0;
  int32_t manufacturer_ = 0xFFFF;
  int32_t medium_ = 255;
  int32_t version_ = 255;
  int16_t status_mb_ = 0;
  int32_t radio_constr_ = 0;
  int16_t radio_medium_ = 0;
  int16_t radio_version_ = 0;
  int32_t count_access_ = 0;
  int32_t id_ = 0;
  bool reset_ = false;
  int16_t new_prim_address_ = 251;
  bool force_sec_mode_ = false;
  int16_t tempo_ = kMBusDefaultTempo;
  int32_t frequence_ = kMBusDefaultFrequence;
  bool preset_values_ = false;
  bool is_radio_ = false;
  std::string key_{kMBusDefaultKey};
  bool send_rst_ = false;

  bool read_request_ = true;
  bool init_request_ = false;
  int32_t last_address_ = 0;
  bool letter_form_ = false;
  bool radio_list_request_ = false;
  bool rebuild_ = false;
  int32_t next_read_ = 0;

  static const TPropTable<TNodRessIESiteMBus>& Props();
};

// Stores one decoded record into the site's point number n (mbus_site.cpp):
// in create mode the point is made first and takes the record's unit.
// A writable point (a setting of a controller) is made import and export.
void MBusStoreRecord(TNodRessIESiteMBus& site, const MBusRecord& record, int number, bool create,
                     bool writable = false);
// The M-Bus site listening on a connection (through its connection alias)
// at a position (1..) of the connection's subscriber list; nil for another
// kind of subscriber.
TNodRessIESiteMBus* MBusSubscriberSite(TNod* connection, int32_t position);
// Whether no other M-Bus site listening on the site's connection uses the
// primary address.
bool MBusPrimaryAddressFree(TNodRessIESiteMBus& site, int address);
