/*
 * A button that opens the agenda, narrowed to a resource, a folder or a set chosen on its property
 * page. Two stored strings drive it: ress_select_ holds the selection type as a number in text,
 * and select_value_ the path of the chosen node. RenderContent rebuilds the button's url_ from
 * them just before the base class draws, so a changed selection takes effect at the next drawing.
 */
#include "synoptics/actors/actor_btn_agenda.h"

#include <string_view>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// 14 and 18 are properties of the base button and must match its numbering; 25 and 26 are added by
// this class.
enum : int32_t {
  kPropValue = 14,
  kPropURL = 18,
  kPropRessSelect = 25,
  kPropSelectValue = 26,
};

constexpr std::string_view kAgendaURL = "/brix/RIA/Agenda";
// What follows "#" is a fragment, which the browser does not send to the server; it is left to the
// scripts of the opened page.
constexpr std::string_view kAgendaWeekURL = "/brix/RIA/Agenda?#/calendar/week?";

// Branches of the explorer's node picker (the explorer's own numbering).
constexpr uint32_t kPickResources = 0x1;
constexpr uint32_t kPickResourceFolders = 0x2;
constexpr uint32_t kPickSets = 0x4000;

constexpr uint32_t kTextAgenda = 258001;
constexpr uint32_t kTextBasicSelection = 283157;
constexpr uint32_t kTextSelectionType = 283700;
constexpr uint32_t kTextResourceFolder = 282976;
constexpr uint32_t kTextSet = 44396;
// Indexed by selection type: EditRows offers 0 to 3 as option values, so order and count must
// agree with the cases of its switch.
constexpr uint32_t kSelectionCaptions[] = {
    211000,  // "Tous les agendas"
    211128,  // "Un seul agenda"
    211256,  // "Les agendas d'un dossier"
    211384,  // "Les agendas d'un ensemble"
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActBtnAgenda, TNodWebActBouton)

void TNodWebActBtnAgenda::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActBtnAgenda, kIconActor, kTextAgenda);
}

const TPropTable<TNodWebActBtnAgenda>& TNodWebActBtnAgenda::Props() {
  using P = TProps<TNodWebActBtnAgenda>;
  using T = TNodWebActBtnAgenda;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kPropRessSelect, kVString, kF, 0}, &T::ress_select_, 255).Named("RessSelect"),
      P::Text({kPropSelectValue, kVString, kF, 0}, &T::select_value_, 255).Named("SelectValue"),
      // The button's URL (declared and read by the button) follows the
      // selection, whatever was written.
      P::Declared(PropByHand(kPropURL)).WrittenBy([](T& n, int32_t, const TVODRecord&) {
        // The written record is ignored. Type 1 appends the stored path as it stands, the other
        // types get the bare week URL, and the next RenderContent replaces either with
        // SelectionURL.
        n.url_ = n.SelectionType() == 1 ? std::string(kAgendaWeekURL) + "r=" + n.select_value_
                                        : std::string(kAgendaWeekURL);
        return true;
      }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActBtnAgenda::Action(int action) {
  // Has to come before the base call, which declares the state properties during creation unless
  // this bit is set.
  if (action == kActCreate) SetHidden(kActHideStates);
  TNodWebActBouton::Action(action);
  if (action != kActCreate) return;
  row_bits_ = kRowNoAction | kRowNoURL | kRowNoToolBar;
  Props().Declare(*this);
  url_ = kAgendaWeekURL;
  frame_ = "_blank";
  win_height_ = "600";
  win_width_ = "800";
  icon_.clear();
  // Only the width changes; the height stays as the base creation left it.
  SetSize(90, Height());
  TVODRecord rec;
  MakeValueString(rec, GetLangText(kTextAgenda));
  TNodWebActBouton::SetProperty(kPropValue, rec);
}

TNodName TNodWebActBtnAgenda::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActBouton::PropertyName(index) : TNodName(name);
}

bool TNodWebActBtnAgenda::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActBouton::GetProperty(index, rec);
}

bool TNodWebActBtnAgenda::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActBouton::SetProperty(index, rec);
}

// 0 is all agendas, 1 one resource, 2 a resource folder and 3 a set.
int32_t TNodWebActBtnAgenda::SelectionType() const { return TextToIntLoose(ress_select_); }

std::string TNodWebActBtnAgenda::SelectionURL() const {
  const int32_t type = SelectionType();
  // The path is resolved at each call, so one that no longer leads to a node falls back to the
  // plain agenda URL.
  TNod* node = select_value_.empty() ? nullptr : FindByPath(select_value_);
  if (type <= 0 || node == nullptr) return std::string(kAgendaURL);
  const std::string id = IntToText(node->NodId());
  std::string url = std::string(kAgendaURL) + "?resourceFilter=" + id;
  // For node 57, type 1 gives "?resourceFilter=57&resourceId=57", while types 2 and 3 stop after
  // the filter.
  if (type == 1) url += "&resourceId=" + id;
  return url;
}

void TNodWebActBtnAgenda::RenderContent(THTMLBuffer& page, uint8_t mode,
                                        const TWebStyleRec& style) {
  url_ = SelectionURL();
  TNodWebActBouton::RenderContent(page, mode, style);
}

void TNodWebActBtnAgenda::EditRows(THTMLBuffer& page) {
  TNodWebActBouton::EditRows(page);
  page.WriteSectionRowId(kTextBasicSelection);
  const int32_t type = SelectionType();
  // The list is named by the full path of the property node, so without that node there is no row
  // to write.
  if (TNod* select = PropertyNode(kPropRessSelect)) {
    page.BeginLabelRow(GetLangText(kTextSelectionType), 0);
    page.BeginSelect(1, 0, !page.CanEdit, {}, false, select->FullPath());
    for (int32_t i = 0; i < 4; ++i)
      page.WriteOption(IntToText(i), GetLangText(kSelectionCaptions[i]), {}, i == type);
    page.EndSelect();
    page.EndLabelRow();
  }
  // The picker rows are given a property number but no node, so PageNode points at this actor
  // while they are written and is put back for the caller.
  TNod* saved = page.PageNode;
  page.PageNode = this;
  // The picker follows the stored type, so a newly chosen type shows its own picker only when the
  // page is drawn after the change is stored. Type 0 needs no value and has none.
  switch (type) {
    case 1:
      page.WritePickerPropRowId(kTextRessource, kPropSelectValue, 0, kPickResources, 40);
      break;
    case 2:
      page.WritePickerPropRowId(kTextResourceFolder, kPropSelectValue, 0, kPickResourceFolders, 40);
      break;
    case 3:
      page.WritePickerPropRowId(kTextSet, kPropSelectValue, 0, kPickSets, 40);
      break;
    default: break;
  }
  page.PageNode = saved;
}
