/*
 * Joins the resource tree, the exchange logic held in customer_ and an HTTP client connection.
 * Property writes land in this node's own fields; Second() copies them into the customer's
 * settings, steps it and calls Open() while it wants a connection. HttpEvent() then feeds the
 * exchange, asking the customer for the head and body and handing it the answer. opened_ ties the
 * two sides together: it is true only while a request of ours is under way, and decides whether a
 * closing counts as a failure. Timing relies on Cycle() being called at least about once a second.
 */
#include "services/vep/vep_customer_node.h"

#include <algorithm>

#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "links/core/net_node.h"
#include "links/http/http_exchange.h"
#include "resources/ress_folder.h"
#include "services/codes/id_code.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_kinds.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint32_t kTextCustomerLabel = 2303;
constexpr uint32_t kTextConnectionError = 322957;
constexpr uint32_t kIconCustomer = kIconRess;

// Zero stands for "no such time", so it gives an empty text rather than a formatted date.
std::string CompactOrEmpty(int32_t time) { return time == 0 ? std::string() : TimeToCompactText(time); }

}  // namespace

// Runs at kActStart, ahead of the first Second(), which encodes the station header for the
// customer. A missing key reads as 0 and, like a negative value, leaves the header's serial as it
// was.
void ApplyHardwareSerialSetting() {
  THard* hard = Hard();
  if (hard == nullptr) return;
  const int32_t serial = hard->IniReadInt("COM", kHardSerialKey, 0);
  if (serial > 0) StationHardwareHeader().Serial = uint32_t(serial);
}

BRIXY_NOD_CLASS_DEFINE(TNodVEPCustomerRess, TNodRess)

void TNodVEPCustomerRess::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdVEPCustomer, kIconCustomer, kTextCustomerLabel);
}

// One table shared by all instances: rows reach the object through the T& they are given, so no
// row may keep state. The shown rows have no setter and read the customer live. Stored rows with a
// member pointer change only that member, and the customer sees the new value at the next
// Second().
const TPropTable<TNodVEPCustomerRess>& TNodVEPCustomerRess::Props() {
  using P = TProps<TNodVEPCustomerRess>;
  using T = TNodVEPCustomerRess;
  using namespace virtual_prop_classes;
  constexpr uint8_t kStored = kPropFlagsStored;
  constexpr uint8_t kShown = kPropFlagsShown;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kVepCustPropConnected, kVBool, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueBoolean(rec, t.customer_.Connected());
                    return true;
                  })
          .Named("Connected"),
      P::Computed({kVepCustPropDateExchange, kVString, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, CompactOrEmpty(t.customer_.DateExchange()));
                    return true;
                  })
          .Named("GMTDateExchange"),
      P::Computed({kVepCustPropNextCall, kVString, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, CompactOrEmpty(t.customer_.NextCall()));
                    return true;
                  })
          .Named("GMTNextCall"),
      P::Computed({kVepCustPropExchanges, kVLong, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.customer_.ExchangeCount());
                    return true;
                  })
          .Named("DCExchange"),
      P::Computed({kVepCustPropErrors, kVLong, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.customer_.ErrorCount());
                    return true;
                  })
          .Named("DCError"),
      P::Computed({kVepCustPropStatus, kVLong, kShown, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.customer_.LastResult());
                    return true;
                  })
          .Named("DCStatus"),
      P::Declared({kVepCustPropCnx, &TNodAlias::StaticClass, kStored, 0}).Named("Cnx"),
      P::Small({kVepCustPropTenta, kVSmall, kStored, 0}, &T::tenta_, 1, 10).Named("Tenta"),
      P::Long({kVepCustPropDelayCnxMax, kVLong, kStored, 0}, &T::delay_cnx_max_, 10, 600)
          .Named("DelayCnxMax"),
      P::Small({kVepCustPropTopPeriod, kVSmall, kStored, 0}, &T::top_period_, 0, kPeriodIndexMax)
          .Named("TopPeriod"),
      P::Bool({kVepCustPropTopGMT, kVBool, kStored, 0}, &T::top_gmt_).Named("TopGMT"),
      P::Long({kVepCustPropTopOffset, kVLong, kStored, 0}, &T::top_offset_, -604800, 604800)
          .Named("TopOffset"),
      P::Computed({kVepCustPropVAC, kVString, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, IntToVacCode(t.vac_));
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    const bool changed = t.StoreLong(index, VacCodeToInt(ValueAsText(rec)), t.vac_);
                    // Hands the account to the customer at once instead of leaving it to the next
                    // Second(); done even when the value did not change, which is harmless.
                    t.customer_.Settings.VAC = uint32_t(t.vac_);
                    return changed;
                  })
          .Named("VAC"),
      P::Computed({kVepCustPropCancelList, kVString, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, t.customer_.CancelListText());
                    return true;
                  },
                  [](T& t, int32_t, const TVODRecord& rec) {
                    // Only the structure file gives the list back: nobody
                    // drops tables at the centre by writing it.
                    if (t.Root() == nullptr || !t.Root()->Loading()) return false;
                    t.customer_.SetCancelListText(ValueAsText(rec));
                    // Marks the loaded list as already announced. Without this the next
                    // AnnounceCancelList() would report the list just read from the file as a
                    // change.
                    t.cancel_version_ = t.customer_.CancelListVersion();
                    return true;
                  })
          .Named("CancelList"),
      P::Small({kVepCustPropRendezvousPeriod, kVSmall, kStored, 0}, &T::rendezvous_period_, 0,
               kPeriodIndexMax)
          .Named("RendezvousPeriod"),
  };
  // Static like the rows, because callers receive a reference to it that must outlive this call.
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodVEPCustomerRess::PropertyName(int32_t index) const {
  // An empty name means the index has no row here, so the base class names it.
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodVEPCustomerRess::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in the table and goes to the base class; a served false
  // is a final answer and must not fall through.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodVEPCustomerRess::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodVEPCustomerRess::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      // The table has to be declared first, since the alias looked up next is one of its rows.
      Props().Declare(*this);
      if (auto* alias = NodCast<TNodAlias>(PropertyNode(kVepCustPropCnx))) {
        alias->SetTargetClass(TNodConnexion::StaticClass());
      }
      break;
    case kActStart: {
      ApplyHardwareSerialSetting();
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (folder != nullptr && Parent() == folder && GetName().View() == "RVEPCust") {
        customer_.Install();
      }
      customer_.SetActive(Enabled());
      break;
    }
    case kActStop:
      // Release() comes before Disconnect(): with opened_ cleared, a late closing of the
      // connection is no longer reported to the customer as a failed attempt.
      Release();
      customer_.Disconnect();
      break;
    default:
      break;
  }
}

// Null when the alias is missing, has no target, or points to a node of another class. Callers
// must check it.
TNodConnexion* TNodVEPCustomerRess::Connexion() const {
  auto* alias = NodCast<TNodAlias>(PropertyNode(kVepCustPropCnx));
  return alias != nullptr ? NodCast<TNodConnexion>(alias->Target()) : nullptr;
}

// The alias keeps the node's full path, not a pointer; null clears it.
void TNodVEPCustomerRess::SetConnexion(TNod* connexion) {
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kVepCustPropCnx))) {
    alias->SetTargetPath(connexion != nullptr ? connexion->FullPath() : std::string());
  }
}

bool TNodVEPCustomerRess::AcceptsPTClass(int32_t class_id, bool& commandable) const {
  if (class_id == kClassIdPtcDC) {
    commandable = true;
    return true;
  }
  // commandable is left untouched on refusal, so it has a meaning only when the result is true.
  return false;
}

void TNodVEPCustomerRess::CreatePTC() {
  if (auto* dc = NodCast<TNodPTC_DC>(PTChild())) dc->SetLabel("");
}

// Pushes a snapshot of the customer's state into the DC point, if that is the child present, and
// returns the refresh delay in seconds either way.
int32_t TNodVEPCustomerRess::PTCKind() {
  if (auto* dc = NodCast<TNodPTC_DC>(PTChild())) {
    TPtcDCState state;
    state.Mode = CommandKind();
    state.Connected = customer_.Connected();
    state.Status = customer_.LastResult();
    state.NextCall = customer_.NextCall();
    state.Identity = IntToVacCode(int32_t(customer_.Settings.VAC));
    state.CountErr = customer_.ErrorCount();
    state.CountOk = customer_.ExchangeCount();
    state.ExchangeTime = customer_.DateExchange();
    dc->ExchangeDC(state);
  }
  return kRessPTCRefreshSecs;
}

// ---------------------------------------------------------------------------
// The once-a-second step and the connection

void TNodVEPCustomerRess::Cycle() {
  const int32_t second = UptimeSecs();
  // Lets one step through per uptime second and none in the first ten. Calls at 10, 11, 11 and 14
  // make two steps, at 11 and 14; the skipped seconds are not made up.
  if (second == last_second_ || second <= 10) return;
  last_second_ = second;
  Second();
}

// The order matters: settings, header and activity are brought up to date before Step() uses them,
// and the cancel list, connect state and fault are read after it, so they reflect this second.
void TNodVEPCustomerRess::Second() {
  TVepCustomerSettings& s = customer_.Settings;
  s.Tenta = uint8_t(tenta_);
  s.DelayCnxMax = delay_cnx_max_;
  s.TopPeriod = uint8_t(top_period_);
  s.TopGMT = top_gmt_;
  s.TopOffset = top_offset_;
  s.RendezvousPeriod = uint8_t(rendezvous_period_);
  s.VAC = uint32_t(vac_);
  s.Identity = Root() != nullptr ? Root()->StationText1() : std::string();
  const THardwareHeaderBytes header = EncodeHardwareHeader(StationHardwareHeader());
  customer_.HardwareHeader.assign(header.begin(), header.end());
  // Only the folder's own customer works.
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const bool own = folder != nullptr && Parent() == folder && GetName().View() == "RVEPCust";
  customer_.SetActive(Enabled() && own);

  customer_.Step(UTCNow(), UptimeSecs());
  AnnounceCancelList();
  // Tested every second, so a request that Open() leaves untaken is tried again at the next step.
  if (customer_.State() == kVepCustConnect) Open();
  if (customer_.TakeFailedNotice()) NewJournalEntry(1, Lang(kTextConnectionError), false);
  // A customer switched off (5) is no fault: a station that calls no data
  // centre would otherwise show one for good.
  const uint8_t f = customer_.FaultCode();
  SetFault(!(f == 0 || f == kVepFaultOk || f == kVepFaultConnecting || f == kVepFaultInitial ||
             f == kVepFaultInactive));
}

void TNodVEPCustomerRess::AnnounceCancelList() {
  // Compares for difference, not for greater, so any change of version counts.
  if (customer_.CancelListVersion() == cancel_version_) return;
  // Recorded before the notice, so that a nested call made during it finds nothing new.
  cancel_version_ = customer_.CancelListVersion();
  NotifyChildChange(kVepCustPropCancelList);
}

void TNodVEPCustomerRess::Open() {
  TNodConnexion* cnx = Connexion();
  if (cnx == nullptr) {
    // With no connection to use, the request is taken and reported closed at once, so the attempt
    // fails instead of staying pending.
    customer_.TakeConnectRequest();
    customer_.ConnectionClosed(UptimeSecs());
    return;
  }
  // A connection still busy with the previous request is waited for; the
  // session's time limit bounds the wait.
  if (cnx->Status() != kNetStop) return;
  // Taking the request consumes it, hence only after the connection is known to be free.
  if (!customer_.TakeConnectRequest()) return;
  cnx->SetHandler({&TNodVEPCustomerRess::HttpEvent, this});
  // Set before the start, because HttpEvent() ignores exchange events while it is false.
  opened_ = true;
  cnx->SetStatus(kNetStart);
  // Still stopped means the start did not take, so the failure is reported here.
  if (cnx->Status() == kNetStop) {
    opened_ = false;
    customer_.ConnectionClosed(UptimeSecs());
  }
}

void TNodVEPCustomerRess::Release() {
  opened_ = false;
  if (TNodConnexion* cnx = Connexion()) cnx->ReleaseHandler({&TNodVEPCustomerRess::HttpEvent, this});
}

void TNodVEPCustomerRess::HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                                    TSocketEventRecord& record, int kind) {
  (void)session;
  auto* self = static_cast<TNodVEPCustomerRess*>(data);
  if (self == nullptr) return;
  if (kind == kCnxEventClosed) {
    if (connection != nullptr) connection->ReleaseHandler({&TNodVEPCustomerRess::HttpEvent, self});
    // Closed before its answer was read: the attempt failed.
    if (self->opened_) {
      self->opened_ = false;
      self->customer_.ConnectionClosed(UptimeSecs());
    }
    return;
  }
  THttpExchange* x = record.Http;
  if (kind != kCnxEventTerminal || x == nullptr || !self->opened_) return;
  TVepCustomer& c = self->customer_;
  switch (x->Stage) {
    case kHttpStageRequestHeader:
      c.ConnectionOpened(UptimeSecs());
      if (x->RequestHeader) x->RequestHeader->AppendStr(c.RequestHead());
      break;
    case kHttpStageRequestBody:
      if (x->RequestBody) x->RequestBody->AppendStr(c.BuildBody(UTCNow(), UptimeSecs()));
      break;
    case kHttpStageAnswer:
      // Cleared before the answer is judged; set again below only if another request follows on
      // this connection.
      self->opened_ = false;
      // Integer division accepts 200 to 299, but a body is required too: a 204 with no content
      // fails like a 404.
      if (x->HttpStatus / 100 == 2 && x->AnswerBody && x->AnswerBody->Count() > 0) {
        const bool more = c.ReplyReceived(x->AnswerBody->View(), UTCNow(), UptimeSecs());
        // The session's next request goes on this connection while the
        // centre keeps it; otherwise the next second opens a new one.
        if (more && x->KeepAlive && c.TakeConnectRequest()) {
          self->opened_ = true;
          x->Again = true;
        }
      } else {
        c.ConnectionClosed(UptimeSecs());
      }
      break;
    default:
      break;
  }
}

void RegisterVepCustomerClasses() { RegisterNodClass(TNodVEPCustomerRess::StaticClass()); }
