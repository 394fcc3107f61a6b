/*
 * Writes the sections of a resource's page as table rows into the page buffer and answers the
 * posts that act on them. BaseSection chooses a section method from the request's numeric
 * argument, and parts that vary by resource go through the resource's own Html methods, which get
 * this writer. Content of higher layers comes from the registered hooks, whose pointers are tested
 * for null before use. The right to edit is held both in the writer and in Html.CanEdit: the
 * constructor saves the buffer's value, the destructor restores it, and methods that change it for
 * a few rows put it back.
 */
#include "resources/pages/ress_page_writer.h"

#include <algorithm>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "resources/pages/ress_child_grid.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_info.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/gui/gui_node.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/journal_grid.h"
#include "web/pages/pin_rows.h"
#include "web/pages/zone_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kTitleWidth = 64;
constexpr int32_t kUrlWidth = 80;
constexpr int32_t kNotesCols = 40;
constexpr int32_t kNotesRows = 8;
constexpr int32_t kMatrixRows = 10;
constexpr int16_t kTagWindowWidth = 700;
constexpr int16_t kTagWindowHeight = 300;
constexpr int32_t kTagButtonWidth = 150;
constexpr int16_t kBigDiagramWidth = 600;
constexpr int16_t kBigDiagramHeight = 950;

// Callers here test the result for null and leave the row out when the node lacks the property.
TNod* Prop(TNod& node, int32_t n) { return node.PropertyNode(n); }

// "value=caption|..." with "#" before the chosen value.
std::string ChoiceText(std::initializer_list<std::string_view> captions, int chosen) {
  // For the captions "Closed" and "Open" with 1 chosen, the result is "0=Closed|#1=Open|". The
  // last entry ends with a bar too, and an index outside the list marks nothing.
  std::string out;
  int i = 0;
  for (std::string_view c : captions) {
    if (i == chosen) out += '#';
    out += IntToText(i) + "=" + std::string(c) + "|";
    ++i;
  }
  return out;
}

// Keeps a stored number usable as an index into the caption lists: within 0 to 5, a stored 9 gives
// 5 and a negative number gives 0. A missing node gives the lower bound.
int ClampedInt(TNod* node, int lo, int hi) {
  if (node == nullptr) return lo;
  return std::clamp(int(TextToIntLoose(node->AsText())), lo, hi);
}

// The inputs and outputs drawn on the diagram: the resource's own pins,
// then those of its FNCT folder's subtree, depth first; enabled and public.
template <class F>
void ForEachDiagramPin(TNodRess& r, bool inputs, F&& f) {
  auto take = [&](TNod* n) {
    auto* pin = NodCast<TNodPropIO>(n);
    if (pin == nullptr || !pin->Enabled() || !pin->IsPublished()) return;
    // Inputs are told by their class, and every other pin class counts as an output.
    if ((NodCast<TNodPropIOIn>(pin) != nullptr) != inputs) return;
    f(pin);
  };
  // Only direct children are tried here, so the pins of a child resource do not show up on its
  // parent's diagram.
  for (TNod* c = r.FirstChild(); c != nullptr; c = c->NextSibling()) take(c);
  if (TNod* fnct = r.FnctFolder()) {
    // Each step goes on from the pin just handed out, so the callback must not remove that pin
    // from the tree.
    for (TNod* n = fnct->NextInTreeOfClass(fnct, TNodPropIO::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(fnct, TNodPropIO::StaticClass()))
      take(n);
  }
}

}  // namespace

// ---- the writer ------------------------------------------------------------------

TRessPageWriter::TRessPageWriter(THTMLBuffer& html, TNodRess& resource, bool editable)
    : TRessPage(html), resource_(resource), saved_can_edit_(html.CanEdit) {
  // The initialiser list has already saved the buffer's CanEdit; this call overwrites it, so the
  // saving must stay first.
  SetEditable(editable);
}

// Code that goes on writing to the same buffer finds the editing right it had before this writer
// was made.
TRessPageWriter::~TRessPageWriter() { Html.CanEdit = saved_can_edit_; }

int32_t TRessPageWriter::Section() const { return Html.Arg; }
int TRessPageWriter::UserLevel() const { return Html.UserLevel; }

// Both flags must change together: rows decided by the writer and fields written by the buffer
// would otherwise disagree about editing.
void TRessPageWriter::SetEditable(bool on) {
  editable_ = on;
  Html.CanEdit = on;
}

// A negative tokened_ means the question has not been asked yet; the first call turns it into 0 or
// 1.
bool TRessPageWriter::Tokened() {
  // Kept: pages empty the body before they write, the answer stays.
  if (tokened_ < 0) tokened_ = page_access::IsGenuinePost(Html);
  return tokened_ == 1;
}

// ---- tab bar -------------------------------------------------------------------------

void TRessPageWriter::WriteTabBar(TNodRess& r) {
  const uint16_t o = r.Options();
  Html.BeginTabBar();
  // Below level 2 the bar holds just the resource's own tabs and those that follow them.
  if (UserLevel() >= 2) {
    Html.WriteTabId(kTxtRessIdentity, &r, kRessSecIdentity, 0, {});
    Html.WriteTabId(kTxtRessGroup, &r, kRessSecGroup, 0, {});
    Html.WriteTabId(kTxtRessInformation, &r, kRessSecInformation, 0, {});
    if (r.SpriteChild() != nullptr) Html.WriteTabId(kTxtRessSpriteTab, &r, kRessSecSprite, 0, {});
    // Either of the two option bits is enough to hide this tab.
    if ((o & (kRessOptNoWitness | kRessOptOwnWitness)) == 0)
      Html.WriteTabId(kTxtRessWitnessTab, &r, kRessSecWitness, 0, {});
    if ((o & kRessOptNoJrnl) == 0) Html.WriteTabId(kTxtRessLog, &r, kRessSecLog, 0, {});
    int children = 0;
    // Only child resources are counted, while the grid behind the tab lists resource folders too.
    // With three resources and one folder the tab says 3 and the unfiltered grid has four rows.
    for (TNod* c = r.FirstChild(); c != nullptr; c = c->NextSibling())
      if (NodCast<TNodRess>(c) != nullptr) ++children;
    Html.WriteTab(Lang(kTxtRessChildren) + " (" + IntToText(children) + ")", &r,
                  kRessSecChildren, 0, {});
    Html.WriteTabId(kTxtRessDiagram, &r, kRessSecDiagram, 0, {});
  }
  r.HtmlPageTabs(*this);
  // RecordTableSection repeats the test of this option, because a section can also be requested by
  // its number without a tab.
  if (r.VCAChild() != nullptr && (o & kRessOptNoVCATabs) == 0) {
    Html.WriteTabId(kTxtRessFlowParams, &r, kRessSecFlowParams, 0, {});
    Html.WriteTabId(kTxtRessFlowStructure, &r, kRessSecFlowStructure, 0, {});
  }
  // The child must exist and also read true; BaseSection makes the same test before it shows the
  // commands.
  if (r.PTChild() != nullptr && r.PTChild()->AsBoolean())
    Html.WriteTabId(kTxtRessCommands, &r, kRessSecCommands, 0, {});
  Html.WriteTabId(kTxtRessStatus, &r, kRessSecStatus, 0, {});
  // A text id of 0 means that the resource has no such extra tab.
  if (r.ExtraTabText1() != 0) Html.WriteTabId(r.ExtraTabText1(), &r, kRessSecExtra1, 0, {});
  if (r.ExtraTabText2() != 0) Html.WriteTabId(r.ExtraTabText2(), &r, kRessSecExtra2, 0, {});
  Html.EndTabBar();
}

// ---- tool buttons -----------------------------------------------------------------------

void TRessPageWriter::BaseToolButtons(TNodRess& r) {
  switch (Section()) {
    case kRessSecGroup:
      // The same level makes the matrix editable in BaseSection, so the select buttons appear only
      // where the boxes can be changed.
      if (UserLevel() < 3) return;
      Html.AddTitleSubmitButton(0, Lang(kTxtRessUnselectAll), kRessCmdUnselectAll);
      Html.AddTitleSubmitButton(0, Lang(kTxtRessSelectAll), kRessCmdSelectAll);
      // The caption names the order the user can switch to: while the session variable is true,
      // which is its default, the button offers sorting by label, otherwise sorting by id.
      Html.AddTitleSubmitButton(
          0, Lang(Html.GetSessVarBool(kRessSessGroupSort, true) ? kTxtRessSortByLabel : kTxtRessSortById),
          kRessCmdSortGroups);
      return;
    case kRessSecSprite:
      if (TRessSpritePages* sprites = RessSpritePages(); sprites != nullptr && r.SpriteChild())
        sprites->ToolButtons(r, Html);
      return;
    case kRessSecDiagram:
      // The node id in the window's name keeps the diagrams of two resources apart; node 12 gives
      // "frSCH12".
      Html.AddTitleWindowButton(0, kTxtRessBiggerWindow, kBigDiagramHeight, kBigDiagramWidth,
                                "frSCH" + IntToText(r.NodId()), &r, kRessSecDiagramWindow);
      return;
    case kRessSecFlowParams:
    case kRessSecFlowStructure:
    case kRessSecFlowOther:
      if (TRessExchangePages* x = RessExchangePages();
          x != nullptr && UserLevel() >= 3 && r.VCAChild() != nullptr)
        x->RecordTableButtons(r, Html);
      return;
    default:
      return;
  }
}

// ---- posted actions -----------------------------------------------------------------------

bool TRessPageWriter::BaseToggleAction(TNodRess& r) {
  if (!Html.HasQueryParam("INV")) return false;
  TNod* node = Html.QueryParamNod("INV", TNod::StaticClass());
  // The parameter is removed before the rights are checked, so a refused toggle does not leave it
  // behind for the rest of the request either.
  Html.DeleteQueryParam("INV");
  // Only a tokened POST of a user who may edit it, and only a Boolean of
  // this resource's subtree.
  if (node != nullptr && node->IsWithin(&r) && Editable() && Tokened() &&
      UserLevel() >= node->EditLevel() && node->IsSettable()) {
    // The new value is the opposite of the one read at this moment, so the same request accepted
    // twice ends where it began.
    TVODRecord rec;
    MakeValueBoolean(rec, !node->AsBoolean());
    node->SetValueIfSettable(rec);
  }
  // In sections 14 to 16 the record table then gets the request with code 0, whether or not the
  // toggle was accepted, and its answer is returned. Elsewhere the result is false even after a
  // successful toggle, so false does not mean that nothing changed.
  const int32_t s = Section();
  if (TRessExchangePages* x = RessExchangePages();
      x != nullptr && r.VCAChild() != nullptr && s >= kRessSecFlowParams && s <= kRessSecFlowOther)
    return x->RecordTableAction(r, Html, s, 0);
  return false;
}

bool TRessPageWriter::BaseFormAction(TNodRess& r, int32_t argument, uint8_t code) {
  // Going back only redirects to the parent and changes no node, so no token is asked for. A
  // resource without a parent leaves the post unanswered.
  if (code == kRessCmdBack) {
    TNod* parent = r.Parent();
    if (parent == nullptr) return false;
    Html.WriteRedirect(parent, 0, {});
    return true;
  }
  if (argument >= kRessSecFlowParams && argument <= kRessSecFlowOther) {
    TRessExchangePages* x = RessExchangePages();
    // The tests run from left to right and stop at the first that fails, so RecordTableAction is
    // reached only with a record table, a genuine post and level 3.
    return x != nullptr && r.VCAChild() != nullptr && Tokened() && UserLevel() >= 3 &&
           x->RecordTableAction(r, Html, argument, code);
  }
  // Section 1038 lies outside the range 14 to 16 and needs its own test, under the same
  // conditions.
  if (argument == kRessSecFlowModel) {
    TRessExchangePages* x = RessExchangePages();
    return x != nullptr && r.VCAChild() != nullptr && Tokened() && UserLevel() >= 3 &&
           x->RecordTableAction(r, Html, argument, code);
  }
  return false;
}

// ---- sections --------------------------------------------------------------------------------

void TRessPageWriter::BaseSection(TNodRess& r) {
  // A user below level 1 gets no section at all; stricter limits are applied by the single
  // sections.
  if (UserLevel() < 1) return;
  switch (Section()) {
    case kRessSecIdentity: return IdentitySection(r);
    // The matrix goes by the user's level alone and not by the writer's editable flag.
    case kRessSecGroup: return GroupMatrix(r, UserLevel() >= 3);
    case kRessSecInformation: return InformationSection(r);
    case kRessSecSprite: return SpriteSection(r);
    case kRessSecWitness:
    case kRessSecWitnessBare: return WitnessSection(r);
    // Both codes show the log, and LogSection reads the code again to tell them apart.
    case kRessSecLog:
    case kRessSecLogKillAll: return LogSection(r);
    case kRessSecChildren: return ChildrenSection(r);
    case kRessSecDiagram:
    case kRessSecDiagramWindow: return Diagram(r);
    case kRessSecFlowParams:
    case kRessSecFlowStructure:
    case kRessSecFlowOther:
    case kRessSecAlone1:
    case kRessSecAlone2:
    case kRessSecFlowModel: return RecordTableSection(r);
    case kRessSecCommands:
      // A resource whose point-exchange child is absent or reads false is sent to its identity
      // section. With the child on but no exchange layer registered, the section stays empty.
      if (r.PTChild() != nullptr && r.PTChild()->AsBoolean()) {
        if (TRessExchangePages* x = RessExchangePages()) x->PlannedCommands(r, Html);
      } else {
        Html.WriteRedirect(&r, kRessSecIdentity, {});
      }
      return;
    case kRessSecConnections: return Connections(r);
    default: return;
  }
}

void TRessPageWriter::IdentitySection(TNodRess& r) {
  const bool edit = Editable();
  Html.PageNode = &r;
  Html.BeginLabelRow(Lang(kTxtRessEnabled), 0);
  // The resource node is itself the value of this row, and it can be changed only while the
  // resource is available.
  Html.WriteNodValue(&r, edit && r.IsAvailable(), 0);
  Html.EndLabelRow();
  // With this option the caption is plain text for everyone; without it the title property gets a
  // field, which follows the page's editing right.
  if ((r.Options() & kRessOptCaptionReadOnly) != 0) {
    Html.WriteTextRowId(kTxtRessLegend, r.GetCaption());
  } else if (TNod* title = Prop(r, kRessPropTitle)) {
    Html.BeginLabelRow(Lang(kTxtRessLegend), 0);
    Html.WriteNodValue(title, edit, kTitleWidth);
    Html.EndLabelRow();
  }
  if (TNodProcess* process = ProcessNode(); process != nullptr && process->Option(kProcOptVumoNet)) {
    if (TNod* vn = Prop(r, kRessPropVNVarLabel)) {
      Html.BeginLabelRow(kTxtRessVumoNumber, 0);
      Html.WriteNodValue(vn, edit, 10);
      Html.EndLabelRow();
      // A negative number leaves out the status row, while the field for the number itself stays.
      if (r.VNNumber() >= 0)
        Html.WriteItalicTextRow(std::string(kTxtRessStatusFormat) + std::string(kTxtRessVumoNet),
                                r.StatusLetter(0));
    }
  }
  // Attributes.
  auto* equipment = TNodAttribFolderEquipment::Instance();
  auto* classes = TNodAttribFolderClass::Instance();
  auto* zones = TNodFolderAttribZone::Instance();
  // One existing folder is enough for the heading. Each row below also needs the matching property
  // or zone alias of this resource.
  if (equipment != nullptr || classes != nullptr || zones != nullptr) {
    Html.WriteSectionRow(kTxtRessAttributesSection);
    if (equipment != nullptr && Prop(r, kRessPropEquipmentNo) != nullptr)
      HtmlAttribMemberSelectRow(Html, equipment, Prop(r, kRessPropEquipmentNo), nullptr, edit, true,
                                kTxtRessEquipment, true, true);
    if (classes != nullptr && Prop(r, kRessPropClassNo) != nullptr)
      HtmlAttribMemberSelectRow(Html, classes, Prop(r, kRessPropClassNo), nullptr, edit, true,
                                kTxtRessClass, true, true);
    if (zones != nullptr && r.ZoneAlias() != nullptr)
      HtmlZoneSelectRow(Html, zones, r.ZoneAlias(), edit, kTxtRessArea,
                        true, true);
  }
  // Reflection.
  Html.WriteSectionRowId(kTxtRessReflection);
  // The row is opened and closed here because PTClassSelect writes only the selector, and writes
  // nothing when the property is missing.
  Html.BeginLabelRow(kTxtRessReflectType, 0);
  PTClassSelect(r);
  Html.EndLabelRow();
  PTCommandRow(r, true);
  PTSentRow(r, true);
  if ((r.Options() & kRessOptVCA) != 0) {
    Html.WriteSectionRow(kTxtRessFlux);
    // Both bits must be clear for the switch to be offered, so with either one set only the
    // heading above is written.
    if ((r.Options() & (kRessOptVCALinkFlag | kRessOptNoVCATabs)) == 0) {
      if (TNod* vca = Prop(r, kRessPropVCAEnabled)) {
        Html.BeginLabelRow(kTxtRessFluxManagement, 0);
        Html.WriteNodValue(vca, edit, 0);
        Html.EndLabelRow();
      }
    }
  }
}

void TRessPageWriter::GroupMatrix(TNodRess& r, bool editable) {
  auto* groups = TNodAttribFolderGroup::Instance();
  if (groups == nullptr || r.GroupProperty() == nullptr) return;
  // The rows of a section have a label cell and a value cell, so a block that needs the full width
  // spans both.
  Html.WriteMarkup("<tr><td colspan=\"2\">");
  HtmlMemberMatrix(Html, groups, r.GroupProperty(), Lang(kTxtRessGroup), kMatrixRows, editable,
                   false);
  Html.WriteMarkup("</td></tr>");
}

void TRessPageWriter::NotesSection(TNodRess& r, bool note_editable) {
  TNodRessInfo* info = r.Info();
  if (info == nullptr) return;
  // The note follows the caller's right and the descriptor asks for level 3, so CanEdit is set for
  // each in turn and restored at the end. A level 2 user with note_editable true gets an editable
  // note and a read-only descriptor.
  const bool saved = Html.CanEdit;
  Html.CanEdit = note_editable;
  if (TNod* note = Prop(*info, kRessInfoPropNote)) {
    Html.BeginLabelRow(kTxtRessOperatingNotes, 1);
    Html.WriteNodTextArea(kNotesCols, kNotesRows, {}, note_editable, note, 0);
    Html.EndLabelRow();
  }
  const bool desc_editable = UserLevel() >= 3;
  Html.CanEdit = desc_editable;
  if (TNod* desc = Prop(*info, kRessInfoPropDescriptor)) {
    Html.BeginLabelRow(kTxtRessDescriptive, 1);
    Html.WriteNodTextArea(kNotesCols, kNotesRows, {}, desc_editable, desc, 0);
    Html.EndLabelRow();
  }
  Html.CanEdit = saved;
}

void TRessPageWriter::InformationSection(TNodRess& r) {
  const bool edit = Editable();
  // The test is on the sprite class and not on the sprite child, so the switch can be shown while
  // no sprite exists yet.
  if (r.SpriteClass() != nullptr) {
    if (TNod* sprite = Prop(r, kRessPropSpriteEnabled)) {
      Html.BeginLabelRow(kTxtRessSpriteRow, 0);
      Html.WriteNodValue(sprite, edit, 0);
      Html.EndLabelRow();
    }
  }
  if (TNodRessInfo* info = r.Info()) {
    if (TNod* url = Prop(*info, kRessInfoPropURL)) {
      Html.BeginLabelImageRow(Lang(kTxtRessLinkSite), kPicRessUrlInfo);
      Html.WriteNodValue(url, edit, kUrlWidth);
      Html.EndLabelImageRow();
    }
    if (TNod* syn = Prop(*info, kRessInfoPropSyn)) {
      Html.BeginLabelRow(Lang(kTxtRessLinkSynoptic), 0);
      Html.WriteNodValue(syn, edit, kUrlWidth);
      Html.EndLabelRow();
    }
  }
  NotesSection(r, edit);
}

void TRessPageWriter::SpriteSection(TNodRess& r) {
  if (r.SpriteChild() == nullptr) return;
  Html.WriteSectionRow(kTxtRessPreview);
  // Without the folder layer the preview row is left out, but the headings and the settings are
  // still written.
  if (TRessFolderPages* folder = RessFolderPages()) {
    Html.WriteMarkup("<tr><td colspan=\"2\">");
    folder->ResourceRow(r, Html);
    Html.WriteMarkup("</td></tr>");
  }
  Html.WriteSectionRowId(kTxtRessRepresentation);
  if (TRessSpritePages* sprites = RessSpritePages()) sprites->Settings(r, Html);
}

void TRessPageWriter::BaseItemListSection(TNodRess& r) {
  TNod* wmode = Prop(r, kRessPropWMode);
  if (wmode == nullptr) return;
  std::string choices;
  // The "none" value is a marker and not a number of modes, so it must become zero before the
  // loop. The loop also stops after four modes: a count of 6 would give the choices 0 to 3.
  const int count = r.WitnessModeCount() == kRessWitnessModesNone ? 0 : r.WitnessModeCount();
  for (int i = 0; i < count && i < 4; ++i) {
    if (i == r.WMode()) choices += '#';
    choices += IntToText(i) + "=" + Lang(r.WitnessModeAt(i).TextId) + "|";
  }
  Html.WritePropChoiceRow(kTxtRessActivation, kRessPropWMode, choices, 0);
}

void TRessPageWriter::BaseWitnessSection(TNodRess& r, bool editable) {
  // A read-only page gets none of these rows, which is why the fields below are written as
  // editable without a further test.
  if (!editable) return;
  if (TNod* whz = Prop(r, kRessPropWHZone)) {
    Html.BeginLabelRow(kTxtRessWitnessFrozen, 0);
    Html.WriteNodValue(whz, true, 0);
    Html.EndLabelRow();
  }
  // This option drops the three delays only; the row above has been written by then.
  if ((r.Options() & kRessOptNoWitnessDelays) != 0) return;
  static constexpr std::pair<int32_t, TLangText> kDelays[] = {
      {kRessPropWUpDelay, kTxtRessUpDelay},
      {kRessPropWDownDelay, kTxtRessDownDelay},
      {kRessPropWInterfDelay, kTxtRessInterfDelay}};
  for (const auto& [n, label] : kDelays) {
    TNod* prop = Prop(r, n);
    if (prop == nullptr) continue;
    Html.BeginLabelRow(label, 0);
    Html.WriteNodValue(prop, true, 10);
    Html.EndLabelRow();
  }
}

void TRessPageWriter::BaseEventSection(TNodRess& r, bool editable) {
  if (!editable) return;
  Html.WriteSectionRow(kTxtRessEventManagement);
  // Label id 0 selects the default recording label. The bare witness section puts the zone choice
  // on a new line, and the option for pulses selects the list of three modes instead of six.
  PropertyRow(0, Prop(r, kRessPropJrnl), Section() == kRessSecWitnessBare, true,
              (r.Options() & kRessOptJrnlPulses) != 0, Prop(r, kRessPropJrnlZone));
}

void TRessPageWriter::WitnessSection(TNodRess& r) {
  const uint16_t o = r.Options();
  // The tab is hidden for such a resource, but the section can still be asked for by number, so it
  // is refused here as well.
  if ((o & kRessOptOwnWitness) != 0) return;
  const bool edit = Editable();
  Html.PageNode = &r;
  Html.WriteSectionRow(kTxtRessWitnessManagement);
  // With the mode option the resource writes its own choice of activation. Otherwise the
  // activation is fixed text, and a text id of 0 shows the "no value" text.
  if ((o & kRessOptWMode) != 0) {
    r.HtmlItemListSection(*this);
  } else {
    Html.WriteTextRow(kTxtRessActivation, r.ActivationTextId() != 0
                                              ? Lang(r.ActivationTextId())
                                              : std::string(kRessNoValueText));
  }
  r.HtmlWitnessSection(*this, edit);
  if (edit && (o & kRessOptNoWitness) == 0) {
    Html.WriteSectionRow(kTxtRessWitnessInfluence);
    Html.BeginLabelRow(kTxtRessWitnessActs, 0);
    // Writes one check box with its caption, or nothing when the resource lacks the property, so
    // the boxes can share one row.
    auto box = [&](int32_t n, std::string_view caption) {
      TNod* prop = Prop(r, n);
      if (prop == nullptr) return;
      Html.WriteNodCheckBox(true, prop);
      Html.WriteLabel(caption, false, false);
      Html.WriteSpaces(2);
    };
    box(kRessPropWAlarm, Lang(kTxtRessResource));
    // The group and equipment boxes appear only once their folder has at least one member; the
    // other two do not depend on any folder.
    if (auto* g = TNodAttribFolderGroup::Instance(); g != nullptr && g->MemberCount() > 0)
      box(kRessPropWGroup, Lang(kTxtRessGroup));
    if (auto* e = TNodAttribFolderEquipment::Instance(); e != nullptr && e->MemberCount() > 0)
      box(kRessPropWEquipment, Lang(kTxtRessEquipment));
    box(kRessPropWZoneFlag, Lang(kTxtRessArea));
    Html.EndLabelRow();
  }
  if ((o & kRessOptNoJrnl) == 0) r.HtmlEventSection(*this, edit);
}

void TRessPageWriter::LogSection(TNodRess& r) {
  if ((r.Options() & kRessOptNoJrnl) != 0) return;
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr) return;
  // The grid is set up in a fixed order: journal and default order at construction, then the
  // resource filter, then the preferences, and all of it before Prepare and Render.
  TJrnlGridSetup setup;
  setup.Journal = jrnl;
  setup.DefaultOrder = -2;
  auto* grid = new THTMLGridJrnl(&Html, &r, nullptr, setup);  // freed with the page's controls
  grid->ResourceFilter = &r;
  ApplyJournalGridPrefs(*grid, *jrnl);
  // Set after the preferences, so the requested section has the last word on raw rows.
  grid->RawRows = Section() == kRessSecLogKillAll;
  grid->Prepare();
  Html.WriteMarkup("<tr><td colspan=\"2\" style=\"height:100%;vertical-align:top\">");
  grid->Render();
  Html.WriteMarkup("</td></tr>");
  // Section() reads this same argument, so the change must come after RawRows has been decided.
  // From here on a request that came in as section 30 counts as the plain log, section 6.
  Html.Arg = kRessSecLog;
}

void TRessPageWriter::ChildrenSection(TNodRess& r) {
  // The grid must already be among the page's controls; this method does not create it, and writes
  // nothing when it is not found.
  auto* grid = Html.FindControl<THMLGridRessChild>();
  if (grid == nullptr) return;
  Html.WriteMarkup("<tr><td colspan=\"2\" style=\"height:100%;vertical-align:top\">");
  // The row for dropping new children is left out below level 3 and for resources with this
  // option. Otherwise its address ends in an open "VODClass=", with no value given here.
  if ((r.Options() & kRessOptChildGrid9) != 0 || UserLevel() < 3)
    grid->Render();
  else
    grid->RenderWithDropPostRow(Html.NodURL(&r, kRessArgCreateChild, "VODClass="));
  Html.WriteMarkup("</td></tr>");
}

void TRessPageWriter::Diagram(TNodRess& r) {
  Html.PageNode = &r;
  Html.WriteMarkup(
      "<tr><td colspan=\"2\"><table class=\"ress-diagram\" border=\"0\" cellspacing=\"0\" "
      "cellpadding=\"0\"><tr><td style=\"width:400px\" align=\"right\" valign=\"middle\">");
  // The pins are walked twice, inputs for the left cell and outputs for the right. An input's
  // arrow comes last and an output's first, so the arrows sit on the side of the picture for
  // inputs and beside it for outputs.
  ForEachDiagramPin(r, true, [&](TNodPropIO* pin) {
    Html.WriteMarkup("<div class=\"ress-pin-in\"><table border=\"0\"><tr><td>");
    HtmlPinEditRow(Html, pin, false);
    Html.WriteMarkup("</td><td>");
    Html.WriteLabel(pin->GetCaption(), false, true);
    Html.WriteMarkup("</td><td>");
    Html.WriteLibImage(kPicRessArrow);
    Html.WriteMarkup("</td></tr></table></div>");
  });
  // The two 50% rows above and below share the spare height equally, which keeps the 120-pixel row
  // with the picture in the middle.
  Html.WriteMarkup(
      "</td><td style=\"width:200px;background-color:#99FF99\"><table style=\"height:100%\" "
      "width=\"100%\"><tr style=\"height:39px\"><td></td></tr><tr style=\"height:50%\"><td></td>"
      "</tr><tr style=\"height:120px\"><td align=\"center\">");
  Html.WriteLibImageHint(kPicRessPicture, r.GetCaption());
  Html.WriteMarkup(
      "</td></tr><tr style=\"height:50%\"><td></td></tr><tr style=\"height:39px\"><td></td></tr>"
      "</table></td><td style=\"width:400px\" align=\"left\" valign=\"middle\">");
  ForEachDiagramPin(r, false, [&](TNodPropIO* pin) {
    Html.WriteMarkup("<div class=\"ress-pin-out\"><table border=\"0\"><tr><td>");
    Html.WriteLibImage(kPicRessArrow);
    Html.WriteMarkup("</td><td>");
    HtmlPinEditRow(Html, pin, false);
    Html.WriteMarkup("</td></tr></table></div>");
  });
  Html.WriteMarkup("</td></tr></table></td></tr>");
}

void TRessPageWriter::RecordTableSection(TNodRess& r) {
  if (r.VCAChild() == nullptr) return;
  const int32_t s = Section();
  // The option that hides the two tabs also blocks their sections when they are requested by
  // number. Sections 16, 28, 29 and 1038 are not affected by it.
  if (s == kRessSecFlowStructure && (r.Options() & kRessOptNoVCATabs) != 0) return;
  if (s == kRessSecFlowParams && (r.Options() & kRessOptNoVCATabs) != 0) return;
  if (TRessExchangePages* x = RessExchangePages()) x->RecordTableSection(r, Html, s);
}

// Section 19: every input wired to the pin named by "ITEM".
void TRessPageWriter::Connections(TNodRess& r) {
  TNod* pin = Html.QueryParamNod("ITEM", TNodPropIO::StaticClass());
  // The pin must lie within this resource, so naming a pin of another resource in ITEM shows
  // nothing.
  if (pin == nullptr || !pin->IsWithin(&r)) return;
  Html.WriteMarkup("<tr><td colspan=\"2\"><div class=\"ress-connections\">");
  Html.WriteLabel(std::string(kTxtRessConnectedTo) + " \"" + pin->GetCaption() + "\"", true, false);
  Html.WriteMarkup("<table border=\"0\">");
  // The loop below hands over no position of its own, so the scan has to be restarted to begin
  // with the first subscriber.
  pin->RestartSubscriberScan();
  TMethode method;
  while (pin->NextSubscriberOfClass(TNod::StaticClass(), method)) {
    // The untyped pointer is first taken as a TObject, because dynamic_cast cannot start from
    // void. Subscribers that are not tree nodes give null and are skipped.
    auto* sub = dynamic_cast<TNod*>(static_cast<TObject*>(method.data));
    if (sub == nullptr) continue;
    // A link reports for the input that owns it.
    TNod* shown = sub;
    if (NodCast<TNodPropIOIn>(sub->Parent()) != nullptr) shown = sub->Parent();
    TNod* owner = shown->AncestorOfClass(TNodRess::StaticClass());
    // An input with no resource above it has no page to link to and is left out of the list.
    if (owner == nullptr) continue;
    Html.WriteMarkup("<tr><td style=\"font-size:12px;font-weight:bold\">");
    Html.WriteNodLink(owner, 0, {}, owner->GetCaption() + "." + shown->GetCaption(), "WMain", 0, 0);
    Html.WriteMarkup("</td></tr>");
  }
  Html.WriteMarkup("</table></div></td></tr>");
}

// ---- row writers ---------------------------------------------------------------------------

void TRessPageWriter::PropertyRow(uint32_t label_id, TNod* a, bool line_break, bool editable,
                                  bool short_list, TNod* b) {
  if (a == nullptr) return;
  Html.BeginLabelRow(label_id != 0 ? Lang(label_id) : std::string(kTxtRessRecording), 0);
  // The bounds match the caption lists of three and six entries, so the mode can index them
  // directly. A stored mode of 4 is shown as 2 when the short list is used.
  const int mode = ClampedInt(a, 0, short_list ? 2 : 5);
  const int zone = ClampedInt(b, 0, 2);
  if (editable) {
    std::string choices;
    const int n = short_list ? 3 : 6;
    for (int i = 0; i < n; ++i) {
      if (i == mode) choices += '#';
      choices += IntToText(i) + "=" +
                 std::string(short_list ? kTxtRessJrnlShort[i] : kTxtRessJrnlLong[i]) + "|";
    }
    Html.WriteChoiceSelect(choices, 0, a->FullPath());
    // Mode 0 records nothing, so the zone choice is written only for another mode. After a change
    // away from 0 it shows up when the page is next written.
    if (mode != 0 && b != nullptr) {
      if (line_break) Html.WriteMarkup("<br>");
      Html.WriteChoiceSelect(ChoiceText({kTxtRessJrnlZone[0], kTxtRessJrnlZone[1],
                                         kTxtRessJrnlZone[2]},
                                        zone),
                             0, b->FullPath());
    }
  } else {
    Html.WriteLabel(short_list ? kTxtRessJrnlShort[mode] : kTxtRessJrnlLong[mode], false, true);
    if (mode != 0 && b != nullptr) {
      Html.WriteSpaces(2);
      Html.WriteLabel(kTxtRessJrnlZone[zone], false, true);
    }
  }
  Html.EndLabelRow();
}

// The inverted flag swaps the two captions and leaves the value alone: a true node selects entry
// 1, which reads "open" normally and "close" when inverted.
void TRessPageWriter::BooleanRow(uint32_t label_id, TNod* node, bool inverted) {
  if (node == nullptr) return;
  const std::string close = Lang(kTxtRessClose);
  const std::string open(kTxtRessOpen);
  const int value = node->AsBoolean() ? 1 : 0;
  Html.BeginLabelRow(Lang(label_id), 0);
  Html.WriteNodChoiceSelect(inverted ? ChoiceText({open, close}, value) : ChoiceText({close, open}, value),
                            0, node);
  Html.EndLabelRow();
}

// BeginColumns, NextColumn and EndColumns must be called in that order, since the first two leave
// a table cell open for the caller's content. Leaving out the last would keep the table open
// around everything that follows.
void TRessPageWriter::BeginColumns() {
  Html.WriteMarkup(
      "<table border=\"0\"><col Width=\"400px\" align=\"right\"><col Width=\"5px\"><col "
      "Width=\"400px\" align=\"right\"><tr><td valign=\"top\">");
}

// The empty cell in the middle fills the 5-pixel column between the two wide ones.
void TRessPageWriter::NextColumn() { Html.WriteMarkup("</td><td></td><td valign=\"top\">"); }

void TRessPageWriter::EndColumns() { Html.WriteMarkup("</td></tr></table>"); }

void TRessPageWriter::UnitRow(TNod* property, TNod* custom_unit, uint8_t flags,
                              std::string_view name) {
  if (property == nullptr) return;
  // Without the unit layer the row keeps its label, picture and button, and lacks only the unit's
  // text and information fields.
  TRessUnitTags* tags = RessUnitTags();
  const int32_t code = property->UnitCode();
  std::string label = name.empty() ? Lang(kTxtRessTag)
                                   : std::string(kTxtRessTagOf) + " \"" + std::string(name) + "\"";
  // The row's cells are texts and a button: laid out as a fields row
  // whatever the page edits (the tag page checks its own rights).
  const bool saved = Html.CanEdit;
  Html.CanEdit = true;
  Html.BeginFieldsRow(label, 0);
  Html.WriteMarkup("<td>");
  Html.WriteLibImage(kPicRessUnit);
  Html.WriteMarkup("</td><td><nobr>");
  if (tags != nullptr) Html.WriteText(tags->UnitText(code));
  Html.WriteMarkup("</nobr></td>");
  if (tags != nullptr) tags->InfoFields(Html, code);
  // The tag page gets the property by its node id, and only the low four bits of the flags: 0x13
  // is passed on as 3.
  std::string query = QueryPairInt("VUMNodID", property->NodId()) +
                      QueryPairInt("VUMEdit", flags & 0xF);
  if (custom_unit != nullptr) query += QueryPairInt("VUMUnitID", custom_unit->NodId());
  // The address is that of the writer's own resource, whichever node the property belongs to.
  const std::string url = Html.NodURL(&resource_, kRessSecUnitTag, query);
  Html.WriteScriptButtonField(OpenSubWindowScript(JSEscape(url, false), "WMain", kTagWindowWidth,
                                                  kTagWindowHeight, false, true),
                              kTxtRessEditTag, {}, kPicRessEditTag, kTagButtonWidth, true);
  // The right is restored before the custom unit row, which depends on whether the page may edit.
  Html.CanEdit = saved;
  // A unit that has a unit key takes no custom unit. With no unit layer registered the key cannot
  // be asked for, and the row is offered.
  if (custom_unit != nullptr && Editable() && (tags == nullptr || !tags->HasUnitKey(code))) {
    Html.BeginLabelRow(kTxtRessCustomUnit, 0);
    Html.WriteNodValue(custom_unit, true, 15);
    Html.EndLabelRow();
  }
}

void TRessPageWriter::PTClassSelect(TNodRess& r) {
  TNod* ptclass = Prop(r, kRessPropPTClass);
  if (ptclass == nullptr) return;
  // Entry 0 stands for no point-exchange object and carries the mark while the resource has no
  // such child.
  std::string choices = std::string(r.PTChild() == nullptr ? "#" : "") + "0=---|";
  auto option = [&](int32_t id) {
    if (!NodClassKnown(id)) return;
    // The class number alone is not enough for the mark: without a child entry 0 already has it,
    // and two entries would be marked.
    if (id == r.PTClass() && r.PTChild() != nullptr) choices += '#';
    choices += IntToText(id) + "=" + NodClassLabel(NodClassByID(id)) + "|";
  };
  // This class is offered first and without asking AcceptsPTClass; the loop skips it so that it is
  // not listed twice.
  option(kClassIdPTCState);
  // The other point-exchange classes the resource's class takes.
  for (int32_t id = 700; id < 760; ++id) {
    if (id == kClassIdPTCState) continue;
    bool commandable = false;
    if (r.AcceptsPTClass(id, commandable)) option(id);
  }
  Html.WriteNodChoiceSelect(choices, 0, ptclass);
}

void TRessPageWriter::PTCommandRow(TNodRess& r, bool with_label) {
  // AcceptsPTClass fills this variable, so the condition must make that call before it reads the
  // flag. Putting the flag first would always see false and never write the row.
  bool commandable = false;
  if (r.PTChild() == nullptr || !r.AcceptsPTClass(r.PTClass(), commandable) || !commandable ||
      !r.HasPTC())
    return;
  if (with_label) Html.BeginLabelRow(kTxtRessCommandable, 0);
  Html.WriteNodValue(r.PTChild(), Editable(), 0);
  if (with_label) Html.EndLabelRow();
}

// With with_label false just the value is written, for a caller that has its own row or cell open.
void TRessPageWriter::PTSentRow(TNodRess& r, bool with_label) {
  if (r.PTChild() == nullptr) return;
  TNod* sent = r.PTChild()->PropertyNode(2);
  if (sent == nullptr) return;
  if (with_label) Html.BeginLabelRow(kTxtRessSentTo, 0);
  Html.WriteNodValue(sent, Editable(), 0);
  if (with_label) Html.EndLabelRow();
}

void TRessPageWriter::AttributeInfo(TNodRess& r) {
  auto* equipment = TNodAttribFolderEquipment::Instance();
  // Members are numbered from 0 and their property nodes from 1, so equipment 0 is
  // PropertyNode(1). A negative number means no member, and the class below follows the same rule.
  if (equipment != nullptr && equipment->MemberCount() > 0 && r.Equipment() >= 0) {
    if (TNod* m = equipment->PropertyNode(r.Equipment() + 1))
      Html.WriteTextRow(Lang(kTxtRessEquipment), m->GetCaption());
  }
  auto* classes = TNodAttribFolderClass::Instance();
  if (classes != nullptr && classes->MemberCount() > 0 && r.ClassNumber() >= 0) {
    if (TNod* m = classes->PropertyNode(r.ClassNumber() + 1))
      Html.WriteTextRow(Lang(kTxtRessClass), m->GetCaption());
  }
  if (TNod* zone = r.Zone())
    Html.WriteTextRow(Lang(kTxtRessArea), zone->GetCaption());
}

void TRessPageWriter::StatusCell(TNodRess& r) {
  // Both the sprite layer and a sprite child are needed for the drawing; if either is missing the
  // cell falls back to the status text.
  if (TRessSpritePages* sprites = RessSpritePages(); sprites != nullptr && r.SpriteChild()) {
    sprites->StatusDrawing(r, Html);
    return;
  }
  Html.WriteLabel(r.StatusValueText(), false, false);
}

void TRessPageWriter::ForcingRowDigital(TNod* forcing, std::string_view false_text,
                                        std::string_view true_text) {
  if (forcing == nullptr) return;
  // Mode 0 is automatic, 1 forces true and 2 forces false. The true text therefore comes before
  // the false text in the choices, the reverse of the parameter order.
  const int mode = ClampedInt(forcing, 0, 2);
  const std::string forced = Lang(kTxtRessForcedManual) + ": ";
  const std::string c0 = Lang(kTxtRessAutomatic);
  const std::string c1 = forced + std::string(true_text);
  const std::string c2 = forced + std::string(false_text);
  Html.BeginLabelRow(kTxtRessAutoManual, 0);
  if (Editable())
    Html.WriteChoiceSelect(ChoiceText({c0, c1, c2}, mode), 0, forcing->FullPath());
  else
    Html.WriteLabel(mode == 0 ? c0 : mode == 1 ? c1 : c2, false, true);
  Html.EndLabelRow();
}

void TRessPageWriter::ForcingRowAnalog(TNod* forcing, TNod* value, std::string_view unit) {
  if (forcing == nullptr) return;
  const int mode = ClampedInt(forcing, 0, 2);
  const std::string automatic = Lang(kTxtRessAutomatic);
  const std::string forced = Lang(kTxtRessForcedManual);
  Html.BeginLabelRow(kTxtRessAutoManual, 0);
  if (Editable()) {
    // The list has two entries while the mode runs from 0 to 2, so modes 1 and 2 both select the
    // forced entry.
    Html.WriteChoiceSelect(ChoiceText({automatic, forced}, mode == 0 ? 0 : 1), 0,
                           forcing->FullPath());
    // The field for the forced value is offered in mode 1 only, with the unit added to its label
    // when there is one.
    if (mode == 1 && value != nullptr) {
      Html.WriteSpaces(2);
      std::string label = Lang(kTxtRessValue);
      if (!unit.empty()) label += " (" + std::string(unit) + ")";
      Html.WriteLabel(label, true, false);
      Html.WriteSpaces(1);
      Html.WriteNodValue(value, true, 10);
    }
  } else if (mode == 0) {
    Html.WriteLabel(automatic, false, true);
  } else {
    std::string text = forced;
    // A read-only page shows the forced value as text, for example "(21.5 kWh)" after the forced
    // caption.
    if (value != nullptr) text += " (" + value->AsText() + " " + std::string(unit) + ")";
    Html.WriteLabel(text, false, true);
  }
  Html.EndLabelRow();
}

// ---- the remembered section ---------------------------------------------------------------

int32_t RememberedRessSection(THTMLBuffer& page) {
  // Reading also clears the entry, so the page must call RememberRessSection again once it is
  // written. With 7 stored, the first call returns 7, and a second call without that returns the
  // identity section.
  const int32_t s = page.GetSessVarInt(kRessSessSection, kRessSecIdentity);
  // Until the page is written it reads 0: a page that fails to draw does
  // not bring the user back to it.
  page.SetSessVarInt(kRessSessSection, 0);
  // A cleared or negative entry falls back to the identity section.
  return s > 0 ? s : kRessSecIdentity;
}

void RememberRessSection(THTMLBuffer& page, int32_t section) {
  // The diagram window and sections 27 to 36 leave the session variable as it is. Section 26 lies
  // just below that range and is still remembered.
  if (section == kRessSecDiagramWindow ||
      (section >= kRessSecView && section <= kRessSecNotRememberedLast))
    return;
  page.SetSessVarInt(kRessSessSection, section);
}
