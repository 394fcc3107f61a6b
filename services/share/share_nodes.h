// The share service's nodes: the share resource "bShare" (the HTTP client
// connection that domains take in turn, and the incoming service address
// peers post to) and the share domain resource, host of one TBShareDomain.
//
// The resource folder makes its own "bShare"; a domain links to the share
// resource above it, else to the folder's. Domains and their share find
// each other by node id, so either may be deleted first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/ress_base.h"
#include "services/share/share_domain.h"
#include "tree/core/prop_table.h"

class TNodConnexion;
class TNodConnexionTCP;
class TNetSocket;
struct TSocketEventRecord;
class TNodRessBShareDomain;

inline constexpr int32_t kClassIdBShare = 66;
inline constexpr int32_t kClassIdBShareDomain = 79;

enum : int32_t {
  kBSharePropService = 35,
  kBSharePropCnx = 36,
};

enum : int32_t {
  kBSDomPropSyncUTL = 35,
  kBSDomPropConnected = 36,
  kBSDomPropWatchDog = 37,
  kBSDomPropMinSleep = 38,
  kBSDomPropTenta = 39,
  kBSDomPropDomain = 40,
  kBSDomPropAccount = 41,
  kBSDomPropSchemaLocked = 42,
  kBSDomPropSaveSync = 43,
  kBSDomPropUTLList = 44,
  kBSDomPropRefUTL = 45,
  kBSDomPropBSUTL = 46,
  kBSDomPropBSGCEZ = 47,
  kBSDomPropBSEKey = 48,
};

class TNodRessBShare : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessBShare)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string ValueText() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  TNodConnexionTCP* Connexion() const;
  void SetConnexion(TNod* connexion);
  bool FreeFor(const TNodRessBShareDomain* domain);
  bool Acquire(TNodRessBShareDomain* domain);
  void Release(const TNodRessBShareDomain* domain);
  TNodRessBShareDomain* ActiveDomain() const;
  // The domains linked to this resource.
  void Link(TNodRessBShareDomain* domain);
  void Unlink(const TNodRessBShareDomain* domain);
  std::vector<TNodRessBShareDomain*> Domains() const;
  // The incoming service: the posted body from remote_address; the answer,
  // empty when the call is refused.
  std::string Serve(std::string_view body, uint32_t remote_address);
  std::string ServicePath() const;

 protected:
  TNodRessBShare() = default;

 private:
  int32_t active_ = 0;  // node id of the holding domain
  std::vector<int32_t> domains_;
};

// The incoming service's address: any caller reaches it; the exchange
// checks who calls (TBShareDomain::Accepts).
class TNodPropBSService : public TNodProperty {
  BRIXY_NOD_CLASS(TNodPropBSService)

 public:
  static void Describe(TNodDescriptor& d);
  int8_t ViewLevel() const override { return 0; }
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodPropBSService() = default;
};

class TNodRessBShareDomain : public TNodRess, private TBShareHost {
  BRIXY_NOD_CLASS(TNodRessBShareDomain)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string GetCaption() const override;
  std::string ValueText() override;
  bool CanCreate() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  TBShareDomain& Domain() { return domain_; }
  TNodRessBShare* Share() const;

 protected:
  TNodRessBShareDomain() : domain_(*this) {}

 private:
  static const TPropTable<TNodRessBShareDomain>& Props();
  static void HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                        TSocketEventRecord& record, int kind);
  void LinkShare();
  void WriteStatus(TRessPage& page);
  void WriteParameters(TRessPage& page);
  void WritePeers(TRessPage& page);
  bool TakePeerAddresses(TRessPage& page);

  // TBShareHost
  bool ConnectionFree() override;
  bool AcquireConnection() override;
  void ReleaseConnection() override;
  uint8_t ConnectionStatus() override;
  bool StartConnection(uint32_t address, uint16_t port) override;
  bool IsOwnAddress(uint32_t address, uint16_t port) override;
  std::string OwnStationLine(bool reference) override;
  std::string StationLabel() override;
  void FillBirth(uint32_t now, uint16_t counter, uint32_t account, TBirthRecord& out) override;
  bool HasKeys() override;
  uint16_t TestKeyChangeBits(uint16_t bits) override;
  void SetKeyChangeBits(uint16_t bits) override;
  void ClearKeyChangeBits(uint16_t bits) override;
  std::string ExportAllKeys() override;
  std::string ExportChangedPresence(uint16_t bit, std::vector<TBSKeyMark>& marks) override;
  void ClearMarkedKeys(uint16_t bit, const std::vector<TBSKeyMark>& marks) override;
  std::string SyncKeys() override;
  void ImportKeys(std::string& text, bool save_after) override;
  void ImportPresence(std::string& text) override;
  std::string ExportDefinitions(std::string_view section) override;
  bool ImportDefinitions(std::string_view section, std::string_view text) override;
  void Journal(uint8_t kind, uint32_t text_id, std::string_view suffix) override;
  void SetAlarm(bool on) override;
  void SetFault(bool on) override;
  void SetConnectedPin(bool on) override;

  TBShareDomain domain_;
  int32_t share_ = 0;  // node id of the share resource
  bool sync_in_ = false;
  bool hooked_ = false;
  std::string list_scratch_;
};

void RegisterShareClasses();
