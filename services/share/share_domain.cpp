/*
 * Drives the share's broadcasts as a state machine ticked once a second, and answers the calls of
 * other stations. A request leaves its kind in requested_; Cycle moves it to running_, asks the
 * target peers for state 2 and serves them one by one through current_. The connection's events
 * set the peer's Requested state and the next Cycle carries it out in EnterState, so a Requested
 * that differs from State means work is due. Incoming calls pass Accepts first, then HandleCall.
 */
#include "services/share/share_domain.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "services/share/share_texts.h"

namespace {

constexpr int32_t kConnectSecs = 10;
constexpr int32_t kConnectedSecs = 240;
constexpr int32_t kClosedSecs = 5;
constexpr size_t kKeyBatchAgain = 500;

// A deadline of 0 means off and never expires; otherwise the deadline's own second already counts
// as expired.
bool Expired(int32_t deadline, int32_t uptime) { return deadline != 0 && uptime >= deadline; }

}  // namespace

int32_t BSClampWatchDog(int32_t seconds) {
  if (seconds <= 0) return 0;
  return std::clamp(seconds, 30, 3600);
}

// ---------------------------------------------------------------------------
// Requests

void TBShareDomain::RequestBroadcast(uint8_t kind) {
  // Just one request waits at a time: with 3 pending, a request of 1 is dropped, not queued.
  if (kind > requested_) requested_ = kind;
}

void TBShareDomain::RequestAllData() {
  RequestBroadcast(kBSKindAllData);
  // The keys are marked only if kind 2 is really pending; behind a greater kind it was dropped.
  if (requested_ == kBSKindAllData) host_.SetKeyChangeBits(peer_set_);
}

void TBShareDomain::RestartWatchTimer(int32_t uptime) {
  const int32_t w = BSClampWatchDog(Settings.WatchDog);
  watch_timer_ = w >= 1 ? uptime + w : 0;
}

void TBShareDomain::Release() { host_.ReleaseConnection(); }

// Gives up the running broadcast. current_ is kept so that Cycle can still take the peer to idle
// through EnterState, and with running_ at 0 the NextPeer called there starts nobody else.
void TBShareDomain::Abort() {
  last_broadcast_ = 0;
  Release();
  connected_ = false;
  host_.SetConnectedPin(false);
  if (TBSPeer* p = CurrentPeer(); p != nullptr) {
    if (p->State != kBSPeerIdle) p->Requested = kBSPeerIdle;
    // For these kinds the peer's change bits go too, so its unsent keys do not start a new
    // broadcast at once.
    if (running_ == kBSKindAllData || running_ == kBSKindKeys) host_.ClearKeyChangeBits(BSPeerBit(current_));
  }
  requested_ = 0;
  running_ = 0;
}

void TBShareDomain::Stop() {
  if (TBSPeer* p = CurrentPeer(); p != nullptr) p->Requested = kBSPeerIdle;
  sections_.clear();
  key_marks_.clear();
  memory_error_ = false;
}

void TBShareDomain::RebuildPeerSet() {
  peer_set_ = 0;
  for (int i = 1; i <= kBSPeerCount; ++i) {
    if (peers_[size_t(i - 1)].HasAddress()) peer_set_ = uint16_t(peer_set_ | BSPeerBit(i));
  }
}

bool TBShareDomain::SetPeerAddress(int index, std::string_view text) {
  if (index < 1 || index > kBSPeerCount) return false;
  uint32_t address = 0;
  uint16_t port = 0;
  if (!BSParseAddress(text, address, port)) return false;
  TBSPeer& p = peers_[size_t(index - 1)];
  if (connected_ && current_ == index) return false;
  if (p.Address == address && p.Port == port) return false;
  // The whole record starts over, since name, statistics and the last call's birth time belonged
  // to the former address.
  p = TBSPeer{};
  p.Address = address;
  p.Port = port;
  if (p.HasAddress()) p.Requested = kBSPeerIdle;
  // Change bits go by position in the table, so those of the former peer must not pass to the new
  // one.
  host_.ClearKeyChangeBits(BSPeerBit(index));
  RebuildPeerSet();
  return true;
}

void TBShareDomain::ResetStatistics() {
  for (TBSPeer& p : peers_) {
    p.LastSuccess = p.LastFailure = 0;
    p.Successes = p.Failures = 0;
    p.AnswerStatus = 0;
    p.LastCall = 0;
    p.Calls = 0;
    p.PromisedCall = 0;
    // A peer in the middle of its exchange keeps its state; running_ is untouched, so the next
    // Cycle finds it again through NextPeer.
    if (p.State != kBSPeerToSend && p.State != kBSPeerSending) {
      p.State = kBSPeerIdle;
      p.Requested = kBSPeerNone;
      p.Reception = kBSReceptionNone;
    }
  }
  current_ = 0;
}

// ---------------------------------------------------------------------------
// The cycle

void TBShareDomain::Cycle(int32_t uptime, uint32_t now, bool in_service) {
  if (uptime == last_second_ || uptime <= 10) return;
  last_second_ = uptime;
  uptime_ = uptime;
  if (sync_asked_) {
    RequestBroadcast(kBSKindSync);
    if (requested_ == kBSKindSync) sync_asked_ = false;
  }
  if (!in_service || !Configured()) {
    requested_ = running_ = 0;
    if (alarm_) {
      alarm_ = false;
      host_.SetAlarm(false);
    }
    host_.SetFault(false);
    sections_.clear();
    key_marks_.clear();
    return;
  }
  if (connected_) {
    if (!hook_connected_) {
      connected_ = false;
      host_.SetConnectedPin(false);
    } else if (!host_.AcquireConnection() || cnx_timer_ == 0 || current_ == 0) {
      Abort();
    } else if (Expired(cnx_timer_, uptime) || host_.ConnectionStatus() == 0) {
      TBSPeer* p = CurrentPeer();
      if (p != nullptr && p->State == kBSPeerSending) p->Requested = kBSPeerFailed;
      Release();
    }
  }
  if (TBSPeer* p = CurrentPeer(); p != nullptr) {
    if (p->Requested != kBSPeerNone && p->Requested != p->State) {
      EnterState(*p, p->Requested, now);
    } else if ((p->State == kBSPeerToSend || p->State == kBSPeerSending) && Expired(cnx_timer_, uptime)) {
      // Covers the connecting phase, where connected_ is still false and the check above does not
      // look at the timer.
      p->Requested = kBSPeerFailed;
    } else if (!p->HasAddress()) {
      NextPeer();
    }
  } else if (running_ != 0) {
    NextPeer();
  }
  if (current_ == 0 && running_ == 0) {
    if (requested_ == 0) {
      // Keys are tested once MinSleep has passed: with MinSleep 10 and last_broadcast_ 40 the test
      // comes at 51, and finding nothing moves last_broadcast_ to 51, so the next one comes at 62.
      if (uptime - last_broadcast_ > Settings.MinSleep) {
        const uint16_t bits = Settings.BSEKey && host_.HasKeys() ? host_.TestKeyChangeBits(peer_set_) : 0;
        if (bits != 0) {
          key_targets_ = bits;
          RequestBroadcast(kBSKindKeys);
        } else {
          last_broadcast_ = uptime;
        }
      } else if (Expired(watch_timer_, uptime)) {
        RequestBroadcast(kBSKindWatchdog);
      }
    }
    StartPending(uptime);
  }
  Supervise(now);
  bool active = memory_error_;
  for (const TBSPeer& p : peers_) active = active || p.State > kBSPeerIdle;
  host_.SetFault(active);
}

void TBShareDomain::StartPending(int32_t uptime) {
  if (requested_ == 0) return;
  if (requested_ == kBSKindKeys && uptime < next_start_) return;
  last_broadcast_ = uptime;
  running_ = requested_;
  requested_ = 0;
  // These kinds send every peer the same text, so it is built once; kinds 2 and 3 depend on each
  // peer's change bits and are built in EnterToSend. With nothing to send, the broadcast ends
  // here.
  if (running_ != kBSKindAllData && running_ != kBSKindKeys && !BuildSections(running_, 0)) {
    running_ = 0;
    return;
  }
  current_ = shown_ = 0;
  next_start_ = 0;
  const uint16_t targets = running_ == kBSKindKeys ? uint16_t(key_targets_ & peer_set_) : peer_set_;
  for (int i = 1; i <= kBSPeerCount; ++i) {
    TBSPeer& p = peers_[size_t(i - 1)];
    if ((targets & BSPeerBit(i)) == 0) continue;
    p.Requested = kBSPeerToSend;
    p.Attempts = 0;
    p.Failed = false;
  }
  NextPeer();
}

// Picks the next peer in the ring after current_, which itself comes last, so others still waiting
// go before its retry. With ten entries and current_ 3 the walk is 4 to 10, then 1 to 3; from 0 it
// is 1 to 10.
void TBShareDomain::NextPeer() {
  if (running_ == 0) return;
  const int start = current_;
  for (int step = 1; step <= kBSPeerCount; ++step) {
    const int i = (start + step - 1) % kBSPeerCount + 1;
    TBSPeer& p = peers_[size_t(i - 1)];
    if (p.Requested == kBSPeerToSend || p.Requested == kBSPeerSending) {
      current_ = shown_ = i;
      return;
    }
    // EnterToSend has already raised Attempts, so with Tenta 3 the third failure is final: it
    // counts once in Failures, and Failed lets Supervise report it.
    if (p.Requested == kBSPeerFailed) {
      if (p.Attempts < Settings.Tenta) {
        current_ = shown_ = i;
        p.Requested = kBSPeerToSend;
        return;
      }
      p.Failed = true;
      p.Reception = kBSReceptionMissing;
      BSCount(p.Failures);
      p.Requested = kBSPeerNone;
    }
  }
  running_ = 0;
  current_ = 0;
  next_start_ = uptime_ + Settings.MinSleep;
}

void TBShareDomain::EnterState(TBSPeer& peer, uint8_t state, uint32_t now) {
  const uint8_t previous = peer.State;
  peer.State = state;
  switch (state) {
    case kBSPeerIdle:
      peer.Attempts = 0;
      cnx_timer_ = 0;
      current_ = 0;
      Release();
      NextPeer();
      break;
    case kBSPeerToSend:
      EnterToSend(peer, previous);
      break;
    case kBSPeerSending:
      if (host_.ConnectionFree() && host_.ConnectionStatus() == 0) {
        Release();
        peer.Requested = kBSPeerIdle;
      }
      break;
    case kBSPeerSent:
      Release();
      BSCount(peer.Successes);
      peer.LastSuccess = now;
      peer.Reception = kBSReceptionCalling;
      peer.MissingReported = peer.FailureReported = false;
      // This must come before key_marks_ is emptied, as the marks tell the host which keys the
      // peer has acknowledged.
      host_.ClearMarkedKeys(BSPeerBit(current_), key_marks_);
      if (key_marks_.size() >= kKeyBatchAgain) {
        key_marks_.clear();
        // current_ stays in place, so the next second builds a further batch for the same peer:
        // 500 marks come back here, 499 go on to NextPeer.
        peer.Requested = kBSPeerToSend;
        peer.Attempts = 0;
      } else {
        key_marks_.clear();
        NextPeer();
      }
      break;
    case kBSPeerFailed:
      Release();
      peer.LastFailure = now;
      NextPeer();
      break;
    default:
      break;
  }
}

void TBShareDomain::EnterToSend(TBSPeer& peer, uint8_t previous) {
  // Waiting for a busy connection costs no attempt, since Attempts is raised further down.
  if (!host_.ConnectionFree()) {
    peer.State = previous;  // asked again next second
    return;
  }
  if (peer.HasAddress() && host_.IsOwnAddress(peer.Address, peer.Port)) {
    // The station's own entry is left through idle, so it counts neither as an attempt nor as a
    // failure.
    peer.Requested = kBSPeerIdle;
    return;
  }
  if ((running_ == kBSKindAllData || running_ == kBSKindKeys) && !BuildSections(running_, current_)) {
    peer.State = previous;
    peer.Requested = previous;
    NextPeer();
    return;
  }
  peer.Attempts = uint8_t(peer.Attempts + 1);
  if (!peer.HasAddress()) {
    peer.Requested = kBSPeerFailed;
    return;
  }
  answered_ = false;
  if (host_.AcquireConnection() && host_.StartConnection(peer.Address, peer.Port)) {
    cnx_timer_ = uptime_ + kConnectSecs;
    // State and Requested are set together, so Cycle sees no pending change and just watches the
    // deadline.
    peer.State = kBSPeerSending;
    peer.Requested = kBSPeerSending;
    return;
  }
  Release();
  peer.Requested = kBSPeerFailed;
}

// ---------------------------------------------------------------------------
// Sections

bool TBShareDomain::BuildSections(uint8_t kind, int peer) {
  sections_.clear();
  key_marks_.clear();
  int counter = 1;
  const uint8_t cmd = kind == kBSKindStructures ? kBSCmdSchema : kind == kBSKindSync ? kBSCmdSync : kBSCmdData;
  // An empty text is left out and uses up no number, unless always is set: a synchronisation sends
  // its key section empty.
  auto add = [&](std::string_view name, const std::string& text, bool always) {
    if (text.empty() && !always) return true;
    return BSAppendSection(sections_, cmd, counter++, name, text);
  };
  bool ok = true;
  if (kind == kBSKindStructures && Settings.RefUTL && Settings.BSUTL) {
    ok = add(kBSSectionStations, WriteStationList(), false) && ok;
  }
  if (kind == kBSKindStructures && Settings.RefUTL && Settings.BSGCEZ) {
    for (std::string_view name : kBSDefinitionSections) {
      ok = add(name, host_.ExportDefinitions(name), false) && ok;
    }
  }
  if (Settings.BSEKey && host_.HasKeys()) {
    if (kind == kBSKindStructures && Settings.RefUTL) {
      ok = add(kBSSectionKeys, host_.ExportAllKeys(), false) && ok;
    } else if ((kind == kBSKindAllData || kind == kBSKindKeys) && peer >= 1) {
      // Both kinds export the keys whose bit for this peer is set; all data differs only in that
      // RequestAllData set the bits beforehand.
      ok = add(kBSSectionKeys, host_.ExportChangedPresence(BSPeerBit(peer), key_marks_), false) && ok;
    } else if (kind == kBSKindSync) {
      ok = add(kBSSectionKeys, std::string(), true) && ok;
    }
  }
  NoteBuild(ok);
  // A watchdog call is sent even without sections. The other kinds need at least one; structures
  // asked of a station that is not the reference build none and give false.
  return ok && (kind == kBSKindWatchdog || !sections_.empty());
}

void TBShareDomain::NoteBuild(bool ok) {
  if (!ok && !memory_error_) {
    memory_error_ = true;
    host_.Journal(1, kBSTextMemory, {});
  } else if (ok && memory_error_) {
    memory_error_ = false;
    host_.Journal(1, kBSTextMemoryEnd, {});
  }
}

// ---------------------------------------------------------------------------
// Supervision

void TBShareDomain::Supervise(uint32_t now) {
  bool any = false;
  auto report = [this](TBSPeer& p, uint32_t text) {
    if (!alarm_) {
      alarm_ = true;
      host_.Journal(2, kBSTextAlarm, {});
      host_.SetAlarm(true);
    }
    host_.Journal(1, text, " (" + p.Name + ")");
  };
  for (TBSPeer& p : peers_) {
    if (!p.HasAddress()) continue;
    // 0 means nothing was promised. The condition holds every second until a call renews or
    // withdraws the promise, while MissingReported keeps the journal to one line.
    if (p.PromisedCall != 0 && now > p.PromisedCall) {
      p.Reception = kBSReceptionMissing;
      any = true;
      if (!p.MissingReported) {
        p.MissingReported = true;
        report(p, kBSTextMissingCall);
      }
    }
    if (p.Attempts >= Settings.Tenta && p.Failed) {
      any = true;
      if (!p.FailureReported) {
        p.FailureReported = true;
        report(p, kBSTextBroadcastFailed);
      }
    }
  }
  if (!any && alarm_) {
    alarm_ = false;
    host_.Journal(3, kBSTextRestored, {});
    host_.SetAlarm(false);
  }
}

// ---------------------------------------------------------------------------
// The connection's events

std::string TBShareDomain::RequestHead(std::string_view service_path, int32_t uptime) {
  // The first request on a connection replaces the 10 s connecting deadline with the 240 s one.
  if (!connected_) {
    connected_ = true;
    host_.SetConnectedPin(true);
    hook_connected_ = true;
    cnx_timer_ = uptime + kConnectedSecs;
  }
  std::string path;
  for (char c : service_path) path += c == ' ' ? std::string("%20") : std::string(1, c);
  return "POST " + path + " HTTP/1.1\r\nAccept: */*\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\n";
}

std::string TBShareDomain::RequestBody(uint32_t now, int32_t uptime) {
  // Runs from 1 to 0xFFFE, then starts again at 1. Receivers compare the birth time before the
  // counter, so the restart is still newer in a later second.
  call_counter_ = call_counter_ == 0xFFFF ? 1 : uint16_t(call_counter_ + 1);
  if (call_counter_ == 0xFFFF) call_counter_ = 1;
  TBSRequest request;
  request.Now = int32_t(now);
  request.Domain = Settings.Domain;
  host_.FillBirth(now, call_counter_, uint32_t(Settings.Account), request.Birth);
  const int32_t w = BSClampWatchDog(Settings.WatchDog);
  // With WatchDog 30 the next call is promised for now + 150, the interval plus 120 s of margin;
  // with the watchdog off the value is 0.
  request.Software = BSSoftwareHeader(host_.StationLabel(), Settings.RefUTL,
                                      w >= 1 ? now + uint32_t(w) + 120 : 0);
  RestartWatchTimer(uptime);
  return BSWriteRequest(request, sections_);
}

void TBShareDomain::AnswerReceived(std::string_view body, uint32_t now) {
  (void)now;
  TBSAnswer answer = BSReadAnswer(body);
  TBSPeer* p = CurrentPeer();
  answered_ = true;
  if (p != nullptr) {
    p->AnswerStatus = answer.Status;
    // The promise is left alone here: HandleCall writes its answer's header with next call 0,
    // which would wipe the one from the peer's own call.
    if (answer.Status == 1) UpdateFromHeader(*p, answer.Software, false);
    p->Requested = answer.Status == 1 ? kBSPeerSent : kBSPeerFailed;
  }
  if (answer.Status == 1 && answer.HasKeys && Settings.BSEKey && host_.HasKeys()) {
    host_.ImportKeys(answer.Keys, false);
  }
  cnx_timer_ = 0;
}

void TBShareDomain::ConnectionClosed(int32_t uptime) {
  // A close without an answer is a failed attempt; after AnswerReceived the timer is 0 and
  // Requested already holds the result.
  if (cnx_timer_ != 0 && !answered_) {
    if (TBSPeer* p = CurrentPeer(); p != nullptr) p->Requested = kBSPeerFailed;
    cnx_timer_ = uptime + kClosedSecs;
  }
  hook_connected_ = false;
}

// ---------------------------------------------------------------------------
// Incoming calls

bool TBShareDomain::Accepts(const TBSCall& call, uint32_t remote_address) const {
  if (!Configured() || call.Account != uint32_t(Settings.Account)) return false;
  if (!StrSameText(call.Domain, CleanNodName(Settings.Domain))) return false;
  for (const TBSPeer& p : peers_) {
    // The port is not compared, as an incoming connection's source port is not the peer's service
    // port.
    if (!p.HasAddress() || p.Address != remote_address) continue;
    return true;
  }
  return false;
}

void TBShareDomain::UpdateFromHeader(TBSPeer& p, const TBSSoftware& h, bool with_next_call) {
  if (!h.Software.empty()) p.Software = h.Software;
  if (h.HasLabel) p.Name = h.Label.substr(0, kBSNameMax);
  if (with_next_call) p.PromisedCall = h.HasNextCall ? h.NextCall : 0;
  if (h.HasRole) p.Reference = h.Reference;
}

std::string TBShareDomain::HandleCall(TBSCall& call, uint32_t remote_address, uint32_t now) {
  // The calling entry: its address, and among stations sharing an address
  // the one its header names.
  TBSPeer* caller = nullptr;
  for (TBSPeer& p : peers_) {
    if (!p.HasAddress() || p.Address != remote_address) continue;
    if (caller == nullptr) caller = &p;
    // The first match by address stands unless an entry at that address also has the name the
    // caller gives.
    if (call.Software.HasLabel && StrSameText(p.Name, call.Software.Label)) {
      caller = &p;
      break;
    }
  }
  if (caller != nullptr) {
    // Time is compared first and the counter only within the same time: after (100, 7), both (100,
    // 8) and (101, 1) pass, while a second (100, 7) gets an empty answer and its sections are not
    // read.
    const bool newer = call.BirthTime > caller->LastBirthTime ||
                       (call.BirthTime == caller->LastBirthTime && call.Counter > caller->LastBirthCounter);
    if (!newer) return {};
    caller->LastBirthTime = call.BirthTime;
    caller->LastBirthCounter = call.Counter;
  }
  std::vector<TBSSection> answers;
  for (TBSSection& s : call.Sections) {
    if (s.Cmd == kBSCmdSchema || s.Cmd == kBSCmdData) {
      if (s.Name == kBSSectionStations) {
        ReadStationList(s.Cmd, s.Text, true);
      } else if (BSIsDefinitionSection(s.Name)) {
        if (s.Cmd == kBSCmdSchema && !Settings.SchemaLocked && Settings.BSGCEZ) {
          host_.ImportDefinitions(s.Name, s.Text);
        }
      } else if (s.Name == kBSSectionKeys && Settings.BSEKey && host_.HasKeys()) {
        if (s.Cmd == kBSCmdSchema) {
          host_.ImportKeys(s.Text, Settings.SaveSync);
        } else {
          host_.ImportPresence(s.Text);
        }
      }
    } else if (s.Cmd == kBSCmdSync && s.Name == kBSSectionKeys && Settings.BSEKey && host_.HasKeys()) {
      TBSSection answer;
      answer.Cmd = kBSCmdSync;
      answer.Id = s.Id;
      answer.Name = std::string(kBSSectionKeys);
      answer.Text = host_.SyncKeys();
      answers.push_back(std::move(answer));
    }
  }
  if (caller != nullptr) {
    UpdateFromHeader(*caller, call.Software, true);
    caller->LastCall = now;
    BSCount(caller->Calls);
    caller->Reception = kBSReceptionCalling;
    caller->MissingReported = caller->FailureReported = false;
    caller->Failed = false;
  }
  return BSWriteAnswer(BSSoftwareHeader(host_.StationLabel(), Settings.RefUTL, 0), answers);
}

// ---------------------------------------------------------------------------
// Station list

std::string TBShareDomain::WriteStationList() {
  return BSWriteStationList(peers_, host_.OwnStationLine(Settings.RefUTL));
}

bool TBShareDomain::ReadStationList(uint8_t cmd, std::string_view text, bool from_peer) {
  if (cmd != kBSCmdSchema) return false;
  if (from_peer && (Settings.SchemaLocked || !Settings.BSUTL)) return false;
  TBSPeerArray read;
  const int n = BSReadStationList(
      text, [this](uint32_t a, uint16_t p) { return host_.IsOwnAddress(a, p); }, read);
  if (n == 0) return false;
  if (from_peer) {
    for (TBSPeer& entry : read) {
      if (!entry.HasAddress()) continue;
      for (const TBSPeer& old : peers_) {
        if (old.HasAddress() && old.Address == entry.Address && old.Port == entry.Port) {
          // A peer that stays at the same address and port keeps its statistics, even if its place
          // in the list differs.
          entry.TakeStatisticsOf(old);
          entry.Requested = kBSPeerIdle;
          break;
        }
      }
    }
  }
  // Abort works on the current peer of the old table, so it has to come before the table and
  // current_ are replaced.
  Abort();
  current_ = shown_ = 0;
  peers_ = read;
  RebuildPeerSet();
  return true;
}

