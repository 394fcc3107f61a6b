/*
 * Writes a planned-setpoint list as the agenda's JSON and loads posted periods back into it. The
 * writers build text from small helpers, each level calling the next: the list, its periods, then
 * their rules and setpoints. An import runs in a fixed order: parse, check the whole shape, free
 * the periods left out, read each period with its rule and setpoints, recompute. The later steps
 * use members without testing them again, because the shape check has passed. Both directions
 * share the list's missing-setpoint flag, which an import may raise and writing the table lowers.
 */
#include "schedules/setpoints/setpoint_json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/json_reader.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "schedules/setpoints/setpoint_list.h"
#include "schedules/setpoints/setpoint_period.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Date writes with this format and Secs parses with it, so changing it alters both sides of the
// exchange.
constexpr int kUtcFormat = 20;
constexpr const char* kCR = "\r";
constexpr const char* kUnknownUser = "Unknown_User";
// Indexed by the rule type, so the order must follow the kRec constants and the last entry must
// belong to kRecYearly. ReadRule searches the same table to turn a name back into a type.
constexpr const char* kRuleNames[] = {"NONE", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};

// The text is cut before it is escaped, so the cut cannot split an escape sequence. The result can
// be longer than the limit: 255 quotes become 510 characters plus the two around them.
std::string Str(std::string_view text) {
  return "\"" + StrEscapeJson(text.substr(0, kSetPointTextMax)) + "\"";
}
std::string Date(int32_t utc) {
  return Str(FormatSecs(utc, kUtcFormat));
}
std::string Int(int64_t v) {
  return std::to_string(v);
}
std::string Bool(bool v) {
  return v ? "true" : "false";
}
// A value with "." as decimal separator; JSON has no word for what is not
// a finite number.
std::string Number(double v) {
  return std::isfinite(v) ? FloatToTextTrimDot(v) : "null";
}
// The value goes in as it stands, so callers pass finished JSON, quoted by Str where it is text.
// SetPointTableJson relies on this to open an object with a bare "{".
std::string Member(std::string_view name, std::string_view value) {
  return "\"" + std::string(name) + "\":" + std::string(value);
}

// Gives a printable name in every case and tells through found whether it belongs to a real user.
// Ids below 1 are not looked up.
std::string UserIdentity(const TNod& from, int32_t id, bool& found) {
  TNodRoot* root = from.Root();
  auto* user = root != nullptr && id > 0 ? NodCast<TNodUser>(root->FindByID(id)) : nullptr;
  found = user != nullptr;
  return found ? user->Identity() : std::string(kUnknownUser);
}

std::string RuleJson(const TRecurrenceRule& r) {
  auto or_null = [](int v, bool null) { return null ? std::string("null") : Int(v); };
  std::string out = "{" + std::string(kCR);
  // A type beyond the table is written as null instead of reading past the end of kRuleNames.
  out += Member("t", r.Type <= kRecYearly ? Str(kRuleNames[r.Type]) : "null") + "," + kCR;
  out += Member("n", Int(r.NbOnType)) + "," + kCR;
  out += Member("m", or_null(r.NbOccur, r.NbOccur == 0)) + "," + kCR;
  out += Member("s", or_null(r.WeekNum, r.WeekNum < 1)) + "," + kCR;
  out += Member("ym", or_null(r.MonthNum, r.MonthNum == 0)) + "," + kCR;
  out += Member("d", or_null(r.DayNum, r.DayNum == 0)) + "," + kCR;
  out += Member("ecc", "0") + "," + kCR;
  out += Member("ec", "{}") + kCR;
  return out + "}";
}

std::string PeriodJson(TNodRessSetPointsPlannedList& list, TNodPeriod& p) {
  std::string out = "{" + std::string(kCR);
  out += Member("id", Int(p.NodId())) + "," + kCR;
  out += Member("t", Str(p.Label())) + "," + kCR;
  out += Member("d", Str(p.Description())) + "," + kCR;
  out += Member("b", Date(p.DateStart())) + "," + kCR;
  // There are three cases: a date of 0 or less writes no "e", kNoEnd writes null, and any other
  // date is written as UTC text.
  if (p.DateEnd() > 0)
    out += Member("e", p.DateEnd() == kNoEnd ? "null" : Date(p.DateEnd())) + "," + kCR;
  out += Member("p", Int(p.Priority())) + "," + kCR;
  // The event period is written without a rule even if it has one. Repeats() must be true before
  // Recurrence() is dereferenced on the next line.
  const bool rule = NodCast<TNodPeriodEvt>(&p) == nullptr && p.Repeats();
  out += Member("r", rule ? RuleJson(p.Recurrence()->Rule()) : "null") + "," + kCR;
  TVODRecord rec;
  int32_t max_sp = p.MaxSetPoints();
  if (p.GetProperty(kPerPropNbMaxSp, rec)) max_sp = ValueAsLong(rec);
  out += Member("mc", Int(max_sp)) + "," + kCR;
  out += Member("c", SetPointsJson(list, p)) + kCR + "," + kCR;
  bool found = false;
  const std::string creator = UserIdentity(p, p.CreatorId(), found);
  // A creator id below 1 is written as "Unknown_User", while an id that finds no user leaves "nc"
  // out.
  if (p.CreatorId() < 1 || found) out += Member("nc", Str(creator)) + "," + kCR;
  out += Member("dc", Date(p.CreateDate()));
  // The members from here on are optional, so each brings its own comma in front and "dc" above
  // ends without one.
  if (p.UpdateDate() > 0) {
    out += "," + std::string(kCR) + Member("m", Date(p.UpdateDate()));
    if (p.UpdaterId() > 0)
      out +=
          "," + std::string(kCR) + Member("nm", Str(UserIdentity(p, p.UpdaterId(), found))) + kCR;
  }
  return out + "}" + kCR;
}

}  // namespace

// ---- writing -------------------------------------------------------------------------------

std::string SetPointTableJson(TNodRessSetPointsPlannedList& list) {
  // The result is a bare member, not an object, so the caller supplies the braces around it.
  std::string out = Member("m", "{") + kCR;
  bool first = true;
  for (int n = 1; n <= kSpMaxPins; ++n) {
    TNodPropIOInAnalog* pin = list.SetPointPin(n);
    // Gaps are skipped but the numbers are kept: with pins 1 and 3 the keys are "1" and "3". The
    // first flag, not n, therefore decides on the comma.
    if (pin == nullptr) continue;
    if (!first) out += "," + std::string(kCR);
    first = false;
    std::string value = FloatToTextTrim(pin->Value());
    // The value text may carry a decimal comma, so "21,5" becomes "21.5". It is written as a
    // string here, unlike the bare numbers of InstructionsJson.
    std::replace(value.begin(), value.end(), ',', '.');
    std::string entry = Member("v", Str(value));
    if (TNod* caption = pin->ChildByName("Caption"))
      entry += "," + Member("t", Str(caption->AsText()));
    if (TNod* colour = pin->ChildByName("Color"); colour != nullptr && !colour->AsText().empty())
      entry += "," + Member("c", Str(colour->AsText()));
    out += Member(std::to_string(n), "{" + entry + "}");
  }
  // Writing the table answers the flag, so a caller that wants to know it must read it before this
  // call.
  list.SetMissingSetPoint(false);
  return out + kCR + "}" + kCR;
}

std::string ResourceInfoJson(TNodRessSetPointsPlannedList& list, bool read_only) {
  std::string out = "{" + std::string(kCR);
  out += Member("id", Int(list.NodId())) + "," + kCR;
  out += Member("l", Str(list.GetCaption())) + "," + kCR;
  out += Member("t", Str("LIST")) + "," + kCR;
  out += Member("mp", Int(list.NbMaxPeriods())) + "," + kCR;
  out += Member("ro", Bool(read_only)) + "," + kCR;
  out += SetPointTableJson(list) + "," + kCR;
  out += Member("vd", Bool(list.HasToBeShown())) + "," + kCR;
  // Number 0 means no default and gives null; default 2 is written as the string "2".
  out += Member("d", list.Default() == 0 ? "null" : Str(Int(list.Default()))) + "," + kCR;
  out += Member("c", list.Color() < 0 ? "null" : Str(ColorToText(list.Color()))) + kCR;
  return out + "}";
}

std::string SetPointsJson(TNodRessSetPointsPlannedList& list, TNodPeriod& period) {
  (void)list;
  std::string out = "[" + std::string(kCR);
  bool first = true;
  // Setpoints come out by start offset, not in the order they were added: 8 h and 1 h are written
  // as 3600, then 28800.
  for (TNodSetPoint* sp : period.SortedByOffset(false)) {
    if (!first) out += "," + std::string(kCR);
    first = false;
    out += "{" + std::string(kCR) + Member("id", Int(sp->NodId()));
    out += ", " + Member("o", Int(sp->StartOffset()));
    out += ", " + Member("v", Str(Int(sp->Index())));
    out += ", " + Member("t", Str(sp->Label()));
    if (sp->Color() >= 0) out += ", " + Member("c", Str(ColorToText(sp->Color())));
    out += ", " + Member("de", Str(sp->Description()));
    if (sp->Duration() != kNoEnd) out += ", " + Member("d", Int(sp->Duration()));
    out += "}";
  }
  return out + "]";
}

std::string PeriodsJson(TNodRessSetPointsPlannedList& list, bool with_table) {
  std::string out = "{" + std::string(kCR) + Member("periods", "[") + kCR;
  bool first = true;
  for (TNodPeriod* p : list.Periods()) {
    if (p->Status() != 1) continue;
    if (!first) out += "," + std::string(kCR);
    first = false;
    out += PeriodJson(list, *p);
  }
  // The event period is not among Periods(), so it is added last, whatever its status.
  if (TNodPeriodEvt* evt = list.PeriodEvt()) {
    if (!first) out += "," + std::string(kCR);
    out += PeriodJson(list, *evt);
  }
  out += "],";
  // Without the table "m" is still present, as an empty object, and the missing-setpoint flag
  // stays as it was.
  out += with_table ? SetPointTableJson(list) : Member("m", "{}") + kCR;
  return out + "}";
}

std::string InstructionsJson(TNodRessSetPointsPlannedList& list) {
  std::string out = "{" + std::string(kCR) + Member("instructions", "[") + kCR;
  const std::vector<TInstruction>& items = list.Timeline().Items();
  for (size_t k = 0; k < items.size(); ++k) {
    // Runs before items 100, 200 and so on, but not before the first.
    if (k > 0 && k % kSpLoopHookEvery == 0) LoopHook();
    if (k > 0) out += "," + std::string(kCR);
    // The timeline holds local times; 08:00 on a winter day one hour ahead of UTC is written as
    // 07:00Z.
    out += "{" + Member("d", Date(LocalToUTC(items[k].Time))) + "," +
           Member("v", Number(items[k].Value)) + "}";
  }
  return out + kCR + "]" + kCR + "}";
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// One member read as the station's text.
struct TField {
  bool Present = false;
  bool Null = false;
  std::string Text;
  // Missing, null and "" count alike. Callers that must tell null from absent look at the two
  // flags instead.
  bool Empty() const { return !Present || Null || Text.empty(); }
};

// An object or array under the name is Present but leaves Text blank, so it counts as Empty.
TField FieldOf(const TJsonValue& object, std::string_view name) {
  TField f;
  const TJsonValue* v = object.Find(name);
  if (v == nullptr) return f;
  f.Present = true;
  if (v->IsNull()) {
    f.Null = true;
  } else if (v->IsString() || v->IsNumber()) {
    f.Text = v->Text().substr(0, kSetPointTextMax);
  } else if (v->IsBool()) {
    f.Text = v->Bool() ? "true" : "false";
  }
  return f;
}

// An absent field passes, since the readers take it as 0. The later casts to uint8_t depend on
// this check: 256 would otherwise wrap to 0.
bool InByte(const TJsonValue& object, std::string_view name) {
  const TField f = FieldOf(object, name);
  if (f.Empty()) return true;
  const double v = TextToFloatLoose(f.Text);
  return v >= 0 && v <= 255;
}

// The shape of the document, checked before anything changes.
bool Readable(const TJsonValue& doc) {
  if (!doc.IsObject() || FieldOf(doc, "pc").Empty()) return false;
  const TJsonValue* periods = doc.Find("p");
  // A missing "p" counts as no periods, so {"pc":0} alone is a valid text that empties the plan
  // down to the default period.
  const size_t count = periods != nullptr && periods->IsArray() ? periods->Size() : 0;
  if (periods != nullptr && !periods->IsArray()) return false;
  if (TextToIntLoose(FieldOf(doc, "pc").Text) != int32_t(count)) return false;
  if (count > size_t(kSpMaxPeriods) + 1) return false;  // the periods and the event period
  int ids = 0;
  for (size_t k = 0; k < count; ++k) {
    const TJsonValue& p = periods->Items()[k];
    if (!p.IsObject() || FieldOf(p, "p.id").Empty()) return false;
    if (TextToIntLoose(FieldOf(p, "p.id").Text) >= 1) ++ids;
    if (!InByte(p, "p.p")) return false;
    const TJsonValue* rule = p.Find("p.r");
    if (rule != nullptr && !rule->IsNull()) {
      if (!rule->IsObject()) return false;
      for (const char* key : {"r.n", "r.m", "r.s", "r.ym", "r.d"})
        if (!InByte(*rule, key)) return false;
    }
    const TJsonValue* sps = p.Find("p.c");
    // ImportPeriodsJson dereferences "p.c" without a test, so a period lacking the array must be
    // refused here.
    if (sps == nullptr || !sps->IsArray()) return false;
    for (const TJsonValue& sp : sps->Items()) {
      if (!sp.IsObject() || FieldOf(sp, "c.id").Empty() || !InByte(sp, "c.v")) return false;
    }
  }
  // Only ids of 1 or more are counted. New periods with id 0 that find no room are refused one by
  // one later, with an error of kind 2.
  return ids <= kSpMaxPeriods;
}

int32_t Secs(const TField& f) {
  return f.Empty() ? 0 : ParseSecs(f.Text, kUtcFormat);
}

// Fills the period's rule, creating it if needed. Fields left out become 0, but an unknown type
// name keeps the type the rule already had.
void ReadRule(TNodPeriod& period, const TJsonValue& rule, int& result) {
  TNodRecurrence* node = period.EnsureRecurrence();
  if (node == nullptr) return;
  period.SetHasRecurence(true);
  TRecurrenceRule r = node->Rule();
  const TField type = FieldOf(rule, "r.t");
  if (type.Present && !type.Null) {
    for (uint8_t k = 0; k <= kRecYearly; ++k)
      if (type.Text == kRuleNames[k]) r.Type = k;
    // A rule type is enough to accept the period, even when it came without a priority.
    result = kImportAccepted;
  }
  auto byte = [&](const char* key) {
    const TField f = FieldOf(rule, key);
    return uint8_t(f.Empty() ? 0 : TextToIntLoose(f.Text));
  };
  r.NbOnType = byte("r.n");
  r.NbOccur = byte("r.m");
  r.WeekNum = byte("r.s");
  r.MonthNum = byte("r.ym");
  r.DayNum = byte("r.d");
  node->SetRule(r);
}

void DropRule(TNodPeriod& period) {
  if (period.Recurrence() == nullptr) return;
  period.DropRecurrence();
  // The default period keeps its type, because that type is what protects it from being freed by
  // an import.
  if (period.Type() != kPerTypeDefault) period.SetType(kPerTypeEvent);
}

// ReadJsonPeriod: the period (nil when none) and the result.
TNodPeriod* ReadPeriod(TNodRessSetPointsPlannedList& list, const TJsonValue& obj, int32_t author,
                       int& result) {
  // Stays unreadable until a priority or a rule type is found. One of the two is enough.
  result = kImportUnreadable;
  const int32_t id = TextToIntLoose(FieldOf(obj, "p.id").Text);
  auto* period = id > 0 ? NodCast<TNodPeriod>(list.FindByID(id)) : nullptr;
  // The id may belong to a period elsewhere in the tree; only a direct child of this list may be
  // updated.
  if (period != nullptr && period->Parent() != &list) period = nullptr;
  // An unknown id is no error: the period is made anew and gets an id of its own.
  const bool fresh = period == nullptr;
  if (fresh) {
    period = list.NewPeriod();
    if (period == nullptr) {
      list.AddParseError(2, list.GetCaption(), id, -1);
      result = kImportTooManyPeriods;
      return nullptr;
    }
    period->SetCount(0);
  }
  period->SetLabel(FieldOf(obj, "p.t").Text);
  period->SetDescription(FieldOf(obj, "p.d").Text);
  const TField priority = FieldOf(obj, "p.p");
  period->SetPriority(priority.Empty() ? 0 : TextToIntLoose(priority.Text));
  if (!priority.Empty()) result = kImportAccepted;
  period->SetDateStart(Secs(FieldOf(obj, "p.b")));
  const TField end = FieldOf(obj, "p.e");
  // Absent, null, "" and "0" all mean that the period has no end.
  period->SetDateEnd(end.Empty() || end.Text == "0" ? kNoEnd : Secs(end));
  const bool event = NodCast<TNodPeriodEvt>(period) != nullptr;
  const TJsonValue* rule = obj.Find("p.r");
  if (rule == nullptr || rule->IsNull()) {
    DropRule(*period);
  } else if (!event) {
    ReadRule(*period, *rule, result);
    // A rule named "NONE" ends up like a null one: the rule is removed, so the period does not
    // keep an idle rule.
    if (TNodRecurrence* r = period->Recurrence(); r != nullptr && r->Rule().Type == kRecNone)
      DropRule(*period);
  }
  // Creator and creation date are set on new periods only, so sending a period again keeps its
  // first author. A new period that was not accepted is freed at once.
  if (fresh) {
    if (result == kImportAccepted) {
      list.AddImportedPeriod(period);
      period->SetCreatorId(author);
      period->SetCreateDate(UTCNow());
    } else {
      list.FreePeriod(period);
      return nullptr;
    }
  }
  return period;
}

// ReadJsonSetPoint, into the period just read.
int ReadSetPoint(TNodRessSetPointsPlannedList& list, TNodPeriod& period, const TJsonValue& obj) {
  const TField id_field = FieldOf(obj, "c.id");
  if (id_field.Empty()) return kImportUnreadable;
  const int32_t id = TextToIntLoose(id_field.Text);
  auto* sp = id > 0 ? NodCast<TNodSetPoint>(list.FindByID(id)) : nullptr;
  // An id of 0 or one that finds nothing asks for a new setpoint. Null means the period is full,
  // as with the 21st setpoint of a period that holds 20.
  if (sp == nullptr) sp = period.NewSetPoint();
  if (sp == nullptr) {
    // The error names the period by its label, or by its description when the label is blank.
    list.AddParseError(3, period.Label().empty() ? period.Description() : period.Label(), id, -1);
    return kImportTooManySetPoints;
  }
  sp->SetStartOffset(TextToIntLoose(FieldOf(obj, "c.o").Text));
  const TField index = FieldOf(obj, "c.v");
  if (index.Empty()) {
    sp->SetIndex(0);
    sp->SetStoredValue(0);
  } else {
    const int n = TextToIntLoose(index.Text);
    sp->SetIndex(n);
    double value = 0;
    // A number without a pin does not refuse the setpoint. The flag lets the caller send the table
    // with the next periods document.
    if (!list.SetPointValue(n, value)) list.SetMissingSetPoint(true);
    sp->SetStoredValue(value);
  }
  const TField colour = FieldOf(obj, "c.c");
  // -1 means no colour, for a missing field as well as for text that cannot be read as one; the
  // writer then leaves "c" out.
  sp->SetColor(colour.Empty() ? -1 : ColorFromText(colour.Text, -1));
  sp->SetLabel(FieldOf(obj, "c.t").Text);
  sp->SetDescription(FieldOf(obj, "c.de").Text);
  const TField duration = FieldOf(obj, "c.d");
  sp->SetDuration(duration.Empty() ? 0 : TextToIntLoose(duration.Text));
  if (sp->Parent() == &period) period.AddSetPoint(sp);
  return kImportAccepted;
}

}  // namespace

int ImportPeriodsJson(TNodRessSetPointsPlannedList& list, std::string_view text,
                      int32_t author) {
  // Cleared before parsing, so even a refused text resets the flag.
  list.SetMissingSetPoint(false);
  TJsonValue doc;
  if (!ParseJson(text, doc) || !Readable(doc)) return kImportUnreadable;
  const TJsonValue* periods = doc.Find("p");
  static const TJsonValue kNone;
  const std::vector<TJsonValue>& items = periods != nullptr ? periods->Items() : kNone.Items();
  // The periods the text does not name go, the default period excepted.
  std::vector<int32_t> ids;
  for (const TJsonValue& p : items) ids.push_back(TextToIntLoose(FieldOf(p, "p.id").Text));
  // Collected first and freed afterwards, because freeing a period changes the list this loop
  // walks.
  std::vector<TNodPeriod*> gone;
  for (TNodPeriod* p : list.Periods())
    if (p->Type() != kPerTypeDefault && std::find(ids.begin(), ids.end(), p->NodId()) == ids.end())
      gone.push_back(p);
  for (TNodPeriod* p : gone) list.FreePeriod(p);
  // Reached only once the shape is accepted, so a text refused whole leaves the earlier errors in
  // place.
  list.ClearParseErrors();
  int last = kImportAccepted;
  for (const TJsonValue& obj : items) {
    int result = kImportUnreadable;
    TNodPeriod* period = ReadPeriod(list, obj, author, result);
    last = result;
    if (result == kImportUnreadable) return result;
    // A period refused for lack of room is already reported; the next ones may still update
    // existing periods.
    if (period == nullptr) continue;
    const TField purge = FieldOf(obj, "p.ecd");
    // Must come before the setpoints are read. The cut is the time in "p.ecd", or the present when
    // it is absent or null.
    period->PurgeFrom(purge.Present && !purge.Null ? Secs(purge) : UTCNow());
    for (const TJsonValue& sp : obj.Find("p.c")->Items()) {
      last = ReadSetPoint(list, *period, sp);
      // A full period stops its own setpoints only; the loop goes on with the next period.
      if (last != kImportAccepted) break;
    }
    if (last == kImportUnreadable) return last;
  }
  // Also runs when some periods or setpoints were refused, so the plan matches what was read. The
  // result is then the kind of the last error: a 2 followed by a 3 gives 3.
  list.Recompute();
  // Refused periods and setpoints are reported, and kept until the next
  // import, even when the rest was read.
  return list.ParseErrors().empty() ? int(kImportAccepted) : int(list.ParseErrors().back().Kind);
}

int TNodRessSetPointsPlannedList::ImportJson(std::string_view text, int32_t author) {
  return ImportPeriodsJson(*this, text, author);
}
