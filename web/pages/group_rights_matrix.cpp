/*
 * Draws two attribute sets as one table of paired check boxes and applies the posted table back to
 * them. Both halves rely on the same order: the two boxes of a group share one field key, so the
 * post tells A from B only by alternating. The post starts from the stored sets and changes just
 * the groups whose boxes arrive, which leaves groups on other pages as they were. Header buttons
 * act at once, while box edits wait for the confirm button.
 */
#include "web/pages/group_rights_matrix.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/groups/attribute_model.h"
#include "tree/users/rights_set.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kGroupsPerRow = 4;
constexpr int32_t kGroupsPerPage = 40;
constexpr uint8_t kCmdSelectA = 1;
constexpr uint8_t kCmdUnselectA = 2;
constexpr uint8_t kCmdSelectBoth = 3;
constexpr uint8_t kCmdUnselectB = 4;
constexpr uint8_t kCmdConfirm = 12;

// A node that is no attribute folder counts as 0 groups: the drawing then ends after the header,
// and the post ignores every box.
int32_t GroupCount(TNod* groups) {
  auto* folder = NodCast<TNodAttribFolder>(groups);
  return folder != nullptr ? folder->MemberCount() : 0;
}

void WriteSetHead(THTMLBuffer& page, uint32_t picture, uint32_t caption, uint8_t select,
                  uint8_t unselect, bool editable) {
  page.WriteMarkup("<td>");
  page.WriteLibImageHintId(picture, caption);
  page.WriteMarkup("&nbsp;<b>");
  page.WriteText(Lang(caption));
  page.WriteMarkup("</b>&nbsp;");
  if (editable) {
    page.WriteSubmitButtonId(select, kTextSelectAll, 0, 1);
    page.WriteSubmitButtonId(unselect, kTextUnselectAll, 0, 1);
  }
  page.WriteMarkup("</td>");
}

}  // namespace

void HtmlGroupRightsMatrix(THTMLBuffer& page, TNod* groups, TNod* set_a, TNod* set_b,
                           const TGroupRightsCaptions& c, bool editable) {
  auto* prop_a = NodCast<TNodPropAttribSet>(set_a);
  auto* prop_b = NodCast<TNodPropAttribSet>(set_b);
  if (prop_a == nullptr || prop_b == nullptr) return;
  TAttribSet a, b;
  prop_a->GetSet(a);
  prop_b->GetSet(b);
  page.WriteMarkup("<table class=\"GroupRights\"><tr>");
  WriteSetHead(page, c.PictureA, c.CaptionA, kCmdSelectA, kCmdUnselectA, editable);
  WriteSetHead(page, c.PictureB, c.CaptionB, kCmdSelectBoth, kCmdUnselectB, editable);
  page.WriteMarkup("</tr></table>");
  const int32_t count = GroupCount(groups);
  if (count < 1) return;
  page.WriteMarkup("<table class=\"GroupRights\"><tr>");
  for (int32_t k = 0; k < kGroupsPerRow && k < count; ++k) {
    page.WriteMarkup("<th>");
    page.WriteLibImageHintId(c.PictureA, c.CaptionA);
    page.WriteLibImageHintId(c.PictureB, c.CaptionB);
    page.WriteMarkup("</th>");
  }
  page.WriteMarkup("</tr>");
  page.SetupPaging(count, kGroupsPerPage);
  // Counts only the groups drawn, so rows fill to four on later pages too.
  int32_t in_row = 0;
  for (int32_t m = 0; m < count; ++m) {
    if (!page.ItemOnPage()) continue;
    if (in_row == 0) page.WriteMarkup("<tr>");
    page.WriteMarkup("<td><nobr>");
    // The key holds the group's number in the folder, not its place on the page: group 41 stays 41
    // on the second page.
    const std::string key = FieldKey(uint16_t(m), 0);
    page.WriteCheckBox(key, {}, editable, AttribSetHas(a, m));
    page.WriteCheckBox(key, {}, editable, AttribSetHas(b, m));
    page.WriteText(AttribMemberCaption(groups, m));
    page.WriteMarkup("</nobr></td>");
    if (++in_row == kGroupsPerRow) {
      page.WriteMarkup("</tr>");
      in_row = 0;
    }
  }
  // Closes a short last row: 10 groups give rows of 4, 4 and 2.
  if (in_row != 0) page.WriteMarkup("</tr>");
  page.WriteMarkup("</table>");
  page.WritePager();
  if (editable) page.WriteSubmitButtonId(kCmdConfirm, kTextEnable, 0, 1);
}

bool HtmlGroupRightsPost(THTMLBuffer& page, TNod* groups, TNod* set_a, TNod* set_b) {
  auto* prop_a = NodCast<TNodPropAttribSet>(set_a);
  auto* prop_b = NodCast<TNodPropAttribSet>(set_b);
  if (prop_a == nullptr || prop_b == nullptr || !page.HasPostedValues()) return false;
  const int32_t count = GroupCount(groups);
  TAttribSet a, b;
  prop_a->GetSet(a);
  prop_b->GetSet(b);
  bool store = false, changed = false, in_b = false;
  std::string name, value;
  page.Seek(0);
  // Pairs are read without the toolkit's applying of fields named by
  // nodes: only the matrix's own keys and buttons count here.
  while (page.NextPair(name, value, 255, 255)) {
    const uint8_t code = THTMLBuffer::CommandOfKey(name);
    uint16_t key_a = 0, key_b = 0;
    // A malformed key is skipped before in_b flips, so it cannot shift the pairing of the boxes
    // after it.
    if (code == kCmdFieldKey && !ParseFieldKey(name, key_a, key_b)) continue;
    // A button ends the reading; boxes read so far live only in a and b, which nothing but a
    // confirm stores.
    if (code == kCmdSelectA) {
      prop_a->SelectAll();
      changed = true;
      break;
    }
    if (code == kCmdUnselectA) {
      changed = prop_a->StoreSet(b);
      break;
    }
    if (code == kCmdSelectBoth) {
      prop_a->SelectAll();
      prop_b->SelectAll();
      changed = true;
      break;
    }
    if (code == kCmdUnselectB) {
      changed = prop_b->StoreSet(TAttribSet{});
      break;
    }
    if (code == kCmdConfirm) store = true;
    if (code != kCmdFieldKey || key_b != 0) continue;
    const int32_t m = key_a;
    const bool on = TextToIntLoose(value) != 0;
    // Only groups the folder defines; the pair alternates A, B.
    if (m < count) {
      if (!in_b) {
        AttribSetInclude(a, m, on);
      } else {
        AttribSetInclude(b, m, on);
        // Works because A's box came first: A off and B on ends with the group in both sets.
        if (on) AttribSetInclude(a, m, true);
      }
    }
    // Flips for an unknown group as well, so its pair is used up whole and the next box is again
    // an A.
    in_b = !in_b;
  }
  page.Seek(0);
  if (store) {
    // StoreSet stands to the left, so it runs whatever changed already holds.
    changed = prop_a->StoreSet(a) | changed;
    changed = prop_b->StoreSet(b) | changed;
  }
  return changed;
}
