// The agenda's JSON of a planned-setpoint list: what the list writes (a
// resource summary, its periods with the setpoint table, its instructions)
// and the periods it reads back. Member names are short codes; the writer
// puts a CR after most members (the agenda application reads them as
// whitespace).
//
// Writing:
//   ResourceInfoJson   {"id","l","t":"LIST","mp","ro","m":{table},"vd","d","c"}
//   PeriodsJson        {"periods":[period..,event period],"m":{table} or {}}
//   InstructionsJson   {"instructions":[{"d":UTC date,"v":value}..]}
// Dates are UTC "yyyy-mm-ddThh:mm:ssZ"; texts are UTF-8 JSON strings.
//
// Reading (ImportPeriodsJson): the posted document
//   {"pc":count,"p":[{"p.id","p.t","p.d","p.p","p.b","p.e","p.ecd","p.r",
//                     "p.cc","p.c":[{"c.id","c.o","c.v","c.c","c.t","c.de","c.d"}..]}..]}
// with "p.r" null or {"r.t","r.n","r.m","r.s","r.ym","r.d","r.ecc","r.ec"}.
// The text is read by the kernel's bounded JSON reader, so members may come
// in any order; a text that is not one well-formed object of that shape,
// that names more than 21 periods, whose "pc" differs from the number of
// periods, or whose numbers lie outside their fields is refused whole (1)
// before anything changes. Ids name periods and setpoints of this list only.
// A period or a setpoint beyond the limits gives an error of kind 2 or 3
// in the list's import error list and the result 2 or 3; the import goes on.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

class TNodRessSetPointsPlannedList;
class TNodPeriod;

enum : int {
  kImportAccepted = 0,
  kImportUnreadable = 1,
  kImportTooManyPeriods = 2,
  kImportTooManySetPoints = 3
};

std::string ResourceInfoJson(TNodRessSetPointsPlannedList& list, bool read_only);
std::string PeriodsJson(TNodRessSetPointsPlannedList& list, bool with_table);
std::string SetPointsJson(TNodRessSetPointsPlannedList& list, TNodPeriod& period);
// The member "m" with the table of setpoints 1..16; clears the list's
// missing-setpoint flag.
std::string SetPointTableJson(TNodRessSetPointsPlannedList& list);
std::string InstructionsJson(TNodRessSetPointsPlannedList& list);

// Reads posted periods into the list (see the file comment); on 0 the list
// is recomputed. New periods get the author (a user's node id, 0 none) as
// their creator and the current UTC time as their creation date.
int ImportPeriodsJson(TNodRessSetPointsPlannedList& list, std::string_view text,
                      int32_t author = 0);
