/*
 * Looks up the IPv4 address of one host name by a DNS query. The socket gets the name from its
 * requester on opening, sends the query from a tick and takes the answer in Receive, which only
 * stores the outcome; closing with the result is left to the tick, which also watches the
 * deadline. Building and parsing are plain functions over bytes, while the socket keeps the query
 * number and server against which an answer is checked.
 */
#include "links/tcpip/dns_client.h"

#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/link_params.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/tcpip/cv_tcp_vumo.h"

namespace {

constexpr size_t kMaxLabels = 100;
constexpr size_t kMaxName = 255;
constexpr uint16_t kLastQueryId = 60000;
constexpr int32_t kAnswerSecs = 30;
constexpr int32_t kModemAnswerSecs = 120;
// Compression pointers followed for one name: a loop of pointers ends here.
constexpr int kMaxJumps = 32;

// Big-endian and unchecked: the caller makes sure that at + 1 lies inside the bytes.
uint16_t Get16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Skips (and reads, up to 255 characters) the name at `at`; false when it
// runs past the end or loops. `at` ends after the name where it is written.
bool ReadName(std::span<const uint8_t> b, size_t& at, std::string* name) {
  size_t pos = at;
  bool jumped = false;
  int jumps = 0;
  for (;;) {
    if (pos >= b.size()) return false;
    const uint8_t len = b[pos];
    if (len == 0) {
      if (!jumped) at = pos + 1;
      return true;
    }
    if ((len & 0xC0) == 0xC0) {
      if (pos + 1 >= b.size() || ++jumps > kMaxJumps) return false;
      // The written name ends after its first pointer, wherever reading goes on. C0 0C at offset
      // 40 sets at to 42 while pos moves to 12.
      if (!jumped) at = pos + 2;
      jumped = true;
      pos = size_t((len & 0x3F) << 8 | b[pos + 1]);
      continue;
    }
    // The top bits 01 and 10 are neither a length nor a pointer. Past this test len is at most 63.
    if ((len & 0xC0) != 0) return false;
    if (pos + 1 + len > b.size()) return false;
    if (name != nullptr && name->size() < kMaxName) {
      if (!name->empty()) name->push_back('.');
      name->append(reinterpret_cast<const char*>(b.data()) + pos + 1, len);
      if (name->size() > kMaxName) name->resize(kMaxName);
    }
    pos += 1 + len;
  }
}

bool OnModem(const TNetSocket& socket) {
  auto* net = dynamic_cast<const TNodNetIPVumo*>(socket.Net());
  return net != nullptr && net->IsModemNetwork();
}

}  // namespace

std::vector<uint8_t> BuildDnsQuery(uint16_t id, std::string_view name) {
  // The number with its high byte first, the flag asking for recursion, and a count of one
  // question.
  std::vector<uint8_t> q = {uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  size_t labels = 0;
  while (!name.empty() && labels < kMaxLabels) {
    const size_t dot = name.find('.');
    std::string_view label = name.substr(0, dot);
    // A label is at most 63 bytes on the wire.
    if (label.size() > 63) label = label.substr(0, 63);
    // Empty labels are skipped, so "a..b." gives a and b. Written out, a zero length would end the
    // name early.
    if (!label.empty()) {
      q.push_back(uint8_t(label.size()));
      q.insert(q.end(), label.begin(), label.end());
      ++labels;
    }
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  // The zero that ends the name, then type 1 (A) and class 1 (IN).
  q.insert(q.end(), {0, 0, 1, 0, 1});
  return q;
}

TDnsAnswer ParseDnsAnswer(std::span<const uint8_t> b) {
  TDnsAnswer answer;
  if (b.size() >= 2) answer.Id = Get16(b, 0);
  if (b.size() < 12) return answer;
  const uint16_t flags = Get16(b, 2);
  // The top bit marks a response; a query is not taken as an answer.
  if ((flags & 0x8000) == 0) return answer;
  const uint8_t code = flags & 0x0F;
  // Code 3 says that the name does not exist, which is a definite answer and kept apart from
  // server errors.
  if (code == 3) {
    answer.Result = kComNo;
    return answer;
  }
  if (code != 0) {
    answer.Result = kComErrorUnknown;
    return answer;
  }
  size_t at = 12;
  for (uint16_t i = Get16(b, 4); i > 0; --i) {
    // Questions are passed over to reach the answers: a name, then two octets each of type and
    // class.
    if (!ReadName(b, at, nullptr) || at + 4 > b.size()) return answer;
    at += 4;
  }
  for (uint16_t i = Get16(b, 6); i > 0; --i) {
    // The ten fixed octets are type, class, a four-octet lifetime and the data length.
    if (!ReadName(b, at, nullptr) || at + 10 > b.size()) return answer;
    const uint16_t type = Get16(b, at);
    const uint16_t cls = Get16(b, at + 2);
    const uint16_t length = Get16(b, at + 8);
    at += 10;
    if (at + length > b.size()) return answer;
    // Other records, such as aliases, are stepped over by their length. The loop goes on after a
    // match, so the last address wins, and it stands even if a later record is cut short.
    if (type == 1 && cls == 1 && length >= 4) {
      answer.Address = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                       uint32_t(b[at + 2]) << 8 | b[at + 3];
      answer.Result = kComOk;
    }
    at += length;
  }
  // Read to its end without an address: the name has none.
  if (answer.Result != kComOk && (flags & 0x0200) == 0) answer.Result = kComNo;
  return answer;
}

// ---------------------------------------------------------------------------
// TSocketDNS

void TSocketDNS::Event(TTeleEvent kind) {
  TSocketEventRecord& record = EventRecord();
  switch (kind) {
    case kTeleOpened:
      record.Text.clear();
      record.Address = 0;
      // The requester names the host now.
      NotifyConnexion(kCnxEventAttached);
      if (!record.Text.empty()) {
        result_ = kComNoConnexion;
        send_pending_ = true;
        done_ = false;
        // Counted from the opening, not from the sending, so time spent waiting for an instance is
        // included.
        deadline_ = UptimeSecs() + (OnModem(*this) ? kModemAnswerSecs : kAnswerSecs);
      } else {
        result_ = kComErrorParam;
        done_ = true;
        if (NetTraceOn()) Trace(kTraceError, "Domaine Name ?");
      }
      return;
    case kTeleTick: {
      TMessagerie* instance = Instance();
      // Without an instance the query stays pending for a later tick, while the other branch still
      // checks the deadline.
      if (send_pending_ && instance != nullptr) {
        send_pending_ = false;
        // Numbers run up to 60000 and then start again at 0.
        query_id_ = query_id_ >= kLastQueryId ? 0 : uint16_t(query_id_ + 1);
        const std::vector<uint8_t> q = BuildDnsQuery(query_id_, record.Text);
        TBuffer out(512, 512);
        out.AppendBytes(q.data(), uint32_t(q.size()));
        // Remembered so that FromServer can compare the sender of an answer with the server asked.
        server_ = Cv() != nullptr ? Cv()->Params().DestAddress : 0;
        server_port_ = Cv() != nullptr ? Cv()->Params().DestPort : 0;
        if (NetTraceOn()) Trace(kTraceTx, IPToText(server_) + "=>Who is " + record.Text);
        instance->Send(out);
      } else if (!done_ && UptimeSecs() > deadline_) {
        done_ = true;
        result_ = kComTimeOut;
        if (NetTraceOn()) Trace(kTraceError, record.Text + " Time-Out");
      }
      if (done_) {
        // Cleared before closing, so that a further tick neither sends nor closes again for this
        // query.
        send_pending_ = done_ = false;
        Close(result_);
      }
      return;
    }
    default:
      return;
  }
}

// A zero address or port, on either side, counts as unknown and does not refuse the answer; a
// channel that is not IP has nothing to compare.
bool TSocketDNS::FromServer() const {
  auto* cv = dynamic_cast<const TCvIP*>(Cv());
  if (cv == nullptr) return true;
  TIPEndpointPair pair;
  cv->GetAddresses(pair);
  if (server_ != 0 && pair.Remote.Address != 0 && pair.Remote.Address != server_) return false;
  return server_port_ == 0 || pair.Remote.Port == 0 || pair.Remote.Port == server_port_;
}

TComResult TSocketDNS::Receive(TBuffer& buffer) {
  TSocketEventRecord& record = EventRecord();
  const TDnsAnswer answer = ParseDnsAnswer({buffer.Data(), buffer.Count()});
  // Like the parsing, this must come before Clear empties the buffer.
  const bool has_header = buffer.Count() >= 12;
  buffer.Clear();
  // Only the answer to this query, from the server it went to, is taken:
  // anyone else's datagram could otherwise give the name an address.
  if (!FromServer() || (has_header && answer.Id != query_id_)) {
    if (NetTraceOn()) Trace(kTraceError, record.Text + " Answer ?");
    // done_ stays unset, so the wait goes on for the right answer or the deadline.
    return kComOk;
  }
  // An answer that settles nothing leaves result_ at the kComNoConnexion set on opening, yet it
  // still ends the query below.
  if (answer.Result != kComNoConnexion) {
    result_ = answer.Result;
    record.Address = answer.Address;
    if (NetTraceOn()) {
      if (answer.Result == kComOk) Trace(kTraceRx, record.Text + "=" + IPToText(answer.Address));
      if (answer.Result == kComNo) Trace(kTraceError, record.Text + " Unknown");
      if (answer.Result == kComErrorUnknown) Trace(kTraceError, record.Text + " Error");
    }
  }
  done_ = true;
  return kComOk;
}

void TMessagerieDNS::Descriptor(TProtocolDescriptor& d) {
  // Ties the protocol number to the socket class that does the lookup.
  SetMessagerieDescriptor("DNS", kProtocolDNS, TSocketDNS::StaticClass(), d);
}
