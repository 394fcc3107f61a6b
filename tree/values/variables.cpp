/*
 * Gives the variable classes their captions, descriptors and registration, and adds what the
 * shared storing templates lack: date texts, appending to a block and the Gzipped property. A text
 * written to a date variable passes through DateVarTextToSecs, which tries plain seconds before
 * the date form, and is then stored like any long. The date control is one hook shared by the date
 * variables.
 */
#include "tree/values/variables.h"

#include <cstdint>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/value_ids.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_store.h"

BRIXY_NOD_CLASS_DEFINE(TNodVar, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodVarBoolean, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarSmall, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarShort, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarLong, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarSingle, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarDouble, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarString, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarStr31, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarStr63, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarStr127, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarBLOB, TNodVar)
BRIXY_NOD_CLASS_DEFINE(TNodVarBLOBText, TNodVarBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodVarBlobJson, TNodVarBLOBText)
BRIXY_NOD_CLASS_DEFINE(TNodVarDate, TNodVarLong)

// ---------------------------------------------------------------------------
// Caption

std::string TNodVar::GetCaption() const {
  const TNodName name = GetName();
  if (Parent() == nullptr) return std::string(name.View().substr(0, kNodCaptionMax));
  std::string text = Parent()->GetCaption();
  text += '.';
  // The last cut decides: a parent caption of 63 characters makes 64 with the dot, the name
  // follows, and the cut back to 63 leaves only the parent's text.
  if (text.size() > 64) text.resize(64);
  text += name.View();
  if (text.size() > 83) text.resize(83);
  if (text.size() > kNodCaptionMax) text.resize(kNodCaptionMax);
  return text;
}

// ---------------------------------------------------------------------------
// Descriptors

void TNodVarBoolean::Describe(TNodDescriptor& d) {
  // Value type, class id, picture and label, in that order. Records carry the class id, so nodes
  // saved under an old number would no longer find this class.
  NodDescribeEx(d, kVtBoolean, 33, kIconValueBoolean, 0);
}
void TNodVarSmall::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSmall, 34, kIconValueNumber, 0);
}
void TNodVarShort::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtShort, 35, kIconValueNumber, 0);
}
void TNodVarLong::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 36, kIconValueNumber, 0);
}
void TNodVarSingle::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSingle, 37, kIconValueNumber, 0);
}
void TNodVarDouble::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtDouble, 38, kIconValueNumber, 0);
}
void TNodVarString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 39, kIconValueText, 0);
}
// The value type is that of TNodVarString; in a record only the class id tells which length limit
// applies.
void TNodVarStr31::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 45, kIconValueText, 0);
}
void TNodVarStr63::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 46, kIconValueText, 0);
}
void TNodVarStr127::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 47, kIconValueText, 0);
}
void TNodVarBLOB::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 40, kIconValueBlock, 0);
}
void TNodVarBLOBText::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 72, kIconValueBlock, 0);
}
void TNodVarBlobJson::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 902, kIconBlobJson, 0);
}
void TNodVarDate::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 548, kIconVarDate, kTextVarDate);
}

namespace {
// Read at each call, so installing a control also affects date variables that already exist.
TNodActorControlProc g_date_actor_control = nullptr;
}  // namespace

void SetDateActorControl(TNodActorControlProc proc) { g_date_actor_control = proc; }

void TNodVarDate::ActorControl(TActCallCtx& ctx) {
  if (g_date_actor_control != nullptr)
    g_date_actor_control(*this, ctx);
  else
    TNodVarLong::ActorControl(ctx);
}

// ---------------------------------------------------------------------------
// Date texts

namespace {

// A reader of the date text: digits, one expected character, blanks.
class TDateTextReader {
 public:
  explicit TDateTextReader(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Moves on only when the character matches, so an optional one can be tried without losing the
  // place.
  bool Take(char c) {
    if (AtEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // A number of min..max digits.
  bool Number(size_t min, size_t max, int& out) {
    size_t n = 0;
    int v = 0;
    // Stops at max digits and leaves the rest unread: "20266" with max 4 gives 2026, and DigitNext
    // then sees the last 6.
    while (pos_ < text_.size() && n < max && text_[pos_] >= '0' && text_[pos_] <= '9') {
      v = v * 10 + (text_[pos_] - '0');
      ++pos_;
      ++n;
    }
    // A failure leaves out untouched but keeps the digits consumed, so the date parser gives up at
    // once.
    if (n < min) return false;
    out = v;
    return true;
  }
  // True when a digit follows (a field longer than its form).
  bool DigitNext() const { return !AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9'; }

 private:
  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

bool DateVarTextToSecs(std::string_view text, int32_t& secs) {
  TDateTextReader r(text);
  r.SkipBlanks();
  if (r.AtEnd()) {
    secs = 0;  // the empty date input: no time
    return true;
  }
  // The variable's own text (TNod::AsText): whole kernel seconds.
  {
    // A second reader tries the number form, so r still stands at the first field when
    // "15/12/2026" turns out not to be a plain number.
    TDateTextReader n(text);
    n.SkipBlanks();
    const bool minus = n.Take('-');
    if (!minus) n.Take('+');
    int64_t v = 0;
    size_t digits = 0;
    int d = 0;
    // Takes at most 11 digits: ten hold any 32-bit value, the eleventh marks the number as too
    // long, and v cannot overflow 64 bits. Leading zeros count too.
    while (digits <= 10 && n.Number(1, 1, d)) {
      v = v * 10 + d;
      ++digits;
    }
    n.SkipBlanks();
    if (digits > 0 && n.AtEnd()) {
      if (minus) v = -v;
      // The range is tested after the sign is applied, so -2147483648 is taken and 2147483648
      // refused.
      if (digits > 10 || v < INT32_MIN || v > INT32_MAX) return false;
      secs = static_cast<int32_t>(v);
      return true;
    }
  }
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  // DigitNext refuses a five-digit year and also forces a blank before the time: "15/12/202610:20"
  // fails here.
  if (!r.Number(1, 2, day) || !r.Take('/') || !r.Number(1, 2, month) || !r.Take('/') ||
      !r.Number(4, 4, year) || r.DigitNext())
    return false;
  r.SkipBlanks();
  if (!r.AtEnd()) {
    if (!r.Number(1, 2, hour) || !r.Take(':') || !r.Number(1, 2, minute)) return false;
    // Seconds stay 0 without a second colon, but a colon with no digits after it is refused.
    if (r.Take(':') && !r.Number(1, 2, second)) return false;
    if (r.DigitNext()) return false;
    r.SkipBlanks();
    if (!r.AtEnd()) return false;
  }
  if (year < kCalendarFirstYear || year > kCalendarLastYear) return false;
  // The month is tested first, so DaysInMonth is asked only about months 1 to 12.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  secs = EncodeSecs(year, month, day, hour, minute, second);
  return true;
}

bool TNodVarDate::SetValue(const TVODRecord& rec) {
  if (rec.ValueType != kVtString) return TNodVarLong::SetValue(rec);
  int32_t secs = 0;
  if (!DateVarTextToSecs(rec.Text(), secs)) return false;
  // Going through a long record and AssignLong keeps the common rule: an equal time is neither
  // stored again nor announced.
  TVODRecord time;
  MakeValueLong(time, secs);
  AssignLong(nullptr, time, value_);
  return true;
}

bool TNodVarDate::HtmlEditValue(THTMLBuffer& page, bool editable) {
  TNodValueEditorHook hook = ValueEditorHook();
  // Without a hook the page is left alone and the answer is false.
  return hook != nullptr && hook(*this, page, editable);
}

// ---------------------------------------------------------------------------
// Values

bool TNodVarBLOB::AppendBuffer(const TBuffer* buffer) {
  // The buffer is absent before the create action and after the release action.
  if (!value_ || buffer == nullptr || buffer->Count() == 0) return false;
  if (!value_->AppendBuffer(buffer)) return false;
  NotifyChange();
  return true;
}

void TNodVarBlobJson::Action(int action) {
  // The base runs first, so the buffer exists before the property is declared.
  TNodVarBLOBText::Action(action);
  if (action == kActCreate) {
    // Number 1 must match the one IsGzipped reads.
    if (TNod* gzipped =
            DeclareProperty(1, TNodVarBoolean::StaticClass(), kPropFlagsStored, kTextGzipped)) {
      gzipped->SetBoolean(false);
    }
  }
}

// ---------------------------------------------------------------------------
// Registration

void RegisterVariableClasses() {
  // TNodVar is not listed, having no descriptor of its own. A new variable class must be added
  // here before the factory can make it from its id.
  const TNodClass* classes[] = {
      &TNodVarBoolean::StaticClass(),  &TNodVarSmall::StaticClass(),
      &TNodVarShort::StaticClass(),    &TNodVarLong::StaticClass(),
      &TNodVarSingle::StaticClass(),   &TNodVarDouble::StaticClass(),
      &TNodVarString::StaticClass(),   &TNodVarStr31::StaticClass(),
      &TNodVarStr63::StaticClass(),    &TNodVarStr127::StaticClass(),
      &TNodVarBLOB::StaticClass(),     &TNodVarBLOBText::StaticClass(),
      &TNodVarBlobJson::StaticClass(), &TNodVarDate::StaticClass(),
  };
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
