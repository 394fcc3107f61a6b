// TNodDolmec2_Page: the stored side of a graphic terminal page, a child of
// the terminal resource under the page's number. Its Boolean value says
// whether the page is offered (the main menu shows its button; the login
// and the home page go there only when it is on), its property 1
// "Refresh" how many seconds the page waits, idle, before it draws itself
// again (0 never). The journal (55) and the state list (57) use their own
// Refresh; a screen view (60) uses the state list's.
//
// The page's behaviour is not here: the terminal resource keeps one
// handler per page (dolmec2_pages.h).
#pragma once

#include <cstdint>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

inline constexpr int32_t kClassIdDolmec2Page = 3002;
inline constexpr int32_t kD2PagePropRefresh = 1;

class TNodDolmec2_Page : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodDolmec2_Page)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;

  bool Enabled() const { return Value(); }
  int16_t Refresh() const { return refresh_; }

 protected:
  TNodDolmec2_Page() = default;

 private:
  int16_t refresh_ = 0;

  static const TPropTable<TNodDolmec2_Page>& Props();
};
