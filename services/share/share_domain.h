// TBShareDomain: one share domain's broadcast machine, its peer table and
// the incoming calls it answers, apart from the tree (the domain resource
// node, share_nodes.h, is its host).
//
// Broadcasts. A request of kind k (1 structures, 2 all data, 3 key
// changes, 4 synchronisation, 5 watchdog call) replaces a pending one only
// when k is greater. A started broadcast asks every peer of its target set
// for state 2 and serves them one at a time over the one HTTP connection:
// 2 to send (the connection is started, 10 s to connect), 3 sending (240 s
// once connected), 4 sent or 5 failed. A failed peer is tried again, in the
// ring of peers, until it has had Tenta attempts; it is then reported once
// in the journal ("Echec de diffusion vers une UTL").
//
// Structures (kind 1) go out only from the reference: its station list,
// with BSGCEZ the definitions of its groups, zones, classes and equipment,
// and its keys. A peer takes the list and the definitions only while its
// SchemaLocked is off (and BSUTL, BSGCEZ on); keys are taken either way.
//
// Calls. A call is taken only from an address of the peer table and only
// with the domain's name and code; the code has no default, so the share
// stays off until an installer sets it (0: nothing is sent or accepted).
// A call whose birth time and counter are not newer than the last one of
// that peer is a replay and is refused. "[CLEAR]" in a received key list
// never empties the store (the key folder's queued import ignores it).
//
// Secrets: the domain code travels only inside the scrambled birth text;
// synchronisation answers carry no PINs (a key's PIN stays on the station
// that set it, and an imported empty PIN field keeps the receiver's PIN).
//
// The cycle runs once a second of uptime, not before the eleventh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/codes/birth_record.h"
#include "services/share/share_exchange.h"
#include "services/share/share_peers.h"

struct TBSKeyMark {
  int32_t Slot = 0;
  int32_t PresenceTime = 0;
};

// What the domain asks of its station: the connection, the key folder,
// the journal and its resource's states.
class TBShareHost {
 public:
  virtual ~TBShareHost() = default;
  virtual bool ConnectionFree() = 0;
  virtual bool AcquireConnection() = 0;
  virtual void ReleaseConnection() = 0;
  // 0 stopped, 1 starting, 2 connected.
  virtual uint8_t ConnectionStatus() = 0;
  // Sets the remote address and starts the connection: true when it is
  // connecting or connected.
  virtual bool StartConnection(uint32_t address, uint16_t port) = 0;
  // This station's own HTTP service address.
  virtual bool IsOwnAddress(uint32_t address, uint16_t port) = 0;
  virtual std::string OwnStationLine(bool reference) = 0;
  virtual std::string StationLabel() = 0;
  virtual void FillBirth(uint32_t now, uint16_t counter, uint32_t account, TBirthRecord& out) = 0;

  virtual bool HasKeys() = 0;
  virtual uint16_t TestKeyChangeBits(uint16_t bits) = 0;
  virtual void SetKeyChangeBits(uint16_t bits) = 0;
  virtual void ClearKeyChangeBits(uint16_t bits) = 0;
  virtual std::string ExportAllKeys() = 0;
  virtual std::string ExportChangedPresence(uint16_t bit, std::vector<TBSKeyMark>& marks) = 0;
  // Clears the bit of the keys marked whose presence has not changed since.
  virtual void ClearMarkedKeys(uint16_t bit, const std::vector<TBSKeyMark>& marks) = 0;
  // The key list a synchronisation answers with (no PINs).
  virtual std::string SyncKeys() = 0;
  virtual void ImportKeys(std::string& text, bool save_after) = 0;
  virtual void ImportPresence(std::string& text) = 0;

  // The definitions of groups, zones (those below the domain's zone),
  // classes and equipment: the text of one definition section, empty when
  // there is nothing to send.
  virtual std::string ExportDefinitions(std::string_view section) = 0;
  // Applies a definition section a peer sent; true when a line applied.
  virtual bool ImportDefinitions(std::string_view section, std::string_view text) = 0;

  // kind: 1 pulse, 2 appearance, 3 disappearance; the dictionary text
  // followed by suffix.
  virtual void Journal(uint8_t kind, uint32_t text_id, std::string_view suffix) = 0;
  virtual void SetAlarm(bool on) = 0;
  virtual void SetFault(bool on) = 0;
  virtual void SetConnectedPin(bool on) = 0;
};

struct TBShareSettings {
  int32_t WatchDog = 0;   // 0 or 30..3600
  int32_t MinSleep = 60;  // 10..3600
  int8_t Tenta = 3;       // 1..10
  std::string Domain;
  int32_t Account = 0;    // the domain code; 0: not set, the share is off
  bool SchemaLocked = false;
  bool SaveSync = false;
  bool RefUTL = false;
  bool BSUTL = true;
  bool BSGCEZ = true;
  bool BSEKey = true;
};

int32_t BSClampWatchDog(int32_t seconds);

class TBShareDomain {
 public:
  explicit TBShareDomain(TBShareHost& host) : host_(host) {}

  TBShareSettings Settings;

  // The share works only with a domain name and a code.
  bool Configured() const { return Settings.Account != 0 && !Settings.Domain.empty(); }

  void Cycle(int32_t uptime, uint32_t now, bool in_service);
  void RequestBroadcast(uint8_t kind);
  // Kind 2 and, when it became the request, every key marked for the peers.
  void RequestAllData();
  void AskSync() { sync_asked_ = true; }
  void Abort();
  void Stop();
  bool SetPeerAddress(int index, std::string_view text);
  void ResetStatistics();
  void RestartWatchTimer(int32_t uptime);

  // The connection's events.
  std::string RequestHead(std::string_view service_path, int32_t uptime);
  std::string RequestBody(uint32_t now, int32_t uptime);
  void AnswerReceived(std::string_view body, uint32_t now);
  void ConnectionClosed(int32_t uptime);

  // An incoming call already read (BSReadCall) from remote_address: false
  // when the domain refuses it (nothing is then answered).
  bool Accepts(const TBSCall& call, uint32_t remote_address) const;
  // Takes an accepted call and writes its answer.
  std::string HandleCall(TBSCall& call, uint32_t remote_address, uint32_t now);

  // The station list (BSUTLList): written, and read from an installer.
  std::string WriteStationList();
  bool ReadStationList(uint8_t cmd, std::string_view text, bool from_peer);

  const TBSPeerArray& Peers() const { return peers_; }
  TBSPeerArray& PeersForTest() { return peers_; }
  uint16_t PeerSet() const { return peer_set_; }
  uint8_t Requested() const { return requested_; }
  uint8_t Running() const { return running_; }
  int Current() const { return current_; }
  bool Connected() const { return connected_; }
  bool MemoryError() const { return memory_error_; }
  uint16_t CallCounter() const { return call_counter_; }
  void SetCallCounter(uint16_t value) { call_counter_ = value; }
  int Shown() const { return shown_; }
  const std::string& Sections() const { return sections_; }

 private:
  TBSPeer* CurrentPeer() { return current_ >= 1 && current_ <= kBSPeerCount ? &peers_[size_t(current_ - 1)] : nullptr; }
  void RebuildPeerSet();
  void EnterState(TBSPeer& peer, uint8_t state, uint32_t now);
  void EnterToSend(TBSPeer& peer, uint8_t previous);
  void NextPeer();
  void StartPending(int32_t uptime);
  bool BuildSections(uint8_t kind, int peer);
  void NoteBuild(bool ok);
  void Supervise(uint32_t now);
  void UpdateFromHeader(TBSPeer& peer, const TBSSoftware& header, bool with_next_call);
  void Release();

  TBShareHost& host_;
  TBSPeerArray peers_{};
  uint16_t peer_set_ = 0;
  int32_t uptime_ = 0;
  int32_t last_second_ = -1;
  int32_t cnx_timer_ = 0;   // uptime deadline, 0 off
  int32_t watch_timer_ = 0; // uptime deadline, 0 off
  int32_t next_start_ = 0;
  int32_t last_broadcast_ = 0;
  int current_ = 0;
  int shown_ = 0;
  uint8_t requested_ = 0;
  uint8_t running_ = 0;
  uint16_t call_counter_ = 0;
  uint16_t key_targets_ = 0;
  bool connected_ = false;
  bool hook_connected_ = false;
  bool sync_asked_ = false;
  bool memory_error_ = false;
  bool alarm_ = false;
  bool answered_ = false;
  std::string sections_;
  std::vector<TBSKeyMark> key_marks_;
};
