/*
 * Keeps a shared point as values by property number, with the kind's table giving type, bounds and
 * default. A PTPAR record brings the settings and the key they go by; a PTVAL record brings
 * values, which are taken only under that same key, and its reply can carry a waiting command.
 * Both records pass their fields through ApplyField, SetProp and Store, and a changed text then
 * triggers what depends on it. A command goes from waiting to sent in one PTVAL and is confirmed
 * or marked as failed by the next.
 */
#include "services/vep/shared_point.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_exchange.h"

namespace {

constexpr char kTab = '\t';
constexpr char kCan = '\x18';
constexpr char kCr = '\r';

// "TRUE"/"ACTI" and "FALS"/"INAC" (first four letters, any case), else a
// number above 0.
bool PtsBool(std::string_view text) {
  // Four letters are enough for "Active" and "Inactive" as well. Other text counts as a number, so
  // "0.5" is true and "-1" false.
  std::string head(text.substr(0, 4));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (head == "TRUE" || head == "ACTI") return true;
  if (head == "FALS" || head == "INAC") return false;
  return TextToFloatLoose(text) > 0;
}

double RoundTo(double value, int decimals) {
  // Negative decimals mean no rounding. With 1 decimal, 21.26 becomes 212.6, then 213, then 21.3.
  if (decimals < 0) return value;
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// The fields of one line: each ended by TAB (present) or a CAN (absent).
struct LineField {
  std::string_view Text;
  bool Present;
};
// The callback answers false to stop early. "5", TAB, CAN, "7" gives "5" present, an empty absent
// field and "7" present; a line that ends in TAB gives no extra field after it.
template <class F>
void ForEachField(std::string_view line, F each) {
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kTab || line[i] == kCan) {
      if (!each(LineField{line.substr(start, i - start), line[i] == kTab})) return;
      start = i + 1;
    }
  }
  // What follows the last end is a field cut short: taken as given.
  if (start < line.size()) each(LineField{line.substr(start), true});
}

}  // namespace

int PtsStatusClass(int32_t status) { return PTModeClass(status); }

// The kind is kept by pointer, so its row must outlive the point. Defaults go through Store, which
// triggers nothing; the one dependent text, the mode status of kPtsKindZoneFP, is then filled by
// Changed(55), which does nothing for the other kinds.
TSharedPoint::TSharedPoint(const TPtsKind& kind, std::string name)
    : FKind(&kind), FName(std::move(name)), FPTInfo(kind.Kind) {
  for (const TPtsProp& p : kind.Props) Store(p, p.Default);
  Changed(55);
}

void TSharedPoint::SetActive(bool active) { FActive = active; }

void TSharedPoint::SetPTInfo(uint32_t code) { FPTInfo = code; }

// Writes the four fields in the order SetPTInfoText reads them; PtsBool understands "True" and
// "False".
std::string TSharedPoint::PTInfoText() const {
  return CardinalToText(FPTInfo) + "|" + FParKey + "|" + IntToText(FParWord) + "|" +
         (FParFlag ? "True" : "False") + "|";
}

void TSharedPoint::SetPTInfoText(std::string_view text) {
  uint32_t code = static_cast<uint32_t>(std::max<int64_t>(TextToInt64Loose(VepField(text, 1)), 0));
  // The kind is the low 16 bits. An invalid one resets the whole code, the bits above it included.
  if ((code & 0xFFFF) >= kPtsKindLimit) code = 0;
  FPTInfo = code;
  FParKey = StrLeft(VepField(text, 2), 15);
  FParWord = static_cast<uint16_t>(std::clamp(TextToIntLoose(VepField(text, 3)), 0, 65535));
  FParFlag = PtsBool(VepField(text, 4));
}

void TSharedPoint::SetStatus(int32_t status) {
  FStatus = static_cast<uint8_t>(std::clamp(status, 0, 99));
}

// While local is set, a PTPAR record changes neither the title nor the settings that come as the
// fourth item of field 6.
void TSharedPoint::SetParLocal(bool local) {
  FParLocal = local;
  if (!local) ForgetParKey();
}

bool TSharedPoint::IsPulse() const {
  // A pulse has the value 7 in bits 11 to 13 of the unit of property 43, for example unit 14336 (7
  // << 11). That unit arrives with field 8 of a record.
  return FKind->Kind == kPtsKindDigital && ((PropUnit(43) >> 11) & 7) == 7;
}

// Answers whether the state changed. An inactive point, or one whose status class is not 1, can
// hold no command: whatever state is asked for, it falls back to kPtsCmdNone.
bool TSharedPoint::SetCommandState(uint8_t state) {
  const uint8_t before = FCmdState;
  if (FActive && PtsStatusClass(FStatus) == 1) {
    if (state == FCmdState) return false;
    // A command that left cannot be withdrawn.
    if (state == kPtsCmdModified && FCmdState == kPtsCmdSent) return false;
    if (state == kPtsCmdWaiting) {
      // The remainder plus 1 keeps the number within 1 to 2000000000, which fits an int32_t. The
      // counter moves only when a command is sent, so one that is modified and queued again before
      // that gets the same key.
      FCmdKey = PTCKeyToText(static_cast<int32_t>(FCmdCounter % 2000000000u) + 1);
    } else if (state == kPtsCmdSent) {
      // The key is kept here, because HandlePTVAL compares the echo with it.
      ++FCmdCounter;
    } else {
      FCmdKey.clear();
    }
    FCmdState = state;
  } else {
    FCmdKey.clear();
    if (FCmdState == kPtsCmdNone) return false;
    FCmdState = kPtsCmdNone;
  }
  // A pulse is sent once: it stays armed while waiting and sent, and the
  // acknowledgement (or a change) clears it.
  if (FKind->Kind == kPtsKindDigital && FCmdState != before &&
      (FCmdState == kPtsCmdModified || FCmdState == kPtsCmdConfirmed ||
       FCmdState == kPtsCmdError)) {
    FPulseArmed = false;
  }
  return true;
}

std::string TSharedPoint::Prop(int n) const {
  const auto it = FValues.find(n);
  return it == FValues.end() ? std::string() : it->second.Text;
}

double TSharedPoint::Number(int n) const {
  const auto it = FValues.find(n);
  return it == FValues.end() ? 0 : it->second.Number;
}

int32_t TSharedPoint::PropUnit(int n) const {
  const auto it = FValues.find(n);
  return it == FValues.end() ? 0 : it->second.Unit;
}

int16_t TSharedPoint::PropUse(int n) const {
  const auto it = FValues.find(n);
  return it == FValues.end() ? 0 : it->second.Use;
}

double TSharedPoint::RoundFor(int n, double value) const {
  if (FKind->Kind == kPtsKindAnalog && (n == 41 || n == 44 || n == 45)) {
    value = RoundTo(value, static_cast<int>(Number(46)));
    if (n == 41) {
      const double lo = Number(45), hi = Number(44);
      // Equal limits, such as the initial 0 and 0, mean no limit. The bounds are put in order
      // because std::clamp needs the lower one first: limits 50 and 10 turn 60 into 50.
      if (lo != hi) value = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
    }
    return value;
  }
  if (PtsIsZone(FKind->Kind)) return RoundTo(value, 1);
  return value;
}

// Keeps the text in a normalized form made from the parsed value, so "TRUE" is stored as "1" and a
// _LimitDecimal of "12" as "8". Dependent values are left to Changed.
void TSharedPoint::Store(const TPtsProp& prop, std::string_view text) {
  Value& v = FValues[prop.N];
  switch (prop.Type) {
    case TPtsPropType::Bool:
      v.Number = PtsBool(text) ? 1 : 0;
      v.Text = v.Number != 0 ? "1" : "0";
      break;
    case TPtsPropType::Int: {
      int32_t i = TextToIntLoose(text);
      if (prop.Max > prop.Min) i = std::clamp(i, int32_t(prop.Min), int32_t(prop.Max));
      v.Number = i;
      v.Text = IntToText(i);
      break;
    }
    case TPtsPropType::Double: {
      double d = RoundFor(prop.N, SanitizeDouble(TextToFloatLoose(text)));
      // Bounds on a Double hold for commands only; a measured value is kept even when it lies
      // outside them.
      if (prop.Command && prop.Max > prop.Min) d = std::clamp(d, prop.Min, prop.Max);
      v.Number = d;
      v.Text = FloatToTextTrim(d);
      break;
    }
    case TPtsPropType::Text: {
      std::string t = StrLeft(text, prop.Max > 0 ? int(prop.Max) : 255);
      // The planning needs two modes at least.
      if (FKind->Kind == kPtsKindPlanningQ && prop.N == 46 && VepField(t, 2).empty()) {
        t = std::string(kPtsPlanningModeNames);
      }
      v.Text = std::move(t);
      break;
    }
    case TPtsPropType::Date: {
      const int32_t time = CompactTextToTime(text);
      v.Number = time;
      v.Text = TimeToCompactText(time);
      break;
    }
  }
}

void TSharedPoint::Changed(int n) {
  const uint16_t kind = FKind->Kind;
  if (kind == kPtsKindZoneFP && (n == 55 || n == 57)) {
    // Modes count from 0 and names from 1, so mode 2 takes the third name, "Hors-Gel" in the
    // default list.
    FValues[56].Text = std::string(VepField(Prop(57), static_cast<int>(Number(55)) + 1));
  }
  if (kind == kPtsKindDigital && n == 43) {
    if (IsPulse()) {
      if (Number(43) != 0) FPulseArmed = true;
    } else {
      RequestCancel();
    }
  }
}

// False means the kind has no such property; true does not mean that anything changed. The
// comparison uses the normalized text, so "TRUE" written over "1" triggers nothing.
bool TSharedPoint::SetProp(int n, std::string_view text) {
  const TPtsProp* prop = PtsProp(*FKind, n);
  if (prop == nullptr) return false;
  const std::string before = Prop(n);
  Store(*prop, text);
  if (Prop(n) != before) Changed(n);
  return true;
}

void TSharedPoint::ApplyUnits(int n, const TPtsFieldRecord& record) {
  // Leaves before FValues[n] would create an entry; a part the record lacks keeps its earlier
  // value.
  if (!record.HasUnit && !record.HasUse) return;
  Value& v = FValues[n];
  if (record.HasUnit) v.Unit = record.Unit;
  if (record.HasUse) v.Use = record.Use;
}

bool TSharedPoint::ApplyField(int n, const TPtsFieldRecord& record) {
  const TPtsFieldTarget target = PtsFieldTarget(FKind->Kind, n);
  if (target.Prop == 0) return false;
  ApplyUnits(target.Prop, record);
  // The text of such a field is dropped, so a record cannot overwrite the value to send.
  if (target.UnitsOnly) return true;
  if (record.HasText) SetProp(target.Prop, record.Text);
  if (n == 6 && record.HasAux && !FParLocal) {
    const std::string_view aux = record.Aux;
    switch (FKind->Kind) {
      case kPtsKindDigital:
        SetProp(44, VepField(aux, 1));
        SetProp(45, VepField(aux, 2));
        break;
      case kPtsKindAnalog:
        // Decimals first: the limits are rounded with them.
        SetProp(46, VepField(aux, 3));
        SetProp(45, VepField(aux, 1));
        SetProp(44, VepField(aux, 2));
        SetProp(47, VepField(aux, 4));
        break;
      case kPtsKindPlanningQ:
        SetProp(46, aux);
        break;
      default:
        break;
    }
  }
  return true;
}

// The line number is the field number: 1 is the title, 3 to 5 are word, flag and status, and
// properties start at 6. Empty lines count too, or the later ones would land in the wrong
// property. The key stored here is the one HandlePTVAL expects in field 2 of its argument.
uint8_t TSharedPoint::HandlePTPAR(const VepRecord& request) {
  FValid = true;
  FParKey = StrLeft(VepField(request.Arg, 3), 15);
  const std::string_view data = request.Data != nullptr ? request.Data->View() : std::string_view();
  int n = 0;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find(kCr, start);
    if (end == std::string_view::npos) end = data.size();
    const std::string_view line = data.substr(start, end - start);
    start = end + 1;
    ++n;
    if (n == 1) {
      if (!FParLocal) FTitle = StrLeft(line, 255);
    } else if (n == 3) {
      FParWord = static_cast<uint16_t>(std::clamp(TextToIntLoose(line), 0, 65535));
    } else if (n == 4) {
      FParFlag = PtsBool(line);
    } else if (n == 5) {
      SetStatus(TextToIntLoose(line));
    } else if (n >= 6) {
      TPtsFieldRecord record;
      int item = 0;
      ForEachField(line, [&](const LineField& f) {
        ++item;
        if (f.Present) {
          if (item == 1) record.HasText = true, record.Text = StrLeft(f.Text, 255);
          if (item == 2) record.HasUnit = true, record.Unit = TextToIntLoose(f.Text);
          if (item == 3) record.HasUse = true, record.Use = TextToShortClamp(f.Text);
          if (item == 4) record.HasAux = true, record.Aux = StrLeft(f.Text, 255);
        }
        return item < 4;
      });
      ApplyField(n, record);
    }
  }
  return kVepStatusOk;
}

uint8_t TSharedPoint::HandlePTVAL(const VepRecord& request, VepRecord& reply) {
  FValid = true;
  if (FCmdState == kPtsCmdSent) {
    // Judged before the schema key, so a sent command is settled even when the answer is
    // kVepStatusNeedSchema. An echo of another key makes it kPtsCmdError.
    const bool echoed = StrLeft(VepField(request.Arg, 3), 15) == FCmdKey;
    SetCommandState(echoed ? kPtsCmdConfirmed : kPtsCmdError);
  }
  // Returns before a value is read or a command added, so a waiting command stays queued until the
  // keys match.
  if (StrLeft(VepField(request.Arg, 2), 15) != FParKey) return kVepStatusNeedSchema;
  std::string_view data = request.Data != nullptr ? request.Data->View() : std::string_view();
  data = data.substr(0, data.find(kCr));
  // The first field becomes number 5, the status, and the next number 6. Absent fields are counted
  // too, which keeps the rest in place: for an analog point "1", TAB, "20.5", TAB sets status 1
  // and property 41.
  int n = 4;
  ForEachField(data, [&](const LineField& f) {
    ++n;
    if (!f.Present) return true;
    if (n == 5) {
      SetStatus(std::clamp(TextToIntLoose(f.Text), -128, 127));
    } else {
      TPtsFieldRecord record;
      record.HasText = true;
      record.Text = StrLeft(f.Text, 255);
      ApplyField(n, record);
    }
    return n < 1000;
  });
  if (reply.Data != nullptr) reply.Data->Clear();
  // Comes after the fields, because the status just received decides whether a command may still
  // leave.
  if (PtsStatusClass(FStatus) != 1) {
    SetCommandState(kPtsCmdNone);
  } else if (FCmdState == kPtsCmdWaiting) {
    // The leading CAN stands for field 5, the status, which a command does not set. If
    // BuildCommand refuses the kind, the command stays waiting.
    std::string command(1, kCan);
    if (BuildCommand(command) && reply.Data != nullptr) {
      command += kCr;
      reply.Data->AppendStr(command);
      // Has to go out with the command: the next PTVAL must echo this key in field 3 of its
      // argument.
      reply.Arg = FCmdKey + "|";
      SetCommandState(kPtsCmdSent);
    }
  }
  return kVepStatusOk;
}

// Lays the values out under the field numbers PtsFieldTarget uses, with a CAN for each field
// passed over. After the caller's CAN for field 5, absent(2) covers 6 and 7, so property 43 lands
// in field 8. A change to the field maps needs the same change here.
bool TSharedPoint::BuildCommand(std::string& out) const {
  const auto value = [&out](std::string_view text) {
    out += text;
    out += kTab;
  };
  const auto absent = [&out](int count) { out.append(size_t(count), kCan); };
  const auto one = [this](int n) { return FloatToTextDec(1, Number(n)); };
  switch (FKind->Kind) {
    case kPtsKindDigital:
      absent(2);
      if (!IsPulse()) {
        value(Number(43) != 0 ? "1" : "0");
      } else if (FPulseArmed) {
        value("1");
      } else {
        // A pulse that is no longer armed leaves its field absent instead of sending "0".
        absent(1);
      }
      return true;
    case kPtsKindAnalog: {
      absent(2);
      const int decimals = static_cast<int>(Number(46));
      value(decimals < 0 ? FloatToTextTrim(Number(43)) : FloatToTextDec(decimals, Number(43)));
      return true;
    }
    case kPtsKindPlanningQ:
      absent(3);
      value(Prop(44));
      value(Prop(45));
      return true;
    case kPtsKindZoneFP:
    case kPtsKindZoneTOR:
      absent(2);
      value(one(51));
      absent(2);
      value(one(52));
      absent(2);
      value(one(53));
      if (FKind->Kind == kPtsKindZoneFP) {
        // Skips fields 15 to 19, so property 54 lands in field 20; the other zone kind has it in
        // field 19 and skips one less.
        absent(5);
        value(one(54));
        return true;
      }
      absent(4);
      value(one(54));
      absent(1);
      value(Prop(58));
      absent(1);
      value(Prop(61));
      absent(1);
      value(Prop(64));
      absent(1);
      value(Number(66) != 0 ? "1" : "0");
      absent(1);
      return true;
    default:
      return false;
  }
}
