// BLOB functions (55-75): the running script's current BLOB, a byte buffer
// that scripts fill, cut, search and check. Positions are 0-based.
//
// A position or length from a formula never makes the buffer larger than
// the BLOB limit (10 MiB): a write past it is refused, so a stray number
// cannot ask for gigabytes.
#include <algorithm>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "logic/formula/math_arg.h"
#include "tree/core/node.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

namespace {

// 64-bit, so that the sums of position and length compared with it are formed without wrapping at
// 32 bits.
constexpr int64_t kBlobMax = 10485760;

// The node is dereferenced at once, so the caller must have ruled out null.
bool IsBlobNode(const TNod* node) {
  return node->IsA(TNodVarBLOB::StaticClass()) || node->IsA(TNodPropBLOB::StaticClass());
}

// Writes n bytes at index, extending the buffer; false past the limit.
bool WriteAt(TBuffer& buf, const void* bytes, uint32_t n, int64_t index) {
  // The end of the write counts, not its start: at 10485750, 10 bytes just fit and 11 are refused.
  // A negative position is refused as well, before the cast to unsigned could turn it into a huge
  // one.
  if (index < 0 || index + int64_t(n) > kBlobMax) return false;
  return buf.WriteBytesAt(bytes, n, uint32_t(index));
}

// Inserts n bytes at index (an append at or past the end).
bool InsertAt(TBuffer& buf, const void* bytes, uint32_t n, int64_t index) {
  // An insert always grows the buffer by n, so the limit is tested on the present size plus n,
  // wherever the bytes go.
  if (int64_t(buf.Count()) + n > kBlobMax) return false;
  // A negative index means an append here, unlike in WriteAt; the insert functions pass -1 when
  // the formula gives no position.
  if (index < 0 || index >= int64_t(buf.Count())) return buf.AppendBytes(bytes, n);
  // InsertBytes takes no position and works at the buffer's cursor, which is set first and put
  // back to the start afterwards, also when the insert fails.
  buf.Seek(uint32_t(index));
  const bool ok = buf.InsertBytes(bytes, n);
  buf.Seek(0);
  return ok;
}

// A source buffer that may be the target itself: copied first then.
std::unique_ptr<TBuffer> CopyIfSame(const TBuffer* src, const TBuffer* target) {
  // Null tells the caller to keep using its own pointer. A returned copy must stay alive as long
  // as its bytes are read, so callers hold it in a local until they finish.
  if (src != target) return nullptr;
  return src->Clone();
}

void FnBlob(TEvalCall& c) {
  TEvalScript* script = c.ArgScript();
  if (script == nullptr) return;
  // The selection is reset before the argument is looked at, so a missing argument or one of the
  // wrong type does not leave the earlier BLOB current.
  script->SelectBLOB(nullptr, nullptr);
  c.Out.SetBool(false);
  TNod* node = nullptr;
  TMathArg* var = nullptr;
  if (!c.NextArgTarget(node, var)) return;
  if (node != nullptr && !IsBlobNode(node)) return;
  if (var != nullptr && var->ArgKind() != kMathBLOB) return;
  c.Out.SetBool(script->SelectBLOB(node, var));
}

void FnBlobLoad(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TNod* node = c.NextArgNode();
  TBuffer* src = node != nullptr ? node->AsBLOB() : nullptr;
  // Loading the current BLOB from itself ends here, because the Clear below would empty the source
  // before it is copied.
  if (src == cur) {
    c.Out.SetBool(true);
    return;
  }
  // Clearing does not depend on the source: a missing node, or one that gives no BLOB, leaves the
  // current BLOB empty and answers false.
  cur->Clear();
  c.Out.SetBool(src != nullptr && cur->AppendBuffer(src));
}

void FnBlobSave(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TNod* node = nullptr;
  TMathArg* var = nullptr;
  c.Out.SetBool(false);
  if (!c.NextArgTarget(node, var)) return;
  if (node != nullptr) {
    c.Out.SetBool(node->SetBLOB(cur));
  } else {
    // A BLOB variable can itself be the script's current BLOB (see FnBlob), so it is given a clone
    // rather than its own buffer. The clone lives until SetBLOB has returned.
    std::unique_ptr<TBuffer> copy = var->ArgKind() == kMathBLOB ? cur->Clone() : nullptr;
    var->SetBLOB(copy ? copy.get() : cur);
    c.Out.SetBool(true);
  }
}

void FnBlobClear(TEvalCall& c) {
  if (TBuffer* cur = CallScriptBLOB(c)) {
    cur->Clear();
    c.Out.SetBool(true);
  }
}

void FnBlobCompact(TEvalCall& c) {
  if (TBuffer* cur = CallScriptBLOB(c)) c.Out.SetBool(cur->Shrink(false));
}

void FnBlobSize(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  if (c.NextArg()) {
    // The length is clamped rather than refused: -5 empties the BLOB and 20000000 becomes
    // 10485760. The answer is read back from the buffer afterwards, so it is the size really
    // reached.
    const int64_t n = std::clamp<int64_t>(ValLong(c.Arg()), 0, kBlobMax);
    cur->SetLength(uint32_t(n), false);
  }
  c.Out.SetNumber(cur->Count());
}

void FnBlobSwap(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TBuffer* other = c.NextArgBLOB();
  // Swapping the current BLOB with itself is skipped but still answers true; only a missing other
  // BLOB gives false.
  if (other != nullptr && other != cur) cur->SwapData(other);
  c.Out.SetBool(other != nullptr);
}

// Position (default: the end) and Len clamped to 0..max (default max).
struct TPosLen {
  // Tells a missing position from an explicit 0: missing means the end of the BLOB, 0 its first
  // byte.
  bool HasPos = false;
  int64_t Pos = 0;
  int64_t Len = 0;
};
// Consumes two arguments in signature order, so the caller must already have taken the text or the
// source BLOB. Pos is not clamped; WriteAt and InsertAt decide what an out-of-range one means.
TPosLen NextPosLen(TEvalCall& c, int64_t len_max) {
  TPosLen r;
  r.HasPos = c.NextArg();
  if (r.HasPos) r.Pos = ValLong(c.Arg());
  r.Len = c.NextArg() ? std::clamp<int64_t>(ValLong(c.Arg()), 0, len_max) : len_max;
  return r;
}

void FnBlobWrite(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TShortText s;
  const std::string_view text = c.NextText(s);
  const TPosLen pl = NextPosLen(c, 255);
  const int64_t pos = pl.HasPos ? pl.Pos : cur->Count();
  // Len can only shorten the text: "abcdef" with position 2 and length 4 puts "abcd" over bytes 2
  // to 5. With nothing to write the answer is true, whatever the position.
  const uint32_t n = uint32_t(std::min<int64_t>(pl.Len, int64_t(text.size())));
  c.Out.SetBool(n == 0 || WriteAt(*cur, text.data(), n, pos));
}

void FnBlobWriteFromBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const TBuffer* src = c.NextArgBLOB();
  if (src == nullptr) return CallDefault(c);
  // Writing can overwrite or move the bytes being read when source and target are one buffer, so
  // the copy is made before src->Data() is taken.
  const std::unique_ptr<TBuffer> copy = CopyIfSame(src, cur);
  if (copy) src = copy.get();
  const TPosLen pl = NextPosLen(c, src->Count());
  const int64_t pos = pl.HasPos ? pl.Pos : cur->Count();
  c.Out.SetBool(pl.Len == 0 || WriteAt(*cur, src->Data(), uint32_t(pl.Len), pos));
}

void FnBlobInsert(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TShortText s;
  const std::string_view text = c.NextText(s);
  const TPosLen pl = NextPosLen(c, 255);
  const uint32_t n = uint32_t(std::min<int64_t>(pl.Len, int64_t(text.size())));
  c.Out.SetBool(n == 0 || InsertAt(*cur, text.data(), n, pl.HasPos ? pl.Pos : -1));
}

void FnBlobInsertFromBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const TBuffer* src = c.NextArgBLOB();
  if (src == nullptr) return CallDefault(c);
  const std::unique_ptr<TBuffer> copy = CopyIfSame(src, cur);
  if (copy) src = copy.get();
  const TPosLen pl = NextPosLen(c, src->Count());
  const uint32_t n = pl.HasPos ? uint32_t(pl.Len) : src->Count();
  c.Out.SetBool(n == 0 || InsertAt(*cur, src->Data(), n, pl.HasPos ? pl.Pos : -1));
}

void FnBlobRead(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const int64_t pos = c.NextArg() ? ValLong(c.Arg()) : 0;
  const int64_t count = cur->Count();
  const int64_t len = c.NextArg() ? std::clamp<int64_t>(ValLong(c.Arg()), 0, count) : count;
  c.Out.StartText();
  std::string out;
  if (pos < 1) {
    const int64_t n = std::min<int64_t>(len, 255);
    c.Out.Text.Assign(cur->View().substr(0, size_t(n)));
  } else if (pos < count && len <= 255 &&
             cur->CopyRangeToStr(out, uint32_t(pos), uint32_t(std::min(pos + len, count)))) {
    c.Out.Text.Assign(out);
  }
}

void FnBlobReadToBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TBuffer* dest = c.NextArgBLOB();
  if (dest == nullptr) return CallDefault(c);
  // The destination is cleared before the append, so when it is the current BLOB the bytes must be
  // copied out first.
  std::unique_ptr<TBuffer> copy = CopyIfSame(cur, dest);
  const TBuffer* src = copy ? copy.get() : cur;
  const int64_t count = src->Count();
  // Clamping to count keeps count - pos from going negative: with 10 bytes, position 8 and length
  // 5, n is min(5, 2) = 2. When nothing is left to copy, the destination stays empty and the
  // answer is true.
  const int64_t pos = std::clamp<int64_t>(c.NextArg() ? ValLong(c.Arg()) : 0, 0, count);
  const int64_t len = c.NextArg() ? ValLong(c.Arg()) : count;
  dest->Clear();
  const int64_t n = std::min(len, count - pos);
  c.Out.SetBool(n < 1 || dest->AppendBytes(src->Data() + pos, uint32_t(n)));
}

// The separator argument: its first character, CR when missing.
uint8_t NextSep(TEvalCall& c) {
  return c.NextArg() ? uint8_t(ValChar(c.Arg())) : uint8_t('\r');
}

void FnBlobReadField(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const int32_t index = c.NextLong();
  const uint8_t sep = NextSep(c);
  std::string out;
  // The result becomes a text before the field is looked up, so an index below 1 or a failed
  // lookup answers "" and not the error record. Fields count from 1.
  c.Out.StartText();
  if (index >= 1 && cur->GetField(index, sep, out, false)) c.Out.Text.Assign(out);
}

void FnBlobReadFieldToBlob(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  TBuffer* dest = c.NextArgBLOB();
  if (dest == nullptr) return CallDefault(c);
  const int32_t index = c.NextLong();
  const uint8_t sep = NextSep(c);
  c.Out.SetBool(true);
  if (index < 1) return;
  // The field is extracted into a buffer of its own, so clearing dest cannot lose it, even if dest
  // is the current BLOB. A missing or empty field leaves dest as it was and answers true.
  std::unique_ptr<TBuffer> field = cur->ExtractField(index, sep);
  if (field == nullptr || field->Count() == 0) return;
  dest->Clear();
  c.Out.SetBool(dest->AppendBuffer(field.get()));
}

void FnBlobExtract(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const int64_t count = cur->Count();
  const int64_t start = c.NextLong();
  const int64_t len = c.NextArg() ? ValLong(c.Arg()) : count - start;
  c.Out.SetBool(false);
  if (start < 0 || start >= count) return;
  // DeleteRange takes start and end: with 10 bytes, start 7 and length 5 it removes 7 up to 10. A
  // length below 1 removes nothing but still answers true.
  if (len >= 1) cur->DeleteRange(uint32_t(start), uint32_t(std::min(start + len, count)), false);
  c.Out.SetBool(true);
}

void FnBlobFind(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  // Set ahead of the null check, so that a call without a script or a current BLOB also answers
  // -1, replacing what CallScriptBLOB left.
  c.Out.SetNumber(-1);
  if (cur == nullptr) return;
  TShortText s;
  const std::string_view text = c.NextText(s);
  const int32_t start = std::max(c.NextLong(), 0);
  const bool exact = c.NextArg() && ValFloat(c.Arg()) > 0;
  uint32_t at = 0;
  if (!text.empty() && cur->FindStr(text, uint32_t(start), exact, at)) c.Out.SetNumber(at);
}

void FnBlobFill(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  c.Out.SetBool(false);
  TShortText s;
  const std::string_view text = c.NextText(s);
  const bool has_count = c.NextArg();
  const int64_t count = has_count ? ValLong(c.Arg()) : 1;
  // Without count and position the text goes to the start of the BLOB; with a count alone the
  // copies are appended; an explicit position wins over both.
  int64_t pos = 0;
  if (c.NextArg()) {
    pos = ValLong(c.Arg());
  } else if (has_count) {
    pos = cur->Count();
  }
  if (text.empty() || count <= 0 || pos < 0) return;
  // The whole fill is measured before the first write, so one that is too large changes nothing
  // instead of stopping halfway. "ab" three times at 4 ends at 10 and fills bytes 4 to 9.
  if (pos + count * int64_t(text.size()) > kBlobMax) return;
  for (int64_t i = 0; i < count; ++i) {
    if (!WriteAt(*cur, text.data(), uint32_t(text.size()), pos)) return;
    pos += int64_t(text.size());
  }
}

int32_t NextWidth(TEvalCall& c) {
  return c.NextArg() ? ValLong(c.Arg()) : 32;
}

void FnBlobCrc(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  const int32_t width = NextWidth(c);
  // An empty BLOB or a width other than 8, 16 or 32 keeps this 0.
  c.Out.SetNumber(0);
  if (cur->Count() == 0) return;
  switch (width) {
    case 8:
      c.Out.SetNumber(cur->NegSum8());
      break;
    case 16:
      c.Out.SetNumber(cur->Crc16(false));
      break;
    case 32:
      c.Out.SetNumber(cur->Crc32());
      break;
    default:
      break;
  }
}

void FnBlobAddCrc(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  // The width chooses the kind of check value, and FnBlobTestCrc must be given the same one to
  // recognise it. Any other width appends nothing and answers false.
  switch (NextWidth(c)) {
    case 8:
      c.Out.SetBool(cur->AppendNegSum8());
      break;
    case 16:
      c.Out.SetBool(cur->AppendCrc16(false));
      break;
    case 32:
      c.Out.SetBool(cur->AppendCrc32());
      break;
    default:
      c.Out.SetBool(false);
      break;
  }
}

void FnBlobTestCrc(TEvalCall& c) {
  TBuffer* cur = CallScriptBLOB(c);
  if (cur == nullptr) return;
  bool ok = false;
  switch (NextWidth(c)) {
    case 8:
      // An empty BLOB holds no check byte, so it fails before the sum is tested.
      ok = cur->Count() >= 1 && cur->CheckNegSum8();
      break;
    case 16:
      ok = cur->CheckCrc16(false);
      break;
    case 32:
      ok = cur->CheckCrc32();
      break;
    default:
      break;
  }
  // The cursor goes back to the start whatever the outcome, so the test leaves no stray position
  // behind.
  cur->Seek(0);
  c.Out.SetBool(ok);
}

// Each number must match the function's entry in the table: compiled calls find the implementation
// by it, and CallDefault takes the default result from the same entry.
constexpr TEvalFnImpl kBlobImpls[] = {
    {55, FnBlob},           {56, FnBlobLoad},           {57, FnBlobSave},
    {58, FnBlobClear},      {59, FnBlobCompact},        {60, FnBlobSize},
    {61, FnBlobSwap},       {62, FnBlobWrite},          {63, FnBlobWriteFromBlob},
    {64, FnBlobInsert},     {65, FnBlobInsertFromBlob}, {66, FnBlobRead},
    {67, FnBlobReadToBlob}, {68, FnBlobReadField},      {69, FnBlobReadFieldToBlob},
    {70, FnBlobExtract},    {71, FnBlobFind},           {72, FnBlobFill},
    {73, FnBlobCrc},        {74, FnBlobAddCrc},         {75, FnBlobTestCrc},
};

}  // namespace

// Nearly every function here starts with this. On null the result is already settled and the
// caller just returns: without a script the initial error record stays, without a current BLOB the
// function's own default is written.
TBuffer* CallScriptBLOB(TEvalCall& c) {
  if (c.ArgScript() == nullptr) return nullptr;
  TBuffer* buf = c.ArgScriptBLOB();
  if (buf == nullptr) CallDefault(c);
  return buf;
}

void CallDefault(TEvalCall& c) {
  // An index without a table entry leaves the result as it stands.
  if (const TEvalFunction* fn = EvalFunction(c.Index)) EvalDefaultResult(*fn, c.Out);
}

void RegisterBlobFunctions() {
  RegisterEvalFunctions(kBlobImpls);
}
