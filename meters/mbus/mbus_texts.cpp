/*
 * Gives the texts of the M-Bus tables in the current language. A text is itself the key: a binary
 * search over a constant sorted table finds its dictionary id, and the dictionary supplies the
 * wording. A text without a row is returned unchanged, so a missing row shows the raw text and
 * raises no error. Media take the same path once their code has been turned into a name.
 */
#include "meters/mbus/mbus_texts.h"

#include <algorithm>
#include <array>

#include "kernel/lib/dictionary.h"
#include "meters/mbus/mbus_ids.h"

namespace {

// The key must match the table's text byte for byte, Windows-1252 accents included. No row may use
// id 0, which the lookup returns for a text it does not find.
struct TTextRow {
  std::string_view key;
  uint32_t id;
};

// Sorted by key (bytes); data/dictionary/meters.tsv holds the texts.
constexpr TTextRow kRows[] = {
    {"Address", 248670},
    {"Alarme Haute", 244586},
    {"Average Duration", 248560},
    {"Back", 244441},
    {"BaudRate", 249470},
    {"Bus", 250762},
    {"CLM In", 250701},
    {"CLM Out", 250676},
    {"Coef. Prop.", 244615},
    {"Cold Water", 250772},
    {"Compressed Air", 250646},
    {"Consigne Int.", 244759},
    {"Control Signal", 250033},
    {"Credit", 248795},
    {"Cumul count max power", 248743},
    {"Cumulation Counter", 249993},
    {"Current Duration", 248593},
    {"Customer Location", 249093},
    {"Date", 248505},
    {"Date of battery change", 250424},
    {"Day", 250069},
    {"Developer Access Code", 249302},
    {"Dual Water", 250796},
    {"Duration", 248187},
    {"Duration of tariff", 249838},
    {"Duration since last cumulation", 250301},
    {"Duration since last stockage", 249736},
    {"Duree Vanne", 244558},
    {"Dur\xE9" "e de vie r\xE9" "siduelle", 250867},
    {"Electricity", 250545},
    {"Energy", 248141},
    {"Error Flags", 249375},
    {"Error Mask", 249410},
    {"Fabrication number", 248627},
    {"Firmware Version", 249011},
    {"First Storage Number", 249528},
    {"Flow", 248688},
    {"Gas", 250571},
    {"H.C.A.", 248517},
    {"Hardware Version", 248973},
    {"Heat", 250581},
    {"Hot Water", 250611},
    {"Hot/Cold volume", 250725},
    {"Input", 249455},
    {"Intensity", 249928},
    {"Last Storage Number", 249582},
    {"Manufacturer", 248863},
    {"Mass", 248174},
    {"Mass Flow", 248293},
    {"Medium", 248847},
    {"Number of accesses", 248811},
    {"Oil", 250533},
    {"Operating Time", 248204},
    {"Operating Time battery", 250364},
    {"Operator Access Code", 249195},
    {"Others", 250517},
    {"Output", 249439},
    {"Outside temperature", 248440},
    {"Parameter Set Identification", 248888},
    {"Password", 249351},
    {"Period of tariff", 249874},
    {"Phase", 244742},
    {"Power", 248245},
    {"Pressure", 248485},
    {"Puissance signal radio", 250820},
    {"Release", 248955},
    {"Reserved", 250498},
    {"Reset Counter", 249950},
    {"Response Delay Time", 249489},
    {"Return Temperature", 248346},
    {"Rupture Sonde 1", 244796},
    {"Rupture Sonde 2", 244833},
    {"Rupture Sonde 3", 244870},
    {"Setpoint", 244535},
    {"Seuil Bas", 244475},
    {"Seuil Haut", 244504},
    {"Size of Storage block", 249635},
    {"Software Version", 249055},
    {"Sonde Ballon", 244685},
    {"Sortie ECS", 244715},
    {"Sortie Sec", 244645},
    {"Special supplier information", 250232},
    {"Specific", 250476},
    {"Start of tariff", 249805},
    {"State of Parameter Activation", 250167},
    {"Steam", 250596},
    {"Storage Interval", 249690},
    {"System Operator Access Code", 249241},
    {"Temp. Haute ECS", 244907},
    {"Temperature", 248320},
    {"Temperature Difference", 248389},
    {"Temperature Limit", 248701},
    {"Tension", 249910},
    {"Time point of day change", 250112},
    {"Total", 244458},
    {"User", 249132},
    {"User Access Code", 249151},
    {"Value", 244301},
    {"Volume", 248158},
    {"Volume Flow", 248263},
    {"Water", 250634},
    {"Week Number", 250080},
    {"fin d'ann\xE9" "e", 244319},
    {"fin de journ\xE9" "e", 244410},
    {"fin de mois", 244348},
    {"fin de semaine", 244378},
};

// The strict comparison refuses a duplicate key as well as a wrong order. Characters compare as
// unsigned bytes, so capitals come before small letters and accented letters after both: "Week
// Number" precedes "fin de mois", and "Duree Vanne" precedes the key that has \xE9 in the same
// place.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kRows); ++i) {
    if (!(kRows[i - 1].key < kRows[i].key)) return false;
  }
  return true;
}
static_assert(Sorted(), "the keys are looked up by halves");

}  // namespace

// The search stops at the first key not below the text, which may be a different key or the end of
// the table. The end is therefore tested before the row is read, and the key is then compared in
// full: "A meter's own unit text" stops at "Address" and gives 0.
uint32_t MBusTextId(std::string_view table_text) {
  const auto* row = std::lower_bound(std::begin(kRows), std::end(kRows), table_text,
                                     [](const TTextRow& r, std::string_view t) { return r.key < t; });
  return row != std::end(kRows) && row->key == table_text ? row->id : 0;
}

// The wording is fetched at each call, so the same text reads differently after a change of
// language.
std::string MBusText(std::string_view table_text) {
  const uint32_t id = MBusTextId(table_text);
  return id != 0 ? std::string(GetLangText(id)) : std::string(table_text);
}

std::string MBusMediumCaption(uint8_t medium) {
  const std::string name = MBusMediumName(medium);
  // "Unknown" has no row in the table, so without this test it would stay in English in every
  // language. A name that is only a number, such as "48" for medium 0x30, has no row either and
  // passes through MBusText as it is.
  if (name == "Unknown") return std::string(GetLangText(kMBusUnknownTextId));
  return MBusText(name);
}
