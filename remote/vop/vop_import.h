// TNodVOPImport (class id 427, the process node's fixed child "VOPImport"):
// the station's subscription service, where the publications of other
// stations arrive (a VOP WriteValue of a BLOB on the path "VOPImport").
// Each push text (vop_push_text.h, read by vop_import_lines.h) names its
// station in its header; the import finds that station's VOP site, or
// makes one, and applies each line:
//   "SITE"  the site's title, status text and clock (TakeRemoteStatus),
//           "BuildBegin"/"BuildEnd" driving the site's build;
//   E, J    journal events: on a VOP site with VOPEvtEnable, the event
//           point of the object in the site's "Events" folder; E records
//           the event in the local journal with the site and origin;
//   T       a trace sample into the site's import trace block of that name;
//   V       a value into the site's point of that address (made when the
//           site builds its points), and on to the publications that route
//           received values.
//
// Who may push. Older stations took a push from anyone, made a site for
// every new identity and let the first pusher set the credentials of a
// site that had none. Here:
//   - a push is taken only from a session logged in as a user who may
//     change the import (its EditLevel), or from a peer whose identity is on
//     the import's AllowList (1; names separated by ";", letter case
//     ignored) and who pushes under that same identity; anything else is
//     refused with status 3;
//   - a new identity gets a site only while CreateSites (2, on when made)
//     is set and fewer than SiteMax (3, 64 when made) VOP sites exist;
//   - a site with a log-in or password takes only pushes whose header
//     credentials match (user letter case ignored, password exact); a site
//     with neither keeps the credentials a push offers aside, for an
//     installer to adopt on the site's page (tele_site.h).
//
// The session's point exchanges come back here too: ImportValue and
// ExchangeStatus by the point's path, NextPoint for the next point a
// site's Synchro asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "remote/vop/vop_push_receiver.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

class TATAction;
class TNodRessIESiteTeleVOPImport;
class TNodRessImportExport_;
struct TVOPImportLine;

inline constexpr int32_t kClassIdVOPImport = 427;
enum : int32_t {
  kImportPropAllowList = 1,
  kImportPropCreateSites = 2,
  kImportPropSiteMax = 3,
};
inline constexpr int32_t kImportSiteMaxDefault = 64;
inline constexpr size_t kImportAllowListMax = 1023;

class TNodVOPImport : public TNodFolder, public TVOPPushReceiver {
  BRIXY_NOD_CLASS(TNodVOPImport)

 public:
  static void Describe(TNodDescriptor& d);
  // The station's import; nil when none exists.
  static TNodVOPImport* Instance();

  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The "Subscription" page (vop_import_pages.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  // The session's push: the access rules above, then ReceiveExport.
  uint8_t ReceivePush(const TVOPPushFrom& from, const TVODRecord& record) override;
  // Applies a push text; the VOP status to answer (0 taken, 3 refused).
  // The connection and session may be nil.
  uint8_t ReceiveExport(TNod* connection, TNetSocket* session, const TVODRecord& value);
  // The same for the remote-management action that called the station
  // (nil: none): it makes no site, and each kind of line moves its marks
  // (0 events, 2 traces, 4 values; "BuildEnd" ends them all).
  uint8_t ApplyExport(TNod* connection, TNetSocket* session, TATAction* action,
                      const TVODRecord& value);

  // The next point of the site's subtree (depth first, from the cursor)
  // whose Synchro is set; at most five others are looked at per call. The
  // cursor runs from 1 and returns to 0 past the last point.
  TNodRessImportExport_* NextPoint(TNodRessIESiteTeleVOPImport* site, int32_t& cursor);
  // The peer's answer to the session's exchange of the point at path.
  void ExchangeStatus(std::string_view path, uint8_t status, bool import_side, uint16_t number);
  void ImportValue(std::string_view path, const TVODRecord& rec, uint16_t number);

  // The first VOP import site whose caption is the key (letter case
  // ignored); nil when none.
  static TNodRessIESiteTeleVOPImport* FindSiteByCaption(std::string_view key);
  static int32_t SiteCount();
  bool Admits(const TVOPPushFrom& from, std::string_view site_key) const;
  const std::string& LastSite() const { return last_site_; }
  bool CreatesSites() const { return create_sites_; }

 protected:
  TNodVOPImport() = default;

 private:
  static const TPropTable<TNodVOPImport>& Props();
  TNodRessImportExport_* PointAt(std::string_view path) const;
  bool OnAllowList(std::string_view identity) const;

  std::string last_site_;
  std::string allow_list_;
  bool create_sites_ = true;
  int32_t site_max_ = kImportSiteMaxDefault;
};

void RegisterVOPImportClass();
