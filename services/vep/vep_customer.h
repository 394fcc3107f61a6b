// TVepCustomer: the station's client of a remote VDC server, as a state
// machine that the customer resource (vep_customer_node.h) drives once a
// second and feeds with the connection's events. The point reflections and
// the record tables register with it as channels (vep_channel.h).
//
// Schedule. The periodic top of TopPeriod (aligned on local time unless
// TopGMT, shifted by TopOffset) asks for an optimised session (mode 3);
// otherwise each new uptime minute asks the channels whether one needs a
// session now (mode 6). RequestMode keeps the highest mode asked for; a call
// asked by a channel (RequestCallAt) or by the server (AskNextCall) sets
// NextCall, which asks for mode 3 when reached. No session starts while no
// channel ever registered.
//
// A session. Idle (1) → prepare (3: the channels of the mode are selected;
// none and no record table to drop, and the session ends) → connect (4:
// the resource opens the connection) → exchange (5: one request is posted,
// its reply read) → success (6) or failure (7). A request carries the
// identification (VID), a VCACancel record per record table to drop, then
// at most 10 channel records and below 64 KB; the rest of the selection, and the channels that have more to send (kind 4), go in
// further requests of the same session under its session key. A reply
// whose VID status is not 1, a closed connection or a session longer than
// DelayCnxMax fails the attempt; a failed session is tried Tenta times.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/records/periods.h"
#include "services/codes/vep_channel.h"

enum : uint8_t {
  kVepModeRendezvous = 1,
  kVepModeOptimised = 3,
  kVepModeAll = 4,
  kVepModeSync = 5,
  kVepModeMinute = 6,
};

enum : uint8_t {
  kVepCustIdle = 1,
  kVepCustStart = 2,
  kVepCustPrepare = 3,
  kVepCustConnect = 4,
  kVepCustExchange = 5,
  kVepCustSuccess = 6,
  kVepCustFailure = 7,
};

// FaultCode values.
enum : uint8_t {
  kVepFaultOk = 1,
  kVepFaultConnecting = 3,
  kVepFaultInitial = 4,
  kVepFaultInactive = 5,
  kVepFaultTimeLimit = 7,
  kVepFaultLost = 14,
  kVepFaultFailed = 15,
};

inline constexpr size_t kVepBodyMax = 65536;
inline constexpr int kVepChannelsPerRequest = 10;
inline constexpr int32_t kVepConnectSecs = 60;

struct TVepCustomerSettings {
  uint8_t Tenta = 3;          // 1..10
  int32_t DelayCnxMax = 180;  // 10..600 s
  uint8_t TopPeriod = 13;     // 0..21
  bool TopGMT = false;
  int32_t TopOffset = 0;      // -604800..604800
  // Period code of the rendezvous polls (mode 1), aligned as Top; 0 = none.
  uint8_t RendezvousPeriod = 0;
  uint32_t VAC = 0;
  std::string Identity;       // the station's identity, in the software description
};

class TVepCustomer : public TVepChannelHost {
 public:
  TVepCustomer() = default;
  // Leaves the channel host's place when it holds it.
  ~TVepCustomer();
  TVepCustomer(const TVepCustomer&) = delete;
  TVepCustomer& operator=(const TVepCustomer&) = delete;

  TVepCustomerSettings Settings;
  // The station's hardware header (its serial is the unit's VID).
  std::vector<uint8_t> HardwareHeader;

  // ---- Channels (TVepChannelHost) ----------------------------------------
  // Becomes the station's channel host (vep_channel.h): the resource
  // folder's own customer does when it starts.
  void Install() { SetVepChannelHost(this); }
  bool RegisterChannel(bool add, TVepChannel& channel) override;
  // The hardware serial of the header (bytes 24 to 27).
  uint32_t StationNumber() const override;
  void RequestCallAt(int32_t time) override;
  void RaiseCallLevel(uint8_t mode) override { RequestMode(mode); }
  // The record tables to drop at the centre: each identity once, sent as a
  // VCACancel record in every request until the centre's answer names it.
  void AddCancel(int32_t identity) override;
  const std::vector<int32_t>& CancelList() const { return FCancelList; }
  // The list as kept in the structure file (identities as VCI codes, each
  // followed by "|"), and back; unreadable codes are skipped.
  std::string CancelListText() const;
  void SetCancelListText(std::string_view text);
  // Counts the changes of the list, for its owner to save it.
  uint32_t CancelListVersion() const { return FCancelVersion; }
  void SetActive(bool active);
  bool Active() const { return FActive; }
  size_t ChannelCount() const { return FChannels.size(); }
  // The channels of a class (kind 0), by channel number (1-based).
  std::vector<int> ChannelsOfClass(uint8_t cls);
  TVepChannel* Channel(int number) const;

  // ---- Operation --------------------------------------------------------
  void RequestMode(uint8_t mode);
  // The once-a-second step: schedule, session supervision, state changes.
  void Step(int32_t utc, int32_t uptime);
  // True once when the resource must open the connection and post.
  bool TakeConnectRequest();
  // The connection's events.
  void ConnectionOpened(int32_t uptime);
  std::string RequestHead() const;
  std::string BuildBody(int32_t utc, int32_t uptime);
  // The reply read; true when the session goes on with another request.
  bool ReplyReceived(std::string_view body, int32_t utc, int32_t uptime);
  void ConnectionClosed(int32_t uptime);
  void Disconnect();
  void ResetStatistics();

  // ---- What the pages and the tests read -----------------------------------
  uint8_t State() const { return FState; }
  uint8_t Mode() const { return FMode; }
  uint8_t PendingMode() const { return FPendingMode; }
  uint8_t FaultCode() const { return FFaultCode; }
  uint8_t LastResult() const { return FLastResult; }
  uint8_t Attempt() const { return FAttempt; }
  bool Connected() const { return FConnected; }
  int32_t NextCall() const { return FNextCall; }
  int32_t DateExchange() const { return FDateExchange; }
  int32_t ExchangeCount() const { return FExchangeCount; }
  int32_t ErrorCount() const { return FErrorCount; }
  const std::vector<int>& SendList() const { return FSendList; }
  size_t Cursor() const { return FCursor; }
  const std::string& SessionKey() const { return FSessionKey; }
  uint16_t SessionCounter() const { return FSessionCounter; }
  // The descriptor lists of a structure synchronisation still to send, one
  // CR-ended line per record table (VCASyn) or point (PTSyn).
  const std::string& VcaSynBody() const { return FVcaSyn; }
  const std::string& PtSynBody() const { return FPtSyn; }
  // "Repos", "Préparation appel Data-Center" ... with the attempt dots and
  // the last result.
  std::string StatusText() const;
  // True when the session failed after its last attempt since the last call.
  bool TakeFailedNotice();

 private:
  bool Ask(int number, uint8_t kind, VepRecord* record = nullptr, uint8_t cls = kVepClassAll);
  void Schedule(int32_t utc, int32_t uptime);
  void Supervise(int32_t uptime);
  void Enter(uint8_t state, int32_t uptime);
  void Select(uint8_t mode, uint8_t kind);
  void TellEnded();
  void Fail(int32_t uptime);
  std::string VidRecord(int32_t utc);

  std::vector<TVepChannel*> FChannels;
  bool FEverRegistered = false;
  bool FActive = true;
  TPeriodState FTop;
  TPeriodState FRendezvousTop;
  int32_t FLastMinute = -1;
  int32_t FNextCall = 0;
  int32_t FAskedCall = 0;
  int32_t FDateExchange = 0;
  int32_t FExchangeCount = 0;
  int32_t FErrorCount = 0;
  int32_t FSessionEnd = 0;  // uptime second; 0 = not running
  uint8_t FPendingMode = 0;
  uint8_t FMode = 0;
  uint8_t FAttempt = 1;
  uint8_t FState = kVepCustIdle;
  uint8_t FFaultCode = kVepFaultInitial;
  uint8_t FLastResult = 0;
  bool FConnected = false;
  bool FConnectWanted = false;
  bool FSendHeader = false;
  bool FFailedNotice = false;
  std::string FSessionKey;
  uint16_t FSessionCounter = 0;
  std::vector<int> FSendList;
  size_t FCursor = 0;
  std::vector<int> FInRequest;  // channel numbers of the request posted
  std::vector<int32_t> FCancelList;
  // Kept until a reply identifies the station: a failed attempt sends them
  // again.
  std::string FVcaSyn;
  std::string FPtSyn;
  uint32_t FCancelVersion = 0;
};
