// A push text as the import reads it from a peer: the header and every line
// with the carry-over rules. Each field stays within its bound, the reader
// always ends, and the credentials split without reading past them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/vop/vop_import_lines.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TVOPImportReader reader;
  reader.SetVarLabels(size % 2 == 0);
  TVOPImportHeader header;
  if (!reader.Start(text, header)) return 0;
  Check(header.SiteKey.size() <= kVOPImportKeyMax && header.Product.size() <= 2);
  Check(header.Login.size() <= kVOPImportHeaderMax);
  std::string user, password;
  VOPSplitCredentials(header.Login, user, password);
  Check(user.size() + password.size() <= header.Login.size());
  TVOPImportLine line;
  size_t lines = 0;
  while (reader.Next(line)) {
    // Every line read stands for at least its CR or its last byte.
    Check(++lines <= size);
    Check(line.Kind.Type >= 1 && line.Kind.Type <= 7);
    Check(line.Name.size() <= kVOPImportNameMax && line.Label.size() <= kVOPImportLabelMax);
    Check(line.Value.size() <= kVOPImportValueMax && line.VarLabel.size() <= kVOPImportLabelMax);
    Check(line.Time >= 0);
  }
  return 0;
}
