// The plan of a unit of production as a grid on its commands tab: one row
// per planned entry, its date in local time and its command.
#pragma once

#include <cstdint>

#include "web/controls/grid.h"

class TUPPlan;

class THTMLGridUPSequence : public THTMLGrid {
 public:
  THTMLGridUPSequence(THTMLBuffer* page, TNod* node, int32_t page_size, const TUPPlan& plan);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  const TUPPlan& plan_;
};
