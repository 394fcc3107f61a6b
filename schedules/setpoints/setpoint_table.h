// TNodRessSetPoint (326), the setpoint table: 2 to 8 numbered setpoints,
// each an analog input pin "In" n with a "Caption" child, of which the one
// chosen by hand (ManualVal) goes to the outputs Index, Value and Caption.
// The choice is made on its page, by a synoptic actor, on an operator
// terminal, or by writing ManualVal; each new choice gives the witness a
// pulse of one cycle.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/ress_base.h"
#include "schedules/setpoints/setpoint_ids.h"
#include "tree/core/prop_table.h"

class TNodPropIOInAnalog;

class TNodRessSetPoint : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessSetPoint)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  std::string ValueText() override;
  std::string ValueText16() override;
  void Cycle() override;
  void UpdateSprite(THTMLBuffer& page) override;
  const TNodClass* SpriteClass() const override;
  void IconRecord(TRessIconRecord& out) override;
  void ApplyEditValueText(std::string_view text) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  void ActorControl(TActCallCtx& ctx) override;
  void TerminalPageStep(TTerminalStep& step, TVUIDisplay& display) override;

  // The page (setpoint_table_page.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The command panel of the small-screen pages.
  void HtmlCommandPanel(THTMLBuffer& html);

  // n clamped to 2..8 becomes CountIndex; the pins above go (a choice among
  // them moves to n), the missing ones up to n are made.
  void SetCount(int n);
  int CountIndex() const { return count_index_; }
  int ManualVal() const { return manual_val_; }
  int Kind() const { return kind_; }
  int OutIndex() const { return index_; }
  double OutValue() const { return value_; }
  const std::string& OutCaption() const { return caption_; }

  // The pin of setpoint n; nil outside 1..8 or when it is missing.
  TNodPropIOInAnalog* SetPointPin(int n) const;
  // The caption of setpoint n ("- -" without its pin or caption).
  std::string SetPointCaption(int n) const;
  // The text of setpoint n by Kind: caption " = " value, caption, or value.
  std::string SetPointText(int n) const;
  // The options of the choice select ("n=text|", the chosen one marked).
  std::string ChoiceOptions() const;

 protected:
  TNodRessSetPoint() = default;

 private:
  static const TPropTable<TNodRessSetPoint>& Props();
  static bool SetManualRow(TNodRessSetPoint& self, int32_t index, const TVODRecord& rec);
  void SetManual(int n);
  void ChooseFromText(std::string_view text);

  int8_t count_index_ = kStpMinPins;
  int8_t manual_val_ = 1;
  int8_t kind_ = kStpKindCaptionValue;
  int32_t index_ = 0;
  double value_ = 0;
  std::string caption_;
  int previous_ = 1;
};

void RegisterSetPointTableCommandPanel();
