/*
 * Runs a station's calls to its centre as a state machine. Step turns the schedule into a pending
 * mode and, from idle, prepares a session by asking the channels which of them have something to
 * send. The transport then takes the request with TakeConnectRequest, sends what BuildBody writes
 * and passes the answer to ReplyReceived, which hands each record to its channel and chooses
 * between another request, success and a failed attempt. FSendList and FCursor carry the work
 * across the requests of a session, while FInRequest holds the channels of the current one.
 */
#include "services/vep/vep_customer.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/birth_record.h"
#include "services/codes/id_code.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_commands.h"
#include "services/vep/vep_exchange.h"

namespace {

constexpr uint8_t kCmdPTSyn = 5, kCmdVCASyn = 9, kCmdVCACancel = 11, kCmdVRV = 16;
constexpr uint32_t kTextIdle = 154100;
constexpr uint32_t kTextPreparing = 154200;
constexpr uint32_t kTextTalking = 154300;
constexpr uint32_t kTextExchangeError = 154400;
constexpr uint32_t kTextOk = 346051;

// "AskNextCall=" and a compact time among the VID reply's TAB-ended
// name=value fields; 0 when absent.
int32_t AskedCallIn(std::string_view data) {
  constexpr std::string_view kName = "AskNextCall=";
  const size_t at = data.find(kName);
  if (at == std::string_view::npos) return 0;
  std::string_view value = data.substr(at + kName.size());
  // The time ends at the TAB or after 14 characters, whichever comes first; a missing TAB leaves
  // the limit of 14.
  value = value.substr(0, std::min(value.find('\t'), size_t(14)));
  return CompactTextToTime(value);
}

}  // namespace

TVepCustomer::~TVepCustomer() {
  // Another customer may have become the host since, and its registration must stay.
  if (VepChannelHost() == this) SetVepChannelHost(nullptr);
}

// ---------------------------------------------------------------------------
// Channels

uint32_t TVepCustomer::StationNumber() const {
  // The number is stored low byte first in bytes 24 to 27, so the loop starts from the last one:
  // 01 02 00 00 gives 0x0201, or 513. A header too short to hold it gives 0.
  if (HardwareHeader.size() < 28) return 0;
  uint32_t serial = 0;
  for (int i = 3; i >= 0; --i) serial = (serial << 8) | HardwareHeader[size_t(24 + i)];
  return serial;
}

bool TVepCustomer::RegisterChannel(bool add, TVepChannel& channel) {
  const auto it = std::find(FChannels.begin(), FChannels.end(), &channel);
  if (!add) {
    // Always taken, switched off or not: the channel is going away. The
    // slot stays, emptied: channel numbers of the others keep.
    if (it != FChannels.end()) *it = nullptr;
    return true;
  }
  if (!FActive) return false;
  if (it != FChannels.end()) return true;
  // The first emptied slot is used again: with channels 1 to 3 and 2 gone, the next to register
  // becomes number 2.
  const auto hole = std::find(FChannels.begin(), FChannels.end(), nullptr);
  if (hole != FChannels.end()) {
    *hole = &channel;
  } else {
    FChannels.push_back(&channel);
  }
  FEverRegistered = true;
  return true;
}

void TVepCustomer::RequestCallAt(int32_t time) {
  // A time already past is ignored. FNextCall holds one time, the earliest asked for, and 0 means
  // that none is planned.
  if (time < UTCNow()) return;
  if (FNextCall == 0 || FNextCall > time) FNextCall = time;
}

void TVepCustomer::SetActive(bool active) { FActive = active; }

void TVepCustomer::AddCancel(int32_t identity) {
  // The same two values that SetCancelListText leaves out. The version rises only when the list
  // really grows.
  if (identity == 0 || identity == -1) return;
  if (std::find(FCancelList.begin(), FCancelList.end(), identity) != FCancelList.end()) return;
  FCancelList.push_back(identity);
  ++FCancelVersion;
}

std::string TVepCustomer::CancelListText() const {
  std::string text;
  for (int32_t identity : FCancelList) text += IntToVciCode(identity) + "|";
  return text;
}

void TVepCustomer::SetCancelListText(std::string_view text) {
  FCancelList.clear();
  // The first empty field ends the list. CancelListText puts a bar after each code, so its own
  // text ends that way; codes behind a doubled bar would not be read.
  for (int n = 1;; ++n) {
    const std::string code = StrField(text, n, '|');
    if (code.empty()) break;
    const int32_t identity = VciCodeToInt(code);
    // "VCI************" (all tables) is never put in the list: a saved
    // list holding it must not drop every table of the station.
    if (identity != 0 && identity != -1 &&
        std::find(FCancelList.begin(), FCancelList.end(), identity) == FCancelList.end()) {
      FCancelList.push_back(identity);
    }
  }
  ++FCancelVersion;
}

TVepChannel* TVepCustomer::Channel(int number) const {
  // Numbers start at 1. An emptied slot gives nil just as a number out of range does, so callers
  // have one case to test.
  if (number < 1 || size_t(number) > FChannels.size()) return nullptr;
  return FChannels[size_t(number) - 1];
}

bool TVepCustomer::Ask(int number, uint8_t kind, VepRecord* record, uint8_t cls) {
  TVepChannel* channel = Channel(number);
  // False means either that there is no such channel or that the channel declined; callers treat
  // both as nothing to send.
  if (channel == nullptr) return false;
  VepClientEvent event;
  event.Kind = kind;
  event.ClientClass = cls;
  event.Record = record;
  return channel->HandleVepEvent(event);
}

std::vector<int> TVepCustomer::ChannelsOfClass(uint8_t cls) {
  std::vector<int> out;
  for (size_t n = 1; n <= FChannels.size(); ++n) {
    TVepChannel* channel = FChannels[n - 1];
    if (channel == nullptr) continue;
    VepClientEvent event;
    // Here the event brings the answer back: the channel writes its class into it, and the return
    // value is not needed.
    event.Kind = kVepEvCensus;
    channel->HandleVepEvent(event);
    if (cls == kVepClassAll || event.ClientClass == cls) out.push_back(int(n));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Schedule and states

void TVepCustomer::RequestMode(uint8_t mode) { FPendingMode = std::max(FPendingMode, mode); }

void TVepCustomer::Step(int32_t utc, int32_t uptime) {
  if (!FActive) {
    if (FState != kVepCustIdle) Enter(kVepCustIdle, uptime);
    FFaultCode = kVepFaultInactive;
    return;
  }
  Schedule(utc, uptime);
  if (FState == kVepCustConnect || FState == kVepCustExchange) {
    Supervise(uptime);
  } else {
    // A call the centre asked for waits until no session is running, and counts only if it lies
    // after the last exchange. The earlier of it and the planned call is kept.
    if (FAskedCall != 0 && FAskedCall > FDateExchange) {
      FNextCall = FNextCall == 0 ? FAskedCall : std::min(FNextCall, FAskedCall);
      FAskedCall = 0;
    }
    if (FNextCall != 0 && FNextCall <= utc) {
      RequestMode(kVepModeOptimised);
      // Cleared once used, so one planned time starts one session.
      FNextCall = 0;
    }
  }
  // No session at all until a channel has registered: there would be
  // nothing to say.
  if (FState == kVepCustIdle && FPendingMode != 0 && FEverRegistered) {
    // Modes asked for during a session wait until idle, and of several the highest is the one left
    // in FPendingMode.
    FMode = FPendingMode;
    FPendingMode = 0;
    Enter(kVepCustPrepare, uptime);
  }
}

void TVepCustomer::Schedule(int32_t utc, int32_t uptime) {
  FTop.AlignUTC = Settings.TopGMT;
  FTop.Offset = Settings.TopOffset;
  if (PeriodTick(Settings.TopPeriod, FTop)) {
    if (FNextCall == 0 || FTop.NextStart < FNextCall) FNextCall = FTop.NextStart;
    RequestMode(kVepModeOptimised);
    return;
  }
  (void)utc;
  const int32_t minute = uptime / 60;
  // True once as uptime enters a new minute: 119 gives 1, 120 gives 2.
  if (minute != FLastMinute) {
    FLastMinute = minute;
    // The check is the highest mode: asked over a pending session it would
    // replace it, and a pressed "Connexion" would be lost for a question
    // that the pending session answers anyway.
    if (FPendingMode == 0) RequestMode(kVepModeMinute);
    return;
  }
  FRendezvousTop.AlignUTC = Settings.TopGMT;
  FRendezvousTop.Offset = Settings.TopOffset;
  if (PeriodTick(Settings.RendezvousPeriod, FRendezvousTop)) RequestMode(kVepModeRendezvous);
}

void TVepCustomer::Supervise(int32_t uptime) {
  // 0 means that no limit is running.
  if (FSessionEnd != 0 && uptime >= FSessionEnd) {
    FFaultCode = kVepFaultTimeLimit;
    Fail(uptime);
  }
}

// Some states pass straight on to the next: Prepare goes to Connect or back to Idle, and Success
// goes to Idle, all within the same call. Code after a call to Enter must therefore not assume
// that FState is the state it passed.
void TVepCustomer::Enter(uint8_t state, int32_t uptime) {
  FState = state;
  switch (state) {
    case kVepCustIdle:
      FAttempt = 1;
      FSessionEnd = 0;
      FConnected = false;
      FConnectWanted = false;
      FSessionKey.clear();
      break;
    case kVepCustPrepare:
      FAttempt = 1;
      // The mode decides what the channels are asked. The per-minute check asks for urgent data,
      // which Select puts to points alone.
      Select(FMode, FMode == kVepModeMinute ? kVepEvUrgent
                    : FMode == kVepModeAll   ? kVepEvAllData
                    : FMode == kVepModeSync  ? kVepEvDeclare
                                             : kVepEvOptimised);
      // A record table to drop is reason enough to call, but not for the
      // per-minute check: a centre that never confirms would be called
      // every minute.
      if (FSendList.empty() && FMode != kVepModeRendezvous &&
          (FCancelList.empty() || FMode == kVepModeMinute)) {
        Enter(kVepCustIdle, uptime);
        return;
      }
      Enter(kVepCustConnect, uptime);
      break;
    case kVepCustConnect:
      // An attempt starts from the beginning: first channel, no session key, and the software
      // header sent again. A follow-on request of the same session must not pass through here,
      // which is why ReplyReceived sets the state itself.
      FCursor = 0;
      FSessionKey.clear();
      FSendHeader = true;
      FConnectWanted = true;
      FSessionEnd = uptime + kVepConnectSecs;
      FFaultCode = kVepFaultConnecting;
      break;
    case kVepCustSuccess:
      FFaultCode = kVepFaultOk;
      FLastResult = 1;
      TellEnded();
      Enter(kVepCustIdle, uptime);
      break;
    default:
      break;
  }
}

void TVepCustomer::Select(uint8_t mode, uint8_t kind) {
  FSendList.clear();
  FCursor = 0;
  // A rendezvous is a bare poll, so no channel is asked and the list stays empty.
  if (mode == kVepModeRendezvous) return;
  if (kind == kVepEvDeclare) {
    // A structure synchronisation: each channel taking part gives its
    // descriptor, listed by its class.
    FVcaSyn.clear();
    FPtSyn.clear();
    for (size_t n = 1; n <= FChannels.size(); ++n) {
      TVepChannel* channel = FChannels[n - 1];
      if (channel == nullptr) continue;
      VepRecord record;
      VepClientEvent event;
      event.Kind = kind;
      event.Record = &record;
      // A channel that declines is left out of the synchronisation and of the send list.
      if (!channel->HandleVepEvent(event)) continue;
      FSendList.push_back(int(n));
      std::string& list = event.ClientClass == kVepClassRecordTable ? FVcaSyn : FPtSyn;
      list += VepAttrText(record.Arg, kVepArgMax) + "\r";
    }
    return;
  }
  const uint8_t cls = kind == kVepEvUrgent ? kVepClassPoint : kVepClassAll;
  for (size_t n = 1; n <= FChannels.size(); ++n) {
    if (Ask(int(n), kind, nullptr, cls)) FSendList.push_back(int(n));
  }
}

void TVepCustomer::TellEnded() {
  for (int n : FSendList) Ask(n, kVepEvEnded);
}

void TVepCustomer::Fail(int32_t uptime) {
  FConnected = false;
  FConnectWanted = false;
  FSessionEnd = 0;
  FInRequest.clear();
  TellEnded();
  FErrorCount = std::min(FErrorCount + 1, 2000000000);
  // With Tenta at 3, the first and second failures lead to a new attempt and the third ends the
  // session. Values outside 1 to 10 are brought into that range, so at least one attempt is made.
  // The send list is kept between attempts.
  if (FAttempt < std::clamp<uint8_t>(Settings.Tenta, 1, 10)) {
    ++FAttempt;
    const uint8_t attempt = FAttempt;
    Enter(kVepCustConnect, uptime);
    FAttempt = attempt;
    return;
  }
  FLastResult = 2;
  FFailedNotice = true;
  Enter(kVepCustIdle, uptime);
  FFaultCode = kVepFaultFailed;
}

bool TVepCustomer::TakeConnectRequest() {
  // Gives the request to the transport once: the wish is cleared and the state moves to Exchange,
  // so asking again returns false until another request is due.
  if (!FConnectWanted || FState != kVepCustConnect) return false;
  FConnectWanted = false;
  FState = kVepCustExchange;
  return true;
}

bool TVepCustomer::TakeFailedNotice() {
  const bool was = FFailedNotice;
  FFailedNotice = false;
  return was;
}

// Drops the session at once. Unlike Fail it counts no error, starts no new attempt and does not
// tell the channels, and the last result goes back to neither success nor failure.
void TVepCustomer::Disconnect() {
  FFaultCode = kVepFaultLost;
  FSessionEnd = 0;
  FConnected = false;
  FConnectWanted = false;
  FLastResult = 0;
  FState = kVepCustIdle;
  FInRequest.clear();
}

void TVepCustomer::ResetStatistics() {
  FExchangeCount = 0;
  FErrorCount = 0;
}

// ---------------------------------------------------------------------------
// Requests and replies

void TVepCustomer::ConnectionOpened(int32_t uptime) {
  // A session's time runs from its first head written.
  if (!FConnected) FSessionEnd = uptime + std::clamp(Settings.DelayCnxMax, 10, 600);
  // Stays set for the whole session, so later requests do not push its end further away.
  FConnected = true;
}

std::string TVepCustomer::RequestHead() const {
  std::string head = "POST /brix/VEPServer HTTP/1.1\r\nAccept: */*\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\n";
  // A rendezvous is a single request, so the connection need not be kept.
  if (FMode != kVepModeRendezvous) head += "Connection: Keep-Alive\r\n";
  return head;
}

std::string TVepCustomer::VidRecord(int32_t utc) {
  // When the counter wraps it skips 0, the sequence that marks the rendezvous poll.
  if (++FSessionCounter == 0) FSessionCounter = 1;
  TBirthRecord birth;
  BirthFill(HardwareHeader, uint32_t(utc), FSessionCounter, Settings.VAC, 0, birth);
  TBuffer data;
  if (FSendHeader) {
    TSoftHeader h;
    h.Set(kSoftName, "brixy-Data-PC");
    h.Set(kSoftVersion, "10.2.3");
    h.Set(kSoftIdentity, Settings.Identity);
    h.Set(kSoftGMTOffset, IntToText(TimeZoneSecs()));
    h.Set(kSoftNextCall, TimeToCompactText(FTop.NextStart));
    SoftHeaderToText(&data, h);
  }
  VepRecord vid;
  vid.ID = "ID1";
  vid.Cmd = kCmdVID;
  // The time, a bar, then the session key. The key is empty in an attempt's first request, and
  // later ones repeat the one the centre gave.
  vid.St = TimeToCompactText(utc) + "|" + FSessionKey;
  vid.Arg = VepBirthArg(birth);
  vid.Coding = kVepCodingBase64;
  vid.Data = data.Count() > 0 ? &data : nullptr;
  TBuffer out;
  out.AppendVepTag(vid);
  return std::string(out.View());
}

// Writes the VID first, then the cancelled tables, the synchronisation lists and as many channel
// records as fit. The size is tested before a record is added, so the body can pass kVepBodyMax by
// the last one.
std::string TVepCustomer::BuildBody(int32_t utc, int32_t uptime) {
  (void)uptime;
  FInRequest.clear();
  TBuffer body;
  if (FMode == kVepModeRendezvous) {
    // The poll alone: the station's birth text of sequence 0.
    TBirthRecord birth;
    BirthFill(HardwareHeader, uint32_t(utc), 0, Settings.VAC, 0, birth);
    VepRecord vrv;
    vrv.ID = "IDVRV";
    vrv.Cmd = kCmdVRV;
    vrv.Arg = VepBirthArg(birth);
    body.AppendVepTag(vrv);
    return std::string(body.View());
  }
  body.AppendStr(VidRecord(utc));
  FSendHeader = false;
  int id = 2;
  // Nothing is removed here: a table stays in the list, and is sent again with each such request,
  // until a reply names it.
  for (int32_t identity : FCancelList) {
    if (body.Count() >= kVepBodyMax) break;
    VepRecord cancel;
    cancel.ID = "ID" + IntToText(id++);
    cancel.Cmd = kCmdVCACancel;
    cancel.Arg = IntToVciCode(identity);
    body.AppendVepTag(cancel);
  }
  for (const auto& [cmd, list] : {std::pair<uint8_t, const std::string*>{kCmdVCASyn, &FVcaSyn},
                                  {kCmdPTSyn, &FPtSyn}}) {
    if (list->empty()) continue;
    TBuffer lines;
    lines.AppendStr(*list);
    VepRecord syn;
    syn.ID = "ID" + IntToText(id++);
    syn.Cmd = cmd;
    syn.Coding = kVepCodingBase64;
    syn.Data = &lines;
    body.AppendVepTag(syn);
  }
  int records = 0;
  while (body.Count() < kVepBodyMax && FCursor < FSendList.size() &&
         records < kVepChannelsPerRequest) {
    // The cursor moves on before the channel is asked, so one with nothing to send is passed over,
    // and the next request starts behind the last one asked. Such channels do not count towards
    // kVepChannelsPerRequest.
    const int n = FSendList[FCursor++];
    TBuffer data;
    VepRecord record;
    record.Data = &data;
    record.Coding = kVepCodingBase64;
    if (!Ask(n, kVepEvBuild, &record) || record.Cmd == 0) continue;
    // The channel number travels in the ID: channel 3 writes IDS3, and ReplyReceived reads the 3
    // back to find whom the reply is for.
    record.ID = "IDS" + IntToText(n);
    record.Arg = VepAttrText(record.Arg, kVepArgMax);
    record.St = VepAttrText(record.St, kVepStMax);
    if (data.Count() == 0) record.Data = nullptr;
    if (!body.AppendVepTag(record)) continue;
    FInRequest.push_back(n);
    ++records;
  }
  return std::string(body.View());
}

bool TVepCustomer::ReplyReceived(std::string_view body, int32_t utc, int32_t uptime) {
  FFaultCode = kVepFaultOk;
  FDateExchange = utc;
  FExchangeCount = std::min(FExchangeCount + 1, 2000000000);
  TVepBodyReader reader(body);
  VepRecord record;
  TBuffer data;
  bool identified = false;
  while (reader.Next(record, data)) {
    if (record.Cmd == kCmdVID) {
      // Status 1 alone counts as identified; with any other, the attempt fails once the body has
      // been read. The key from this reply goes into the next VID.
      identified = VepReplyStatus(record.St) == kVepStatusOk;
      FSessionKey = std::string(VepField(record.St, 3).substr(0, 31));
      const int32_t asked = AskedCallIn(data.View());
      if (asked != 0) FAskedCall = asked;
      continue;
    }
    if (record.Cmd == kCmdVCACancel) {
      const int32_t identity = VciCodeToInt(StrField(record.Arg, 1, '|'));
      const auto it = std::find(FCancelList.begin(), FCancelList.end(), identity);
      if (identity != 0 && it != FCancelList.end()) {
        FCancelList.erase(it);
        ++FCancelVersion;
      }
      continue;
    }
    if (record.Cmd == kCmdVRV) {
      // 1: the server wants a call now; 2: nothing to do. Both answer the
      // poll; anything else fails it.
      const uint8_t status = VepReplyStatus(record.St);
      // The time is already due, so the next Step from idle asks for an optimised session.
      if (status == kVepStatusOk) FNextCall = utc;
      if (FMode == kVepModeRendezvous) identified = status == 1 || status == 2;
      continue;
    }
    // "IDS" and the channel number; only a channel of this request.
    if (record.ID.size() < 4 || record.ID.compare(0, 3, "IDS") != 0) continue;
    const int n = TextToIntLoose(std::string_view(record.ID).substr(3));
    if (std::find(FInRequest.begin(), FInRequest.end(), n) == FInRequest.end()) continue;
    Ask(n, kVepEvResponse, &record);
  }
  FInRequest.clear();
  // Judged after the loop, so replies to channels have already been handed over even when the
  // attempt fails. An empty body ends here too, since nothing in it identified the station.
  if (!identified) {
    Fail(uptime);
    return false;
  }
  // The centre has the synchronisation's lists.
  FVcaSyn.clear();
  FPtSyn.clear();
  if (FMode == kVepModeRendezvous) {
    FConnected = false;
    Enter(kVepCustSuccess, uptime);
    return false;
  }
  bool more = FCursor < FSendList.size();
  // Once the list is used up, an optimised session asks the channels for follow-up data, and goes
  // on for as long as one of them has some.
  if (!more && FMode == kVepModeOptimised) {
    Select(FMode, kVepEvFollowUp);
    more = !FSendList.empty();
  }
  if (more) {
    FConnectWanted = true;
    // Set directly, because Enter would move the cursor back to 0 and clear the session key.
    FState = kVepCustConnect;
    return true;
  }
  FConnected = false;
  Enter(kVepCustSuccess, uptime);
  return false;
}

void TVepCustomer::ConnectionClosed(int32_t uptime) {
  // Closed while a reply was awaited: the attempt failed.
  if (FState == kVepCustExchange) Fail(uptime);
}

std::string TVepCustomer::StatusText() const {
  std::string text;
  // The comparisons rely on the numeric order of the state constants; a new state has to be placed
  // with that in mind.
  if (FState <= kVepCustStart) {
    text = Lang(kTextIdle);
  } else if (FState <= kVepCustConnect) {
    text = Lang(kTextPreparing);
  } else {
    text = Lang(kTextTalking);
    // One dot for each attempt, so a second attempt shows two.
    if (FState == kVepCustExchange) text.append(FAttempt, '.');
  }
  if (FLastResult == 1) text += " (" + Lang(kTextOk) + ")";
  if (FLastResult == 2) text += " (" + Lang(kTextExchangeError) + ")";
  return text;
}
