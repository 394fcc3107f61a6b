// VOP from a peer: raw bytes in pieces of any size go through the frame
// reader and the reassembly, and each message that comes out is taken
// apart. Nothing reads past its bytes, no message passes the limit, the
// pending bytes stay bounded, the progress the reader reports stays within
// the message, a record stream the session calls whole reads to its end
// record by record (and one it refuses does not), and a message we frame
// ourselves reads back whole through the same reader.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/vod.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"

namespace {

constexpr uint32_t kLimit = 4096;

void Check(bool ok) {
  if (!ok) std::abort();
}

void TakeApart(const std::string& message) {
  TVOPMessage m;
  const TVOPParse p = VOPParseMessage(message, m);
  Check(p == TVOPParse::kOk || p == TVOPParse::kIgnored || p == TVOPParse::kMalformed);
  Check(m.Path.size() <= 255 && m.Identity.size() <= 255 && m.Login.size() <= 255);
  Check(m.Records.size() < message.size());
  (void)VOPKindName(m.Kind);
  (void)VOPStatusName(m.Status);
  (void)VOPCommandName(m.Command);
  (void)VOPMaskedLogin(m.Login);
  TVOD records;
  Check(records.SetStr(m.Records) || m.Records.empty());
  TVODRecord rec;
  const bool whole = VOPRecordsWhole(m.Records);
  bool read_all = true;
  while (records.Position() < records.Count()) {
    if (!records.ReadRecord(rec)) {
      read_all = false;
      break;
    }
  }
  Check(whole == read_all);
}

void ReadStream(const uint8_t* data, size_t size) {
  TVOPReassembler in(kLimit);
  size_t at = 0;
  while (at < size) {
    const size_t n = std::min<size_t>(1 + data[at] % 41, size - at);
    in.Feed(std::string_view(reinterpret_cast<const char*>(data) + at, n));
    at += n;
    for (int guard = 0; guard < 1000; ++guard) {
      const TVOPReceived r = in.Step(data[at - 1] % 7 == 0);
      Check(in.Assembled() <= kLimit);
      if (r == TVOPReceived::kSegment || r == TVOPReceived::kMessage) {
        Check(in.ProgressBytes() <= kLimit && in.ProgressAnnounced() <= kLimit);
        if (r == TVOPReceived::kMessage) Check(in.ProgressBytes() == in.Message().size());
      }
      if (r == TVOPReceived::kMessage) {
        Check(in.Message().size() >= 2 && in.Message().size() <= kLimit);
        TakeApart(in.Message());
      }
      if (r == TVOPReceived::kNothing) break;
    }
    Check(in.PendingBytes() <= 2 * kLimit + 16 + 41);
  }
}

void RoundTrip(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint32_t send_buffer = 20 + data[0] * 4;
  const std::string message(reinterpret_cast<const char*>(data) + 1, size - 1);
  TVOPSegmenter out;
  out.Start(message);
  TVOPReassembler in(kLimit * 16);
  std::string frame;
  std::string got;
  while (out.NextFrame(send_buffer, frame)) {
    Check(frame.size() <= std::max<uint32_t>(send_buffer, kVOPSendBufferMin));
    in.Feed(frame);
    frame.clear();
    const TVOPReceived r = in.Step(false);
    Check(r == TVOPReceived::kSegment || r == TVOPReceived::kMessage ||
          r == TVOPReceived::kHeaderOnly);
    if (r == TVOPReceived::kMessage) got = in.Message();
  }
  Check(message.size() < 2 ? got.empty() : got == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  ReadStream(data, size);
  RoundTrip(data, size);
  return 0;
}
