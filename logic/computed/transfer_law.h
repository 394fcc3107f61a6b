// The transfer law (318, "Transfert law"): Y = f(X) along a curve of at
// most ten points drawn by the operator (transfer_curve.h), or a manual
// value; Y is watched by a low and a high threshold with hysteresis that
// drive MinLevel, MaxLevel and the witness ("When Y output gets out of
// bounds"). The curve is edited as a table of coordinates (section 11) or
// on its graph (section 12).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "logic/computed/transfer_curve.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/ress_base.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropSmall;
class THTMLBuffer;
struct TActCallCtx;

// How the law's graph is drawn: the picture's id, its size, background
// (empty: none), colours and grid steps.
struct TTransferGraphLook {
  std::string Id = "LTGraph";
  int Width = 600;
  int Height = 200;
  std::string Background;
  std::string Curve, Value, GridX, GridY, Level;
  double StepX = 5, StepY = 5;
};

// How the coordinates table is drawn: its id, the group of its fields
// (their second number), whether it edits, the cells' frame colour and
// background (empty: none).
struct TTransferTableLook {
  std::string Id;
  uint16_t Group = 1;
  bool Editable = false;
  std::string Frame;
  std::string Background;
};

class TNodRessLT : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessLT)

 public:
  enum : int32_t {
    kPropModel = 35,
    kPropUniteX = 36,
    kPropStepX = 37,
    kPropMinLimit = 38,
    kPropMaxLimit = 39,
    kPropWMin = 40,
    kPropWMax = 41,
    kPropWHysteresis = 42,
    kPropManual = 43,
    kPropManualVal = 44,
    kPropShowMinLevel = 45,
    kPropShowMaxLevel = 46,
    kPropColorCurve = 47,
    kPropColorValue = 48,
    kPropColorGridX = 49,
    kPropColorGridY = 50,
    kPropColorLevel = 51,
    kPropUniteY = 52,
    kPropStepY = 53,
    kPropCurve = 54,
    kPropX = 55,
    kPropY = 56,
    kPropMinLevel = 57,
    kPropMaxLevel = 58,
    kPropInteger = 59,
    kPropDecimal = 60,
  };
  static constexpr std::string_view kDefaultCurve = "-10;-10|||||||||30;20";

  // Boolean, class id 318, icon 2584805, label "Transfert law".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // Y with the digit counts and UniteY, the threshold alarm, "(Manual)".
  std::string ValueText() override;
  char ActiveChar() override;
  std::string ValueText16() override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }
  void UpdateSprite(THTMLBuffer& page) override;
  const TNodClass* SpriteClass() const override;
  void IconRecord(TRessIconRecord& out) override;
  void DefaultPageSize(int& width, int& height) override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlWitnessSection(TRessPage& page, bool editable) override;
  // The edits posted from the table (section 11) or the graph (12).
  bool HandleToggleAction(TRessPage& page) override;

  // A synoptic actor of kind "Resource graph" bound to the law
  // (transfer_law_actor.cpp): the curve as a graph or, reduced, as the
  // coordinates table, changed only for a user who may command the law.
  enum : int32_t {
    kActBackColor = 1,
    kActTransparent = 2,
    kActFrameColor = 3,
    kActColorCurve = 4,
    kActColorValue = 5,
    kActColorGridX = 6,
    kActColorGridY = 7,
    kActColorLevel = 8,
    kActGraphWidth = 9,
    kActGraphHeight = 10,
    kActStepX = 11,
    kActStepY = 12,
    kActReduced = 13,
  };
  void ActorControl(TActCallCtx& ctx) override;
  void HtmlStateIcon(TActCallCtx& ctx) override;

  const TTransferCurve& Curve() const { return curve_; }
  double Y() const { return y_; }
  double MinLimit() const { return min_limit_; }
  double MaxLimit() const { return max_limit_; }
  const ThresholdRecord& Thresholds() const { return thresholds_; }
  // The table edit (section 11): field number point x 256 + column + 3.
  bool TableEdit(int32_t field, std::string_view value);
  // The graph edit (section 12): field number point + 3, value "x|y".
  bool GraphEdit(int32_t field, std::string_view value);
  // The graph as an SVG picture (600 x 200 in the law's own colours, or
  // as the look says) with the current X.
  std::string TransferGraph(double x, bool with_curve = true) const;
  std::string TransferGraph(double x, const TTransferGraphLook& look, bool with_curve) const;
  TTransferGraphLook OwnGraphLook() const;
  // The coordinates table (section 11 and the reduced synoptic actor).
  void WriteCoordinatesTable(THTMLBuffer& html, const TTransferTableLook& look) const;
  // The graph with the curve as a control whose moved points post back as
  // the fields of the group (section 12 and the synoptic actor).
  void WriteCurveGraph(THTMLBuffer& html, const TTransferGraphLook& look,
                       std::string_view curve_id, uint16_t group, bool editable);
  // The used points for the draggable curve, with their movement kinds.
  std::vector<TRessGraphPoint> GraphPoints(bool editable) const;

 protected:
  TNodRessLT() = default;

 private:
  TTransferCurve curve_;
  int8_t model_ = 0;
  std::string unite_x_;
  std::string unite_y_;
  double step_x_ = 5;
  double step_y_ = 5;
  double min_limit_ = -10;
  double max_limit_ = 20;
  ThresholdRecord thresholds_{-5, 15, 1, 0};
  int8_t manual_ = 0;
  double manual_val_ = 0;
  bool show_min_ = false;
  bool show_max_ = false;
  std::string color_curve_ = "#FF0000";
  std::string color_value_ = "#666666";
  std::string color_grid_x_ = "#00FF00";
  std::string color_grid_y_ = "#FF0000";
  std::string color_level_ = "#666666";
  double y_ = 0;
  bool min_level_ = false;
  bool max_level_ = false;
  bool curve_modified_ = false;
  TNodPropSmall* integer_ = nullptr;
  TNodPropSmall* decimal_ = nullptr;

  void ActorDeclareParams(TActCallCtx& ctx);
  void ActorRender(TActCallCtx& ctx);
  void ActorGraphSize(TActCallCtx& ctx, TTransferGraphLook& look) const;
  void ActorParamRows(TActCallCtx& ctx);
  // The curve as an actor last drew it: the fields of a form hold those
  // values until the user changes them, so a posted value that is still
  // the drawn one is no change (another actor or user may have moved that
  // point since).
  bool PostedAsDrawn(const TActCallCtx& ctx, bool reduced) const;
  std::vector<std::pair<int32_t, TTransferCurve>> actor_drawn_;
  void ClampStepX();
  void ClampStepY();
  void LimitsChanged();
  int Digits() const;
  int Decimals() const;
  static bool GetCurve(TNodRessLT& self, TVODRecord& rec);
  static bool SetCurve(TNodRessLT& self, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodRessLT>& Props();
};
