/*
 * Packs the parts of a measurement-unit code into one 32-bit integer and takes them apart again.
 * VumPack answers the "none" case itself and leaves the rest to VumEncode. Decoding and repacking
 * keeps a non-negative code except for its low byte, while every negative code becomes kVumNone.
 */
#include "services/codes/vum_code.h"

#include "kernel/lib/number_text.h"

int32_t VumEncode(uint32_t kind, uint32_t function, uint32_t unit, uint32_t material, bool flag) {
  // Kind 1, unit 105 and material 10 give 0x100 | 0x1A4000 | 0x0A000000 = 0x0A1A4100.
  const uint32_t code = ((kind & kVumKindMask) << kVumKindShift) |
                        ((function & kVumFunctionMask) << kVumFunctionShift) |
                        ((unit & kVumUnitMask) << kVumUnitShift) |
                        ((material & kVumMaterialMask) << kVumMaterialShift) |
                        (flag ? 1u << kVumFlagShift : 0u);
  return static_cast<int32_t>(code);
}

int32_t VumPack(const VumFields& fields) {
  if (fields.none) return kVumNone;
  return VumEncode(fields.kind, fields.function, fields.unit, fields.material, fields.flag);
}

VumFields VumDecode(int32_t code) {
  VumFields fields;
  if (code < 0) {
    fields.none = true;
    return fields;
  }
  const auto bits = static_cast<uint32_t>(code);
  fields.kind = static_cast<uint8_t>((bits >> kVumKindShift) & kVumKindMask);
  fields.function = static_cast<uint8_t>((bits >> kVumFunctionShift) & kVumFunctionMask);
  fields.unit = static_cast<uint16_t>((bits >> kVumUnitShift) & kVumUnitMask);
  fields.material = static_cast<uint8_t>((bits >> kVumMaterialShift) & kVumMaterialMask);
  fields.flag = ((bits >> kVumFlagShift) & 1u) != 0;
  return fields;
}

int32_t VumFromText(std::string_view text) { return TextToIntLoose(text); }

uint16_t VuseFromText(std::string_view text) {
  // 70000 becomes 4464 and -1 becomes 65535.
  return static_cast<uint16_t>(static_cast<uint32_t>(TextToIntLoose(text)) & 0xFFFFu);
}
