// The journal's answer to the event widgets of the synoptic pages: the
// event list (class 553), which draws the journal grid of its parameters,
// and the event count (class 547), which draws the number of events those
// parameters select.
//
// The widgets' parameters are children of their parameter node (the table
// of kEventWidgetParams in journal_actor.cpp). The list's column choice is
// its parameter 22 "ShowPrefJrnl" (TNodPropGridPrefJrnlAct).
//
// Changes from a widget. The grid's action links and header buttons post to
// the widget's synoptic page with the session's token; the journal acts on
// the click only when the request is a POST carrying the session's token,
// the widget takes clicks (enabled, in the view) and is modifiable, and
// the user's level and journal groups allow it, as on the journal page:
// - "EvAcq" = id: acknowledging from level 2, in the user's name and for his
//   groups, an event the widget lists for him (all events of the same
//   source when AckSameOrg is set);
// - "EvKill" = id: deleting from level 4 and the journal's edit level, an
//   event the widget lists for him;
// - element kind 4, acknowledge-all (IconAckAll set): every event the
//   widget lists for him, at once;
// - element kind 5, delete-all: every event the widget lists for him, at
//   once (never on a small screen).
// The synoptic page's argument 13 answers the widget's export: the listed
// events as a text download.
//
// Main thread only, within one request.
#pragma once

#include "web/pages/journal_pages_pref.h"

class TNod;
struct TActCallCtx;

// The journal's answer to a node-bound actor (SetJrnlActorControl).
void JournalActorControl(TNod& node, TActCallCtx& ctx);

// The event list's column preferences: the journal's, less the broadcast,
// attached-files, note, synoptic-link and site-link columns.
class TNodPropGridPrefJrnlAct : public TNodPropGridPrefJrnl {
  BRIXY_NOD_CLASS(TNodPropGridPrefJrnlAct)

 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPrefJrnl::Describe(d); }
  void Action(int action) override;

 protected:
  TNodPropGridPrefJrnlAct() = default;
};
