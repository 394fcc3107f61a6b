// The imported texts of the import/export points: every driver hands the
// points bytes from the far side through StoreImportText. Whatever the
// bytes ("INAC" in any case, a decimal comma, overlong or empty texts),
// each point completes the request it was given, keeps its value within
// its type (a whole value in the integer point, never not-a-number in the
// real one, at most 255 characters in the text point), and its chains and
// texts stay sound on the next cycle.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/ie_site.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

// Made after the class registrations, so destroyed before the registry.
struct TShared {
  TNodRootPtr root;
  TNodRessImportExport_* points[4] = {};
};

TShared& Shared() {
  static TShared shared = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterResourcesCoreClasses();
    TShared s;
    s.root = TNodRoot::CreateRoot();
    TNod* brix = s.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    auto* folder = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    s.root->AssignMissingIDs();
    s.root->ApplyAction(kActStart);
    TNod* site = folder->CreateRessource(TNodRessIESite::StaticClass(), nullptr);
    const TNodClass* classes[4] = {&TNodRessIEDigital::StaticClass(),
                                   &TNodRessIEInteger::StaticClass(),
                                   &TNodRessIEReal::StaticClass(),
                                   &TNodRessIEString::StaticClass()};
    for (int i = 0; i < 4; ++i)
      s.points[i] = NodCast<TNodRessImportExport_>(folder->CreateRessource(*classes[i], site));
    return s;
  }();
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TShared& s = Shared();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (TNodRessImportExport_* p : s.points) {
    if (p == nullptr) std::abort();
    p->RequestImport();
    uint16_t number = 0;
    p->ImportPending(number);
    if (!p->StoreImportText(text, number)) std::abort();
    if (p->ImportPending(number)) std::abort();
    p->Cycle();
    if (p->ValueText().size() > 4096) std::abort();
    std::string out;
    p->ImportedText(out, 31, number);
    if (out.size() > 31) std::abort();
  }
  auto* integer = NodCast<TNodRessIEInteger>(s.points[1]);
  if (integer->ImportValue() != std::trunc(integer->ImportValue())) std::abort();
  auto* real = NodCast<TNodRessIEReal>(s.points[2]);
  if (std::isnan(real->ImportValue()) || std::isnan(real->OutputValue())) std::abort();
  if (real->ValueText16().size() != 16) std::abort();
  auto* str = NodCast<TNodRessIEString>(s.points[3]);
  if (str->ImportValue().size() > 255 || str->OutputValue().size() > 20) std::abort();
  return 0;
}
