#include "services/codes/vum_ress_tags.h"

#include "resources/pages/ress_page_hooks.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_names.h"
#include "services/codes/vum_text_ids.h"
#include "web/toolkit/html_buffer.h"

namespace {

class TVumRessTags final : public TRessUnitTags {
 public:
  std::string UnitText(int32_t code) override {
    return VumUnitText(VumDecode(code).unit, true);
  }

  void InfoFields(THTMLBuffer& page, int32_t code) override {
    const VumFields f = VumDecode(code);
    page.WriteInfoField(kTextVumUnit, VumUnitName(f.unit), false);
    page.WriteInfoField(kTextVumMaterial, VumMaterialName(f.material), false);
    page.WriteInfoField(kTextVumKind, VumKindName(f.kind), false);
    page.WriteInfoField(kTextVumFunction, VumFunctionName(f.function), false);
  }

  // A code naming a unit of the table gives its text itself; only a code
  // without one leaves room for a custom unit.
  bool HasUnitKey(int32_t code) override { return VumDecode(code).unit != 0; }

  int32_t Repacked(int32_t code) override { return VumPack(VumDecode(code)); }
};

}  // namespace

void InstallVumRessTags() {
  static TVumRessTags tags;
  SetRessUnitTags(&tags);
}
