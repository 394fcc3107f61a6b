/*
 * Implements script variables that convert between boolean, number, text and buffer, kept in a
 * chain in the order they were made. CreateMathArg picks the type; the constructor links the
 * variable and the destructor unlinks it through the same head pointer, so that pointer must stay
 * at its address while variables exist. Conversions mostly pass through text of at most 255 bytes.
 * Making or freeing a variable moves a shared epoch that cached lookups depend on, while changing
 * a value does not. FindMathArg finds a variable by name and MathArgValue turns it into a formula
 * result.
 */
#include "logic/formula/math_arg.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

// The first 255 bytes of a buffer, as a text.
std::string_view BufferHead(const TBuffer* buffer) {
  // A null buffer reads as empty text. The returned view borrows the buffer's memory, so it must
  // be used before the buffer changes.
  if (buffer == nullptr) return {};
  const uint32_t n = std::min<uint32_t>(buffer->Count(), uint32_t(kShortTextMax));
  return {reinterpret_cast<const char*>(buffer->Data()), n};
}

}  // namespace

TMathArg::TMathArg(TEvalScript* script, TMathArg*& chain, std::string_view name,
                   uint8_t decl_kind)
    : script_(script), chain_(&chain), name_(name.substr(0, kEvalNameMax)), decl_kind_(decl_kind) {
  // Link returns the head to keep, which for an empty chain is this variable. The address of the
  // head is stored so that the destructor can update it.
  chain = static_cast<TMathArg*>(Link(chain, true));
  ++math_arg_detail::epoch;
}

TMathArg::~TMathArg() {
  *chain_ = static_cast<TMathArg*>(Unlink(*chain_));
  ++math_arg_detail::epoch;
}

void TMathArg::SetBLOB(const TBuffer* buffer) { SetText(BufferHead(buffer)); }

// The default goes through text, so a digital variable yields a buffer with "True" or "False". The
// base kind has no value and gives null.
std::unique_ptr<TBuffer> TMathArg::GetBLOB() const {
  if (ArgKind() == kMathBase) return nullptr;
  TShortText text;
  GetText(text);
  auto buffer = std::make_unique<TBuffer>();
  buffer->AppendStr(text.View());
  return buffer;
}

std::string TMathArg::GetTextString() const {
  TShortText text;
  GetText(text);
  return std::string(text.View());
}

void TMathArgDigital::SetFloat(double x) { value_ = FloatToBool(x); }
void TMathArgDigital::SetText(std::string_view s) { value_ = TextToBoolLoose(s); }
void TMathArgDigital::GetText(TShortText& out) const { out.Assign(value_ ? "True" : "False"); }

bool TMathArgAnalog::GetBool() const { return FloatToBool(value_); }
void TMathArgAnalog::SetText(std::string_view s) { value_ = TextToFloatLoose(s); }
void TMathArgAnalog::GetText(TShortText& out) const { FloatToTextTrimInto(value_, out); }

void TMathArgString::SetBool(bool b) { value_.Assign(b ? "True" : "False"); }
bool TMathArgString::GetBool() const { return TextToBoolLoose(value_.View()); }
void TMathArgString::SetFloat(double x) { FloatToTextTrimInto(x, value_); }
double TMathArgString::GetFloat() const { return TextToFloatLoose(value_.View()); }
std::unique_ptr<TBuffer> TMathArgString::GetBLOB() const {
  // An empty string gives null, where the inherited version would return an empty buffer.
  if (value_.Empty()) return nullptr;
  auto buffer = std::make_unique<TBuffer>();
  buffer->AppendStr(value_.View());
  return buffer;
}

TMathArgBLOB::TMathArgBLOB(TEvalScript* script, TMathArg*& chain, std::string_view name,
                           uint8_t decl_kind)
    : TMathArg(script, chain, name, decl_kind), buffer_(std::make_unique<TBuffer>(0, 1024)) {}

TMathArgBLOB::~TMathArgBLOB() = default;

void TMathArgBLOB::SetBool(bool b) { SetText(b ? "True" : "False"); }
// Only the first 255 bytes take part when a BLOB is read as boolean, number or text, however long
// it is.
bool TMathArgBLOB::GetBool() const { return TextToBoolLoose(BufferHead(buffer_.get())); }
void TMathArgBLOB::SetFloat(double x) {
  TShortText t;
  FloatToTextTrimInto(x, t);
  SetText(t.View());
}
double TMathArgBLOB::GetFloat() const { return TextToFloatLoose(BufferHead(buffer_.get())); }
void TMathArgBLOB::SetText(std::string_view s) { buffer_->SetStr(s); }
void TMathArgBLOB::GetText(TShortText& out) const { out.Assign(BufferHead(buffer_.get())); }
// This appends, while SetText replaces the content. Null leaves the buffer unchanged.
void TMathArgBLOB::SetBLOB(const TBuffer* buffer) {
  if (buffer != nullptr) buffer_->AppendBuffer(buffer);
}
std::unique_ptr<TBuffer> TMathArgBLOB::GetBLOB() const {
  if (buffer_->Count() == 0) return nullptr;
  // The caller gets its own copy, so changing it does not touch the variable.
  auto copy = std::make_unique<TBuffer>();
  copy->AppendBuffer(buffer_.get());
  return copy;
}

TMathArg* CreateMathArg(uint8_t type, TEvalScript* script, TMathArg*& chain, std::string_view name,
                        uint8_t decl_kind, std::string_view initial) {
  TMathArg* var;
  switch (type) {
    case kMathDigital: var = new TMathArgDigital(script, chain, name, decl_kind); break;
    case kMathAnalog: var = new TMathArgAnalog(script, chain, name, decl_kind); break;
    case kMathBLOB: var = new TMathArgBLOB(script, chain, name, decl_kind); break;
    default: var = new TMathArgString(script, chain, name, decl_kind); break;
  }
  // This cannot move into the base constructor: a virtual call there would still reach
  // TMathArg::ArgKind and record kMathBase. SetText waits for the finished object for the same
  // reason, as the base version discards its text.
  var->kind_ = var->ArgKind();
  var->SetText(initial);
  return var;
}

void FreeMathArgs(TMathArg*& chain) {
  // Each variable unlinks itself and moves the head on.
  while (chain != nullptr) delete chain;
}

// The search runs from first to the end and stops at the first match, so with duplicate names the
// variable made earlier wins.
TMathArg* FindMathArg(TMathArg* first, std::string_view name) {
  for (TMathArg* var = first; var != nullptr; var = var->NextVar()) {
    if (StrSameText(var->Name(), name)) return var;
  }
  return nullptr;
}

void MathArgValue(const TMathArg& var, TEvalArg& out) {
  switch (var.ArgKind()) {
    case kMathDigital: out.SetBool(var.GetBool()); return;
    case kMathAnalog: out.SetNumber(var.GetFloat()); return;
    case kMathString:
      // GetText fills only the text, so the result must be marked as text first.
      out.StartText();
      var.GetText(out.Text);
      return;
    default: out.SetError(kEvalErrFault); return;
  }
}
