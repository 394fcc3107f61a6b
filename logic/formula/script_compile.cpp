// Compilation of a script: lines into instructions, declarations into
// variables, IN and OUT into pins of the owner.
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/script.h"
#include "logic/formula/script_words.h"
#include "tree/values/pins.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && StrSameText(text.substr(0, prefix.size()), prefix);
}

// An initial value as written: a text between quotes loses them.
std::string_view Unquoted(std::string_view text) {
  // The length test keeps a single quote character from counting as its own closing quote.
  if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0]) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// An unknown or missing type word means a string, so a declaration never fails because of its
// type.
uint8_t TypeOfWord(std::string_view word) {
  if (StrSameText(word, "Digital")) return kMathDigital;
  if (StrSameText(word, "Analog")) return kMathAnalog;
  if (StrSameText(word, "Blob")) return kMathBLOB;
  return kMathString;
}

// Types other than digital and analog, BLOB included, get the string pin.
const TNodClass& PinClass(uint8_t decl_kind, uint8_t type) {
  if (decl_kind == kMathDeclIn) {
    if (type == kMathDigital) return TNodPropIOInBoolean::StaticClass();
    if (type == kMathAnalog) return TNodPropIOInAnalog::StaticClass();
    return TNodPropIOInString::StaticClass();
  }
  if (type == kMathDigital) return TNodPropIOOutDigital::StaticClass();
  if (type == kMathAnalog) return TNodPropIOOutAnalog::StaticClass();
  return TNodPropIOOutString::StaticClass();
}

}  // namespace

bool TScript::Compile(const std::string_view* source) {
  // The selection may point to a variable, so it goes before the variables are freed.
  SelectBLOB(nullptr, nullptr);
  last_ms_ = longest_ms_ = shortest_ms_ = 0;
  run_count_ = 0;
  on_init_ = false;
  wake_time_ = 0;
  depth_ = 0;
  loop_count_ = 0;
  FreeMathArgs(vars_);
  pack_.Clear();
  compile_error_ = kScriptErrNone;
  source_.clear();
  if (source == nullptr) {
    // An empty script still synchronises, which removes the pins left by the earlier source.
    SyncPins();
    return true;
  }
  lines_ = ScriptLines(*source);
  line_ = 0;
  // The index -1 marks the top level, where no instruction encloses the lines and UNTIL is
  // refused.
  const TBlockEnd end = CompileBlock(-1);
  lines_.clear();
  // An END at the top level also counts as success; the lines after it are not compiled.
  const bool ok = end == kEndEof || end == kEndEnd;
  if (ok) {
    compile_error_ = kScriptErrNone;
    // Runs only after success, so a source with an error leaves the owner's pins as they were.
    SyncPins();
  } else {
    source_.assign(*source);
  }
  run_state_ = kScriptWaiting;
  pack_.Shrink();
  return ok;
}

// enclosing is the pack index of the instruction that opened the block. The result tells the
// opener which word closed it, and running out of lines gives kEndEof. All nesting levels share
// line_, so the outer block goes on where the inner one stopped.
TScript::TBlockEnd TScript::CompileBlock(int32_t enclosing) {
  while (line_ < lines_.size()) {
    const std::string line = lines_[line_++];
    TBlockEnd end = kEndEof;
    if (!CompileLine(line, enclosing, end)) return end;
  }
  return kEndEof;
}

std::unique_ptr<TEval> TScript::MakeEval(std::string_view text) {
  return std::make_unique<TEval>(text, owner_, context_set_);
}

// False when the line ends the block (end says how).
bool TScript::CompileLine(const std::string& line, int32_t enclosing, TBlockEnd& end) {
  size_t pos = 0;
  const std::string first = ScriptNextWord(line, pos, true);
  if (first.empty()) return true;
  // The index the next added instruction will get. It is taken before any nested block is
  // compiled, so the opener can be found again afterwards.
  const int16_t n = int16_t(pack_.Count());
  const auto fail = [&](uint8_t code) {
    compile_error_ = code;
    end = kEndFail;
    return false;
  };
  switch (ScriptKeyword(first, routine_, no_task_)) {
    case kKwComment: {
      size_t at = line.find("//") + 2;
      if (at < line.size() && line[at] == ' ') ++at;
      pack_.Add(kOpcComment).Text = line.substr(at);
      return true;
    }
    case kKwBreak: pack_.Add(kOpcBreak); return true;
    case kKwEnd: end = kEndEnd; return false;
    case kKwElse: end = kEndElse; return false;
    case kKwThen:
    case kKwFor: return true;
    case kKwIf: {
      const std::string cond = ScriptNextWord(line, pos, false);
      // A keyword in place of the condition, as in IF THEN, counts as a missing condition.
      if (cond.empty() || ScriptKeyword(cond, routine_, no_task_) != kKwNone) {
        return fail(kScriptErrIfCondition);
      }
      TScriptInstr& in = pack_.Add(kOpcIf);
      in.Expr = MakeEval(cond);
      // Start is the first statement of the true branch, Alt that of the ELSE branch, End the one
      // after the whole IF. With the IF at 4, two statements and one ELSE statement, they become
      // 5, 7 and 8.
      in.Start = in.Alt = in.End = int16_t(n + 1);
      TBlockEnd inner = CompileBlock(n);
      if (inner == kEndElse) {
        // The opener is looked up by index again, so nothing depends on the reference staying
        // valid while the nested block adds instructions.
        pack_.At(n)->Alt = int16_t(pack_.Count());
        inner = CompileBlock(n);
        if (inner != kEndEnd) return fail(kScriptErrBlockEnd);
        pack_.At(n)->End = int16_t(pack_.Count());
        return true;
      }
      if (inner != kEndEnd) return fail(kScriptErrBlockEnd);
      // Without ELSE both are the same, which makes the false branch an empty range.
      pack_.At(n)->Alt = pack_.At(n)->End = int16_t(pack_.Count());
      return true;
    }
    case kKwRepeat: {
      TScriptInstr& in = pack_.Add(kOpcRepeat);
      in.Start = in.End = int16_t(n + 1);
      // Only UNTIL may close this block. With REPEAT at 2, one statement at 3 and UNTIL at 4,
      // Start is 3 and End is 5.
      if (CompileBlock(n) != kEndUntil) return fail(kScriptErrRepeat);
      pack_.At(n)->End = int16_t(pack_.Count());
      return true;
    }
    case kKwUntil: {
      if (enclosing < 0) return fail(kScriptErrUntilTop);
      const std::string cond = StrTrim(std::string_view(line).substr(pos));
      TScriptInstr& in = pack_.Add(kOpcUntil);
      // An UNTIL without condition keeps a null Expr, and Step then ends the loop after one pass.
      if (!cond.empty()) in.Expr = MakeEval(cond);
      // Jumps back to the first statement after the opener. An UNTIL directly inside an IF hands
      // kEndUntil to that IF, which fails the compilation.
      in.Start = int16_t(enclosing + 1);
      in.End = int16_t(n + 1);
      end = kEndUntil;
      return false;
    }
    case kKwWhile: {
      TScriptInstr& in = pack_.Add(kOpcWhile);
      in.Expr = MakeEval(ScriptNextWord(line, pos, false));
      in.Start = in.End = int16_t(n + 1);
      if (CompileBlock(n) != kEndEnd) return fail(kScriptErrBlockEnd);
      // The closing instruction belongs to the body, so End is taken after it: WHILE at 2 and one
      // statement at 3 give kOpcEndWhile at 4 and End 5.
      pack_.Add(kOpcEndWhile);
      pack_.At(n)->End = int16_t(pack_.Count());
      return true;
    }
    case kKwVar:
    case kKwArg:
    case kKwIn:
    case kKwOut: {
      const uint8_t keyword = ScriptKeyword(first, routine_, no_task_);
      if (CompileDeclaration(keyword, line, pos)) return true;
      return fail(keyword == kKwVar ? kScriptErrVarName : kScriptErrArgName);
    }
    case kKwResult: pack_.Add(kOpcResult).Expr = MakeEval(ScriptNextWord(line, pos, false)); return true;
    case kKwExit: pack_.Add(kOpcExit); return true;
    case kKwWait: pack_.Add(kOpcWait).Expr = MakeEval(ScriptNextWord(line, pos, false)); return true;
    case kKwRaz: pack_.Add(kOpcRaz); return true;
    default: break;
  }
  // A single word is an expression to evaluate; with two, the first is the destination and the
  // second the value. Anything further on the line is not read.
  const std::string second = ScriptNextWord(line, pos, false);
  if (second.empty()) {
    pack_.Add(kOpcExpression).Expr = MakeEval(first);
    return true;
  }
  TScriptInstr& in = pack_.Add(kOpcAssign);
  // After @ comes a formula that is evaluated at each run to give the name of the destination.
  if (first[0] == '@') {
    in.Dest = MakeEval(std::string_view(first).substr(1));
  } else {
    in.Text = first;
  }
  in.Expr = MakeEval(second);
  return true;
}

// VAR Type Name [= Initial]; ARG, IN and OUT Type Name. The initial value
// is taken as written ("VAR Analog X = 5" starts at 5).
bool TScript::CompileDeclaration(uint8_t keyword, const std::string& line, size_t pos) {
  const uint8_t type = TypeOfWord(ScriptNextWord(line, pos, false));
  std::string word = ScriptNextWord(line, pos, false);
  std::string initial;
  // A word such as X=5 is split into the name X and the value 5. If no value is found here, VAR
  // takes the next word of the line, while the other declarations ignore any value.
  if (const size_t eq = word.find('='); eq != std::string::npos) {
    initial = StrTrim(std::string_view(word).substr(eq + 1));
    word.resize(eq);
  }
  const std::string name = CleanNodName(word);
  if (name.empty()) return false;
  if (keyword == kKwVar) {
    if (initial.empty()) initial = ScriptNextWord(line, pos, false);
    DeclareVar(kMathDeclVar, type, Unquoted(initial), name);
    return true;
  }
  const uint8_t kind = keyword == kKwArg ? kMathDeclArg
                       : keyword == kKwIn ? kMathDeclIn
                                          : kMathDeclOut;
  DeclareVar(kind, type, {}, name);
  return true;
}

// An ARG named Level becomes TheLevel and a VAR named Level becomes MyLevel, unless the prefix is
// there already in any case. A repeated name keeps the first variable and is no compile error.
void TScript::DeclareVar(uint8_t kind, uint8_t type, std::string_view initial,
                         std::string_view name) {
  std::string full(name.substr(0, kEvalNameMax));
  if (kind == kMathDeclArg && !StartsWithNoCase(full, "The")) full = "The" + full;
  if (kind == kMathDeclVar && !StartsWithNoCase(full, "My")) full = "My" + full;
  if ((kind == kMathDeclIn || kind == kMathDeclOut) && !full.empty() && full[0] == '.') {
    full.erase(0, 1);
  }
  // Cut a second time because the prefix can push the name past the limit.
  full.resize(std::min(full.size(), kEvalNameMax));
  if (full.empty() || FindMathArg(vars_, full) != nullptr) return;
  CreateMathArg(type, this, vars_, full, kind, initial);
}

// After a successful compilation: one pin of the owner per IN and OUT
// variable, the pins of earlier sources that no variable names go, and the
// IN and OUT variables with them.
void TScript::SyncPins() {
  if (owner_ == nullptr) return;
  int32_t in_index = host_ != nullptr ? host_->FirstScriptInPin() : 11;
  int32_t out_index = host_ != nullptr ? host_->FirstScriptOutPin() : 11;
  for (TMathArg* v = vars_; v != nullptr; v = v->NextVar()) {
    const uint8_t kind = v->DeclKind();
    if (kind != kMathDeclIn && kind != kMathDeclOut) continue;
    int32_t& index = kind == kMathDeclIn ? in_index : out_index;
    const TNodClass& cls = PinClass(kind, v->ArgKind());
    TNod* child = owner_->ChildByName(v->Name());
    // A pin whose type changed in the source, say from Analog to Digital, is freed and made anew.
    // Pins the host's class declares, and children that are not pins, are kept even when they have
    // the wrong class.
    if (child != nullptr && child->IsA(TNodPropIO::StaticClass()) &&
        (host_ == nullptr || !host_->ClassDeclaresPin(child)) && !child->IsA(cls)) {
      TNod::Free(child);
      child = nullptr;
    }
    if (child == nullptr) NodDeclarePinNamed(owner_, index, cls, v->Name(), false, true, 0);
    // Advances for existing pins too, so the number of a new pin follows its place among the
    // declarations. Without a host the third IN variable gets 15.
    index += 2;
  }
  for (TNod* child = owner_->FirstChild(); child != nullptr;) {
    // Read before the child may be freed.
    TNod* next = child->NextSibling();
    if (child->IsA(TNodPropIO::StaticClass()) &&
        (host_ == nullptr || !host_->ClassDeclaresPin(child)) &&
        FindMathArg(vars_, child->GetName().View()) == nullptr) {
      TNod::Free(child);
    }
    child = next;
  }
  // Must come last, since the loop above finds the pins to keep by the names of these variables.
  for (TMathArg* v = vars_; v != nullptr;) {
    TMathArg* next = v->NextVar();
    if (v->DeclKind() == kMathDeclIn || v->DeclKind() == kMathDeclOut) delete v;
    v = next;
  }
}
