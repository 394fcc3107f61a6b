// The 55 named constants of the formula language, written "#Name".
#pragma once

#include <span>
#include <string_view>

#include "logic/formula/eval_value.h"

struct TEvalConstant {
  std::string_view Name;  // at most 23 characters, matched without case
  TEvalArg Value;
};

std::span<const TEvalConstant> EvalConstantTable();
// out := the value of the first constant of that name; the error record
// code 3 when none. False when none.
bool EvalConstant(std::string_view name, TEvalArg& out);
