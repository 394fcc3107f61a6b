/*
 * Describes the PT kinds through two constant tables: one gives each kind its class ids, the other
 * lists the fields of the kinds. A code packs a kind into its low 16 bits with two further bytes
 * above; the lookups by code unpack the kind and index the class table with it, while field
 * lookups take the kind directly and scan the rows. Fields are addressed by kind and a rank
 * counted from 1, so the order of rows within a kind is part of the interface. Unknown kinds and
 * ranks give 0, false or an empty text, never an error.
 */
#include "services/records/pt_codes.h"

#include "kernel/lib/number_text.h"

namespace {

// {kind, class id of the reflection object, class id of the shared point}
constexpr int32_t kPTClasses[kPTKindMax + 1][2] = {
    {0, 0},     {720, 704}, {721, 705}, {723, 706}, {724, 707}, {722, 708},
    {725, 709}, {726, 0},   {727, 0},   {728, 710}, {729, 0},   {730, 0},
    {731, 0},   {732, 0},   {733, 0},   {734, 0},   {742, 0},   {744, 0},
    {746, 0},   {747, 0},   {748, 0},   {749, 0},   {750, 0},
};

// One field of one PT kind. The table fills the members by position, so reordering them here would
// shift the meaning of the rows: {10, 1, "WSeuilMin", 4, 2, 1, 0, 4, 0} has FieldKind 4,
// ValueClass 2, State 1, Command 0, Function 4 and Unit 0. State and Command are separate flags,
// and neither can be derived from the other: "ConfortSPCmd" of kind 4 sets both. Listed is 0 for
// the last four rows of kind 7, which still take up ranks.
struct TPTRow {
  int32_t Kind;
  uint8_t Listed;
  std::string_view Name;
  uint8_t FieldKind, ValueClass, State, Command;
  uint8_t Function;
  uint16_t Unit;
};

// Grouped by PT kind; the order inside a kind is the fields' rank. Unit
// kind and material are 0 in every entry.
constexpr TPTRow kRows[] = {
    {1, 1, "Value", 1, 1, 1, 0, 0, 0},
    {1, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {1, 1, "ValueCmd", 1, 1, 0, 1, 6, 0},
    {13, 1, "Value", 1, 1, 1, 0, 0, 0},
    {13, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {13, 1, "ValueCmd", 1, 1, 0, 1, 6, 0},
    {13, 1, "ValueForced", 3, 1, 1, 0, 4, 0},
    {13, 1, "ValueForcedCmd", 3, 1, 0, 1, 6, 0},
    {2, 1, "Value", 4, 2, 1, 0, 0, 0},
    {2, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {2, 1, "ValueCmd", 4, 2, 0, 1, 6, 0},
    {10, 1, "Value", 4, 2, 1, 0, 0, 0},
    {10, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {10, 1, "ValueCmd", 4, 2, 0, 1, 6, 0},
    {10, 1, "WSeuilMin", 4, 2, 1, 0, 4, 0},
    {10, 1, "WSeuilMax", 4, 2, 1, 0, 4, 0},
    {10, 1, "WSeuilMinCmd", 4, 2, 0, 1, 6, 0},
    {10, 1, "WSeuilMaxCmd", 4, 2, 0, 1, 6, 0},
    {14, 1, "Value", 4, 2, 1, 0, 0, 0},
    {14, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {14, 1, "ValueCmd", 4, 2, 0, 1, 6, 0},
    {14, 1, "WSeuilMin", 4, 2, 1, 0, 4, 0},
    {14, 1, "WSeuilMax", 4, 2, 1, 0, 4, 0},
    {14, 1, "WSeuilMinCmd", 4, 2, 0, 1, 6, 0},
    {14, 1, "WSeuilMaxCmd", 4, 2, 0, 1, 6, 0},
    {14, 1, "ValueForced", 3, 2, 1, 0, 4, 0},
    {14, 1, "ValueForcedCmd", 3, 2, 0, 1, 6, 0},
    {14, 1, "ModeForced", 3, 2, 1, 0, 4, 0},
    {14, 1, "ModeForcedCmd", 3, 2, 0, 1, 6, 0},
    {11, 1, "Index", 3, 2, 1, 0, 4, 8},
    {11, 1, "Value", 3, 2, 1, 0, 0, 0},
    {11, 1, "Caption", 6, 0, 1, 0, 4, 0},
    {11, 1, "IndexCmd", 3, 2, 0, 1, 6, 8},
    {12, 1, "CurrentIndex", 3, 2, 1, 0, 4, 8},
    {12, 1, "CurrentValue", 3, 2, 1, 0, 0, 0},
    {12, 1, "CurrentLibelle", 6, 0, 1, 0, 4, 0},
    {12, 1, "CurrentDate", 8, 0, 1, 0, 4, 53},
    {12, 1, "PrevIndex", 3, 2, 1, 0, 4, 8},
    {12, 1, "PrevLibelle", 6, 0, 1, 0, 4, 0},
    {12, 1, "PrevDate", 8, 0, 1, 0, 4, 53},
    {12, 1, "NextIndex", 3, 2, 1, 0, 4, 8},
    {12, 1, "NextLibelle", 6, 0, 1, 0, 4, 0},
    {12, 1, "NextDate", 8, 0, 1, 0, 4, 53},
    {12, 1, "IndexCmd", 3, 2, 0, 1, 6, 8},
    {3, 1, "Index", 2, 1, 1, 0, 3, 8},
    {3, 1, "Day", 6, 0, 1, 0, 1, 7},
    {3, 1, "DayDate", 8, 0, 1, 0, 4, 53},
    {3, 1, "DayCmd", 6, 0, 0, 1, 6, 7},
    {3, 1, "IndexCmd", 3, 1, 0, 1, 6, 8},
    {4, 1, "ConfortSP", 4, 2, 1, 0, 1, 123},
    {4, 1, "ConfortSPDate", 8, 0, 1, 0, 4, 53},
    {4, 1, "ConfortSPCmd", 4, 2, 1, 1, 6, 123},
    {4, 1, "ReducedSP", 4, 2, 1, 0, 1, 123},
    {4, 1, "ReducedSPDate", 8, 0, 1, 0, 4, 53},
    {4, 1, "ReducedSPCmd", 4, 2, 1, 1, 6, 123},
    {4, 1, "ShiftCoef", 4, 2, 1, 0, 1, 6},
    {4, 1, "ShiftCoefDate", 8, 0, 1, 0, 4, 53},
    {4, 1, "ShiftCoefCmd", 4, 2, 1, 1, 6, 6},
    {4, 1, "TAmb", 4, 2, 1, 0, 0, 123},
    {4, 1, "SP", 4, 2, 1, 0, 3, 123},
    {4, 1, "FPMode", 3, 2, 1, 0, 3, 8},
    {4, 1, "Eco", 4, 2, 1, 0, 1, 123},
    {4, 1, "EcoDate", 8, 0, 1, 0, 4, 53},
    {4, 1, "EcoCmd", 4, 2, 0, 1, 6, 123},
    {5, 1, "Value", 6, 3, 1, 0, 0, 0},
    {5, 1, "ValueDate", 8, 0, 1, 0, 4, 53},
    {5, 1, "ValueCmd", 6, 3, 0, 1, 6, 0},
    {6, 1, "Etat", 6, 3, 1, 0, 4, 0},
    {6, 1, "Witness", 1, 1, 1, 0, 4, 0},
    {6, 1, "Fault", 1, 1, 1, 0, 4, 0},
    {6, 1, "Date", 8, 0, 1, 0, 4, 53},
    {7, 1, "StateIndex", 2, 1, 1, 0, 4, 8},
    {7, 1, "StateDate", 8, 0, 1, 0, 4, 53},
    {7, 1, "InstantPower", 4, 2, 1, 0, 0, 136},
    {7, 1, "Coupling", 1, 1, 1, 0, 4, 0},
    {7, 1, "Sequence", 6, 0, 1, 0, 1, 0},
    {7, 1, "SequenceDate", 8, 0, 1, 0, 4, 53},
    {7, 1, "SequenceCmd", 6, 0, 0, 1, 6, 0},
    {7, 0, "PowerCapacity", 4, 2, 1, 0, 2, 136},
    {7, 0, "RunTimeMin", 3, 2, 1, 0, 2, 55},
    {7, 0, "PreheatTime", 3, 2, 1, 0, 2, 55},
    {7, 0, "VCI", 11, 3, 1, 0, 2, 0},
    {8, 1, "LastScenario", 3, 0, 1, 0, 4, 8},
    {8, 1, "LastCmdID", 3, 0, 1, 0, 4, 0},
    {8, 1, "FreeFlashSize", 3, 0, 1, 0, 4, 0},
    {8, 1, "FreeRAMSize", 3, 0, 1, 0, 4, 0},
    {8, 1, "ConnectedExt", 2, 0, 1, 0, 4, 0},
    {8, 1, "CmdScenario", 3, 0, 0, 1, 6, 8},
    {8, 1, "CmdTrack", 2, 0, 0, 1, 2, 0},
    {8, 1, "URLSrc", 6, 0, 0, 1, 2, 0},
    {8, 1, "URLDest", 6, 0, 0, 1, 2, 0},
    {8, 1, "DataSize", 3, 0, 0, 1, 2, 0},
    {8, 1, "Option", 6, 0, 0, 1, 2, 0},
    {15, 1, "Output", 3, 2, 1, 0, 0, 0},
    {15, 1, "OutputDate", 8, 0, 1, 0, 4, 53},
    {15, 1, "ValueCmd", 3, 2, 0, 1, 6, 0},
    {15, 1, "ValueForced", 3, 2, 1, 0, 4, 0},
    {15, 1, "ValueForcedCmd", 3, 2, 0, 1, 6, 0},
    {15, 1, "ModeForced", 1, 2, 1, 0, 4, 0},
    {15, 1, "ModeForcedCmd", 1, 2, 0, 1, 6, 0},
    {16, 1, "Measure", 3, 2, 1, 0, 4, 0},
    {16, 1, "PIDKind", 3, 1, 1, 0, 4, 0},
    {16, 1, "ModeForced", 1, 2, 1, 0, 4, 0},
    {16, 1, "ModeForcedCmd", 1, 2, 0, 1, 6, 0},
    {16, 1, "CoefP", 3, 2, 1, 0, 4, 0},
    {16, 1, "CoefPCmd", 3, 2, 0, 1, 6, 0},
    {16, 1, "CoefI", 3, 2, 1, 0, 4, 0},
    {16, 1, "CoefICmd", 3, 2, 0, 1, 6, 0},
    {16, 1, "CoefD", 3, 2, 1, 0, 4, 0},
    {16, 1, "CoefDCmd", 3, 2, 0, 1, 6, 0},
    {17, 1, "Measure", 3, 2, 1, 0, 4, 0},
    {17, 1, "PIDKind", 3, 1, 1, 0, 4, 0},
    {17, 1, "ModeForced", 1, 2, 1, 0, 4, 0},
    {17, 1, "ModeForcedCmd", 1, 2, 0, 1, 6, 0},
    {17, 1, "CoefP", 3, 2, 1, 0, 4, 0},
    {17, 1, "CoefPCmd", 3, 2, 0, 1, 6, 0},
    {17, 1, "CoefI", 3, 2, 1, 0, 4, 0},
    {17, 1, "CoefICmd", 3, 2, 0, 1, 6, 0},
    {17, 1, "CoefD", 3, 2, 1, 0, 4, 0},
    {17, 1, "CoefDCmd", 3, 2, 0, 1, 6, 0},
    {17, 1, "Close", 1, 0, 1, 0, 4, 0},
    {17, 1, "Open", 1, 0, 1, 0, 4, 0},
    {18, 1, "RedOffset", 3, 2, 1, 0, 4, 0},
    {18, 1, "RedOffsetCmd", 3, 2, 0, 1, 4, 0},
    {18, 1, "OutdoorTemp", 3, 2, 1, 0, 4, 0},
    {18, 1, "Reduced", 1, 2, 1, 0, 4, 0},
    {18, 1, "ReducedCmd", 1, 2, 0, 1, 4, 0},
    {18, 1, "Stop", 1, 2, 1, 0, 4, 0},
    {18, 1, "StopCmd", 1, 2, 0, 1, 4, 0},
    {18, 1, "ModeStatus", 3, 1, 1, 0, 4, 0},
    {18, 1, "ModeStatusCmd", 3, 1, 0, 1, 4, 0},
    {18, 1, "CurveNbStep", 3, 2, 1, 0, 4, 0},
    {18, 1, "SetPoint", 3, 1, 1, 0, 4, 0},
    {18, 1, "CoordCons", 6, 0, 1, 0, 4, 0},
    {18, 1, "CoordConsCmd", 6, 0, 0, 1, 6, 0},
    {19, 1, "Run", 1, 1, 1, 0, 4, 0},
    {19, 1, "Run1", 1, 1, 1, 0, 4, 0},
    {19, 1, "Run2", 1, 1, 1, 0, 4, 0},
    {19, 1, "Fault1", 1, 1, 1, 0, 4, 0},
    {19, 1, "Fault2", 1, 1, 1, 0, 4, 0},
    {19, 1, "Return", 1, 1, 1, 0, 4, 0},
    {19, 1, "ReturnUsed", 1, 1, 1, 0, 4, 0},
    {19, 1, "Count1", 3, 2, 1, 0, 4, 0},
    {19, 1, "Count2", 3, 2, 1, 0, 4, 0},
    {19, 1, "Time1", 3, 2, 1, 0, 4, 0},
    {19, 1, "Time2", 3, 2, 1, 0, 4, 0},
    {19, 1, "ReturnDelay", 3, 2, 1, 0, 4, 0},
    {19, 1, "Manual", 3, 2, 1, 0, 4, 0},
    {19, 1, "ManualCmd", 3, 2, 0, 1, 6, 0},
    {20, 1, "Open", 1, 1, 1, 0, 4, 0},
    {20, 1, "ReturnOpen", 1, 1, 1, 0, 4, 0},
    {20, 1, "ReturnClose", 1, 1, 1, 0, 4, 0},
    {20, 1, "RetOpenUsed", 1, 1, 1, 0, 4, 0},
    {20, 1, "RetCloseUsed", 1, 1, 1, 0, 4, 0},
    {20, 1, "Return", 1, 1, 1, 0, 4, 0},
    {20, 1, "ReturnUsed", 1, 1, 1, 0, 4, 0},
    {20, 1, "AckFault", 1, 1, 1, 0, 4, 0},
    {20, 1, "AckFaultCmd", 1, 1, 0, 1, 6, 0},
    {20, 1, "CmdOpen", 1, 1, 1, 0, 4, 0},
    {20, 1, "CmdClose", 1, 1, 1, 0, 4, 0},
    {20, 1, "DelayOpen", 3, 2, 1, 0, 4, 0},
    {20, 1, "DelayClose", 3, 2, 1, 0, 4, 0},
    {20, 1, "Manual", 3, 2, 1, 0, 4, 0},
    {20, 1, "ManualCmd", 3, 2, 0, 1, 6, 0},
    {21, 1, "Connected", 1, 1, 1, 0, 4, 0},
    {21, 1, "DateExchange", 8, 0, 1, 0, 4, 53},
    {21, 1, "CountExchange", 3, 2, 1, 0, 4, 0},
    {21, 1, "Fault", 1, 1, 1, 0, 4, 0},
    {21, 1, "Synchro", 1, 1, 1, 0, 4, 0},
    {22, 1, "Connected", 1, 1, 1, 0, 4, 0},
    {22, 1, "DateExchange", 8, 0, 1, 0, 4, 53},
    {22, 1, "CountOk", 3, 2, 1, 0, 4, 0},
    {22, 1, "CountErr", 3, 2, 1, 0, 4, 0},
    {22, 1, "Vac", 6, 0, 1, 0, 4, 0},
    {22, 1, "DateNextCall", 8, 0, 1, 0, 4, 0},
    {22, 1, "DCStatus", 3, 2, 1, 0, 4, 0},
};

}  // namespace

// Layout: kind in bits 0 to 15, byte2 in bits 16 to 23, byte3 in bits 24 to 30. Masking byte3 to
// seven bits keeps bit 31 clear, so the code stays positive when held as a signed 32-bit number.
// PTCode(14, 2, 1) is 14 + 131072 + 16777216 = 16908302. A kind above 65535 loses its high bits
// and would read back as another kind.
uint32_t PTCode(int32_t kind, uint8_t byte2, uint8_t byte3) {
  return (uint32_t(kind) & 0xFFFF) | uint32_t(byte2) << 16 | uint32_t(byte3 & 0x7F) << 24;
}

// Drops the two upper bytes, so codes that differ only there share one kind, and with it the same
// class ids. The result lies in 0 to 65535 and may exceed the last known kind.
int32_t PTCodeKind(uint32_t code) { return int32_t(code & 0xFFFF); }

// Tests the kind alone: the upper bytes pass through unchecked, and a code of kind 0 is returned
// as it is, upper bytes included. With a last kind of 22, a code of kind 23 becomes 0 whatever its
// other bytes hold.
uint32_t PTCodeValid(uint32_t code) { return PTCodeKind(code) <= kPTKindMax ? code : 0; }

// The signed result is reinterpreted as unsigned before the check, so a parsed -1 becomes all
// ones, has kind 65535 and ends as 0.
uint32_t PTCodeFromText(std::string_view text) { return PTCodeValid(uint32_t(TextToIntLoose(text))); }

// Written as an unsigned decimal without a kind check, unlike the reading side: a code of an
// unknown kind can be written but reads back as 0.
std::string PTCodeToText(uint32_t code) { return CardinalToText(code); }

// The range test guards the array index, since the kind comes from 16 free bits. Code 16908302 has
// kind 14 and gives 733; kind 0 or 23 gives 0.
int32_t PTCommandClassId(uint32_t code) {
  const int32_t kind = PTCodeKind(code);
  return kind >= 1 && kind <= kPTKindMax ? kPTClasses[kind][0] : 0;
}

// Here 0 has two meanings: an unknown kind, or a known one without a shared point. Kind 7 has
// class 726 in the first column but 0 in this one, so callers cannot use this result to test
// whether a kind exists.
int32_t PTSharedClassId(uint32_t code) {
  const int32_t kind = PTCodeKind(code);
  return kind >= 1 && kind <= kPTKindMax ? kPTClasses[kind][1] : 0;
}

// Finds a field by scanning all rows and counting those of the wanted kind. Rank starts at 1;
// zero, negative or too large a rank returns false. So does kind 9, which has class ids but no
// rows.
bool PTField(int32_t kind, int rank, TPTField& out) {
  // Reset before the search, so a failed lookup leaves default values and not those of an earlier
  // field.
  out = TPTField{};
  int seen = 0;
  for (const TPTRow& row : kRows) {
    // The order of the two tests matters: seen grows only when the kind matches. For kind 13 and
    // rank 4, the rows of kind 1 are passed uncounted, then Value, ValueDate and ValueCmd count 1
    // to 3 and ValueForced is taken. Unlisted rows count too, so rank 8 of kind 7 is
    // PowerCapacity; a caller that wants listed fields must check Listed itself.
    if (row.Kind != kind || ++seen != rank) continue;
    out.PTKind = row.Kind;
    out.Listed = row.Listed;
    out.ShortName = row.Name;
    out.Kind = row.FieldKind;
    out.ValueClass = row.ValueClass;
    out.State = row.State;
    out.Command = row.Command;
    out.UnitFunction = row.Function;
    out.UnitKey = row.Unit;
    return true;
  }
  return false;
}

// Gives "VPTF_ValueCmd" in the long form and "valueCmd" in the short one. An unknown kind or rank
// gives an empty text, without the prefix, so callers can stop a walk over the ranks there.
std::string PTFieldName(int32_t kind, int rank, bool short_form) {
  TPTField f;
  if (!PTField(kind, rank, f)) return {};
  if (!short_form) return "VPTF_" + std::string(f.ShortName);
  std::string name(f.ShortName);
  // Lowers the first letter alone, and by ASCII range, so the result does not depend on the
  // locale: "SP" becomes "sP" and "VCI" becomes "vCI".
  if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
  return name;
}

// Counts the rows of all kinds together, unlisted ones included. It is no bound for the rank
// within one kind; that ends where PTField returns false.
int PTFieldTableSize() { return int(std::size(kRows)); }
