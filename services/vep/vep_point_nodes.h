// Shared points as resources: one child of a unit resource per point of the
// unit, of the class of the point's kind (704..710). The node shows and
// sets the point that the unit keeps under the node's point name (the one
// copy of its state); the unit makes and frees the nodes as its points come
// and go, and a node loaded from the structure file gives the unit its
// point back. The point name is the node's name, except for a point named
// like one of the unit's own properties: its node is "<name>_1" (the first
// free one) and keeps the point's name in `_PointName`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/ress_base.h"
#include "services/vep/shared_point.h"
#include "tree/core/prop_table.h"

class TNodPlanningDay;
class TNodRessVEPUTL;

enum : int32_t {
  kPtsPropPTInfo = 35,
  kPtsPropStatus = 36,
  kPtsPropCmdPh = 37,
  kPtsPropCmdSend = 38,
  kPtsPropCmdCancel = 39,
  kPtsPropParLocal = 40,
  kPtsPropFirstKind = 41,
  // The daily planning's day to send and its mode names.
  kPtsPropDayCmd = 44,
  kPtsPropModeNames = 46,
  // The name of the unit's point when the node bears another.
  kPtsPropPointName = 90,
};

class TNodRessPTS : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPTS)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  // The kind's value text with the status suffix.
  std::string ValueText() override;

  // Pages (vep_point_pages.cpp): the status with the value and the
  // remote-control rows, whose buttons release or withdraw the command.
  void HtmlPageTabs(TRessPage& page) override;
  void DefaultPageSize(int& width, int& height) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // Page 37 is the point's compact pop-up: a form with the caption and the
  // icon around the kind's command section.
  bool SectionIsOwnPage(int32_t section) const override;
  // The body of the pop-up: what an operator sends the unit; nothing here.
  virtual void HtmlCommandSection(TRessPage& page) { (void)page; }

  // The point kind of the node's class.
  virtual uint16_t KindNumber() const { return 0; }
  // The unit's point of the node's point name and kind; nil when the node
  // is not (or no longer) a point of a unit.
  TSharedPoint* Point() const;
  // The name under which the unit knows the node's point.
  std::string PointName() const;
  // Binds the node to the unit's point of that name (the node's own name
  // when empty); the point is made when the unit has none. Refused when
  // another node of the unit shows that point.
  bool BindPoint(std::string_view name);
  TNodRessVEPUTL* UnitNode() const;
  // Follows the point after an exchange: value, title and the pins.
  void Refresh();
  // A daily planning's day to send as a planning node (nil for the other
  // kinds); the point's copy follows it after an edit or a load, and it
  // follows the point (modes and day) before it is drawn.
  TNodPlanningDay* DayNode() const;
  void TakeDayFromNode();
  void PutDayInNode();
  bool HandleToggleAction(TRessPage& page) override;

 protected:
  TNodRessPTS() = default;
  // The kind's rows of the status page; whether the command rows show.
  bool HtmlKindRows(TRessPage& page, TSharedPoint& point);
  void HtmlCommandRow(TRessPage& page, TSharedPoint& point, bool shown);

 private:
  static const TPropTable<TNodRessPTS>& Props();
  static bool GetPTInfo(TNodRessPTS& node, TVODRecord& rec);
  static bool SetPTInfo(TNodRessPTS& node, int32_t index, const TVODRecord& rec);
  static bool GetStatus(TNodRessPTS& node, TVODRecord& rec);
  static bool SetStatus(TNodRessPTS& node, int32_t index, const TVODRecord& rec);
  static bool GetCmdPh(TNodRessPTS& node, TVODRecord& rec);
  static bool GetParLocal(TNodRessPTS& node, TVODRecord& rec);
  static bool SetParLocal(TNodRessPTS& node, int32_t index, const TVODRecord& rec);
  static bool GetPointName(TNodRessPTS& node, TVODRecord& rec);
  static bool SetPointName(TNodRessPTS& node, int32_t index, const TVODRecord& rec);
  void ApplyPTInfo();
  // The input pins of the values to send show the point's values.
  void SyncCommandPins();
  // The installers' tab: the kind's labels and limits.
  void HtmlSettingsRows(TRessPage& page, TSharedPoint& point);
  void HtmlOnOffSettingsRows(TRessPage& page, TSharedPoint& point);

  bool send_in_ = false;
  bool cancel_in_ = false;
  std::string shown_title_;
  std::string day_modes_;
  // Empty when the point bears the node's name.
  std::string point_name_;
  // The node made its point at create (a loaded node before its
  // `_PointName` arrives); that point goes when the node is bound to
  // another. Cleared at start.
  bool made_point_ = false;
};

#define BRIXY_PTS_CLASS(Name)                                  \
  class Name : public TNodRessPTS {                            \
    BRIXY_NOD_CLASS(Name)                                      \
                                                               \
   public:                                                     \
    static void Describe(TNodDescriptor& d);                   \
    uint16_t KindNumber() const override;                      \
                                                               \
   protected:                                                  \
    Name() = default;                                          \
  };

BRIXY_PTS_CLASS(TNodRessPTS_Digital)
BRIXY_PTS_CLASS(TNodRessPTS_Analog)
BRIXY_PTS_CLASS(TNodRessPTS_ZoneDTFP)
BRIXY_PTS_CLASS(TNodRessPTS_Text)
BRIXY_PTS_CLASS(TNodRessPTS_Etat)
BRIXY_PTS_CLASS(TNodRessPTS_ZoneDTTOR)

#undef BRIXY_PTS_CLASS

// The daily planning: its pop-up sends the day plan, and a synoptic actor
// bound to it draws the day to send and opens that pop-up. The actor's
// parameters: 1 Width and 2 Height of the pop-up window (650 and 300 when
// not positive); its Modify (15) lets a click open it.
class TNodRessPTS_PlanningQ : public TNodRessPTS {
  BRIXY_NOD_CLASS(TNodRessPTS_PlanningQ)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t KindNumber() const override;
  void HtmlCommandSection(TRessPage& page) override;
  void ActorControl(TActCallCtx& ctx) override;

 protected:
  TNodRessPTS_PlanningQ() = default;
};

// The node class of a point kind; nil for a kind without one.
const TNodClass* PtsNodeClass(uint16_t kind);
void RegisterVepPointNodeClasses();
