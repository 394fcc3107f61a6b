// THTMLGridScriptRoutine: the routines of the process node's "LIB" folder,
// one row each, on the script editor's routine list.
#pragma once

#include <cstdint>

#include "web/controls/grid.h"

class TNodScript;

class THTMLGridScriptRoutine : public THTMLGrid {
 public:
  // shown: the script whose page lists the routines (never deletable from
  // its own page); with_delete: the last column asks to delete a routine.
  THTMLGridScriptRoutine(THTMLBuffer* page, TNodScript* shown, bool with_delete);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodScript* shown_;
  bool with_delete_;
};
