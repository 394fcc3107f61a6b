// The journal printer TNodRessPrintJrnl (class id 311, "Line printer").
//
// The printer follows the journal and prints, through the text template
// HyperText, each new event that concerns its groups and passes PrintKind
// (0 all, 1 pulses and appearances, 2 those and disappearances, 3 system
// events) and, with ToDiff, only events marked for diffusion. It prints on
// the text-printer session (protocol 24) of the connection its "Connexion"
// alias names. A new printer starts after the journal's newest event;
// PrintAll rewinds to the oldest, PrintAck skips the backlog, PrintHold
// holds printing, NewPage sends a form feed.
//
// An event counts as printed only once its text has reached the printer as
// far as the link can tell (a TCP printer has acknowledged it): until then
// the cursor stays before it, so an event whose session went away, or whose
// printer ended its side meanwhile, is printed again on the next session
// instead of being lost. Nothing is written into a link still being made or
// whose printer has ended its side. Fault is on while no printer session is
// reachable, and after 30 s of a printer that takes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "resources/ress_system.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodJrnl;
class TNodPropIOInBoolean;
class TSocketTextPrinter;

class TNodRessPrintJrnl : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPrintJrnl)

 public:
  // Boolean, class id 311, icon 2303564, label "Line printer".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // "---" before the first print, else "ID:" and the last printed id.
  std::string ValueText() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  uint32_t IconId() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // The printer session the connection holds; nil when none.
  TSocketTextPrinter* PrinterSession() const;
  void RequestSample() { sample_requested_ = true; }

  int32_t Cursor() const { return cursor_; }
  int32_t LastPrinted() const { return last_printed_; }
  bool Following() const { return following_; }
  const std::string& HyperText() const { return hyper_text_; }
  int8_t PrintKind() const { return print_kind_; }

 protected:
  TNodRessPrintJrnl() = default;

 private:
  // The journal's next event for the printer, written; the delay until the
  // next step.
  uint16_t FollowStep(TNodJrnl& jrnl, TSocketTextPrinter& session);
  bool PassesKind(uint8_t type) const;
  // An event on its way is printed once the session's text was delivered;
  // one whose session went away is dropped (and printed again).
  void SettleInFlight(TSocketTextPrinter* session);

  std::string hyper_text_;
  int8_t print_kind_ = 0;
  bool to_diff_ = false;
  static const TPropTable<TNodRessPrintJrnl>& Props();
  TNodAlias* alias_ = nullptr;
  TNodPropIOInBoolean* print_all_ = nullptr;
  TNodPropIOInBoolean* print_hold_ = nullptr;
  TNodPropIOInBoolean* print_ack_ = nullptr;
  TNodPropIOInBoolean* new_page_ = nullptr;

  int32_t cursor_ = 0;
  int32_t last_printed_ = 0;
  bool following_ = false;
  bool sample_requested_ = false;
  std::string pending_text_;
  int32_t ready_timer_ = 0;
  uint16_t run_timer_ = 0xFFFF;
  int32_t in_flight_id_ = 0;
  int32_t in_flight_session_ = 0;
};
