// The SIA code catalogue reader on any file: what it gives stays within its
// bounds, every code belongs to a group, and a search never finds a code
// outside the group asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "alarms/drivers/sia_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TSiaCatalogue cat = SiaReadCatalogue(text);
  if (cat.groups.size() > kSiaGroupsMost || cat.codes.size() > kSiaCodesMost) std::abort();
  for (const TSiaCatalogueCode& c : cat.codes) {
    if (c.code.empty() || c.code.size() > kSiaCodeMost || c.line.size() > kSiaLineMost) std::abort();
    if (c.group == 0 || c.group > cat.groups.size()) std::abort();
  }
  const uint32_t group = size > 0 ? data[0] % 4 : 0;
  for (const TSiaCatalogueCode* c : cat.Find(group, text.substr(0, 3)))
    if (group != 0 && c->group != group) std::abort();
  return 0;
}
