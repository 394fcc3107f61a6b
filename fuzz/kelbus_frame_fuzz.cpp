// Bytes from the field bus, read by the endpoint's receiver in pieces of any
// size, as slave, listening master or master driving the bus. Whatever
// arrives, every frame handed over is whole (its length byte matches what
// follows), the receiver never stores past its 255 bytes, and what the
// endpoint sends back is a frame that reads back as the body it was made of.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_com.h"
#include "fieldbus/kelbus/kelbus_frame.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckFrame(std::string_view frame) {
  Check(frame.size() >= 2);
  const uint8_t header = static_cast<uint8_t>(frame[0]);
  const uint8_t length = static_cast<uint8_t>(frame[1]);
  Check((header & 0x80) == 0);
  Check(frame.size() == size_t{length} + 2);
  if ((header & kKelBusShortBit) == 0) Check(length >= kKelBusVIDSize);
}

// A body sent by one endpoint comes back whole through another.
void RoundTrip(std::string_view body) {
  std::string wire;
  if (!KelBusWireFrame(body, wire)) return;
  Check(wire.size() <= kKelBusEscapedMax + 2);
  std::string got;
  int calls = 0;
  auto listener = TComKelBUS::Create(
      "", 0, 12,
      [&](std::string_view frame, std::string&) {
        ++calls;
        got = frame;
      },
      nullptr);
  listener->SetMode(TComKelBUS::kModeMasterOff);
  for (char c : wire) Check(listener->PutRxByte(static_cast<uint8_t>(c)));
  listener->ReceiveBytes();
  Check(calls == 1 && got == body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto mode = static_cast<TComKelBUS::TMode>(data[0] % 3);
  const uint32_t vid = data[1] % 4 == 0 ? 0x01020304u : data[1];
  auto com = TComKelBUS::Create(
      "", vid, 12,
      [](std::string_view frame, std::string& reply) {
        CheckFrame(frame);
        // Answer with the frame itself, as an answer, to drive the sender.
        reply = frame;
        reply[0] = static_cast<char>(reply[0] | kKelBusAnswerBit);
      },
      [](std::string& request) { request.clear(); });
  com->SetMode(mode);
  size_t at = 2;
  while (at < size) {
    const size_t n = std::min<size_t>({size_t{1} + data[at] % 37, size - at, com->RxFree()});
    for (size_t i = 0; i < n; ++i) Check(com->PutRxByte(data[at + i]));
    at += n;
    com->ReceiveBytes();
    Check(com->RxState() <= TComKelBUS::kRxData);
    std::string sent;
    uint8_t b = 0;
    while (com->GetTxByte(b)) sent.push_back(static_cast<char>(b));
    if (!sent.empty()) {
      Check(static_cast<uint8_t>(sent.front()) == kKelBusStx);
      Check(static_cast<uint8_t>(sent.back()) == kKelBusEtx);
    }
  }
  // A slave reads at most one answer header per poll.
  for (size_t i = 0; i <= size && com->RxCount() > 0; ++i) com->ReceiveBytes();
  Check(com->RxCount() == 0);
  std::string body;
  const std::string_view payload(reinterpret_cast<const char*>(data + 2),
                                 std::min<size_t>(size - 2, 251));
  if (data[1] % 2 == 0) {
    KelBusFrame(data[0] & kKelBusCommandMask, vid, payload.substr(0, 247), body);
  } else {
    KelBusShortFrame(data[0] & 0x7F, payload.substr(0, 250), body);
  }
  RoundTrip(body);
  return 0;
}
