// Request bodies for the tests of the exchange: birth texts of a given unit
// and records written the way a unit writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/birth_record.h"
#include "services/vep/vep_exchange.h"

namespace vep_test {

// The ARG of a VID for unit vid with account vac (and flag word flags).
inline std::string BirthArg(uint32_t vid, uint32_t vac = 7, uint32_t flags = 0) {
  std::array<uint8_t, kBirthHeaderSize> header{};
  for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<uint8_t>(vid >> (8 * i));
  TBirthRecord record{};
  BirthFill(header, 1000, 1, vac, flags, record);
  return VepBirthArg(record);
}

// One record as text, data coded in Base64.
inline std::string Record(std::string_view id, std::string_view cmd, std::string_view st = {},
                          std::string_view arg = {}, std::string_view data = {}) {
  TBuffer bytes, out;
  bytes.AppendStr(data);
  VepRecord r;
  r.ID = std::string(id);
  r.Cmd = VepCmdFromName(cmd);
  r.St = std::string(st);
  r.Arg = std::string(arg);
  r.Coding = kVepCodingBase64;
  r.Data = &bytes;
  out.AppendVepTag(r);
  return std::string(out.View());
}

}  // namespace vep_test
