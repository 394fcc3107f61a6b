// The pages of the graph preparations and of their tracks: the edit page
// with its track grid (THTMLGridGrphTrack), the track rows and the graph
// page (argument 7).
#include <memory>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "trends/graphs/graph_edit_rights.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/graph_texts.h"
#include "trends/graphs/trend_graph.h"
#include "trends/traces/trace_blocks.h"
#include "web/controls/grid.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kTextView = 11916;
constexpr uint32_t kTextBackColour = 72481;
constexpr uint32_t kTextScale = 304746;
constexpr uint32_t kTextTextSize = 304858;
constexpr uint32_t kTextGraphAutoRefresh = 72175;
constexpr uint32_t kTextItems = 6506;
constexpr uint32_t kTextUnit = 12262;
constexpr uint32_t kTextColor = 14549;
constexpr uint32_t kTextThickness = 305092;
constexpr uint32_t kTextMaximum = 14439;
constexpr uint32_t kTextMinimum = 14470;
constexpr uint32_t kTextThreshold = 14010;
constexpr uint32_t kTextStep = 44994;
constexpr uint32_t kTextTimeLag = 305358;
constexpr uint32_t kTextRepresentation = 5312;
constexpr uint32_t kTextDigital = 9897;
constexpr uint32_t kTextAnalogic = 9932;
constexpr uint32_t kTextAddHistory = 305440;
constexpr uint32_t kTextAddThreshold = 305515;
constexpr uint32_t kTextAddGrid = 305586;
// The pickers' branch flag of the trace blocks and of the resources.
constexpr uint32_t kPickTraces = 0x8 | 0x1;
// These sizes are for the window that the edit page opens; the graph drawn inside has its own,
// smaller size in WriteGraphPage.
constexpr int32_t kGraphPageWidth = 1040;
constexpr int32_t kGraphPageHeight = 768;

// Moves and copies come by links that carry the session's token; a deletion
// and an added track only from a posted form with it.
bool MayActByLink(const THTMLBuffer& page, const TNod& node) {
  return MayChange(page, node) && page_access::IsGenuineLink(page);
}

bool MayPost(THTMLBuffer& page, const TNod& node) {
  return MayChange(page, node) && page_access::IsGenuinePost(page);
}

// The select of a period-kind or render-kind property, named by its path.
void WriteKindSelect(THTMLBuffer& page, TNod* prop, int first, int last,
                     std::string (*caption)(int)) {
  if (prop == nullptr) return;
  const int32_t current = prop->AsLong();
  page.BeginSelect(1, 0, !page.CanEdit, {}, false, prop->FullPath());
  // The last value is included, so callers pass the highest kind and not the count. Kinds with an
  // empty caption are left out, and a current value outside the listed ones marks no option as
  // selected.
  for (int k = first; k <= last; ++k)
    if (!caption(k).empty()) page.WriteOption(IntToText(k), caption(k), {}, k == current);
  page.EndSelect();
}

// The empty result for other kinds is what makes WriteKindSelect skip them.
std::string RenderKindCaption(int k) {
  if (k == kTrackDigital) return Lang(kTextDigital);
  if (k == kTrackAnalog) return Lang(kTextAnalogic);
  return {};
}

// The tracks of a preparation.
class THTMLGridGrphTrack : public THTMLGrid {
 public:
  explicit THTMLGridGrphTrack(THTMLBuffer* page, TNodGrphPrep* prep)
      : THTMLGrid(page, prep, nullptr, 10, true, 0, 0), prep_(prep) {
    // Decides only what the grid shows. Whether a change is carried out is tested again in
    // ApplyActions, against the preparation itself.
    managed_ = page != nullptr && page->UserLevel >= 3;
    if (managed_) {
      // WriteRow must produce its cells in the order of these columns: moves and legend first,
      // then minimum, maximum, colour, duplicate and delete.
      AddColumn(-3, 0, {}, false, false, 1);
      AddColumn(-2, 0, {}, false, false, 2);
      AddColumn(0, 1, Lang(kTextLegend), false, false, 3);
      AddColumn(-3, 1, Lang(kTextMinimum), false, false, 4);
      AddColumn(-3, 1, Lang(kTextMaximum), false, false, 5);
      AddColumn(-3, 2, Lang(kTextColor), false, false, 6);
      AddColumn(-3, 0, {}, false, false, 7);
      AddColumn(-3, 0, {}, false, false, 8);
    } else {
      AddColumn(-1, 0, {}, false, false, 1);
      AddColumn(0, 1, Lang(kTextLegend), false, false, 2);
    }
  }

  void Fill() override {
    // Rows follow child order, which is also the drawing order. Only tracks are added, and the
    // cast in WriteRow relies on that.
    for (TNod* c = prep_->FirstChild(); c != nullptr; c = c->NextSibling())
      if (c->IsA(TNodGrphTrack::StaticClass())) AddRow(c);
  }

  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)pos, (void)flag;
    auto* track = static_cast<TNodGrphTrack*>(row);
    THTMLBuffer* page = Buffer();
    WriteRowStart();
    if (!managed_) {
      // Argument 1 is the track's own page, which TNodGrphTrack::HtmlPage turns into the
      // preparation's page with this track open.
      page->WriteToolLinkCell(track, 1, {}, track->IconID(), 0, {});
      page->WriteMarkup("<td>");
      page->WriteText(track->GetCaption());
      page->WriteMarkup("</td></tr>");
      return;
    }
    {
      // Moving changes the preparation: the links carry the session's token.
      const page_access::TTokenInQuery token(*page);
      HtmlNodRowCells(*page, 0, 0, track, false, {}, 1, -1, kPrepArgTrackDown, kPrepArgTrackUp,
                      prep_, {});
    }
    page->WriteMarkup("<td>");
    page->WriteText(FloatToTextTrim(track->Minimum()));
    page->WriteMarkup("</td><td>");
    page->WriteText(FloatToTextTrim(track->Maximum()));
    // The stored text is turned into a number and written out again, so the style gets a colour
    // and not the raw text. The fallback is 0 here, whereas the graph falls back to light grey.
    page->WriteMarkup("</td><td style=\"background-color:" +
                      HtmlAttrEscapeRaw(ColorToText(ColorFromText(track->Color(), 0))) +
                      ";\"></td>");
    // The link goes to the preparation and names the track in ITEM, because ApplyActions reads the
    // track to act on from there.
    page->WriteToolLinkCell(prep_, kPrepArgTrackDuplicate, {}, kPicDuplicate, kTextDuplicate,
                            QueryPair("ITEM", track->WebPath()) + page_access::LinkToken(*page));
    page->WriteDeleteCell(track);
    page->WriteMarkup("</tr>");
  }

  void WriteFooterRow() override {
    THTMLBuffer* page = Buffer();
    if (!managed_ || page == nullptr) return;
    // The span only has to exceed the eight columns of the managed grid.
    page->WriteMarkup("<tr><TD ColSpan=100>");
    page->BeginButtonBar();
    page->WriteSubmitButton(kPrepButtonAddHistory, kTextAddHistory);
    page->WriteSubmitButton(kPrepButtonAddThreshold, kTextAddThreshold);
    page->WriteSubmitButton(kPrepButtonAddGrid, kTextAddGrid);
    page->EndButtonBar();
    page->WriteMarkup("</td></tr>");
  }

 private:
  TNodGrphPrep* prep_;
  bool managed_ = false;
};

// The quotes close around the escaped address so that the browser adds its own sizes: with an
// empty extra and a body of 1000 by 700 the query becomes GrWidth=1000&GrHeight=700. A non-empty
// extra must end with "&".
std::string RefreshSizeScript(const THTMLBuffer& page, std::string_view extra) {
  return "var MyWidth=document.body.offsetWidth;var MyHeight=document.body.offsetHeight; "
         "VUMO.H.setUrl(document,'" +
         JSEscapeUrl(AddSessionPrefix(page, page.RequestPath) + "?" + std::string(extra) +
                     "GrWidth=") +
         "'+MyWidth+'&GrHeight='+MyHeight);";
}

}  // namespace

// ---------------------------------------------------------------------------
// The preparation's page

bool TNodGrphPrep::ApplyActions(THTMLBuffer& page) {
  TNodGrphTrack* item = NodCast<TNodGrphTrack>(page.ItemNod(TNodGrphTrack::StaticClass()));
  // The parent test matters because the rights are checked on this preparation: a track of another
  // preparation named in ITEM is ignored.
  if (item != nullptr && item->Parent() == this && page.Arg >= kPrepArgTrackUp &&
      page.Arg <= kPrepArgTrackDuplicate) {
    switch (page.Arg) {
      case kPrepArgTrackUp:
        if (MayActByLink(page, *this)) item->MoveAmongSiblings(1);
        break;
      case kPrepArgTrackDown:
        if (MayActByLink(page, *this)) item->MoveAmongSiblings(2);
        break;
      case kPrepArgTrackDelete:
        if (MayPost(page, *this)) item->DeleteLater(true);
        // Cleared even when the deletion was refused, so that this track is not written back to
        // ITEM below.
        item = nullptr;
        break;
      case kPrepArgTrackDuplicate:
        if (MayActByLink(page, *this)) {
          // The caption falls back to the node name, so the copy always has a text: "Boiler" gives
          // "Boiler+". The node name is made separately from the prefix and is unique among the
          // children. If no copy is made, item still points to the original.
          const std::string caption = item->GetCaption();
          if (TNod* copy = item->Duplicate(UniqueChildName(item->NamePrefix()))) {
            copy->SetText(caption + "+");
            copy->MoveAfter(item);
            item = NodCast<TNodGrphTrack>(copy);
          }
        }
        break;
    }
    if (item != nullptr) page.SetQueryParamNod("ITEM", item);
    // Back to the edit page, also after a refused action. HtmlPage and the form read the argument
    // later and would otherwise still see the action's number.
    page.Arg = 0;
  }
  const uint8_t button = page.LastCommand();
  const TNodClass* added = nullptr;
  std::string_view prefix;
  switch (button) {
    // The prefixes repeat what NamePrefix() returns, since there is no track yet to ask. Keep the
    // two in step.
    case kPrepButtonAddHistory: added = &TNodGrphTrackTrace::StaticClass(), prefix = "TRKT"; break;
    case kPrepButtonAddThreshold: added = &TNodGrphTrackSeuil::StaticClass(), prefix = "TRKS"; break;
    case kPrepButtonAddGrid: added = &TNodGrphTrackGrid::StaticClass(), prefix = "TRKG"; break;
    case kPrepButtonBack:
      // The redirect is the whole answer, so false tells HtmlPage to write nothing more.
      page.WriteRedirectBack(Parent(), 3, {});
      return false;
    default: break;
  }
  if (added != nullptr && MayPost(page, *this)) {
    // The new track goes into ITEM so that the edit page opens it at once. Without the right or a
    // genuine post nothing is added and the page is shown as usual.
    if (TNod* track = AddChild(*added, UniqueTreeName(prefix, 0, false, *added), true))
      page.SetQueryParamNod("ITEM", track);
  }
  // Output gathered so far is dropped before the page begins, and once more after DropNod in case
  // that call wrote something. The qualified name picks the TBuffer version of Clear.
  page.TBuffer::Clear();
  page.DropNod(nullptr);
  page.TBuffer::Clear();
  return true;
}

void TNodGrphPrep::WriteForm(THTMLBuffer& page, uint64_t actions) {
  page.BeginForm(Lang(kTextCustomGraph) + " \"" + GetCaption() + "\"", IconID(), false, true,
                 actions, page.Arg, this);
}

void TNodGrphPrep::HtmlPage(THTMLBuffer& page) {
  // Actions run first, so the page shows the tree after the change, and the argument tested next
  // is the one they leave behind.
  if (!ApplyActions(page)) return;
  if (page.Arg == kPrepArgGraph) {
    WriteGraphPage(page);
    return;
  }
  WriteEditPage(page);
}

void TNodGrphPrep::WriteEditPage(THTMLBuffer& page) {
  page.AddTitleButton(IconID(), Lang(kTextView),
                      page.WindowOpenScript(this, kPrepArgGraph, true, kGraphPageHeight,
                                            kGraphPageWidth, GetCaption(), {}));
  WriteForm(page, ActionBit(kActionRefresh) | ActionBit(kActionEnable) | ActionBit(kActionBack));
  // The property rows below pass only an index, and index 1 is the label here but the unit in a
  // track. PageNode says whose property is meant.
  page.PageNode = this;
  page.WriteMarkup("<table width=\"100%\"><tr><td valign=top colspan=4>");
  page.BeginTitledFrame(kTextCustomGraph, kPicCustomGraph);
  page.WritePropInputRowId(kTextLegend, kPropLabel, 40);
  page.WriteColorPickerId(kPropBackColor, kTextBackColour, true, true, 1, true);
  page.BeginLabelRow(Lang(kTextScale), 0);
  WriteKindSelect(page, PropertyNode(kPropScale), 0, kPeriodKindCount - 1, &PeriodCaption);
  page.EndLabelRow();
  page.WritePropInputRowId(kTextTextSize, kPropFontSize, 4);
  page.WritePropInputRowId(kTextGraphAutoRefresh, kPropRefresh, 4);
  page.EndTitledFrame();
  page.WriteMarkup("</td></tr><tr><td valign=top>");
  page.WriteMarkup("<br>");
  page.BeginCaptionBox(Lang(kTextItems), kPicCustomGraph);
  page.WriteMarkup("<td colspan=\"2\">");
  {
    auto grid = std::make_unique<THTMLGridGrphTrack>(&page, this);
    grid->Prepare();
    grid->WriteFilterBar();
    grid->Render();
  }
  page.WriteMarkup("</td><td></td></tr></table></td>");
  // Read again because ApplyActions may have put a copied or added track there. The parent is
  // tested again too, since ITEM can also come with a request that carries no action.
  auto* open = NodCast<TNodGrphTrack>(page.ItemNod(TNodGrphTrack::StaticClass()));
  if (open != nullptr && open->Parent() == this) {
    // Must not be 1 when the track's page is called: with 1 the track would call the preparation's
    // page again instead of writing its rows.
    page.Arg = kPrepArgTrackOpen;
    page.WriteMarkup("<td valign=top align=left>");
    page.BeginCaptionBox(open->GetCaption(), open->IconID());
    page.WriteMarkup("<td colspan=\"2\">");
    page.BeginFormTable(200, 23);
    open->HtmlPage(page);
    // The track's rows switched the page to the track; what follows belongs to the preparation
    // again.
    page.PageNode = this;
    page.EndTable();
    page.WriteMarkup("</td><td></td></tr></table>");
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr></table>");
}

void TNodGrphPrep::WriteGraphPage(THTMLBuffer& page) {
  page.TBuffer::Clear();
  page.SetCompact();
  // Zero or less leaves the page without automatic refresh. The field is an int8_t, so at most 127
  // reaches the cast and nothing wraps.
  if (refresh_ > 0) page.RefreshSecs = uint16_t(refresh_);
  page.Action8Script = RefreshSizeScript(page, {});
  WriteForm(page, ActionBit(kActionRefresh));
  page.WriteMarkup("<div style=\"position: absolute; left: 0px; top: 25px;\">");
  // Height comes before width in this call: the graph is 1000 wide and 650 high. The preparation
  // is both the node and the source of the tracks, and there is no actor context.
  RenderGraph(page, this, nullptr, this, true, true, 650, 1000);
  page.WriteMarkup("</div>");
}

// ---------------------------------------------------------------------------
// The track rows

void TNodGrphTrack::HtmlPage(THTMLBuffer& page) {
  // Nil when the parent is not a preparation; the track then writes its rows directly, even for
  // argument 1.
  TNodGrphPrep* prep = Prep();
  if (page.Arg == 1 && prep != nullptr) {
    // The track's own URL opens its preparation with the track open.
    page.SetQueryParamNod("ITEM", this);
    page.Arg = 0;
    // Form and page are both handed to the preparation before its page is written, and nothing of
    // the track's own is added afterwards.
    page.FormNode = prep;
    page.PageNode = prep;
    prep->HtmlPage(page);
    return;
  }
  // Kept and put back because the caller goes on writing its own page after these rows.
  TNod* saved = page.PageNode;
  page.PageNode = this;
  page.BeginLabelRow(Lang(kTextLegend), 0);
  // The label is the track node's own value and not one of its numbered properties, hence the
  // different call.
  page.WriteNodValue(this, page.CanEdit, 30);
  page.EndLabelRow();
  page.WritePropInputRowId(kTextUnit, kPropUnit, 15);
  page.WriteColorPickerId(kPropColor, kTextColor, true, true, 1, true);
  page.WritePropInputRowId(kTextThickness, kPropThickness, 4);
  page.WritePropInputRowId(kTextMaximum, kPropMaximum, 10);
  page.WritePropInputRowId(kTextMinimum, kPropMinimum, 10);
  WriteOwnRows(page);
  page.PageNode = saved;
  page.Arg = 1;
}

// The threshold and the grid step are the same property 6; only the row's label differs.
void TNodGrphTrackSeuil::WriteOwnRows(THTMLBuffer& page) {
  page.WritePropInputRowId(kTextThreshold, kPropValue, 10);
}

void TNodGrphTrackGrid::WriteOwnRows(THTMLBuffer& page) {
  page.WritePropInputRowId(kTextStep, kPropValue, 10);
}

void TNodGrphTrackTrace::WriteOwnRows(THTMLBuffer& page) {
  page.WritePropSecondsRowId(kTextTimeLag, kPropOffset);
  page.WritePickerPropRowId(kTextHistories, kPropTracePath, kPicHistory, kPickTraces, 40);
  TNod* alias = PropertyNode(kPropTracePath);
  // Tests the path's text and not Block(), so the choice of representation appears as soon as a
  // path is entered, even if it leads to no block.
  if (alias != nullptr && !alias->AsText().empty()) {
    page.BeginLabelRow(Lang(kTextRepresentation), 0);
    // The range runs from digital to analog, and RenderKindCaption drops anything that might lie
    // between them.
    WriteKindSelect(page, PropertyNode(kPropRenderKind), kTrackDigital, kTrackAnalog,
                    &RenderKindCaption);
    page.EndLabelRow();
  }
}
