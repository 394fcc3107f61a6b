#include "logic/formula/eval_tree.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "kernel/lib/guarded_math.h"
#include "kernel/lib/text_ops.h"
#include "logic/formula/eval.h"
#include "logic/formula/eval_constants.h"
#include "logic/formula/function_table.h"
#include "logic/formula/math_arg.h"
#include "logic/formula/numeric_functions.h"

namespace {

enum : uint8_t {
  kNodeValue,     // a literal or a constant, resolved when built
  kNodeVariable,  // a script variable by name
  kNodePath,      // a node path
  kNodeOperator,
  kNodeCall,
};

struct TTreeNode {
  uint8_t Kind;
  uint8_t Code;     // operator code or function index
  int32_t Left;     // operator: left operand; call: first argument slot
  int32_t Right;    // operator: right operand; call: argument count
  int32_t Slot;     // value: its record; operator: the right operand's record; variable,
                    // path: the record holding the name
  int32_t Args;     // call: the argument nodes begin at this index of args_
};

// Instructions of the numeric form.
enum : uint8_t {
  kNumConst,
  kNumVar,
  kNumAdd,
  kNumSub,
  kNumMul,
  kNumDiv,
  kNumPow,
  kNumAddK,  // x + k
  kNumSubK,  // x - k
  kNumMulK,
  kNumDivK,
  kNumPowK,
  kNumKSub,  // k - x
  kNumKDiv,
  kNumKPow,
  kNumUnary,
  // A variable and a constant in one step.
  kNumVarAddK,
  kNumVarSubK,
  kNumVarMulK,
  kNumVarDivK,
  kNumVarPowK,
  kNumKSubVar,
  kNumKDivVar,
  kNumKPowVar,
  kNumSquare,     // x ^ 2
  kNumVarSquare,  // a ^ 2
  kNumEnd,
};

constexpr size_t kNumDepthMax = 32;

// The stack machine's program, rebuilt as a tree. Evaluation goes right
// operand first, and a call's arguments last first, as the stack machine
// does; the first empty or error record ends it.
class TTree : public TEvalTree {
 public:
  bool Build(const TPileEvalArg& program);
  void Evaluate(TEval& eval, TMathArg* args, const TEvalContext& context,
                TEvalArg& out) override {
    args_chain_ = args;
    context_ = &context;
    owner_ = eval.Owner();
    Run(root_, out);
  }

 private:
  std::vector<TTreeNode> nodes_;
  std::vector<int32_t> call_args_;  // node indexes of the calls' arguments, in order
  std::vector<TEvalArg> slots_;     // literals, names, right operands, call arguments
  int32_t root_ = -1;

  // Per evaluation.
  TMathArg* args_chain_ = nullptr;
  const TEvalContext* context_ = nullptr;
  TNod* owner_ = nullptr;
  // The variable each name found last.
  std::vector<TVarCache> var_cache_;

  void BuildNumeric();
  // The chain form, when the numeric program is one.
  void BuildChain();
  // Appends the node's instructions; false when it has no numeric form.
  bool EmitNumeric(int32_t index, size_t depth);
  // The node's value as a number when it is a constant known now.
  bool ConstantNumber(int32_t index, double& value) const;
  // The variable's number in the numeric form; -1 past kNumVarsMax.
  int32_t NumericVar(int32_t index);

  int32_t AddSlot(const TEvalArg& rec) {
    slots_.push_back(rec);
    return int32_t(slots_.size() - 1);
  }
  int32_t AddNode(const TTreeNode& node) {
    nodes_.push_back(node);
    return int32_t(nodes_.size() - 1);
  }

  // False when the evaluation ends here (out holds the empty or error
  // record that ends it).
  bool Run(int32_t index, TEvalArg& out);
  bool RunVariable(const TTreeNode& node, TEvalArg& out);
};

// Markers on the build stack besides node indexes.
constexpr int32_t kMarkOpen = -1;
constexpr int32_t kMarkSemicolon = -2;

bool TTree::Build(const TPileEvalArg& program) {
  std::vector<int32_t> stack;
  for (int32_t i = 1; i <= program.Count(); ++i) {
    const TEvalArg& rec = *program.Item(i);
    switch (rec.Kind) {
      case kArgBoolean:
      case kArgNumber:
      case kArgText:
      case kArgTextDq:
        stack.push_back(AddNode({kNodeValue, 0, 0, 0, AddSlot(rec), 0}));
        break;
      case kArgConstRef: {
        // The constant table never changes: resolved once.
        TEvalArg value;
        EvalConstant(rec.Text.View(), value);
        stack.push_back(AddNode({kNodeValue, 0, 0, 0, AddSlot(value), 0}));
        break;
      }
      case kArgName: {
        if (rec.Text.Empty()) return false;
        const bool path = rec.Text[0] == '.' || rec.Text[0] == ':';
        stack.push_back(AddNode({path ? kNodePath : kNodeVariable, 0,
                                 int32_t(var_cache_.size()), 0, AddSlot(rec), 0}));
        var_cache_.emplace_back();
        break;
      }
      case kArgOperator: {
        if (stack.size() < 2) return false;
        const int32_t right = stack.back();
        stack.pop_back();
        const int32_t left = stack.back();
        stack.pop_back();
        if (left < 0 || right < 0) return false;
        stack.push_back(AddNode({kNodeOperator, rec.Code, left, right, AddSlot(TEvalArg()), 0}));
        break;
      }
      case kArgSeparator:
        if (rec.Code == kSepOpen) {
          stack.push_back(kMarkOpen);
        } else if (rec.Code == kSepSemicolon) {
          stack.push_back(kMarkSemicolon);
        } else {
          return false;  // a stray ")" or ","
        }
        break;
      case kArgFunction: {
        // Back to the marker: nothing, or expression (";" expression)*.
        std::vector<int32_t> args;
        bool want_expr = true;
        for (;;) {
          if (stack.empty()) return false;
          const int32_t top = stack.back();
          stack.pop_back();
          if (top == kMarkOpen) break;
          if (want_expr != (top >= 0)) return false;
          if (top >= 0) args.push_back(top);
          want_expr = !want_expr;
        }
        if (!args.empty() && want_expr) return false;  // "(;" ...
        // args holds the last argument first.
        const int32_t first_arg = int32_t(call_args_.size());
        for (auto it = args.rbegin(); it != args.rend(); ++it) call_args_.push_back(*it);
        const int32_t base = int32_t(slots_.size());
        for (size_t k = 0; k < args.size(); ++k) AddSlot(TEvalArg());
        stack.push_back(
            AddNode({kNodeCall, rec.Code, base, int32_t(args.size()), 0, first_arg}));
        break;
      }
      default:
        return false;  // routine calls and anything else: the stack machine
    }
  }
  if (stack.size() != 1 || stack.back() < 0) return false;
  root_ = stack.back();
  BuildNumeric();
  return true;
}

bool TTree::ConstantNumber(int32_t index, double& value) const {
  const TTreeNode& node = nodes_[size_t(index)];
  if (node.Kind != kNodeValue) return false;
  const TEvalArg& rec = slots_[size_t(node.Slot)];
  if (!rec.IsValue()) return false;  // an unknown constant: an error to report
  value = ValFloat(rec);
  return true;
}

void TTree::BuildNumeric() {
  const TTreeNode& root = nodes_[size_t(root_)];
  // A lone operand keeps its own kind: only operators and calls give numbers.
  if (root.Kind != kNodeOperator && root.Kind != kNodeCall) return;
  if (!EmitNumeric(root_, 1)) {
    num_.clear();
    num_var_names_.clear();
    num_calls_ = false;
  } else {
    num_.push_back({kNumEnd, 0, 0, nullptr});
  }
  num_var_count_ = uint8_t(num_var_names_.size());
  BuildChain();
}

void TTree::BuildChain() {
  // One variable, then steps that each take the value alone with a
  // constant: the same operations in the same order, without the stack.
  if (num_.empty() || num_calls_ || num_var_count_ != 1) return;
  uint8_t first = 0;
  switch (num_[0].Op) {
    case kNumVar: first = kNumEnd; break;  // no step of its own
    case kNumVarAddK: first = kNumAddK; break;
    case kNumVarSubK: first = kNumSubK; break;
    case kNumVarMulK: first = kNumMulK; break;
    case kNumVarDivK: first = kNumDivK; break;
    case kNumVarPowK: first = kNumPowK; break;
    case kNumKSubVar: first = kNumKSub; break;
    case kNumKDivVar: first = kNumKDiv; break;
    case kNumKPowVar: first = kNumKPow; break;
    case kNumVarSquare: first = kNumSquare; break;
    default: return;
  }
  size_t len = 0;
  if (first != kNumEnd) chain_[len++] = {first, num_[0].Value};
  for (size_t i = 1; i < num_.size(); ++i) {
    const TNumInstr& in = num_[i];
    if (in.Op == kNumEnd) break;
    const bool with_k = (in.Op >= kNumAddK && in.Op <= kNumKPow && in.Op != kNumUnary) ||
                        in.Op == kNumSquare;
    if (!with_k || len == kChainMax) return;
    chain_[len++] = {in.Op, in.Value};
  }
  if (len < kChainMax) chain_[len] = {kNumEnd, 0};
  chain_fn_ = ChainFunction(chain_, len);
  static_assert(kNumAddK == kPlainAdd && kNumSubK == kPlainSub && kNumMulK == kPlainMul);
  bool plain = len == 1 || len == 2;
  for (size_t i = 0; i < len; ++i)
    plain = plain && chain_[i].Op >= kNumAddK && chain_[i].Op <= kNumMulK;
  if (plain) chain_plain_ = uint8_t(len);
}

int32_t TTree::NumericVar(int32_t index) {
  const std::string_view name = slots_[size_t(nodes_[size_t(index)].Slot)].Text.View();
  size_t var = 0;
  while (var < num_var_names_.size() && !StrSameText(num_var_names_[var], name)) ++var;
  if (var == num_var_names_.size()) {
    if (var == kNumVarsMax) return -1;
    num_var_names_.emplace_back(name);
  }
  return int32_t(var);
}

bool TTree::EmitNumeric(int32_t index, size_t depth) {
  if (depth > kNumDepthMax) return false;
  const TTreeNode& node = nodes_[size_t(index)];
  double k = 0;
  if (ConstantNumber(index, k)) {
    num_.push_back({kNumConst, 0, k, nullptr});
    return true;
  }
  switch (node.Kind) {
    case kNodeVariable: {
      const int32_t var = NumericVar(index);
      if (var < 0) return false;
      num_.push_back({kNumVar, var, 0, nullptr});
      return true;
    }
    case kNodeOperator: {
      if (node.Code > kOpSub) return false;  // comparisons and logic give Booleans
      double left_k = 0;
      double right_k = 0;
      const bool left_const = ConstantNumber(node.Left, left_k);
      const bool right_const = ConstantNumber(node.Right, right_k);
      if (left_const && right_const) {
        TEvalArg l, r;
        l.SetNumber(left_k);
        r.SetNumber(right_k);
        ApplyOperator(node.Code, l, r, l);
        num_.push_back({kNumConst, 0, l.Number, nullptr});
        return true;
      }
      // By operator code: ^ * / + -. k + x and k * x are x + k and x * k
      // bit for bit.
      if (right_const || left_const) {
        const int32_t other = right_const ? node.Left : node.Right;
        const double kk = right_const ? right_k : left_k;
        if (nodes_[size_t(other)].Kind == kNodeVariable) {
          const int32_t var = NumericVar(other);
          if (var < 0) return false;
          constexpr uint8_t kVarK[] = {kNumVarPowK, kNumVarMulK, kNumVarDivK, kNumVarAddK,
                                       kNumVarSubK};
          constexpr uint8_t kKVar[] = {kNumKPowVar, kNumVarMulK, kNumKDivVar, kNumVarAddK,
                                       kNumKSubVar};
          uint8_t op = right_const ? kVarK[node.Code] : kKVar[node.Code];
          if (op == kNumVarPowK && kk == 2.0) op = kNumVarSquare;
          num_.push_back({op, var, kk, nullptr});
          return true;
        }
        if (!EmitNumeric(other, depth)) return false;
        constexpr uint8_t kXK[] = {kNumPowK, kNumMulK, kNumDivK, kNumAddK, kNumSubK};
        constexpr uint8_t kKX[] = {kNumKPow, kNumMulK, kNumKDiv, kNumAddK, kNumKSub};
        uint8_t op = right_const ? kXK[node.Code] : kKX[node.Code];
        if (op == kNumPowK && kk == 2.0) op = kNumSquare;
        num_.push_back({op, 0, kk, nullptr});
        return true;
      }
      if (!EmitNumeric(node.Left, depth) || !EmitNumeric(node.Right, depth + 1)) return false;
      constexpr uint8_t kOps[] = {kNumPow, kNumMul, kNumDiv, kNumAdd, kNumSub};
      num_.push_back({kOps[node.Code], 0, 0, nullptr});
      return true;
    }
    case kNodeCall: {
      const TNumUnary fn = NumericUnaryForm(node.Code);
      // Only while the function is the one registered, with its one argument.
      if (fn == nullptr || node.Right != 1 || EvalFunctionImpl(node.Code) == nullptr) return false;
      const int32_t arg = call_args_[size_t(node.Args)];
      double arg_k = 0;
      if (ConstantNumber(arg, arg_k)) {
        num_.push_back({kNumConst, 0, fn(arg_k), nullptr});
      } else {
        if (!EmitNumeric(arg, depth)) return false;
        num_.push_back({kNumUnary, 0, 0, fn});
      }
      num_calls_ = true;
      return true;
    }
    default: return false;
  }
}

bool TTree::RunVariable(const TTreeNode& node, TEvalArg& out) {
  out.SetError(kEvalErrFault);
  if (args_chain_ == nullptr) return false;
  TVarCache& cache = var_cache_[size_t(node.Left)];
  if (cache.chain != args_chain_ || cache.epoch != MathArgEpoch()) {
    cache.chain = args_chain_;
    cache.epoch = MathArgEpoch();
    cache.var = FindMathArg(args_chain_, slots_[size_t(node.Slot)].Text.View());
  }
  if (cache.var == nullptr) return false;
  MathArgValue(*cache.var, out);
  return !out.IsEmptyOrError();
}

bool TTree::Run(int32_t index, TEvalArg& out) {
  const TTreeNode& node = nodes_[size_t(index)];
  switch (node.Kind) {
    case kNodeValue:
      out = slots_[size_t(node.Slot)];
      return !out.IsEmptyOrError();
    case kNodeVariable: return RunVariable(node, out);
    case kNodePath:
      EvalReadNodeValue(slots_[size_t(node.Slot)].Text.View(), owner_, out);
      return !out.IsEmptyOrError();
    case kNodeOperator: {
      TEvalArg& right = slots_[size_t(node.Slot)];
      if (!Run(node.Right, right)) {
        out = right;
        return false;
      }
      if (!Run(node.Left, out)) return false;
      ApplyOperator(node.Code, out, right, out);
      return !out.IsEmptyOrError();
    }
    default: {
      // The arguments lie in their slots with the first on top, as on the
      // operand stack; the last is computed first.
      TEvalArg* base = slots_.data() + node.Left;  // within slots_, or just past it
      for (int32_t k = 0; k < node.Right; ++k) {
        const int32_t arg_node = call_args_[size_t(node.Args + node.Right - 1 - k)];
        if (!Run(arg_node, base[k])) {
          out = base[k];
          return false;
        }
      }
      EvalCallFunction(node.Code, base, node.Right, out, *context_, owner_);
      return !out.IsEmptyOrError();
    }
  }
}

}  // namespace

namespace {

inline double Div(double l, double r) { return r == 0 ? 0.0 : l / r; }

// FloatPower(x, 2) step for step: the square in extended precision, made
// finite.
inline double Square(double x) {
  const long double r = static_cast<long double>(x) * static_cast<long double>(x);
  if (std::isnan(r)) return 0.0;
  return r > static_cast<long double>(DBL_MAX) ? DBL_MAX : static_cast<double>(r);
}

// One step of a chain, as the threaded code computes it.
inline double ChainStep(uint8_t op, double x, double k) {
  switch (op) {
    case kNumAddK: return x + k;
    case kNumSubK: return x - k;
    case kNumMulK: return x * k;
    case kNumDivK: return Div(x, k);
    case kNumPowK: return FloatPower(x, k);
    case kNumKSub: return k - x;
    case kNumKDiv: return Div(k, x);
    case kNumKPow: return FloatPower(k, x);
    default: return Square(x);  // kNumSquare
  }
}

// The operators a chain step may have, in the order of the tables below.
constexpr uint8_t kChainOps[] = {kNumAddK, kNumSubK, kNumMulK, kNumDivK, kNumPowK,
                                 kNumKSub, kNumKDiv, kNumKPow, kNumSquare};
constexpr size_t kChainOpCount = sizeof kChainOps;

// Chains of one and two steps as code of their own: the operators are
// constants, so each is one or two operations.
template <uint8_t A, class Step>
double ChainOf1(const Step* steps, double x) {
  return ChainStep(A, x, steps[0].Value);
}
template <uint8_t A, uint8_t B, class Step>
double ChainOf2(const Step* steps, double x) {
  return ChainStep(B, ChainStep(A, x, steps[0].Value), steps[1].Value);
}
template <class Step, size_t... I>
constexpr auto ChainTable1(std::index_sequence<I...>) {
  return std::array<double (*)(const Step*, double), sizeof...(I)>{
      &ChainOf1<kChainOps[I], Step>...};
}
template <class Step, size_t... I>
constexpr auto ChainTable2(std::index_sequence<I...>) {
  return std::array<double (*)(const Step*, double), sizeof...(I)>{
      &ChainOf2<kChainOps[I / kChainOpCount], kChainOps[I % kChainOpCount], Step>...};
}
size_t ChainOpIndex(uint8_t op) {
  size_t i = 0;
  while (i < kChainOpCount && kChainOps[i] != op) ++i;
  return i;
}

}  // namespace

bool TEvalTree::RunNumericFull(TMathArg* args, TNod* owner, TEvalArg& out) {
  // A call without an owner node is an error: the tree reports it.
  if (num_calls_ && owner == nullptr) return false;
  double vars[kNumVarsMax];
  const size_t var_count = num_var_count_;
  if (var_count != 0) {
    if (args == nullptr) return false;
    const uint64_t epoch = MathArgEpoch();
    for (size_t i = 0; i < var_count; ++i) {
      TVarCache& cache = num_var_cache_[i];
      if (cache.chain != args || cache.epoch != epoch) {
        cache.chain = args;
        cache.epoch = epoch;
        cache.var = FindMathArg(args, num_var_names_[i]);
        cache.value = nullptr;
        if (cache.var != nullptr && cache.var->Kind() == kMathAnalog) {
          cache.value = static_cast<const TMathArgAnalog*>(cache.var)->ValueAddress();
        }
      }
      if (cache.value != nullptr) {
        vars[i] = *cache.value;
        continue;
      }
      const TMathArg* var = cache.var;
      if (var == nullptr) return false;
      switch (var->Kind()) {
        case kMathDigital:
        case kMathString: vars[i] = var->GetFloat(); break;
        default: return false;  // a BLOB variable is an error: the tree reports it
      }
    }
  }
  if (chain_fn_ != nullptr) {
    // Found now; the next evaluations go straight to it while it is analog.
    chain_var_ = num_var_cache_[0];
    out.SetNumber(chain_fn_(chain_, vars[0]));
    return true;
  }
  out.SetNumber(RunThreaded(vars));
  return true;
}

TEvalTree::TChainFn TEvalTree::ChainFunction(const TChainStep* steps, size_t len) {
  static constexpr auto kOne = ChainTable1<TChainStep>(std::make_index_sequence<kChainOpCount>());
  static constexpr auto kTwo =
      ChainTable2<TChainStep>(std::make_index_sequence<kChainOpCount * kChainOpCount>());
  if (len == 1) return kOne[ChainOpIndex(steps[0].Op)];
  if (len == 2) return kTwo[ChainOpIndex(steps[0].Op) * kChainOpCount + ChainOpIndex(steps[1].Op)];
  return &RunChainSteps;
}

double TEvalTree::RunChainSteps(const TChainStep* steps, double x) {
  for (size_t i = 0; i < kChainMax && steps[i].Op != kNumEnd; ++i)
    x = ChainStep(steps[i].Op, x, steps[i].Value);
  return x;
}

double TEvalTree::RunThreaded(const double* vars) const {
  // Threaded code (labels as values, a GNU extension that GCC and Clang
  // share): the top of the stack stays in a register and each step jumps
  // straight to the next one; the program ends with kNumEnd.
  static const void* const kSteps[] = {
      &&Const, &&Var,    &&Add,    &&Sub,    &&Mul,    &&DivS,   &&Pow,    &&AddK,
      &&SubK,  &&MulK,   &&DivK,   &&PowK,   &&KSub,   &&KDiv,   &&KPow,   &&Unary,
      &&VarAddK, &&VarSubK, &&VarMulK, &&VarDivK, &&VarPowK, &&KSubVar, &&KDivVar,
      &&KPowVar, &&Square, &&VarSquare, &&End};
  static_assert(sizeof kSteps / sizeof kSteps[0] == kNumEnd + 1);
  double stack[kNumDepthMax + 2];
  double* sp = stack;  // below the top
  double tos = 0;
  const TNumInstr* ip = num_.data();
#define BRIXY_NUM_NEXT() goto* kSteps[(++ip)->Op]
#define BRIXY_NUM_PUSH(value) *sp++ = tos, tos = (value)
  // One line per instruction: its label, its work, the jump to the next.
#define BRIXY_NUM_STEP(label, ...) \
  label:                           \
  __VA_ARGS__;                     \
  BRIXY_NUM_NEXT()
  goto* kSteps[ip->Op];
  BRIXY_NUM_STEP(Const, BRIXY_NUM_PUSH(ip->Value));
  BRIXY_NUM_STEP(Var, BRIXY_NUM_PUSH(vars[ip->Var]));
  BRIXY_NUM_STEP(Add, tos = *--sp + tos);
  BRIXY_NUM_STEP(Sub, tos = *--sp - tos);
  BRIXY_NUM_STEP(Mul, tos = *--sp * tos);
  BRIXY_NUM_STEP(DivS, --sp; tos = Div(*sp, tos));
  BRIXY_NUM_STEP(Pow, --sp; tos = FloatPower(*sp, tos));
  BRIXY_NUM_STEP(AddK, tos += ip->Value);
  BRIXY_NUM_STEP(SubK, tos -= ip->Value);
  BRIXY_NUM_STEP(MulK, tos *= ip->Value);
  BRIXY_NUM_STEP(DivK, tos = Div(tos, ip->Value));
  BRIXY_NUM_STEP(PowK, tos = FloatPower(tos, ip->Value));
  BRIXY_NUM_STEP(KSub, tos = ip->Value - tos);
  BRIXY_NUM_STEP(KDiv, tos = Div(ip->Value, tos));
  BRIXY_NUM_STEP(KPow, tos = FloatPower(ip->Value, tos));
  BRIXY_NUM_STEP(Unary, tos = ip->Fn(tos));
  BRIXY_NUM_STEP(VarAddK, BRIXY_NUM_PUSH(vars[ip->Var] + ip->Value));
  BRIXY_NUM_STEP(VarSubK, BRIXY_NUM_PUSH(vars[ip->Var] - ip->Value));
  BRIXY_NUM_STEP(VarMulK, BRIXY_NUM_PUSH(vars[ip->Var] * ip->Value));
  BRIXY_NUM_STEP(VarDivK, BRIXY_NUM_PUSH(Div(vars[ip->Var], ip->Value)));
  BRIXY_NUM_STEP(VarPowK, BRIXY_NUM_PUSH(FloatPower(vars[ip->Var], ip->Value)));
  BRIXY_NUM_STEP(KSubVar, BRIXY_NUM_PUSH(ip->Value - vars[ip->Var]));
  BRIXY_NUM_STEP(KDivVar, BRIXY_NUM_PUSH(Div(ip->Value, vars[ip->Var])));
  BRIXY_NUM_STEP(KPowVar, BRIXY_NUM_PUSH(FloatPower(ip->Value, vars[ip->Var])));
  BRIXY_NUM_STEP(Square, tos = Square(tos));
  BRIXY_NUM_STEP(VarSquare, BRIXY_NUM_PUSH(Square(vars[ip->Var])));
End:
#undef BRIXY_NUM_STEP
#undef BRIXY_NUM_NEXT
#undef BRIXY_NUM_PUSH
  return tos;
}

std::unique_ptr<TEvalTree> TEvalTree::Build(TEval& eval) {
  auto tree = std::make_unique<TTree>();
  if (eval.Program().Count() == 0 || !tree->Build(eval.Program())) return nullptr;
  return tree;
}
