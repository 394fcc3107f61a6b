// The regenerated listing of a compiled script (TScript::WriteSource).
#include <algorithm>
#include <cstdio>

#include "kernel/lib/buffer.h"
#include "logic/formula/script.h"
#include "tree/core/node.h"
#include "tree/values/pins.h"

namespace {

// In HTML mode the five markup characters become entities. Both quote marks are among them because
// the result is also written inside double-quoted attributes (see End). All other bytes pass one
// by one, so multi-byte characters stay whole. Plain text is copied as it is.
void AppendEscaped(TBuffer& out, std::string_view text, bool html) {
  if (!html) {
    out.AppendStr(text);
    return;
  }
  for (char c : text) {
    switch (c) {
      case '&': out.AppendStr("&amp;"); break;
      case '<': out.AppendStr("&lt;"); break;
      case '>': out.AppendStr("&gt;"); break;
      case '"': out.AppendStr("&quot;"); break;
      case '\'': out.AppendStr("&#39;"); break;
      default: out.AppendByte(uint8_t(c)); break;
    }
  }
}

// Any code without a case of its own, not just kMathString, is listed as "String".
std::string_view TypeName(uint8_t type) {
  switch (type) {
    case kMathDigital: return "Digital";
    case kMathAnalog: return "Analog";
    case kMathBLOB: return "Blob";
    default: return "String";
  }
}

// Gives a pin the type word its IN or OUT line needs. The order of the tests does not rank the
// classes; a pin that matches none of the four is listed as a string.
uint8_t PinType(const TNod* pin) {
  if (pin->IsA(TNodPropIOInBoolean::StaticClass()) ||
      pin->IsA(TNodPropIOOutVirtualDigital::StaticClass())) {
    return kMathDigital;
  }
  if (pin->IsA(TNodPropIOInAnalog::StaticClass()) ||
      pin->IsA(TNodPropIOOutVirtualAnalog::StaticClass())) {
    return kMathAnalog;
  }
  return kMathString;
}

// Writes the lines of one listing.
class TListing {
 public:
  // Counters need the HTML column, so a plain listing drops them whatever the caller asks. The
  // icon address is only a view: its text must outlive this object.
  TListing(TBuffer& out, bool html, bool counters, std::string_view icon_url)
      : out_(out), html_(html), counters_(counters && html), icon_url_(icon_url) {}

  // One line: the column, the indentation, then the pieces (keywords when
  // bold, texts escaped).
  void Begin(const TScriptInstr* in, int level) {
    if (html_) {
      out_.AppendStr("&nbsp;");
      if (counters_) {
        // Nine blanks, the width of the largest counter. A line without an instruction, or a count
        // that has reached kScriptCounterMax, keeps the blanks, so the column stays aligned. A
        // count of 1 gives eight blanks and "1".
        char digits[16] = "         ";
        if (in != nullptr && in->Count < kScriptCounterMax) {
          std::snprintf(digits, sizeof digits, "%9u", unsigned(in->Count));
        }
        out_.AppendStr("<span style=\"background-color:#E0E0E0;\">");
        // HTML folds runs of plain blanks into one, so each padding blank is written as a
        // non-breaking one.
        for (const char* p = digits; *p != 0; ++p) {
          if (*p == ' ') {
            out_.AppendStr("&nbsp;");
          } else {
            out_.AppendByte(uint8_t(*p));
          }
        }
        out_.AppendStr("</span>&nbsp;");
      }
    } else {
      out_.AppendByte(' ');
    }
    for (int i = 0; i < level; ++i) out_.AppendStr(html_ ? "&nbsp;&nbsp;" : "  ");
  }
  void Keyword(std::string_view word) {
    if (html_) out_.AppendStr("<b>");
    out_.AppendStr(word);
    if (html_) out_.AppendStr("</b>");
  }
  void Text(std::string_view text) { AppendEscaped(out_, text, html_); }
  void Comment(std::string_view text) {
    if (html_) {
      out_.AppendStr("<b style=\"font-size:13px;color:#4080C0;\">// ");
      AppendEscaped(out_, text, true);
      out_.AppendStr("</b>");
    } else {
      out_.AppendStr("// ");
      out_.AppendStr(text);
    }
  }
  void End(const TScriptInstr* in) {
    // Status 0 (never executed) and 1 (executed) get no icon. Lines such as "else" pass no
    // instruction, and an empty address turns the icons off altogether.
    if (html_ && in != nullptr && in->Status > 1 && !icon_url_.empty()) {
      out_.AppendStr(" <img align=\"middle\" border=\"0\" src=\"");
      AppendEscaped(out_, icon_url_, true);
      out_.AppendStr("\" title=\"");
      AppendEscaped(out_, ScriptStateText(in->Status), true);
      out_.AppendStr("\">");
    }
    if (html_) out_.AppendStr("<br>");
    // The carriage return ends the line in both modes; in HTML the visible break comes from the br
    // tag before it.
    out_.AppendByte('\r');
  }
  void Empty() {
    if (html_) out_.AppendStr("<br>");
    out_.AppendByte('\r');
  }

 private:
  TBuffer& out_;
  bool html_;
  bool counters_;
  std::string_view icon_url_;
};

// A missing expression yields an empty text, so its line is still written, just without a formula.
std::string_view FormulaOf(const std::unique_ptr<TEval>& eval) {
  return eval != nullptr ? eval->Formula() : std::string_view();
}

// Writes the instructions from..to, with to excluded. A block writes its own head and tail, calls
// this method for its body one level deeper, then jumps to its end; other instructions take one
// line each.
void WriteRange(const TScriptPack& pack, TListing& l, int32_t from, int32_t to, int level) {
  for (int32_t i = from; i < to && i < pack.Count();) {
    const TScriptInstr& in = *pack.At(i);
    // Block indexes of a finished compilation lie after the instruction;
    // keep the walk moving whatever they hold.
    const int32_t end = std::clamp<int32_t>(in.End, i + 1, to);
    switch (in.Opcode) {
      case kOpcIf: {
        // The first branch is i+1..alt and the else branch alt..end. With the "if" at 0, Alt 2 and
        // End 3, instruction 1 goes under "if" and 2 under "else"; when Alt equals End no "else"
        // is written. "else" and "end" have no instruction here, hence the null pointers.
        const int32_t alt = std::clamp<int32_t>(in.Alt, i + 1, end);
        l.Begin(&in, level);
        l.Keyword("if");
        l.Text(" ");
        l.Text(FormulaOf(in.Expr));
        l.Text(" ");
        l.Keyword("then");
        l.End(&in);
        WriteRange(pack, l, i + 1, alt, level + 1);
        if (alt < end) {
          l.Begin(nullptr, level);
          l.Keyword("else");
          l.End(nullptr);
          WriteRange(pack, l, alt, end, level + 1);
        }
        l.Begin(nullptr, level);
        l.Keyword("end");
        l.End(nullptr);
        i = end;
        continue;
      }
      case kOpcRepeat:
      case kOpcWhile: {
        const bool repeat = in.Opcode == kOpcRepeat;
        l.Begin(&in, level);
        l.Keyword(repeat ? "repeat" : "while");
        if (!repeat) {
          l.Text(" ");
          l.Text(FormulaOf(in.Expr));
          l.Text(" ");
          l.Keyword("do");
        }
        l.End(&in);
        WriteRange(pack, l, i + 1, end - 1, level + 1);
        // A loop, unlike an "if", has a closing instruction just before its end. It is kept out of
        // the body and passed to Begin and End, so that its own counter and failure mark appear on
        // the last line. For "repeat" it also holds the condition.
        const TScriptInstr* close = pack.At(end - 1);
        l.Begin(close, level);
        if (repeat) {
          l.Keyword("until");
          if (close != nullptr && close->Expr != nullptr) {
            l.Text(" ");
            l.Text(FormulaOf(close->Expr));
          }
        } else {
          l.Keyword("end");
        }
        l.End(close);
        i = end;
        continue;
      }
      default: break;
    }
    l.Begin(&in, level);
    switch (in.Opcode) {
      case kOpcComment: l.Comment(in.Text); break;
      case kOpcBreak: l.Keyword("break"); break;
      case kOpcExpression: l.Text(FormulaOf(in.Expr)); break;
      case kOpcAssign:
        // A computed destination is kept as an expression and gets its "@" back; otherwise the
        // stored name is written.
        if (in.Dest != nullptr) {
          l.Text("@");
          l.Text(FormulaOf(in.Dest));
        } else {
          l.Text(in.Text);
        }
        l.Text(" = ");
        l.Text(FormulaOf(in.Expr));
        break;
      case kOpcResult:
        l.Keyword("result");
        l.Text(" = ");
        l.Text(FormulaOf(in.Expr));
        break;
      case kOpcExit: l.Keyword("exit"); break;
      case kOpcWait:
        l.Keyword("wait");
        l.Text(" = ");
        l.Text(FormulaOf(in.Expr));
        break;
      case kOpcRaz: l.Keyword("raz"); break;
      default: break;
    }
    l.End(&in);
    ++i;
  }
}

}  // namespace

// Rebuilds the text from the compiled form: arguments, input pins, output pins, variables, then
// the instructions. This order is fixed, so declarations may move from where the source had them.
// Each group that wrote a line is followed by an empty one.
void TScript::WriteSource(TBuffer& out, bool html, bool counters,
                          std::string_view status_icon_url) const {
  out.AppendStr(html ? "<span style=\"font-family:courier new;font-size:13px;\"><br>" : "\r\r");
  TListing l(out, html, counters, status_icon_url);
  const auto declare = [&](std::string_view keyword, uint8_t type, std::string_view name,
                           const TMathArg* value) {
    l.Begin(nullptr, 0);
    l.Keyword(keyword);
    l.Text(" ");
    l.Text(TypeName(type));
    l.Text(" ");
    l.Text(name);
    if (value != nullptr) {
      const bool quoted = type == kMathString || type == kMathBLOB;
      l.Text(quoted ? " = \"" : " = ");
      // This is the value held at the time of the call, so a listing made after a run can differ
      // from the declared initial value.
      l.Text(value->GetTextString());
      if (quoted) l.Text("\"");
    }
    l.End(nullptr);
  };
  const auto vars = [&](uint8_t kind, std::string_view keyword) {
    bool any = false;
    for (const TMathArg* v = vars_; v != nullptr; v = v->NextVar()) {
      if (v->DeclKind() != kind) continue;
      declare(keyword, v->ArgKind(), v->Name(), v);
      any = true;
    }
    if (any) l.Empty();
  };
  vars(kMathDeclArg, "arg");
  // Pins are read from the owner's children, as IN and OUT leave no variable behind. Scripts
  // without a task have none to list.
  if (!no_task_ && owner_ != nullptr) {
    for (const bool inputs : {true, false}) {
      bool any = false;
      for (TNod* c = owner_->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!c->IsA(inputs ? TNodPropIOIn::StaticClass() : TNodPropIOOut::StaticClass())) continue;
        // Pins that the host's class declares itself did not come from this script's text, so they
        // are left out.
        if (host_ != nullptr && host_->ClassDeclaresPin(c)) continue;
        // The name is a temporary string; declare writes it out before returning, so the view it
        // receives stays valid. Pins are listed without a value.
        declare(inputs ? "in" : "out", PinType(c), "." + c->GetName().Str(), nullptr);
        any = true;
      }
      if (any) l.Empty();
    }
  }
  vars(kMathDeclVar, "var");
  WriteRange(pack_, l, 0, pack_.Count(), 0);
  if (html) out.AppendStr("</span>");
}
