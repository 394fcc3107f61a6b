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
// TRessFunctionBlock is an abstract node class: no node of it is made as
// such. TRessTraceBlock is not a node class but the trace side of a block
// (TraceBlock), because the trace blocks are function blocks of the logic
// layer first and a node has one line of classes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"

class TRessTraceBlock;
class TRessImportTrace;

// The newest sample of a trace block, as a publication hands it on.
struct TRessTraceSample {
  bool Digital = false;
  int32_t Time = 0;   // local kernel seconds; 0 when the block has none
  std::string Value;  // "True"/"False", or the number as text
};

class TRessFunctionBlock : public TNodMajor {
  BRIXY_NOD_CLASS(TRessFunctionBlock)

 public:
  virtual void Compute() = 0;
  // The block's trace side; nil for a block that keeps no trace.
  virtual TRessTraceBlock* TraceBlock() { return nullptr; }

 protected:
  TRessFunctionBlock() = default;
};

class TRessTraceBlock {
 public:
  virtual void SaveTrace() = 0;
  virtual void SetTraceNumber(int16_t number) = 0;
  // The side that takes the samples a remote site hands the block; nil for
  // a block that records its own.
  virtual TRessImportTrace* ImportTrace() { return nullptr; }
  // Digital or analog, and the newest sample (Time 0 when none); false for
  // a block that cannot say.
  virtual bool NewestSample(TRessTraceSample& out) const {
    (void)out;
    return false;
  }

 protected:
  ~TRessTraceBlock() = default;
};

// A trace block fed by a remote site: the remote sites find it by its
// address and append the remote samples, each only when newer than the
// block's last one.
class TRessImportTrace {
 public:
  virtual const std::string& ImportAddress() const = 0;
  virtual bool ImportDigital() const = 0;
  // The time of the newest sample (local kernel seconds); 0 when empty.
  virtual int32_t ImportLastTime() const = 0;
  virtual int32_t ImportSampleCount() const = 0;
  // The sampling period in seconds; 0 when the samples carry their times.
  virtual double ImportPeriod() const = 0;
  virtual void SetImportPeriod(double seconds) = 0;
  // Whole periods elapsed since the last sample (0 .. capacity - 1).
  virtual int32_t ImportPeriodsDue() const = 0;
  // Stores a sample at time; false when it is not after the last one.
  virtual bool AppendImported(std::string_view value, int32_t time) = 0;
  // A block made for a remote trace takes its name here.
  virtual void SetImportAddress(std::string_view address) { (void)address; }
  // The remote's caption becomes the title of a block whose title is empty
  // or holds "?".
  virtual void TakeImportTitle(std::string_view title) { (void)title; }

 protected:
  ~TRessImportTrace() = default;
};

// The blocks a remote site makes for the traces it is sent, through the
// class-id factory (RessClassById with TRessFunctionBlock as the base): nil
// while the trends are not there.
inline constexpr int32_t kClassIdRessImportTraceDigital = 627;
inline constexpr int32_t kClassIdRessImportTraceAnalog = 628;

// The trace side of a node; nil when it is no trace block.
inline TRessTraceBlock* RessTraceBlockOf(TNod* node) {
  auto* block = NodCast<TRessFunctionBlock>(node);
  return block != nullptr ? block->TraceBlock() : nullptr;
}
// The next trace block after from in the subtree of top (depth first);
// nil when none.
TNod* NextRessTraceBlock(const TNod* from, const TNod* top);
// Trace blocks in the subtree of top.
int32_t CountRessTraceBlocks(const TNod* top);
