/*
 * Runs the pages of a graphic terminal as small state machines. Each pass enters through Handle,
 * which deals with a pending alarm and then lets HandlePage act on the Operation in the terminal's
 * instruction. Drawing steps send their frames and move on to a waiting step, mostly 4; a key
 * there usually calls GoTo, and the new page draws itself on a later pass. Pages pass state to one
 * another through the instruction's back fields, the target page's filter and the panel path,
 * which must be set before page 58 opens.
 */
#include "terminals/graphic/dolmec2_pages.h"

#include <algorithm>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_profile.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/vui_draw.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "terminals/graphic/vui_frame_display.h"
#include "tree/core/root.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "kernel/lib/ptr_list.h"

namespace {

constexpr uint8_t kBlue[3] = {52, 110, 194};
constexpr uint8_t kPagesGrey[3] = {176, 176, 176};
// The pause between a finished image transfer and the next session start.
constexpr int32_t kRestartWaitSecs = 15;
// A terminal reporting this mark already holds the image library; any other value makes the home
// page send it.
constexpr uint32_t kLibraryMark = 290;

std::string_view Text(uint32_t id) { return GetLangText(id); }

}  // namespace

// A terminal whose version is below this number is shown as needing an update. Models other than
// kD2ModelDolmec3 share the second number.
uint32_t D2ReferenceVersion(uint32_t model) { return model == kD2ModelDolmec3 ? 4367 : 8511; }

// Returns 0 for text that is no code: empty, longer than six characters, or holding anything but
// digits, so "12a4" gives 0. Leading zeros do not count: "0042" and "42" both give 42. Six digits
// reach 999999 at most, which cannot overflow.
int32_t D2CodeOfText(std::string_view text) {
  if (text.empty() || text.size() > 6) return 0;
  int32_t code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// ---------------------------------------------------------------------------
// The alarm overlay

void TD2Page::Handle(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // Alarm state 1 is pending, 2 is on screen and 0 is none. Operations 5 (a text entry is open)
  // and 13 (the screen is handed over) hold the alarm back; it stays pending until the page leaves
  // them.
  if (r.AlarmState() == 1 && i.Operation != 5 && i.Operation != 13) {
    r.SetAlarmState(2);
    r.ShowStateAlarm(true);
    DrawAlarm(d, r);
    // The closing branch below accepts a key only in operation 4, so the page is put there
    // whatever step it was in.
    i.Operation = 4;
  } else if (r.AlarmState() == 2 && i.Operation == 4 && in.HasKey) {
    in.HasKey = false;  // the key closes the alarm screen only
    r.SetAlarmState(0);
    r.ShowStateAlarm(false);
    d.BeginFrame(0);
    d.ClearScreen();
    // DrawAlarm set both delays to 0; the terminal's own values are put back here.
    d.SetLightDelays(r.TempoRetro(), r.TempoExtinc());
    d.SendFrame();
    // Operation 2 asks for a redraw. The pass goes on to HandlePage below, so the page under the
    // alarm comes back at once, without seeing the key.
    i.Operation = 2;
  }
  // Until then the page gets neither input nor a chance to draw over the alarm.
  if (r.AlarmState() == 2) return;  // the alarm screen stays until a key
  HandlePage(d, r, in);
}

// Draws the alarm in two frames, the message box first and the OK button second. The button is
// only one way out: Handle closes the alarm on any key.
void TD2Page::DrawAlarm(TVUIDisplaySender& d, TNodRessDolmec2& r) {
  VUINewScreen(d);
  d.SetLight(100);
  d.SetLightDelays(0, 0);
  d.ResetDraw();
  d.SetColour(48, 48, 48);
  d.FillRect(9, 50, 300, 179);
  d.SetColour(252, 19, 21);
  d.FrameRect(9, 50, 300, 179);
  d.DrawImage(146, 29, 60);
  d.SetFont(2);
  d.SetColour(252, 19, 21);
  d.SetTextPos(159, 100);
  d.TextCentred(Text(kTextD2Alarm));
  d.SetColour(kPagesGrey[0], kPagesGrey[1], kPagesGrey[2]);
  d.SetFont(1);
  d.SetTextPos(19, 139);
  d.TextCut(280, r.MessAlarmText());
  d.SendFrame();
  d.BeginFrame(0);
  d.ResetDraw();
  d.SetColour(kPagesGrey[0], kPagesGrey[1], kPagesGrey[2]);
  VUIAddEditField(88, 186, 140, 32, Text(kTextD2Ok), 8, kVUIImgOk, kVUIImgOkPressed, false, false,
                  d);
  d.SendFrame();
}

// ---------------------------------------------------------------------------
// 51: home

void TD2PageHome::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // A session runs 0, 9, then 1 if the terminal has its pictures. Otherwise it runs 10 while they
  // are sent, 11 for the pause, and 0 again, so that the terminal identifies itself afresh. Steps
  // 1, 2 and 6 draw the home page and 4 waits for a touch.
  switch (i.Operation) {
    case 0:
      d.BeginFrame(0);
      d.StartSession();
      d.SetLanguage(CurrentLanguage());
      d.SetLight(100);
      d.SetLightDelays(r.TempoRetro(), r.TempoExtinc());
      d.AskIdent();
      d.SendFrame();
      i.Operation = 9;
      return;
    case 9:
      // Nothing else leads out of this step; the page waits here until an identification arrives.
      if (in.HasIdent) Identified(d, r, in.Ident);
      return;
    case 10:
      if (d.FileState() == kVUIFileDone) {
        SecTimerStart(timer_, kRestartWaitSecs);
        i.Operation = 11;
      } else if (d.FileState() == kVUIFileFailed) {
        // A failed transfer starts the session again without the pause.
        i.Operation = 0;
      }
      return;
    case 11:
      if (SecTimerDone(timer_)) i.Operation = 0;
      return;
    case 1:
    case 2:
    case 6: {
      r.SetAtHome(true);
      // Only operation 1 may turn into the screen view. A redraw after an alarm (2) and the return
      // from the login (6) draw the standard home.
      if (i.Operation == 1 && r.SVMode() && r.PageEnabled(59) && StartScreenViewHome(r)) return;
      VUINewScreen(d);
      // The zone covers the whole 320 by 240 screen, so a touch anywhere counts as a key.
      d.AddZone(kVUIZoneHome, kVUIZoneImage, 0, 0, 320, 240, -1, i.Operation == 6 ? -1 : 0, "");
      if (i.Operation != 6) d.DrawImage(3, 260, 10);
      d.SetColour(kBlue[0], kBlue[1], kBlue[2]);
      d.SetFont(2);
      VUIFitText(159, 220, 320, 2, r.MessHome(), d);
      d.SendFrame();
      i.Operation = 4;
      return;
    }
    case 4:
      // A cancelled login comes back to this page at operation 6.
      if (in.HasKey) GoTo(i, 52, 0, 51, 6);
      return;
    default:
      return;
  }
}

// The screen view at SVPath is the home page: nobody logged in, all rights.
bool TD2PageHome::StartScreenViewHome(TNodRessDolmec2& r) {
  TNod* folder = r.SViewFolder();
  // An empty path or one that leads to no screen view gives null. Page 60 is then opened with id
  // 0, not refused.
  TNod* view = folder != nullptr && !r.SVPath().empty()
                   ? folder->FindByPathOfClass(r.SVPath(), TNodSView::StaticClass())
                   : nullptr;
  // The cast is unchecked: it relies on the handler registered for page 60 being a
  // TD2PageSViewDisp. With no handler the caller goes on to draw the standard home.
  auto* display = static_cast<TD2PageSViewDisp*>(r.Page(60));
  if (display == nullptr) return false;
  display->Open(view != nullptr ? view->NodId() : 0, false, 0);
  r.SetLibraryConfirmed(false);
  // Logs in without a user, so D2User returns null from here on and the group checks below use the
  // level instead.
  r.LogInScreenViewHome();
  GoTo(r.MutableInstruction(), 60, -1, 59, 0);
  return true;
}

void TD2PageHome::Identified(TVUIDisplaySender& d, TNodRessDolmec2& r, const TVUIIdent& ident) {
  TD2Instruction& i = r.MutableInstruction();
  r.SetIdent(ident);
  // The terminal applications are the terminals' own software: the station
  // sends one only when an installer put it in the flash store (the manual
  // update). Without one an older terminal keeps its application and the
  // session goes on; the resource shows that it needs an update.
  r.SetNeedsUpdate(ident.Version < D2ReferenceVersion(ident.Model));
  // Only a matching mark confirms the library; after a transfer the confirmation comes with the
  // next identification.
  if (ident.ImageMark == kLibraryMark) {
    r.SetLibraryConfirmed(true);
    i.Operation = 1;
    return;
  }
  TBuffer package;
  if (!BuildTerminalPackage(package)) {
    i.Operation = 1;  // nothing to send: the home page without pictures
    return;
  }
  // The transfer runs on after this call; operation 10 follows its state.
  d.SendImageLibrary({package.Data(), package.Count()});
  i.Operation = 10;
}

// ---------------------------------------------------------------------------
// 52: login

void TD2PageLogin::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // Both the first opening and a redraw open the code entry again, empty.
  if (i.Operation == 0 || i.Operation == 2) {
    d.BeginFrame(0);
    d.SetLight(100);
    // The limit of six characters is the longest text D2CodeOfText accepts.
    d.OpenEntry(0, 6, "");
    d.SendFrame();
    i.Operation = 5;
    return;
  }
  if (i.Operation != 5 || !in.HasText) return;
  // Empty text means the entry was cancelled: the page returns to where it was opened from.
  if (in.Text.empty()) {
    GoTo(i, i.BackPage, i.BackOperation, 0, 0);
    return;
  }
  TNodUser* user = TNodDolmec2::UserOfCode(D2CodeOfText(in.Text));
  if (user == nullptr) {
    // An unknown code opens the entry again on the next pass.
    i.Operation = 0;
    return;
  }
  r.LogIn(user, user->Kind());
  r.SetAtHome(false);
  const TNodDolmec2* profile = TNodDolmec2::Of(user);
  // A user without a profile is treated like one whose home screen is 0 and lands on the main
  // menu.
  const int32_t home = profile != nullptr ? profile->HomeScreen() : 0;
  if (home == 0) {
    GoTo(i, 53, 0, 0, 0);
    return;
  }
  d.BeginFrame(0);
  d.SetBackColour(kBlue[0], kBlue[1], kBlue[2]);
  d.SendFrame();
  // Homes 1 and 2 open the journal, 2 at operation 19 for the ongoing events, and 3 opens the
  // state list. For example, home 3 with filter screen 2 opens page 57 filtered by the profile's
  // zone, and its back button leads to page 54, operation 15.
  if (home >= 1 && home <= 3) {
    // The list opens with the profile's filter; its back button leads to
    // the list of that kind on the selection page.
    const int16_t page = home == 3 ? 57 : 55;
    int16_t back_op = 0;
    if (TD2Page* target = r.Page(page)) {
      TD2Filter& f = target->Filter();
      // The filter belongs to the page, not to the user, so what an earlier user chose must go
      // first.
      f.Clear();
      if (profile->FilterScreen() == 1) {
        f.SetPath = profile->SetPath();
        back_op = 14;
      } else if (profile->FilterScreen() == 2) {
        f.ZonePath = profile->ZonePath();
        back_op = 15;
      } else if (profile->FilterScreen() == 3) {
        // The clamp keeps the number below 255, which the state list reads as no equipment filter.
        f.Equipment = uint8_t(std::clamp<int32_t>(profile->EquipID(), 0, 127));
        back_op = 17;
      }
    }
    GoTo(i, page, int16_t(home == 2 ? 19 : 0), 54, back_op);
  }
  else if (home == 4 && r.PageEnabled(59))
    GoTo(i, 59, 0, 53, 0);
  else
    GoTo(i, 53, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// 53: main menu

namespace {

// Whether the menu shows the button of a zone: 9 the journal, 10 the
// ongoing events, 11 the states, 12 the screen views.
bool MenuOffers(const TNodRessDolmec2& r, uint8_t zone) {
  // Drawing and key handling both ask this function, so a button that is not shown cannot be used
  // either. Other zones, such as 8, are not switched.
  switch (zone) {
    case 9: return r.PageEnabled(55);
    case 10: return r.PEnCours();
    case 11: return r.PageEnabled(57);
    case 12: return r.PageEnabled(59);
    default: return true;
  }
}

}  // namespace

void TD2PageMenu::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  if (i.Operation == 0 || i.Operation == 2) {
    // In screen view mode the menu is open only if access to it is granted. Otherwise the home
    // page starts again at operation 1, which tries the screen view.
    if (r.SVMode() && !r.SVAcces()) {
      GoTo(i, 51, 1, 0, 0);
      return;
    }
    VUINewScreen(d);
    d.MenuMark();
    d.SetBackColour(kBlue[0], kBlue[1], kBlue[2]);
    d.DrawImage(18, 0, 38);
    VUITitle(Text(kTextD2MainMenu), d);
    d.SetFont(1);
    d.SetColour(kPagesGrey[0], kPagesGrey[1], kPagesGrey[2]);
    if (r.UserLevel() > 1) VUIImageButton(5, 0, 40, 40, 84, -1, kVUIZoneImage, kVUIZoneBackKey, d);
    VUIImageButton(277, 0, 38, 38, 85, -1, kVUIZoneImage, 8, d);
    struct Button {
      uint8_t zone;
      int16_t x, dy, image, pressed;
      uint32_t label;
    };
    // The screen views take a second row; without them the one row sits
    // lower.
    const Button buttons[] = {{9, 25, 0, 90, 91, kTextD2Journal},
                              {10, 125, 0, 86, 87, kTextD2Ongoing},
                              {11, 225, 0, 88, 89, kTextD2States},
                              {12, 25, 90, 126, 127, kTextD2Smartview}};
    // With two rows the buttons start at 55 and 55 + 90 = 145; a single row starts at 105.
    const int16_t top = r.PageEnabled(59) ? 55 : 105;
    for (const Button& b : buttons) {
      if (!MenuOffers(r, b.zone)) continue;
      const int16_t y = int16_t(top + b.dy);
      VUIImageButton(b.x, y, 70, 70, b.image, b.pressed, kVUIZoneImage, b.zone, d);
      d.SetTextPos(int16_t(b.x + 35), int16_t(y + 82));
      d.TextCentred(Text(b.label));
    }
    d.SendFrame();
    i.Operation = 4;
    return;
  }
  if (i.Operation == 4 && in.HasKey) {
    // A button the menu does not show leads nowhere.
    if (in.Key >= 9 && in.Key <= 12 && !MenuOffers(r, in.Key)) return;
    switch (in.Key) {
      case kVUIZoneBackKey:
        d.BeginFrame(0);
        d.HandOver();
        d.SendFrame();
        // The terminal now has the screen. Operation 13 also keeps alarms from being drawn over
        // it, until activity brings the menu back.
        i.Operation = 13;
        break;
      case 8:
        GoTo(i, 51, 1, 0, 0);
        break;
      case 9:
        // Page 54 reads the back fields as its destination: here the journal, to be opened with
        // the filter chosen there. The next two cases name the ongoing events (55, operation 19)
        // and the state list (57) in the same way.
        GoTo(i, 54, 0, 55, 0);
        break;
      case 10:
        GoTo(i, 54, 0, 55, 19);
        break;
      case 11:
        GoTo(i, 54, 0, 57, 0);
        break;
      case 12:
        GoTo(i, 59, 0, 53, 0);
        break;
      default:
        break;
    }
    return;
  }
  if (i.Operation == 13 && in.Activity) {
    r.MarkActivity();
    // The handed-over screen no longer shows the menu, so it is drawn from the start.
    i.Operation = 0;
  }
}

// ---------------------------------------------------------------------------
// 57: states

TNodUser* D2User(TNodRessDolmec2& r) {
  // Returns null when nobody is logged in by path, as on the screen view home, or when the path no
  // longer leads to a user. The lookup is made on each call, so no pointer is kept to a user who
  // may be removed.
  if (r.UserPath().empty() || r.Root() == nullptr) return nullptr;
  return NodCast<TNodUser>(r.Root()->FindByPath(r.UserPath()));
}

bool D2MayView(TNodRessDolmec2& r, TNodRess& ress) {
  // One group in common is enough. A known user counts with his own view groups whatever the
  // level; without a user, level 4 sees all groups and a lower level sees nothing.
  TAttribSet groups, mine;
  ress.GetGroupSet(groups);
  if (TNodUser* user = D2User(r))
    user->GetViewGroups(mine);
  else if (r.UserLevel() >= 4)
    AttribSetFill(mine);
  else
    return false;
  return AttribSetOverlaps(groups, mine);
}

bool D2MayCommand(TNodRessDolmec2& r, TNodRess& ress) {
  // The level is checked before the groups: below 2 nothing can be commanded, even where the
  // user's groups match.
  if (r.UserLevel() < 2) return false;
  TAttribSet groups, mine;
  ress.GetGroupSet(groups);
  if (TNodUser* user = D2User(r))
    user->GetCmdGroups(mine);
  else
    AttribSetFill(mine);  // the screen-view home's level 4
  return AttribSetOverlaps(groups, mine);
}

namespace {

TNodUser* UserAt(TNodRessDolmec2& r) { return D2User(r); }

// The user's view groups; all groups without a user (the screen-view home).
void ViewGroups(TNodRessDolmec2& r, TAttribSet& out) {
  AttribSetClear(out);
  if (TNodUser* user = UserAt(r))
    user->GetViewGroups(out);
  else
    AttribSetFill(out);
}

}  // namespace

void TD2PageStates::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // Operation 0 starts at the first list page. The other drawing steps keep list_page_, so a
  // redraw or a return from a resource shows the same rows.
  switch (i.Operation) {
    case 0:
      list_page_ = 1;
      i.Operation = 1;
      [[fallthrough]];
    case 1:
    case 2:
    case 6:
    case 7:
      // Opening a resource gives the back fields to page 58. On the return they are restored from
      // saved_, so the list's own back button still leads to where the list was opened from.
      if (i.Operation == 7 && has_saved_) {
        i.BackPage = saved_.BackPage;
        i.BackOperation = saved_.BackOperation;
        has_saved_ = false;
      }
      Draw(d, r);
      i.Operation = 4;
      return;
    case 4:
      break;
    default:
      return;
  }
  if (!in.HasKey) return;
  if (in.Key == kVUIZoneHome) {
    GoTo(i, 53, 0, 0, 0);
  } else if (in.Key == kVUIZoneBackKey) {
    GoTo(i, i.BackPage, i.BackOperation, 57, 0);
  } else if (in.Key == kVUIZoneUp || in.Key == kVUIZoneDown) {
    // Going down has no upper limit here; Draw clamps the number once it knows how many resources
    // there are.
    list_page_ = in.Key == kVUIZoneUp ? std::max(1, list_page_ - 1) : list_page_ + 1;
    i.Operation = 7;
  } else if (in.Key >= 8 && in.Key <= 15 && !rows_[size_t(in.Key - 8)].empty()) {
    // Row zones are numbered from 8, so key 10 is the third row, rows_[2]. An empty path marks a
    // row with nothing in it, and its key is ignored.
    r.SetPanelPath(rows_[size_t(in.Key - 8)]);
    // Must come before GoTo, which overwrites the back fields being saved.
    saved_ = i;
    has_saved_ = true;
    GoTo(i, 58, 0, 57, 7);
  }
}

void TD2PageStates::Draw(TVUIDisplaySender& d, TNodRessDolmec2& r) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  std::unique_ptr<TObjList> list;
  std::string caption;
  if (folder != nullptr) {
    TRessSelection sel;
    sel.Root = folder;
    const TD2Filter& filter = Filter();
    if (TNod* top = r.Root(); top != nullptr) {
      // A set that is no longer found leaves the whole resource folder as the root of the
      // selection.
      if (TNod* set = filter.SetPath.empty() ? nullptr : top->FindByPath(filter.SetPath)) sel.Root = set;
      if (!filter.ZonePath.empty()) sel.ZoneNode = top->FindByPath(filter.ZonePath);
    }
    if (filter.Equipment != 255) sel.Equipment = filter.Equipment;
    // The list is limited to resources the current user may view, so the count and the pages below
    // already reflect his rights.
    ViewGroups(r, sel.Groups);
    folder->SelectRessources(list, sel);
    caption = D2FilterCaption(filter);
  }
  const int32_t count = list ? list->Count() : 0;
  // Rounds up to full pages of eight: 17 resources give (17 + 7) / 8 = 3. An empty list still has
  // one page.
  const int32_t pages = std::max<int32_t>(1, (count + 7) / 8);
  // Also corrects a page number left over from a longer list.
  list_page_ = std::clamp(list_page_, 1, pages);
  VUINewScreen(d);
  VUIPageHeader(Text(kTextD2States), caption, true, 19, d);
  d.SetColour(kPagesGrey[0], kPagesGrey[1], kPagesGrey[2]);
  if (list_page_ > 1)
    VUIImageButton(194, 60, 54, 28, kVUIImgScrollUp, kVUIImgScrollUpPressed, kVUIZoneScroll,
                   kVUIZoneUp, d);
  // The down button appears only if something follows: with 8 resources page 1 has none, with 9 it
  // has one.
  if (list_page_ * 8 < count)
    VUIImageButton(194, 194, 54, 28, kVUIImgScrollDown, kVUIImgScrollDownPressed, kVUIZoneScroll,
                   kVUIZoneDown, d);
  for (int o = 1; o <= 8; ++o) {
    // List positions start at 1: row 3 of page 2 is 1 * 8 + 3 = 11.
    const int32_t n = (list_page_ - 1) * 8 + o;
    auto* ress = n <= count ? NodCast<TNodRess>(static_cast<TNod*>(static_cast<TObject*>(list->Item(n))))
                            : nullptr;
    // The paths are kept because HandlePage gets only a row number and the selection is gone when
    // Draw returns. Unused rows are emptied, or a key could open a resource from the previous
    // page.
    rows_[size_t(o - 1)] = ress != nullptr ? ress->FullPath() : std::string();
    if (ress == nullptr) continue;
    const int16_t y = int16_t(25 * o + 17);
    // Zone o + 7 gives the rows the keys 8 to 15 that HandlePage expects.
    VUITextRow(0, y, 100, 25, 13, 13, ress->GetCaption(), 179, uint8_t(o + 7), 8, -1, kVUIZoneRow, d);
    d.SetFont(1);
    d.SetTextPos(181, int16_t(25 * o + 30));
    d.TextCut(319, ress->StatusValueText());
  }
  d.SendFrame();
}

// ---------------------------------------------------------------------------
// 58: one resource and its panel

void TD2PageRess::HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) {
  TD2Instruction& i = r.MutableInstruction();
  // The resource is looked up by path on each pass, because it may have been removed while its
  // panel was open. The page then goes to the state list.
  auto* ress = r.Root() != nullptr ? NodCast<TNodRess>(r.Root()->FindByPath(r.PanelPath())) : nullptr;
  if (ress == nullptr) {
    GoTo(i, 57, 7, i.BackPage, i.BackOperation);
    return;
  }
  if (i.Operation == 0 || i.Operation == 2 || i.Operation == 6) {
    // A fresh step forgets the text, key and inner step of the resource shown before.
    step_ = TTerminalStep{};
    step_.User = UserAt(r);
    TAttribSet mine, groups;
    ress->GetGroupSet(groups);
    if (step_.User != nullptr) step_.User->GetCmdGroups(mine);
    // Commands need level 2 and at least one group shared by the user and the resource.
    step_.MayCommand = r.UserLevel() >= 2 && AttribSetOverlaps(groups, mine);
    step_.Step = kTermStepOpen;
    RunPanel(d, r, *ress);
    return;
  }
  if (i.Operation == 4 && in.HasKey) {
    if (in.Key == kVUIZoneHome) {
      GoTo(i, 53, 0, 0, 0);
      return;
    }
    // BackStep 0 means the panel is at its outermost step, so Back leaves the page. With another
    // value Back stays in the panel and runs that step.
    if (in.Key == kVUIZoneBackKey && step_.BackStep == 0) {
      GoTo(i, i.BackPage, i.BackOperation, 57, 1);
      return;
    }
    if (in.Key == kVUIZoneBackKey) {
      step_.Step = step_.BackStep;
    } else {
      step_.Step = kTermStepWaitKey;
      step_.Key = in.Key;
    }
    RunPanel(d, r, *ress);
    return;
  }
  if (i.Operation == 5 && in.HasText) {
    step_.Step = kTermStepText;
    step_.Text = in.Text;
    RunPanel(d, r, *ress);
  }
}

void TD2PageRess::RunPanel(TVUIDisplaySender& d, TNodRessDolmec2& r, TNodRess& ress) {
  // Noted before the panel runs, because the panel changes step_.Step.
  const bool opening = step_.Step == kTermStepOpen;
  TVUIFrameDisplay display(d);
  // The panel runs until it waits for a key or a text. It gets this call and at most four more, so
  // a panel that never settles cannot hold up the terminal.
  ress.TerminalPageStep(step_, display);
  for (int guard = 0; guard < 4 && step_.Step != kTermStepWaitKey && step_.Step != kTermStepText;
       ++guard)
    ress.TerminalPageStep(step_, display);
  // A resource without a panel of its own shows its caption and state.
  if (opening && display.FramesSent() == 0 && step_.Step != kTermStepText) DrawPlain(d, ress);
  TD2Instruction& i = r.MutableInstruction();
  // Operation 5 takes text and 4 takes keys, so input of the other sort is ignored.
  i.Operation = step_.Step == kTermStepText ? 5 : 4;
  // The key has been used; a later step must not see it again.
  step_.Key = 0;
}

// Uses only the caption and the state text, which the state list also shows, so it works without
// any panel code in the resource.
void TD2PageRess::DrawPlain(TVUIDisplaySender& d, TNodRess& ress) {
  VUINewScreen(d);
  VUITitleBarClear(d);
  VUIPageHeader(Text(kTextD2Resource), "", false, 116, d);
  d.SetColour(kPagesGrey[0], kPagesGrey[1], kPagesGrey[2]);
  d.SetFont(1);
  d.SetTextPos(2, 56);
  d.TextCut(319, std::string(Text(kTextD2Caption2)) + " : " + ress.GetCaption());
  d.SetTextPos(2, 81);
  d.TextCut(319, std::string(Text(kTextD2States)) + " : " + ress.StatusValueText());
  d.SendFrame();
}
