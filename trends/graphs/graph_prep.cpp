/*
 * Keeps a graph's settings and its tracks as nodes in the tree and turns them into a rendered
 * graph. Each class's Props() table binds property indexes to fields; reads and writes try that
 * table first and pass an index it does not serve to the parent class. Property nodes are declared
 * at kActCreate, after the parent class has handled the same action. To draw, RenderGraph walks
 * the children, lets each track fill a TrackDescriptor, hands the accepted ones to the graph
 * control and then renders it.
 */
#include "trends/graphs/graph_prep.h"

#include <memory>

#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "trends/graphs/graph_texts.h"
#include "trends/graphs/trend_graph.h"
#include "trends/traces/trace_blocks.h"
#include "web/toolkit/html_buffer.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodGrphPrep, TNodVarSmall)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodGrphTrack, TNodVarString)
BRIXY_NOD_CLASS_DEFINE(TNodGrphTrackTrace, TNodGrphTrack)
BRIXY_NOD_CLASS_DEFINE(TNodGrphTrackSeuil, TNodGrphTrack)
BRIXY_NOD_CLASS_DEFINE(TNodGrphTrackGrid, TNodGrphTrack)

namespace {

constexpr uint8_t kF = kPropFlagsStored;
constexpr uint32_t kTextHtmlHistory = 305025;
constexpr uint32_t kTextDrawing = 305313;
constexpr uint32_t kTextHistoryThreshold = 305184;
constexpr uint32_t kTextHistoryGrid = 305262;
constexpr uint32_t kPicHtmlHistory = 146986;
constexpr uint32_t kPicHistoryThreshold = 2610110;
constexpr uint32_t kPicHistoryGrid = 2610218;
// Handed to ColorFromText as the fallback for a track's colour text. Its three bytes are equal, so
// it is the same light grey in RGB and BGR order.
constexpr int32_t kTrackColourDefault = 0xC0C0C0;

std::string NameOr(const std::string& text, const TNod& node) {
  return text.empty() ? node.GetName().Str() : text;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodGrphPrep

void TNodGrphPrep::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdGrphPrep, kPicCustomGraph, kTextCustomGraph);
}

// One table serves Declare, Get and Set, so a property added here must also get its name in
// PropertyName and its number in the enum. The table is static, which keeps the returned reference
// valid after the call.
const TPropTable<TNodGrphPrep>& TNodGrphPrep::Props() {
  using P = TProps<TNodGrphPrep>;
  using T = TNodGrphPrep;
  static constexpr P::Row kRows[] = {
      P::Text({kPropLabel, kVString, kF, 0}, &T::label_, 63),
      P::Text({kPropBackColor, kVString, kF, 0}, &T::back_color_, 15),
      P::Long({kPropStartTime, kVLong, kF, 0}, &T::start_time_),
      P::Long({kPropScale, kVLong, kF, 0}, &T::scale_),
      P::Small({kPropFontSize, kVSmall, kF, 0}, &T::font_size_),
      P::Small({kPropRefresh, kVSmall, kF, 0}, &T::refresh_),
      // Declared for the pages; the preparation keeps no value for it.
      P::Declared({kPropKind, kVSmall, kF, 0}),
  };
  static constexpr TPropTable<TNodGrphPrep> kTable(kRows);
  return kTable;
}

void TNodGrphPrep::Action(int action) {
  TNodVarSmall::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodGrphPrep::PropertyName(int32_t index) const {
  // The empty first entry makes the array position equal the property number, so index 4 gives
  // "Echelle". A new property needs an entry here and a higher upper bound in the test below.
  static constexpr std::string_view kNames[] = {"",         "Libelle",  "BckColor", "StartTime",
                                                "Echelle",  "FontSize", "Refresh",  "Kind"};
  if (index >= 1 && index <= 7) return TNodName(kNames[index]);
  return TNodVarSmall::PropertyName(index);
}

bool TNodGrphPrep::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve this index, and the parent class is asked. A
  // result that holds false is final: it is returned as it is and the parent class is not tried.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarSmall::GetProperty(index, rec);
}

bool TNodGrphPrep::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarSmall::SetProperty(index, rec);
}

std::string TNodGrphPrep::GetCaption() const { return NameOr(label_, *this); }

void TNodGrphPrep::RenderGraph(THTMLBuffer& page, TNod* node, TGridActorContext* context,
                               TNodGrphPrep* prep, bool legend, bool navigation, int32_t height,
                               int32_t width, int32_t actor_number) {
  if (prep == nullptr) return;
  // The scale is clamped before it is narrowed to eight bits, because a bare cast would wrap a
  // stored 256 to 0 and pass for another period kind.
  auto graph = std::make_unique<THTMLCtrlGrphHTML>(
      &page, node, context, prep, width, height, LocalNow(), uint8_t(ClampPeriodKind(prep->scale_)),
      prep->back_color_, uint8_t(prep->font_size_), legend, navigation);
  graph->SetActorNumber(actor_number);
  for (TNod* c = prep->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // Children that are not tracks are passed over. The descriptor is new for each child, so no
    // value of one track carries over to the next. A trace track whose block cannot be found
    // returns false and is left out, while the other tracks are still drawn.
    auto* track = NodCast<TNodGrphTrack>(c);
    TrackDescriptor d;
    if (track != nullptr && track->FillDescriptor(d)) graph->AddTrace(d);
  }
  graph->Render();
}

// ---------------------------------------------------------------------------
// TNodGrphTrack

void TNodGrphTrack::Describe(TNodDescriptor& d) {
  // The class id is 0 because this class is abstract: it only carries what the three concrete
  // tracks share and is not registered below.
  NodDescribeEx(d, kVtString, 0, kPicHtmlHistory, kTextHtmlHistory);
}

const TPropTable<TNodGrphTrack>& TNodGrphTrack::Props() {
  using P = TProps<TNodGrphTrack>;
  using T = TNodGrphTrack;
  static constexpr P::Row kRows[] = {
      P::Text({kPropUnit, kVString, kF, 0}, &T::unit_, 15),
      P::Long({kPropThickness, kVLong, kF, 0}, &T::thickness_),
      P::Text({kPropColor, kVString, kF, 0}, &T::color_, 15),
      P::Double({kPropMaximum, kVDouble, kF, 0}, &T::maximum_),
      P::Double({kPropMinimum, kVDouble, kF, 0}, &T::minimum_),
      // The threshold or the grid step; declared by those two kinds.
      P::Double({kPropValue, kVDouble, kF, 0}, &T::value_),
  };
  static constexpr TPropTable<TNodGrphTrack> kTable(kRows);
  return kTable;
}

void TNodGrphTrack::Action(int action) {
  TNodVarString::Action(action);
  // Declares properties 1 to 5 only. Number 6 is left to the concrete classes, since it is a
  // number for thresholds and grids but an alias for trace tracks.
  if (action == kActCreate) Props().Declare(*this, kPropUnit, kPropMinimum);
}

TNodName TNodGrphTrack::PropertyName(int32_t index) const {
  static constexpr std::string_view kNames[] = {"",      "Unit",    "Thickness", "Color",
                                                "Maximum", "Minimum", "Value"};
  if (index >= 1 && index <= 6) return TNodName(kNames[index]);
  return TNodVarString::PropertyName(index);
}

bool TNodGrphTrack::GetProperty(int32_t index, TVODRecord& rec) {
  // The table has a row for the value whatever the track's kind, so a track that never declared
  // property 6 must be turned away before the table answers from value_.
  if (index == kPropValue && PropertyNode(kPropValue) == nullptr) return false;
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarString::GetProperty(index, rec);
}

bool TNodGrphTrack::SetProperty(int32_t index, const TVODRecord& rec) {
  // The same test as for reading, made before the table can store anything in value_.
  if (index == kPropValue && PropertyNode(kPropValue) == nullptr) return false;
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarString::SetProperty(index, rec);
}

std::string TNodGrphTrack::GetCaption() const { return NameOr(Value(), *this); }

bool TNodGrphTrack::FillDescriptor(TrackDescriptor& d) {
  // Takes the track's text and not GetCaption(), so a track without text gets an empty label
  // instead of its node name. Kind, Level, Path and Offset are not set here; the overrides add
  // what their kind needs.
  d.Label = Value().substr(0, kTrackLabelMax);
  d.Unit = unit_;
  d.Colour = ColorFromText(color_, kTrackColourDefault);
  d.Stroke = thickness_;
  d.Maximum = maximum_;
  d.Minimum = minimum_;
  return true;
}

// ---------------------------------------------------------------------------
// TNodGrphTrackTrace

void TNodGrphTrackTrace::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdGrphTrackTrace, kPicHtmlHistory, kTextDrawing);
}

const TPropTable<TNodGrphTrackTrace>& TNodGrphTrackTrace::Props() {
  using P = TProps<TNodGrphTrackTrace>;
  using T = TNodGrphTrackTrace;
  static constexpr P::Row kRows[] = {
      P::Long({kPropOffset, kVLong, kF, 0}, &T::offset_),
      P::Small({kPropRenderKind, kVSmall, kF, 0}, &T::render_kind_, 0, 6),
  };
  static constexpr TPropTable<TNodGrphTrackTrace> kTable(kRows);
  return kTable;
}

void TNodGrphTrackTrace::Action(int action) {
  TNodGrphTrack::Action(action);
  if (action == kActCreate) {
    // The path lives in an alias node and not in a field, so it is declared by hand and has no row
    // in the table. Block() follows it from there.
    if (auto* alias = NodCast<TNodAlias>(
            DeclareProperty(kPropTracePath, TNodAlias::StaticClass(), kF, 0)))
      alias->SetTargetClass(TNodFnctTrace::StaticClass());
    Props().Declare(*this);
  } else if (action == kActStart && render_kind_ == 0) {
    // A render kind of 0 counts as not chosen yet and is taken from the block at start; any other
    // stored kind is kept. If the block cannot be found the kind stays 0.
    if (TNodFnctTrace* block = Block()) TakeKindOf(block);
  }
}

TNodName TNodGrphTrackTrace::PropertyName(int32_t index) const {
  // Must be answered here, because the parent class would name index 6 "Value".
  if (index == kPropTracePath) return TNodName("TracePath");
  if (index == kPropOffset) return TNodName("Offset");
  if (index == kPropRenderKind) return TNodName("RenderKind");
  return TNodGrphTrack::PropertyName(index);
}

bool TNodGrphTrackTrace::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodGrphTrack::GetProperty(index, rec);
}

bool TNodGrphTrackTrace::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodGrphTrack::SetProperty(index, rec);
}

// Gives nil when the alias node is missing, when it leads nowhere and when its target is not a
// trace block, so callers need one test only.
TNodFnctTrace* TNodGrphTrackTrace::Block() const {
  TNod* alias = PropertyNode(kPropTracePath);
  TNod* target = alias != nullptr ? NodResolveAlias(alias) : nullptr;
  return NodCast<TNodFnctTrace>(target);
}

// Any block kind other than digital counts as analog. The write goes through SetProperty, the same
// route as other writes of this property.
void TNodGrphTrackTrace::TakeKindOf(TNodFnctTrace* block) {
  TVODRecord rec;
  MakeValueSmall(rec, block->Kind() == kTraceKindDigital ? kTrackDigital : kTrackAnalog);
  SetProperty(kPropRenderKind, rec);
}

void TNodGrphTrackTrace::Changed(TNod* node) {
  TNodGrphTrack::Changed(node);
  // Only a change of the path alias matters here; changes of the track itself or of its other
  // properties end at the parent class.
  if (node == nullptr || node == this || node != PropertyNode(kPropTracePath)) return;
  TNodFnctTrace* block = Block();
  // Text and kind are filled in only while the track has no text. A new track pointed at a block
  // captioned "Boiler" becomes "Boiler"; pointing it at another block later leaves both the text
  // and the render kind alone.
  if (block == nullptr || !Value().empty()) return;
  SetText(block->GetCaption());
  TakeKindOf(block);
}

bool TNodGrphTrackTrace::FillDescriptor(TrackDescriptor& d) {
  TNodFnctTrace* block = Block();
  // Tested before anything is written, so a refused descriptor is left untouched.
  if (block == nullptr) return false;
  TNodGrphTrack::FillDescriptor(d);
  d.Kind = render_kind_ == kTrackDigital ? kTrackDigital : kTrackAnalog;
  d.Path = block->FullPath();
  d.Offset = offset_;
  d.Level = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Threshold and grid tracks

void TNodGrphTrackSeuil::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdGrphTrackSeuil, kPicHistoryThreshold,
                kTextHistoryThreshold);
}

void TNodGrphTrackSeuil::Action(int action) {
  TNodGrphTrack::Action(action);
  // Adds property 6, which the parent class leaves out; without this node GetProperty and
  // SetProperty refuse the value.
  if (action == kActCreate) DeclareProperty(kPropValue, kVDouble(), kF, 0);
}

bool TNodGrphTrackSeuil::FillDescriptor(TrackDescriptor& d) {
  TNodGrphTrack::FillDescriptor(d);
  d.Kind = kTrackThreshold;
  d.Level = value_;
  return true;
}

void TNodGrphTrackGrid::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdGrphTrackGrid, kPicHistoryGrid, kTextHistoryGrid);
}

void TNodGrphTrackGrid::Action(int action) {
  TNodGrphTrack::Action(action);
  if (action == kActCreate) DeclareProperty(kPropValue, kVDouble(), kF, 0);
}

bool TNodGrphTrackGrid::FillDescriptor(TrackDescriptor& d) {
  TNodGrphTrack::FillDescriptor(d);
  d.Kind = kTrackGrid;
  // The same field that holds a threshold's level holds the grid's step here; Kind tells the graph
  // which meaning applies.
  d.Level = value_;
  return true;
}

// Lists the concrete classes only; a new kind of track must be added here as well.
void RegisterGraphPrepClasses() {
  RegisterNodClass(TNodGrphPrep::StaticClass());
  RegisterNodClass(TNodGrphTrackTrace::StaticClass());
  RegisterNodClass(TNodGrphTrackSeuil::StaticClass());
  RegisterNodClass(TNodGrphTrackGrid::StaticClass());
}
