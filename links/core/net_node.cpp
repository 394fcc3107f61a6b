/*
 * Drives one link medium as a node whose Boolean value is the switch. A change of the switch only
 * raises a flag and asks for scheduling; the next cycle sweeps the channels, then applies the
 * change through Configure, which stores the status and error the medium reports. Connect checks
 * those two stored values before it looks for a matching channel or has one made. A reset moves
 * the same switch from within the cycle, so it takes the same path.
 */
#include "links/core/net_node.h"

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/link_runtime.h"
#include "links/core/net_monitor.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodNet, TNodVarBoolean)

namespace {

constexpr int32_t kResetStepSecs = 5;
// Not saved, read anew at every use, read-only.

TCv* FirstOpenCv(TCv* head) {
  for (TCv* cv = head; cv != nullptr; cv = cv->NextCv()) {
    // Closed channels can still hang in the chain. Skipping them lets the closing loops start from
    // the head each time and still come to an end.
    if (!cv->Closed()) return cv;
  }
  return nullptr;
}

// Each sweep has its own number, so that a sweep restarting after a nested
// one skips the channels already ticked.
uint32_t& SweepCounter() {
  static uint32_t counter = 0;
  return counter;
}

// Status and Error are the medium's runtime state. The structure file keeps
// them, but what it holds is the state of the station that saved it: the
// tree is started before it is read, so taking those values would overwrite
// what this station's ConfigureLink found (a LAN saved with "Error Memory"
// would refuse every connection until switched off and on).
bool PutRuntimeState(TNod& node, int32_t index, const TVODRecord& rec, uint8_t& field,
                     int32_t high, int32_t low) {
  if (node.Root() != nullptr && node.Root()->Loading()) return true;
  int8_t v = static_cast<int8_t>(field);
  node.PutSmallClamped(index, rec, v, high, low);
  field = static_cast<uint8_t>(v);
  return true;
}

// A fresh scratch buffer filled by fill, as a BLOB.
template <class F>
bool ScratchValue(TVODRecord& rec, F fill) {
  ResetScratchBuffer();
  TBuffer* scratch = ScratchBuffer();
  if (scratch == nullptr) return false;
  fill(*scratch);
  MakeValueBLOB(rec, scratch);
  return true;
}

}  // namespace

TNodNet::~TNodNet() {
  // The release action closed the channels; this guards a network freed
  // without one.
  while (TCv* cv = FirstOpenCv(first_cv_)) cv->Close(kComAbort);
}

void TNodNet::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      net_status_ = kNetStop;
      net_error_ = 0;
      connection_class_ = &TNod::StaticClass();
      Props().Declare(*this);
      return;
    case kActStart:
      Configure(Value());
      return;
    case kActCycle:
      // Objects closed while no loop was installed; no link code runs now.
      LinkDrainDeferred();
      TickHook();
      Sweep();
      // The flag is cleared first, so a change that arrives while Configure runs raises it again
      // and is served on the next pass.
      if (reconfigure_) {
        reconfigure_ = 0;
        Configure(Value());
      }
      ServeReset();
      // A network that is off needs no passes, except during a reset: the passes watch its time
      // and switch it on again.
      if (!reset_pending_ && !Value()) SetScheduled(false);
      return;
    case kActStop:
      // With the ring gone first, lines traced while the channels close are not recorded.
      // Configure then makes an empty ring if Monitor is on.
      ring_.reset();
      Configure(false);
      return;
    case kActRelease:
      CloseAll(kComEnd);
      return;
    default:
      return;
  }
}

const TPropTable<TNodNet>& TNodNet::Props() {
  using P = TProps<TNodNet>;
  using T = TNodNet;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kNetPropStatus, &TNodPropVirtualNetStatus::StaticClass, kPropFlagsStored,
                   kTextPropStatus},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.net_status_));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    return PutRuntimeState(n, index, rec, n.net_status_, kNetRun, kNetStop);
                  }),
      P::Computed({kNetPropError, &TNodPropVirtualNetError::StaticClass, kPropFlagsStored,
                   kTextPropError},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.net_error_));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    return PutRuntimeState(n, index, rec, n.net_error_, ComCode(kComNoCertificate), ComCode(kComOk));
                  }),
      P::String({kNetPropTitle, &TNodPropVirtualString::StaticClass, kPropFlagsStored,
                 kTextPropTitle},
                &T::title_, 31),
      P::Computed({kNetPropInfo, &TNodPropVirtualString::StaticClass, kPropFlagsComputed,
                   kTextPropInfo},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, n.StatusText());
                    return true;
                  }),
      P::Computed({kNetPropReport, &TNodPropVirtualDataGrid::StaticClass, kPropFlagsComputed,
                   kTextPropReport},
                  [](T& n, TVODRecord& rec) {
                    return ScratchValue(rec,
                                        [&](TBuffer& out) { out.AppendStr(n.ChannelReport()); });
                  }),
      P::Bool({kNetPropMonitor, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored,
               kTextPropMonitor},
              &T::monitor_),
      P::Computed({kNetPropMonitorExport, &TNodPropVirtualBLOB::StaticClass, kPropFlagsComputed,
                   kTextPropMonitorExport},
                  [](T& n, TVODRecord& rec) {
                    return ScratchValue(rec, [&](TBuffer& out) {
                      if (n.ring_) n.ring_->Export(out);
                    });
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodNet::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodNet::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

void TNodNet::Changed(TNod* node) {
  if (node == this) {
    // The medium is not touched inside the notice. Several changes before the next cycle lead to
    // one Configure, with the last value.
    reconfigure_ = 1;
    SetScheduled(true);
    return;
  }
  switch (node != nullptr ? node->PropertyIndex() : -1) {
    case kNetPropStatus:
    case kNetPropError:
      return;
    case kNetPropMonitor:
      UpdateMonitor();
      return;
    default:
      TNodVarBoolean::Changed(node);
  }
}

std::string TNodNet::GetCaption() const {
  std::string caption = title_.empty() ? GetName().Str() : title_;
  if (caption.size() > kNodCaptionMax) caption.resize(kNodCaptionMax);
  return caption;
}

TNod* TNodNet::CaptionNode() const { return PropertyNode(kNetPropTitle); }

void TNodNet::SetMonitor(bool on) {
  TVODRecord rec;
  MakeValueBoolean(rec, on);
  PutBoolean(kNetPropMonitor, rec, monitor_);
  // A network that does not run hears no change notice.
  if (State() != kNodRunning) UpdateMonitor();
}

void TNodNet::UpdateMonitor() {
  ring_.reset();
  if (monitor_) ring_ = std::make_unique<TNetMonitor>(this);
}

void TNodNet::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  (void)on, (void)status, (void)error;
}

TCv* TNodNet::CreateCv(const TCnxRequest& record) {
  (void)record;
  return nullptr;
}

TComResult TNodNet::Connect(TNod* connection, const TCnxRequest& record) {
  if (!Value() || net_status_ == kNetStop) return kComDisabled;
  // A stored error refuses every session until it is replaced, for instance by the next Configure.
  if (net_error_ != ComCode(kComOk)) return NetError();
  // Closes idle channels first, so that they are not matched below. When Connect is called from a
  // channel's tick, this is a nested sweep and makes the outer walk restart.
  Sweep();
  TCv* channel = nullptr;
  for (TCv* cv = first_cv_; cv != nullptr; cv = cv->NextCv()) {
    if (!cv->Closed() && cv->Match(record)) {
      channel = cv;
      break;
    }
  }
  // Made only when no open channel matches. It may come back already closed, which counts as no
  // channel.
  if (channel == nullptr) channel = CreateCv(record);
  if (channel == nullptr || channel->Closed()) return kComErrorMedia;
  return channel->OpenSocket(connection, record);
}

void TNodNet::CloseAll(TComResult reason) {
  if (reason == kComOk || reason == kComEnd) reason = kComAbort;
  while (TCv* cv = FirstOpenCv(first_cv_)) cv->Close(reason);
}

TNodConnexion* TNodNet::FindConnexion(std::string_view name) {
  if (connection_class_ == &TNod::StaticClass()) return nullptr;
  std::string clean = CleanNodName(name);
  // Tested after cleaning, so a name of which nothing is left also gets a generated one.
  if (clean.empty()) clean = UniqueChildName("Cnx_");
  TNod* child = AddChild(*connection_class_, clean, State() == kNodRunning);
  return NodCast<TNodConnexion>(child);
}

std::string TNodNet::StatusErrorText() const {
  // Each half is cut to 15 bytes, so the text has at most 32 with the separator.
  std::string text(RunStateText(net_status_).substr(0, 15));
  text += ", ";
  text += ComStatusText(net_error_).substr(0, 15);
  return text;
}

void TNodNet::Configure(bool on) {
  SetScheduled(true);
  // The channels close before ConfigureLink switches the medium off. A Configure with the switch
  // on leaves them open here.
  if (!on) CloseAll(kComDisabled);
  UpdateMonitor();
  // Preset to stopped and no error, so a medium that reports nothing ends up stopped.
  uint8_t status = 0;
  TComResult error = kComOk;
  ConfigureLink(on, status, error);
  SetStatusValue(status);
  SetErrorValue(error);
}

void TNodNet::Sweep() {
  const uint32_t generation = ++SweepCounter();
  TCv* cv = first_cv_;
  while (cv != nullptr) {
    TCv* next = cv->NextCv();
    // A signal between nested sweeps: an inner one on this network ends by clearing it, which the
    // outer one sees after Event.
    walk_ = 1;
    if (cv->Closed() || cv->tick_generation_ >= generation) {
      cv = next;
      continue;
    }
    if (cv->IsIdle()) {
      cv->Close(kComOk);
      // A channel kind may keep itself until later; a close that took other
      // channels along sends the walk back to the head.
      cv = next != nullptr && next->Closed() ? first_cv_ : next;
      continue;
    }
    // Marked before the tick, so that a restart does not tick it again. Say sweep 7 ticks a
    // channel that starts sweep 8: the channels ticked there carry 8, and sweep 7, back at the
    // head, skips them because 8 >= 7.
    cv->tick_generation_ = generation;
    cv->Event(kTeleTick);
    // walk_ is tested first, so next is not looked at after a nested sweep. A closed next may no
    // longer lead on along the chain, hence the return to the head.
    cv = walk_ == 0 || (next != nullptr && next->Closed()) ? first_cv_ : next;
  }
  walk_ = 0;
}

void TNodNet::Trace(uint8_t kind, std::string_view text, TNod* connection, int32_t channel) {
  if (!NetTraceOn() || !monitor_) return;
  auto* cnx = NodCast<TNodConnexion>(connection);
  const std::string line =
      RedactTraceText(text, cnx != nullptr ? std::string_view(cnx->Record().Password) : "");
  if (ring_) {
    std::string prefix;
    // Only the ring gets the prefix; the handler and the hook take the channel number as an
    // argument. Channel 2 gives "CV:002 " and, with a connection, its protocol name.
    if (channel >= 2) {
      prefix = "CV:" + StrPadLeft(std::to_string(channel), 3, '0') + " ";
      if (cnx != nullptr) prefix += ProtocolName(cnx->Record().ProtocolNumber) + " ";
      if (prefix.size() > 63) prefix.resize(63);
    }
    ring_->Add(kind, prefix + line);
  }
  if (trace_handler_ != nullptr) trace_handler_(trace_data_, this, kind, connection, channel, line);
  if (HasNetTraceHook()) CallNetTraceHook(this, kind, connection, channel, line);
}

void TNodNet::RequestReset() {
  // With the switch already off no reset is left pending, so the request cannot turn the network
  // on later.
  reset_pending_ = Value();
  reset_time_ = UptimeSecs() + kResetStepSecs;
  if (reset_pending_) SetScheduled(true);
}

void TNodNet::ServeReset() {
  if (!reset_pending_ || UptimeSecs() < reset_time_) return;
  // The switch position tells the two steps apart. Asked for at uptime 100, the reset switches off
  // on the first pass from 105 on; if that is at 106, it switches on again from 111. The medium
  // follows on a later pass, since the cycle looks at reconfigure_ before it comes here.
  if (Value()) {
    SetBoolean(false);
    reset_time_ = UptimeSecs() + kResetStepSecs;
  } else {
    reset_pending_ = false;
    SetBoolean(true);
  }
}

void TNodNet::SetStatusValue(uint8_t status) { StoreByte(kNetPropStatus, status, net_status_); }

void TNodNet::SetErrorValue(TComResult code) {
  StoreByte(kNetPropError, ComCode(code), net_error_);
}

int32_t TNodNet::CvCount() const {
  int32_t n = 0;
  for (TCv* cv = first_cv_; cv != nullptr; cv = cv->NextCv()) ++n;
  return n;
}

std::string TNodNet::ChannelReport() const {
  std::string text = "ID\tCV\tPROTOCOL\tSOCKET\r\n";
  int32_t n = 0;
  for (TCv* cv = first_cv_; cv != nullptr; cv = cv->NextCv()) {
    // The ID is the place in the chain at this moment, so it shifts as channels leave. StatusLine
    // brings its own tabs.
    text += std::to_string(++n);
    text += '\t';
    text += cv->StatusLine();
    text += "\r\n";
  }
  return text;
}
