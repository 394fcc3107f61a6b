// The unit of production's sprite: its step with a picture by step, its
// attempts, its running time and its running-time total in the duration
// format each setting chooses.
#pragma once

#include <cstdint>
#include <string>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

struct TUPSpriteTexts {
  std::string step;
  std::string error_kind;
  std::string error_step;
  std::string attempts;  // "count/maximum"
};

// The picture of a step code.
uint32_t UPStepPicture(int step);

class TNodSpriteUP : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteUP)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void Refresh(THTMLBuffer& page, int step, int32_t run_time, int32_t total_run_time,
               const TUPSpriteTexts& texts);

 protected:
  TNodSpriteUP() = default;

 private:
  static const TPropTable<TNodSpriteUP>& Props();
  bool working_phase_ = true;
  bool retries_ = false;
  int8_t run_time_ = 0;
  int8_t total_run_time_ = 0;
};
