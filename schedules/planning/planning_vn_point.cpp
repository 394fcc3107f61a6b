/*
 * Converts a yearly planning to and from the three-digit day values a remote station exchanges,
 * and runs that exchange for one point. Cycle turns a change of the child planning into a read
 * request until a first reply has come, and into a write request from then on. A reply passes
 * through StorePlanReply to VNPlanStoreReply, which finds or makes a day type for each value. A
 * write starts at January in ExportRequestKind; ExportText gives the text of the month in month_,
 * and NextPlanPart moves to the next.
 */
#include "schedules/planning/planning_vn_point.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessVNPA, TNodRessImportExport_)

namespace {

constexpr uint32_t kTextResourceWord = 8654;
constexpr int kLastGridDay = 371;
constexpr int32_t kReplyNumberMax = 16;
// Room for the 3 leading fields, up to 6 positions before 1 January and 371 days, 380 in all;
// fields past the limit are dropped.
constexpr size_t kReplyFieldsMax = 400;
constexpr int kMonths = 12;
// Days travel as three digits.
constexpr int32_t kWireValueMax = 999;

bool Leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthDays(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Leap(year) ? 29 : kDays[month - 1];
}

// Day of the year of the first of month.
int FirstDayOf(int year, int month) {
  int day = 1;
  for (int m = 1; m < month; ++m) day += MonthDays(year, m);
  return day;
}

int CurrentYear() {
  return 2000 + SecsToDateRec(LocalNow()).year;
}

// The value a day type's text carries ("label=value"); -1 without one.
int32_t DayTypeValue(const TNodPlanningDayType& type) {
  const std::string text = const_cast<TNodPlanningDayType&>(type).AsText();
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return -1;
  std::string digits;
  for (char c : text.substr(eq + 1)) {
    // Other characters are passed over and at most nine digits kept, so the number fits an
    // int32_t: "Work=4" gives 4, "Work=" gives -1.
    if (c >= '0' && c <= '9' && digits.size() < 9) digits += c;
  }
  return digits.empty() ? -1 : TextToIntLoose(digits);
}

}  // namespace

int32_t VNPlanGridStart(int year) {
  // Sakamoto's weekday (0 Sunday) of 1 January, made Monday 1 .. Sunday 7.
  const int y = year - 1;
  // For 2026, y is 2025: 2025 + 506 - 20 + 5 + 1 = 2517, remainder 4, a Thursday, so the result is
  // 3. A Sunday leaves 0, taken as 7, and gives 6.
  const int dow = (y + y / 4 - y / 100 + y / 400 + 1) % 7;
  return (dow == 0 ? 7 : dow) - 1;
}

std::string VNPlanMonthText(const TNodPlanningYear& planning, int year, int month, int32_t& count) {
  count = 0;
  if (month < 1 || month > kMonths) return {};
  std::string text;
  auto append = [&](int32_t v) {
    if (!text.empty()) text += '|';
    text += IntToTextPadded(v, 3);
    ++count;
  };
  if (month == 1) {
    for (int32_t i = 0; i < VNPlanGridStart(year); ++i) append(0);
  }
  const int first = FirstDayOf(year, month);
  for (int day = first; day < first + MonthDays(year, month); ++day) {
    const int type = planning.DayType(year - 2000, day);
    const TNodPlanningDayType* node = planning.DayTypeNode(type);
    const int32_t value = node != nullptr ? DayTypeValue(*node) : -1;
    // An index without a node, such as 9 when only two day types exist, is sent as 0 too; "Work=4"
    // goes out as 005.
    append(value < 0 ? 0 : std::min(value + 1, kWireValueMax));
  }
  return text;
}

int VNPlanDayTypeForValue(TNodPlanningYear& planning, int32_t v) {
  const std::string word(GetDictText(kTextResourceWord));
  const std::string text = v >= 1 ? word + "=" + IntToText(v - 1) : word;
  // A day type that carries the value is the answer wherever it stands, so
  // that two day types never come to carry one value.
  int free = -1;
  for (int i = 0; i < kPlanningMaxDayTypes; ++i) {
    TNodPlanningDayType* type = planning.DayTypeNode(i);
    if (type == nullptr) break;
    const int32_t value = DayTypeValue(*type);
    if (value >= 0 && value == v - 1) return i;
    // Index 0 is taken only for v 0, so a received value never renames the first day type. With
    // "Off", "Work=4" and "Spare", v 3 finds no value 2 and turns "Spare" into the dictionary word
    // with "=2".
    if (value < 0 && free < 0 && (v == 0 || i != 0)) free = i;
  }
  if (free >= 0) {
    if (v >= 1) planning.DayTypeNode(free)->SetText(text);
    return free;
  }
  if (!planning.AddOrRemoveDayType(text, true)) return kPlanningMaxDayTypes;
  return planning.DayTypeCount() - 1;
}

bool VNPlanStoreReply(TNodPlanningYear& planning, int year, std::string_view line) {
  std::vector<std::string_view> f;
  std::string_view rest = line;
  while (!rest.empty() && f.size() < kReplyFieldsMax) {
    const size_t tab = rest.find('\t');
    f.push_back(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  auto field = [&f](int64_t n) {
    return n >= 1 && size_t(n) <= f.size() ? f[size_t(n - 1)] : std::string_view();
  };
  const int32_t number = TextToIntLoose(field(2));
  if (number < 1 || number > kReplyNumberMax) return false;
  const int64_t e = VNPlanGridStart(year);
  const int64_t p = TextToIntLoose(field(3));
  // The field of day 1 when the grid starts before 1 January; otherwise
  // the day of field 4.
  int64_t day = 1;
  int64_t at = 4;
  // For 2026 e is 3: a reply from position 0 has 1 January in field 4 + 3 = 7; one from position
  // 34 begins with day 34 - 3 + 1 = 32, 1 February.
  if (p < e) {
    at = 4 + (e - p);
  } else {
    day = p - e + 1;
  }
  // Runs to the last day however short the reply is: fields past its end read as empty, so those
  // days get the day type of v 0.
  for (; day <= kLastGridDay; ++day, ++at) {
    const int32_t v = std::clamp(TextToIntLoose(field(at)), 0, kWireValueMax);
    const int type = VNPlanDayTypeForValue(planning, v);
    planning.SetDayType(year - 2000, int(day), type);
  }
  return true;
}

// ---------------------------------------------------------------------------
// TNodRessVNPA

void TNodRessVNPA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessVNPA, kIconPlanningRess, kTextVNPALabel);
}

void TNodRessVNPA::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | 0x0008 | kRessOptNoJrnl | kRessOptNoWitnessDelays));
    SetPointFlags(kIEPointDoExport | kIEPointDoImport | kIEPointNoInLink);
    SetPageFlags(kIEPageNoModeBlock | kIEPageNoStatusFormat);
  }
  TNodRessImportExport_::Action(action);
  if (action == kActCreate && Planning() == nullptr)
    AddChild(TNodPlanningYear::StaticClass(), "Planning", State() == kNodRunning);
}

TNodPlanningYear* TNodRessVNPA::Planning() const {
  return NodCast<TNodPlanningYear>(ChildByNameOfClass("Planning", TNodPlanningYear::StaticClass()));
}

void TNodRessVNPA::Cycle() {
  TNodRessImportExport_::Cycle();
  TNodPlanningYear* planning = Planning();
  if (planning == nullptr || !planning->Modified()) return;
  planning->ClearModified();
  // The remote planning is read before any local change is sent.
  if (received_) {
    RequestExport();
  } else {
    RequestImport();
  }
}

bool TNodRessVNPA::ImportRequestKind(uint8_t& kind) const {
  kind = kVNRequestPlanRead;
  return true;
}

bool TNodRessVNPA::ExportRequestKind(uint8_t& kind) const {
  // Each new write begins again at January, even if the last one stopped midway.
  month_ = 1;
  kind = kVNRequestPlanWrite;
  return true;
}

bool TNodRessVNPA::ExportText(std::string& value, uint16_t& number) {
  // The base supplies the number and the result; its text is replaced by the month's values.
  const bool pending = TNodRessImportExport_::ExportText(value, number);
  const TNodPlanningYear* planning = Planning();
  const int year = CurrentYear();
  value.clear();
  // The grid position of the first value sent. January includes the positions before 1 January and
  // so starts at 0; February 2026 starts at 3 + 32 - 1 = 34.
  offset_ =
      month_ <= 1 ? 0 : VNPlanGridStart(year) + FirstDayOf(year, std::min(month_, kMonths)) - 1;
  if (planning != nullptr) value = VNPlanMonthText(*planning, year, month_, count_);
  return pending;
}

void TNodRessVNPA::StorePlanReply(std::string_view line, uint16_t number) {
  ImportDone(number);
  received_ = true;
  if (TNodPlanningYear* planning = Planning()) VNPlanStoreReply(*planning, CurrentYear(), line);
}

bool TNodRessVNPA::NextPlanPart() {
  if (month_ >= kMonths) return false;
  ++month_;
  return true;
}
