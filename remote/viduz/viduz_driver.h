// The VidUZ driver: protocol instances 2 "VIDUZ" and 29 "VIDUZ+"
// (TMessagerieVidUZ, TMessagerieVidUZPlus), the socket of one remote
// station (TSocketVidUZ) and the request item base (TVidUZItem). Lines are
// framed as viduz_frame.h says.
//
// Sides. The instance decides its side when it opens: ProtocolMode 1
// calls, 2 answers; otherwise it answers on a server connection (mode 2, 3
// or 4) or when the connection's LogOn text holds "ProtServ".
//
// Socket states (the tick):
//   1 waiting for the line: items freed; the line taken when free, then 2
//     (the calling side sends the wake-up sequence: four blanks, ETX,
//     ESC "W06").
//   2 settling: when the step timer is due the answering side makes the
//     server item and arms the answering watchdog (60 s), state 6; the
//     calling side makes its start-up item (the site-network issue), state 3.
//   3 ready (calling side): the head of the queue is built and sent, state 4;
//     an idle period without anything queued, or no item left, finishes the
//     socket (close "End"); 4 consecutive errors give up (state 5).
//   4 waiting for the reply: the reply timer (the connection's WaitDelay,
//     15 s when below 1) or the overall timer (300 s) gives result 12 to the
//     head item and state 3.
//   5 giving up: close with "End Tenta".
//   6 answering: the answering watchdog (CycleWD + 60 s, at least 60 s)
//     closes with "Time-Out" when no request was answered within it.
//
// The queue holds at most 100 requests; the 101st is ignored. Entry 1 is
// the request in flight. A request queued at the front goes behind the one
// in flight.
//
// Receiving. Received bytes join the instance's own stream (cleared beyond
// 65536 bytes). Each reception handles at most one valid line; a further
// complete line waits for the instance's next tick rather than for more
// bytes from the peer, so two lines in one segment are both answered.
//
// Several stations may share one line: their sockets then belong to one
// instance and take turns through line ownership (TakeLine / ReleaseLine);
// only the owner sends.
//
// Secrets. ACCES carries a password in clear, as peers expect; the traffic
// trace masks the value after "ACCES" (net_trace.h), and the line traces
// written here go through the same masking.
//
// Terminal pass-through (APPLIC!, viduz_pass_through.cpp). The answering
// instance becomes the pass-through hook of the modem's connection, whose
// call runs the "Terminal" protocol: lines the peer addresses to every
// station ("*") are collected, framed again without their station field,
// and given to the modem line, the first time after a wake-up text; what
// comes back from the modem line is cut at CR, checked, framed again and
// sent to the peer one line a tick. Lines to "*" are dropped while no
// pass-through runs. It ends with the modem call, the instance, the
// connection, or the administrator's session (viduz_server.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"
#include "remote/viduz/viduz_frame.h"

class TBuffer;
class TSocketVidUZ;
class TMessagerieVidUZ;
class TNodRessIESite;
class TNodRessImportExport_;

// Connection properties the protocol declares.
enum : int32_t {
  kVidUZCnxPropJrnlCycle = 40,
  kVidUZCnxPropEtatCycle = 41,
  kVidUZCnxPropTraceCycle = 42,
  kVidUZCnxPropCycleWD = 43,
};

// Socket states.
enum : uint8_t {
  kVidUZClosed = 0,
  kVidUZWaitLine = 1,
  kVidUZSettling = 2,
  kVidUZReady = 3,
  kVidUZWaitReply = 4,
  kVidUZGiveUp = 5,
  kVidUZAnswering = 6,
};

// Item events.
enum : uint8_t {
  kVidUZItemStop = 0,
  kVidUZItemStart = 1,
  kVidUZItemTick = 3,
};

// Request kinds (the socket's 15 state bytes).
enum : uint8_t {
  kVidUZKindJournal = 0,
  kVidUZKindTraces = 2,
  kVidUZKindStates = 4,
  kVidUZKindBuild = 12,
  kVidUZKindCount = 15,
};

inline constexpr size_t kVidUZQueueMax = 100;
inline constexpr int32_t kVidUZErrorLimit = 4;
inline constexpr int32_t kVidUZDefaultReplySecs = 15;
inline constexpr int32_t kVidUZOverallSecs = 300;
inline constexpr int32_t kVidUZWatchdogMin = 60;
inline constexpr int32_t kVidUZCycleMax = 31536000;
inline constexpr int32_t kVidUZSampleLimit = 200;
// Lines to "*" are collected while the collected text holds fewer bytes.
inline constexpr uint32_t kVidUZCollectMax = 1000000;
// A "*" line keeps the answering socket this long.
inline constexpr int32_t kVidUZCollectWatchdogSecs = 120;
// Bytes cut from the collected text for the modem line, at most, a tick.
inline constexpr uint32_t kVidUZPassThroughChunk = 255;

// A request item: one kind of collection on the calling side, the server
// on the answering side. The socket owns its items.
class TVidUZItem {
 public:
  explicit TVidUZItem(TSocketVidUZ& socket) : socket_(socket) {}
  virtual ~TVidUZItem() = default;
  TVidUZItem(const TVidUZItem&) = delete;
  TVidUZItem& operator=(const TVidUZItem&) = delete;

  // The trace text of a request code.
  virtual std::string CodeText(int32_t code) { return "??? Code" + std::to_string(code); }
  virtual void Queued(int32_t code) { (void)code; }
  virtual void Event(uint8_t kind) { (void)kind; }
  // Writes the payload of a queued request; true when one is to be sent.
  virtual bool BuildRequest(int32_t& code, TBuffer& buffer) {
    (void)code, (void)buffer;
    return false;
  }
  // One reply line: the request code (may chain the next step), keep (true
  // keeps the entry at the head), the result (may change) and the line.
  virtual void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
    (void)line, (void)code, (void)keep, (void)result;
  }
  // The answering side: answers one request into the reply; true when the
  // keyword is the item's.
  virtual bool HandleRequest(const TVidUZLine& request, TBuffer& reply) {
    (void)request, (void)reply;
    return false;
  }

  TSocketVidUZ& Socket() const { return socket_; }
  // Queues a request of this item (ignored when the queue is full).
  void Queue(int32_t code, bool at_front);
  bool Done() const { return done_; }
  void SetDone() { done_ = true; }
  int32_t Errors() const { return errors_; }
  void AddError() { ++errors_; }
  void ResetErrors() { errors_ = 0; }
  // Kind k of the socket failed once the item has 3 errors (it is retried
  // after 120 s on a socket of its own): true while it is failed.
  bool KindBlocked(uint8_t k);
  // The kind's state, and the item's errors reset when it is wanted again
  // or under way.
  void SetKindState(uint8_t k, uint8_t s);

 private:
  TSocketVidUZ& socket_;
  bool done_ = false;
  int32_t errors_ = 0;
  int32_t retry_timer_ = 0;
};

// Makes the server item of an answering socket (viduz_server.h).
using TVidUZServerMaker = std::unique_ptr<TVidUZItem> (*)(TSocketVidUZ& socket);

class TSocketVidUZ : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketVidUZ)

 public:
  ~TSocketVidUZ() override;
  void Event(TTeleEvent kind) override;
  void Close(TComResult reason) override;

  TMessagerieVidUZ* VidUZ() const;
  uint8_t SessionState() const { return state_; }
  bool Active() const { return active_; }
  const std::string& StationName() const { return station_; }
  void SetStationName(std::string_view name) { station_.assign(name.substr(0, kVidUZStationMax)); }
  int32_t Number() const { return number_; }
  void SetNumber(int32_t n) { number_ = n; }
  bool Answering() const;

  // ---- The queue -----------------------------------------------------------
  struct TEntry {
    TVidUZItem* Item = nullptr;
    int32_t Code = 0;
  };
  size_t QueueCount() const { return queue_.size(); }
  const TEntry& QueueEntry(size_t i) const { return queue_[i]; }
  bool Outstanding() const { return outstanding_; }
  // Ignored when 100 entries are queued.
  void QueueInsert(TVidUZItem* item, int32_t code, bool at_front);
  // Entry n from 1; entry 1 clears the outstanding flag.
  void RemoveEntry(size_t n);
  void ClearQueue();
  // The head's payload into the work buffer; true when a request is to go.
  bool BuildRequest();
  // A reply line (or result 12 on a time-out) to the head item.
  void DeliverReply(const TVidUZLine& line, bool keep, uint8_t& result);

  // ---- Items -----------------------------------------------------------------
  TVidUZItem* AddItem(std::unique_ptr<TVidUZItem> item);
  void FreeItem(TVidUZItem* item);
  void FreeItems();
  size_t ItemCount() const { return items_.size(); }
  TVidUZItem* Item(size_t i) const { return items_[i].get(); }

  // ---- Lines -----------------------------------------------------------------
  // A valid line for this socket, its header taken.
  void HandleLine(const TVidUZLine& line);
  TBuffer& Work() { return *work_; }
  int32_t ConsecutiveErrors() const { return errors_; }
  uint8_t Kind(uint8_t k) const { return k < kVidUZKindCount ? kinds_[k] : 0; }
  void SetKindState(uint8_t k, uint8_t s);
  // The answering watchdog is armed again with its period (or secs).
  void ArmWatchdog(int32_t secs = 0);
  int32_t WatchdogPeriod() const { return watchdog_period_; }
  int32_t IdlePeriod() const { return idle_period_; }
  // Closes the socket at the end of its next tick (an item may not close it
  // from inside its own call: closing frees the items).
  void RequestClose(TComResult reason) {
    close_request_ = reason;
    close_requested_ = true;
  }
  // Sends the wake-up sequence, unframed.
  void SendWakeUp(int n);
  // A trace line of the socket (masked as every trace line is).
  void TraceLine(uint8_t kind, std::string_view text);

  // ---- The calling side (viduz_calling.cpp) -----------------------------------
  // The site the socket serves: the site whose connection this is, or the
  // one the remote station named (BindSite). Looked up on every call, so a
  // site deleted while the socket runs is simply gone.
  TNodRessIESite* Site() const;
  // The site-network site of that name in the resource folder; false when
  // none (the socket keeps its site).
  bool BindSite(std::string_view identity);
  // The log-in was accepted.
  bool Started() const { return started_; }
  void SetStarted() { started_ = true; }
  // The wanted kinds (from the site's collection flags), then one item per
  // wanted kind: build (12), states (4), journal (0), traces (2); items
  // already there are kept.
  void CreateItems();
  void LoadKindFlags();
  // The next point of the site after the last one exchanged whose import
  // or export is pending; nil at the end (the next call starts again).
  TNodRessImportExport_* NextExchangePoint();
  // Raises the idle period to secs when larger and above 14.
  void RaiseIdlePeriod(int32_t secs);
  // JrnlCycle, EtatCycle, TraceCycle (0, 1, 2) as read on opening.
  int32_t CollectCycle(int i) const { return i >= 0 && i < 3 ? cycles_[size_t(i)] : 0; }
  // The channel is a direct serial line (no call, no network).
  bool DirectSerial() const;
  // A refused log-in is asked again: ACCES at the front of the start-up
  // item's requests (a start-up item is made when none is left).
  void RequeueLogin();

  // The maker of the answering side's server item (set by the server).
  static void SetServerMaker(TVidUZServerMaker maker);

 protected:
  TSocketVidUZ() = default;

 private:
  void Opened();
  void Tick();
  void StartAnswering();
  void TickReady();
  void TickWaitReply();
  void ItemsEvent(uint8_t kind);
  void ServeRequest(const TVidUZLine& line);
  void HandleStatus(const TVidUZLine& line, uint8_t result);
  void FinishAndClose();
  void Stop();

  bool active_ = false;
  std::string station_;
  bool outstanding_ = false;
  int32_t errors_ = 0;
  std::vector<TEntry> queue_;
  int32_t step_timer_ = 0;
  int32_t idle_timer_ = 0;
  int32_t watchdog_timer_ = 0;
  bool started_ = false;
  uint8_t state_ = kVidUZClosed;
  std::vector<std::unique_ptr<TVidUZItem>> items_;
  std::unique_ptr<TBuffer> work_;
  std::array<uint8_t, kVidUZKindCount> kinds_{};
  int32_t number_ = kVidUZNoNumber;
  int32_t idle_period_ = 0;
  int32_t watchdog_period_ = kVidUZWatchdogMin;
  std::array<int32_t, 3> cycles_{};
  bool close_requested_ = false;
  TComResult close_request_ = kComEnd;
  std::string site_path_;
  std::string last_point_;
};

class TMessagerieVidUZ : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieVidUZ)

 public:
  ~TMessagerieVidUZ() override;
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return 0; }
  // Declares JrnlCycle, EtatCycle and TraceCycle (10 s) and CycleWD.
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  bool Accepts(const TCnxRequest& record) const override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;

  bool Answering() const { return answering_; }
  bool EvenParity() const { return parity_ != 0; }
  void SetEvenParity(bool on) { parity_ = on ? 1 : 0; }
  uint8_t EndChar() const { return end_; }
  bool Shared() const { return DriverFlags[0] != 0; }
  void SetShared() { DriverFlags[0] = 1; }
  bool Numbered() const { return ProtocolNumber() == kProtocolVidUZPlusNumber; }

  // Framing and sending (viduz_frame.h); the buffer is cleared unless the
  // channel answered "Wait".
  TComResult SendLine(TSocketVidUZ& socket, TBuffer& buffer);
  // Unframed bytes.
  TComResult SendRaw(TBuffer& buffer);
  // Sends a request: fails when another socket holds the line.
  TComResult SendRequest(TSocketVidUZ& socket, TBuffer& buffer, int32_t reply_secs);
  bool LineBusy(const TSocketVidUZ* socket) const;
  bool TakeLine(TSocketVidUZ* socket);
  void ReleaseLine(TSocketVidUZ* socket);
  bool ReplyDue();
  // Handles one more complete line of the stream, when there is one.
  bool HandleNextLine();
  uint32_t StreamCount() const;

  // ---- Terminal pass-through ---------------------------------------------------
  // Becomes the pass-through hook of the modem's connection (another
  // instance's hook is dropped) and queues the wake-up text for the line.
  bool StartPassThrough(TNodConnexion* modem);
  // Releases the hook and frees both buffers.
  void EndPassThrough();
  bool PassingThrough() const { return pass_cnx_ != nullptr; }
  // Text for the modem line (the collected text, made when missing).
  void AppendPassThrough(std::string_view text);
  uint32_t CollectedCount() const;
  uint32_t PassOutputCount() const;

 protected:
  TMessagerieVidUZ() = default;

 private:
  void DecideSide();
  TSocketVidUZ* FirstVidUZ() const;
  void Dispatch(TVidUZLine& line);
  // The modem connection's events while the hook is set.
  static void PassThroughHook(void* data, TNodConnexion* connection, TNetSocket* session,
                              TSocketEventRecord& record, int kind);
  void PassThroughEvent(TNodConnexion* connection, TNetSocket* session, TSocketEventRecord& record,
                        int kind);
  // A line to "*" (checked, its header still on) into the collected text.
  void CollectLine(TSocketVidUZ& first, std::string_view payload);
  // One line from the modem line to the first socket.
  void SendPassThroughLine();
  // Forgets the hook and the buffers (the connection already dropped it).
  void ForgetPassThrough();

  TSocketVidUZ* owner_ = nullptr;
  TNodConnexion* pass_cnx_ = nullptr;
  std::unique_ptr<TBuffer> pass_out_;
  std::unique_ptr<TBuffer> collected_;
  uint8_t parity_ = 0;
  uint8_t end_ = kVidUZCr;
  bool answering_ = false;
  bool sided_ = false;
  int32_t reply_timer_ = 0;
  int32_t overall_timer_ = 0;
  uint32_t last_length_ = 0;
  std::unique_ptr<TBuffer> stream_;
};

class TMessagerieVidUZPlus : public TMessagerieVidUZ {
  BRIXY_MESSAGERIE_CLASS(TMessagerieVidUZPlus)

 public:
  static void Descriptor(TProtocolDescriptor& d);

 protected:
  TMessagerieVidUZPlus() = default;
};

// Enters the two protocols in the protocol registry.
void RegisterVidUZProtocols();
