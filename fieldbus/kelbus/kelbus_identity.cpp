#include "fieldbus/kelbus/kelbus_identity.h"

#include "fieldbus/kelbus/kelbus_catalogue.h"

uint32_t TKelBusIdentity::VID() const {
  return Bytes[0] | (uint32_t{Bytes[1]} << 8) | (uint32_t{Bytes[2]} << 16) | (uint32_t{Bytes[3]} << 24);
}

void TKelBusIdentity::SetVID(uint32_t vid) {
  for (size_t i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(vid >> (8 * i));
}

TKelBusIdentity KelBusMakeIdentity(uint32_t vid, uint8_t version, uint8_t di, uint8_t dout, uint8_t ai,
                                   uint8_t ao, uint8_t ports, size_t catalogue_index) {
  TKelBusIdentity id;
  id.SetVID(vid);
  id.Bytes[TKelBusIdentity::kVersion] = version;
  id.Bytes[TKelBusIdentity::kDI] = di;
  id.Bytes[TKelBusIdentity::kDO] = dout;
  id.Bytes[TKelBusIdentity::kAI] = ai;
  id.Bytes[TKelBusIdentity::kAO] = ao;
  id.Bytes[TKelBusIdentity::kPorts] = ports;
  id.Bytes[TKelBusIdentity::kTypeCode] = KelBusTypeCode(catalogue_index);
  return id;
}
