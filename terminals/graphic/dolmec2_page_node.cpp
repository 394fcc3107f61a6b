/*
 * Adds one stored short, Refresh, to a Boolean variable node. Reads, writes and name lookups ask a
 * single property table first and pass any index it does not hold to the Boolean base class. The
 * table keeps the delay within 0 to 32767.
 */
#include "terminals/graphic/dolmec2_page_node.h"

#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodDolmec2_Page, TNodVarBoolean)

// Its own class id, so that a saved page loads back with its Refresh.
void TNodDolmec2_Page::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdDolmec2Page); }

const TPropTable<TNodDolmec2_Page>& TNodDolmec2_Page::Props() {
  using P = TProps<TNodDolmec2_Page>;
  using T = TNodDolmec2_Page;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kD2PagePropRefresh, kVShort, kPropFlagsStored, 0}, &T::refresh_, 0, 32767)
          .Named("Refresh"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodDolmec2_Page::Action(int action) {
  TNodVarBoolean::Action(action);
  // The base class has handled the creation by now; only then is the table's property declared on
  // the node.
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodDolmec2_Page::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodDolmec2_Page::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

TNodName TNodDolmec2_Page::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodVarBoolean::PropertyName(index);
}
