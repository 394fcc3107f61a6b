// Page 54: the choice of what the journal or the state list shows: every
// event or resource, those of a set, of a zone or of an equipment member.
#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/vui_draw.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/core/root.h"
#include "tree/groups/zone.h"

namespace {

constexpr uint8_t kSelectionGrey[3] = {176, 176, 176};
// These three values serve both as list kinds and as Operation codes in HandlePage, so a button's
// list value can be stored in Operation directly. They must stay clear of 0, 2 and 4, which the
// same switch uses.
constexpr int16_t kListSets = 14;
constexpr int16_t kListZones = 15;
constexpr int16_t kListEquipment = 17;

struct TMember {
  TNod* Node = nullptr;
  int32_t Level = 0;  // below the zones folder
};

// The members a list shows, in order.
std::vector<TMember> Members(int16_t kind) {
  // Built afresh on each call, so additions and removals show at the next draw. A folder that
  // doesn't exist gives an empty list, which makes DrawKinds hide that button.
  std::vector<TMember> out;
  if (kind == kListSets) {
    if (TNod* folder = TNodFolderSet::Instance())
      for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling())
        if (NodCast<TNodSet>(n) != nullptr) out.push_back({n, 0});
  } else if (kind == kListEquipment) {
    if (TNod* folder = TNodAttribFolderEquipment::Instance())
      for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling())
        if (NodCast<TNodAttribEquipment>(n) != nullptr) out.push_back({n, 0});
  } else if (kind == kListZones) {
    // Zones can nest, so this walks the whole tree under the folder instead of only its direct
    // children. The level is kept because DrawList turns it into an indent.
    if (TNod* folder = TNodFolderAttribZone::Instance())
      for (TNod* n = folder->NextInTree(folder, false); n != nullptr;
           n = n->NextInTree(folder, false))
        if (NodCast<TNodAttribZone>(n) != nullptr) out.push_back({n, n->LevelsBelow(folder) - 1});
  }
  return out;
}

int16_t ZoneImage(const TNodAttribZone& zone) {
  // The order of the tests sets the priority: in service, AlarmIS wins over Alarm, and 102 remains
  // when neither is set. Out of service, only AlarmOS matters.
  if (zone.InService()) return zone.AlarmIS() ? 103 : zone.Alarm() ? 105 : 102;
  return zone.AlarmOS() ? 107 : 106;
}

}  // namespace

std::string D2FilterCaption(const TD2Filter& filter) {
  std::string caption;
  // An Equipment of 255 means no equipment is chosen, and only then are the set and zone paths
  // looked at. A member that no longer exists leaves the caption empty.
  if (filter.Equipment != 255) {
    if (TNod* folder = TNodAttribFolderEquipment::Instance())
      for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling())
        if (auto* m = NodCast<TNodAttribEquipment>(n); m != nullptr && m->Number() == filter.Equipment)
          caption = m->GetCaption();
  } else if (!filter.SetPath.empty()) {
    if (TNod* folder = TNodFolderSet::Instance(); folder != nullptr && folder->Root() != nullptr)
      if (TNod* set = folder->Root()->FindByPath(filter.SetPath)) caption = set->GetCaption();
  } else if (!filter.ZonePath.empty()) {
    if (TNod* folder = TNodFolderAttribZone::Instance(); folder != nullptr && folder->Root() != nullptr)
      if (TNod* zone = folder->Root()->FindByPath(filter.ZonePath)) caption = zone->GetCaption();
  }
  return caption.size() > 20 ? StrEllipsis(caption, 20) : caption;
}

void TD2PageSelection::DrawKinds(TVUIDisplaySender& d) {
  // A list_kind_ of 0 tells HandlePage that the kinds are on screen, which decides what Back and
  // keys 8 to 11 do.
  list_kind_ = 0;
  list_page_ = 1;
  VUINewScreen(d);
  VUITitleBarClear(d);
  d.SetTextPos(0, 38);
  d.DrawImage(18, 0, 38);
  VUITitle(GetLangText(kTextD2Selection), d);
  d.SetFont(1);
  d.SetColour(kSelectionGrey[0], kSelectionGrey[1], kSelectionGrey[2]);
  VUIImageButton(5, 0, 40, 40, kVUIImgBack, -1, kVUIZoneImage, kVUIZoneBackKey, d);
  VUIImageButton(277, 0, 38, 38, kVUIImgHome, -1, kVUIZoneImage, kVUIZoneHome, d);
  struct Button {
    uint8_t zone;
    int16_t x, y, image, label_x, label_y;
    uint32_t label;
    int16_t list;
  };
  const Button buttons[] = {{8, 25, 60, 100, 45, 142, kTextD2All, 0},
                            {9, 125, 60, 94, 130, 142, kTextD2Sets, kListSets},
                            {11, 225, 60, 98, 240, 142, kTextD2Zones, kListZones},
                            {10, 25, 150, 96, 28, 232, kTextD2Equipment, kListEquipment}};
  for (const Button& b : buttons) {
    // A kind without members gets no button, while "all" has list 0 and is drawn regardless.
    if (b.list != 0 && Members(b.list).empty()) continue;
    VUIImageButton(b.x, b.y, 70, 70, b.image, int16_t(b.image + 1), kVUIZoneImage, b.zone, d);
    d.SetTextPos(b.label_x, b.label_y);
    d.Text(GetLangText(b.label));
  }
  d.SendFrame();
}

void TD2PageSelection::DrawList(TVUIDisplaySender& d, int16_t kind) {
  const bool changed = kind != list_kind_;
  if (changed) list_page_ = 1;
  list_kind_ = kind;
  // Rows left over from a longer page would otherwise still answer a key press; an emptied Path
  // makes HandlePage ignore the row.
  for (TRow& row : rows_) row = {};
  const std::vector<TMember> members = Members(kind);
  const int32_t count = int32_t(members.size());
  // The page count is rounded up, so 17 members give (17 + 7) / 8 = 3 pages, and an empty list
  // still has page 1. This also catches a Down key past the end, since HandlePage adds one without
  // checking.
  list_page_ = std::clamp(list_page_, 1, std::max(1, (count + 7) / 8));
  const uint32_t title = kind == kListSets ? kTextD2Sets : kind == kListZones ? kTextD2Zones : kTextD2Equipment;
  VUINewScreen(d);
  VUIPageHeader(GetLangText(title), "", changed, 19, d);
  if (list_page_ > 1)
    VUIImageButton(194, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                   kVUIZoneUp, d);
  if (list_page_ * 8 < count)
    VUIImageButton(194, 194, 54, 28, kVUIImgScrollDown, kVUIImgScrollDownPressed, kVUIZoneScroll,
                   kVUIZoneDown, d);
  d.SetColour(kSelectionGrey[0], kSelectionGrey[1], kSelectionGrey[2]);
  for (int r = 1; r <= 8; ++r) {
    // Index of the member on this row: page 2, row 3 gives 8 + 3 - 1 = 10, the eleventh member.
    const int32_t n = (list_page_ - 1) * 8 + r - 1;
    if (n >= count) break;
    const TMember& m = members[size_t(n)];
    TRow& row = rows_[size_t(r - 1)];
    row.Path = m.Node->FullPath();
    // Rows 1 to 8 become zones 13 to 20, and HandlePage subtracts 13 to find the row again. Both
    // places must change together.
    const uint8_t zone = uint8_t(r + 12);
    if (kind == kListZones) {
      const auto* z = NodCast<TNodAttribZone>(m.Node);
      // Two spaces per level show the nesting, so level 3 is indented by 6; the cap of 20 leaves
      // room for the title of a deep zone.
      const std::string text = std::string(size_t(std::min(20, 2 * m.Level)), ' ') + z->Title();
      d.DrawImage(ZoneImage(*z), 13, int16_t(25 * r + 18));
      VUITextRow(0, int16_t(25 * r + 18), 100, 25, 30, 13, text, 0, zone, 8, -1, kVUIZoneRow, d);
    } else {
      if (auto* e = NodCast<TNodAttribEquipment>(m.Node)) row.Member = e->Number();
      VUITextRow(0, int16_t(25 * r + 17), 100, 25, 13, 13, m.Node->GetCaption(), 0, zone, 8, -1,
                 kVUIZoneRow, d);
    }
  }
  d.SendFrame();
}

void TD2PageSelection::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  // Operation drives the page: a drawing code draws and then becomes 4, which waits for keys. A
  // key that needs a new screen only sets Operation, and the drawing happens on the next call.
  TD2Instruction& i = r.MutableInstruction();
  switch (i.Operation) {
    case 0:
    case 2:
      DrawKinds(d);
      i.Operation = 4;
      return;
    case kListSets:
    case kListZones:
    case kListEquipment:
      DrawList(d, i.Operation);
      i.Operation = 4;
      return;
    case 4:
      break;
    default:
      return;
  }
  if (!in.HasKey) return;
  const uint8_t key = in.Key;
  // Looked up before GoTo changes the instruction, because the chosen filter belongs to the page
  // that opened this one.
  TD2Page* back = r.Page(i.BackPage);
  if (key == kVUIZoneHome || (key == kVUIZoneBackKey && list_kind_ == 0)) {
    GoTo(i, 53, 0, 0, 0);
  } else if (key == kVUIZoneBackKey) {
    // Back from a list returns to the choice of kinds, not to the calling page.
    i.Operation = 0;
  } else if ((key == kVUIZoneUp || key == kVUIZoneDown) && list_kind_ != 0) {
    list_page_ = key == kVUIZoneUp ? std::max(1, list_page_ - 1) : list_page_ + 1;
    i.Operation = list_kind_;
  } else if (key == 8 && list_kind_ == 0) {
    // Choosing "all" is the same as having no filter.
    if (back != nullptr) back->Filter().Clear();
    GoTo(i, i.BackPage, i.BackOperation, 54, 0);
  } else if ((key == 9 || key == 10 || key == 11) && list_kind_ == 0) {
    // The keys follow the button zones in DrawKinds, where equipment is 10 and zones are 11, not
    // the order of the list constants.
    i.Operation = key == 9 ? kListSets : key == 10 ? kListEquipment : kListZones;
  } else if (key >= 13 && key <= 20 && list_kind_ != 0) {
    const TRow& row = rows_[size_t(key - 13)];
    if (row.Path.empty()) return;
    if (back != nullptr) {
      TD2Filter& f = back->Filter();
      // Clearing first leaves a single criterion set, so an earlier set or zone can't linger
      // behind the new choice.
      f.Clear();
      if (list_kind_ == kListSets) f.SetPath = row.Path;
      if (list_kind_ == kListZones) f.ZonePath = row.Path;
      // The upper bound of 127 keeps a chosen number away from 255, the value for no equipment.
      if (list_kind_ == kListEquipment) f.Equipment = uint8_t(std::clamp(row.Member, 0, 127));
    }
    // The list kind goes along as the operation to come back with, so it must be passed before the
    // reset below. That reset makes the next DrawList count as a change and start at page 1.
    GoTo(i, i.BackPage, i.BackOperation, 54, list_kind_);
    list_kind_ = 0;
  }
}
