// Graph preparations: saved, user-made trend graphs. A TNodGrphPrep lives in
// the graph folder; its children are its tracks, drawn in child order: trace
// lines of trace blocks (TNodGrphTrackTrace), threshold lines
// (TNodGrphTrackSeuil) and value grids (TNodGrphTrackGrid).
//
// The preparation's page edits its settings and its tracks and, with
// argument 7, shows the graph (TNodGrphPrep::RenderGraph, the trend
// renderer of trend_graph.h), which the synoptic graph actor shows too.
// Track actions that change the tree (move, delete, duplicate, add) are
// taken from posted forms of users who may edit the preparation only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class THTMLBuffer;
class TGridActorContext;
class TNodFnctTrace;
struct TrackDescriptor;

inline constexpr int32_t kClassIdGrphPrep = 432;
inline constexpr int32_t kClassIdGrphTrackTrace = 434;
inline constexpr int32_t kClassIdGrphTrackSeuil = 435;
inline constexpr int32_t kClassIdGrphTrackGrid = 436;
inline constexpr uint32_t kPicCustomGraph = 2609948;

// Page arguments of a preparation.
enum : int32_t {
  kPrepArgEdit = 0,
  kPrepArgTrackUp = 2,
  kPrepArgTrackDown = 3,
  kPrepArgTrackDelete = 4,
  kPrepArgTrackDuplicate = 5,
  kPrepArgTrackOpen = 6,
  kPrepArgGraph = 7,
};
// Posted buttons of the preparation page.
enum : uint8_t {
  kPrepButtonAddHistory = 1,
  kPrepButtonAddThreshold = 2,
  kPrepButtonAddGrid = 3,
  kPrepButtonBack = 19,
};

class TNodGrphPrep : public TNodVarSmall {
  BRIXY_NOD_CLASS(TNodGrphPrep)

 public:
  enum : int32_t {
    kPropLabel = 1,
    kPropBackColor = 2,
    kPropStartTime = 3,
    kPropScale = 4,
    kPropFontSize = 5,
    kPropRefresh = 6,
    kPropKind = 7,
  };

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Property 1, or the name when it is empty.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return PropertyNode(kPropLabel); }
  void HtmlPage(THTMLBuffer& page) override;

  // Builds, fills and renders one graph of the preparation into the page;
  // nothing for a nil preparation.
  // actor_number: the z-order number of the synoptic actor showing it.
  static void RenderGraph(THTMLBuffer& page, TNod* node, TGridActorContext* context,
                          TNodGrphPrep* prep, bool legend, bool navigation, int32_t height,
                          int32_t width, int32_t actor_number = 0);

  const std::string& Label() const { return label_; }
  const std::string& BackColor() const { return back_color_; }
  int32_t Scale() const { return scale_; }
  int8_t FontSize() const { return font_size_; }
  int8_t Refresh() const { return refresh_; }

 protected:
  TNodGrphPrep() = default;

 private:
  std::string label_;
  std::string back_color_ = "#FFFFFF";
  int32_t start_time_ = 0;
  int32_t scale_ = 3;
  int8_t font_size_ = 10;
  int8_t refresh_ = 0;

  static const TPropTable<TNodGrphPrep>& Props();
  // The track actions and buttons; false when the page was answered.
  bool ApplyActions(THTMLBuffer& page);
  void WriteEditPage(THTMLBuffer& page);
  void WriteGraphPage(THTMLBuffer& page);
  void WriteForm(THTMLBuffer& page, uint64_t actions);
};

class TNodGrphTrack : public TNodVarString {
  BRIXY_NOD_CLASS(TNodGrphTrack)

 public:
  enum : int32_t {
    kPropUnit = 1,
    kPropThickness = 2,
    kPropColor = 3,
    kPropMaximum = 4,
    kPropMinimum = 5,
    kPropValue = 6,  // threshold and grid tracks
  };

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The track's text, or its name when empty.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return const_cast<TNodGrphTrack*>(this); }
  void HtmlPage(THTMLBuffer& page) override;

  // The descriptor of the track; false when it cannot be drawn (a trace
  // track without its block).
  virtual bool FillDescriptor(TrackDescriptor& d);
  // The prefix of a copy's name.
  virtual std::string_view NamePrefix() const { return "TRK"; }
  // The rows of the track's own properties (after the common ones).
  virtual void WriteOwnRows(THTMLBuffer& page) { (void)page; }

  const std::string& Label() const { return Value(); }
  const std::string& Unit() const { return unit_; }
  int32_t Thickness() const { return thickness_; }
  const std::string& Color() const { return color_; }
  double Maximum() const { return maximum_; }
  double Minimum() const { return minimum_; }
  TNodGrphPrep* Prep() const { return NodCast<TNodGrphPrep>(Parent()); }

 protected:
  TNodGrphTrack() = default;
  double value_ = 0;

 private:
  std::string unit_;
  int32_t thickness_ = 1;
  std::string color_ = "#000000";
  double maximum_ = 100;
  double minimum_ = -100;

  static const TPropTable<TNodGrphTrack>& Props();
};

class TNodGrphTrackTrace : public TNodGrphTrack {
  BRIXY_NOD_CLASS(TNodGrphTrackTrace)

 public:
  enum : int32_t {
    kPropTracePath = 6,
    kPropOffset = 7,
    kPropRenderKind = 8,
  };
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  bool FillDescriptor(TrackDescriptor& d) override;
  std::string_view NamePrefix() const override { return "TRKT"; }
  void WriteOwnRows(THTMLBuffer& page) override;

  // The block property 6 points to; nil when none.
  TNodFnctTrace* Block() const;
  int8_t RenderKind() const { return render_kind_; }
  int32_t Offset() const { return offset_; }

 protected:
  TNodGrphTrackTrace() = default;

 private:
  int32_t offset_ = 0;
  int8_t render_kind_ = 0;

  static const TPropTable<TNodGrphTrackTrace>& Props();
  void TakeKindOf(TNodFnctTrace* block);
};

class TNodGrphTrackSeuil : public TNodGrphTrack {
  BRIXY_NOD_CLASS(TNodGrphTrackSeuil)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool FillDescriptor(TrackDescriptor& d) override;
  std::string_view NamePrefix() const override { return "TRKS"; }
  void WriteOwnRows(THTMLBuffer& page) override;

 protected:
  TNodGrphTrackSeuil() = default;
};

class TNodGrphTrackGrid : public TNodGrphTrack {
  BRIXY_NOD_CLASS(TNodGrphTrackGrid)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool FillDescriptor(TrackDescriptor& d) override;
  std::string_view NamePrefix() const override { return "TRKG"; }
  void WriteOwnRows(THTMLBuffer& page) override;

 protected:
  TNodGrphTrackGrid() = default;
};

void RegisterGraphPrepClasses();
