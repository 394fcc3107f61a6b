/*
 * Runs administration commands one at a time as a sequence of numbered steps, where step 0 means
 * rest. Requests come from the input pins or the page through Queue into pending_, while PTCKind
 * moves a planned command from the exchange straight into running_ and sets step 1. Cycle then
 * calls RunStep at most once per pass of the tree. StartScript loads the steps, NextStep advances
 * through them, Fail diverts to the failure step, and Finish gives back the shared container and
 * returns to rest. RunID and the last command's code and id are published by notifying the
 * children whenever they change.
 */
#include "services/admin/admin_ress.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vz4.h"
#include "services/admin/admin_texts.h"
#include "services/codes/vep_channel.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint8_t kCallLevelAll = 4;
constexpr int kPageWidth = 835;

// Class is a pointer to the function that yields the class, not the class itself, so the tables
// can be constant expressions and the class is fetched only when a pin is declared.
struct TAdminPin {
  int32_t Index;
  const TNodClass& (*Class)();
  const char* Name;
  int16_t Position;
};

// The input pins stay disabled until an installer enables and wires them.
constexpr TAdminPin kInputPins[] = {
    {kAdminPropCmdScript, &TNodPropIOInInteger::StaticClass, "CmdScript", 6},
    {kAdminPropURLSrc, &TNodPropIOInString::StaticClass, "URLSrc", 8},
    {kAdminPropURLDest, &TNodPropIOInString::StaticClass, "URLDest", 10},
    {kAdminPropOption, &TNodPropIOInString::StaticClass, "Option", 12},
    {kAdminPropCmdTrack, &TNodPropIOInInteger::StaticClass, "CmdTrack", 14},
    {kAdminPropStart, &TNodPropIOInBoolean::StaticClass, "Start", 16},
    {kAdminPropAbort, &TNodPropIOInBoolean::StaticClass, "Abort", 18},
};

constexpr TAdminPin kOutputPins[] = {
    {kAdminPropRunID, &TNodPropIOOutVirtualInteger::StaticClass, "RunID", 8},
    {kAdminPropLastCmdScript, &TNodPropIOOutVirtualInteger::StaticClass, "LastCmdScript", 10},
};

// A pin that does not exist is passed over silently, so the callers need no check of their own.
void SetPinLong(TNod* pin, int32_t value) {
  if (pin == nullptr) return;
  TVODRecord rec;
  MakeValueLong(rec, value);
  pin->SetValue(rec);
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodRessAdmin, TNodRess)

void TNodRessAdmin::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessAdmin, kIconRess, kTextAdminLabel);
}

void RegisterAdminClasses() {
  // The exchange class is registered too, because creating the resource asks for a reflection of
  // that class.
  RegisterAdminExchangeClass();
  RegisterNodClass(TNodRessAdmin::StaticClass());
}

// The first two rows only supply values for pins that the create action declares from kOutputPins.
// LastCmdId has no such pin, so it gets its name here. The values are read straight from the
// fields; a change is announced by SetRunID and SetLast.
const TPropTable<TNodRessAdmin>& TNodRessAdmin::Props() {
  using P = TProps<TNodRessAdmin>;
  using T = TNodRessAdmin;
  using namespace virtual_prop_classes;
  // The outputs RunID and LastCmdScript are the machine's: pins declared by
  // hand, read here, written by nothing from outside (no setter).
  static constexpr TPropRow<T> kRows[] = {
      P::Computed(PropByHand(kAdminPropRunID),
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.run_id_);
                    return true;
                  }),
      P::Computed(PropByHand(kAdminPropLastCmdScript),
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.last_cmd_script_);
                    return true;
                  }),
      P::Computed({kAdminPropLastCmdId, kVLong, 0, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.last_cmd_id_);
                    return true;
                  })
          .Named("LastCmdId"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodRessAdmin::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessAdmin::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in the table and goes to the base class. A served false
  // is a final answer and does not.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessAdmin::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessAdmin::Action(int action) {
  // Set before the base class handles the creation, so that it already sees the option.
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptNoWitness));
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      for (const TAdminPin& p : kInputPins) {
        NodDeclarePinNamed(this, p.Index, p.Class(), p.Name, false, false, p.Position);
      }
      for (const TAdminPin& p : kOutputPins) {
        NodDeclarePinNamed(this, p.Index, p.Class(), p.Name, false, true, p.Position);
      }
      Props().Declare(*this);
      // The pins must have been declared by now, otherwise these defaults of 1 would be dropped
      // without notice.
      SetPinLong(PropertyNode(kAdminPropCmdScript), 1);
      SetPinLong(PropertyNode(kAdminPropCmdTrack), 1);
      // The class has to be chosen before Exchange is asked for the child of that class.
      SetPTClass(kClassIdPtcAdmin);
      if (TNodPTC_Admin* ex = Exchange()) {
        ex->SetSend(true);
        TVODRecord on;
        MakeValueBoolean(on, true);
        ex->SetValue(on);
      }
      break;
    }
    case kActStart:
      // Only a start during the loading of the tree counts as a station start. A resource added
      // later writes no start event.
      startup_ = Root() != nullptr && Root()->Loading();
      break;
    default:
      break;
  }
}

// Null when there is no reflection or it is of another class, so callers test the result.
TNodPTC_Admin* TNodRessAdmin::Exchange() const { return NodCast<TNodPTC_Admin>(PTChild()); }

bool TNodRessAdmin::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  commandable = class_id == kClassIdPtcAdmin;
  return commandable;
}

void TNodRessAdmin::CreatePTC() {
  // Nothing describes the reflection but its lines: its label stays empty.
  if (TNodPTC_Admin* ex = Exchange()) ex->MarkDescriptionChanged();
}

// Besides giving the refresh period, this is where a planned command is taken over. Both run_id_
// and step_ must be 0 for idle, since a command that has just been taken has a step but no RunID
// yet.
int32_t TNodRessAdmin::PTCKind() {
  TNodPTC_Admin* ex = Exchange();
  if (ex == nullptr) return kRessPTCRefreshSecs;
  TAdminCommand planned;
  int32_t id = 0;
  const bool idle = run_id_ == 0 && step_ == 0;
  if (ex->NextPlannedCommand(CommandKind(), last_cmd_script_, idle, id, planned, last_cmd_id_)) {
    // No second check of idle is made here, so NextPlannedCommand must return true only when idle
    // was passed as true; otherwise the running command would be overwritten.
    running_ = planned;
    command_id_ = id;
    step_ = 1;
  }
  return kRessPTCRefreshSecs;
}

void TNodRessAdmin::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Width = 36;
  rec.Height = 22;
}

void TNodRessAdmin::DefaultPageSize(int& width, int& height) {
  TNodRess::DefaultPageSize(width, height);
  width = kPageWidth;
}

std::string TNodRessAdmin::SettingsFileName() {
  THard* hard = Hard();
  if (hard == nullptr) return {};
  // The configured name wins, and the structure file's name is the default. The result is empty
  // when there is no hardware object.
  return hard->IniReadString("SYSTEM", "FILE_VZ4", hard->StructureFileName());
}

// ---------------------------------------------------------------------------
// The pins

int32_t TNodRessAdmin::PinInt(int32_t index) {
  auto* pin = NodCast<TNodPropIOInInteger>(PropertyNode(index));
  // A missing pin, or one of another class, reads as 0, which Changed takes as no command.
  return pin != nullptr ? pin->Value() : 0;
}

std::string TNodRessAdmin::PinText(int32_t index) {
  auto* pin = NodCast<TNodPropIOInString>(PropertyNode(index));
  return pin != nullptr ? pin->Value().substr(0, 255) : std::string();
}

bool TNodRessAdmin::PinBool(int32_t index) {
  auto* pin = NodCast<TNodPropIOInBoolean>(PropertyNode(index));
  return pin != nullptr && pin->Value();
}

bool TNodRessAdmin::PinLinked(int32_t index) {
  auto* pin = NodCast<TNodPropIOIn>(PropertyNode(index));
  return pin != nullptr && pin->IsLinked();
}

void TNodRessAdmin::ClearPin(int32_t index) {
  if (TNod* pin = PropertyNode(index)) {
    TVODRecord off;
    MakeValueBoolean(off, false);
    pin->SetValue(off);
  }
}

// Holds a single request: a new one replaces the one still waiting, and code 0 empties the place.
// Each text is cut to 255 bytes.
void TNodRessAdmin::Queue(int32_t code, std::string_view source, std::string_view destination,
                          std::string_view option) {
  pending_ = TAdminCommand{};
  pending_.Code = code;
  // Clamped before it is narrowed to a byte: 256 becomes 1, where a plain cast would give 0.
  pending_.Track = uint8_t(std::clamp(PinInt(kAdminPropCmdTrack), 0, 1));
  pending_.Source = std::string(source.substr(0, 255));
  pending_.Destination = std::string(destination.substr(0, 255));
  pending_.Option = std::string(option.substr(0, 255));
}

void TNodRessAdmin::Changed(TNod* node) {
  // Only direct children are of interest, because the property index means a pin of this resource
  // only for them.
  if (node != this && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    if (index == kAdminPropStart && PinBool(kAdminPropStart)) {
      const int32_t code = PinInt(kAdminPropCmdScript);
      // A start with code 0 queues nothing, so it does not wipe a request that is still waiting.
      if (code != 0) {
        Queue(code, PinText(kAdminPropURLSrc), PinText(kAdminPropURLDest),
              PinText(kAdminPropOption));
      }
      // An unlinked pin acts as a push button and is set back to false; a linked one keeps the
      // value of its source. If the reset leads back into this method, PinBool is false by then
      // and nothing is queued twice.
      if (!PinLinked(kAdminPropStart)) ClearPin(kAdminPropStart);
    } else if (index == kAdminPropAbort && PinBool(kAdminPropAbort)) {
      RequestAbort();
      if (!PinLinked(kAdminPropAbort)) ClearPin(kAdminPropAbort);
    }
  }
  TNodRess::Changed(node);
}

// ---------------------------------------------------------------------------
// The machine

void TNodRessAdmin::SetRunID(int32_t code) {
  if (code == run_id_) return;
  run_id_ = code;
  NotifyChildChange(kAdminPropRunID);
}

void TNodRessAdmin::SetLast(int32_t code, int32_t id) {
  if (code != last_cmd_script_) {
    last_cmd_script_ = code;
    NotifyChildChange(kAdminPropLastCmdScript);
  }
  if (id != last_cmd_id_) {
    last_cmd_id_ = id;
    NotifyChildChange(kAdminPropLastCmdId);
  }
}

void TNodRessAdmin::Report(int index, std::string_view extra) {
  const int32_t code = AdminMessageCode(index);
  // An untracked command journals only codes below 200. Below 100 the event appears, from 100 to
  // 199 it disappears, and from 200 it is a pulse: 214 is a pulse and needs tracking.
  if (running_.Track != 0 || code < 200) {
    const uint8_t kind = code < 100 ? kJrnlAppear : code < 200 ? kJrnlDisappear : kJrnlPulse;
    JournalEventCoded(kind, AdminMessageText(index) + std::string(extra), command_id_, code);
  }
  // RunID follows the code even when nothing was journalled.
  SetRunID(code);
}

void TNodRessAdmin::StartScript(std::span<const uint8_t> steps) {
  // Clearing first removes the rest of a longer earlier script; the zeros left over then end the
  // new one. Steps beyond the array's size are dropped.
  script_.fill(0);
  std::copy_n(steps.begin(), std::min<size_t>(steps.size(), script_.size()), script_.begin());
  step_ = script_[0];
  // The index counts from 1 and names the next place. With steps 11 and 30, step 11 starts now,
  // NextStep then gives 30 and leaves the index at 3, and the empty third place gives 38.
  step_index_ = 2;
  retry_ = 0;
}

void TNodRessAdmin::NextStep() {
  // An abort takes precedence over whatever the script holds next.
  if (abort_) {
    step_ = 40;
    return;
  }
  if (step_index_ < 1 || step_index_ > kAdminScriptMax) {
    step_ = 38;
    return;
  }
  step_ = script_[size_t(step_index_ - 1)];
  // A script always ends in 38 or 41; an empty place ends it too.
  if (step_ == 0) step_ = 38;
  // The index stays put at 38, so a further call yields 38 again instead of running on.
  if (step_ != 38) ++step_index_;
}

void TNodRessAdmin::Fail(int index, std::string_view extra) {
  Report(index, extra);
  step_ = 39;
}

void TNodRessAdmin::Finish() {
  TNodPTC_Admin* ex = Exchange();
  // A download may have taken the container after the last look at it.
  if (ex != nullptr && ex->TransferBuffer() != nullptr) lease_held_ = true;
  // The container is shared, so it is released only if this command holds it. The exchange's
  // buffer is looked at before ResetTransfer clears the transfer.
  if (lease_held_) ReleaseScratchVZ4();
  lease_held_ = false;
  upload_ = nullptr;
  resume_ = false;
  progress_ = false;
  if (ex != nullptr) ex->ResetTransfer(false);
  step_ = 0;
  command_id_ = 0;
  // A leftover abort request would send the next command to step 40 at its first NextStep.
  abort_ = false;
  SetRunID(0);
  if (TVepChannelHost* host = VepChannelHost()) host->RaiseCallLevel(kCallLevelAll);
}

void TNodRessAdmin::Cycle() {
  TNodRoot* root = Root();
  // Several calls in one pass advance the machine once. Without a root the number always differs
  // from the last one, so each call counts as a pass.
  const uint32_t pass = root != nullptr ? root->PassCount() : last_pass_ + 1;
  if (pass == last_pass_) return;
  last_pass_ = pass;
  if (startup_) {
    startup_ = false;
    // Journalled directly instead of through Report, which would set RunID to 214 and make the
    // resource look busy.
    JournalEventCoded(kJrnlPulse, AdminMessageText(kAdmMsgStarted), 0, 214);
  }
  RunStep();
}

std::string TNodRessAdmin::ValueText() {
  // Rest is judged by RunID, so a command that has been taken but has not reported yet still shows
  // as rest.
  if (run_id_ == 0) return Lang(kTextAdminRest);
  const int32_t code = running_.Code;
  std::string text = Lang(kTextAdminCommand) + ": ";
  // A code outside the range of known commands is shown as its number.
  text += code >= 1 && code <= kAdminCommandCount ? AdminCommandName(code) : IntToText(code);
  TNodPTC_Admin* ex = Exchange();
  const TBuffer* buffer = ex != nullptr ? ex->TransferBuffer() : nullptr;
  // The buffer plays opposite parts: in step 11 its size is what has been received so far, against
  // the expected size, while in step 30 it is the total, against the bytes already sent.
  if (buffer != nullptr && step_ == 11) {
    text += " (" + SizeToKoText(buffer->Count()) + " / " + SizeToKoText(ex->ExpectedSize()) + ")";
  } else if (buffer != nullptr && step_ == 30) {
    text += " (" + SizeToKoText(ex->UploadOffset()) + " / " + SizeToKoText(buffer->Count()) + ")";
  }
  if (step_ == 35) text += " (" + AdminMessageText(kAdmMsgStoredInFlash) + ")";
  return text;
}
