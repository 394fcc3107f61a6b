// The action schedule (342, "Action schedule"): plays a dated list of
// actions "legend=value" (planning_list.h). Every second it selects the
// last action whose moment has come and publishes its number, its legend
// (Caption) and its value; a change of action gives a one-cycle witness
// pulse. The list is the property "List" (TNodPropPlanningAction), exported
// and imported as a TAB-separated text file on the resource's page.
#pragma once

#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/computed/planning_list.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

// The action list as a property: its value is the list's text form;
// writing a text merges it (nothing is stored from a text with a bad line).
class TNodPropPlanningAction : public TNodPropVirtualBLOB {
  BRIXY_NOD_CLASS(TNodPropPlanningAction)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  TPlanningList& List() { return list_; }
  const TPlanningList& List() const { return list_; }
  // Merges a text and reports a change when something was stored.
  TPlanningImport Merge(std::string_view text);
  void Clear();

 protected:
  TNodPropPlanningAction() = default;

 private:
  TPlanningList list_;
  // The text GetValue hands out; it lives until the next read.
  std::unique_ptr<TBuffer> text_;
};

class TNodRessPlanningAction : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPlanningAction)

 public:
  enum : int32_t {
    kPropClear = 35,
    kPropActionIndex = 36,
    kPropActionCount = 37,
    kPropCaption = 38,
    kPropValue = 39,
    kPropList = 40,
    kPropCaptAndValue = 41,
  };

  // Boolean, class id 342, icon 2385887, label "Action schedule".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // The whole text with CaptAndValue, else its legend.
  std::string ValueText() override;
  void IconRecord(TRessIconRecord& out) override;
  // The synoptics' planning sprite: the current action's legend and value.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool HandleToggleAction(TRessPage& page) override;

  TNodPropPlanningAction* ListProperty() const { return list_; }
  int32_t ActionIndex() const { return index_; }
  int32_t ActionCount() const { return count_; }
  const std::string& CurrentText() const { return text_; }
  // The outcome of the last import from the page (Stored, BadLine).
  const TPlanningImport& LastImport() const { return last_import_; }

 protected:
  TNodRessPlanningAction() = default;

 private:
  int32_t index_ = 0;
  int32_t count_ = 0;
  std::string text_;
  int32_t last_second_ = -1;
  bool capt_and_value_ = false;
  TNodPropPlanningAction* list_ = nullptr;
  TPlanningImport last_import_;

  static bool GetCaption(TNodRessPlanningAction& self, TVODRecord& rec);
  static bool GetValueText(TNodRessPlanningAction& self, TVODRecord& rec);
  static const TPropTable<TNodRessPlanningAction>& Props();
};
