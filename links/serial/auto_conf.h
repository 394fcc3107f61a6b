// TNodProtocolAutoConf (class 520): what a connected call is for.
//
// On a call the station placed it hands the line to the session that asked
// for it. On a call that came in it identifies the caller with the escape
// dialogue (its kind, identity and application; auto_conf_parser.h), takes
// a caller that starts PPP (or answers none of six queries) for a PPP peer,
// chooses the protocol, finds (or, when allowed, creates) the remote site
// of that identity through the sites service of the layer that owns sites,
// and starts the network's own connection CnxAT with that protocol. In the
// data phase it passes received bytes to the session and hangs up after
// Tempo seconds without anything sent.
//
// Kept on purpose:
// - the station's identity answers the peer's identity question; it is not
//   used as a password (no site record gets it as PSW);
// - the sites service creates at most kAutoConfSitesMax sites for callers;
// - a data channel that is still opening is waited for a few seconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/serial/auto_conf_parser.h"
#include "links/serial/sub_protocol.h"

class TNodConnexion;

enum : int32_t {
  kAutoConfPropTempo = 3,
  kAutoConfPropAutoCreateSite = 4,
};

// Sites made for unknown callers, at most.
inline constexpr int32_t kAutoConfSitesMax = 50;

// The remote sites as the automatic configuration needs them; installed by
// the layer that owns the site classes (nil: no site is ever found).
class TAutoConfSites {
 public:
  virtual ~TAutoConfSites() = default;
  // The site of the class that the host protocol and peer kind call for,
  // whose caption is the identity (blanks trimmed, case ignored).
  virtual TNod* FindSite(uint8_t host_protocol, uint8_t peer_kind, std::string_view identity) = 0;
  virtual TNod* CreateSite(uint8_t host_protocol, uint8_t peer_kind, std::string_view identity) = 0;
  // Sites created for callers so far.
  virtual int32_t CreatedCount() const = 0;
  // Unbinds every site from the connection and binds this one to it.
  virtual void BindSite(TNod* site, TNodConnexion* connection) = 0;
};
void SetAutoConfSites(TAutoConfSites* sites);
TAutoConfSites* AutoConfSites();

class TNodProtocolAutoConf : public TNodSubProtocol {
  BRIXY_NOD_CLASS(TNodProtocolAutoConf)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void OnStart() override;
  void OnStop() override;
  void Step() override;
  void Receive(TSerial& port) override;
  std::string StatusText() const override;

  uint8_t Phase() const { return phase_; }
  uint8_t PeerKind() const { return peer_kind_; }
  const std::string& PeerIdentity() const { return identity_; }
  uint8_t HostProtocol() const { return host_protocol_; }
  uint8_t PeerApplication() const { return peer_app_; }

 protected:
  TNodProtocolAutoConf() = default;

 private:
  void Handle(const TAcResult& r);
  void Answer(std::string_view bytes);
  void Query(std::string_view bytes, bool parity);
  bool CanQuery();
  void QueryStep();
  void ChooseHost();
  void Exchange();
  void BindSite();
  void StartOutgoing();
  void EnterDataPhase();
  void DataStep();
  bool StartCnxAT(uint8_t protocol, uint8_t kind, uint8_t call_kind);
  void ResetNet(TComResult reason);
  bool TimerDue() const;
  void SetTimer(int32_t secs);

  TAutoConfParser parser_;
  bool listening_ = true;
  std::string kind_code_;
  uint8_t peer_kind_ = 0;
  std::string version_;
  std::string identity_;
  bool ppp_seen_ = false;
  uint8_t peer_app_ = 0;
  bool stop_modem_ = false;
  uint8_t host_protocol_ = 0;
  int16_t tempo_ = 120;
  int8_t auto_create_ = 0;
  int32_t timer_at_ = 0;
  uint8_t queries_ = 0;
  uint8_t phase_ = 0;
  uint8_t record_kind_ = 1;
  int32_t data_since_ = 0;
};
