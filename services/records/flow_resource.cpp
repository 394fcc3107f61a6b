/*
 * Runs a resource that records into its own child table and shows the table's state on its pins.
 * Starting the resource switches the table on; after that Cycle passes the Cmd pin to the table at
 * most once per uptime second and publishes the log state, record count and last time. Count and
 * time are computed from the table when read, so Cycle has to announce their changes itself.
 * Access to the table goes through Table(), which can return null, and the callers handle that
 * case.
 */
#include "services/records/flow_resource.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "services/records/record_table.h"
#include "services/records/records_texts.h"
#include "services/records/vca_text.h"
#include "tree/values/pins.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessVCA, TNodRess)

namespace {

constexpr uint32_t kTextOnCommunicationError = 319386;  // "Quand erreur de communication"

}  // namespace

void TNodRessVCA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessVCA, kIconRess, kTextVCAFlowClass);
}

// The pins the class declares itself, with their outputs; writes go to the
// base resource.
const TPropTable<TNodRessVCA>& TNodRessVCA::Props() {
  using P = TProps<TNodRessVCA>;
  using T = TNodRessVCA;
  // Static because the property table below is built over these rows and is handed out by
  // reference.
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kFlowPropCmd)).Named("Cmd"),
      P::Computed(PropByHand(kFlowPropStepCount),
                  [](T& r, TVODRecord& rec) {
                    TNodVCA* table = r.Table();
                    // Without a table the pin reads 0 instead of failing.
                    MakeValueLong(rec, table != nullptr ? table->TopCount() : 0);
                    return true;
                  })
          .Named("StepCount"),
      P::Computed(PropByHand(kFlowPropStepTime),
                  [](T& r, TVODRecord& rec) {
                    TNodVCA* table = r.Table();
                    MakeValueString(rec,
                                    TimeToCompactText(table != nullptr ? table->LastRecordTime() : 0));
                    return true;
                  })
          .Named("StepTime"),
      P::Bool(PropByHand(kFlowPropLog), &T::log_).ReadOnly().Named("Log"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// The names declared here win; an index without one goes to the base resource.
TNodName TNodRessVCA::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

// On creation the options and the activation text are set before the base runs, so the base
// already sees them. The pins are declared after it.
void TNodRessVCA::Action(int action) {
  if (action == kActCreate) {
    SetOptions(kRessOptVCA | kRessOptVCALinkFlag);
    SetActivationTextId(kTextOnCommunicationError);
  }
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePinNamed(this, kFlowPropCmd, TNodPropIOInBoolean::StaticClass(), "Cmd", true, true,
                         2);
      NodDeclarePinNamed(this, kFlowPropStepCount, TNodPropIOOutVirtualInteger::StaticClass(),
                         "StepCount", true, true, 3);
      NodDeclarePinNamed(this, kFlowPropStepTime, TNodPropIOOutVirtualString::StaticClass(),
                         "StepTime", true, true, 4);
      NodDeclarePinNamed(this, kFlowPropLog, TNodPropIOOutVirtualDigital::StaticClass(), "Log",
                         true, true, 5);
      NodSetPinState(this, kRessPropWitness, false, true, 1);
      NodSetPinState(this, kRessPropFault, false, false, 0);
      break;
    case kActStart: {
      // The flow always keeps its table: marking it makes the "VCA" child.
      TVODRecord on;
      MakeValueBoolean(on, true);
      SetProperty(kRessPropVCAEnabled, on);
      // No uptime second equals -1, so the first Cycle after a start records at once.
      last_second_ = -1;
      break;
    }
    default:
      break;
  }
}

TNodVCA* TNodRessVCA::Table() const {
  return NodCast<TNodVCA>(VCAChild());
}

bool TNodRessVCA::GetProperty(int32_t index, TVODRecord& rec) {
  // An answer from the table is final, even when it is false. The base is asked only for an index
  // the table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

// Passes the command to the table and copies its state to the pins. Within the same uptime second
// the recording step is skipped, but the witness is still updated.
void TNodRessVCA::Cycle() {
  TNodVCA* table = Table();
  if (table == nullptr) {
    SetFault(true);
  } else if (UptimeSecs() != last_second_) {
    // At most one recording step per uptime second.
    last_second_ = UptimeSecs();
    // A missing Cmd pin counts as false, so the step still runs with recording off.
    bool run = false;
    if (auto* cmd = NodCast<TNodPropIOInBoolean>(PropertyNode(kFlowPropCmd))) run = cmd->Value();
    StoreBoolean(kFlowPropLog, table->StepRecording(run, false), log_);
    // shown_time_ and shown_count_ hold what was last announced, so listeners hear of a change
    // once and not every second.
    if (table->LastRecordTime() != shown_time_) {
      shown_time_ = table->LastRecordTime();
      NotifyChildChange(kFlowPropStepTime);
    }
    if (table->TopCount() != shown_count_) {
      shown_count_ = table->TopCount();
      NotifyChildChange(kFlowPropStepCount);
    }
    // Set after the step so that it reflects this step's result; it then holds until the next
    // second.
    SetFault(table->Error() != kVCAStatusOk);
  }
  SetWitnessInput(Fault());
}

std::string TNodRessVCA::ValueText() {
  TNodVCA* table = Table();
  // The missing table is tested first because the fault text below is read from the table.
  if (table == nullptr) return "???";
  if (Fault()) return TransferStatusText(table->Error());
  return std::string(GetLangText(kTextVCAOk));
}

void TNodRessVCA::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Width = 26;
  rec.Height = 29;
}

void TNodRessVCA::UpdateVCAInputs() {
  if (TNodVCA* table = Table()) BuildVCAInputs(*this, *table, kFlowPropFirstField);
}
