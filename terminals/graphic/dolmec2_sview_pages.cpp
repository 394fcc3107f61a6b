// Pages 59 (the screen views' navigation) and 60 (one screen view).
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/vui_draw.h"

namespace {

constexpr uint8_t kSviewPagesGrey[3] = {176, 176, 176};
// Limits how far folders can be opened one inside the other, and so how many places are used in
// stack_.
constexpr int32_t kMaxDepth = 10;

}  // namespace

// ---------------------------------------------------------------------------
// 59: navigation

TNod* TD2PageSViewList::FolderOf(TNodRessDolmec2& r, int32_t id) {
  TNod* top = r.SViewFolder();
  if (top == nullptr) return nullptr;
  // Both 0 and the top folder's own id mean the top. Another id must belong to a TNodSVFolder, so
  // a null result tells the callers that the place is gone.
  if (id == 0 || id == top->NodId()) return top;
  return NodCast<TNodSVFolder>(r.FindView(id));
}

std::vector<TNodSView*> TD2PageSViewList::Listed(TNodRessDolmec2& r, TNod& folder) const {
  std::vector<TNodSView*> views;
  // Views from nested folders are listed only when both settings are on; otherwise the walk steps
  // over each child's subtree and yields direct children alone.
  const bool subtrees = r.SVMenu() && r.SVDvlList();
  for (TNod* n = folder.NextInTree(&folder, false); n != nullptr;
       n = n->NextInTree(&folder, !subtrees)) {
    if (auto* view = NodCast<TNodSView>(n)) views.push_back(view);
  }
  return views;
}

int32_t TD2PageSViewList::PerPage(TNodRessDolmec2& r, size_t listed) const {
  if (r.SVMenu()) return 8;
  // Up to six tiles fill three columns. With more, the third column gives way to the scroll
  // buttons and four tiles remain.
  return listed > 6 ? 4 : 6;
}

void TD2PageSViewList::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // Operation 0 starts again at the top folder, 2 and 6 keep the current place and redraw the
  // header, and 7 redraws after scrolling. Each then becomes 4, which waits for keys.
  switch (i.Operation) {
    case 0:
    case 2:
    case 6:
    case 7:
      Draw(d, r, i.Operation);
      i.Operation = 4;
      return;
    case 4:
      break;
    default:
      return;
  }
  if (!in.HasKey) return;
  const uint8_t key = in.Key;
  if (key == kVUIZoneHome) {
    GoTo(i, 53, 0, 0, 0);
  } else if (key == kVUIZoneBackKey) {
    if (depth_ <= 1) {
      GoTo(i, i.BackPage, i.BackOperation, 0, 0);
      return;
    }
    // Each level's place is stored at depth - 1 when a folder is opened. Going back from depth 3
    // makes depth 2 and reads stack_[1], which holds the folder and scroll position left at that
    // level.
    --depth_;
    const TPlace& place = stack_[size_t(depth_ - 1)];
    current_ = place.Folder;
    first_ = place.First;
    // If the parent folder has gone in the meantime, operation 0 restarts at the top.
    i.Operation = FolderOf(r, current_) != nullptr ? 6 : 0;
  } else if (key == kVUIZoneUp || key == kVUIZoneDown) {
    // The step equals the page size: a tile screen needs scrolling only above six views, and
    // PerPage then returns 4. Draw bounds the result at the end of the list.
    const int32_t step = r.SVMenu() ? 8 : 4;
    first_ = key == kVUIZoneUp ? std::max(1, first_ - step) : first_ + step;
    i.Operation = 7;
  } else if (key >= 8 && key <= 15) {
    // Rows hold node ids, not pointers, so a view removed since the last draw is simply not found
    // and the key is dropped.
    TNodSView* view = r.FindView(rows_[size_t(key - 8)]);
    if (view == nullptr) return;
    if (auto* display = static_cast<TD2PageSViewDisp*>(r.Page(60))) display->Open(view->NodId(), true, 0);
    if (NodCast<TNodSVFolder>(view) != nullptr) {
      // At the deepest level the place is kept and the list stays.
      stack_[size_t(depth_ - 1)] = {current_, first_};
      if (depth_ < kMaxDepth) {
        ++depth_;
        first_ = 1;
        current_ = view->NodId();
      }
      i.Operation = 6;
      return;
    }
    // Returning with operation 6 keeps the depth and scroll position; 0 would lose them.
    GoTo(i, 60, 0, 59, 6);
  }
}

void TD2PageSViewList::Draw(TVUIDisplaySender& d, TNodRessDolmec2& r, int16_t op) {
  const bool lists = r.SVMenu();
  const int16_t background = lists ? 19 : 18;
  if (op == 0) {
    depth_ = 1;
    first_ = 1;
    current_ = r.SViewFolder() != nullptr ? r.SViewFolder()->NodId() : 0;
  }
  TNod* folder = FolderOf(r, current_);
  if (folder == nullptr) {  // the folder went away: back to the top
    depth_ = 1;
    first_ = 1;
    folder = r.SViewFolder();
    current_ = folder != nullptr ? folder->NodId() : 0;
  }
  VUINewScreen(d);
  if (op == 7) {
    VUIImageButton(5, 0, 40, 40, kVUIImgBack, -1, kVUIZoneImage, kVUIZoneBackKey, d);
    VUIImageButton(277, 0, 40, 40, kVUIImgHome, -1, kVUIZoneImage, kVUIZoneHome, d);
    d.DrawImage(background, 0, 38);
  } else {
    if (op == 0) VUITitleBarClear(d);
    const std::string subtitle = depth_ > 1 && folder != nullptr ? folder->GetCaption() : "";
    VUIPageHeader(GetLangText(kTextD2Smartview), subtitle, true, background, d);
  }
  // The header goes out before the list is built, so a terminal without a view folder still shows
  // a title and its buttons.
  d.SendFrame();
  // Must come before the early return, or keys could still find the views of the previous screen.
  rows_.fill(0);
  if (folder == nullptr) return;
  const std::vector<TNodSView*> views = Listed(r, *folder);
  const int32_t per_page = PerPage(r, views.size());
  // first_ counts from 1. Scrolling beyond the end stops at the last view, and an empty list gives
  // 1.
  first_ = std::clamp<int32_t>(first_, 1, std::max<int32_t>(1, int32_t(views.size())));
  d.BeginFrame(0);
  d.SetColour(kSviewPagesGrey[0], kSviewPagesGrey[1], kSviewPagesGrey[2]);
  d.SetFont(1);
  if (first_ > 1)
    VUIImageButton(230, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                   kVUIZoneUp, d);
  // With 9 views and 4 per page, first_ = 5 gives 4 + 4 = 8 < 9, so Down is shown; at 9 it isn't.
  if (first_ - 1 + per_page < int32_t(views.size()))
    VUIImageButton(230, 194, 54, 28, kVUIImgScrollDown, kVUIImgScrollDownPressed, kVUIZoneScroll,
                   kVUIZoneDown, d);
  const int32_t columns = per_page / 2;
  for (int32_t r_ = 1; r_ <= per_page; ++r_) {
    const size_t at = size_t(first_ - 1 + r_ - 1);
    if (at >= views.size()) break;
    TNodSView* view = views[at];
    rows_[size_t(r_ - 1)] = view->NodId();
    // Zones 8 to 15 match the key range that HandlePage turns back into an index of rows_.
    const uint8_t zone = uint8_t(r_ + 7);
    if (lists) {
      const int32_t depth = view->LevelsBelow(folder) - 1;
      const int16_t y = int16_t(25 * r_ + 17);
      d.DrawImage(view->ListImage(), int16_t(13 + 10 * depth), y);
      VUITextRow(0, y, 159, 25, int16_t(38 + 10 * depth), 13, view->GetCaption(), 319, zone, 8, -1,
                 kVUIZoneRow, d);
    } else {
      // Tiles fill two lines from left to right: with three columns, the fifth gets x = 100 * 1 +
      // 25 = 125 and y = 90 * 1 + 55 = 145.
      const int16_t x = int16_t(100 * ((r_ - 1) % columns) + 25);
      const int16_t y = int16_t(90 * ((r_ - 1) / columns) + 55);
      const uint8_t kind = view->Kind();
      VUIImageButton(x, y, 100, 70, SViewKindImage(kind, false), SViewKindImage(kind, true),
                     kVUIZoneImage, zone, d);
      if (view->Type() == 0) {
        d.SetFont(3);
        d.SetTextPos(int16_t(x - 15), int16_t(y + 64));
        d.Text("B");
        d.SetFont(1);
      }
      VUIFitText(int16_t(x + 35), int16_t(y + 82), 100, 1, view->GetCaption(), d);
    }
  }
  d.SendFrame();
}

// ---------------------------------------------------------------------------
// 60: one view

void TD2PageSViewDisp::Open(int32_t view_id, bool from_list, int32_t wait_secs) {
  // Only notes what to show; the caller must still send the terminal to page 60. The wait counts
  // only if the page is entered with operation -1.
  view_id_ = view_id;
  from_list_ = from_list;
  SecTimerStart(timer_, wait_secs);
}

void TD2PageSViewDisp::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // The view is looked up by id on each call, so its removal while on screen leads back to the
  // previous page.
  TNodSView* view = r.FindView(view_id_);
  TSViewCall call{r, d, i, 0, false, {}, false};
  call.FromList = from_list_;
  switch (i.Operation) {
    case -1:
      if (SecTimerDone(timer_)) i.Operation = 0;
      return;
    case 0:
    case 2:
    case 3:
    case 6:
      if (view == nullptr) {
        GoTo(i, i.BackPage, i.BackOperation, 53, 0);
        return;
      }
      view->TerminalPage(call);
      // The view may itself have moved to another page, whose operation must not be overwritten.
      if (i.Page == 60) i.Operation = 4;
      return;
    case 4:
      if (!in.HasKey) return;
      if (in.Key == kVUIZoneHome) {
        if (r.SVMode() && !from_list_)
          GoTo(i, 52, 0, 60, 6);  // the screen-view home asks for a login
        else
          GoTo(i, 53, 0, 0, 0);
      } else if (in.Key == kVUIZoneBackKey) {
        GoTo(i, 59, 6, 53, 0);
      } else if (view == nullptr) {
        GoTo(i, i.BackPage, i.BackOperation, 53, 0);
      } else {
        // Operation stays 4 here unless the view changes it, for instance to 6 for a redraw or 5
        // to wait for text.
        call.Key = in.Key;
        view->TerminalPage(call);
      }
      return;
    case 5:
      if (!in.HasText) return;
      if (view == nullptr) {
        GoTo(i, i.BackPage, i.BackOperation, 53, 0);
        return;
      }
      call.HasText = true;
      call.Text = in.Text;
      view->TerminalPage(call);
      // In this alarm state the redraw that the view asked for after the text is dropped, and the
      // page goes straight to waiting for keys.
      if (r.AlarmState() == 2) i.Operation = 4;
      return;
    default:
      return;
  }
}
