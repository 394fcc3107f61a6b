// The items the station's own stack keeps in its three lists: sockets,
// datagrams under reassembly and datagrams waiting for their link.
//
// An item is active from its creation; a finished one is marked inactive and
// freed by the stack's sweep (a socket 120 s after it finished, a datagram at
// once), never while its own code runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/link_params.h"
#include "links/tcpip/ip_wire.h"

class TNodTCPIP;
class TTCPIPSocket;

class TTCPIPItem {
 public:
  virtual ~TTCPIPItem() = default;
  // One step of the item's own work; the answer says whether it did
  // something (sockets: sent a segment or datagram).
  virtual bool Tick() { return false; }

  bool Active = true;
  int32_t Deadline = 0;  // uptime seconds, 0 = none
  uint8_t Interface = 0;
};

// Socket events told to the owner.
enum : int {
  kSockAttached = 0,
  kSockStateChanged = 1,
  kSockPeerConnected = 2,
  kSockDataReceived = 3,
  kSockRoomToSend = 4,
  kSockClosed = 5,
  kSockDestroyed = 6,
};

// What owns a socket (an own-stack channel).
class TSocketOwner {
 public:
  virtual ~TSocketOwner() = default;
  virtual void SocketEvent(TTCPIPSocket* socket, int event) = 0;
};

// Result codes of the stack's operations are the shared link codes.
class TTCPIPSocket : public TTCPIPItem {
 public:
  // A finished socket lingers this long before the sweep frees it.
  static constexpr int32_t kLingerSecs = 120;

  TTCPIPSocket(uint8_t iface, const TIPEndpointPair& addresses, uint8_t kind, bool active_open,
               TSocketOwner* owner);
  ~TTCPIPSocket() override;

  // Called once the socket is in the stack's list: buffers, maximum
  // segment, event 0, the first Open.
  void Init();

  virtual void StateChanged() {}
  // Moves a socket in state 0 on once its interface is up.
  virtual void Open();
  virtual TBuffer* RxBuffer() { return rx_.get(); }
  virtual uint32_t MaxSegment() const;
  virtual void Close() { Finish(); }
  virtual void Abort() { Finish(); }
  virtual std::string StatusText() const;

  void Signal(int event);
  void SetState(uint8_t state);
  // Event 5, inactive, freed kLingerSecs later.
  void Finish();
  // The socket failed (no buffer, retries exhausted): as Finish.
  void Fail() { Finish(); }
  void CountBytes(uint32_t received, uint32_t sent);
  // A fresh initial sequence number (RFC 6528: a clock plus a keyed hash of
  // the addresses, so that numbers cannot be guessed from outside).
  uint32_t InitialSeq() const;
  // No active datagram of this socket waits for its link.
  bool TxIdle() const;
  void DetachDatagrams();
  void SetOwner(TSocketOwner* owner) { owner_ = owner; }
  TSocketOwner* Owner() const { return owner_; }

  uint8_t State = 0;
  bool ActiveOpen = false;
  uint8_t Kind = 0;
  uint32_t BytesReceived = 0;
  uint32_t BytesSent = 0;
  uint8_t Precedence = 0;
  TIPEndpointPair Addresses;
  bool Agent = false;
  uint32_t MaxSeg = 0;
  TBuffer* TxBuffer() { return tx_.get(); }

 protected:
  std::unique_ptr<TBuffer> rx_;
  std::unique_ptr<TBuffer> tx_;

 private:
  TSocketOwner* owner_ = nullptr;
};

// Moves unread bytes of an owner's buffer into the socket's transmit buffer
// (up to its configured size; nothing while less than 256 bytes of room).
void SocketSendFromBuffer(TTCPIPSocket* socket, TBuffer& buffer);

// The name of a TCP state (0..10), cut or padded to 12 characters.
std::string TcpStateText(uint8_t state);

// Adds to a counter that stops at 4,000,000,000.
void SaturatingAdd(uint32_t& counter, uint32_t n);

// ---------------------------------------------------------------------------
// Datagrams

class TIPDatagramTx : public TTCPIPItem {
 public:
  static constexpr int32_t kDeadlineSecs = 120;
  TIPDatagramTx(uint8_t iface, std::vector<uint8_t> data, uint8_t kind, uint8_t precedence,
                TTCPIPSocket* socket, uint32_t dest, uint32_t source);
  bool Tick() override;
  // Builds the next fragment into out (room for the MTU); its length, 0
  // when nothing was built.
  size_t NextFragment(std::span<uint8_t> out, uint32_t mtu);

  TIPHeader Header;
  TTCPIPSocket* Socket = nullptr;
  size_t LastFragmentData = 0;
  const std::vector<uint8_t>& Data() const { return data_; }
  size_t Position() const { return position_; }

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

class TIPDatagramRx : public TTCPIPItem {
 public:
  explicit TIPDatagramRx(const TIPHeader& header);
  bool Tick() override;
  // Stores one fragment (its data after the header); true when the
  // datagram is whole.
  bool AddFragment(const TIPHeader& header, std::span<const uint8_t> data, bool& failed);

  // The header of the piece at offset 0 once it came, else of the first
  // fragment received.
  TIPHeader Header;
  bool LastSeen = false;
  bool FirstSeen = false;
  TFragmentBuffer Fragments;
};
