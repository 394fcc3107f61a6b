#include "station/load_fault_report.h"

#include "kernel/lib/load_faults.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_node.h"

size_t ReportNewLoadFaults(const std::function<void(std::string_view)>& report) {
  const std::vector<TLoadFault> faults = TakeNewLoadFaults();
  for (const TLoadFault& fault : faults) {
    if (report) report(fault.Text);
    TNodJrnl* journal = TNodJrnl::Instance();
    TNod* system = SystemNode();
    if (journal == nullptr || system == nullptr) continue;
    JrnlEvent ev;
    JrnlEventClear(ev);
    ev.EventType = kJrnlSystem;
    ev.Equipment = -1;
    ev.StatusText = fault.Text;
    // The whole text when the status text cannot hold it.
    if (fault.Text.size() > ev.StatusText.Room()) {
      ev.Extra = std::string_view(fault.Text).substr(ev.StatusText.Room());
    }
    journal->AddEvent(system, ev);
  }
  return faults.size();
}
