/*
 * Places graphs on a synoptic page without drawing them itself: both actors pass their settings to
 * a shared graph service and draw nothing while none is installed. The first shows either one
 * trace or the traces chosen by a filter, the second a prepared graph reached through an alias.
 * Settings are served from static property tables, with the base class taking the indexes a table
 * lacks. Five free texts of the first actor are kept as fields of one comma-separated string, and
 * reading or writing one of them goes through that string.
 */
#include "synoptics/actors/actor_graph.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/groups/groups_resources.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodWebActGrph, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActGraphHtml, TNodWebActeur)

namespace {

// Set from outside and never deleted here, so the installer must keep the object alive or set null
// before destroying it. It is null at start, and every use must be preceded by a test.
TGraphActorServices* g_services = nullptr;

constexpr uint32_t kTextActGrph = 213000;
constexpr uint32_t kTextActGraphHtml = 213100;
constexpr uint32_t kTextMonoHistorical = 213200;
constexpr uint32_t kTextHistoricalAddress = 213300;
constexpr uint32_t kTextGraphFilter = 213400;
constexpr uint32_t kTextHideLegend = 213500;
constexpr uint32_t kTextHideNavigation = 213600;
constexpr uint32_t kTextForceFollow = 213700;
// Indexed by the follow mode, so its three entries match the range 0 to 2 that the property table
// allows for GRFF.
constexpr uint32_t kTextFollowChoices[3] = {213800, 213900, 214000};
constexpr uint32_t kTextCustomGraph = 304648;
constexpr uint32_t kTextTitle = 43616;
constexpr uint32_t kTextFoot = 19160;
constexpr uint32_t kPicCustomGraph = 2609948;
constexpr uint32_t kPicHistory = 146986;
constexpr int32_t kClassIdGrphPrep = 432;
// Branches of the pickers: the traces ("Histories"), the custom graphs.
constexpr uint32_t kPickHistories = 0x20;
constexpr uint32_t kPickCustomGraphs = 0x20000;
constexpr uint8_t kHiddenGrph = kActHideStyle | kActHideLibAlign | kActHideHint | kActHideStates |
                                kActHideStateLinks;
// Limits the whole joined text, separators included. Five fields need four commas, which leaves
// 251 characters for all the jokers together.
constexpr size_t kJokerTextMax = 255;
constexpr int kJokerCount = 5;

// Empty fields are kept, so positions stay meaningful: "a,,b" gives "a", "" and "b". An empty text
// gives one empty field, never an empty list, and a comma at the end adds an empty last field.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Without a further comma the length is npos, which takes the rest of the text.
    fields.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The joker's number is a template argument because a table row holds a plain function pointer and
// has no place for a number.
template <int K>
bool ReadJoker(TNodWebActGrph& n, TVODRecord& rec) {
  MakeValueString(rec, n.Joker(K));
  return true;
}

// SetJoker does the cleaning, the cut and the notification. True is returned even if the text had
// to be shortened or was unchanged.
template <int K>
bool WriteJoker(TNodWebActGrph& n, int32_t, const TVODRecord& rec) {
  n.SetJoker(K, ValueAsText(rec));
  return true;
}

}  // namespace

// Replaces the service for all graph actors at once; null makes them draw nothing.
void SetGraphActorServices(TGraphActorServices* services) { g_services = services; }
TGraphActorServices* GraphActorServices() { return g_services; }

// ---- TNodWebActGrph ------------------------------------------------------------------

void TNodWebActGrph::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActGrph, kIconActor, kTextActGrph);
}

// The jokers are computed rows because no field holds them singly. Their five indexes must stay
// consecutive, as SetJoker finds the node of joker n by adding n - 1 to the first.
const TPropTable<TNodWebActGrph>& TNodWebActGrph::Props() {
  using P = TProps<TNodWebActGrph>;
  using T = TNodWebActGrph;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kPropKind, kVBool, kF, 0}, &T::one_trace_).Named("Kind"),
      P::Text({kPropGRPP, kVString, kF, 0}, &T::grpp_, 63).Named("GRPP"),
      P::Text({kPropGRPPS, kVString, kF, 0}, &T::grpps_, 63).Named("GRPPS"),
      P::Bool({kPropOGRPH, kVBool, kF, 0}, &T::ogrph_).Named("OGRPH"),
      P::Bool({kPropGROPL, kVBool, kF, 0}, &T::gropl_).Named("GROPL"),
      P::Text({kPropMOTRA, kVString, kF, 0}, &T::motra_, 127).Named("MOTRA"),
      P::Computed({20, kVString, kF, 0}, &ReadJoker<1>, &WriteJoker<1>).Named("JURL1"),
      P::Computed({21, kVString, kF, 0}, &ReadJoker<2>, &WriteJoker<2>).Named("JURL2"),
      P::Computed({22, kVString, kF, 0}, &ReadJoker<3>, &WriteJoker<3>).Named("JURL3"),
      P::Computed({23, kVString, kF, 0}, &ReadJoker<4>, &WriteJoker<4>).Named("JURL4"),
      P::Computed({24, kVString, kF, 0}, &ReadJoker<5>, &WriteJoker<5>).Named("JURL5"),
      P::Bool({kPropGRHL, kVBool, kF, 0}, &T::grhl_).Named("GRHL"),
      P::Bool({kPropGRHN, kVBool, kF, 0}, &T::grhn_).Named("GRHN"),
      P::Small({kPropGRFF, kVSmall, kF, 0}, &T::grff_, 0, 2).Named("GRFF"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// The hidden flags are set before the base class handles the creation, the properties and the 600
// by 400 size after it. Other actions only pass through to the base.
void TNodWebActGrph::Action(int action) {
  if (action == kActCreate) SetHidden(kHiddenGrph);
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  SetSize(600, 400);
}

TNodName TNodWebActGrph::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActGrph::GetProperty(int32_t index, TVODRecord& rec) {
  // Only an empty optional leads to the base class; a false from the table is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActGrph::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// Numbers start at 1. The number is checked against the fields really present, so joker 3 of the
// text "a" is empty and not an error.
std::string TNodWebActGrph::Joker(int n) const {
  const std::vector<std::string> fields = SplitFields(jokers_);
  return n >= 1 && n <= int(fields.size()) ? fields[size_t(n - 1)] : std::string();
}

// Rewrites the whole list to change one field. On an empty list, SetJoker(3, "a,b") pads to five
// fields, drops the comma and stores ",,ab,,". A number outside 1 to 5 is ignored.
void TNodWebActGrph::SetJoker(int n, std::string_view text) {
  if (n < 1 || n > kJokerCount) return;
  std::vector<std::string> fields = SplitFields(jokers_);
  while (fields.size() < size_t(kJokerCount)) fields.emplace_back();
  // A comma inside a joker would shift the fields that follow it.
  std::string value(text);
  std::erase(value, ',');
  fields[size_t(n - 1)] = value;
  std::string joined;
  for (size_t i = 0; i < fields.size(); ++i) joined += (i != 0 ? "," : "") + fields[i];
  // The cut falls at the end of the joined text, so a long early joker can shorten or remove the
  // later ones. The padding above restores missing fields at the next write.
  if (joined.size() > kJokerTextMax) joined.resize(kJokerTextMax);
  // Writing an equal text ends here, so listeners are notified only of real changes, and only on
  // the property of the joker written.
  if (joined == jokers_) return;
  jokers_ = joined;
  if (TNod* prop = PropertyNode(kPropJURL1 + n - 1)) prop->NotifyChange();
}

void TNodWebActGrph::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)mode, (void)style;
  if (g_services == nullptr) return;
  page.Arg = 1;
  // One of the two sources is always passed empty. The unused one stays stored, so switching Kind
  // back brings the earlier trace or filter into use again.
  g_services->HtmlGraph5(page, one_trace_ ? motra_ : std::string(),
                         one_trace_ ? std::string() : grpps_, uint8_t(grff_), true, grhn_, grhl_);
}

void TNodWebActGrph::EditRows(THTMLBuffer& page) {
  page.WritePropRowId(kTextMonoHistorical, kPropKind);
  // Only the source that RenderContent would use is offered for editing: the picker for a single
  // trace, otherwise the filter text.
  if (one_trace_)
    page.WritePickerPropRowId(kTextHistoricalAddress, kPropMOTRA, kPicHistory, kPickHistories, 50);
  else
    page.WritePropInputRowId(kTextGraphFilter, kPropGRPPS, 50);
  page.WritePropRowId(kTextHideLegend, kPropGRHL);
  page.WritePropRowId(kTextHideNavigation, kPropGRHN);
  TNod* follow = PropertyNode(kPropGRFF);
  if (follow == nullptr) return;
  page.BeginLabelRow(GetLangText(kTextForceFollow), 0);
  page.BeginSelect(1, 0, !page.CanEdit, {}, false, follow->FullPath());
  // The option values are the numbers stored in GRFF, so the bound must follow the caption array
  // and the table's range.
  for (int k = 0; k < 3; ++k)
    page.WriteOption(IntToText(k), GetLangText(kTextFollowChoices[k]), {}, k == grff_);
  page.EndSelect();
  page.EndLabelRow();
}

// ---- TNodWebActGraphHtml -------------------------------------------------------------

void TNodWebActGraphHtml::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActGraphHtml, kIconActor, kTextActGraphHtml);
}

// Header and footer are plain fields. PrepaGrph has only its name here, because its node is an
// alias that Action declares with a target class.
const TPropTable<TNodWebActGraphHtml>& TNodWebActGraphHtml::Props() {
  using P = TProps<TNodWebActGraphHtml>;
  using T = TNodWebActGraphHtml;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kPropHeader, kVBool, kF, 0}, &T::header_).Named("Header"),
      P::Bool({kPropFooter, kVBool, kF, 0}, &T::footer_).Named("Footer"),
      P::Declared(PropByHand(kPropPrepa)).Named("PrepaGrph"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActGraphHtml::Action(int action) {
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  if (auto* alias = NodCast<TNodAlias>(
          DeclareProperty(kPropPrepa, TNodAlias::StaticClass(), kActPropFlags, 0))) {
    // The alias is narrowed to the preparation class only if that class is registered. Preparation
    // checks the target again in any case.
    if (const TNodClass* prep = RegisteredClassOf(kClassIdGrphPrep)) alias->SetTargetClass(*prep);
  }
  Props().Declare(*this);
}

TNodName TNodWebActGraphHtml::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActGraphHtml::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActGraphHtml::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// Null stands for every reason not to draw: no alias, a link that leads nowhere, no service, or a
// target that the service does not recognise. A result that is not null also proves that a service
// is installed.
TNod* TNodWebActGraphHtml::Preparation() const {
  TNod* alias = PropertyNode(kPropPrepa);
  TNod* target = alias != nullptr ? NodResolveAlias(alias) : nullptr;
  if (target == nullptr || g_services == nullptr || !g_services->IsPreparation(target))
    return nullptr;
  return target;
}

void TNodWebActGraphHtml::RenderContent(THTMLBuffer& page, uint8_t mode,
                                        const TWebStyleRec& style) {
  (void)mode, (void)style;
  TNod* prep = Preparation();
  if (prep == nullptr) return;
  // The service can be used without a test because Preparation has just made it. Mind the argument
  // order: footer before header, and height before width.
  g_services->HtmlPreparationGraph(page, this, *this, prep, footer_, header_, Height(), Width());
}

// Draws the whole graph again in view mode between the begin and end calls for the actor's div,
// then has it copied to the parent page. Without a valid preparation the content between them is
// empty.
void TNodWebActGraphHtml::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  BeginParentScript(page, kActElemDiv);
  RenderContent(page, kActModeView, style);
  EndParentScript(page);
  CopyToParent(page);
}

void TNodWebActGraphHtml::EditRows(THTMLBuffer& page) {
  page.WritePickerPropRowId(kTextCustomGraph, kPropPrepa, kPicCustomGraph, kPickCustomGraphs, 40);
  // The row labelled as title switches header_, and the foot row below it switches footer_.
  page.WritePropRowId(kTextTitle, kPropHeader);
  page.WritePropRowId(kTextFoot, kPropFooter);
}
