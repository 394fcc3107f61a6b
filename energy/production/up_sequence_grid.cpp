/*
 * Shows the filled entries of a unit's plan as a two-column web grid of date and command. Fill
 * registers one row key per filled entry, and WriteRow turns a key back into the entry's position
 * to write its cells. The plan is held by reference and must outlive the grid.
 */
#include "energy/production/up_sequence_grid.h"

#include "energy/production/up_plan.h"
#include "energy/production/up_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint8_t kAlignLeft = 1;
constexpr uint32_t kTextGridDate = 167201;
constexpr uint32_t kTextPlanned = 367112;

// Rows are the entries' positions plus one (a null entry is no row).
void* RowOf(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)); }
// Entry 0 travels as key 1; a null key gives -1, which WriteRow refuses.
int EntryOf(void* row) { return static_cast<int>(reinterpret_cast<intptr_t>(row)) - 1; }

}  // namespace

THTMLGridUPSequence::THTMLGridUPSequence(THTMLBuffer* page, TNod* node, int32_t page_size,
                                         const TUPPlan& plan)
    : THTMLGrid(page, node, nullptr, page_size, true, 0, 0), plan_(plan) {
  AddColumn(-10, kAlignLeft, GetLangText(kTextGridDate), false, false, 0);
  AddColumn(-10, kAlignLeft, GetLangText(kTextPlanned), false, false, 0);
}

void THTMLGridUPSequence::Fill() {
  // Unfilled entries leave gaps in the keys: with entries 0 and 2 filled, the keys are 1 and 3.
  for (int i = 0; i < kUPPlanEntries; ++i)
    if (plan_.Entry(i).Filled()) AddRow(RowOf(i));
}

void THTMLGridUPSequence::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int i = EntryOf(row);
  if (page == nullptr || i < 0 || i >= kUPPlanEntries) return;
  const TUPEntry& e = plan_.Entry(i);
  WriteRowStart();
  // The entry's date is UTC and becomes local time only for display.
  page->WriteTextCell(FormatSecs(UTCToLocal(e.date), 2), true);
  const uint32_t text = e.command == kUPRun       ? kUPTextRun
                        : e.command == kUPStandby ? kUPTextStandby
                                                  : kUPTextStop;
  page->WriteTextCell(GetLangText(text), true);
  page->WriteMarkup("</tr>");
}
