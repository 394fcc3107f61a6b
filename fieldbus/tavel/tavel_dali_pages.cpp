// The DALI module's pages: the "Réseau DALI" tab with the read-only ballast
// grid, and the pages of their own (1041 the ballasts in a larger window,
// 1042 the ballasts to edit, 1043 the sectors, 1044 a wink toggle then
// 1042, 1045 a rebuild then 1042).
//
// Every change (addresses, search, rebuild, wink, sectors, deletes) is
// taken only from a genuine post (the toolkit's one check) by a user of
// level 3 or more: commissioning the bus is an installer's work, and the
// page offers its editors from that level only. A rebuild takes every
// address away, so it is a confirmed post, never a link.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_dali_grids.h"
#include "fieldbus/tavel/tavel_dali_nodes.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSectionDali = 11;
// HtmlPage accepts the range from kPageList to kPageRebuild, so these five numbers must stay
// contiguous, with those two at the ends.
constexpr int32_t kPageList = 1041;
constexpr int32_t kPageEdit = 1042;
constexpr int32_t kPageSectors = 1043;
constexpr int32_t kPageWink = 1044;
constexpr int32_t kPageRebuild = 1045;
constexpr uint8_t kEditorLevel = 3;
constexpr uint32_t kPictureEdit = 3533445;  // the pencil of the resource pages' editors

int32_t WindowWidth(const TNodRessTAVELDali& m) {
  // 16 ballasts give 470 and 17 give 910.
  return m.BallastCount() > 16 ? 910 : 470;
}

// The toolkit's check of the post, and the commissioning level on top.
bool EditorPost(THTMLBuffer& page, TNodRessTAVELDali& m) {
  return page.Method == kHttpPost && page.UserLevel >= kEditorLevel &&
         page_access::MayPostChange(page, m);
}

// Walks the tree under top, top included, and returns null when no node has the id. The choice of
// top limits which nodes a posted id can reach.
TNod* NodById(TNod* top, int32_t id) {
  for (TNod* n = top; n != nullptr; n = n->NextInTree(top, false)) {
    if (n->NodId() == id) return n;
  }
  return nullptr;
}

}  // namespace

void TNodRessTAVELDali::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVEL::HtmlPageTabs(page);
  page.Html.WriteTabId(kTextDaliNetwork, this, kSectionDali, 0, {});
}

void TNodRessTAVELDali::HtmlToolButtons(TRessPage& page) {
  if (page.Section() == kSectionDali) {
    page.Html.AddTitleWindowButton(IconID(), kTextDaliBigWindow, 800, WindowWidth(*this),
                                   "DaliListBallast", this, kPageList);
    // This only hides the button; HtmlPage tests the level again when the window is opened or
    // posted.
    if (page.UserLevel() >= kEditorLevel) {
      page.Html.AddTitleWindowButton(kPictureEdit, kTextDaliEdit, 1200, WindowWidth(*this),
                                     "DaliEditBallast", this, kPageEdit);
    }
  }
  TNodRessTAVEL::HtmlToolButtons(page);
}

void TNodRessTAVELDali::HtmlPageSection(TRessPage& page) {
  TNodRessTAVEL::HtmlPageSection(page);
  if (page.Section() != kSectionDali) return;
  // Neither editable nor in a window, so this grid shows 9 rows per page.
  THTMLGridDaliBallastList grid(&page.Html, this, nullptr, false, false);
  grid.Prepare();
  grid.Render();
}

// ---- The posts ----------------------------------------------------------------

void TNodRessTAVELDali::PostAddress(TNodDaliBallastBase& ballast, std::string_view text) {
  // The form posts every row shown, including the old address of a ballast that was just swapped.
  // With A at 3 and B at 7, entering 7 for A posts 7 for both. A's field swaps them, leaving B at
  // 3; without the mark, B's own field would then swap them back.
  if (ballast.ChangedMark()) return;
  const int value = std::atoi(std::string(text).c_str());
  // Accepts 0 to 63 and 255; 64 is refused. The test for empty text matters because atoi would
  // turn a cleared field into 0, a valid address.
  if (text.empty() || (value < 0 || (value > kDaliAddressMax && value != kDaliNoAddress))) return;
  const auto address = static_cast<uint8_t>(value);
  // Rows the user left alone end here, without a mark or a recount.
  if (address == ballast.Address()) return;
  // 255 can belong to many ballasts, so taking it never causes an exchange.
  TNodDaliBallastBase* other = address != kDaliNoAddress ? BallastByAddress(address) : nullptr;
  if (other != nullptr) {
    // The two exchange their addresses, sectors and physical minimums.
    const std::string sector = ballast.SectorPath();
    // Saved before the ballast takes over the other's values. Sector and minimum thus stay with
    // the address: whichever ballast ends up at 7 has the sector and minimum that 7 had.
    const uint8_t minimum = ballast.PhysicalMinimum();
    // Must come before the ballast's own SetAddress below, as it hands over the old address.
    other->SetAddress(ballast.Address());
    ballast.SetSectorPath(other->SectorPath());
    ballast.SetPhysicalMinimum(other->PhysicalMinimum());
    other->SetSectorPath(sector);
    other->SetPhysicalMinimum(minimum);
    other->SetChangedMark(true);
  }
  ballast.SetAddress(address);
  ballast.SetChangedMark(true);
  recount_ = true;
}

// Reads the post from its start and handles one command after another. Address fields are told
// apart by kCmdFieldKey; the rest are buttons, whose value is a node id for wink and delete.
// HtmlPage passes only kPageSectors or kPageEdit as arg.
void TNodRessTAVELDali::TakePost(THTMLBuffer& page, int32_t arg) {
  std::string value;
  uint8_t code = 0;
  page.Seek(0);
  while (page.NextCommand(value, 255, code)) {
    const int32_t id = std::atoi(value.c_str());
    if (code == kCmdFieldKey && arg == kPageEdit) {
      // Reverses DaliNodeIdKey: 123 and 4567 give 1234567. The search starts at the ballast
      // folder, so an id from elsewhere in the tree changes nothing.
      const int32_t node_id = page.FieldCodeA * 10000 + page.FieldCodeB;
      if (auto* b = NodCast<TNodDaliBallastBase>(NodById(BallastFolder(), node_id))) {
        PostAddress(*b, value);
      }
      continue;
    }
    switch (code) {
      case kDaliButtonStop:
        // The two pages share this button code, so arg decides whether it adds a sector or stops
        // the search.
        if (arg == kPageSectors) {
          AddSector();
        } else {
          StopSearch();
        }
        break;
      case kDaliButtonSearch:
        // One code both starts and stops; HtmlPage picks the caption from the same flag.
        if (search_in_progress_) {
          StopSearch();
        } else {
          StartSearch(false);
        }
        break;
      case kDaliButtonAddBallast:
        // HtmlPage hides the button at the limit, but the post may come from a page drawn earlier,
        // so the count is tested again. The new ballast has no address until one is entered.
        if (BallastCount() < static_cast<int32_t>(kDaliBallastsMax)) AddBallast(kDaliNoAddress);
        break;
      case kDaliButtonRebuild:
        Rebuild();
        break;
      case kDaliButtonWink:
        if (auto* b = NodCast<TNodDaliBallastBase>(NodById(BallastFolder(), id))) b->ToggleWink();
        break;
      case kDaliButtonDelete:
        // Ballasts are looked up in their folder first. Failing that, the id must name a sector
        // directly under this module, as the search from the module itself also reaches deeper
        // nodes.
        if (auto* b = NodCast<TNodDaliBallastBase>(NodById(BallastFolder(), id))) {
          if (!b->Winking()) BallastFolder()->DeleteChild(b);
          recount_ = true;
        } else if (auto* s = NodCast<TNodDaliSectorBase>(NodById(this, id));
                   s != nullptr && s->Parent() == this) {
          DeleteChild(s);
        }
        break;
      default:
        break;
    }
  }
}

// ---- The pages of their own ---------------------------------------------------

void TNodRessTAVELDali::HtmlPage(THTMLBuffer& page) {
  int32_t arg = page.Arg;
  if (arg < kPageList || arg > kPageRebuild) {
    TNodRessTAVEL::HtmlPage(page);
    return;
  }
  if (!page_access::MayView(page, *this)) {
    page.Clear();
    return;
  }
  // The post is taken before anything is drawn, so the counts, buttons and grid below show its
  // effect.
  if (arg != kPageList && EditorPost(page, *this)) TakePost(page, arg == kPageSectors ? arg : kPageEdit);
  // Wink and rebuild only name actions and have no page to draw. Opened without an accepted post,
  // they change nothing and lead to the edit page.
  if (arg == kPageWink || arg == kPageRebuild) arg = kPageEdit;
  const bool editor = page.UserLevel >= kEditorLevel && page_access::MayChange(page, *this);
  // A user who may view but not edit gets the read-only list, so beyond this point any page other
  // than the list implies an editor.
  if (arg != kPageList && !editor) arg = kPageList;
  page.Clear();
  page.Arg = arg;
  // Redraws every 2 seconds so that the list follows a running search.
  if (arg == kPageEdit && search_in_progress_) page.RefreshSecs = 2;
  page.BeginFormPage(Lang(kTextDaliNetwork), IconID(), false, true, 0, 0, 0, arg, this);
  if (arg != kPageList) {
    page.BeginTabBar();
    page.WriteTab(Lang(kTextDaliBallasts) + " (" + std::to_string(BallastCount()) + ")", this,
                  kPageEdit, 0, {});
    page.WriteTab(Lang(kTextDaliSectors) + " (" + std::to_string(SectorCount()) + ")", this,
                  kPageSectors, 0, {});
    page.EndTabBar();
  }
  if (arg == kPageSectors) {
    {
      // Gone before the page ends (the page frees only the grids it owns).
      THTMLGridDaliEditSector grid(&page, this, SectorCount());
      grid.Prepare();
      grid.Render();
    }
    // TakePost has no case for this code: the button serves to submit the form, and the fields in
    // it do the work.
    page.WriteSubmitButtonStr(kDaliButtonApply, Lang(kTextDaliApply), {}, 120, 1);
    if (static_cast<size_t>(SectorCount()) < kDaliSectorsMax) {
      page.WriteSubmitButtonStr(kDaliButtonStop, Lang(kTextDaliAddSector), {}, 200, 1);
    }
    page.EndPage();
    return;
  }
  {
    // Serves both the list and the edit page; as a window it shows 32 rows per page in either
    // case.
    THTMLGridDaliBallastList grid(&page, this, nullptr, arg == kPageEdit, true);
    grid.Prepare();
    grid.Render();
  }
  if (arg == kPageEdit) {
    page.WriteMarkup("<p class=\"dali-buttons\">");
    page.WriteSubmitButtonStr(kDaliButtonApply, Lang(kTextDaliApply), {}, 120, 1);
    if (search_in_progress_) {
      // A rebuild is ended with the plain stop code, an ordinary search with the code that toggles
      // it.
      page.WriteSubmitButtonStr(readdress_ ? kDaliButtonStop : kDaliButtonSearch,
                                Lang(readdress_ ? kTextDaliStopRebuild : kTextDaliStopSearch), {},
                                300, 1);
    } else if (Connected() && wink_address_ == kDaliNoAddress) {
      // Rebuild and search are offered only on a connected bus with no wink under way.
      page.WriteSubmitButtonStr(kDaliButtonRebuild, Lang(kTextDaliRebuild),
                                Lang(kTextDaliRebuildWarning) + " !", 250, 1);
      page.WriteSubmitButtonStr(kDaliButtonSearch, Lang(kTextDaliSearch), {}, 300, 1);
    }
    if (BallastCount() < static_cast<int32_t>(kDaliBallastsMax)) {
      page.WriteSubmitButtonStr(kDaliButtonAddBallast, Lang(kTextDaliAddBallast), {}, 200, 1);
    }
    page.WriteMarkup("</p>");
  }
  page.EndPage();
}
