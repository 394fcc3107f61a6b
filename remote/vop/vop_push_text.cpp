/*
 * Builds the lines of a push text and takes such a text apart again, with no state shared between
 * calls. Builders work on one column or line: blanking turns TAB and CR into spaces, so a caption
 * passed through it stays one field. The reader cuts at each CR, checks the first line as header
 * and keeps the others as split fields.
 */
#include "remote/vop/vop_push_text.h"

#include <charconv>

#include "kernel/lib/date_text.h"

namespace {

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // The last allowed field takes the rest of the line, TABs included: of 20 fields, 16 come back
    // and the last holds five.
    if (fields.size() + 1 == kVOPPushFieldsMax || tab == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

}  // namespace

std::string VOPDateText(int32_t utc) { return FormatSecs(utc == 0 ? UTCNow() : utc, 8); }

std::string VOPBlankControls(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and UTF-8
    // letters would be blanked.
    if (uint8_t(c) < 32) c = ' ';
  }
  return out;
}

std::string VOPKindColumn(char letter, uint8_t type, bool settable, bool readable, bool flag) {
  std::string kind(1, letter);
  kind += char('0' + (type >= 1 && type <= 7 ? type : 0));
  kind += settable ? 'W' : '.';
  kind += readable ? 'R' : '.';
  kind += flag ? 'F' : '.';
  return kind;
}

bool VOPKindColumnParse(std::string_view text, TVOPKindColumn& out) {
  out = TVOPKindColumn();
  if (text.size() <= 4) return false;
  out.Letter = text[0];
  const int type = text[1] - '0';
  out.Type = type >= 1 && type <= 7 ? uint8_t(type) : 0;
  out.Settable = text[2] == 'W';
  out.Readable = text[3] == 'R';
  out.Flag = text[4] == 'F';
  if (text.size() > 5 && text[5] == '|') {
    std::string_view number = text.substr(6);
    number = number.substr(0, number.find('|'));
    int32_t n = 0;
    // Parsing stops at the first non-digit, so "12x" gives 12; no digits or an overflow give 0,
    // still with HasNumber set.
    const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), n);
    out.HasNumber = true;
    out.Number = err == std::errc() ? n : 0;
    (void)end;
  }
  return true;
}

std::string VOPPushHeaderLine(std::string_view identity, std::string_view login,
                              int32_t time_zone_secs, bool summer) {
  std::string line = VOPBlankControls(identity.substr(0, 63));
  line += '\t';
  line += login;
  line += "\t2C\t";
  line += std::to_string(time_zone_secs);
  // The TAB before the CR makes the empty sixth field, without which the reader refuses the
  // header.
  line += summer ? "\tTrue\t\r" : "\tFalse\t\r";
  return line;
}

bool VOPReadPushText(std::string_view text, TVOPPushText& out) {
  out = TVOPPushText();
  size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    const size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) break;  // a line without its CR is cut short
    std::vector<std::string> fields = SplitFields(text.substr(start, cr - start));
    start = cr + 1;
    if (header) {
      if (fields.size() < 6 || fields[2] != "2C") return false;
      out.Identity = fields[0];
      out.Login = fields[1];
      header = false;
      continue;
    }
    // Tested before adding, so 4096 lines pass and one more refuses the text; the lines already
    // read stay in out.
    if (out.Lines.size() == kVOPPushLinesMax) return false;
    out.Lines.push_back(std::move(fields));
  }
  // Still true here when no line ended in CR, as with an empty text.
  return !header;
}
