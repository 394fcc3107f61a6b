// Import/export sites: TNodRessIESite (544), the resource that stands for
// one remote device; its import/export points (ie_point.h) are its
// descendants. Drivers record each good exchange on it (ExchangeDone);
// Connected falls by itself after DisconnectDelay seconds without one.
// The "Connexion" alias (property 44) names the connection that reaches
// the site: the connection then lists the site among its subscribers.
//
// TNodPropIEAddress: the address property of a point; each protocol derives
// its own and names it through its site's AddressClass. The base class means
// "no address property".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "resources/ress_base.h"
#include "tree/core/node_props.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexion;
class TRessPage;
class THTMLBuffer;
class TNodRessImportExport_;

enum : int32_t {
  kIESitePropConnected = 35,
  kIESitePropDateExchange = 36,
  kIESitePropCountExchange = 37,
  kIESitePropNeedExport = 38,
  kIESitePropDoExport = 42,
  kIESitePropDoImport = 43,
  kIESitePropConnexion = 44,
};

// SiteFlags bits, set by a class before its create action.
enum : uint16_t {
  kIESiteNeedExport = 1u << 1,
  kIESiteDoExport = 1u << 2,
  kIESiteDoImport = 1u << 3,
};

inline constexpr int32_t kIECountMax = 999999999;

class TNodPropIEAddress : public TNodProperty {
  BRIXY_NOD_CLASS(TNodPropIEAddress)

 public:
  static void Describe(TNodDescriptor& d);
  // The address as text.
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  virtual std::string AddressText() const { return "?"; }
  virtual void SetAddressText(std::string_view text) { (void)text; }
  // Writes the address's rows on its point's page (the page's node is the
  // address while it runs).
  virtual void HtmlAddressSection(TRessPage& page) { (void)page; }

 protected:
  TNodPropIEAddress() = default;
};

class TNodRessIESite : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessIESite)

 public:
  // Boolean, class id 544, label "Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // "Connected" or "Unconnected".
  std::string ValueText() override;
  // The site's name as a peer's identity is compared with it.
  virtual std::string SiteCaption() const { return GetCaption(); }

  // The class of the points' address property; the base means none.
  virtual const TNodClass& AddressClass() const { return TNodPropIEAddress::StaticClass(); }
  // A point's Synchro changed (nil point and false at start).
  virtual void SynchroChanged(TNodRessImportExport_* point, bool flag);

  // After every good exchange: Connected, DateExchange := now, CountExchange
  // + 1 (up to 999999999).
  void ExchangeDone();
  void MarkDisconnected();
  // The installer's buttons: "Delete devalidated variables " (40) and
  // "Initialize the Statistics" (39).
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // CountExchange := 0 (not reported) and the import counts of the points
  // that are direct children.
  void ResetStatistics();
  // Frees the disabled points among the direct children, except those a
  // driver keeps (kIEPointKeep); points in sub-folders stay.
  void DeleteInvalidPoints();
  // Written after the site in the list of its connection's users.
  virtual void ExportHook(THTMLBuffer& page) { (void)page; }
  // RequestExport / RequestImport on every point of the subtree.
  void ExportAll();
  void ImportAll();
  void SetNeedExport(bool flag);

  bool Connected() const { return connected_; }
  int32_t DateExchange() const { return date_exchange_; }
  int32_t CountExchange() const { return count_exchange_; }
  bool NeedExport() const { return need_export_; }
  int32_t DisconnectDelay() const { return disconnect_delay_; }
  TNodAlias* ConnexionAlias() const { return connexion_; }
  // The connection the alias designates; nil when none.
  TNodConnexion* Connexion() const;
  // Points the alias at a connection node.
  void SetConnexion(TNod* connection);

 protected:
  TNodRessIESite() = default;
  void SetSiteFlags(uint16_t flags) { site_flags_ = flags; }

 private:
  bool connected_ = false;
  bool need_export_ = false;
  int32_t date_exchange_ = 0;
  int32_t count_exchange_ = 0;
  int32_t disconnect_delay_ = 60;
  uint16_t site_flags_ = 0;
  TNodAlias* connexion_ = nullptr;

  static const TPropTable<TNodRessIESite>& Props();
};

// Makes the connection pages write each site's ExportHook after its link.
void InstallIESiteConnexionNote();

// Every import/export point of the subtree below root, depth first.
void ForEachIEPoint(TNod* root, const std::function<void(TNodRessImportExport_*)>& f);
