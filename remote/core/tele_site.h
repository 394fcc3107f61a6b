// Telegestion sites: remote stations that speak the station-to-station
// protocols, reached over a local connection or by a call.
//
// - TNodRessIESiteTele: the import/export site with the remote station's
//   identity (its SiteCaption: callers are matched with it), log-in,
//   password, station kind and telephone number;
// - TNodRessIESiteVN (622): a station of the site network, reached with
//   VidUZ; its identity is kept trimmed to 15 characters;
// - TNodRessIESiteTeleVOPImport: the base of the sites fed by VOP imports;
//   its identity is kept trimmed to 63 characters;
// - TNodRessIESiteVOP (621) and TNodRessIESiteQuorV (656).
//
// The password is a secret: its property reads empty on pages and exports
// and its editor is write-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kTeleSitePropIdentity = 47,
  kTeleSitePropKind = 48,
  kTeleSitePropLogin = 49,
  kTeleSitePropPSW = 50,
  kTeleSitePropPhoneNumber = 58,
  kVNSitePropReference = 80,
};

inline constexpr int32_t kClassIdRessIESiteVOP = 621;
inline constexpr int32_t kClassIdRessIESiteVN = 622;
inline constexpr int32_t kClassIdRessIESiteQuorV = 656;

// Station kinds (the dictionary's list of station types).
inline constexpr int32_t kTeleKindMax = 14;
inline constexpr int32_t kTeleKindQuorV = 5;

class TNodRessIESiteTele : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteTele)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // The identity: what a peer's identity is compared with.
  std::string SiteCaption() const override { return identity_; }
  // Stores the text (63 characters) when it differs; classes normalise it.
  virtual void SetIdentity(std::string_view text);
  void SetPSW(std::string_view text);
  void SetKind(int32_t kind);
  void SetLogin(std::string_view text);

  const std::string& Identity() const { return identity_; }
  const std::string& Login() const { return login_; }
  const std::string& PSW() const { return psw_; }
  const std::string& PhoneNumber() const { return phone_; }
  int8_t Kind() const { return kind_; }

 protected:
  TNodRessIESiteTele() = default;
  void StoreIdentity(std::string_view text, size_t length);

 private:
  static const TPropTable<TNodRessIESiteTele>& Props();

  std::string identity_;
  std::string login_;
  std::string psw_;
  std::string phone_;
  int8_t kind_ = 0;
};

class TNodRessIESiteVN : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TNodRessIESiteVN)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Trimmed, then 15 characters.
  void SetIdentity(std::string_view text) override;

 protected:
  TNodRessIESiteVN() = default;

 private:
  static const TPropTable<TNodRessIESiteVN>& Props();

  std::string reference_ = "?";
};

class TNodRessIESiteTeleVOPImport : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TNodRessIESiteTeleVOPImport)

 public:
  static void Describe(TNodDescriptor& d);
  // Trimmed, then 63 characters.
  void SetIdentity(std::string_view text) override;

 protected:
  TNodRessIESiteTeleVOPImport() = default;
};

class TNodRessIESiteVOP : public TNodRessIESiteTeleVOPImport {
  BRIXY_NOD_CLASS(TNodRessIESiteVOP)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIESiteVOP() = default;
};

class TNodRessIESiteQuorV : public TNodRessIESiteTeleVOPImport {
  BRIXY_NOD_CLASS(TNodRessIESiteQuorV)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodRessIESiteQuorV() = default;
};

// Sites made for stations that identify themselves, in the resource folder
// under the next free resource name, with the identity as their title; nil
// without a resource folder. A connection given becomes the site's
// Connexion (property 44).
TNodRessIESiteVN* CreateVNSite(std::string_view identity, int32_t peer_kind);
TNodRessIESiteVOP* CreateVOPSite(std::string_view identity, TNod* connection);
TNodRessIESiteQuorV* CreateQuorVSite(std::string_view identity, TNod* connection);
