// TNodVOPExport (class id 426, the process node's fixed child "VOPExport"):
// the publication folder. Its Boolean value (true when made) switches the
// routing of journal events (and, with the import, of received values) to
// the publications registered with it; the first folder made is the
// station's (Instance), until it stops.
//
// Publications register when they start and leave when they stop. Each
// journal event reaches every registered publication that runs, has
// PushJrnl set and whose Group set meets the event's groups.
//
// Older structures kept a publication's settings in the folder: 1 "List",
// 9 "WatchDog", 10 "Jrnl", 11 "IERoute" and 12 "Connexion". Written here,
// each goes to the first publication of the resources folder (one named
// "RVOPExport" is made for a non-empty list when there is none): the list
// to ItemList, the other four to PushWatchDog (46), PushJrnl (47), PushRoute
// (48) and PushCnx (53), the settings of the same meaning. (Handing them to
// properties 44..47, as older stations did, would have written PushCount,
// PushConnected, PushWatchDog and PushJrnl.) The folder's property is then
// deleted.
#pragma once

#include <string_view>
#include <vector>

#include "tree/core/node.h"
#include "tree/users/rights_set.h"
#include "tree/values/variables.h"

class TNodRessVOPExport;

inline constexpr int32_t kClassIdVOPExportFolder = 426;
enum : int32_t {
  kPubFolderPropList = 1,
  kPubFolderPropWatchDog = 9,
  kPubFolderPropJrnl = 10,
  kPubFolderPropIERoute = 11,
  kPubFolderPropConnexion = 12,
};

class TNodVOPExport : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodVOPExport)

 public:
  static void Describe(TNodDescriptor& d);
  // The station's publication folder; nil when none runs.
  static TNodVOPExport* Instance();

  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The links page of a publication (vop_links_page.h).
  void HtmlPage(THTMLBuffer& page) override;

  bool RouteEnabled() { return AsBoolean(); }
  void Register(TNodRessVOPExport* publication);
  void Unregister(TNodRessVOPExport* publication);
  const std::vector<TNodRessVOPExport*>& Publications() const { return publications_; }
  // A value received from another station (the import's V lines): every
  // running publication with PushRoute relays it (AddRouted).
  void Route(TNod* node, std::string_view value, int32_t date, uint8_t type);
  // A journal event (the journal's export line) with its groups.
  void JournalEvent(const TAttribSet& groups, std::string_view line);

 protected:
  TNodVOPExport() = default;

 private:
  TNodRessVOPExport* FirstPublication(bool make);

  std::vector<TNodRessVOPExport*> publications_;
};

void RegisterVOPPublicationFolderClass();
// The journal's side: whether events are to be handed over, and handing one.
bool VOPJournalExportEnabled();
void VOPJournalExport(std::string_view line, const uint8_t* group_bytes);
