// Import/export sites: TNodRessIESite (544), the resource that stands for
// one remote device or station; its import/export points (ie_point.h) are
// its descendants. TNodPropIEAddress: the address property of a point; each
// protocol derives its own and names it through its site's AddressClass
// (the base class means "no address property").
//
// ---- The driver's part, site side ---------------------------------------------
//
//   - after every good answer: ExchangeDone (Connected, DateExchange := now
//     in local time, CountExchange + 1 up to 999,999,999);
//   - when the link is lost: MarkDisconnected. Without either, Connected
//     falls by itself once DisconnectDelay seconds (60 on creation; a
//     driver sets its own with SetDisconnectDelay) pass without an exchange.
//     The delay is counted on the uptime clock, so setting the station's
//     clock or a daylight-saving change neither holds a silent site up nor
//     drops a live one; DateExchange stays local time for what is shown;
//   - a status of its own: SetStatusText (shown after the link state);
//   - a driver that learns the remote point list runs the build protocol:
//       BuildRequested? -> ResetPointList -> for each announced point: find
//       or create it, AddBuiltPoint -> FinishBuild(announced count, or 0).
//     FinishBuild with a matching count (or 0) clears Build, puts the
//     listed points in list order and frees the unlisted direct children;
//     with a wrong count nothing moves and Build stays set (built again).
//
// Synchro: the site's Synchro is set while any running point under it waits
// for an exchange. Points report each change of their own Synchro
// (SynchroChanged); the site keeps a count of its pending points, so a pass
// that settles many points costs one step per point, not a walk of the
// subtree per point.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/core/ie_point.h"
#include "resources/ress_base.h"
#include "tree/core/node_props.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexion;
class TRessPage;
class THTMLBuffer;

enum : int32_t {
  kIESitePropConnected = 35,
  kIESitePropDateExchange = 36,
  kIESitePropCountExchange = 37,
  kIESitePropNeedExport = 38,
  kIESitePropBuild = 39,
  kIESitePropBuildBySrc = 40,
  kIESitePropBuildAll = 41,
  kIESitePropDoExport = 42,
  kIESitePropDoImport = 43,
  kIESitePropConnexion = 44,
};

// SiteFlags bits, set by a class before its create action.
enum : uint16_t {
  kIESiteNeedExport = 1u << 1,
  kIESiteDoExport = 1u << 2,
  kIESiteDoImport = 1u << 3,
  kIESiteBuildBySrc = 1u << 7,
};

inline constexpr int32_t kIEDisconnectDelayDefault = 60;
inline constexpr size_t kIEStatusTextMax = 63;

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
  // Takes the posted values of its rows (the point has checked the post).
  // The page reads its commands from the same body: a reader of the body
  // puts the read position back where it found it.
  virtual void HandleAddressPost(TRessPage& page) { (void)page; }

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
  // Connected falls once DisconnectDelay has passed without an exchange.
  void Cycle() override;
  // "Connected" or "Unconnected", then " (" StatusText ")" when it has one.
  std::string ValueText() override;
  // Reflection 749: the link, the last exchange, the exchange count, the
  // fault and the synchronisation; it takes no command.
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  // The site's name as a peer's identity is compared with it.
  virtual std::string SiteCaption() const { return GetCaption(); }
  // Sets the name the remote side knows the site by; nothing here.
  virtual void SetSiteCaption(std::string_view text) { (void)text; }

  // The class of the points' address property; the base means none.
  virtual const TNodClass& AddressClass() const { return TNodPropIEAddress::StaticClass(); }
  // A point's Synchro changed (nil point and false at start, to recompute).
  virtual void SynchroChanged(TNodRessImportExport_* point, bool flag);
  // Empty hook for classes.
  virtual void ExportHook(THTMLBuffer& page) { (void)page; }

  // ---- The driver's operations ----------------------------------------------
  void ExchangeDone();
  void MarkDisconnected();
  void SetStatusText(std::string_view text);
  void SetDisconnectDelay(int32_t seconds) { disconnect_delay_ = seconds < 0 ? 0 : seconds; }
  // RequestExport / RequestImport on every point of the subtree.
  void ExportAll();
  void ImportAll();
  // Build protocol (see the header comment).
  void BuildAll();
  bool BuildRequested() const { return build_ || build_by_src_; }
  bool HasPointList() const { return point_list_ != nullptr; }
  // A class whose points must outlive every build puts them back on the list.
  virtual void ResetPointList();
  void AddBuiltPoint(TNodRessImportExport_* point);
  void FinishBuild(int32_t expected);
  // A listed point that is being freed leaves the list.
  void ForgetBuiltPoint(TNodRessImportExport_* point);
  // The first point of the subtree whose variable number is n; nil for n < 0.
  TNodRessImportExport_* PointByNumber(int32_t n);
  // The caption of the connection the alias designates; "---" without one.
  std::string ConnexionText() const;
  void SetNeedExport(bool flag);

  // ---- Pages (ie_site_pages.cpp) --------------------------------------------
  // Installers: "Delete devalidated variables " (40), "Initialize the
  // Statistics" (39), "Export all" (41), "Import all" (42).
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // CountExchange := 0 (not reported) and the import counts of the points
  // that are direct children.
  void ResetStatistics();
  // Frees the disabled points among the direct children, except those a
  // driver keeps (kIEPointKeep); points in sub-folders stay.
  void DeleteInvalidPoints();

  bool Connected() const { return connected_; }
  int32_t DateExchange() const { return date_exchange_; }
  int32_t CountExchange() const { return count_exchange_; }
  bool NeedExport() const { return need_export_; }
  bool Build() const { return build_; }
  int32_t DisconnectDelay() const { return disconnect_delay_; }
  const std::string& StatusText() const { return status_text_; }
  // Running points under the site that wait for an exchange.
  int32_t PendingPoints() const { return pending_points_; }
  TNodAlias* ConnexionAlias() const { return connexion_; }
  // The connection the alias designates; nil when none.
  TNodConnexion* Connexion() const;
  // Points the alias at a connection node.
  void SetConnexion(TNod* connection);

 protected:
  TNodRessIESite() = default;
  void SetSiteFlags(uint16_t flags) { site_flags_ = flags; }
  uint16_t SiteFlags() const { return site_flags_; }

 private:
  void MoveListedPoints(const std::vector<TNodRessImportExport_*>& list);

  bool connected_ = false;
  bool need_export_ = false;
  bool build_ = false;
  bool build_by_src_ = false;
  // No exchange since start: a site saved as connected falls at once.
  bool exchanged_ = false;
  // The witness ("If unconnected") has been set since the start: a site
  // loaded unconnected sees no change of Connected to set it from.
  bool witness_primed_ = false;
  int32_t date_exchange_ = 0;
  // The uptime of the last exchange: what DisconnectDelay is counted from.
  int32_t exchange_uptime_ = 0;
  int32_t count_exchange_ = 0;
  int32_t disconnect_delay_ = kIEDisconnectDelayDefault;
  int32_t pending_points_ = 0;
  uint16_t site_flags_ = 0;
  std::string status_text_;
  std::unique_ptr<std::vector<TNodRessImportExport_*>> point_list_;
  TNodAlias* connexion_ = nullptr;

  static const TPropTable<TNodRessIESite>& Props();
};

// Makes the connection pages write each site's ExportHook after its link.
void InstallIESiteConnexionNote();

// Every import/export point of the subtree below root, depth first.
void ForEachIEPoint(TNod* root, const std::function<void(TNodRessImportExport_*)>& f);
