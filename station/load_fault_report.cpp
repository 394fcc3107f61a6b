/*
 * Takes the pending load faults in one batch and passes each text to the callback, then to the
 * journal.
 */
#include "station/load_fault_report.h"

#include "kernel/lib/load_faults.h"
#include "station/system_event.h"
#include "tree/system/system_node.h"

size_t ReportNewLoadFaults(const std::function<void(std::string_view)>& report) {
  const std::vector<TLoadFault> faults = TakeNewLoadFaults();
  for (const TLoadFault& fault : faults) {
    // An empty callback skips only this line; the fault is still journalled and counted.
    if (report) report(fault.Text);
    JournalSystemEvent(SystemNode(), fault.Text);
  }
  return faults.size();
}
