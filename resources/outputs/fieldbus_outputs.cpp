/*
 * Keeps module frames as a length byte followed by data, and holds the service through which
 * points notify their site. Every change to a frame rewrites the length byte, and reads outside
 * the data give 0. The service pointer is never null, so points can call it without a check.
 */
#include "resources/outputs/fieldbus_outputs.h"

#include <algorithm>

namespace {

constexpr size_t kFrameMax = 255;

class TNullFieldBusOutputs final : public TFieldBusOutputs {
 public:
  void Raise(TNodRess&, TFieldBusRefresh) override {}
};

TNullFieldBusOutputs g_null;
TFieldBusOutputs* g_service = &g_null;

}  // namespace

TFieldBusFrame TFieldBusFrame::FromData(std::string_view data) {
  TFieldBusFrame frame;
  // Cut before the length is stored, or 300 would wrap to 44 in one byte.
  data = data.substr(0, kFrameMax);
  frame.bytes_.append(data);
  frame.bytes_[0] = char(uint8_t(data.size()));
  return frame;
}

uint8_t TFieldBusFrame::ByteAt(int32_t position) const {
  if (position < 1 || size_t(position) >= bytes_.size()) return 0;
  return uint8_t(bytes_[size_t(position)]);
}

int16_t TFieldBusFrame::WordAt(int32_t position) const {
  // The high byte comes first: FF F6 reads as -10.
  return int16_t(uint16_t(ByteAt(position) << 8 | ByteAt(position + 1)));
}

void TFieldBusFrame::Append(uint8_t byte) {
  if (Length() >= kFrameMax) return;
  bytes_ += char(byte);
  bytes_[0] = char(uint8_t(Length()));
}

void TFieldBusFrame::AppendWord(int16_t word) {
  Append(uint8_t(uint16_t(word) >> 8));
  Append(uint8_t(uint16_t(word) & 0xFF));
}

TFieldBusOutputs& FieldBusOutputs() { return *g_service; }

void SetFieldBusOutputs(TFieldBusOutputs* service) {
  // The service is not owned here, so it must outlive its registration.
  g_service = service != nullptr ? service : &g_null;
}

int16_t ValveCommandWord(int32_t tenths) { return int16_t(std::clamp(tenths, -32768, 32767)); }
