/*
 * Serves the unit-code editor page of a resource and applies what its form posts. Registration
 * puts WriteResourcePage in front of the page that resources had; it hands kVumTagPageArg to
 * WriteVumTagPage and passes other arguments on. WriteVumTagPage checks access, finds the target
 * node, applies a genuine post and then draws the editor from the code as it now stands, so one
 * answer both saves and shows. The VUMEdit flags limit what a post may change as well as which
 * selectors are editable.
 */
#include "services/codes/vum_tag_page.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_base.h"
#include "services/codes/vum_apply.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_editor.h"
#include "services/codes/vum_names.h"
#include "services/codes/vum_text_ids.h"
#include "tree/core/node.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"
#include "web/toolkit/page_access.h"

namespace {

// Checked beside the owner's own view level, so the higher of the two decides.
constexpr int8_t kTagPageLevel = 3;

// A node of the owner's subtree named by an id of the query; nil when the
// query has none or it lies elsewhere.
TNod* QueryNode(TNod& owner, const THTMLBuffer& page, const char* name) {
  const int32_t id = page.GetQueryParamInt(name);
  if (id == 0) return nullptr;
  TNod* node = owner.FindByID(id);
  // The id comes from the query, so the subtree check is what keeps the page from editing a node
  // of another resource.
  return node != nullptr && node->IsWithin(&owner) ? node : nullptr;
}

// Family, quantity, unit name and unit key share one flag because together they choose the unit.
// With flags 4 those four pass while kind, function and material are refused; a field not listed
// is refused whatever the flags.
bool PartAllowed(int field, int32_t flags) {
  switch (field) {
    case kVumFieldKind:
      return (flags & kVumEditKind) != 0;
    case kVumFieldFunction:
      return (flags & kVumEditFunction) != 0;
    case kVumFieldMaterial:
      return (flags & kVumEditMaterial) != 0;
    case kVumFieldFamily:
    case kVumFieldQuantity:
    case kVumFieldUnitName:
    case kVumFieldUnitKey:
      return (flags & kVumEditUnit) != 0;
    default:
      return false;
  }
}

// Applies the posted selector values in form order; true when the code changed.
bool ApplyPost(THTMLBuffer& page, TNod& target, int32_t flags) {
  VumSetOwner(page, target.NodId());
  int32_t code = target.UnitCode();
  const int32_t before = code;
  uint8_t cascade = 0;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    uint16_t field = 0, suffix = 0;
    if (!ParseFieldKey(name, field, suffix) || suffix != 0 || !PartAllowed(field, flags)) continue;
    // Each field works on the code left by the one before it, and cascade is carried from call to
    // call, so the pairs must be taken in form order.
    code = VumApplyPostedField(page, code, value, field, cascade);
  }
  page.Seek(0);
  // Compares the end result only: a form that posts the current values back writes nothing, and
  // the caller then leaves the unit text alone.
  if (code == before) return false;
  target.SetUnitCode(code);
  return true;
}

void WriteUnitText(TNod* property, int32_t code) {
  // Null is an ordinary case: VUMUnitID is optional, and an id outside the resource gives null
  // too.
  if (property == nullptr) return;
  TVODRecord rec;
  MakeValueString(rec, VumUnitText(VumDecode(code).unit, true));
  property->SetValueIfSettable(rec);
}

// The page the resources had before the tag page was registered (their
// configuration page): every other argument stays its.
TNodPageProc g_previous_page = nullptr;

void WriteResourcePage(TNod& node, THTMLBuffer& page) {
  if (page.Arg == kVumTagPageArg)
    WriteVumTagPage(node, page);
  else if (g_previous_page != nullptr)
    g_previous_page(node, page);
  else
    WriteGenericNodePage(node, page);
}

}  // namespace

void WriteVumTagPage(TNod& owner, THTMLBuffer& page) {
  if ((page.ServedRoot != nullptr && !owner.IsWithin(page.ServedRoot)) ||
      page.UserLevel < kTagPageLevel || page.UserLevel < owner.ViewLevel()) {
    page.Clear();
    return;
  }
  // Only an absent parameter means the owner itself. One that is present but zero or outside the
  // subtree ends in an empty page, not in editing the owner.
  TNod* target = page.HasQueryParam("VUMNodID") ? QueryNode(owner, page, "VUMNodID") : &owner;
  if (target == nullptr) {
    page.Clear();
    return;
  }
  // Keeps the four known flag bits, so 31 counts as 15.
  const int32_t flags = page.GetQueryParamInt("VUMEdit") & 0xF;
  // The unit code is the target's and is shown on the owner's page: both.
  const bool may_edit =
      page_access::MayChange(page, *target) && page_access::MayChange(page, owner);
  // ApplyPost stores the code as a side effect, so it has to stay behind both checks in this
  // condition.
  if (may_edit && page_access::IsGenuinePost(page) && ApplyPost(page, *target, flags))
    WriteUnitText(QueryNode(owner, page, "VUMUnitID"), target->UnitCode());

  // Carries the same target and flags into the form's address, so that its post comes back to the
  // node being edited.
  std::string query = "VUMNodID=" + IntToText(target->NodId()) + "&VUMEdit=" + IntToText(flags) + "&";
  if (page.HasQueryParam("VUMUnitID"))
    query += "VUMUnitID=" + IntToText(page.GetQueryParamInt("VUMUnitID")) + "&";
  page.Clear();
  page.PageNode = &owner;
  page.BeginPage(GetLangText(kTextVumTag), 18, false, 3);
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&owner, kVumTagPageArg, query)) + "\">");
  // A post without the session's token changes nothing, so the form has to send it along.
  page.WriteSessionTokenInput();
  VumTagCell(page, target->UnitCode());
  VumEditable editable;
  editable.kind = may_edit && (flags & kVumEditKind) != 0;
  editable.function = may_edit && (flags & kVumEditFunction) != 0;
  editable.unit = may_edit && (flags & kVumEditUnit) != 0;
  editable.material = may_edit && (flags & kVumEditMaterial) != 0;
  VumEditor(page, target->NodId(), target->UnitCode(), 0, editable, true, true);
  page.WriteMarkup("</form>");
  page.EndPage();
}

void RegisterVumTagPage() {
  // With no earlier page this is null, and WriteResourcePage falls back to the generic page.
  const TNodPageProc current = FindNodePage(TNodRess::StaticClass());
  // Registering twice must not make the tag page its own predecessor.
  if (current != &WriteResourcePage) g_previous_page = current;
  RegisterNodePage(TNodRess::StaticClass(), &WriteResourcePage);
}
