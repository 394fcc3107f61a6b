// The calling side's reply readers: what the items take from IDENT= and
// ETAT= lines, each field bounded by the line it comes from.
#include <algorithm>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"

namespace {

constexpr int32_t kKindControllerOld = 7;
// Compared with the whole version read as one number, for kind 7 only: 95 is not numbered, 96 is.
constexpr int32_t kNumberingVersionOld = 95;
// Compared with the result of VidUZVersionNumber, for kinds 9 and 14: "3.9" gives 39 and is not
// numbered, "4.0" gives 40 and is.
constexpr int32_t kNumberingVersion = 39;
// The most pairs one scan reply is read for (a full range of 1,000).
constexpr size_t kScanPairsMax = 1000;

}  // namespace

// On another keyword out is left untouched.
bool VidUZReadIdent(const TVidUZLine& line, TVidUZIdent& out) {
  if (line.Keyword() != "IDENT=") return false;
  out.Identity = line.Field(2);
  out.Version = line.Field(3);
  out.Product = line.Field(4);
  return true;
}

bool VidUZSiteVersionAtLeast(const TNodRessIESiteVN& site, int32_t v) {
  if (site.Kind() != 6) return false;
  const std::string& reference = site.Reference();
  const size_t dot = reference.rfind('.');
  // Only the part after the last dot counts, so "2.1.13" is compared as 13; a reference without a
  // dot is compared whole.
  return TextToIntLoose(dot == std::string::npos ? reference : reference.substr(dot + 1)) >= v;
}

// Splits at the first dot, and a version without one has minor 0: "2.5" gives 25 and "4" gives 40.
// The clamps keep the result within 0..2805.
int32_t VidUZVersionNumber(std::string_view version) {
  const size_t dot = version.find('.');
  const int32_t major = std::clamp(TextToIntLoose(version.substr(0, dot)), 0, 255);
  const int32_t minor = dot == std::string_view::npos
                            ? 0
                            : std::clamp(TextToIntLoose(version.substr(dot + 1)), 0, 255);
  return 10 * major + minor;
}

// A code that is not in the table leaves kind 0 with both flags false. The version matters only to
// kinds 7, 9 and 14, and only kind 7 can ask for REF?.
TVidUZProduct VidUZProductOf(std::string_view product, std::string_view version) {
  struct TRow {
    const char* code;
    int32_t kind;
  };
  static constexpr TRow kRows[] = {
      {"29", 7}, {"2A", 7}, {"15", 2}, {"16", 4}, {"10", 3}, {"11", 3},
      {"13", 3}, {"20", 6}, {"21", 6}, {"22", 6}, {"23", 6}, {"24", 6},
      {"26", 6}, {"27", 6}, {"28", 6}, {"2B", 5}, {"2C", 9}, {"2F", 14},
  };
  TVidUZProduct p;
  for (const TRow& row : kRows) {
    if (StrSameText(product, row.code)) {
      p.Kind = row.kind;
      break;
    }
  }
  if (p.Kind == kKindControllerOld) {
    p.Numbered = TextToIntLoose(version) > kNumberingVersionOld;
    p.AsksRef = p.Numbered;
  } else if (p.Kind == 9 || p.Kind == 14) {
    p.Numbered = VidUZVersionNumber(version) > kNumberingVersion;
  }
  return p;
}

// Field 1 is the keyword, 2 the first number, and the pairs follow: "ETAT=", "12", "A", "5", ".",
// "0" gives (A, 5) for resource 12 and (., 0) for 13. The old pairs are dropped even when the
// result is false.
bool VidUZReadScan(const TVidUZLine& line, int32_t& first, std::vector<TVidUZStatePair>& pairs) {
  pairs.clear();
  if (line.Keyword() != "ETAT=") return false;
  first = TextToIntLoose(line.Field(2));
  if (first < 0) return false;
  // The payload's fields from 3 on, taken once (Field(n) walks from the
  // start each time).
  std::string_view rest = line.Payload;
  for (int skip = 0; skip < 2; ++skip) {
    const size_t tab = rest.find('\t');
    // A line that ends before field 3 is still a valid reply, with no pairs.
    if (tab == std::string_view::npos) return true;
    rest.remove_prefix(tab + 1);
  }
  // The closing TAB ends the last field.
  if (!rest.empty() && rest.back() == '\t') rest.remove_suffix(1);
  while (!rest.empty() && pairs.size() < kScanPairsMax) {
    TVidUZStatePair pair;
    size_t tab = rest.find('\t');
    pair.Letter = std::string(rest.substr(0, tab));
    // A last letter without a value still makes a pair, with an empty value, so the pairs stay
    // aligned with the resource numbers.
    if (tab == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(tab + 1);
      tab = rest.find('\t');
      pair.Value = std::string(rest.substr(0, tab));
      rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    }
    pairs.push_back(std::move(pair));
  }
  return true;
}

// The order of the tests matters: a colon in the value wins over the letter, so "A" with "3:21.5"
// gives "21.5", not "1". For other letters only the last 8 characters are kept: "123456789" gives
// "23456789".
std::string VidUZPairValue(std::string_view letter, std::string_view value) {
  const size_t colon = value.rfind(':');
  if (colon != std::string_view::npos) return StrTrim(value.substr(colon + 1));
  const char c = letter.empty() ? ' ' : letter[0];
  if (c == '.') return "0";
  if (c == 'A' || c == 'P' || c == 'a' || c == 'p') return "1";
  return std::string(value.substr(value.size() > 8 ? value.size() - 8 : 0));
}

uint8_t VidUZPointStatus(uint8_t result) {
  switch (result) {
    case kVidUZNone:
    case kVidUZOk:
    case kVidUZEnd:
    case kVidUZStatus134:
      return 0;
    case kVidUZBusy:
    case kVidUZStatus005:
      return 1;
    case kVidUZAccessRefused:
      return 3;
    case kVidUZNoReply:
      return 6;
    case kVidUZProtocolError:
    case kVidUZSyntaxError:
    case kVidUZUnknownCommand:
    case kVidUZBadParameter:
    case kVidUZStatus137:
    case kVidUZStatus141:
      return 8;
    // A result code not listed above counts as failed, so a new one needs its own case to be
    // reported otherwise.
    default:
      return 9;
  }
}
