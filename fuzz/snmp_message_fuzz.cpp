// SNMP datagrams arrive from any UDP peer. The message reader must refuse
// or read them without passing their end; a message it reads is built
// again from what it read and must read back the same. The element reader
// walks any bytes without passing their end, and the trace text never
// shows the community.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drivers/snmp/snmp_ber.h"
#include "drivers/snmp/snmp_message.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Rebuild(const TSnmpReadMessage& read) {
  if (read.Pdu == kSnmpTrapV1) return;
  TSnmpWriteMessage m;
  m.Version = read.Version;
  m.Community = read.Community;
  m.Pdu = read.Pdu;
  m.RequestId = read.RequestId;
  m.ErrorStatus = read.ErrorStatus;
  m.ErrorIndex = read.ErrorIndex;
  for (const TSnmpReadBinding& b : read.Bindings) {
    // Names that read back the same dotted text code back the same.
    if (BerOidToText(BerOidFromText(b.Name)) != b.Name) return;
    std::string value;
    BerAppendElement(value, b.Tag, b.Raw);
    m.Bindings.push_back({b.Name, value});
  }
  TSnmpReadMessage again;
  Check(SnmpParseMessage(SnmpBuildMessage(m), again));
  Check(again.Community == read.Community && again.RequestId == read.RequestId);
  Check(again.Bindings.size() == read.Bindings.size());
  for (size_t i = 0; i < again.Bindings.size(); ++i) {
    Check(again.Bindings[i].Name == read.Bindings[i].Name);
    Check(again.Bindings[i].Text == read.Bindings[i].Text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TSnmpReadMessage read;
  if (SnmpParseMessage(bytes, read)) {
    Check(SnmpMessageSize(bytes) == size);
    Rebuild(read);
  }
  size_t pos = 0;
  for (int steps = 0; pos < bytes.size() && steps < 4096; ++steps) {
    const size_t before = pos;
    uint8_t tag = 0;
    std::string text;
    BerReadValue(pos, bytes, tag, text);
    Check(pos <= bytes.size() && text.size() <= 255);
    if (pos == before) ++pos;  // an empty constructed element
  }
  const std::string hex = SnmpTraceHex(bytes);
  Check(hex.size() == (size == 0 ? 0 : size * 3 - 1));
  return 0;
}
