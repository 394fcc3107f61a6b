#include "logic/formula/eval_tree.h"

#include <vector>

#include "logic/formula/eval.h"
#include "logic/formula/eval_constants.h"
#include "logic/formula/function_table.h"
#include "logic/formula/math_arg.h"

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
  // The variable a name found last, good while the chain and the variables
  // are unchanged.
  struct TVarCache {
    TMathArg* chain = nullptr;
    uint64_t epoch = ~uint64_t(0);
    TMathArg* var = nullptr;
  };
  std::vector<TVarCache> var_cache_;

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
  return true;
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

std::unique_ptr<TEvalTree> TEvalTree::Build(TEval& eval) {
  auto tree = std::make_unique<TTree>();
  if (eval.Program().Count() == 0 || !tree->Build(eval.Program())) return nullptr;
  return tree;
}
