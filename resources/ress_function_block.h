// TRessFunctionBlock and TRessTraceBlock: what a resource and the resource
// folder ask of the blocks of a resource's FNCT folder.
//
// Contract. The logic layer's function-block base derives from
// TRessFunctionBlock; at the start of each resource cycle, the blocks
// directly in the FNCT folder compute (Compute) in child order. Children of
// other classes are left alone. The trends' trace blocks derive from
// TRessTraceBlock: the resource folder's trace backup saves them one per
// pass (SaveTrace), and its numbering report gives a resource's single trace
// block the resource's VumNet number (SetTraceNumber). Without those layers
// no child derives from these classes, and nothing is computed or saved.
// Both classes are abstract: no node of them is made as such.
#pragma once

#include <cstdint>

#include "tree/core/node.h"

class TRessFunctionBlock : public TNodMajor {
  BRIXY_NOD_CLASS(TRessFunctionBlock)

 public:
  virtual void Compute() = 0;

 protected:
  TRessFunctionBlock() = default;
};

class TRessTraceBlock : public TRessFunctionBlock {
  BRIXY_NOD_CLASS(TRessTraceBlock)

 public:
  virtual void SaveTrace() = 0;
  virtual void SetTraceNumber(int16_t number) = 0;

 protected:
  TRessTraceBlock() = default;
};
