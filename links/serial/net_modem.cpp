/*
 * Runs a modem line as an IP network by taking it through phases: init, start, the Hayes dialogue,
 * automatic configuration and PPP. On each pass TickHook polls the port, ticks the sub-protocols,
 * lets TickPhase move phase_ by their results, and then serves pending reset and reopen requests.
 * Received bytes go through LineArrived to the sub-protocol of the current phase, which writes
 * back through the callbacks given at its start. Connect finds a number, dials through the Hayes
 * node if needed and opens a session on a channel. The SMS calls pass through the Hayes node or a
 * queue kept here.
 */
#include "links/serial/net_modem.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/serial/auto_conf.h"
#include "links/serial/hayes.h"
#include "links/serial/net_com.h"
#include "links/serial/modem_report.h"
#include "links/serial/ppp_protocol.h"
#include "links/serial/serial_endpoint.h"
#include "links/serial/serial_texts.h"
#include "links/serial/sub_protocol.h"
#include "links/tcpip/tcpip_node.h"
#include "tree/core/node_props.h"
#include "tree/system/system_node.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodNetU, TNodNetIPVumo)
BRIXY_NOD_CLASS_DEFINE(TNodNetModemEmbedded, TNodNetU)
BRIXY_NOD_CLASS_DEFINE(TNodNetModemGSM, TNodNetU)
BRIXY_NOD_CLASS_DEFINE(TNodConnexionTCPNetU, TNodConnexionTCP)

namespace {

constexpr int32_t kClassIdNetU = 514;

}  // namespace

// ---------------------------------------------------------------------------
// TNodNetU: make, properties

void TNodNetU::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdNetU, kIconNetModem, kTextNetModemLabel);
}

void TNodNetModemEmbedded::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 522, kIconNetModem, kTextNetModemEmbeddedLabel);
}

void TNodConnexionTCPNetU::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 108, kIconCnxCom, kTextCnxNetULabel);
}


void TNodNetModemGSM::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 523, kIconNetModemGsm, kTextNetModemGsmLabel);
}

// Receivers hold pointers to this network, so they are told before it goes. After a release the
// list is already empty and nobody is told twice.
TNodNetU::~TNodNetU() {
  ClosePort();
  for (TSmsReceiver* r : receivers_) r->NetGone(this);
}

TNodName TNodNetU::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodNetIPVumo::PropertyName(index);
}

void TNodNetU::Action(int action) {
  TNodNetIPVumo::Action(action);
  switch (action) {
    case kActCreate: {
      // The kind comes first because the default Format depends on it: COM2 at 115200 for embedded
      // kinds, no port and 9600 for the others.
      kind_ = DefaultKind();
      settings_ = TextToSerialSpec(IsEmbeddedKind(kind_) ? "COM2|115200|N|8|1" : "-|9600|N|8|1");
      SetConnexionClass(TNodConnexionTCPNetU::StaticClass());
      Props().Declare(*this);
      // Declared after the table: its place among the stored children.
      cnx_at_ = NodCast<TNodConnexion>(
          DeclareProperty(kModemPropCnxAT, TNodConnexionTCPNetU::StaticClass(), kPropFlagsStored, 0));
      if (auto* cnx = NodCast<TNodConnexionAbstract>(cnx_at_)) {
        TVODRecord on;
        MakeValueBoolean(on, true);
        cnx->SetProperty(kCnxPropParityEven, on);
      }
      return;
    }
    case kActStart:
      if (cnx_at_ != nullptr) cnx_at_->SetBoolean(true);
      RequestReset();
      return;
    case kActStop:
      // Messages still queued are dropped; the next QueueSMS makes a new queue.
      sms_queue_.reset();
      ClosePort();
      return;
    case kActRelease: {
      ClosePort();
      // The list is moved to a local first, so a receiver that calls RemoveSmsReceiver from
      // NetGone does not change the vector being walked. The clear is needed because a moved-from
      // vector has no guaranteed content.
      const std::vector<TSmsReceiver*> receivers = std::move(receivers_);
      receivers_.clear();
      for (TSmsReceiver* r : receivers) r->NetGone(this);
      return;
    }
    default:
      return;
  }
}

const TPropTable<TNodNetU>& TNodNetU::Props() {
  using T = TNodNetU;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Computed({kModemPropHoteIP, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
                  [](T& net, TVODRecord& rec) {
                    MakeValueString(rec, IPToText(net.Address()));
                    return true;
                  },
                  [](T& net, int32_t, const TVODRecord& rec) {
                    // Only the address changes; mask and gateway are passed back as they are. A
                    // flush is asked for when the network has a nonzero interface number in the
                    // stack.
                    net.SetInterfaceAddress(TextToIP(ValueAsText(rec)), net.Mask(), net.Gateway());
                    TIPInterfaceTable* stack = IPInterfaceTable();
                    if (stack != nullptr && net.InterfaceNumber() != 0) {
                      stack->RequestFlush(net.InterfaceNumber(), true);
                    }
                    return true;
                  })
          .Named("HoteIP"),
      P::Computed({kModemPropKind, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, 0},
                  [](T& net, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(net.kind_));
                    return true;
                  },
                  [](T& net, int32_t, const TVODRecord& rec) {
                    // SetKind does the checking. A refused kind leaves the old one in place, and
                    // the write still answers true.
                    net.SetKind(static_cast<uint8_t>(ValueAsLong(rec)));
                    return true;
                  })
          .Named("Kind"),
      P::Computed({kModemPropFormat, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
                  [](T& net, TVODRecord& rec) {
                    MakeValueString(rec, SerialSpecToText(net.settings_));
                    return true;
                  },
                  // A whole link text, or one part of it edited as on a
                  // COM network (the page's choices post such edits).
                  [](T& net, int32_t index, const TVODRecord& rec) {
                    const TSerialSpec next =
                        TextToSerialSpec(ApplyFormatEdit(net.settings_, ValueAsText(rec)));
                    if (!SameSerialSpec(next, net.settings_)) {
                      // Stored and reported only: this setter asks for no reopen, and ReopenPort
                      // reads settings_ when it next opens the port.
                      net.settings_ = next;
                      net.NotifyChildChange(index);
                    }
                    return true;
                  })
          .Named("Format"),
      P::Text({kModemPropPhoneNumber, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::phone_number_, 47)
          .Named("PhoneNumber"),
      P::Text({kModemPropModemNumber, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::modem_number_, 47)
          .Named("ModemNumber"),
      P::Declared({kModemPropCall, &TNodPropProcedure::StaticClass, kPropFlagsStored, 0})
          .Named("Call"),
      P::Declared({kModemPropReset, &TNodPropProcedure::StaticClass, kPropFlagsStored, 0})
          .Named("Reset"),
      P::Bool({kModemPropEnabledDial, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored, 0},
              &T::enabled_dial_)
          .Named("EnabledDial"),
      P::Declared({kModemPropHayes, &TNodProtocolHayes::StaticClass, kPropFlagsStored, 0})
          .Named("Hayes"),
      P::Declared({kModemPropAutoConf, &TNodProtocolAutoConf::StaticClass, kPropFlagsStored, 0})
          .Named("AutoConf"),
      P::Declared({kModemPropPPP, &TNodProtocolPPP::StaticClass, kPropFlagsStored, 0})
          .Named("PPP"),
      P::Text({kModemPropGSMPin, &TNodPropSecretString::StaticClass, kPropFlagsStored, 0},
              &T::gsm_pin_, 4)
          .Named("GSMPin"),
      P::Text({kModemPropGSMServer, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::gsm_server_, 47)
          .Named("GSMServer"),
      P::Bool({kModemPropSMSTxEnabled, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored, 0},
              &T::sms_tx_enabled_)
          .Named("SMSTxEnabled"),
      P::Long({kModemPropSMSRxCount, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, 0},
              &T::sms_rx_count_)
          .Named("SMSRxCount"),
      P::Long({kModemPropSMSTxCount, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, 0},
              &T::sms_tx_count_)
          .Named("SMSTxCount"),
      P::Computed({kModemPropRadioLevel, &TNodPropVirtualSmall::StaticClass, kPropFlagsComputed, 0},
                  [](T& net, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(net.radio_level_));
                    return true;
                  })
          .Named("RadioLevel"),
      // Declared by hand after the rows: its place among the stored children.
      P::Declared(PropByHand(kModemPropCnxAT)).Named("CnxAT"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodNetU::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodNetIPVumo::GetProperty(index, rec);
}

bool TNodNetU::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodNetIPVumo::SetProperty(index, rec);
}

// Call and Reset act when they turn true. The parent test matters because a deeper node may carry
// the same property number. Both return without telling the base class; any other change goes on
// to it.
void TNodNetU::Changed(TNod* node) {
  const int32_t index = node != nullptr ? node->PropertyIndex() : 0;
  if (node != nullptr && node->Parent() == this && node->AsBoolean()) {
    if (index == kModemPropCall) {
      // An empty number makes TestCall use phone_number_.
      TestCall("");
      return;
    }
    if (index == kModemPropReset) {
      Reset(kComEnd);
      return;
    }
  }
  TNodNetIPVumo::Changed(node);
}

// A kind that is not allowed, or the present one, costs nothing. A real change is stored before
// the notice, so listeners read the new value, and then the dialogue is restarted by a request
// that TickHook serves.
void TNodNetU::SetKind(uint8_t kind) {
  if (!KindAllowed(kind) || kind == kind_) return;
  kind_ = kind;
  NotifyChildChange(kModemPropKind);
  RequestLineReset(kComEnd);
}

// A GSM kind reads as GPRS while its PPP node is enabled and as plain GSM otherwise. Kinds that
// are not GSM, Tetra included, read as kMediaRtc.
uint8_t TNodNetU::MediaKind() const {
  if (IsGsmKind(kind_)) return (ppp_ != nullptr && ppp_->Enabled()) ? kMediaGprs : kMediaGsm;
  return kMediaRtc;
}

uint32_t TNodNetU::PictureId() const {
  return (IsGsmKind(kind_) || IsTetraKind(kind_)) ? kPictureNetModemGsm : kPictureNetModem;
}

std::string TNodNetU::StatusText() {
  std::string text = TNodNetIPVumo::StatusText();
  if (port_ && port_->OpenResult() == kComOk) {
    text += "\tComTx/Rx:" + std::to_string(port_->SentCount()) + "/" +
            std::to_string(port_->ReceivedCount()) + "\t";
    if (TNodSubProtocol* p = ActiveSubProtocol()) text += p->StatusText();
  }
  return text;
}

// "---" stands both for a line that is not open and for the phases before any sub-protocol has
// started.
std::string TNodNetU::LineStatusText() {
  if (!port_ || port_->OpenResult() != kComOk) return "---";
  TNodSubProtocol* p = ActiveSubProtocol();
  return p != nullptr ? p->StatusText() : std::string("---");
}

void TNodNetU::UpdateMonitor() {
  TNodNetIPVumo::UpdateMonitor();
  // The cast gives the braced list one element type, since hayes_ is declared with a more specific
  // class than the others.
  for (TNodSubProtocol* p : {static_cast<TNodSubProtocol*>(hayes_), autoconf_, ppp_}) {
    if (p != nullptr) p->SetTraceFlag(Monitor());
  }
}

// ---------------------------------------------------------------------------
// Line and phases

void TNodNetU::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

// Closes whatever is open, then opens again if asked; true means an open port is in place. With
// open false the answer is false, which is no failure.
bool TNodNetU::ReopenPort(bool open) {
  const std::string text = "(" + SerialSpecToText(settings_) + ")";
  // Taken before ClosePort, which would lose it. It decides between the "Reset" and "Open" trace
  // texts, and whether a close is traced at all.
  const bool had_port = port_ != nullptr;
  ClosePort();
  if (!open) {
    if (had_port) Trace(kTraceEvent, "=> Close R\xE9seau " + text, nullptr, 0);
    return false;
  }
  TSerialSpec spec = settings_;
  // The options are cleared in the copy alone: the Format text keeps them, while the local port
  // opens without them.
  spec.Options = 0;
  if (TSerialEndpointOwner* owner = SerialEndpointOwnerOf(this)) {
    port_ = owner->CreateEndpoint(*this, [this](TSerial& port) { LineArrived(port); });
  } else {
    port_ = TSerial::Create<TCom>(
        spec, [this](TSerial& port) { LineArrived(port); }, kModemRingSize, kModemRingSize);
  }
  if (port_ && port_->OpenResult() == kComOk) {
    Trace(kTraceEvent, (had_port ? "=> Reset R\xE9seau " : "=> Open  R\xE9seau ") + text, nullptr,
          0);
    return true;
  }
  // Drops a port object that failed to open, so tests of port_ read it as no port.
  ClosePort();
  Trace(kTraceError, "## Error When Open R\xE9seau " + text, nullptr, 0);
  return false;
}

// Asks for a flush of the IP interface, closes the direct channels and stops the three
// sub-protocols. It leaves phase_ alone, so each caller sets the phase it wants afterwards.
void TNodNetU::StopAll() {
  if (TIPInterfaceTable* stack = IPInterfaceTable(); stack != nullptr && InterfaceNumber() != 0) {
    stack->RequestFlush(InterfaceNumber(), true);
  }
  for (TCv* cv = FirstCv(); cv != nullptr;) {
    // Read before Close, which may take the channel out of the list.
    TCv* next = cv->NextCv();
    if (!cv->Closed() && dynamic_cast<TCvComDirect*>(cv) != nullptr) cv->Close(kComEnd);
    cv = next;
  }
  for (TNodSubProtocol* p : {static_cast<TNodSubProtocol*>(hayes_), autoconf_, ppp_}) {
    if (p != nullptr) p->Stop();
  }
}

// Answers false, with phase_ unchanged, when the sub-protocol is missing or disabled, so callers
// can chain attempts and take the first that starts.
bool TNodNetU::StartSubProtocol(uint8_t phase) {
  TNodSubProtocol* p = phase == kModemPhaseHayes      ? hayes_
                       : phase == kModemPhaseAutoConf ? autoconf_
                       : phase == kModemPhasePPP      ? ppp_
                                                      : nullptr;
  if (p == nullptr || !p->Enabled()) return false;
  // The callbacks look up port_ each time they run, so a sub-protocol that is already started
  // writes to a reopened port without a new start.
  p->Start(
      Monitor(), [this]() { return TxRoom(); }, [this](std::string_view b) { WriteLine(b); });
  phase_ = phase;
  return true;
}

TNodSubProtocol* TNodNetU::ActiveSubProtocol() const {
  switch (phase_) {
    case kModemPhaseHayes: return hayes_;
    case kModemPhaseAutoConf: return autoconf_;
    case kModemPhasePPP: return ppp_;
    default: return nullptr;
  }
}

// Relies on the init and start phases being numbered below kModemPhaseHayes. Bytes that come in
// then are dropped, so they do not reach the dialogue as if they were answers to it.
void TNodNetU::LineArrived(TSerial& port) {
  if (phase_ < kModemPhaseHayes) {
    port.ClearRx();
    return;
  }
  TNodSubProtocol* p = ActiveSubProtocol();
  if (p == nullptr) {
    // A phase without its sub-protocol cannot go on, so the next pass begins again from init.
    phase_ = kModemPhaseInit;
    port.ClearRx();
    return;
  }
  p->Receive(port);
}

// Gives no result and drops the bytes when the port is not open. Sub-protocols learn the room
// beforehand from TxRoom, which is 0 without a port.
void TNodNetU::WriteLine(std::string_view bytes) {
  if (port_ && port_->OpenResult() == kComOk) {
    port_->WriteData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
}

uint32_t TNodNetU::TxRoom() const { return port_ ? port_->TxFree() : 0; }

void TNodNetU::Reset(TComResult reason) {
  CloseAll(reason);
  // Only an outgoing call made with medium 3 reports its failure on the CnxAT connection; an
  // incoming call leaves it alone.
  if (!incoming_ && call_mode_ == 3 && cnx_at_ != nullptr) cnx_at_->SetError(reason);
  StopAll();
  phase_ = kModemPhaseInit;
  SetErrorValue(reason);
  // A wrong PIN is not tried again: the SIM would lock. The network stays
  // off showing why.
  if (reason == kComPinError) {
    // Set before the switch-off, because ConfigureLink reads this flag to put the PIN error back
    // on the stopped network.
    pin_refused_ = true;
    SetBoolean(false);
  }
}

// Only notes the request; TickHook carries it out after the work of a pass. A second request
// before then replaces the reason of the first.
void TNodNetU::RequestLineReset(TComResult reason) {
  reset_request_ = 1;
  reset_reason_ = ComCode(reason);
}

// The base class runs first and fills in status. A port is opened only when that says kNetStart,
// and whatever was running before is stopped in both directions.
void TNodNetU::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  TNodNetIPVumo::ConfigureLink(on, status, error);
  StopAll();
  phase_ = kModemPhaseInit;
  if (on) {
    if (status == kNetStart && !ReopenPort(true)) error = kComErrorMedia;
    // Runs one pass at once. TickPhase takes part only if Value() already reads true.
    TickHook();
    // Switching on again is a new try, so an earlier PIN refusal is forgotten.
    pin_refused_ = false;
  } else {
    ReopenPort(false);
    if (pin_refused_) error = kComPinError;
  }
}

void TNodNetU::TickHook() {
  // Polled first, so the sub-protocols and TickPhase below work with the bytes of this same pass.
  if (port_ && port_->OpenResult() == kComOk) port_->Poll();
  for (TNodSubProtocol* p : {static_cast<TNodSubProtocol*>(hayes_), autoconf_, ppp_}) {
    if (p != nullptr) p->Tick();
  }
  TickPhase();
  // Requests are served after the pass's own work.
  if (reset_request_) {
    // Cleared before Reset, so a request raised while resetting is kept for the next pass instead
    // of being lost.
    reset_request_ = 0;
    Trace(kTraceEvent, "Reset Hayes requested !", nullptr, 0);
    Reset(ComResultOf(reset_reason_));
  }
  // Comes after the reset: when both are pending, the fresh port starts with phase_ back at init.
  if (reopen_request_) {
    reopen_request_ = 0;
    ReopenPort(true);
  }
}

// Takes one step per pass, so moving from init into Hayes needs two. Failures mostly lead back to
// init, which clears the old link before anything is started again.
void TNodNetU::TickPhase() {
  if (!Value()) return;
  switch (phase_) {
    case kModemPhaseInit:
      Trace(kTraceEvent, "Init R\xE9seau", nullptr, 0);
      // The link is taken down and its address set to 0 before the sub-protocols stop, and the DNS
      // server of the old link goes too, so nothing from it lasts into the next one.
      LinkDown();
      SetInterfaceAddress(0, Mask(), Gateway());
      StopAll();
      if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->SetWanDnsServer(0);
      phase_ = kModemPhaseStart;
      if (cnx_at_ != nullptr) {
        TVODRecord rec;
        MakeValueBoolean(rec, Monitor());
        cnx_at_->SetProperty(kCnxPropMonitor, rec);
      }
      return;
    case kModemPhaseStart:
      // The first enabled sub-protocol wins, in the order Hayes, AutoConf, PPP. With none enabled
      // the phase stays at start and this is tried again on the next pass.
      if (!StartSubProtocol(kModemPhaseHayes) && !StartSubProtocol(kModemPhaseAutoConf)) {
        StartSubProtocol(kModemPhasePPP);
      }
      return;
    case kModemPhaseHayes: {
      // Catches a node disabled while its phase was running; the AutoConf and PPP cases do the
      // same.
      if (hayes_ == nullptr || !hayes_->Enabled()) {
        phase_ = kModemPhaseInit;
        return;
      }
      SetStatusValue(IsConnected() ? kNetRun : kNetStart);
      // kComOk moves on, kComWait and kComEnd leave the phase as it is, kComNo starts over
      // quietly, and any other result is an error that closes everything with that reason.
      const TComResult result = hayes_->Result();
      if (result == kComOk) {
        // With neither AutoConf nor PPP enabled both starts fail and the phase remains Hayes, so
        // the dialogue keeps the line.
        if (!StartSubProtocol(kModemPhaseAutoConf)) StartSubProtocol(kModemPhasePPP);
      } else if (result == kComWait || result == kComEnd) {
      } else if (result == kComNo) {
        phase_ = kModemPhaseInit;
      } else {
        Trace(kTraceError, "Hayes Error ! (Reset Dialog)", nullptr, 0);
        Reset(result);
      }
      return;
    }
    case kModemPhaseAutoConf: {
      if (autoconf_ == nullptr || !autoconf_->Enabled()) {
        phase_ = kModemPhaseInit;
        return;
      }
      const TComResult result = autoconf_->Result();
      if (result == kComOk || result == kComWait) return;
      // An unknown answer hands the line to PPP. AutoConf is stopped first, so two sub-protocols
      // do not work on the same line. If PPP cannot start, the phases begin again.
      if (result == kComErrorUnknown && ppp_ != nullptr) {
        autoconf_->Stop();
        if (StartSubProtocol(kModemPhasePPP)) return;
      }
      phase_ = kModemPhaseInit;
      return;
    }
    case kModemPhasePPP: {
      if (ppp_ == nullptr || !ppp_->Enabled()) {
        phase_ = kModemPhaseInit;
        return;
      }
      const TComResult result = ppp_->Result();
      // Both a running link and one still being set up stay in this phase. Any other result goes
      // to init, where StopAll ends PPP on the next pass.
      if (result == kComOk || result == kComWait) return;
      Trace(kTraceError, "PPP Error ! (" + std::string(ComStatusText(ComCode(result))) + ")", nullptr, 0);
      phase_ = kModemPhaseInit;
      return;
    }
    default:
      phase_ = kModemPhaseInit;
      return;
  }
}

// Dials the given number, or phone_number_ when it is empty. Refused when dialling is disabled,
// there is no Hayes node or the network is stopped; otherwise the answer is that of Dial.
bool TNodNetU::TestCall(std::string_view number) {
  if (!enabled_dial_ || hayes_ == nullptr || NetStatus() == kNetStop) return false;
  return hayes_->Dial(number.empty() ? std::string_view(phone_number_) : number);
}

bool TNodNetU::IsReadyToDial() const {
  return enabled_dial_ && Value() && hayes_ != nullptr && hayes_->IsReadyToDial();
}

bool TNodNetU::IsConnected() const { return hayes_ != nullptr && hayes_->IsConnected(); }

// The first open direct channel whose medium is 0 or 2, the two for which CreateCv makes a
// TCvComDirect; null when there is none.
TCvComDirect* TNodNetU::DataChannel() const {
  for (TCv* cv = FirstCv(); cv != nullptr; cv = cv->NextCv()) {
    if (cv->Closed()) continue;
    if (cv->Params().CallMedium != 0 && cv->Params().CallMedium != 2) continue;
    if (auto* direct = dynamic_cast<TCvComDirect*>(cv)) return direct;
  }
  return nullptr;
}

// Medium 1 is the IP path and belongs to the base class. Medium 3 gets no channel, and Connect
// returns before asking for one.
TCv* TNodNetU::CreateCv(const TCnxRequest& record) {
  switch (record.CallMedium) {
    case 0:
    case 2: return MakeCv<TCvComDirect>(record, this);
    case 1: return TNodNetIPVumo::CreateCv(record);
    default: return nullptr;
  }
}

// Works in three steps: settle the number, see whether the line can be used or must be dialled,
// then open a session on a channel. The first two can end with kComNo, when nothing is opened yet.
TComResult TNodNetU::Connect(TNod* connection, const TCnxRequest& request) {
  if (hayes_ == nullptr || !Value() || NetStatus() == kNetStop) {
    // The network's own error, such as a refused PIN, tells more than kComDisabled and is
    // preferred.
    return NetError() != kComOk ? NetError() : kComDisabled;
  }
  // A copy, because the number and the login may be filled in below.
  TCnxRequest record = request;
  Sweep();
  TComResult result = kComNo;
  const uint8_t gprs = hayes_->GPRSMode();
  // GPRS mode 2 serves any connection mode, mode 1 just customer connections, and both only IP
  // requests that bring no number of their own.
  if ((gprs == 2 || (gprs == 1 && record.ConnectionMode == kCnxModeCustomer)) &&
      record.Phone.empty() && record.CallMedium == 1) {
    // A level of 30 is refused and 31 goes on to dial; the level starts to count only on this GPRS
    // path.
    if (radio_level_ <= 30) return kComNo;
    record.Phone = hayes_->GPRSDialString();
  }
  // Dial-up default: the provider of the stack's settings.
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (record.Phone.empty() && ppp_ != nullptr && stack != nullptr && record.CallMedium == 1) {
    record.Phone = stack->IspPhone();
    record.Login = stack->IspLogon();
    record.Password = stack->IspPassword();
  }
  // Still no number: there is nothing to dial, so the request goes straight on to a channel.
  if (record.Phone.empty()) {
    result = kComOk;
  } else if (incoming_ && hayes_->IsConnected()) {
    result = kComOk;
  } else if (record.ConnectionMode == kCnxModeCustomer ||
             record.ConnectionMode == kCnxModeMonoServer) {
    const bool ip = record.CallMedium == 1;
    const bool kind_ok = record.CallMedium == 0 || record.CallMedium == 2 ||
                         record.CallMedium == 3 || (ip && ppp_ != nullptr);
    // A call already being set up can be shared by requests for the same number; another number
    // gets kComNo until it is over.
    const bool pending_ok =
        hayes_->PendingNumber().empty() || hayes_->PendingNumber() == record.Phone;
    // A customer IP request without a destination still starts the call, but is answered kComNo:
    // with DestAddress 0 there is nowhere to open a session yet.
    const bool waits_ip = ip && record.ConnectionMode == kCnxModeCustomer && record.DestAddress == 0;
    if (kind_ok && pending_ok) {
      // Only IP requests join a call that is up. A direct one needs a modem that is ready to dial,
      // or it is answered kComNo.
      if (ip && hayes_->IsConnected()) {
        call_mode_ = record.CallMedium;
        result = waits_ip ? kComNo : kComOk;
      } else if (hayes_->IsReadyToDial()) {
        call_mode_ = record.CallMedium;
        if (hayes_->Dial(record.Phone)) {
          result = waits_ip ? kComNo : kComOk;
          // Set only after the dial was accepted, so a refused request does not overwrite the
          // login of another one.
          if (ip) SetPPPCredentials(record);
        }
      }
    }
  } else {
    result = kComOk;
  }
  // Medium 3 wants the call alone and ends here without a channel.
  if (record.CallMedium == 3 || result != kComOk) return result;
  TCv* cv = nullptr;
  // An open channel that matches is used again before a new one is made.
  for (TCv* c = FirstCv(); c != nullptr; c = c->NextCv()) {
    if (!c->Closed() && c->Match(record)) {
      cv = c;
      break;
    }
  }
  if (cv == nullptr) cv = CreateCv(record);
  if (cv == nullptr) return kComErrorMedia;
  return cv->OpenSocket(connection, record);
}

// On a GSM kind in GPRS mode 1 or 2 the login comes from the Hayes node. Otherwise it comes from
// the request, with Identity standing in for an empty Login.
void TNodNetU::SetPPPCredentials(const TCnxRequest& record) {
  auto* ppp = dynamic_cast<TNodProtocolPPP*>(ppp_);
  if (ppp == nullptr || hayes_ == nullptr) return;
  const uint8_t gprs = hayes_->GPRSMode();
  if (IsGsmKind(kind_) && (gprs == 1 || gprs == 2)) {
    ppp->SetCredentials(hayes_->LogOn(), hayes_->Password());
  } else {
    ppp->SetCredentials(record.Login.empty() ? record.Identity : record.Login, record.Password);
  }
}

// ---------------------------------------------------------------------------
// SMS

TModemReportSink* ModemReportSinkAbove(const TNod* node) {
  // Starts at the parent, so a node that is itself a sink is not its own answer. The const_cast is
  // there because reporting calls non-const methods of the sink.
  for (const TNod* n = node != nullptr ? node->Parent() : nullptr; n != nullptr; n = n->Parent()) {
    if (auto* sink = dynamic_cast<TModemReportSink*>(const_cast<TNod*>(n))) return sink;
  }
  return nullptr;
}

void TNodNetU::SetRadioLevel(uint8_t level) {
  // The same level again sends no notice, so repeated readings do not disturb listeners.
  if (level == radio_level_) return;
  radio_level_ = level;
  NotifyChildChange(kModemPropRadioLevel);
}

bool TNodNetU::SMSReady() const {
  return sms_tx_enabled_ && hayes_ != nullptr && IsGsmKind(kind_) && hayes_->SMSSlotFree();
}

// Hands the message to the Hayes node and returns its ticket; 0 means that it was not taken here.
uint32_t TNodNetU::SubmitSMS(const TSmsRecord& sms) {
  if (!sms_tx_enabled_ || hayes_ == nullptr) return 0;
  return hayes_->SubmitSMS(sms);
}

uint8_t TNodNetU::SMSStatus(uint32_t& ticket) const {
  if (!sms_tx_enabled_ || hayes_ == nullptr) {
    // The ticket is also an output: set to 0, it leaves the caller with nothing more to ask about.
    ticket = 0;
    return kSmsRefused;
  }
  return hayes_->SMSSlotStatus(ticket);
}

// Not tied to sms_tx_enabled_, so a slot taken before sending was disabled can still be given
// back.
void TNodNetU::ReleaseSMSRequest(uint32_t& ticket) {
  if (hayes_ != nullptr) hayes_->ReleaseSMS(ticket);
  ticket = 0;
}

bool TNodNetU::QueueSMS(const TSmsRecord& sms) {
  if (!sms_tx_enabled_) return false;
  // Made on first use, with room for kSmsQueueMax messages.
  if (!sms_queue_) sms_queue_ = std::make_unique<TStackSMS>(kSmsQueueMax);
  return sms_queue_->Push(sms);
}

bool TNodNetU::SMSQueueHasRoom() const {
  // No queue yet counts as room, since QueueSMS makes one when it is needed.
  if (!sms_tx_enabled_ || !sms_queue_) return true;
  return sms_queue_->FreeRoom() > 0;
}

bool TNodNetU::PopQueuedSMS(TSmsRecord& sms) {
  return sms_queue_ && sms_queue_->Pop(sms, true);
}

void TNodNetU::CountSMSReceived() {
  // Stops at INT32_MAX, because going past it would overflow a signed value. The notice is sent
  // all the same.
  if (sms_rx_count_ < INT32_MAX) ++sms_rx_count_;
  NotifyChildChange(kModemPropSMSRxCount);
}

void TNodNetU::CountSMSSent() {
  if (sms_tx_count_ < INT32_MAX) ++sms_tx_count_;
  NotifyChildChange(kModemPropSMSTxCount);
}

void TNodNetU::ResetSMSCounters() {
  // Both are cleared before either notice, so a listener that reads the pair sees two zeros.
  sms_rx_count_ = 0;
  sms_tx_count_ = 0;
  NotifyChildChange(kModemPropSMSRxCount);
  NotifyChildChange(kModemPropSMSTxCount);
}

// A receiver added twice is kept once, so it hears NetGone once. The pointers are not owned: a
// receiver must remove itself before it is destroyed.
void TNodNetU::AddSmsReceiver(TSmsReceiver* receiver) {
  if (std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end()) {
    receivers_.push_back(receiver);
  }
}

void TNodNetU::RemoveSmsReceiver(TSmsReceiver* receiver) {
  receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

// ---------------------------------------------------------------------------
// TCvComDirect

TNodNetU* TCvComDirect::ModemNet() const { return NodCast<TNodNetU>(Net()); }

// The buffer lives from the opened event to the closing one, so the methods below test rx_ before
// using it. Incoming is copied at opening and does not follow later changes of the network.
void TCvComDirect::Event(TTeleEvent kind) {
  TCv::Event(kind);
  if (kind == kTeleClosing) {
    rx_.reset();
  } else if (kind == kTeleOpened) {
    rx_ = std::make_unique<TBuffer>(kModemRingSize, kModemRingSize);
    if (TNodNetU* net = ModemNet()) Incoming = net->CallIncoming();
  }
}

TComResult TCvComDirect::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenSerialSocket(this, connection, record);
}

TComResult TCvComDirect::Send(TBuffer& buffer, TMessagerie* instance) {
  (void)instance;
  // Until DeliverReceived has run there is no data path. The buffer is left untouched, so the
  // caller can offer the same bytes again.
  if (!ready_) return kComWait;
  TNodNetU* net = ModemNet();
  TSerial* port = net != nullptr ? net->Port() : nullptr;
  if (port == nullptr) {
    buffer.Clear();
    return kComNo;
  }
  StampSend();
  port->WriteBuffer(&buffer);
  return buffer.Count() == 0 ? kComOk : kComWait;
}

void TCvComDirect::Kick() {
  TCv::Kick();
  TNodNetU* net = ModemNet();
  if (net != nullptr && net->Port() != nullptr) {
    net->Port()->ClearTx();
    net->Port()->ClearRx();
  }
  if (rx_) rx_->Reset();
}

// Collects single bytes for the next DeliverReceived. A byte is dropped when there is no port,
// buffer or protocol instance to take it.
void TCvComDirect::AppendReceived(uint8_t byte) {
  TNodNetU* net = ModemNet();
  if (net != nullptr && net->Port() != nullptr && rx_ && FirstInstance() != nullptr) {
    rx_->AppendByte(byte);
  }
}

bool TCvComDirect::DeliverReceived() {
  // Set before the checks, so Send is opened even when there is nobody to deliver to and this
  // answers false.
  ready_ = true;
  TNodNetU* net = ModemNet();
  TMessagerie* instance = FirstInstance();
  if (net == nullptr || net->Port() == nullptr || !rx_ || instance == nullptr) return false;
  if (rx_->Count() > 0) {
    last_delivery_ = UptimeSecs();
    StampReceive();
    instance->Receive(*rx_);
  }
  // Receive may have closed the instance, hence the test. The tick comes with or without new
  // bytes, so the protocol's timing goes on while the line is silent.
  if (!instance->Closed()) instance->Event(kTeleTick);
  return true;
}
