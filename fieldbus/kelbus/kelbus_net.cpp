/*
 * Runs the station's end of the field bus over one serial endpoint, which is polled from the tick
 * and from the port's readiness. The endpoint calls BuildRequest for a frame to send and
 * HandleFrame for a received one; requests are answered in the common class, answers go to the
 * derived one. The master finds modules, enrols them and polls their sites in turn, steered by
 * phase_, which the tick, the requests and the answers all change. Found modules and wink requests
 * are queued in the callbacks and carried out by the tick.
 */
#include "fieldbus/kelbus/kelbus_net.h"

#include <algorithm>
#include <cstdio>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_loop.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "resources/ress_folder.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint8_t kFlagsComputed = 0x9E;  // shown, refreshed on read, not restored
constexpr uint8_t kFlagsProcedure = 0xA7;
constexpr int32_t kRetryOpenSecs = 5;
constexpr int32_t kNotEnrolledAfterSecs = 15;
constexpr uint16_t kPhaseTimerMs = 500;
constexpr uint16_t kTokenTimerMs = 1000;
constexpr uint16_t kPollCounterLimit = 5000;
// Indexed by phase_ in StatusText, so the order must follow the phase constants and the nine
// entries must match the bound tested there.
constexpr std::string_view kPhaseNames[] = {
    "...",  "Init",        "Wait-Silence", "Send-InitIdent", "Send-GetIdent",
    "Scan", "Wait-Answer", "Wait-Status",  "Wait-AckToken"};

std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A "V_" speed choice keeps the port: "V_19200 Bauds" on "COM1|96000" is
// "COM1|19200".
std::string BusFormatEdit(const TSerialSpec& current, std::string_view value) {
  // Text without the prefix is taken as a complete specification, port included.
  if (value.size() < 2 || (value[0] != 'V' && value[0] != 'v') || value[1] != '_') {
    return std::string(value);
  }
  std::string_view speed = value.substr(2);
  if (const size_t blank = speed.find(' '); blank != std::string_view::npos) {
    speed = speed.substr(0, blank);
  }
  return current.PortName + "|" + std::string(speed);
}

}  // namespace

// Builds a short frame, which carries no VID, with 14 data bytes. Each date field is narrowed to
// one byte, and the milliseconds travel as hundredths of a second: 987 ms gives 98. The night byte
// is inverted, so an active night link sends 0.
std::string KelBusTimeBroadcast(const TDateRec& date, int weekday, bool night_link) {
  const char data[14] = {1,
                         static_cast<char>(date.year),
                         static_cast<char>(date.month),
                         static_cast<char>(date.day),
                         static_cast<char>(date.hour),
                         static_cast<char>(date.minute),
                         static_cast<char>(date.second),
                         static_cast<char>(date.ms / 10),
                         static_cast<char>(weekday),
                         static_cast<char>(night_link ? 0 : 1),
                         0,
                         0,
                         0,
                         0};
  std::string out;
  KelBusShortFrame(kKelBusDateTime, std::string_view(data, sizeof data), out);
  return out;
}

// ---------------------------------------------------------------------------
// TNodNetKlB

BRIXY_NOD_CLASS_DEFINE(TNodNetKlB, TNodNet)

TNodNetKlB::~TNodNetKlB() { CloseEndpoint(); }

// One table serves the names, reads and writes of the properties here and is declared at creation.
// A new property needs just its row, since the methods below look indexes up in it.
const TPropTable<TNodNetKlB>& TNodNetKlB::Props() {
  using T = TNodNetKlB;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Computed({kKelBusNetPropErrorRx, kVLong, kFlagsComputed, 0},
                  [](T& n, TVODRecord& rec) {
                    // With the line closed there is no counter to ask, and the property reads 0.
                    MakeValueLong(rec, n.com_ ? static_cast<int32_t>(n.com_->ErrorCount()) : 0);
                    return true;
                  })
          .Named("ErrorRx"),
      P::Computed(
          {kKelBusNetPropFormat, kVString, kPropFlagsStored, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueString(rec, n.FormatText());
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            const TSerialSpec next =
                TextToSerialSpecBus(BusFormatEdit(n.settings_, ValueAsText(rec)));
            // The comparison is made after parsing, so another spelling of the same settings
            // neither notifies nor interrupts the line.
            if (SerialSpecToText(next) == n.FormatText()) return true;
            n.settings_ = next;
            n.NotifyChildChange(kKelBusNetPropFormat);
            // A running network reopens its line with the new text.
            if (n.Value() && n.State() == kNodRunning) {
              n.SetBoolean(false);
              n.SetBoolean(true);
            }
            return true;
          })
          .Named("Format"),
      P::Bool({kKelBusNetPropConnected, kVBool, kPropFlagsShown, 0}, &T::connected_)
          .ReadOnly()
          .Named("Connected"),
      P::Bool({kKelBusNetPropWink, kVBool, kPropFlagsShown, 0}, &T::wink_)
          .OnChange([](T& n) {
            if (THard* hard = Hard()) hard->SetSignalState(n.wink_ ? 6 : 5);
          })
          .Named("Wink"),
      P::Bool({kKelBusNetPropMultiM, kVBool, kPropFlagsStored, 0}, &T::multi_m_)
          .OnChange([](T& n) {
            // The master consults MultiM when it leaves its Init phase, so a running network is
            // switched off and on to take the new value.
            if (n.Value() && n.State() == kNodRunning) {
              n.SetBoolean(false);
              n.SetBoolean(true);
            }
          })
          .Named("MultiM"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodNetKlB::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodNet::PropertyName(index);
}

bool TNodNetKlB::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that this table does not serve the index, and the base class is asked. A
  // served index keeps its own result, even when that is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodNet::GetProperty(index, rec);
}

bool TNodNetKlB::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodNet::SetProperty(index, rec);
}

void TNodNetKlB::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodNet::Action(action);
      settings_ = TextToSerialSpecBus("");
      Props().Declare(*this);
      return;
    case kActStart:
      wink_ = false;
      TNodNet::Action(action);
      return;
    case kActRelease:
      TNodNet::Action(action);
      // The endpoint goes after the base class has handled the release. The destructor closes once
      // more, which then does nothing.
      CloseEndpoint();
      return;
    default:
      TNodNet::Action(action);
      return;
  }
}

std::string TNodNetKlB::FormatText() const {
  return SerialSpecToText(settings_);
}

// Opens or closes the line and reports through status and error. Switching on a line that is
// already open just reports kNetStart and leaves the phase, the wink and bus_alive_ as they are. A
// failed open sets the error and retry_at_, from which TickHook tries again 5 seconds later.
void TNodNetKlB::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  const std::string label = NodClassLabel(Class());
  if (on && com_) {
    status = kNetStart;
    return;
  }
  if (on) {
    if (!OpenEndpoint()) {
      error = kComErrorMedia;
      retry_at_ = UptimeSecs() + kRetryOpenSecs;
      Trace(kTraceError, "## Error When Open " + label, nullptr, 0);
    } else {
      status = kNetStart;
      Trace(kTraceEvent, "=> Open  " + label, nullptr, 0);
    }
  } else {
    not_enrolled_ = false;
    if (com_) {
      CloseEndpoint();
      Trace(kTraceEvent, "=> Close " + label, nullptr, 0);
    }
  }
  // A failed open comes here too: LinkSwitched then finds no endpoint and puts the master in its
  // Closed phase.
  wink_start_ = 0;
  bus_alive_ = false;
  wink_ = false;
  LinkSwitched();
}

// The callbacks capture this, so the endpoint must not outlive the node. An endpoint that was
// created but could not open its port is dropped at once; the other methods can therefore take a
// non-null com_ as an open line.
bool TNodNetKlB::OpenEndpoint() {
  com_ = TComKelBUS::Create(
      settings_.PortName, OwnVID(), settings_.BaudCode,
      [this](std::string_view frame, std::string& reply) { HandleFrame(frame, reply); },
      [this](std::string& request) { BuildRequest(request); });
  if (!com_ || com_->OpenResult() != kComOk) {
    com_.reset();
    return false;
  }
  // A master begins in the off mode, and its phases switch it on later. While not_enrolled_ is
  // set, this station answers a broadcast identification.
  com_->SetMode(IsMaster() ? TComKelBUS::kModeMasterOff : TComKelBUS::kModeSlave);
  not_enrolled_ = true;
  WatchEndpoint();
  return true;
}

// The watch ends before the endpoint does; otherwise the loop would go on watching a descriptor
// whose owner is gone.
void TNodNetKlB::CloseEndpoint() {
  UnwatchEndpoint();
  com_.reset();
}

// Watching is an addition, not a condition: without a loop, a descriptor or a successful Watch,
// the poll in TickHook still serves the port, at the pace of the tick.
void TNodNetKlB::WatchEndpoint() {
  THostLoop* loop = LinkHostLoop();
  if (loop == nullptr || !com_ || com_->HostFd() < 0) return;
  const int fd = com_->HostFd();
  if (loop->Watch(fd, kFdRead, [this](int, uint32_t events) { PortReady(events); })) {
    watched_fd_ = fd;
  }
}

void TNodNetKlB::UnwatchEndpoint() {
  // A negative number means that nothing is watched, which makes a second call harmless.
  if (watched_fd_ < 0) return;
  if (THostLoop* loop = LinkHostLoop()) loop->Unwatch(watched_fd_);
  watched_fd_ = -1;
}

void TNodNetKlB::PortReady(uint32_t events) {
  if (!com_) return;
  if ((events & (kFdHangup | kFdError)) != 0) {
    // A line that hung up stays ready for ever: the tick's poll serves it
    // from now on, as it would without a loop.
    UnwatchEndpoint();
    return;
  }
  // Inside a nested run (a question waits for its answer) the tree's pass
  // that asked it is still on the stack: the bus waits for the next tick.
  if (THostLoop* loop = LinkHostLoop(); loop != nullptr && loop->Depth() > 1) return;
  com_->Poll();
}

// The accepted code is the last byte of the string. The token refusal in AnswerRequest relies on
// that when it overwrites reply.back().
std::string TNodNetKlB::AckFrame() const {
  std::string ack;
  KelBusFrame(kKelBusStatus | kKelBusAnswerBit, OwnVID(),
              std::string(1, static_cast<char>(kKelBusStatusAccepted)), ack);
  return ack;
}

void TNodNetKlB::SetConnected(bool on) {
  if (connected_ == on) return;
  connected_ = on;
  NotifyChildChange(kKelBusNetPropConnected);
  // Coming up counts as an exchange, so the alive time tested in TickHook runs from here.
  if (on) last_exchange_ = UptimeSecs();
}

void TNodNetKlB::TickHook() {
  // The cyclic run.
  if (wink_request_ == 1) {
    wink_ = true;
    wink_start_ = UptimeSecs();
    NotifyChildChange(kKelBusNetPropWink);
  } else if (wink_request_ == 2) {
    wink_ = false;
    NotifyChildChange(kKelBusNetPropWink);
  }
  wink_request_ = 0;
  // Tested before SetConnected, so that a bus gone quiet shows as unconnected in the same tick.
  if (UptimeSecs() - last_exchange_ > kKelBusAliveSecs) bus_alive_ = false;
  SetConnected(bus_alive_);
  // Just a wink request from the bus sets wink_start_. While that is 0, a wink has no time limit.
  if (wink_ && wink_start_ != 0 && UptimeSecs() - wink_start_ >= kKelBusWinkSecs) {
    wink_ = false;
    wink_start_ = 0;
    NotifyChildChange(kKelBusNetPropWink);
  }

  if (!com_) {
    // A line that did not open is tried again quietly: the error and its
    // trace line were given once.
    if (Value() && NetError() == kComErrorMedia && UptimeSecs() >= retry_at_) {
      // The next try is set before opening, so another failure waits its full 5 seconds.
      retry_at_ = UptimeSecs() + kRetryOpenSecs;
      if (OpenEndpoint()) {
        SetErrorValue(kComOk);
        SetStatusValue(kNetStart);
        Trace(kTraceEvent, "=> Open  " + NodClassLabel(Class()), nullptr, 0);
      }
    }
    // While the line stays closed this keeps the master in Closed. After a successful retry it
    // sets Init before the first poll below.
    LinkSwitched();
    if (!com_) return;
  }
  // The poll comes first, so modules that answer during it get their sites from MasterTick in the
  // same tick.
  com_->Poll();
  MasterTick();
}

// Writes to a ring that keeps one slot empty, because equal indexes mean empty: a ring of 8 would
// hold 7 entries. The same VID may be queued more than once.
void TNodNetKlB::NoteAlive(uint32_t vid) {
  const uint8_t next = static_cast<uint8_t>((alive_write_ + 1) % alive_ring_.size());
  if (next == alive_read_) return;  // full: dropped
  alive_ring_[alive_write_] = vid;
  alive_write_ = next;
}

void TNodNetKlB::TraceFrame(uint8_t kind, std::string_view frame, bool filtered) {
  if (!NetTraceOn() || !Monitor() || TraceRing() == nullptr) return;
  // The filter can reject long frames only. A short frame has no VID to compare and passes
  // whatever the filter says.
  if (filtered && trace_filter_ != 0 && frame.size() >= kKelBusDataStart &&
      (static_cast<uint8_t>(frame[0]) & kKelBusShortBit) == 0 &&
      KelBusVIDOf(frame.substr(2, kKelBusVIDSize)) != trace_filter_) {
    return;
  }
  // The module's site hides what its frames may carry of a secret.
  std::string shown(frame);
  // Concealment works on the raw bytes, so it must come before HexOf. It edits the copy, and the
  // frame that is sent or handled keeps its content.
  const auto* master = NodCast<TNodNetKlBMaster>(this);
  if (master != nullptr && master->Folder() != nullptr && frame.size() >= kKelBusDataStart &&
      (static_cast<uint8_t>(frame[0]) & kKelBusShortBit) == 0) {
    const uint32_t vid = KelBusVIDOf(frame.substr(2, kKelBusVIDSize));
    if (const TNodRessKelBusSite* site = master->Folder()->SiteOfVID(vid)) site->ConcealForTrace(shown);
  }
  std::string line = GetCaption() + ": " + HexOf(shown);
  // The limit covers the caption as well, so a long frame loses its last digits.
  if (line.size() > 253) line.resize(253);
  Trace(kind == 0 ? kTraceTx : kTraceRx, line, nullptr, 0);
}

void TNodNetKlB::BuildRequest(std::string& request) {
  // Cleared first because MasterRequest often returns without writing anything, and an empty text
  // must then mean that there is nothing to send.
  request.clear();
  if (!com_) return;
  MasterRequest(request);
  if (!request.empty()) TraceFrame(0, request, true);
  TraceUnsendable(request);
}

void TNodNetKlB::TraceUnsendable(std::string_view frame) {
  if (frame.empty() || KelBusBodyFits(frame)) return;
  // The endpoint drops it (and counts it): said here, whatever the trace
  // filter, so that a request asked again and again shows why.
  std::string line = GetCaption() + ": ## frame too long once escaped (" +
                     std::to_string(KelBusBodyEscapedSize(frame)) + " bytes), dropped: " +
                     HexOf(frame.substr(0, std::min<size_t>(frame.size(), kKelBusDataStart)));
  Trace(kTraceError, line, nullptr, 0);
}

// Sorts frames by the answer bit. Sizes are checked before use: 2 bytes for header and length,
// kKelBusDataStart for the VID of a long frame. A reply that was filled in renews last_exchange_;
// an empty one sends nothing.
void TNodNetKlB::HandleFrame(std::string_view frame, std::string& reply) {
  TraceFrame(1, frame, true);
  if (frame.size() < 2) return;
  const auto header = static_cast<uint8_t>(frame[0]);
  const uint8_t command = header & kKelBusCommandMask;
  const bool is_short = (header & kKelBusShortBit) != 0;
  uint32_t vid = 0;
  if (!is_short) {
    if (frame.size() < kKelBusDataStart) return;
    vid = KelBusVIDOf(frame.substr(2, kKelBusVIDSize));
  }
  if ((header & kKelBusAnswerBit) != 0) {
    HandleAnswer(frame, command, vid, reply);
  } else {
    // For a short frame vid is still 0 and says nothing, so is_short is tested before the VID
    // counts as a match.
    AnswerRequest(frame, command, is_short, !is_short && vid == OwnVID(), reply);
  }
  if (!reply.empty()) {
    last_exchange_ = UptimeSecs();
    TraceFrame(0, reply, true);
    TraceUnsendable(reply);
  }
}

// Plays the part of a module towards another station. An enrolment, a token or a wink addressed to
// this station marks the bus alive, and the descendant and default commands are obeyed only while
// it is. Short frames are acted on just for unenrolling and identification.
void TNodNetKlB::AnswerRequest(std::string_view frame, uint8_t command, bool is_short,
                               bool addressed, std::string& reply) {
  switch (command) {
    case kKelBusUnenrolAll:
      if (is_short) not_enrolled_ = true;
      return;
    case kKelBusIdentify:
      // A broadcast is answered while this station is not enrolled or the bus is not alive; once
      // enrolled on a live bus it keeps silent. A request that carries its own VID is answered in
      // either state. The answer holds the eight bytes from the version on.
      if (addressed || (is_short && (not_enrolled_ || !bus_alive_))) {
        const auto* b = reinterpret_cast<const char*>(own_identity_.Bytes.data());
        KelBusFrame(kKelBusIdentify | kKelBusAnswerBit, OwnVID(),
                    std::string_view(b + TKelBusIdentity::kVersion, 8), reply);
      }
      return;
    case kKelBusEnrol:
      if (addressed) {
        not_enrolled_ = false;
        SetBusAlive();
      }
      return;
    case kKelBusDescendant:
      if (addressed && bus_alive_) {
        HandleCommand9(frame, reply);
        // A descendant command without an answer of its own is still acknowledged, unlike the
        // commands of the default case, whose reply may stay empty.
        if (reply.empty()) reply = AckFrame();
      }
      return;
    case kKelBusToken:
      if (!addressed) return;
      not_enrolled_ = false;
      SetBusAlive();
      reply = AckFrame();
      // With MultiM the token hands the bus to this station: the endpoint starts driving, and
      // token_received_ makes the master's next request go straight to GoScan without a new
      // discovery. The token's data carries the VID of its sender, which is noted as alive.
      if (multi_m_) {
        if (com_) com_->SetMode(TComKelBUS::kModeMasterOn);
        token_received_ = true;
        if (frame.size() >= kKelBusDataStart + kKelBusVIDSize) {
          NoteAlive(KelBusVIDOf(frame.substr(kKelBusDataStart, kKelBusVIDSize)));
        }
      } else {
        // The refusal is this answer's own: the stored acknowledgement
        // stays "accepted" for every later request.
        reply.back() = static_cast<char>(kKelBusTokenRefused);
      }
      return;
    case kKelBusWinkOn:
    case kKelBusWinkOff:
      if (!addressed) return;
      SetBusAlive();
      wink_request_ = command == kKelBusWinkOn ? 1 : 2;
      reply = AckFrame();
      return;
    default:
      if (addressed && bus_alive_) HandleCommand(frame, command, reply);
      return;
  }
}

void TNodNetKlB::ResetStatistics() {
  if (!com_) return;
  com_->ResetErrors();
  KelBusStatsClear(1, com_->StatsA());
  KelBusStatsClear(0, com_->StatsB());
}

std::string TNodNetKlB::StatusText() {
  std::string text = Lang(connected_ ? kTextKelBusConnected : kTextKelBusUnconnected);
  if (wink_) text += ", Wink";
  if (com_) {
    switch (com_->Mode()) {
      case TComKelBUS::kModeSlave:
        text += ", Slave";
        break;
      case TComKelBUS::kModeMasterOff:
        text += ", Master OFF";
        break;
      default:
        text += ", Master ON";
        break;
    }
    const std::string stats = KelBusStatsText(com_->StatsA());
    if (!stats.empty()) text += "," + stats;
  }
  return text;
}

std::string TNodNetKlB::StatusErrorText() const {
  if (NetStatus() != kNetStop) {
    return Lang(connected_ ? kTextKelBusConnected : kTextKelBusUnconnected);
  }
  return TNodNet::StatusErrorText();
}

// ---------------------------------------------------------------------------
// TNodNetKlBMaster

BRIXY_NOD_CLASS_DEFINE(TNodNetKlBMaster, TNodNetKlB)

void TNodNetKlBMaster::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdNetKlBMaster, kIconNode, kTextKelBusMasterLabel);
}

const TPropTable<TNodNetKlBMaster>& TNodNetKlBMaster::Props() {
  using T = TNodNetKlBMaster;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Computed({kKelBusNetPropPhase, kVSmall, kFlagsComputed, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.phase_));
                    return true;
                  })
          .Named("Phase"),
      P::Computed(
          {kKelBusNetPropBuild, kVBool, kFlagsProcedure, 0},
          [](T&, TVODRecord& rec) {
            MakeValueBoolean(rec, false);
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            // This property and UpDate work as buttons: they read false, and writing true starts
            // the action, while writing false does nothing.
            if (ValueAsBoolean(rec)) n.RebuildSites();
            return true;
          })
          .Named("Build"),
      P::Computed(
          {kKelBusNetPropUpDate, kVBool, kFlagsProcedure, 0},
          [](T&, TVODRecord& rec) {
            MakeValueBoolean(rec, false);
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            // need_init_ is left as it is. After a scan it is false, so the restart looks for
            // modules without first unenrolling those already known, and the sites stay.
            if (ValueAsBoolean(rec)) n.phase_ = kKelBusPhaseInit;
            return true;
          })
          .Named("UpDate"),
      P::Bool({kKelBusNetPropFault, kVBool, kPropFlagsShown, 0}, &T::fault_)
          .ReadOnly()
          .Named("Fault"),
      P::Declared({kKelBusNetPropNightLink, &TNodAlias::StaticClass, kPropFlagsStored, 0})
          .Named("NightLink"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodNetKlBMaster::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodNetKlB::PropertyName(index);
}

bool TNodNetKlBMaster::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodNetKlB::GetProperty(index, rec);
}

bool TNodNetKlBMaster::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodNetKlB::SetProperty(index, rec);
}

void TNodNetKlBMaster::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodNetKlB::Action(action);
      need_init_ = true;
      // Seconds between two time broadcasts; MasterRequest sends none when this is 0.
      time_period_ = 60;
      phase_ = kKelBusPhaseClosed;
      Props().Declare(*this);
      night_link_ = NodCast<TNodAlias>(PropertyNode(kKelBusNetPropNightLink));
      if (night_link_ != nullptr) night_link_->SetTargetClass(TNodVarBoolean::StaticClass());
      return;
    case kActStart:
      SecTimerStart(time_timer_, time_period_);
      // The station's serial number serves as its VID. It is set before the base class starts,
      // because OpenEndpoint passes OwnVID() to the endpoint.
      own_identity_ = KelBusIdentityOf(kKelBusMasterIndex, StationHardwareHeader().Serial);
      // The folder is made with the first module (found or added): a
      // station without a bus carries no empty one.
      FindFolder(false);
      TNodNetKlB::Action(action);
      return;
    case kActRelease:
      // The folder and its sites stay with the tree.
      BindFolder(nullptr);
      TNodNetKlB::Action(action);
      return;
    default:
      TNodNetKlB::Action(action);
      return;
  }
}

void TNodNetKlBMaster::ChildRemoved(TNod* child) {
  TNodNetKlB::ChildRemoved(child);
  // night_link_ is a plain pointer to a child. Without this, MasterRequest would follow it after
  // the child has gone.
  if (child == night_link_) night_link_ = nullptr;
}

// The folder belongs to the tree and can go before this node does; the notice clears the pointer
// in time.
void TNodNetKlBMaster::FolderNotice(TNod* node, int notice) {
  if (node == folder_ && notice == kNoticeUnsubscribed) folder_ = nullptr;
}

// Keeps folder_ and the subscription in step. If Subscribe is refused the pointer is dropped too,
// since no notice would clear it later.
void TNodNetKlBMaster::BindFolder(TNodRessKelBusFolder* folder) {
  if (folder_ == folder) return;
  if (folder_ != nullptr)
    folder_->Unsubscribe(NodNoticeMethod<&TNodNetKlBMaster::FolderNotice>(this));
  folder_ = folder;
  if (folder_ != nullptr &&
      !folder_->Subscribe(NodNoticeMethod<&TNodNetKlBMaster::FolderNotice>(this))) {
    folder_ = nullptr;
  }
}

TNodRessKelBusFolder* TNodNetKlBMaster::EnsureFolder() {
  if (folder_ == nullptr) FindFolder(true);
  return folder_;
}

// The folder is found by this network's own name among the resources. Without create a missing
// folder leaves folder_ null, which the rest of the class must accept. A folder made here is
// switched on at once.
void TNodNetKlBMaster::FindFolder(bool create) {
  TNodFolderRessource* ress = TNodFolderRessource::Instance();
  if (ress == nullptr) return;
  const std::string name(GetName().View());
  auto* folder = NodCast<TNodRessKelBusFolder>(
      ress->ChildByNameOfClass(name, TNodRessKelBusFolder::StaticClass()));
  if (folder == nullptr && create) {
    folder = NodCast<TNodRessKelBusFolder>(
        ress->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), ress, name));
    if (folder != nullptr) folder->SetBoolean(true);
  }
  BindFolder(folder);
}

void TNodNetKlBMaster::RebuildSites() {
  if (folder_ != nullptr) folder_->DeleteSites();
  // With need_init_ set, the unenrol broadcasts go out first, so that modules enrolled before
  // answer the identification again and get new sites.
  need_init_ = true;
  phase_ = kKelBusPhaseInit;
}

size_t TNodNetKlBMaster::DiscoveryPending() const {
  // Adding the size keeps the unsigned difference from wrapping. In a ring of 8 with write at 1
  // and read at 6, (1 + 8 - 6) % 8 gives 3 entries.
  return (discovery_write_ + discovery_.size() - discovery_read_) % discovery_.size();
}

std::string TNodNetKlBMaster::StatusText() {
  return TNodNetKlB::StatusText() + ", Phase:" + std::string(kPhaseNames[phase_ < 9 ? phase_ : 0]) +
         " ";
}

void TNodNetKlBMaster::LinkSwitched() {
  phase_ = com_ ? kKelBusPhaseInit : kKelBusPhaseClosed;
}

void TNodNetKlBMaster::SetFault(bool on) {
  if (fault_ == on) return;
  fault_ = on;
  NotifyChildChange(kKelBusNetPropFault);
}

// Takes the bus and starts polling with fresh counters. It uses com_ unchecked, which holds
// because BuildRequest returns early without an endpoint. Clearing need_init_ lets later restarts
// skip the unenrol broadcasts.
void TNodNetKlBMaster::GoScan() {
  com_->SetMode(TComKelBUS::kModeMasterOn);
  phase_ = kKelBusPhaseScan;
  polls_ = 0;
  retries_ = 0;
  need_init_ = false;
  MsTimerStop(phase_timer_);
  token_received_ = false;
  collisions_ = 0;
  collision_wait_ = 0;
  if (folder_ != nullptr) folder_->ResetPolling();
}

void TNodNetKlBMaster::MasterTick() {
  if (folder_ != nullptr && folder_->Connected() != connected_) folder_->SetConnected(connected_);
  // Another master was heard, so the phases start over. The extra wait comes from this station's
  // VID, which makes equal waits on two stations less likely, and each further collision uses bits
  // two places higher: VID 43 with collisions_ at 1 gives 43 >> 2 = 10 before the remainder. The %
  // 16 keeps the shift at 30 or less.
  if (com_->OtherMaster()) {
    phase_ = kKelBusPhaseInit;
    const uint32_t bits = OwnVID() >> (2 * (collisions_ % 16));
    collision_wait_ = static_cast<int32_t>(bits % (kKelBusCollisionSecsMax + 1));
    ++collisions_;
  }
  // Sites are made here and not in HandleAnswer, so the tree grows in the tick and not in the
  // endpoint's callback. Without a folder the entries stay queued for a later tick.
  if (discovery_read_ != discovery_write_ && EnsureFolder() != nullptr) {
    while (discovery_read_ != discovery_write_) {
      KelBusSiteFactory(*folder_, discovery_[discovery_read_]);
      discovery_read_ = static_cast<uint8_t>((discovery_read_ + 1) % discovery_.size());
    }
    // Brings the next time broadcast forward to about a second from now, so new modules need not
    // wait out the period.
    SecTimerStart(time_timer_, 1);
  }
  // After more than 15 seconds in the off mode the station counts itself as not enrolled, so that
  // the one driving the bus can find it with a broadcast.
  if (com_->Mode() == TComKelBUS::kModeMasterOn) {
    drive_time_ = UptimeSecs();
  } else if (com_->Mode() == TComKelBUS::kModeMasterOff &&
             UptimeSecs() - drive_time_ > kNotEnrolledAfterSecs) {
    not_enrolled_ = true;
  }
  switch (phase_) {
    case kKelBusPhaseClosed:
      need_init_ = true;
      phase_ = kKelBusPhaseInit;
      break;
    case kKelBusPhaseInit:
      // Whatever the previous run left queued is dropped, since an old token or VID would
      // otherwise act on the new one.
      not_enrolled_ = false;
      wink_request_ = 0;
      token_received_ = false;
      alive_read_ = alive_write_ = 0;
      vid_to_identify_ = 0;
      discovery_read_ = discovery_write_ = 0;
      MsTimerStop(phase_timer_);
      site_awaits_identification_ = false;
      time_timer_ = UptimeSecs();
      first_scan_ = true;
      com_->ReleaseBus();
      reset_request_ = false;
      // A station that shares its bus listens first. An empty folder skips that wait once, as
      // there was no site to poll, and goes straight to discovery.
      if (multi_m_ && !empty_folder_) {
        phase_ = kKelBusPhaseWaitSilence;
      } else {
        retries_ = 3;
        phase_ = kKelBusPhaseInitIdent;
        com_->SetMode(TComKelBUS::kModeMasterOn);
        empty_folder_ = false;
      }
      break;
    case kKelBusPhaseWaitSilence:
      // Nobody has sent for long enough, so this station takes the bus. collision_wait_ lengthens
      // the silence it asks for.
      if (UptimeSecs() - com_->LastHeaderTime() > kKelBusSilenceSecs + collision_wait_) {
        MsTimerStop(phase_timer_);
        retries_ = 3;
        phase_ = kKelBusPhaseInitIdent;
        com_->SetMode(TComKelBUS::kModeMasterOn);
      } else {
        // Somebody else may be driving the bus. Clearing need_init_ means that taking it over
        // later does not unenrol the modules.
        need_init_ = false;
        // A VID with a site refreshes that site. Of the unknown ones the first is kept for an
        // identification request during the scan, and the others are dropped until that one has
        // been sent.
        while (alive_read_ != alive_write_) {
          const uint32_t vid = alive_ring_[alive_read_];
          alive_read_ = static_cast<uint8_t>((alive_read_ + 1) % alive_ring_.size());
          if (TNodRessKelBusSite* site = folder_ != nullptr ? folder_->SiteOfVID(vid) : nullptr) {
            site->MarkExchange(0);
          } else if (vid_to_identify_ == 0) {
            vid_to_identify_ = vid;
          }
        }
      }
      break;
    default:
      break;
  }
  // The fault stands while at least one site is not in order; without a folder there is none.
  SetFault(folder_ != nullptr && folder_->Count() != folder_->CountOk());
}

// Picks at most one frame per call and leaves the request empty when there is nothing to send.
// During the scan the order is: an unknown VID, the time, a new identification, then the next
// site.
void TNodNetKlBMaster::MasterRequest(std::string& request) {
  if (reset_request_) {
    phase_ = kKelBusPhaseInit;
    return;
  }
  // A token or a restart asked by the folder begins the scan from whatever phase the master is in,
  // even while it waits for an answer.
  if (token_received_ || (folder_ != nullptr && folder_->TakeRestart())) GoScan();
  switch (phase_) {
    case kKelBusPhaseInitIdent:
      if (!need_init_) {
        retries_ = 3;
        phase_ = kKelBusPhaseGetIdent;
      } else if (MsTimerDone(phase_timer_)) {
        // Starting at 3, three unenrol broadcasts go out 500 ms apart. The next expiry finds 0 and
        // moves on to identification.
        if (retries_ > 0) {
          --retries_;
          KelBusShortFrame(kKelBusUnenrolAll, {}, request);
          MsTimerStart(phase_timer_, kPhaseTimerMs);
        } else {
          retries_ = 3;
          phase_ = kKelBusPhaseGetIdent;
        }
      }
      return;
    case kKelBusPhaseGetIdent:
      if (!MsTimerDone(phase_timer_)) return;
      // An answer stops the timer, so the next broadcast follows without the full wait, and an
      // accepted one refills retries_. The scan therefore begins once the broadcasts have run out
      // without a module being enrolled.
      if (retries_ > 0) {
        --retries_;
        KelBusShortFrame(kKelBusIdentify, {}, request);
        MsTimerStart(phase_timer_, kPhaseTimerMs);
      } else {
        GoScan();
      }
      return;
    case kKelBusPhaseScan:
      break;
    case kKelBusPhaseWaitAnswer:
    case kKelBusPhaseWaitStatus:
    case kKelBusPhaseWaitAckToken:
      // No answer arrived in time. The current site's hold is cleared and the master returns to
      // the phase stored with the request.
      if (MsTimerDone(phase_timer_)) {
        if (folder_ != nullptr) {
          if (TNodRessKelBusSite* site = folder_->CurrentSite()) site->ClearHold();
        }
        phase_ = return_phase_;
      }
      return;
    default:
      return;
  }
  // From here on an identification answer refills a single retry in place of three, and another
  // station may be given the token.
  first_scan_ = false;
  if (vid_to_identify_ != 0) {
    KelBusFrame(kKelBusIdentify, vid_to_identify_, {}, request);
    vid_to_identify_ = 0;
    return_phase_ = kKelBusPhaseScan;
    phase_ = kKelBusPhaseWaitAnswer;
    return;
  }
  if (time_period_ > 0 && SecTimerDone(time_timer_)) {
    SecTimerStart(time_timer_, time_period_);
    bool night = false;
    if (night_link_ != nullptr) {
      if (TNod* target = night_link_->Target()) night = target->AsBoolean();
    }
    const int32_t now = LocalNow();
    TDateRec date = GetLocalDateRec();
    request = KelBusTimeBroadcast(date, DayOfWeek(now), night);
    return_phase_ = kKelBusPhaseScan;
    phase_ = kKelBusPhaseWaitAnswer;
    // The time broadcast asks for no answer, so a short timer ends the wait and the scan goes on.
    MsTimerStart(phase_timer_, 10);
    return;
  }
  // After more than 5000 polls one identification broadcast looks for modules again, provided the
  // bus is shared or a site was found not ready. Otherwise the counter just starts over below.
  if (polls_ > kPollCounterLimit && (multi_m_ || site_awaits_identification_)) {
    site_awaits_identification_ = false;
    polls_ = 0;
    retries_ = 1;
    phase_ = kKelBusPhaseGetIdent;
    return;
  }
  if (polls_ > kPollCounterLimit) polls_ = 0;
  TNodRessKelBusSite* site = folder_ != nullptr ? folder_->NextSite(com_->StatsB()) : nullptr;
  // With no site to poll, discovery begins again, and empty_folder_ lets it skip the wait for
  // silence.
  if (site == nullptr) {
    empty_folder_ = true;
    phase_ = kKelBusPhaseInit;
    return;
  }
  if (!site->Value()) return;
  if (!site->ReadyToPoll()) {
    site_awaits_identification_ = true;
    return;
  }
  // Counted before the request is known, so a site with nothing to ask still counts as a turn.
  ++polls_;
  site->TakeRequest(request);
  if (request.empty()) return;
  if (site->HoldReset()) site->ClearHold();
  return_phase_ = kKelBusPhaseScan;
  phase_ = kKelBusPhaseWaitAnswer;
  MsTimerStart(phase_timer_, site->AnswerTimeoutMs());
}

// Tells whether the polls counted outnumber the sites, as a sign that a round is done: with 4
// sites it turns true at the fifth poll. Sites that are off or not ready count as sites but add no
// poll, which only delays it.
bool TNodNetKlBMaster::RoundPolled() const {
  size_t sites = 0;
  for (TNod* n = folder_ != nullptr ? folder_->FirstChild() : nullptr; n != nullptr;
       n = n->NextSibling()) {
    if (NodCast<TNodRessKelBusSite>(n) != nullptr) ++sites;
  }
  return polls_ > sites;
}

void TNodNetKlBMaster::Discovered(uint32_t vid, std::string_view data) {
  const uint8_t next = static_cast<uint8_t>((discovery_write_ + 1) % discovery_.size());
  if (next == discovery_read_) return;
  TKelBusIdentity& entry = discovery_[discovery_write_];
  // The slot may hold an earlier module, so it is cleared before a short answer fills just part of
  // it. At most 28 - 4 = 24 bytes fit behind the VID.
  entry = TKelBusIdentity{};
  entry.SetVID(vid);
  const size_t n = std::min(data.size(), TKelBusIdentity::kSize - TKelBusIdentity::kVersion);
  std::copy_n(data.begin(), n, entry.Bytes.begin() + TKelBusIdentity::kVersion);
  discovery_write_ = next;
}

// Handles an answer according to the endpoint's mode and the current phase. A reply filled in here
// follows at once, as an enrolment or a token. An unknown VID makes a new entry only through an
// identification answer.
void TNodNetKlBMaster::HandleAnswer(std::string_view frame, uint8_t command, uint32_t vid,
                                    std::string& reply) {
  if (frame.size() < 2) return;
  const bool is_short = (static_cast<uint8_t>(frame[0]) & kKelBusShortBit) != 0;
  if (com_->Mode() == TComKelBUS::kModeMasterOff) {
    // While another station drives the bus, an answer just shows who is alive; the silence phase
    // reads these VIDs.
    if (!is_short) NoteAlive(vid);
    return;
  }
  if (com_->Mode() != TComKelBUS::kModeMasterOn) return;
  if (phase_ == kKelBusPhaseInit || phase_ == kKelBusPhaseWaitSilence) {
    bus_alive_ = false;
    return;
  }
  SetBusAlive();
  if (is_short) return;
  const uint8_t length = static_cast<uint8_t>(frame[1]);
  TNodRessKelBusSite* site = folder_ != nullptr ? folder_->SiteOfVID(vid) : nullptr;
  switch (command) {
    case kKelBusIdentify: {
      if (phase_ == kKelBusPhaseGetIdent) MsTimerStop(phase_timer_);
      if (length < kKelBusIdentityAnswerLength) return;
      const std::string_view data =
          frame.substr(kKelBusDataStart, std::min<size_t>(length - 4u, 24));
      if (site != nullptr) {
        site->MarkExchange(1);
        site->TakeIdentificationData(data);
        // The bus is offered to another station only outside the first scan and after a round of
        // polls, so that this station's own sites get their turns first. Without an
        // acknowledgement within a second, return_phase_ brings the master back to where it was.
        if (multi_m_ && !first_scan_ && site->IsStation() && site->Connected() &&
            RoundPolled()) {
          std::string token_data = KelBusVIDBytes(OwnVID());
          token_data.push_back(0);
          KelBusFrame(kKelBusToken, vid, token_data, reply);
          return_phase_ = phase_;
          phase_ = kKelBusPhaseWaitAckToken;
          MsTimerStart(phase_timer_, kTokenTimerMs);
          return;
        }
      } else {
        if (DiscoveryPending() + 1 >= discovery_.size()) {
          // Full until the next tick makes its sites: answers on the
          // port's readiness come faster than that. The next broadcast
          // waits for the phase timer, so that the retries are not spent
          // on modules that answer while nothing can take them.
          if (phase_ == kKelBusPhaseGetIdent) MsTimerStart(phase_timer_, kPhaseTimerMs);
          return;
        }
        Discovered(vid, data);
      }
      // Known and new modules alike are enrolled, which ends their answers to broadcasts.
      // Refilling the retries keeps the identification going while modules still answer.
      KelBusFrame(kKelBusEnrol, vid, {}, reply);
      retries_ = first_scan_ ? 3 : 1;
      return;
    }
    case kKelBusStatus:
      if (phase_ == kKelBusPhaseWaitAnswer) MsTimerStop(phase_timer_);
      if (phase_ == kKelBusPhaseWaitAckToken && length == 5 &&
          static_cast<uint8_t>(frame[kKelBusDataStart]) != kKelBusStatusAccepted) {
        // Refused (the other station does not share its bus): nobody else
        // will drive it, so the scan goes on; the refusal is no module error.
        phase_ = kKelBusPhaseScan;
        MsTimerStop(phase_timer_);
        if (site != nullptr) site->MarkExchange(0);
        return;
      }
      if (phase_ == kKelBusPhaseWaitAckToken) {
        // The other station took the token: listen until the bus is quiet.
        phase_ = kKelBusPhaseWaitSilence;
        MsTimerStop(phase_timer_);
        com_->SetMode(TComKelBUS::kModeMasterOff);
        if (site != nullptr) site->MarkExchange(0);
      }
      // After an accepted token the phase is already the silent one, so that acknowledgement is
      // not taken for a module's status. Length 5 means the VID and one status byte.
      if (phase_ != kKelBusPhaseWaitSilence && length == 5) {
        phase_ = kKelBusPhaseScan;
        if (site != nullptr) site->ApplyStatus(frame);
      }
      return;
    case kKelBusRead:
    case kKelBusDescendant:
    case kKelBusKeyReader:
    case kKelBusRegulation:
    case kKelBusDevice16:
    case kKelBusDevice31:
      if (phase_ == kKelBusPhaseWaitAnswer) MsTimerStop(phase_timer_);
      // Length 4 is an answer with no data behind the VID and still ends the wait. An answer
      // without a site is dropped, but the scan goes on.
      if (length >= 4) {
        phase_ = kKelBusPhaseScan;
        if (site != nullptr) site->StoreAnswer(frame);
      }
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// TNodNetKlBSlave

BRIXY_NOD_CLASS_DEFINE(TNodNetKlBSlave, TNodNetKlB)

void TNodNetKlBSlave::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdNetKlBSlave, kIconNode, kTextKelBusSlaveLabel);
}

void TNodNetKlBSlave::Action(int action) {
  switch (action) {
    case kActCreate:
    case kActStart:
      // Built before the base class acts, at creation as well as at start, so the VID is in place
      // before a line can open. The port count is set to 2 whatever the catalogue gives.
      own_identity_ = KelBusIdentityOf(kKelBusSlaveIndex, StationHardwareHeader().Serial);
      own_identity_.Bytes[TKelBusIdentity::kPorts] = 2;
      time_period_ = 0;
      break;
    default:
      break;
  }
  TNodNetKlB::Action(action);
}
