/*
 * Holds the behaviour common to the stack's sockets, and the cutting and rebuilding of IP
 * datagrams. A socket gets its buffers in Init, reports to its owner through Signal and ends in
 * Finish, which only marks it inactive. A datagram to send hands out its data through
 * NextFragment, while a received one gathers pieces in AddFragment until it is whole. Settings and
 * services come from TNodTCPIP::Instance, with defaults or no action when there is no stack.
 */
#include "links/tcpip/stack_items.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/tcpip/tcp_socket.h"
#include "links/tcpip/tcpip_node.h"

namespace {

constexpr uint32_t kRoomThreshold = 256;

std::string Padded9(uint32_t v) {
  std::string d = std::to_string(v);
  return d.size() < 9 ? std::string(9 - d.size(), '0') + d : d;
}

}  // namespace

// Compares with the room left instead of adding first, since the sum could wrap in 32 bits: at
// 3,999,999,990 plus 20 the room is 10, so the counter becomes the cap.
void SaturatingAdd(uint32_t& counter, uint32_t n) {
  counter = (counter >= kCounterCap || n >= kCounterCap - counter) ? kCounterCap : counter + n;
}

// ---------------------------------------------------------------------------
// TTCPIPSocket

TTCPIPSocket::TTCPIPSocket(uint8_t iface, const TIPEndpointPair& addresses, uint8_t kind,
                           bool active_open, TSocketOwner* owner)
    : ActiveOpen(active_open), Kind(kind), Addresses(addresses), owner_(owner) {
  Interface = iface;
}

TTCPIPSocket::~TTCPIPSocket() {
  Signal(kSockDestroyed);
  DetachDatagrams();
}

// Separate from the constructor because MaxSegment and Open are virtual, and calls from there
// would miss a derived class's versions. The buffers come before the attached event, so that the
// owner can already use them in its handler.
void TTCPIPSocket::Init() {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  const uint32_t rx = stack != nullptr ? stack->RxBufferSize() : 8192;
  const uint32_t tx = stack != nullptr ? stack->TxBufferSize() : 8192;
  rx_ = std::make_unique<TBuffer>(rx, rx);
  tx_ = std::make_unique<TBuffer>(tx, tx);
  MaxSeg = MaxSegment();
  Signal(kSockAttached);
  Open();
}

void TTCPIPSocket::Open() {
  if (State != 0) return;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  if (stack == nullptr || !stack->InterfaceUp(Interface)) return;
  SetState(ActiveOpen ? 4 : 1);
}

uint32_t TTCPIPSocket::MaxSegment() const {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  return (stack != nullptr ? stack->Mtu() : 1500) - 20;
}

void TTCPIPSocket::Signal(int event) {
  if (owner_ != nullptr) owner_->SocketEvent(this, event);
}

// StateChanged runs first, so a derived class has its deadline and flags set before the owner
// hears of the state. The owner may end the socket inside that event, so callers that go on must
// check Active.
void TTCPIPSocket::SetState(uint8_t state) {
  if (state == State) return;
  State = state;
  StateChanged();
  Signal(kSockStateChanged);
}

// Active is cleared before the event, so a nested Finish returns at once and kSockClosed is sent
// once. Deadline now means the time of freeing: for a socket finished at 1000 it is 1120.
void TTCPIPSocket::Finish() {
  if (!Active) return;
  Active = false;
  Deadline = UptimeSecs() + kLingerSecs;
  Signal(kSockClosed);
}

void TTCPIPSocket::CountBytes(uint32_t received, uint32_t sent) {
  SaturatingAdd(BytesReceived, received);
  SaturatingAdd(BytesSent, sent);
  if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->CountBytes(received, sent);
}

uint32_t TTCPIPSocket::InitialSeq() const {
  // RFC 6528: ISN = M + F(addresses, secret key), M a 4-microsecond clock.
  static std::array<uint8_t, 16> secret = [] {
    std::array<uint8_t, 16> key{};
    if (RAND_bytes(key.data(), int(key.size())) != 1) {
      const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
      std::memcpy(key.data(), &t, sizeof t);
    }
    return key;
  }();
  // 16 bytes of key, then address (4) and port (2) of the local and of the remote end; callers
  // fill in both ends first.
  uint8_t input[16 + 12];
  std::memcpy(input, secret.data(), 16);
  WriteBE32(input + 16, Addresses.Local.Address);
  WriteBE16(input + 20, Addresses.Local.Port);
  WriteBE32(input + 22, Addresses.Remote.Address);
  WriteBE16(input + 26, Addresses.Remote.Port);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(input, sizeof input, digest, &length, EVP_sha256(), nullptr);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // The addition may wrap, which is normal for sequence numbers. For one address pair the hash
  // stays the same while the process runs, so a connection opened one second later starts 250,000
  // higher.
  return uint32_t(micros / 4) + ReadBE32(digest);
}

bool TTCPIPSocket::TxIdle() const {
  TNodTCPIP* stack = TNodTCPIP::Instance();
  return stack == nullptr || stack->SocketTxIdle(this);
}

void TTCPIPSocket::DetachDatagrams() {
  if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->DetachDatagrams(this);
}

std::string TcpStateText(uint8_t state) {
  std::string name = state == 0 ? std::string() : std::string(GetDictTextField(kTextTcpStates, state + 1));
  name.resize(12, ' ');
  return name;
}

std::string TTCPIPSocket::StatusText() const {
  if (!Active) return "Freeing...";
  std::string t = Kind == 1 ? "UDP  " : Kind == 2 ? "TCP  " : "???  ";
  std::string state = State == 1 ? "LISTEN:" + std::to_string(Addresses.Local.Port)
                                 : TcpStateText(State);
  state.resize(12, ' ');
  t += state;
  t += ActiveOpen ? "  Actif " : "  Passif";
  t += "  DeadTime=" + FormatSecs(Deadline, 0);
  t += "  Rx/Tx=" + Padded9(BytesReceived) + "/" + Padded9(BytesSent);
  t += "  Buf.Rx/Tx=" + IntToTextPadded(int32_t(rx_ ? rx_->Count() : 0), 5) + "/" +
       IntToTextPadded(int32_t(tx_ ? tx_->Count() : 0), 5);
  t += "  Hote=" + EndpointToText(Addresses.Local);
  t += "  Dest=" + EndpointToText(Addresses.Remote);
  return t;
}

// With a size of 8192, 4000 bytes held and 5000 unread, 4192 move and 808 stay for a later call;
// with 8000 held the room is 192 and nothing moves. The source is reset only when read to its end,
// so bytes left over keep their place.
void SocketSendFromBuffer(TTCPIPSocket* socket, TBuffer& buffer) {
  TBuffer* tx = socket != nullptr ? socket->TxBuffer() : nullptr;
  if (tx == nullptr) return;
  const uint32_t size = tx->MinCapacity();
  const uint32_t room = size > tx->Count() ? size - tx->Count() : 0;
  if (room < kRoomThreshold) return;
  const uint32_t unread = buffer.Count() - buffer.Position();
  const uint32_t n = std::min(room, unread);
  if (n != 0) {
    tx->AppendBytes(buffer.Data() + buffer.Position(), n);
    buffer.Seek(buffer.Position() + n);
  }
  if (buffer.Position() >= buffer.Count()) buffer.Reset();
}

// ---------------------------------------------------------------------------
// TIPDatagramTx

TIPDatagramTx::TIPDatagramTx(uint8_t iface, std::vector<uint8_t> data, uint8_t kind,
                             uint8_t precedence, TTCPIPSocket* socket, uint32_t dest,
                             uint32_t source)
    : Socket(socket), data_(std::move(data)) {
  Interface = iface;
  Deadline = UptimeSecs() + kDeadlineSecs;
  Header.Kind = kind;
  Header.Precedence = precedence;
  Header.Dest = dest;
  Header.Source = source;
  TNodTCPIP* stack = TNodTCPIP::Instance();
  Header.Ident = stack != nullptr ? stack->NextIdent() : 0;
  Header.TimeToLive = stack != nullptr ? stack->Lifetime() : 60;
}

bool TIPDatagramTx::Tick() {
  if (Active && Deadline > 0 && Deadline < UptimeSecs()) {
    Active = false;
    if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->Notify(&Header, kIpEventTimedOut);
  }
  return false;
}

// Active is cleared at the start, so the datagram counts as finished unless data is left after
// this piece; a too small MTU also ends it.
size_t TIPDatagramTx::NextFragment(std::span<uint8_t> out, uint32_t mtu) {
  Active = false;
  mtu = std::min<uint32_t>(mtu, uint32_t(out.size()));
  if (mtu < kIpHeaderSize + 8) return 0;
  TIPHeader h = Header;
  h.Offset = uint16_t(position_);
  h.MF = 0;
  h.DF = 0;
  const size_t remaining = data_.size() - position_;
  size_t piece = remaining;
  // IP counts fragment offsets in units of 8 bytes, so a piece with more to follow must be a
  // multiple of 8. With 3000 bytes and room for 1480, the pieces are 1480, 1480 and 40. The check
  // above keeps this value at 8 or more, so position_ moves on.
  const size_t largest = ((mtu - kIpHeaderSize) / 8) * 8;
  if (remaining > largest) {
    piece = largest;
    h.MF = 1;
    Active = true;
  }
  std::memcpy(out.data() + kIpHeaderSize, data_.data() + position_, piece);
  position_ += piece;
  LastFragmentData = piece;
  h.TotalLength = uint16_t(kIpHeaderSize + piece);
  h.HeaderLength = kIpHeaderSize;
  h.DataLength = uint16_t(piece);
  WriteIpHeader(h, out.data());
  return h.TotalLength;
}

// ---------------------------------------------------------------------------
// TIPDatagramRx

TIPDatagramRx::TIPDatagramRx(const TIPHeader& header) : Header(header) {
  Interface = header.Interface;
}

bool TIPDatagramRx::Tick() {
  if (Active && Deadline > 0 && Deadline < UptimeSecs()) {
    Active = false;
    if (TNodTCPIP* stack = TNodTCPIP::Instance()) stack->Notify(&Header, kIpEventTimedOut);
  }
  return false;
}

bool TIPDatagramRx::AddFragment(const TIPHeader& header, std::span<const uint8_t> data,
                                bool& failed) {
  failed = false;
  if (!header.MF) LastSeen = true;
  // The transports read the header of the first piece: keep that one
  // whatever order the fragments came in.
  if (header.Offset == 0 && !FirstSeen) {
    FirstSeen = true;
    Header = header;
  }
  if (!Fragments.Add(data, header.Offset)) {
    failed = true;
    return false;
  }
  // Only a fragment without MF shows where the datagram ends, so data without gaps is not enough
  // by itself.
  if (LastSeen && Fragments.Complete()) {
    Header.MF = 0;
    Header.Offset = 0;
    return true;
  }
  // The deadline only moves later: at uptime 100 a lifetime of 64 gives 164, and a fragment at 110
  // with lifetime 30 leaves it there.
  Deadline = std::max(Deadline, UptimeSecs() + header.TimeToLive);
  return false;
}
