/*
 * Runs the request and reply traffic of stations over a line that one or several sockets use. A
 * tick steps each socket through its states; on the calling side items queue codes, the head entry
 * is built into the work buffer, framed and sent, and the reply travels through Receive,
 * HandleNextLine, Dispatch and HandleLine back to the item. On the answering side the same path
 * ends in ServeRequest, which offers the request to the items in turn. The instance's line owner
 * decides whose turn it is, and the outstanding flag ties a reply to the head of the queue.
 */
#include "remote/viduz/viduz_driver.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "remote/core/ie_site.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_ids.h"
#include "remote/viduz/viduz_items.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kWorkBufferSize = 1024;
constexpr size_t kTraceTextMax = 255;
constexpr int32_t kCycleDefault = 10;
// Added to the shortest of the three cycles: with all at the default of 10 s the idle period is 25
// s.
constexpr int32_t kIdleMargin = 15;
constexpr int32_t kFirstWatchdogSecs = 60;
// Once part of a reply has arrived, the wait for the next piece is this long, whatever the first
// reply delay was.
constexpr int32_t kReplyRearmSecs = 12;
constexpr int32_t kWakeUpSettleSecs = 2;
// An item whose errors reach this loses its keep flag.
constexpr int32_t kItemErrorLimit = 3;

// Shared by all sockets. While it is null an answering socket gets no server item here.
TVidUZServerMaker g_server_maker = nullptr;

TNodConnexion* ConnexionOf(const TNetSocket* s) {
  return NodCast<TNodConnexion>(s->Connexion());
}

// The communication result's text ("Time-Out", "CRC Error").
std::string ComText(TComResult code) {
  return std::string(GetDictTextOfValue(kTextComStatusNames, int(code)));
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

// ---------------------------------------------------------------------------
// TVidUZItem

void TVidUZItem::Queue(int32_t code, bool at_front) {
  socket_.QueueInsert(this, code, at_front);
  socket_.TraceLine(kTraceEvent, socket_.StationName() + "=>" + CodeText(code));
  Queued(code);
}

// ---------------------------------------------------------------------------
// TSocketVidUZ

TSocketVidUZ::~TSocketVidUZ() = default;

void TSocketVidUZ::SetServerMaker(TVidUZServerMaker maker) {
  g_server_maker = maker;
}

// Null when there is no instance or it is of another protocol, which is why callers test the
// result.
TMessagerieVidUZ* TSocketVidUZ::VidUZ() const {
  return dynamic_cast<TMessagerieVidUZ*>(Instance());
}

bool TSocketVidUZ::Answering() const {
  TMessagerieVidUZ* m = VidUZ();
  return m != nullptr && m->Answering();
}

void TSocketVidUZ::TraceLine(uint8_t kind, std::string_view text) {
  TMessagerie* m = Instance();
  // Tested first, so no masking work is done for a line that is not recorded.
  if (m == nullptr || !m->TraceRecording(Connexion())) return;
  Trace(kind, RedactTraceText(text.substr(0, kTraceTextMax), Params().Password));
}

void TSocketVidUZ::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      Opened();
      break;
    case kTeleClosing:
      Stop();
      break;
    case kTeleTick:
      // Opened cannot refuse the socket itself; it leaves active_ false and the first tick closes
      // it here.
      if (active_) {
        Tick();
      } else {
        Close(kComEnd);
      }
      break;
  }
}

void TSocketVidUZ::Close(TComResult reason) {
  if (Closed()) return;
  // owner_ is a plain pointer. Left on a closed socket it would keep LineBusy true for the other
  // sockets of the line.
  if (TMessagerieVidUZ* m = VidUZ()) m->ReleaseLine(this);
  if (!Answering()) {
    if (TNodRessIESite* site = Site()) site->MarkDisconnected();
  }
  TNetSocket::Close(reason);
}

void TSocketVidUZ::Opened() {
  active_ = true;
  number_ = kVidUZNoNumber;
  station_.clear();
  TMessagerieVidUZ* m = VidUZ();
  TNodConnexion* cnx = ConnexionOf(this);
  if (m != nullptr) m->SetEvenParity(cnx != nullptr && cnx->ParityEven());
  // A site-network site that shares its line with other stations names its
  // lines with its caption (the connection's identity).
  site_path_.clear();
  if (cnx != nullptr && m != nullptr && !m->Answering()) {
    auto* vn = NodCast<TNodRessIESiteVN>(Site());
    if (vn != nullptr && vn->MultiM()) {
      cnx->SetIdentityText(vn->SiteCaption());
      SetStationName(vn->SiteCaption());
    }
  }
  // A named socket joins a line already shared by names, or shares the one
  // it opens first; an unnamed one works only alone on its line.
  if (m != nullptr) {
    if (!station_.empty()) {
      if (m->Shared() || m->FirstSocket() == this) {
        // From here on Accepts and OpenSocket let further connections onto this line.
        m->SetShared();
      } else {
        active_ = false;
      }
    } else if (m->Shared() || m->FirstSocket() != this) {
      active_ = false;
    }
  }
  // A refused socket keeps no work buffer and is closed by its next tick.
  if (!active_) return;
  errors_ = 0;
  ClearQueue();
  SecTimerStart(step_timer_, 0);
  for (int i = 0; i < 3; ++i) {
    // The three property numbers follow one another, so i runs through journal, state and trace
    // cycles in that order.
    cycles_[size_t(i)] =
        cnx != nullptr ? Clamp(cnx->ChildLong(kVidUZCnxPropJrnlCycle + i), 0, kVidUZCycleMax) : 0;
  }
  const int32_t wd = cnx != nullptr ? cnx->ChildLong(kVidUZCnxPropCycleWD) : 0;
  // The sum is made in 64 bits because a stored value near the int32 maximum would overflow. A
  // CycleWD of 30 gives 90 s, 0 gives 60 s, and a negative one is raised to 60 s.
  watchdog_period_ = Clamp(int32_t(std::min<int64_t>(int64_t(wd) + 60, kVidUZCycleMax)),
                           kVidUZWatchdogMin, kVidUZCycleMax);
  // The shortest cycle counts: 10, 40 and 300 give 25 s, and a single 0 gives 15 s.
  idle_period_ = *std::min_element(cycles_.begin(), cycles_.end()) + kIdleMargin;
  site_path_.clear();
  last_point_.clear();
  if (TNodRessIESite* site = Site(); site != nullptr && !Answering())
    site->SetDisconnectDelay(idle_period_);
  SecTimerStart(idle_timer_, idle_period_);
  started_ = false;
  state_ = kVidUZWaitLine;
  work_ = std::make_unique<TBuffer>(kWorkBufferSize, kWorkBufferSize);
}

void TSocketVidUZ::Stop() {
  if (TMessagerieVidUZ* m = VidUZ()) m->ReleaseLine(this);
  FreeItems();
}

void TSocketVidUZ::ItemsEvent(uint8_t kind) {
  // An item may free itself (its done flag) while the walk goes on: walk
  // over a copy of the pointers and skip the ones gone.
  std::vector<TVidUZItem*> walk;
  for (auto& item : items_) walk.push_back(item.get());
  for (TVidUZItem* item : walk) {
    const bool alive = std::any_of(items_.begin(), items_.end(),
                                   [item](const auto& p) { return p.get() == item; });
    if (alive) item->Event(kind);
    // An item's event may close the socket; the walk must not go on after that.
    if (Closed()) return;
  }
}

void TSocketVidUZ::Tick() {
  // Items set this request from inside their own calls, where closing would free them; here none
  // of them is running.
  if (close_requested_) {
    Close(close_request_);
    return;
  }
  NotifyConnexion(kCnxEventTerminal);
  // The notification above may have closed the socket.
  if (Closed()) return;
  TMessagerieVidUZ* m = VidUZ();
  if (m == nullptr || work_ == nullptr) return;
  switch (state_) {
    case kVidUZWaitLine:
      FreeItems();
      if (m->LineBusy(this)) return;
      ClearQueue();
      errors_ = 0;
      work_->Clear();
      state_ = kVidUZSettling;
      SecTimerStart(step_timer_, 0);
      // Must follow the timer start above: SendWakeUp sets the same timer to 2 s, while the
      // answering side keeps the zero delay.
      if (!m->Answering()) SendWakeUp(6);
      break;
    case kVidUZSettling:
      if (!SecTimerDone(step_timer_)) return;
      if (m->Answering()) {
        StartAnswering();
        // StartAnswering sends the start event itself; falling through would send it twice.
        return;
      } else {
        // The start-up item identifies the station and logs in; the
        // collection items follow once the station is known.
        AddItem(MakeStartItem(*this));
        state_ = kVidUZReady;
      }
      ItemsEvent(kVidUZItemStart);
      break;
    case kVidUZReady:
      TickReady();
      break;
    case kVidUZWaitReply:
      TickWaitReply();
      break;
    case kVidUZGiveUp:
      m->ReleaseLine(this);
      Close(kComEndTenta);
      break;
    case kVidUZAnswering:
      if (SecTimerDone(watchdog_timer_)) {
        TraceLine(kTraceError, "Rx " + ComText(kComTimeOut));
        Close(kComTimeOut);
        return;
      }
      ItemsEvent(kVidUZItemTick);
      break;
    default:
      break;
  }
}

void TSocketVidUZ::StartAnswering() {
  // Both the tick and an early request in HandleLine come here; without this test a second server
  // item would be added.
  if (state_ == kVidUZAnswering) return;
  if (TMessagerieVidUZ* m = VidUZ()) m->TakeLine(this);
  if (g_server_maker != nullptr) AddItem(g_server_maker(*this));
  // The first request has a fixed 60 s; ServeRequest then arms the watchdog with the period from
  // CycleWD.
  ArmWatchdog(kFirstWatchdogSecs);
  state_ = kVidUZAnswering;
  ItemsEvent(kVidUZItemStart);
}

void TSocketVidUZ::TickReady() {
  TMessagerieVidUZ* m = VidUZ();
  // Runs before the line is checked, so items can queue work while another socket holds the line.
  ItemsEvent(kVidUZItemTick);
  if (Closed() || !SecTimerDone(step_timer_) || m->LineBusy(this)) return;
  work_->Clear();
  // The queue is dropped now and the socket closes on a later tick, through the give-up state.
  if (errors_ >= kVidUZErrorLimit) {
    ClearQueue();
    errors_ = 0;
    state_ = kVidUZGiveUp;
    return;
  }
  // Items that queued nothing above are asked once more before the idle timer is looked at.
  if (queue_.empty()) ItemsEvent(kVidUZItemTick);
  if (Closed()) return;
  // Restarted as long as something is queued, so the idle time runs only over an empty queue.
  if (!queue_.empty()) SecTimerStart(idle_timer_, idle_period_ + 1);
  if (SecTimerDone(idle_timer_)) {
    Stop();
    FinishAndClose();
    return;
  }
  // Also false when the head entry built nothing and was dropped; the next entry then gets its
  // turn on a later tick.
  if (BuildRequest()) {
    VidUZFold(*work_);
    TNodConnexion* cnx = ConnexionOf(this);
    int32_t wait = cnx != nullptr ? cnx->WaitDelay() : 0;
    if (wait < 1) wait = kVidUZDefaultReplySecs;
    m->TakeLine(this);
    if (m->SendRequest(*this, *work_, wait) == kComOk) {
      state_ = kVidUZWaitReply;
    } else {
      m->ReleaseLine(this);
    }
    work_->Clear();
    return;
  }
  // Nothing was sent and no item is left that could queue more, so the socket's work is over.
  if (items_.empty()) {
    m->ReleaseLine(this);
    FinishAndClose();
  }
}

void TSocketVidUZ::TickWaitReply() {
  TMessagerieVidUZ* m = VidUZ();
  ItemsEvent(kVidUZItemTick);
  // Until a timer is due the reply may still come through HandleLine, which sets the ready state
  // itself.
  if (Closed() || !m->ReplyDue()) return;
  SecTimerStart(step_timer_, 0);
  TraceLine(kTraceError, "Rx " + ComText(kComTimeOut));
  if (outstanding_) {
    ++errors_;
    uint8_t result = kVidUZNoReply;
    // keep starts as true, so an unanswered request stays at the head and is built again, unless
    // the item gives it up or has reached its error limit.
    DeliverReply(TVidUZLine{}, true, result);
  }
  m->ReleaseLine(this);
  state_ = kVidUZReady;
  work_->Clear();
}

void TSocketVidUZ::FinishAndClose() {
  Close(kComEnd);
}

// ---- The queue ---------------------------------------------------------------

void TSocketVidUZ::QueueInsert(TVidUZItem* item, int32_t code, bool at_front) {
  if (queue_.size() >= kVidUZQueueMax) return;
  const TEntry entry{item, code};
  if (at_front) {
    // The head must stay in place while it is in flight, since the reply goes to entry 1. With A
    // in flight and B behind it, C at the front gives A, C, B; with nothing in flight it gives C,
    // A, B.
    const size_t at = outstanding_ && !queue_.empty() ? 1 : 0;
    queue_.insert(queue_.begin() + ptrdiff_t(at), entry);
    return;
  }
  queue_.push_back(entry);
  if (queue_.size() == 1) outstanding_ = false;
}

void TSocketVidUZ::RemoveEntry(size_t n) {
  if (n < 1 || n > queue_.size()) return;
  // The flag speaks of the head entry, so it must go with it; otherwise the next entry would count
  // as already sent.
  if (n == 1) outstanding_ = false;
  queue_.erase(queue_.begin() + ptrdiff_t(n - 1));
}

void TSocketVidUZ::ClearQueue() {
  queue_.clear();
  outstanding_ = false;
}

bool TSocketVidUZ::BuildRequest() {
  // One request at a time: nothing is built until the reply or a time-out has cleared the flag.
  if (outstanding_ || queue_.empty() || work_ == nullptr) return false;
  TVidUZItem* item = queue_[0].Item;
  work_->Clear();
  const bool built = item != nullptr && item->BuildRequest(queue_[0].Code, *work_);
  if (built && work_->Count() > 0) {
    outstanding_ = true;
  } else {
    // An entry that yields no payload is dropped so that it cannot block those behind it.
    work_->Clear();
    RemoveEntry(1);
  }
  // FreeItem also removes the item's entries. If that takes the head away, the flag is cleared and
  // the result is false even though a payload was built.
  if (item != nullptr && item->Done()) FreeItem(item);
  return outstanding_;
}

void TSocketVidUZ::DeliverReply(const TVidUZLine& line, bool keep, uint8_t& result) {
  // Without a request in flight the line belongs to no entry, and the queue is left untouched.
  if (!outstanding_) {
    result = kVidUZNoReply;
    return;
  }
  TVidUZItem* item = queue_.empty() ? nullptr : queue_[0].Item;
  if (item != nullptr) {
    if (result >= kVidUZFirstError) {
      item->AddError();
      // The third error withdraws keep before the item sees the reply; HandleReply gets it by
      // reference and has the last word.
      if (item->Errors() >= kItemErrorLimit) keep = false;
    }
    item->HandleReply(line, queue_[0].Code, keep, result);
  } else {
    keep = false;
  }
  // Cleared only after HandleReply: a request the item queued at the front meanwhile went behind
  // the current entry, so RemoveEntry(1) below still removes the right one.
  outstanding_ = false;
  if (item != nullptr && item->Done()) {
    // This removes all entries of the item, so keep no longer matters.
    FreeItem(item);
  } else if (!keep) {
    RemoveEntry(1);
  }
}

// ---- Items ---------------------------------------------------------------------

TVidUZItem* TSocketVidUZ::AddItem(std::unique_ptr<TVidUZItem> item) {
  if (item == nullptr) return nullptr;
  items_.push_back(std::move(item));
  // The pointer stays valid while the list grows, because the vector moves its unique_ptrs and not
  // the items.
  return items_.back().get();
}

void TSocketVidUZ::FreeItem(TVidUZItem* item) {
  auto it =
      std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  // The item leaves the list before its stop event, so a walk or a nested FreeItem no longer finds
  // it, yet it lives until this method returns.
  std::unique_ptr<TVidUZItem> owned = std::move(*it);
  items_.erase(it);
  owned->Event(kVidUZItemStop);
  // Goes from the back so that an erased entry does not shift those still to be looked at. The
  // unsigned n ends the loop at 0.
  for (size_t n = queue_.size(); n >= 1; --n) {
    if (queue_[n - 1].Item == item) RemoveEntry(n);
  }
}

// Takes the front item anew each time, since FreeItem changes the list and the stop event runs
// item code.
void TSocketVidUZ::FreeItems() {
  while (!items_.empty()) FreeItem(items_.front().get());
  ClearQueue();
}

void TSocketVidUZ::SetKindState(uint8_t k, uint8_t s) {
  // A kind in state 0 stays there: this moves a kind between states but cannot switch one on.
  // Kinds of 15 and above are ignored.
  if (k < kVidUZKindCount && kinds_[k] != 0) kinds_[k] = s;
}

void TSocketVidUZ::ArmWatchdog(int32_t secs) {
  SecTimerStart(watchdog_timer_, secs > 0 ? secs : watchdog_period_);
}

void TSocketVidUZ::SendWakeUp(int n) {
  TMessagerieVidUZ* m = VidUZ();
  if (m == nullptr) return;
  TBuffer b;
  // W is not a hex digit, so the escape before it ends in time; a character 0 to 9 or A to F in
  // that place would be read as part of it.
  b.AppendStr("    \x03\x1bW");
  // The number takes two digits: 6 is sent as "06", and the clamp keeps larger values from adding
  // a third.
  b.AppendStr(IntToTextPadded(Clamp(n, 0, 99), 2));
  m->SendRaw(b);
  SecTimerStart(step_timer_, kWakeUpSettleSecs);
}

// ---- Lines ---------------------------------------------------------------------

void TSocketVidUZ::HandleLine(const TVidUZLine& line) {
  TMessagerieVidUZ* m = VidUZ();
  if (m == nullptr) return;
  const bool answering = m->Answering();
  // Numbers are compared only when both sides have one. A mismatch leaves the request in flight
  // and the line held, so the right reply can still arrive before the timers end the wait.
  if (!answering && line.Number != kVidUZNoNumber && number_ != kVidUZNoNumber &&
      line.Number != number_) {
    TraceLine(kTraceError,
              "Rx ID #" + IntToTextPadded(line.Number, 5) + "<>#" + IntToTextPadded(number_, 5));
    return;
  }
  // On the answering side this is what SendLine later sends back with the answer; on the calling
  // side the next number is derived from it.
  number_ = line.Number;
  uint8_t result = VidUZLineResult(line);
  // A good line that nobody asked for is given the no-reply result, which keeps it out of
  // HandleStatus below.
  if (result == kVidUZNone && !answering && !outstanding_) result = kVidUZNoReply;
  if (answering) {
    // A request that comes before the settling pass is over is served all
    // the same: the peer may ask as soon as it is connected.
    if (state_ != kVidUZAnswering && state_ >= kVidUZWaitLine) StartAnswering();
    if (result == kVidUZNone) ServeRequest(line);
    // A server that gives the socket up does so once its answer is sent.
    if (close_requested_) {
      Close(close_request_);
      return;
    }
  } else if (result != kVidUZNoReply) {
    HandleStatus(line, result);
    if (Closed()) return;
  }
  // A line that arrives while settling must not move the state on, or the start-up item would be
  // skipped.
  if (state_ > kVidUZSettling && state_ != kVidUZAnswering) {
    SecTimerStart(step_timer_, 0);
    state_ = kVidUZReady;
  }
  // Comes last because it may tick the next socket at once, which can then take the line.
  m->ReleaseLine(this);
}

void TSocketVidUZ::HandleStatus(const TVidUZLine& line, uint8_t result) {
  // The item sees the result before the error count is judged. keep starts as false, so the entry
  // goes unless the item asks for it to stay.
  DeliverReply(line, false, result);
  if (result == kVidUZChecksumError) {
    ++errors_;
  } else if (result == kVidUZAccessRefused) {
    // A third error in a row that is a refusal closes the socket at once, ahead of the general
    // limit of 4; before that, and before a log-in was accepted, the log-in is asked again.
    if (++errors_ >= 3) {
      if (TMessagerieVidUZ* m = VidUZ()) m->ReleaseLine(this);
      Close(kComRefused);
    } else if (!started_) {
      RequeueLogin();
    }
  } else {
    // Any other result shows that the peer answered, so the run of consecutive errors ends even if
    // the request itself failed.
    errors_ = 0;
    if (TNodRessIESite* site = Site()) site->ExchangeDone();
  }
}

void TSocketVidUZ::ServeRequest(const TVidUZLine& line) {
  TMessagerieVidUZ* m = VidUZ();
  work_->Clear();
  bool taken = false;
  std::vector<TVidUZItem*> walk;
  for (auto& item : items_) walk.push_back(item.get());
  for (TVidUZItem* item : walk) {
    if (item->HandleRequest(line, *work_)) {
      taken = true;
      break;
    }
    if (Closed()) return;
  }
  if (Closed()) return;
  if (taken) VidUZFold(*work_);
  // A request that no item takes, or that leaves the reply empty, is answered with a status, so
  // the peer does not wait for its time-out.
  if (!taken || work_->Count() == 0) {
    work_->Clear();
    VidUZAppendStatus(work_.get(), kVidUZBadParameter);
  }
  // Every request that gets here keeps the socket alive, including one answered with the bad
  // parameter status.
  ArmWatchdog();
  m->SendLine(*this, *work_);
  work_->Clear();
}

// ---------------------------------------------------------------------------
// TMessagerieVidUZ

TMessagerieVidUZ::~TMessagerieVidUZ() {
  // The modem's connection may still hold a hook to this instance, which must not outlive it.
  EndPassThrough();
}

void TMessagerieVidUZ::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("VIDUZ", kProtocolVidUZNumber, TSocketVidUZ::StaticClass(), d);
}

void TMessagerieVidUZPlus::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("VIDUZ+", kProtocolVidUZPlusNumber, TSocketVidUZ::StaticClass(), d);
}

void TMessagerieVidUZ::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  const uint32_t names[] = {kTextVidUZJrnlCycle, kTextVidUZEtatCycle, kTextVidUZTraceCycle};
  for (int i = 0; i < 3; ++i) {
    TNod* p = connection->DeclareProperty(kVidUZCnxPropJrnlCycle + i, TNodPropLong::StaticClass(),
                                          kPropFlagsStored, names[i]);
    // The default is not written while the tree loads, so it cannot take the place of a stored
    // cycle.
    if (p != nullptr && !connection->Root()->Loading()) p->SetLong(kCycleDefault);
  }
  connection->DeclareProperty(kVidUZCnxPropCycleWD, TNodPropLong::StaticClass(), kPropFlagsStored,
                              kTextVidUZCycleWD);
}

void TMessagerieVidUZ::Options(TNodConnexion* connection, THTMLBuffer& page) {
  if (connection == nullptr) return;
  const TCnxRequest& r = connection->Record();
  page.WriteChoiceRow(GetLangText(kTextVidUZProtocolMode), MasterSlaveChoices(r.ProtocolMode),
                      connection->PropertyNode(kCnxPropProtocolMode), 0);
  page.WritePropRowId(kTextVidUZEvenParity, kCnxPropParityEven);
  // Chooses which rows the page shows; the side a running instance takes is set in DecideSide.
  const bool answering =
      r.ProtocolMode == kProtocolModeSlave ||
      (r.ProtocolMode == kProtocolModeAuto && r.ConnectionMode != kCnxModeCustomer);
  if (answering) {
    page.WritePropRowId(kTextVidUZSystemRights, kCnxPropSysAcces);
    page.WritePropRowId(kTextVidUZBareUser, kCnxPropLogin);
    page.WritePropRowId(kTextVidUZPollCycle, kVidUZCnxPropCycleWD);
  } else {
    page.WritePropRowId(kTextVidUZMaxWait, kCnxPropWaitDelay);
    page.WritePropRowId(kTextVidUZStatus, kVidUZCnxPropEtatCycle);
    page.WritePropRowId(kTextVidUZHistorical, kVidUZCnxPropTraceCycle);
    page.WritePropRowId(kTextVidUZLog, kVidUZCnxPropJrnlCycle);
  }
}

void TMessagerieVidUZ::DecideSide() {
  // OpenSocket and the opened event both come here. The first call settles the side, so it cannot
  // change under existing sockets.
  if (sided_) return;
  sided_ = true;
  const TCnxRequest& r = Params();
  if (r.ProtocolMode == kProtocolModeMaster) {
    answering_ = false;
  } else if (r.ProtocolMode == kProtocolModeSlave) {
    answering_ = true;
  } else {
    answering_ =
        r.ConnectionMode == kCnxModeMultiServer || r.ConnectionMode == kCnxModeMonoServer ||
        r.ConnectionMode == kCnxModeServerAgent || StrContainsText("ProtServ", r.LogonText);
  }
}

void TMessagerieVidUZ::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleClosing:
      // Bytes of an unfinished line must not be joined to those of a later opening.
      stream_.reset();
      EndPassThrough();
      break;
    case kTeleOpened:
      DecideSide();
      end_ = kVidUZCr;
      owner_ = nullptr;
      // This byte is the shared flag; the line counts as private until a named socket sets it.
      DriverFlags[0] = 0;
      break;
    case kTeleTick:
      if (State() != kTeleRunning) return;
      SendPassThroughLine();
      if (Closed()) return;
      // A line that came with the previous one is answered now, without
      // waiting for the peer's next bytes.
      HandleNextLine();
      // Handling the line above may have closed the instance.
      if (!Closed()) TickSockets();
      break;
  }
}

bool TMessagerieVidUZ::Accepts(const TCnxRequest& record) const {
  return TMessagerie::Accepts(record) && Shared();
}

TComResult TMessagerieVidUZ::OpenSocket(TNod* connection, const TCnxRequest& record) {
  DecideSide();
  if (!answering_) {
    if (connection == nullptr) return kComErrorParam;
    // A calling line whose first socket has no name is private to it, so a second connection is
    // told the line is busy.
    if (FirstSocket() != nullptr && !Shared()) return kComBusy;
  }
  return CreateSocket(TSocketVidUZ::StaticClass(), record, connection);
}

TSocketVidUZ* TMessagerieVidUZ::FirstVidUZ() const {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    // A closed socket may still be in the list and is passed over.
    if (!s->Closed()) return dynamic_cast<TSocketVidUZ*>(s);
  }
  return nullptr;
}

uint32_t TMessagerieVidUZ::StreamCount() const {
  return stream_ ? stream_->Count() : 0;
}

TComResult TMessagerieVidUZ::Receive(TBuffer& buffer) {
  if (buffer.Count() == 0) return kComOk;
  if (FirstVidUZ() == nullptr) {
    // Without an open socket the bytes are dropped, so they cannot be taken for the start of a
    // later reply.
    buffer.Clear();
    return kComOk;
  }
  if (!stream_) stream_ = std::make_unique<TBuffer>(0, 1024);
  // Must come before the scan: CR with even parity arrives as 0x8D, which the test for values
  // below 32 would miss.
  buffer.StripParity();
  // Only a control byte (an end character, LF, ESC, garbage) can complete
  // or break a line: a chunk of plain text only waits for more, so a long
  // line that arrives in many pieces is not scanned again for each.
  bool has_control = false;
  // Tab is below 32 but counts as plain text here.
  for (uint32_t i = 0; i < buffer.Count() && !has_control; ++i)
    has_control = buffer.Data()[i] < 32 && buffer.Data()[i] != 9;
  stream_->TakeFrom(&buffer, true);
  const bool fresh = stream_->Count() != last_length_;
  const bool garbage = has_control && !HandleNextLine();
  if (stream_ && stream_->Count() > kVidUZStreamMax) stream_->Clear();
  // Looked up again, since handling the line may have closed the socket found at the top; stream_
  // is tested again for the same reason.
  TSocketVidUZ* first = FirstVidUZ();
  // A long reply in pieces gets 12 s more with each piece. Once a complete reply has released the
  // line there is no owner and nothing is armed; the overall timer still limits the whole wait.
  if (fresh && !garbage && first != nullptr && !answering_ && owner_ != nullptr)
    SecTimerStart(reply_timer_, kReplyRearmSecs);
  last_length_ = StreamCount();
  return kComOk;
}

// False means garbage and nothing else; an empty stream, an unfinished line and a handled line all
// give true.
bool TMessagerieVidUZ::HandleNextLine() {
  if (!stream_ || stream_->Count() == 0) return true;
  for (;;) {
    TVidUZLine line;
    const TVidUZCut cut = VidUZCutLine(*stream_, line);
    switch (cut) {
      case TVidUZCut::kWait:
        return true;
      case TVidUZCut::kGarbage:
        return false;
      case TVidUZCut::kBadLine:
        if (TSocketVidUZ* s = FirstVidUZ())
          s->TraceLine(kTraceError, "Rx " + ComText(kComCrcError) + ":" + line.Payload);
        // The loop goes straight on to what follows the bad line, which relies on VidUZCutLine
        // having taken that line off the stream.
        continue;
      case TVidUZCut::kLine:
        // Set before Dispatch, because the answer may be sent from inside it and should end with
        // the character the peer used.
        end_ = answering_ ? line.End : uint8_t(kVidUZCr);
        Dispatch(line);
        // Dispatch may close the instance and free stream_, so the loop must not touch it again.
        return true;
    }
  }
}

void TMessagerieVidUZ::Dispatch(TVidUZLine& line) {
  TSocketVidUZ* first = FirstVidUZ();
  if (first == nullptr) return;
  if (answering_) {
    first->TraceLine(kTraceRx, line.Payload);
    const std::string& own = StationTexts().Identity();
    // VidUZTakeHeader changes the line, while CollectLine needs the payload with its header still
    // on.
    const std::string checked = line.Payload;
    VidUZTakeHeader(line, own);
    TNodConnexion* cnx = NodCast<TNodConnexion>(first->Connexion());
    if (!line.HasStation || line.Station.empty()) {
      // Clears the name left by an earlier request, so the answer does not carry it; a connection
      // with an identity of its own keeps the name.
      if (cnx == nullptr || cnx->Record().Identity.empty()) first->SetStationName("");
    } else {
      first->SetStationName(line.Station);
    }
    if (line.HasStation && line.Station == "*") {
      // For the modem line of a pass-through (dropped without one), never
      // answered.
      CollectLine(*first, checked);
      return;
    }
    // The station's own name is cut to 15 characters for the comparison, so a name of 18
    // characters matches on its first 15.
    if (line.HasStation && !line.Station.empty() &&
        !StrSameText(line.Station, std::string_view(own).substr(0, 15)))
      return;  // for another station
    first->HandleLine(line);
    return;
  }
  VidUZTakeHeader(line, "");
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    auto* v = dynamic_cast<TSocketVidUZ*>(s);
    if (v == nullptr || v->Closed()) continue;
    // On a shared line the name is the one way to find the socket, so a reply must carry it; on a
    // private line a reply without a name is accepted too.
    const bool mine = Shared()
                          ? StrSameText(line.Station, v->StationName())
                          : line.Station.empty() || StrSameText(line.Station, v->StationName());
    if (!mine) continue;
    v->TraceLine(kTraceRx, line.Payload);
    v->HandleLine(line);
    // HandleLine may have closed this socket, so the walk does not go on to its neighbour.
    return;
  }
}

TComResult TMessagerieVidUZ::SendRaw(TBuffer& buffer) {
  if (parity_ != 0) buffer.SetEvenParity();
  const TComResult result = Send(buffer);
  // While the channel answers "Wait" the bytes stay with the caller.
  if (result != kComWait) buffer.Clear();
  return result;
}

TComResult TMessagerieVidUZ::SendLine(TSocketVidUZ& socket, TBuffer& buffer) {
  if (buffer.Count() == 0) return kComOk;
  TVidUZFraming f;
  const TCnxRequest& r = Params();
  // The station field is left out on a single-station server connection and when the side that
  // placed the call is the one that answers.
  if (r.ConnectionMode != kCnxModeMonoServer &&
      !(r.ConnectionMode == kCnxModeCustomer && answering_))
    f.Station = socket.StationName();
  if (answering_) {
    // An answer repeats the number of the request. VIDUZ+ numbers its lines in any case, so
    // without a request number it sends 0.
    if (socket.Number() >= 0 || Numbered()) f.Number = socket.Number() >= 0 ? socket.Number() : 0;
    f.End = end_;
  } else if (socket.Number() >= 0 || Numbered()) {
    // The new number is stored in the socket before sending, since HandleLine compares the reply
    // with it.
    socket.SetNumber(VidUZNextNumber(socket.Number()));
    f.Number = socket.Number();
  }
  f.WakeUp = !answering_;
  f.Lf = false;
  if (!VidUZFrameLine(buffer, f)) return kComErrorMemory;
  {
    // The trace works on a copy without the end characters, and before parity is set, which would
    // turn bit 7 on in some characters.
    std::string shown(buffer.View());
    while (!shown.empty() && (shown.back() == '\r' || shown.back() == '\n' || shown.back() == 3))
      shown.pop_back();
    if (!shown.empty() && shown.front() == '\r') shown.erase(0, 1);
    socket.TraceLine(kTraceTx, shown);
  }
  if (parity_ != 0) buffer.SetEvenParity();
  const TComResult result = Send(buffer);
  if (result != kComWait) buffer.Clear();
  return result;
}

TComResult TMessagerieVidUZ::SendRequest(TSocketVidUZ& socket, TBuffer& buffer,
                                         int32_t reply_secs) {
  if (LineBusy(&socket)) return kComBusy;
  const TComResult result = SendLine(socket, buffer);
  // "Wait" counts as sent, so the reply timers start for it as well.
  if (result != kComOk && result != kComWait) return result;
  SecTimerStart(reply_timer_, reply_secs);
  // With the length at 0 the first bytes of the reply count as fresh and extend the reply timer.
  last_length_ = 0;
  // Received bytes do not restart this timer, so a peer that keeps trickling data cannot hold the
  // line for longer than 300 s.
  SecTimerStart(overall_timer_, kVidUZOverallSecs);
  return kComOk;
}

bool TMessagerieVidUZ::ReplyDue() {
  return SecTimerDone(reply_timer_) || SecTimerDone(overall_timer_);
}

bool TMessagerieVidUZ::LineBusy(const TSocketVidUZ* socket) const {
  // A free line is busy for nobody, and the owner may go on using its own.
  return owner_ != nullptr && owner_ != socket;
}

bool TMessagerieVidUZ::TakeLine(TSocketVidUZ* socket) {
  if (owner_ == nullptr) owner_ = socket;
  // True means the line was not obtained because another socket holds it.
  return owner_ != socket;
}

void TMessagerieVidUZ::ReleaseLine(TSocketVidUZ* socket) {
  // A call by a socket that does not own the line has no effect, so closing and stopping paths may
  // call this without asking first.
  if (owner_ != socket || socket == nullptr) return;
  // Must be cleared before the tick below, or the next socket would still find the line busy.
  owner_ = nullptr;
  // The next socket of the instance (after the last, the first) gets its
  // tick at once.
  TNetSocket* next = socket->NextSocket();
  if (next == nullptr) next = FirstSocket();
  if (next != nullptr && next != socket && !next->Closed() && State() == kTeleRunning)
    next->Event(kTeleTick);
}

void RegisterVidUZProtocols() {
  RegisterProtocolClass(TMessagerieVidUZ::StaticClass());
  RegisterProtocolClass(TMessagerieVidUZPlus::StaticClass());
  // ACCES carries a password in clear: traces mask the value after it.
  AddTraceSecretKey("ACCES\t");
}
