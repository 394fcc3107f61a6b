/*
 * Polls meters on a shared line and spreads each answer over a site's points. The site node says
 * when it is due; the socket, moved on by ticks, searches the connection's subscribers for such a
 * site, sends its request and waits. Incoming chunks go through the messagerie's receiver, and a
 * whole frame reaches the open socket, which keeps the data and stores it point by point on later
 * ticks. Site and socket share the due flag, which the search clears, and the error pulse, which
 * the site's cycle counts.
 */
#include "meters/teleinfo/euridis_bus.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_port.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_catalogue.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_point_analog.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressEuridisBUS, TNodPropIEAddressVariable)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteEuridisBUS, TNodRessIESite)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
constexpr size_t kLabelMax = 63;
constexpr int32_t kFrequenceDefault = 10;

// VariablePoint finds a point again by this name alone, so creation and lookup must both build it
// here.
std::string PointName(int index) { return "EUR" + IntToText(index); }

// Moves a bus type into the catalogue's numbering. The clamp keeps a wrong type inside the bus
// tables: 9 reads as 5, and -1 as 0.
int CatalogueType(int bus_type) { return kEuridisFirstBusType + std::clamp(bus_type, 0, kEuridisBusTypeCount - 1); }

}  // namespace

uint32_t EuridisBusTypeNameId(int type) { return MeterType(CatalogueType(type)).name_id; }

int EuridisBusVariableCount(int type) { return MeterVariableCount(CatalogueType(type)); }

// The two fixed names are returned as they are, without padding, and a row the catalogue does not
// have gives an empty label. Longer descriptions are not cut here.
std::string EuridisBusLabel(int type, int index) {
  if (type == 0 && index == 4) return "Nb Vraissemblance";
  if (type == 4 && index == 10) return "defaut ligne elec.";
  const TMeterVariable* row = MeterVariable(CatalogueType(type), index);
  if (row == nullptr) return {};
  std::string label = row->description;
  const size_t width = type == 0 ? 19 : 21;
  if (label.size() < width) label.resize(width, ' ');
  return label;
}

// Compares the two-character code with the type: "000053000000" holds 53 at positions 5 and 6, so
// it fits type 5 only. Code 4 cannot tell types 2, 3 and 4 apart, so it fits all three.
bool EuridisBusAddressFits(std::string_view address, int type) {
  if (address.empty()) return true;
  std::string code;
  for (size_t i = 4; i < 6 && i < address.size(); ++i) code.push_back(address[i]);
  const int value = TextToIntLoose(code);
  switch (value) {
    case 1:
    case 5:
    case 9:
    case 15: return type == 0;
    case 3: return type == 1;
    case 4: return type >= 2 && type <= 4;
    case 53: return type == 5;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// TNodPropIEAddressEuridisBUS

void TNodPropIEAddressEuridisBUS::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

// Climbs through the parents, so the property need not sit directly below the site.
TNodRessIESiteEuridisBUS* TNodPropIEAddressEuridisBUS::Site() const {
  for (TNod* n = Parent(); n != nullptr; n = n->Parent()) {
    if (auto* site = NodCast<TNodRessIESiteEuridisBUS>(n)) return site;
  }
  return nullptr;
}

// Returns -1 when no site is above, which differs from a site whose type has no variables.
int TNodPropIEAddressEuridisBUS::VariableCount() const {
  const TNodRessIESiteEuridisBUS* site = Site();
  return site != nullptr ? EuridisBusVariableCount(site->BusType()) : -1;
}

// Copies offset, octet and label out of the catalogue for the type the site has at this moment.
// The copies do not follow a later change of the site's type until this runs again.
void TNodPropIEAddressEuridisBUS::VariableChanged() {
  const int type = Site()->BusType();
  const TMeterVariable* row = MeterVariable(CatalogueType(type), Variable());
  offset_ = row != nullptr ? row->offset : 0;
  octet_ = row != nullptr ? row->octet : 0;
  label_ = EuridisBusLabel(type, Variable()).substr(0, kLabelMax);
}

// ---------------------------------------------------------------------------
// TNodRessIESiteEuridisBUS

void TNodRessIESiteEuridisBUS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdEuridisBusLinkSite, kIconEuridisBusLinkSite, kTextEuridisBusSiteLabel);
}

// Ties the property numbers to the fields, with their limits; GetProperty and SetProperty ask this
// table first and turn to the base class only for an index it does not serve.
const TPropTable<TNodRessIESiteEuridisBUS>& TNodRessIESiteEuridisBUS::Props() {
  using P = TProps<TNodRessIESiteEuridisBUS>;
  using T = TNodRessIESiteEuridisBUS;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kEurBusPropEKind, &TNodPropVirtualSmall::StaticClass, kFlags, kTextEKind}, &T::bus_type_, 0,
               kEuridisBusTypeCount - 1),
      P::Text({kEurBusPropAddress, &TNodPropVirtualString::StaticClass, kFlags, kTextAddressProp}, &T::address_,
              kEuridisAddressMax),
      P::Long({kEurBusPropTimer, &TNodPropVirtualLong::StaticClass, kFlags, kTextEuridisTimer}, &T::next_reading_)
          .ReadOnly(),
      P::Long({kEurBusPropFrequence, &TNodPropVirtualLong::StaticClass, kFlags, kTextFrequence}, &T::frequence_),
      P::Bool({kEurBusPropError, &TNodPropIOOutVirtualDigital::StaticClass, kFlags, kTextEuridisError},
              &T::error_pulse_),
      P::Long({kEurBusPropCountError, &TNodPropIOOutVirtualInteger::StaticClass, kFlags, kTextEuridisCountError},
              &T::error_count_, 0, kEuridisErrorMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteEuridisBUS::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActCreate) {
    // Declares the range 46 to 49 in one go. The three properties above it, 50 to 52, are declared
    // below as pins instead.
    Props().Declare(*this, kEurBusPropEKind, kEurBusPropFrequence);
    frequence_ = kFrequenceDefault;
    reading_due_ = true;
    NodDeclarePin(this, kEurBusPropRefresh, TNodPropIOInBoolean::StaticClass(), kTextEuridisRefresh, false, true, 4);
    NodDeclarePin(this, kEurBusPropError, TNodPropIOOutVirtualDigital::StaticClass(), kTextEuridisError, false, true,
                  6);
    NodDeclarePin(this, kEurBusPropCountError, TNodPropIOOutVirtualInteger::StaticClass(), kTextEuridisCountError,
                  false, true, 8);
    NodSetPinState(this, kRessPropFault, false, true, 10);
    NodSetPinState(this, kRessPropSynchro, false, true, 12);
  }
  // A started site is read at the session's next search rather than after a full period.
  if (action == kActStart) reading_due_ = true;
}

bool TNodRessIESiteEuridisBUS::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteEuridisBUS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

void TNodRessIESiteEuridisBUS::Changed(TNod* node) {
  // Whatever its value, a change of Refresh turns the due reading over.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kEurBusPropRefresh) {
    reading_due_ = !reading_due_;
    return;
  }
  TNodRessIESite::Changed(node);
}

void TNodRessIESiteEuridisBUS::Cycle() {
  TNodRessIESite::Cycle();
  // The next second is counted from now, not from the missed one, so a long pause leads to one
  // reading and not to a burst of late ones. A new site has 0 here and so falls due early.
  if (next_reading_ - UptimeSecs() < 0) {
    reading_due_ = true;
    next_reading_ = UptimeSecs() + frequence_;
  }
  // The pulse is a single flag, so several failures between two cycles add one to the count. The
  // count stops at kEuridisErrorMax instead of wrapping.
  if (error_pulse_) {
    StoreLong(kEurBusPropCountError, std::min(error_count_ + 1, kEuridisErrorMax), error_count_);
    StoreBoolean(kEurBusPropError, false, error_pulse_);
  }
}

void TNodRessIESiteEuridisBUS::SetErrorPulse() { StoreBoolean(kEurBusPropError, true, error_pulse_); }

TNodRessImportExport_* TNodRessIESiteEuridisBUS::VariablePoint(int index) const {
  return NodCast<TNodRessImportExport_>(ChildByName(PointName(index)));
}

// Only import points count, the same test as in PointAt; the two must agree, or the session would
// choose a site and then find no first point to request for.
bool TNodRessIESiteEuridisBUS::HasPoints() const {
  for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* p = NodCast<TNodRessImportExport_>(child); p != nullptr && p->Imports()) return true;
  }
  return false;
}

void TNodRessIESiteEuridisBUS::SetVariableSelected(int index, bool remove) {
  TNodRessImportExport_* point = VariablePoint(index);
  // Removal comes before the range check, so a point whose index lies beyond the present type's
  // table can still be deleted.
  if (remove) {
    if (point != nullptr) DeleteChild(point);
    return;
  }
  if (index < 0 || index >= EuridisBusVariableCount(bus_type_)) return;
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  point = NodCast<TNodRessImportExport_>(
      folder->GetOrCreateChild(TNodRessIEInteger::StaticClass(), this, PointName(index)));
  if (point == nullptr) return;
  auto* address = NodCast<TNodPropIEAddressEuridisBUS>(point->AddressProperty());
  // The variable must be set before the title is written, because the title is the label that
  // VariableChanged derives from it.
  if (address != nullptr) address->SetVariable(index);
  TVODRecord rec;
  MakeValueString(rec, address != nullptr ? address->Label() : std::string());
  point->SetProperty(kRessPropTitle, rec);
  point->SetKind(kIEKindImport);
}

void TNodRessIESiteEuridisBUS::SelectAll() {
  for (int i = 0; i < EuridisBusVariableCount(bus_type_); ++i) {
    // Points that exist are skipped, so their titles are not overwritten.
    if (VariablePoint(i) == nullptr) SetVariableSelected(i, false);
  }
}

void TNodRessIESiteEuridisBUS::UnselectAll() {
  for (TNod* child = FirstChild(); child != nullptr;) {
    // The sibling is fetched first because DeleteChild takes the child out of the list being
    // walked.
    TNod* next = child->NextSibling();
    if (auto* p = NodCast<TNodRessImportExport_>(child); p != nullptr && p->Imports()) DeleteChild(child);
    child = next;
  }
}

// ---------------------------------------------------------------------------
// The port under the connection

void EuridisSetPortMode(TNod* connection, uint8_t line_mode, uint8_t code) {
  TNod* net = connection != nullptr ? connection->Parent() : nullptr;
  auto* port = NodCast<TNodKelBUS_COM>(net != nullptr ? net->Parent() : nullptr);
  if (port == nullptr) return;
  port->SetDriverOptions(line_mode, code);
  port->RequestReconfigure();
}

// ---------------------------------------------------------------------------
// TSocketEuridisBUS

void TSocketEuridisBUS::TraceBytes(uint8_t kind, std::span<const uint8_t> bytes) {
  // Leaves early so that the hex text is built only while a trace is being recorded.
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, MeterTraceHex(bytes));
}

// Opening binds the connection's own site and marks it due, but the state machine starts at kSetup
// and the search in kChoose binds afresh, so the site still waits for its turn among the
// subscribers.
void TSocketEuridisBUS::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      open_ = true;
      Bind(NodCast<TNodRessIESiteEuridisBUS>(IESite()));
      if (TNodRessIESiteEuridisBUS* site = Site()) site->MarkReadingDue();
      attempts_ = 0;
      state_ = kSetup;
      point_index_ = 1;
      break;
    case kTeleClosing:
      open_ = false;
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

void TSocketEuridisBUS::Close(TComResult reason) {
  if (Closed()) return;
  // The site must be told before the path is cleared, since Site() finds it through that path. The
  // check above keeps a second Close from doing this again.
  if (TNodRessIESiteEuridisBUS* site = Site()) site->MarkDisconnected();
  site_path_.clear();
  TSocketMono::Close(reason);
}

// Looks the site up anew on each call and may return null at any tick, after a deletion for
// instance; callers must check it and not keep the pointer across ticks.
TNodRessIESiteEuridisBUS* TSocketEuridisBUS::Site() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessIESiteEuridisBUS>(cnx->FindByPath(site_path_));
}

void TSocketEuridisBUS::Bind(TNodRessIESiteEuridisBUS* site) {
  site_path_ = site != nullptr ? site->FullPath() : std::string();
}

// Positions start at 1 and listener_ survives between calls, so the search goes on behind the last
// site found. With three subscribers and a hit at 2, the next call tries only 3; if that fails, it
// resets to 0 and the following call starts at 1.
bool TSocketEuridisBUS::FindSite() {
  // The old binding goes first, so a search without a hit leaves the session with no site.
  Bind(nullptr);
  TNod* cnx = Connexion();
  if (cnx == nullptr) return false;
  const int32_t count = cnx->SubscriberCount();
  while (++listener_ <= count) {
    const TMethode m = cnx->SubscriberAt(listener_);
    if (m.IsNil() || m.data == nullptr) continue;
    // The subscriber's pointer is untyped, so it is taken as a TObject and then tested for being a
    // node. The site is the parent of the subscribing node.
    auto* node = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
    auto* site = node != nullptr ? NodCast<TNodRessIESiteEuridisBUS>(node->Parent()) : nullptr;
    // A due site without points stays due.
    if (site == nullptr || !site->ReadingDue() || !site->HasPoints()) continue;
    Bind(site);
    // The flag is cleared on choice, not on success: a site that fails, or is not running when its
    // request comes up, waits until it falls due again.
    site->ClearReadingDue();
    return true;
  }
  listener_ = 0;
  return false;
}

// Positions count import points from 1 in child order, so 0 or a position past the last gives
// null. The list is walked on each call, so adding or deleting points between ticks shifts the
// positions.
TNodRessImportExport_* TSocketEuridisBUS::PointAt(int32_t position) const {
  TNodRessIESiteEuridisBUS* site = Site();
  if (site == nullptr) return nullptr;
  int32_t n = 0;
  for (TNod* child = site->FirstChild(); child != nullptr; child = child->NextSibling()) {
    auto* p = NodCast<TNodRessImportExport_>(child);
    if (p != nullptr && p->Imports() && ++n == position) return p;
  }
  return nullptr;
}

void TSocketEuridisBUS::SendRequest() {
  TNodRessIESiteEuridisBUS* site = Site();
  if (site == nullptr || Instance() == nullptr) return;
  // The address is kept in sent_ because Receive compares the answer with it; a change of the
  // site's address during the wait does not affect the match.
  sent_ = EuridisAddressBytes(site->Address());
  const std::vector<uint8_t> frame =
      EuridisRequest(sent_, EuridisBusCommand(site->BusType()), kEuridisBusCrcStart);
  TraceBytes(kTraceTx, frame);
  TBuffer out;
  out.AppendBytes(frame.data(), uint32_t(frame.size()));
  Instance()->Send(out);
  // Bytes gathered before this request are dropped, so a late frame or noise is not put in front
  // of the new answer.
  if (auto* m = dynamic_cast<TMessagerieEuridisBUS*>(Instance())) m->ClearReceived();
}

// Takes the point's bytes out of data_, the answer shared by all points of the site. Without an
// address or data it does nothing, and a stopped point is left untouched.
void TSocketEuridisBUS::StorePoint() {
  TNodRessImportExport_* point = PointAt(point_index_);
  auto* address = point != nullptr ? NodCast<TNodPropIEAddressEuridisBUS>(point->AddressProperty()) : nullptr;
  if (address == nullptr || data_.empty()) return;
  const std::optional<uint32_t> value = EuridisValue(data_, address->Offset(), address->Octet());
  if (!point->Running()) return;
  if (!value.has_value()) {
    // Beyond the answer: the point keeps its value.
    point->ImportFailed();
    point->SetImportStatus(3);
    return;
  }
  uint16_t number = 0;
  // The number obtained here is handed back with the value, so this call has to come before
  // StoreImportInt.
  point->ImportPending(number);
  if (point->StoreImportInt(int32_t(*value), number)) point->SetImportStatus(0);
}

// Does one step per tick. A site with two points goes through kRequest, kWait, kStore, kNextPoint,
// kStore, kNextPoint and back to kChoose, so each point takes two ticks. The site is looked up at
// the start, and a state that needs it falls back to kChoose when it is gone.
void TSocketEuridisBUS::Tick() {
  if (!open_) return;
  TNodRessIESiteEuridisBUS* site = Site();
  switch (state_) {
    case kSetup:
      attempts_ = 0;
      EuridisSetPortMode(Connexion(), kKelBusLineModeEuridis, 0);
      state_ = kChoose;
      break;
    case kChoose:
      if (FindSite()) {
        attempts_ = 0;
        point_index_ = 1;
        state_ = kRequest;
      }
      break;
    case kNextPoint:
      if (site == nullptr) {
        state_ = kChoose;
      } else if (PointAt(point_index_) == nullptr || error_) {
        state_ = kChoose;
      } else if (PointAt(point_index_ + 1) != nullptr) {
        ++point_index_;
        state_ = kStore;
      } else {
        data_.clear();
        state_ = kChoose;
      }
      break;
    case kRequest:
      if (site != nullptr && site->Running() && PointAt(1) != nullptr) {
        // The timer starts anew for every try, so a silent meter holds the line for about 3 times
        // 8 seconds, 24 in all, before the next site gets its turn.
        SecTimerStart(reply_timer_, kEuridisBusAnswerSecs);
        SendRequest();
        state_ = kWait;
      } else {
        state_ = kChoose;
      }
      break;
    case kWait:
      if (site == nullptr || PointAt(1) == nullptr) {
        state_ = kChoose;
      } else if (SecTimerDone(reply_timer_)) {
        // attempts_ goes to 1 and 2 on the first two timeouts, which repeat the request; the third
        // raises the error.
        if (++attempts_ < kEuridisBusTries) {
          state_ = kRequest;
        } else {
          error_ = true;
          site->SetErrorPulse();
          state_ = kNextPoint;
        }
      }
      break;
    case kStore:
      if (site == nullptr || PointAt(point_index_) == nullptr) {
        state_ = kChoose;
        break;
      }
      StorePoint();
      state_ = kNextPoint;
      break;
  }
}

TComResult TSocketEuridisBUS::Receive(TBuffer& buffer) {
  const std::vector<uint8_t> frame(buffer.Data(), buffer.Data() + buffer.Count());
  buffer.Clear();
  if (frame.empty()) return kComErrorParam;
  TNodRessIESiteEuridisBUS* site = Site();
  // With no site bound there is nobody to take the data. The next tick leaves kNextPoint for
  // kChoose, so a stray frame only costs a step.
  if (site == nullptr) {
    error_ = true;
    data_.clear();
    state_ = kNextPoint;
    return kComOk;
  }
  TraceBytes(kTraceRx, frame);
  // Frames outside the wait are traced but not used, so an answer that comes too late cannot
  // replace data_ while its points are being stored.
  if (state_ != kWait) return kComOk;
  const TEuridisReading reading = EuridisReadBusAnswer(frame, sent_);
  switch (reading.result) {
    case EEuridisAnswer::kData:
      data_ = reading.data;
      error_ = false;
      site->ExchangeDone();
      attempts_ = 0;
      state_ = kStore;
      break;
    case EEuridisAnswer::kOtherAddress:
    case EEuridisAnswer::kShort:
      // Not ours (or not whole): the wait goes on.
      break;
    // An answer from the right address with a bad status fails at once, without using the tries
    // that remain.
    default:
      error_ = true;
      site->SetErrorPulse();
      data_.clear();
      state_ = kNextPoint;
      break;
  }
  return kComOk;
}

// ---------------------------------------------------------------------------
// TMessagerieEuridisBUS

void TMessagerieEuridisBUS::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("EURIDIS", kProtocolEuridisBus, TSocketEuridisBUS::StaticClass(), d);
}

void TMessagerieEuridisBUS::Options(TNodConnexion* connection, THTMLBuffer& page) {
  (void)page;
  if (connection != nullptr && connection->Value()) connection->SetAutoStart(true);
}

void TMessagerieEuridisBUS::Event(TTeleEvent kind) {
  // Half a frame from before an opening or closing must not be joined to bytes of the next
  // session.
  if (kind == kTeleOpened || kind == kTeleClosing) receiver_.Clear();
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieEuridisBUS::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenOneMaster(*this, TSocketEuridisBUS::StaticClass(), record, connection);
}

// Takes the first socket that is not closed; closed ones may still be in the list.
TSocketEuridisBUS* TMessagerieEuridisBUS::Session() const {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) return dynamic_cast<TSocketEuridisBUS*>(s);
  }
  return nullptr;
}

TComResult TMessagerieEuridisBUS::Receive(TBuffer& buffer) {
  const std::span<const uint8_t> chunk(buffer.Data(), buffer.Count());
  TSocketEuridisBUS* session = Session();
  if (chunk.empty() || session == nullptr) {
    buffer.Clear();
    return kComOk;
  }
  // chunk points into buffer, so the bytes must be pushed before the buffer is cleared. Until a
  // frame is complete, the receiver keeps them for the next call.
  std::optional<std::vector<uint8_t>> frame = receiver_.Push(chunk);
  buffer.Clear();
  if (!frame.has_value()) return kComOk;
  TBuffer out;
  out.AppendBytes(frame->data(), uint32_t(frame->size()));
  return session->Receive(out);
}

void RegisterEuridisBusProtocol() { RegisterProtocolClass(TMessagerieEuridisBUS::StaticClass()); }
