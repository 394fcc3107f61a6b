/*
 * Lists the station's resources in one of two tabs, with or without a point reflection, and writes
 * the controls through which an installer changes them. Fill walks the resource tree from its
 * folder and adds each match as a row holding the TNodRess pointer; the comparison, text and row
 * writers get that pointer back. IsEditableNode accepts the nodes behind the controls that
 * WriteRow puts out, so the two have to change together.
 */
#include "services/vep/vep_customer_edit_grid.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_point_exchange.h"
#include "services/records/cell_align.h"
#include "tree/core/class_registry.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kTextResourceType = 106197;  // "Type de ressource"
constexpr uint32_t kTextPtType = 97685;        // "Type de reflet"
constexpr uint32_t kTextSent = 98692;          // "Envoyé au Data-Center"
constexpr int32_t kPtPropSent = 2;

// The cast holds only because Collect passes TNodRess pointers to AddRow; rows of another type
// would break it.
TNodRess* RessOf(void* row) { return static_cast<TNodRess*>(row); }

std::string ClassLabel(TNodRess& r) { return NodClassLabel(r.Class()); }

std::string PtClassLabel(TNodRess& r) {
  TNod* ptc = r.PTChild();
  return ptc != nullptr ? NodClassLabel(ptc->Class()) : std::string();
}

// Only text is lowered here, so lower_search must already be in lower case, as Fill passes it.
bool TextHolds(const std::string& text, const std::string& lower_search) {
  return StrLower(text).find(lower_search) != std::string::npos;
}

}  // namespace

THMLGridVEPPTEdit::THMLGridVEPPTEdit(THTMLBuffer* page, TNodVEPCustomerRess* customer,
                                     bool with_ptc, int32_t remove_arg)
    : THTMLGrid(page, customer, nullptr, kRows, false, kFieldCaption, 0),
      customer_(customer),
      with_ptc_(with_ptc),
      remove_arg_(remove_arg) {
  // The search text of each tab is its own.
  SearchKey = with_ptc ? "VepPTEditWith" : "VepPTEditWithout";
  SearchCols = Lang(kTextResource) + ", " + Lang(kTextResourceType);
  if (with_ptc) SearchCols += ", " + Lang(kTextPtType);
  // The columns follow the order in which WriteRow writes its cells; the last two depend on
  // with_ptc in both places.
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-25, kAlignLeft, Lang(kTextResource), true, false, kFieldCaption);
  AddColumn(-20, kAlignLeft, Lang(kTextResourceType), true, false, kFieldClass);
  AddColumn(-20, kAlignLeft, Lang(kTextPtType), with_ptc, false, kFieldPtClass);
  AddColumn(-10, kAlignCenter, Lang(kTextSent), false, false, 0);
  if (with_ptc) {
    AddColumn(-10, kAlignCenter, Lang(kTextCustCommandable), true, false, kFieldCommandable);
    AddColumn(-5, kAlignCenter, {}, false, false, 0);
  }
}

bool THMLGridVEPPTEdit::IsEditableNode(TNodRess& r, const TNod& node) {
  // Nodes are compared by address, so a property node that comes back null matches nothing.
  if (&node == r.PropertyNode(kRessPropPTClass)) return true;
  TNod* ptc = r.PTChild();
  return ptc != nullptr && (&node == ptc || &node == ptc->PropertyNode(kPtPropSent));
}

// True only when the class can be commanded on this resource and the reflection's value is on. A
// commandable class that is switched off therefore sorts as false, although WriteRow still shows
// its value. AcceptsPTClass has to run before commandable is read, because it sets it.
bool THMLGridVEPPTEdit::Commandable(TNodRess& r) const {
  bool commandable = false;
  return r.PTChild() != nullptr && r.AcceptsPTClass(r.PTClass(), commandable) && commandable &&
         r.PTChild()->Value();
}

void THMLGridVEPPTEdit::Collect(TNod* parent, const std::string& search) {
  for (TNod* n = parent->FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* r = NodCast<TNodRess>(n);
    // A child that is not a resource is skipped together with everything below it.
    if (r == nullptr) continue;
    if ((r->PTChild() != nullptr) == with_ptc_ &&
        (search.empty() || TextHolds(r->GetCaption(), search) ||
         TextHolds(ClassLabel(*r), search) || (with_ptc_ && TextHolds(PtClassLabel(*r), search)))) {
      AddRow(r);
    }
    // The descent lies outside the test, so a match below a resource that was filtered out is
    // still listed.
    Collect(r, search);
  }
}

void THMLGridVEPPTEdit::Fill() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  Collect(folder, StrLower(SearchText()));
}

std::string THMLGridVEPPTEdit::GetCellText(void* row, int32_t field_id) {
  TNodRess* r = RessOf(row);
  if (r == nullptr) return {};
  switch (field_id) {
    case kFieldCaption: return r->GetCaption();
    case kFieldClass: return ClassLabel(*r);
    case kFieldPtClass: return PtClassLabel(*r);
    case kFieldCommandable: return Commandable(*r) ? "1" : "0";
    default: return THTMLGrid::GetCellText(row, field_id);
  }
}

int THMLGridVEPPTEdit::CompareRows(void* a, void* b, int32_t field_id) {
  if (field_id == kFieldCommandable) {
    const bool x = Commandable(*RessOf(a)), y = Commandable(*RessOf(b));
    // Equal states give 0; 1 means that only a is commandable, 2 that only b is.
    return x == y ? 0 : x ? 1 : 2;
  }
  return CompareRowText(a, b, field_id);
}

void THMLGridVEPPTEdit::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNodRess* r = RessOf(row);
  if (page == nullptr || r == nullptr) return;
  const bool edit = page->UserLevel >= kUserLevelInstaller && page_access::MayChange(*page, *r);
  const bool saved = page->CanEdit;
  // CanEdit carries this row's own right while its cells are written. The page's value is put back
  // at the end, so a return added in between would leak the row's right into what follows.
  page->CanEdit = edit;
  WriteRowStart();
  page->WriteMarkup("<td align=\"center\">");
  page->WriteLibImageHint(r->IconID(), r->GetCaption());
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(r->GetCaption(), kAlignLeft, false);
  page->WriteAlignedTextCell(ClassLabel(*r), kAlignLeft, false);
  page->WriteMarkup("<td>");
  if (TNod* ptclass = r->PropertyNode(kRessPropPTClass)) {
    // "---" and the reflection classes the resource's class takes.
    std::string choices = std::string(r->PTChild() == nullptr ? "#" : "") + "0=---|";
    // A leading '#' marks the current choice: without a reflection the list starts "#0=---|",
    // while class 705 gives "0=---|" first and "#705=" with its label later. Unknown ids are
    // skipped, and kClassIdPTCState is offered without asking AcceptsPTClass.
    for (int32_t id = 700; id < 760; ++id) {
      bool commandable = false;
      if (!NodClassKnown(id) || (id != kClassIdPTCState && !r->AcceptsPTClass(id, commandable))) {
        continue;
      }
      if (id == r->PTClass() && r->PTChild() != nullptr) choices += '#';
      choices += IntToText(id) + "=" + NodClassLabel(NodClassByID(id)) + "|";
    }
    page->WriteNodChoiceSelect(choices, 0, ptclass);
  }
  page->WriteMarkup("</td><td align=\"center\">");
  TNod* ptc = r->PTChild();
  if (ptc != nullptr) {
    if (TNod* sent = ptc->PropertyNode(kPtPropSent)) page->WriteNodValue(sent, edit, 0);
  }
  page->WriteMarkup("</td>");
  if (with_ptc_) {
    page->WriteMarkup("<td align=\"center\">");
    bool commandable = false;
    // Only the value depends on the class; the cell around it is written regardless, which keeps
    // the row in line with the headings.
    if (ptc != nullptr && r->AcceptsPTClass(r->PTClass(), commandable) && commandable) {
      page->WriteNodValue(ptc, edit, 0);
    }
    page->WriteMarkup("</td><td align=\"center\">");
    if (edit) {
      page->WriteNodLink(customer_, remove_arg_,
                         "NodId=" + IntToText(r->NodId()) + "&" + page_access::LinkToken(*page),
                         {}, {}, kPicDelete, kTextCustRemoveReflection);
    }
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
  page->CanEdit = saved;
}
