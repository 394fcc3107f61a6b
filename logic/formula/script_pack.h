// TScriptPack: the compiled instructions of a script, numbered from 0.
//
// An instruction holds up to two objects (an expression or a text, and a
// second expression), an execution counter, three instruction indexes
// (block start, alternative, end), its opcode and its status. The pack owns
// the objects of its instructions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/formula/eval.h"

// Opcodes.
enum : uint8_t {
  kOpcComment = 2,
  kOpcBreak = 4,
  kOpcIf = 5,
  kOpcRepeat = 7,
  kOpcUntil = 8,
  kOpcWhile = 9,
  kOpcEndWhile = 10,
  kOpcExpression = 12,
  kOpcAssign = 13,
  kOpcResult = 14,
  kOpcExit = 15,
  kOpcWait = 16,
  kOpcRaz = 17,
};

// Instruction status: 0 never executed, 1 executed, 3 or 4 failed (the run
// state of the failure).
inline constexpr uint32_t kScriptCounterMax = 999999999;

struct TScriptInstr {
  uint8_t Opcode = 0;
  uint8_t Status = 0;
  int16_t Start = 0;
  int16_t Alt = 0;
  int16_t End = 0;
  uint32_t Count = 0;
  // The comment text, or an assignment's stored destination name.
  std::string Text;
  // The condition, expression or value; an assignment's computed
  // destination is Dest (Text then stays empty).
  std::unique_ptr<TEval> Expr;
  std::unique_ptr<TEval> Dest;
};

class TScriptPack {
 public:
  int32_t Count() const { return int32_t(instrs_.size()); }
  // Instruction i; nil outside the pack.
  TScriptInstr* At(int32_t i) {
    return i >= 0 && i < Count() ? &instrs_[size_t(i)] : nullptr;
  }
  const TScriptInstr* At(int32_t i) const {
    return i >= 0 && i < Count() ? &instrs_[size_t(i)] : nullptr;
  }
  TScriptInstr& Add(uint8_t opcode) {
    instrs_.emplace_back();
    instrs_.back().Opcode = opcode;
    return instrs_.back();
  }
  void Clear() { instrs_.clear(); }
  void Shrink() { instrs_.shrink_to_fit(); }

 private:
  std::vector<TScriptInstr> instrs_;
};
