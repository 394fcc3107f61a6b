// The sites of stations that call in: the automatic configuration of a
// modem call (links/serial/auto_conf.h) finds the telegestion site of an
// identified caller here, or has one made when it may.
//
// The class of the site follows the protocol chosen for the call: VOP
// callers have VOP sites (QuorV sites for QuorV stations), the others sites
// of the site network. A caller's identity matches a site whose identity
// equals it, blanks trimmed and letters compared without case.
//
// Sites made for callers are capped (kAutoConfSitesMax per run of the
// station), so that a stream of calls with invented identities cannot fill
// the resource folder.
#pragma once

#include <cstdint>
#include <string_view>

#include "links/serial/auto_conf.h"

class TNodRessIESiteTele;

class TCallerSites : public TAutoConfSites {
 public:
  TNod* FindSite(uint8_t host_protocol, uint8_t peer_kind, std::string_view identity) override;
  TNod* CreateSite(uint8_t host_protocol, uint8_t peer_kind, std::string_view identity) override;
  int32_t CreatedCount() const override { return created_; }
  // Empties the Connexion of every telegestion site that names the
  // connection, then points the site's at it.
  void BindSite(TNod* site, TNodConnexion* connection) override;

 private:
  int32_t created_ = 0;
};

// The class of site a call with that protocol and peer kind is bound to.
const TNodClass& CallerSiteClass(uint8_t host_protocol, uint8_t peer_kind);

// Installs the service for the automatic configuration (once, at start).
void InstallCallerSites();
