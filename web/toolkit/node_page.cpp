#include "web/toolkit/node_page.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/node.h"
#include "tree/groups/groups_ids.h"
#include "tree/users/user.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int kButtonRecord = 1;
constexpr int32_t kTextWidth = 40;

// Sets every posted field named by the full path of a settable node of the
// page node's subtree that the user may edit. The token field and button
// keys name no node and are passed over.
int ApplyPostedValues(TNod& node, THTMLBuffer& page) {
  int applied = 0;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (name.empty() || name.front() != ':') continue;
    TNod* target = node.FindByPath(name);
    // A user account's secrets and rights follow their own rule as well.
    if (target == nullptr || !target->IsWithin(&node) || !page_access::MaySet(page, *target) ||
        !RequestMaySetUserNode(*target, page.UserLevel))
      continue;
    TVODRecord rec;
    MakeValueString(rec, value);
    if (target->SetValueIfSettable(rec)) ++applied;
  }
  page.Seek(0);
  return applied;
}

bool HasValue(const TNod& node) {
  return node.Class().Descriptor().ValueType != kVtNone && node.IsReadable();
}

// One property: its value (an editor when the user may edit it), or, for a
// property without a value, a link to its own page.
bool WritePropertyRow(THTMLBuffer& page, TNod& prop) {
  const std::string label = prop.DisplayName();
  if (prop.Class().Descriptor().ValueType == kVtNone) {
    page.BeginLabelRow(label, 0);
    page.WriteNodLink(&prop, 0, {}, label, {}, prop.IconID(), 0);
    page.EndLabelRow();
    return false;
  }
  if (!prop.IsReadable() && !prop.IsSettable()) return false;
  const bool edit = page_access::MaySet(page, prop);
  page.BeginLabelRow(label, 0);
  page.WriteNodValue(&prop, edit, kTextWidth);
  page.EndLabelRow();
  return edit;
}

}  // namespace

void WriteGenericNodePage(TNod& node, THTMLBuffer& page) {
  if (!page_access::MayView(page, node)) {
    // Nothing to show; the request's bytes never go back as the answer.
    page.Clear();
    return;
  }
  if (page_access::MayPostChange(page, node)) ApplyPostedValues(node, page);

  const bool saved_can_edit = page.CanEdit;
  const bool editable = page_access::MayChange(page, node);
  page.Clear();
  page.CanEdit = editable;
  page.PageNode = &node;
  const std::string name = node.DisplayName();
  page.BeginPage(name, 18, false, 3);
  page.WriteMarkup("<form method=\"post\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&node, page.Arg, {})) + "\">");
  page.WriteSessionTokenInput();
  page.BeginFormTable(200, 0);
  page.WriteTextRowId(kTextName, name);
  page.WriteTextRowId(kTextClass, NodClassLabel(node.Class()).empty()
                                      ? std::string(node.Class().Name())
                                      : NodClassLabel(node.Class()));
  bool editors = false;
  if (HasValue(node)) {
    const bool edit = node.IsSettable() && page.CanEdit;
    page.BeginLabelRow(GetLangText(kTextValue), 0);
    page.WriteNodValue(&node, edit, kTextWidth);
    page.EndLabelRow();
    editors = edit;
  }
  for (TNod* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->PropertyIndex() < 1) continue;
    if (WritePropertyRow(page, *child)) editors = true;
  }
  if (editors && page.CanEdit)
    page.WriteButtonRow({}, GetLangText(kTextRecord), 0, kButtonRecord);
  page.EndTable();
  page.WriteMarkup("</form>");
  page.EndPage();
  page.CanEdit = saved_can_edit;
}

void InstallGenericNodePage() { SetDefaultNodePage(&WriteGenericNodePage); }
