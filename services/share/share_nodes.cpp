/*
 * Places the share in the node tree: a share resource gives access to one TCP connexion and one
 * web service, and the domain resources linked to it take turns on that connexion. A posted call
 * goes from the service property to the share's Serve, which hands it to the first running domain
 * that accepts it. Outgoing exchanges are driven by the domain's Cycle, and HttpEvent passes the
 * connexion's HTTP stages to the domain_ object, which supplies the request and takes the answer.
 * A domain acquires the connexion before starting it and gives it back through ReleaseConnection,
 * which detaches the handler first. Share and domains know each other by node id, not by pointer.
 */
#include "services/share/share_nodes.h"

#include <algorithm>

#include "kernel/flash/hardware_header.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_node.h"
#include "links/http/http_exchange.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_plugin_classes.h"
#include "services/share/share_text_ops.h"
#include "services/share/share_texts.h"
#include "terminals/keys/key_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextShareLabel = 402785;
constexpr uint32_t kTextDomainLabel = 402977;
constexpr uint32_t kTextServiceName = 402337;
constexpr uint32_t kTextCnxName = 46341;
constexpr uint32_t kTextUnconnected = 17747;
constexpr uint32_t kTextWitnessCondition = 403038;
constexpr std::string_view kHttpConnectionPath = ":Net.LAN.HTTP";

bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

}  // namespace

// ===========================================================================
// The share resource

BRIXY_NOD_CLASS_DEFINE(TNodRessBShare, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodPropBSService, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodRessBShareDomain, TNodRess)

void TNodRessBShare::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdBShare, kIconRess, kTextShareLabel);
}

// Everything after the base call belongs to creation. The new options are added to those already
// set, so the base class's own choices remain.
void TNodRessBShare::Action(int action) {
  TNodRess::Action(action);
  if (action != kActCreate) return;
  SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptWitnessNoJrnl | kRessOptNoJrnl |
                      kRessOptOwnWitness));
  DeclareProperty(kBSharePropService, TNodPropBSService::StaticClass(), kPropFlagsShown,
                  kTextServiceName);
  DeclareProperty(kBSharePropCnx, TNodAlias::StaticClass(), kPropFlagsStored, kTextCnxName);
  // The alias exists as a node only once the property is declared, so its target class has to be
  // set after that.
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kBSharePropCnx))) {
    alias->SetTargetClass(TNodConnexionTCP::StaticClass());
  }
}

// Null when the alias is missing or its target is not a TCP connexion, so callers must test the
// result.
TNodConnexionTCP* TNodRessBShare::Connexion() const {
  auto* alias = NodCast<TNodAlias>(PropertyNode(kBSharePropCnx));
  return alias != nullptr ? NodCast<TNodConnexionTCP>(alias->Target()) : nullptr;
}

// The target is kept as a path; a null connexion stores the empty path and so unsets the link.
void TNodRessBShare::SetConnexion(TNod* connexion) {
  if (auto* alias = NodCast<TNodAlias>(PropertyNode(kBSharePropCnx))) {
    alias->SetTargetPath(connexion != nullptr ? connexion->FullPath() : std::string());
  }
}

// The holder is looked up by id at each call, so a domain removed from the tree reads as no holder
// instead of leaving a dangling pointer. An active_ of 0 means nobody holds the connexion.
TNodRessBShareDomain* TNodRessBShare::ActiveDomain() const {
  if (active_ == 0 || Root() == nullptr) return nullptr;
  return NodCast<TNodRessBShareDomain>(Root()->FindByID(active_));
}

// More than a query: it also clears active_ when the connexion is missing or the holder no longer
// resolves. The domain that already holds the connexion gets true too, but only while the
// connexion is stopped, so a call under way makes it busy even for its own holder.
bool TNodRessBShare::FreeFor(const TNodRessBShareDomain* domain) {
  TNodConnexionTCP* cnx = Connexion();
  if (cnx == nullptr) {
    active_ = 0;
    return false;
  }
  const TNodRessBShareDomain* holder = ActiveDomain();
  if (holder == nullptr) active_ = 0;
  return (holder == nullptr || holder == domain) && cnx->Status() == kNetStop;
}

// Tests who holds the connexion but not whether it is stopped; FreeFor answers that. Acquiring
// again as the present holder succeeds and changes nothing.
bool TNodRessBShare::Acquire(TNodRessBShareDomain* domain) {
  TNodConnexionTCP* cnx = Connexion();
  const TNodRessBShareDomain* holder = ActiveDomain();
  if (cnx == nullptr || (holder != nullptr && holder != domain)) return false;
  active_ = domain->NodId();
  return true;
}

void TNodRessBShare::Release(const TNodRessBShareDomain* domain) {
  // Only the holder can release. The null test is needed because ActiveDomain is null when nobody
  // holds the connexion, and a null domain would then match.
  if (ActiveDomain() != domain || domain == nullptr) return;
  // The hold is dropped before the stop, so whatever the stop sets off already finds the share
  // without a holder.
  active_ = 0;
  if (TNodConnexionTCP* cnx = Connexion()) cnx->SetStatus(kNetStop);
}

void TNodRessBShare::Link(TNodRessBShareDomain* domain) {
  // A domain linked twice stays in the list once. The order of linking is the order in which Serve
  // tries the domains.
  if (std::find(domains_.begin(), domains_.end(), domain->NodId()) == domains_.end()) {
    domains_.push_back(domain->NodId());
  }
}

void TNodRessBShare::Unlink(const TNodRessBShareDomain* domain) {
  std::erase(domains_, domain->NodId());
}

std::vector<TNodRessBShareDomain*> TNodRessBShare::Domains() const {
  std::vector<TNodRessBShareDomain*> out;
  if (Root() == nullptr) return out;
  for (int32_t id : domains_) {
    // Ids may outlive their nodes, or belong to a domain that has since linked to another share;
    // both are passed over here but stay in domains_.
    if (auto* d = NodCast<TNodRessBShareDomain>(Root()->FindByID(id)); d != nullptr && d->Share() == this) {
      out.push_back(d);
    }
  }
  return out;
}

std::string TNodRessBShare::ServicePath() const {
  const TNod* service = PropertyNode(kBSharePropService);
  return service != nullptr ? service->WebPath() : std::string();
}

// An empty result means there is nothing to answer: the share is not running, the body cannot be
// read, or no domain accepts the call. The first domain that accepts settles the answer, even an
// empty one, and later domains do not see the call.
std::string TNodRessBShare::Serve(std::string_view body, uint32_t remote_address) {
  if (!Running()) return {};
  TBSCall call;
  if (!BSReadCall(body, call)) return {};
  for (TNodRessBShareDomain* d : Domains()) {
    if (!d->Running() || !d->Domain().Accepts(call, remote_address)) continue;
    return d->Domain().HandleCall(call, remote_address, uint32_t(UTCNow()));
  }
  return {};
}

std::string TNodRessBShare::ValueText() {
  TNodConnexionTCP* cnx = Connexion();
  // A missing connexion counts as status 0, which shows the unconnected text like any status other
  // than 1 and 2.
  const uint8_t status = cnx != nullptr ? cnx->Status() : 0;
  std::string text = status == 1   ? Text(kBSTextCnxWaiting)
                     : status == 2 ? Text(kBSTextCnxRunning)
                                   : Text(kTextUnconnected);
  if (TNodRessBShareDomain* d = ActiveDomain()) text += " (" + d->GetCaption() + ")";
  return text;
}

void TNodPropBSService::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

void TNodPropBSService::HtmlPage(THTMLBuffer& page) {
  auto* share = NodCast<TNodRessBShare>(Parent());
  std::string answer;
  // Other methods and oversized bodies never reach Serve; they leave the answer empty and end in
  // the empty page below.
  if (share != nullptr && page.Method == kHttpPost && page.Count() <= kBSMaxBody) {
    answer = share->Serve(page.View(), page.Endpoints.RemoteAddress);
  }
  // The page buffer still holds the posted body that Serve reads, so it can be cleared only once
  // the answer has been made, and must be cleared before the answer is appended to it.
  page.TBuffer::Clear();
  if (answer.empty()) {
    // A call nobody takes gets an empty page.
    page.BeginRaw();
    page.ContentCode = 2;
    page.EndRaw();
    return;
  }
  page.BeginRaw();
  page.ContentCode = 2;  // text/plain
  page.AppendStr(answer);
  page.EndRaw();
}

// ===========================================================================
// The domain resource

void TNodRessBShareDomain::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdBShareDomain, kIconRess, kTextDomainLabel);
}

// Makes a stored property row for one field of Settings. Read is an expression evaluated inside
// the setter, which is why it can name rec. The converted value is what gets compared, so an
// unchanged setting succeeds without a notification. With MinSleep clamped to 10..3600, writing 5
// stores 10, and writing 7 afterwards also gives 10 and changes nothing.
#define BS_SETTING(Index, Text, Cls, Field, Make, Read)                                 \
  P::Computed({Index, Cls, kPropFlagsStored, Text},                                        \
              [](T& n, TVODRecord& rec) {                                               \
                Make(rec, n.domain_.Settings.Field);                                    \
                return true;                                                            \
              },                                                                        \
              [](T& n, int32_t, const TVODRecord& rec) {                                \
                auto v = Read;                                                          \
                if (n.domain_.Settings.Field == v) return true;                         \
                n.domain_.Settings.Field = v;                                           \
                n.NotifyChildChange(Index);                                             \
                return true;                                                            \
              })

const TPropTable<TNodRessBShareDomain>& TNodRessBShareDomain::Props() {
  using T = TNodRessBShareDomain;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The PropByHand rows are for the two pins that Action declares through NodDeclarePins.
  // Connected is computed from the domain at each read and has no setter.
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kBSDomPropSyncUTL)).Named("SyncUTL"),
      P::Computed(PropByHand(kBSDomPropConnected),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.domain_.Connected());
                    return true;
                  })
          .Named("Connected"),
      P::Computed({kBSDomPropWatchDog, kVLong, kPropFlagsStored, 43349},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.domain_.Settings.WatchDog);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // Written out instead of using BS_SETTING because a new period must also
                    // restart the watch timer. The clamped value is compared, so an out-of-range
                    // write that clamps to the present period leaves the timer running.
                    const int32_t v = BSClampWatchDog(ValueAsLong(rec));
                    if (v == n.domain_.Settings.WatchDog) return true;
                    n.domain_.Settings.WatchDog = v;
                    n.domain_.RestartWatchTimer(UptimeSecs());
                    n.NotifyChildChange(kBSDomPropWatchDog);
                    return true;
                  }),
      BS_SETTING(kBSDomPropMinSleep, 402346, kVLong, MinSleep, MakeValueLong,
                 std::clamp(ValueAsLong(rec), 10, 3600)),
      BS_SETTING(kBSDomPropTenta, 402356, kVSmall, Tenta, MakeValueSmall,
                 int8_t(std::clamp(ValueAsLong(rec), 1, 10))),
      BS_SETTING(kBSDomPropDomain, 44192, kVString, Domain, MakeValueString,
                 std::string(ValueAsText(rec)).substr(0, 31)),
      // The domain code has no default: the share stays off until it is set.
      BS_SETTING(kBSDomPropAccount, 402363, kVLong, Account, MakeValueLong, std::max(ValueAsLong(rec), 0)),
      BS_SETTING(kBSDomPropSchemaLocked, 402372, kVBool, SchemaLocked, MakeValueBoolean, ValueAsBoolean(rec)),
      BS_SETTING(kBSDomPropSaveSync, 402428, kVBool, SaveSync, MakeValueBoolean, ValueAsBoolean(rec)),
      P::Computed({kBSDomPropUTLList, kVBLOB, kPropFlagsStored, 402386},
                  [](T& n, TVODRecord& rec) {
                    // The station list is not held as a text setting: it is written out from the
                    // domain at each read.
                    MakeValueString(rec, n.domain_.WriteStationList());
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // A restored list is read under the structures command. The setter reports
                    // success whatever ReadStationList makes of the text.
                    n.domain_.ReadStationList(kBSCmdSchema, ValueAsText(rec), false);
                    return true;
                  }),
      BS_SETTING(kBSDomPropRefUTL, 402397, kVBool, RefUTL, MakeValueBoolean, ValueAsBoolean(rec)),
      BS_SETTING(kBSDomPropBSUTL, 402405, kVBool, BSUTL, MakeValueBoolean, ValueAsBoolean(rec)),
      BS_SETTING(kBSDomPropBSGCEZ, 402412, kVBool, BSGCEZ, MakeValueBoolean, ValueAsBoolean(rec)),
      BS_SETTING(kBSDomPropBSEKey, 402420, kVBool, BSEKey, MakeValueBoolean, ValueAsBoolean(rec)),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef BS_SETTING

// A row without a name in the table falls through to the base class, which names it.
TNodName TNodRessBShareDomain::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessBShareDomain::GetProperty(int32_t index, TVODRecord& rec) {
  // An unset result means the table does not serve this index and the base class is asked. A false
  // held in it is a final answer and does not reach the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessBShareDomain::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// At most two domains may exist: with one present a second is allowed, with two a third is
// refused. Without a resource folder there is nothing to count and creation is allowed.
bool TNodRessBShareDomain::CanCreate() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  return folder == nullptr || folder->CountOfClass(StaticClass()) < 2;
}

void TNodRessBShareDomain::Action(int action) {
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      SetOptions(uint16_t(Options() | kRessOptCaptionReadOnly | kRessOptWitnessNoJrnl |
                          kRessOptNoWitnessDelays));
      SetActivationTextId(kTextWitnessCondition);
      static constexpr TPinDecl kPins[] = {
          {kBSDomPropSyncUTL, &TNodPropIOInBoolean::StaticClass, "SyncUTL", 6, false},
          {kBSDomPropConnected, &TNodPropIOOutVirtualDigital::StaticClass, "Connected", 6, true},
      };
      NodDeclarePins(this, kPins);
      Props().Declare(*this);
      break;
    }
    case kActStart:
      LinkShare();
      domain_.RestartWatchTimer(UptimeSecs());
      break;
    case kActStop:
      // Holding the connexion and being on the share's list are separate, so each is undone by
      // itself. ReleaseConnection needs the share to still find this domain as its holder, and
      // does nothing if another domain holds the connexion.
      domain_.Stop();
      ReleaseConnection();
      if (TNodRessBShare* share = Share()) share->Unlink(this);
      break;
    default:
      break;
  }
}

// Takes the nearest share among the ancestors, and only failing that the child named "bShare" of
// the resource folder. Calling it again is harmless to the list, since Link ignores an id it
// already has.
void TNodRessBShareDomain::LinkShare() {
  TNodRessBShare* share = nullptr;
  for (TNod* n = Parent(); n != nullptr && share == nullptr; n = n->Parent()) {
    share = NodCast<TNodRessBShare>(n);
  }
  if (share == nullptr) {
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
      share = NodCast<TNodRessBShare>(folder->ChildByName("bShare"));
    }
  }
  // 0 records that no share was found, which makes Cycle try again.
  share_ = share != nullptr ? share->NodId() : 0;
  if (share != nullptr) share->Link(this);
}

TNodRessBShare* TNodRessBShareDomain::Share() const {
  if (share_ == 0 || Root() == nullptr) return nullptr;
  return NodCast<TNodRessBShare>(Root()->FindByID(share_));
}

// The base class is told of every change, including those handled here.
void TNodRessBShareDomain::Changed(TNod* node) {
  if (node != this && node->Parent() == this && node->PropertyIndex() == kBSDomPropSyncUTL) {
    auto* pin = NodCast<TNodPropIOInBoolean>(node);
    const bool value = pin != nullptr && pin->Value();
    // Only a rising edge asks for synchronisation: the input values 0, 1, 1, 0, 1 ask twice.
    // sync_in_ keeps the last value, so a repeated notification with the pin still on asks for
    // nothing.
    if (value && !sync_in_) domain_.AskSync();
    sync_in_ = value;
  }
  TNodRess::Changed(node);
}

void TNodRessBShareDomain::Cycle() {
  // A share may appear after the domain has started, so a running domain without one looks again
  // at each cycle.
  if (share_ == 0 && State() == kNodRunning) LinkShare();
  // The domain object is cycled even when the resource is disabled or not running; the last
  // argument tells it so.
  domain_.Cycle(UptimeSecs(), uint32_t(UTCNow()), Enabled() && Running());
}

std::string TNodRessBShareDomain::GetCaption() const {
  return Text(kBSTextDomainWord) + " " + domain_.Settings.Domain;
}

// A memory error takes precedence over the state of the peer shown.
std::string TNodRessBShareDomain::ValueText() {
  if (domain_.MemoryError()) return Text(kBSTextMemory);
  const int shown = domain_.Shown();
  if (shown < 1 || shown > kBSPeerCount) return Text(kTextUnconnected);
  // Shown counts from 1 and the peer array from 0: a shown value of 3 reads Peers()[2]. The range
  // test above keeps 0 and values past kBSPeerCount out.
  const TBSPeer& p = domain_.Peers()[size_t(shown - 1)];
  static constexpr uint32_t kStates[] = {kBSTextStateToSend, kBSTextStateSending, kBSTextStateSent,
                                         kBSTextStateFailed};
  // kStates is indexed by the distance from kBSPeerToSend, so this test guards the array, and the
  // texts must stay in the order of the state values.
  if (p.State < kBSPeerToSend || p.State > kBSPeerFailed) return Text(kTextUnconnected);
  std::string text = Text(kStates[p.State - kBSPeerToSend]) + " ";
  // A peer without a name is shown by its number, for example " [ID3]". The attempt count after it
  // is raised to at least 1.
  text += p.Name.empty() ? " [ID" + IntToText(shown) + "]" : p.Name;
  text += " (" + Text(kBSTextAttempts) + ":" + IntToText(std::max<int>(p.Attempts, 1));
  // Peer times are kept in UTC and turned into local time only for display.
  if (p.State == kBSPeerSent) text += ", " + FormatSecs(UTCToLocal(int32_t(p.LastSuccess)), 0);
  if (p.State == kBSPeerFailed) text += ", " + FormatSecs(UTCToLocal(int32_t(p.LastFailure)), 0);
  return text + ")";
}

// ---------------------------------------------------------------------------
// The connection

bool TNodRessBShareDomain::ConnectionFree() {
  TNodRessBShare* share = Share();
  return share != nullptr && share->FreeFor(this);
}

bool TNodRessBShareDomain::AcquireConnection() {
  TNodRessBShare* share = Share();
  return share != nullptr && share->Acquire(this);
}

void TNodRessBShareDomain::ReleaseConnection() {
  TNodRessBShare* share = Share();
  // A domain that does not hold the connexion must leave it alone, as another domain may be in the
  // middle of a call on it.
  if (share == nullptr || share->ActiveDomain() != this) return;
  // The handler is detached before Release stops the connexion, so the stop is not reported back
  // to this domain as a closed call.
  if (TNodConnexionTCP* cnx = share->Connexion(); cnx != nullptr && hooked_) {
    cnx->ReleaseHandler({&TNodRessBShareDomain::HttpEvent, this});
  }
  hooked_ = false;
  share->Release(this);
}

// Without a share or a connexion the status is 0.
uint8_t TNodRessBShareDomain::ConnectionStatus() {
  TNodRessBShare* share = Share();
  TNodConnexionTCP* cnx = share != nullptr ? share->Connexion() : nullptr;
  return cnx != nullptr ? cnx->Status() : 0;
}

// Port, address and handler are all set before the start, so the first event already finds them.
// It does not acquire the connexion itself. False means there is no connexion, or that it was back
// at kNetStop as soon as it was started.
bool TNodRessBShareDomain::StartConnection(uint32_t address, uint16_t port) {
  TNodRessBShare* share = Share();
  TNodConnexionTCP* cnx = share != nullptr ? share->Connexion() : nullptr;
  if (cnx == nullptr) return false;
  cnx->SetDestPort(port);
  cnx->SetDestIPText(IPToText(address));
  cnx->SetHandler({&TNodRessBShareDomain::HttpEvent, this});
  // Set before the start because a close reported during SetStatus clears it again; set
  // afterwards, it would claim a handler that is already gone.
  hooked_ = true;
  cnx->SetStatus(kNetStart);
  return cnx->Status() != kNetStop;
}

// The static handler given to the connexion; data is the domain node that registered it. Events
// other than a close matter only when they are terminal ones carrying an HTTP exchange.
void TNodRessBShareDomain::HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                                     TSocketEventRecord& record, int kind) {
  (void)session;
  auto* self = static_cast<TNodRessBShareDomain*>(data);
  if (self == nullptr) return;
  // The handler and the flag are dropped before the domain hears of the close. If ConnectionClosed
  // led to a new start, releasing afterwards would remove the new handler.
  if (kind == kCnxEventClosed) {
    if (connection != nullptr) connection->ReleaseHandler({&TNodRessBShareDomain::HttpEvent, self});
    self->hooked_ = false;
    self->domain_.ConnectionClosed(UptimeSecs());
    return;
  }
  THttpExchange* x = record.Http;
  if (kind != kCnxEventTerminal || x == nullptr) return;
  switch (x->Stage) {
    case kHttpStageRequestHeader: {
      TNodRessBShare* share = self->Share();
      if (x->RequestHeader) {
        x->RequestHeader->AppendStr(
            self->domain_.RequestHead(share != nullptr ? share->ServicePath() : std::string(), UptimeSecs()));
      }
      break;
    }
    case kHttpStageRequestBody:
      if (x->RequestBody) x->RequestBody->AppendStr(self->domain_.RequestBody(uint32_t(UTCNow()), UptimeSecs()));
      break;
    case kHttpStageAnswer:
      // Only a 2xx status with a body passes its text on: 200 / 100 is 2, while 404 / 100 is 4.
      // Other answers reach the domain as an empty text, so it still learns that the exchange has
      // ended.
      self->domain_.AnswerReceived(
          x->HttpStatus / 100 == 2 && x->AnswerBody ? x->AnswerBody->View() : std::string_view(),
          uint32_t(UTCNow()));
      break;
    default:
      break;
  }
}

bool TNodRessBShareDomain::IsOwnAddress(uint32_t address, uint16_t port) {
  auto* http = Root() != nullptr ? NodCast<TNodConnexionTCP>(Root()->FindByPath(kHttpConnectionPath)) : nullptr;
  if (http == nullptr || port != uint16_t(http->HotePort())) return false;
  // Several stations may share one host: the port tells them apart.
  const uint32_t own = IPNetAddressOf(http);
  return address == own || IsLoopback(address);
}

std::string TNodRessBShareDomain::OwnStationLine(bool reference) {
  auto* http = Root() != nullptr ? NodCast<TNodConnexionTCP>(Root()->FindByPath(kHttpConnectionPath)) : nullptr;
  // Without an HTTP connexion the line is still written, with address 0 and the default port.
  const uint32_t address = http != nullptr ? IPNetAddressOf(http) : 0;
  const uint16_t port = http != nullptr ? uint16_t(http->HotePort()) : kBSDefaultPort;
  return BSStationLine(address, port, StationLabel(), BSOwnSoftwareText(), reference);
}

std::string TNodRessBShareDomain::StationLabel() {
  return Root() != nullptr ? Root()->StationText1() : std::string();
}

// The hardware header is encoded afresh at each call, while the time, counter and account come
// from the caller.
void TNodRessBShareDomain::FillBirth(uint32_t now, uint16_t counter, uint32_t account, TBirthRecord& out) {
  const THardwareHeaderBytes header = EncodeHardwareHeader(StationHardwareHeader());
  BirthFill(header, now, counter, account, 0, out);
}

// ---------------------------------------------------------------------------
// The key folder

bool TNodRessBShareDomain::HasKeys() { return CurrentKeyFolder() != nullptr; }

// Without a key folder no bit reads as set, and the set and clear methods below do nothing.
uint16_t TNodRessBShareDomain::TestKeyChangeBits(uint16_t bits) {
  TNodEKeyFolder* f = CurrentKeyFolder();
  return f != nullptr ? f->TestChangeBits(bits) : 0;
}

void TNodRessBShareDomain::SetKeyChangeBits(uint16_t bits) {
  if (TNodEKeyFolder* f = CurrentKeyFolder()) f->SetChangeBits(bits);
}

void TNodRessBShareDomain::ClearKeyChangeBits(uint16_t bits) {
  if (TNodEKeyFolder* f = CurrentKeyFolder()) f->ClearChangeBits(bits);
}

std::string TNodRessBShareDomain::ExportAllKeys() {
  TNodEKeyFolder* f = CurrentKeyFolder();
  // PINs stay on the station that set them.
  return f != nullptr ? f->ExportKeys(false, false, false) : std::string();
}

// Exports the keys whose presence change is marked with this bit, and appends to marks the slot
// and presence time of each. The bits stay set here; ClearMarkedKeys takes them off later by means
// of these marks.
std::string TNodRessBShareDomain::ExportChangedPresence(uint16_t bit, std::vector<TBSKeyMark>& marks) {
  TNodEKeyFolder* f = CurrentKeyFolder();
  if (f == nullptr) return {};
  std::vector<int32_t> slots;
  std::string text = f->ExportChangedPresence(Zone(), bit, &slots);
  for (int32_t slot : slots) {
    const TEKeyRecord* key = f->Box().GetKey(slot);
    // A slot whose key can no longer be found is marked with time 0.
    marks.push_back({slot, key != nullptr ? key->PresenceTime : 0});
  }
  return text;
}

// Say slot 5 was exported with presence time 100. If the key still has 100, the bit is cleared; if
// it now has 130, the bit stays, so the next export takes the newer presence. Only the given bit
// is removed, and the key's other change bits remain.
void TNodRessBShareDomain::ClearMarkedKeys(uint16_t bit, const std::vector<TBSKeyMark>& marks) {
  TNodEKeyFolder* f = CurrentKeyFolder();
  if (f == nullptr) return;
  for (const TBSKeyMark& m : marks) {
    TEKeyRecord* key = f->Box().GetKey(m.Slot);
    // A presence that changed while it travelled is sent again.
    if (key != nullptr && key->PresenceTime == m.PresenceTime) key->ChangeBits = uint16_t(key->ChangeBits & ~bit);
  }
}

// The same full list as ExportAllKeys, again without PINs.
std::string TNodRessBShareDomain::SyncKeys() {
  TNodEKeyFolder* f = CurrentKeyFolder();
  return f != nullptr ? f->ExportKeys(false, false, false) : std::string();
}

// The text is handed to the key folder's import queue together with the domain's zone; without a
// key folder it is dropped silently.
void TNodRessBShareDomain::ImportKeys(std::string& text, bool save_after) {
  if (TNodEKeyFolder* f = CurrentKeyFolder()) f->QueueImport(Zone(), text, save_after, false);
}

// Queued like a key import, but with the last flag set and without asking for a save.
void TNodRessBShareDomain::ImportPresence(std::string& text) {
  if (TNodEKeyFolder* f = CurrentKeyFolder()) f->QueueImport(Zone(), text, false, true);
}

// ---------------------------------------------------------------------------
// Groups, zones, classes and equipment

std::string TNodRessBShareDomain::ExportDefinitions(std::string_view section) {
  // An empty result stands for an unknown section as well as for an export that failed, so the
  // caller cannot tell the two apart.
  TBuffer buffer;
  bool ok = false;
  if (section == kBSSectionGroups) {
    ok = AttribGroupsToText(TNodAttribFolderGroup::Instance(), &buffer);
  } else if (section == kBSSectionZones) {
    ok = ZonesToText(TNodFolderAttribZone::Instance(), Zone(), &buffer);
  } else if (section == kBSSectionClasses) {
    ok = AttribClassesToText(TNodAttribFolderClass::Instance(), &buffer);
  } else if (section == kBSSectionEquipment) {
    ok = AttribEquipmentToText(TNodAttribFolderEquipment::Instance(), &buffer);
  }
  return ok ? std::string(buffer.View()) : std::string();
}

// The section names must match those of ExportDefinitions, as each reader takes the text its
// counterpart wrote. An unknown name gives false and changes nothing.
bool TNodRessBShareDomain::ImportDefinitions(std::string_view section, std::string_view text) {
  TBuffer buffer;
  buffer.SetStr(text);
  if (section == kBSSectionGroups) return AttribGroupsFromText(&buffer);
  // The zones land below the domain's zone, as they left the sender's.
  if (section == kBSSectionZones) return ZonesFromText(TNodFolderAttribZone::Instance(), Zone(), &buffer);
  if (section == kBSSectionClasses) return AttribClassesFromText(&buffer);
  if (section == kBSSectionEquipment) return AttribEquipmentFromText(&buffer);
  return false;
}

// ---------------------------------------------------------------------------
// Journal and states

void TNodRessBShareDomain::Journal(uint8_t kind, uint32_t text_id, std::string_view suffix) {
  NewJournalEntry(kind, Text(text_id) + std::string(suffix), false);
}

void TNodRessBShareDomain::SetAlarm(bool on) { SetWitnessInput(on); }

// The qualified call is essential: a plain SetFault here would call this method again without end.
void TNodRessBShareDomain::SetFault(bool on) { TNodRess::SetFault(on); }

// The value passed is not used, because the Connected property reads domain_.Connected() when
// asked. The domain's state must therefore already be up to date when this notification goes out.
void TNodRessBShareDomain::SetConnectedPin(bool on) {
  (void)on;
  NotifyChildChange(kBSDomPropConnected);
}

// All three classes are registered as node classes, and the share alone also fills a resource
// slot.
void RegisterShareClasses() {
  RegisterNodClass(TNodRessBShare::StaticClass());
  RegisterNodClass(TNodPropBSService::StaticClass());
  RegisterNodClass(TNodRessBShareDomain::StaticClass());
  RegisterRessClass(TRessClassSlot::ShareResource, TNodRessBShare::StaticClass());
}
