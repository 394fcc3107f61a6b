// The balance's sprite on synoptic pages: one picture and period text per
// chosen period that is on and has a table (the current day, week, month
// or year), linked to the table's page for users from level 2.
#pragma once

#include <cstdint>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

class TNodRessBilan;

inline constexpr int32_t kSprBilanFirst = 2;  // 2..6, one per period kind

class TNodSpriteBilan : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteBilan)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;

  // Draws the lines of the balance's current tables.
  void Refresh(THTMLBuffer& page, TNodRessBilan& balance);
  bool Shows(int kind) const { return kind >= 0 && kind < 5 && shown_[kind]; }

 protected:
  TNodSpriteBilan() = default;

 private:
  static const TPropTable<TNodSpriteBilan>& Props();
  template <int K>
  friend struct TSpriteBilanRow;
  bool shown_[5] = {true, true, false, false, false};
};
