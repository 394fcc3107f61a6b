// Sites of the site network: remote stations that this station questions
// with VidUZ as a client (identity, resources and their states, journal,
// traces). TNodRessIESiteVN (622) is the telegestion site (tele_site.h)
// whose connection and agent speak VidUZ; its points (vn_points.h) are
// addressed on the remote station by resource number through
// TNodPropIEAddressVN.
//
// - TNodRessIEDORLELWan (667): a device of the DORLE family, reached on its
//   own serial ports and the LAN; no telephone block, no Call pin;
// - TNodRessIEBSelvo (685): a concentrator whose journal carries the
//   events of other stations (the journal item makes a site for each).
//
// ---- What the VidUZ items use -------------------------------------------------
//
//   - the settings they read: Reference (the station's release, whose last
//     "."-separated part is the version they test), JrnlDir, MultiM,
//     MaxReadRess (the most resources one state scan asks), Correlation,
//     LastEventDate (where the journal item starts);
//   - PointByAddress(number): the point that mirrors remote resource
//     `number`, the first of the subtree depth first, never a raw command
//     point. Points are indexed by address: the index is rebuilt after the
//     tree's structure or an address changed, so a build that places a
//     thousand replies does not walk the subtree a thousand times;
//   - SetLastEventDate after each event taken.
//
// Sites made for stations that identify themselves (CreateSiteVN) get no
// built-in password: the installer sets one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "remote/core/tele_site.h"

class TNodNet;
class TNodRessImportExport_;

enum : int32_t {
  kVNSitePropReference = 80,
  kVNSitePropJrnlDir = 81,
  kVNSitePropMultiM = 82,
  kVNSitePropMaxReadRess = 83,
  kVNSitePropCorrelation = 84,
  kVNSitePropLastEventDate = 85,
  kVNSitePropKeyboardType = 86,
};

enum : int32_t {
  kVNAddressPropAddress = 1,
  kVNAddressPropCmdActif = 2,
};

inline constexpr int32_t kClassIdRessIESiteVN = 622;
inline constexpr int32_t kClassIdRessIEDORLELWan = 667;
inline constexpr int32_t kClassIdRessIEBSelvo = 685;
inline constexpr int32_t kVNMaxReadRessDefault = 20;
inline constexpr int32_t kVNAddressMax = 999;

// The address of a site-network point: the remote resource number
// (0..999) and whether it is read and written with ACTIF?/ACTIF! instead of
// ETAT?/ETAT!.
class TNodPropIEAddressVN : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressVN)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override { return std::to_string(number_); }
  void SetAddressText(std::string_view text) override;
  // "VUMO-NET Site Variable" and the resource number, read-only.
  void HtmlAddressSection(TRessPage& page) override;

  int16_t Number() const { return number_; }
  void SetNumber(int32_t number);
  bool CmdActif() const { return cmd_actif_; }

 protected:
  TNodPropIEAddressVN() = default;

 private:
  static const TPropTable<TNodPropIEAddressVN>& Props();
  // The site's index of points by address no longer holds.
  void AddressMoved();

  int16_t number_ = 0;
  bool cmd_actif_ = false;
};

class TNodRessIESiteVN : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TNodRessIESiteVN)

 public:
  // Boolean, class id 622, "VUMO-NET Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressVN::StaticClass(); }
  // Trimmed, then 15 characters.
  void SetIdentity(std::string_view text) override;
  // The name this station presents to the remote one: the site's identity.
  std::string RemoteLogin() const override { return Identity(); }

  // The import/export point of the subtree whose VN address is the number
  // (the first depth first, never a raw command point); nil when none.
  TNodRessImportExport_* PointByAddress(int32_t number);
  // An address of the subtree changed: the index is rebuilt when next asked.
  void AddressesChanged() { index_valid_ = false; }
  // The index as of the last look-up; PointMade takes it back.
  uint32_t IndexStamp() const { return index_stamp_; }
  // A point the caller made below the site and gave the number after
  // PointByAddress(number) found none, with nothing else changed in the
  // tree since (stamp: IndexStamp() right after that look-up): the index
  // takes it without walking the subtree again, so that a build of n points
  // is not n walks. Anything else since then: rebuilt when next asked.
  void PointMade(TNodRessImportExport_& point, int32_t number, uint32_t stamp);
  // How often the index was built by a walk of the subtree.
  uint32_t IndexWalks() const { return index_walks_; }
  void SetLastEventDate(int32_t time);
  void SetReference(std::string_view text);

  const std::string& Reference() const { return reference_; }
  const std::string& JrnlDir() const { return jrnl_dir_; }
  bool MultiM() const { return multi_m_; }
  int16_t MaxReadRess() const { return max_read_ress_; }
  bool Correlation() const { return correlation_; }
  int32_t LastEventDate() const { return last_event_date_; }
  int16_t KeyboardType() const { return keyboard_type_; }

 protected:
  TNodRessIESiteVN() = default;
  // "Release": the station's version text.
  void HtmlSiteRows(TRessPage& page) override;
  // "Update of VNCode & VNStatus by the events".
  void HtmlCollectedRows(TRessPage& page) override;
  bool HasUndiffusedRow() const override { return true; }
  // "Multiplexed Site", "Event log Transmission", "Maximum number of
  // resources by status summary" (not for DORLE devices).
  void HtmlCommunicationRows(TRessPage& page) override;
  // The communication rows of the site network (none for DORLE devices).
  virtual bool HasNetworkRows() const { return true; }

 private:
  static const TPropTable<TNodRessIESiteVN>& Props();
  void RebuildIndex();

  std::string reference_ = "?";
  std::string jrnl_dir_;
  bool multi_m_ = false;
  int16_t max_read_ress_ = kVNMaxReadRessDefault;
  bool correlation_ = false;
  int32_t last_event_date_ = 0;
  int16_t keyboard_type_ = 0;

  std::unordered_map<int32_t, TNodRessImportExport_*> by_address_;
  uint32_t index_stamp_ = 0;
  uint32_t index_walks_ = 0;
  bool index_valid_ = false;
};

// A DORLE device: kind 7, VidUZ only, no telephone block, no Call pin.
// Its two serial ports are field-bus module ports (class 118, made through
// the class-id factory once the field bus registered it), fixed children
// "COM1" and "COM2":
// - COM1's first connection calls the device with VidUZ (protocol 2,
//   mode 1), and the site's Connexion names it;
// - COM2's first connection is a connection-to-connection bridge
//   (protocol 13, mode 1); when the LAN holds a TCP connection named
//   "Cnx_DORLE", the two name each other, and that one listens on port
//   2001 (mode 3): the LAN reaches the device on its second port.
// A port network without a connection gets one.
inline constexpr int32_t kDorleBridgePort = 2001;
inline constexpr std::string_view kDorleBridgeName = "Cnx_DORLE";

class TNodRessIEDORLELWan : public TNodRessIESiteVN {
  BRIXY_NOD_CLASS(TNodRessIEDORLELWan)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

  // The port's network (its child "Net"); nil without the port or network.
  TNodNet* PortNet(std::string_view port) const;

 protected:
  TNodRessIEDORLELWan() = default;
  bool HasNetworkRows() const override { return false; }

 private:
  void BuildLinks();
};

// A concentrator station (its journal names other stations).
class TNodRessIEBSelvo : public TNodRessIESiteVN {
  BRIXY_NOD_CLASS(TNodRessIEBSelvo)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEBSelvo() = default;
};

// A site for a station that identified itself, in the resource folder under
// the next free resource name: identity (trimmed, 15 characters), title,
// password (15 characters), station kind and Build; nil without a resource
// folder.
TNodRessIESiteVN* CreateSiteVN(std::string_view identity, std::string_view password, int32_t kind,
                               bool build);
// What the automatic configuration of a call makes: no password (an
// installer sets one), Build on.
inline TNodRessIESiteVN* CreateVNSite(std::string_view identity, int32_t kind) {
  return CreateSiteVN(identity, {}, kind, true);
}
