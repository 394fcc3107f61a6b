// The direct form of a well-formed program: an expression tree evaluated
// right to left, giving exactly what the stack machine gives (same results,
// same order of calls, the same first error), without copying the program.
// Build answers nil for any program it cannot take (stray separators,
// several top-level expressions, routine calls, ...): the stack machine
// runs those.
#pragma once

#include <memory>

#include "logic/formula/eval_context.h"
#include "logic/formula/eval_value.h"

class TEval;
class TMathArg;

class TEvalTree {
 public:
  static std::unique_ptr<TEvalTree> Build(TEval& eval);
  virtual ~TEvalTree() = default;
  virtual void Evaluate(TEval& eval, TMathArg* args, const TEvalContext& context,
                        TEvalArg& out) = 0;
};
