/*
 * Looks up a caller's site in the resource tree, creates one on request and ties a site to the
 * connection of the call. FindSite filters by the class CallerSiteClass gives, while CreateSite
 * makes the same choice in its own branches, so the two must stay in step.
 */
#include "remote/core/caller_sites.h"

#include <functional>
#include <string>

#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/protocol_registry.h"
#include "remote/core/quorv_site.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "resources/ress_folder.h"
#include "tree/values/links.h"

namespace {

constexpr uint8_t kPeerKindQuorV = 5;

// Visits the tree depth first, a parent before its children. The callback must not remove or move
// nodes, because the walk goes on from the node it was given.
void ForEachTeleSite(TNod* root, const std::function<void(TNodRessIESiteTele&)>& f) {
  for (TNod* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* site = NodCast<TNodRessIESiteTele>(c)) f(*site);
    ForEachTeleSite(c, f);
  }
}

}  // namespace

const TNodClass& CallerSiteClass(uint8_t host_protocol, uint8_t peer_kind) {
  if (host_protocol == kProtocolVOP) {
    return peer_kind == kPeerKindQuorV ? TNodRessIESiteQuorV::StaticClass()
                                       : TNodRessIESiteVOP::StaticClass();
  }
  return TNodRessIESiteVN::StaticClass();
}

TNod* TCallerSites::FindSite(uint8_t host_protocol, uint8_t peer_kind, std::string_view identity) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const std::string wanted = StrTrim(identity);
  // A blank identity is refused, as it would match a site with a blank caption.
  if (folder == nullptr || wanted.empty()) return nullptr;
  const TNodClass& cls = CallerSiteClass(host_protocol, peer_kind);
  TNod* found = nullptr;
  ForEachTeleSite(folder, [&](TNodRessIESiteTele& site) {
    // The walk cannot be stopped early, so this test keeps the first match in tree order.
    if (found == nullptr && site.IsA(cls) && StrSameText(StrTrim(site.SiteCaption()), wanted))
      found = &site;
  });
  return found;
}

TNod* TCallerSites::CreateSite(uint8_t host_protocol, uint8_t peer_kind,
                               std::string_view identity) {
  // Only successful creations count, and nothing lowers the count again.
  if (created_ >= kAutoConfSitesMax || StrTrim(identity).empty()) return nullptr;
  TNod* site = nullptr;
  if (host_protocol == kProtocolVOP) {
    site = peer_kind == kPeerKindQuorV ? static_cast<TNod*>(CreateQuorVSite(identity, nullptr))
                                       : CreateVOPSite(identity, nullptr);
  } else {
    site = CreateVNSite(identity, peer_kind);
  }
  if (site != nullptr) ++created_;
  return site;
}

void TCallerSites::BindSite(TNod* site, TNodConnexion* connection) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // Without the null test, a null connection would match aliases that have no target.
  if (folder != nullptr && connection != nullptr) {
    ForEachTeleSite(folder, [&](TNodRessIESiteTele& other) {
      TNodAlias* alias = other.ConnexionAlias();
      if (&other != site && alias != nullptr && alias->Target() == connection)
        alias->SetTargetPath("");
    });
  }
  if (auto* tele = NodCast<TNodRessIESiteTele>(site)) tele->SetConnexion(connection);
}

void InstallCallerSites() {
  // Static because the pointer handed over must outlive this function.
  static TCallerSites sites;
  SetAutoConfSites(&sites);
}
