/*
 * Builds one system event and hands it to the journal, moving the tail of a long text into Extra.
 */
#include "station/system_event.h"

#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"

void JournalSystemEvent(TNod* source, std::string_view text) {
  TNodJrnl* journal = TNodJrnl::Instance();
  if (journal == nullptr || source == nullptr) return;
  JrnlEvent ev;
  // Cleared first, so fields not set below hold no leftovers.
  JrnlEventClear(ev);
  ev.EventType = kJrnlSystem;
  ev.Equipment = -1;
  ev.Groups = JrnlSetFull();
  ev.SourceLegend = source->GetCaption();
  ev.StatusText = text;
  if (text.size() > ev.StatusText.Room()) ev.Extra = text.substr(ev.StatusText.Room());
  journal->AddEvent(source, ev);
}
