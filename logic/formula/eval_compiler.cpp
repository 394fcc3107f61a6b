// TEval.Compile: the tokenizer and the one-token-lookahead recursive-descent
// parser that turn a formula text into its postfix program. There are no
// compile errors: whatever the text, a program comes out.
#include "logic/formula/eval.h"
#include "logic/formula/eval_call.h"
#include "logic/formula/eval_tree.h"
#include "logic/formula/function_table.h"

#include "kernel/lib/number_text.h"

class TEvalCompiler {
 public:
  explicit TEvalCompiler(TEval& eval) : eval_(eval), text_(eval.text_.View()) {}

  void Run() {
    while (NextToken()) ParseComparison();
  }

 private:
  TEval& eval_;
  std::string_view text_;
  size_t pos_ = 0;
  TEvalArg tok_;  // kind 0 at the end of the text

  static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsNameStart(char c) { return c == '.' || c == ':' || c == '_' || IsLetter(c); }
  static bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

  bool IsOperator(uint8_t code) const { return tok_.Kind == kArgOperator && tok_.Code == code; }
  bool IsSeparator(uint8_t code) const { return tok_.Kind == kArgSeparator && tok_.Code == code; }
  bool AtEnd() const { return tok_.Kind == kArgEmpty; }

  // Reads one token into tok_; false at the end of the text.
  bool NextToken() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (ReadToken(c)) return true;
      ++pos_;  // a character that begins no token
    }
    tok_.SetEmpty();
    return false;
  }

  bool ReadToken(char c) {
    switch (c) {
      case '"':
      case '\'': ReadQuoted(c); return true;
      case '#': ReadConstant(); return true;
      case '(': Separator(kSepOpen); return true;
      case ')': Separator(kSepClose); return true;
      case ',': Separator(kSepComma); return true;
      case ';': Separator(kSepSemicolon); return true;
      case '^': Operator(kOpPower, 1); return true;
      case '*': Operator(kOpMul, 1); return true;
      case '/': Operator(kOpDiv, 1); return true;
      case '+': Operator(kOpAdd, 1); return true;
      case '-': Operator(kOpSub, 1); return true;
      case '=': Operator(kOpEq, 1); return true;
      case '>':
        if (Peek(1) == '=') return Operator(kOpGe, 2);
        return Operator(kOpGt, 1);
      case '<':
        if (Peek(1) == '=') return Operator(kOpLe, 2);
        if (Peek(1) == '>') return Operator(kOpNe, 2);
        return Operator(kOpLt, 1);
      case '|':
        if (Peek(1) == '|') return Operator(kOpXor, 2);
        return Operator(kOpOr, 1);
      case '&':
        if (Peek(1) == '&') return Operator(kOpConcat, 2);
        return Operator(kOpAnd, 1);
      default: break;
    }
    if (IsNameStart(c)) {
      ReadName();
      return true;
    }
    if (IsDigit(c)) {
      ReadNumber();
      return true;
    }
    return false;
  }

  char Peek(size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  void Separator(uint8_t code) {
    tok_.SetSeparator(code);
    ++pos_;
  }

  bool Operator(uint8_t code, size_t length) {
    tok_.SetOperator(code);
    pos_ += length;
    return true;
  }

  // Up to the same quote, which is consumed; no escape; an unclosed text runs
  // to the end.
  void ReadQuoted(char quote) {
    const size_t start = pos_ + 1;
    size_t end = text_.find(quote, start);
    if (end == std::string_view::npos) end = text_.size();
    tok_.SetNamed(quote == '"' ? kArgTextDq : kArgText, text_.substr(start, end - start));
    pos_ = end < text_.size() ? end + 1 : end;
  }

  // The letters and digits after "#": the whole run is read, its first 19
  // characters name the constant.
  void ReadConstant() {
    size_t end = pos_ + 1;
    while (end < text_.size() && (IsLetter(text_[end]) || IsDigit(text_[end]))) ++end;
    const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    tok_.SetNamed(kArgConstRef, name.substr(0, kEvalNameMax));
    pos_ = end;
  }

  void ReadName() {
    size_t end = pos_ + 1;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    const std::string_view name = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (TEvalRoutineService* routines = EvalRoutineService()) {
      TShortText own;
      if (routines->FindRoutine(name, own)) {
        tok_.SetNamed(kArgRoutine, own.View().substr(0, kEvalNameMax));
        return;
      }
    }
    if (const uint8_t index = EvalFindFunction(name, eval_.context_set_)) {
      tok_.SetFunction(index);
      return;
    }
    tok_.SetNamed(kArgName, name);
  }

  // Digits, blanks, "," and "." read loosely: "1 000,5" is 1000.5.
  void ReadNumber() {
    size_t end = pos_ + 1;
    while (end < text_.size()) {
      const char c = text_[end];
      if (!IsDigit(c) && c != ' ' && c != ',' && c != '.') break;
      ++end;
    }
    tok_.SetNumber(TextToFloatLoose(text_.substr(pos_, end - pos_)));
    pos_ = end;
  }

  void Emit(const TEvalArg& rec) { eval_.program_.Push(rec); }
  void EmitOperator(uint8_t code) {
    TEvalArg op;
    op.SetOperator(code);
    Emit(op);
  }
  void EmitSeparator(uint8_t code) {
    TEvalArg sep;
    sep.SetSeparator(code);
    Emit(sep);
  }

  // One binary level: operands from `next`, operators [low, high] and the
  // extra codes.
  template <class Next, class IsLevelOp>
  void ParseLevel(Next next, IsLevelOp is_level_op) {
    (this->*next)();
    while (tok_.Kind == kArgOperator && is_level_op(tok_.Code)) {
      const uint8_t code = tok_.Code;
      // An operator at the end of the text is dropped.
      if (!NextToken()) return;
      (this->*next)();
      EmitOperator(code);
    }
  }

  void ParseComparison() {
    ParseLevel(&TEvalCompiler::ParseSum,
               [](uint8_t c) { return c >= kOpEq && c <= kOpNe; });
  }
  void ParseSum() {
    ParseLevel(&TEvalCompiler::ParseProduct,
               [](uint8_t c) { return c >= kOpAdd && c <= kOpXor; });
  }
  void ParseProduct() {
    ParseLevel(&TEvalCompiler::ParsePower, [](uint8_t c) {
      return c == kOpMul || c == kOpDiv || c == kOpAnd || c == kOpConcat;
    });
  }
  void ParsePower() {
    ParseLevel(&TEvalCompiler::ParsePrimary, [](uint8_t c) { return c == kOpPower; });
  }

  void ParsePrimary() {
    if (IsOperator(kOpAdd) || IsOperator(kOpSub)) return ParseSign();
    if (tok_.Kind == kArgRoutine || tok_.Kind == kArgFunction) return ParseCall();
    if (IsSeparator(kSepOpen)) {
      if (NextToken()) {
        ParseComparison();
        NextToken();  // the closing parenthesis (or whatever stands there)
      }
      return;
    }
    if (AtEnd()) return;
    Emit(tok_);
    NextToken();
  }

  // A sign applies only to a number written right after it; before
  // anything else it is dropped and that token stays current.
  void ParseSign() {
    const bool minus = tok_.Code == kOpSub;
    if (!NextToken() || tok_.Kind != kArgNumber) return;
    if (minus) tok_.Number = -tok_.Number;
    Emit(tok_);
    NextToken();
  }

  void ParseCall() {
    const TEvalArg call(tok_);
    NextToken();
    if (!IsSeparator(kSepOpen)) {
      EmitSeparator(kSepOpen);  // a call without arguments is written bare
    } else {
      EmitSeparator(kSepOpen);
      for (;;) {
        if (!NextToken()) break;
        ParseComparison();
        if (IsSeparator(kSepSemicolon)) {
          EmitSeparator(kSepSemicolon);
          continue;
        }
        NextToken();  // the closing parenthesis
        break;
      }
    }
    Emit(call);
  }
};

void TEval::Compile() {
  program_.Clear();
  work_.Clear();
  operands_.Clear();
  numeric_ = nullptr;
  tree_.reset();
  if (!text_.Empty()) TEvalCompiler(*this).Run();
  program_.Shrink();
  tree_ = TEvalTree::Build(*this);
  if (tree_ != nullptr && tree_->HasNumeric()) numeric_ = tree_.get();
}
