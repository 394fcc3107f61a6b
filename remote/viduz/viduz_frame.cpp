/*
 * Builds framed lines from payloads, takes received lines apart again, and translates between
 * result codes and STATUT texts. On the way out a payload is folded to seven bits and then framed
 * in place. On the way in, VidUZCutLine takes one line off the stream and checks it,
 * VidUZTakeHeader moves station and number out of the payload, and VidUZLineResult can then read
 * the keyword. Nothing is remembered between calls: the buffers and lines belong to the caller,
 * and the tables are constant.
 */
#include "remote/viduz/viduz_frame.h"

#include <array>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

struct TStatusRow {
  const char* Code;
  const char* Text;
};

// Indexed by result code; the codes without a text of their own go out as
// 129 Err.Syntax.
constexpr std::array<TStatusRow, 18> kStatusRows = {{
    {"129", "Err.Syntax"},       // 0
    {"000", "Ok"},               // 1
    {"001", "End"},              // 2
    {"001", "FIN"},              // 3
    {"128", "Err.Protocol"},     // 4
    {"129", "Err.Syntax"},       // 5
    {"130", "Err.Checksum"},     // 6
    {"131", "Err.Cmd"},          // 7
    {"132", "Err.Acces"},        // 8
    {"133", "Err.Parameter"},    // 9
    {"129", "Err.Syntax"},       // 10
    {"129", "Err.Syntax"},       // 11
    {"129", "Err.Syntax"},       // 12
    {"002", "Busy"},             // 13
    {"129", "Err.Syntax"},       // 14
    {"129", "Err.Syntax"},       // 15
    {"129", "Err.Syntax"},       // 16
    {"146", "Token Incorrect"},  // 17
}};

// Bytes 128..255 in seven bits; 0 stands for a blank.
constexpr std::array<char, 128> MakeFoldTable() {
  std::array<char, 128> t{};
  // Codes that no range below names keep this blank, so folding never turns a high byte into a
  // control character. Byte 233, for example, sits at index 105 and gives 'e'.
  for (auto& c : t) c = ' ';
  auto set = [&t](int from, int to, char c) {
    for (int b = from; b <= to; ++b) t[size_t(b - 128)] = c;
  };
  set(192, 197, 'A');
  set(199, 199, 'C');
  set(200, 203, 'E');
  set(204, 207, 'I');
  set(208, 208, 'D');
  set(209, 209, 'N');
  set(210, 214, 'O');
  set(217, 220, 'U');
  set(221, 221, 'Y');
  set(224, 229, 'a');
  set(231, 231, 'c');
  set(232, 235, 'e');
  set(236, 239, 'i');
  set(241, 241, 'n');
  set(242, 246, 'o');
  set(249, 252, 'u');
  set(253, 253, 'y');
  set(255, 255, 'y');
  set(138, 138, 'S');
  set(142, 142, 'Z');
  set(159, 159, 'Y');
  return t;
}

constexpr std::array<char, 128> kFold = MakeFoldTable();

}  // namespace

std::string VidUZStatusText(uint8_t code) {
  // A code past the table takes row 0, so 200 goes out as 129 Err.Syntax.
  const TStatusRow& row = kStatusRows[code < kStatusRows.size() ? code : 0];
  std::string text = "STATUT\t";
  text += row.Code;
  text += '\t';
  text += row.Text;
  return text;
}

void VidUZAppendStatus(TBuffer* buffer, uint8_t code) {
  if (buffer != nullptr) buffer->AppendStr(VidUZStatusText(code));
}

// Not an exact inverse of VidUZStatusText, because several results share a code. kVidUZStatus134
// is sent as "129" and comes back as kVidUZSyntaxError.
uint8_t VidUZStatusOf(std::string_view code) {
  const int32_t n = TextToIntLoose(code);
  switch (n) {
    case 0:
      // Text such as "0" must not pass for success, hence the exact comparison.
      return code == "000" ? kVidUZOk : kVidUZUnknownStatus;
    case 4:
      return kVidUZOk;
    case 1:
      return kVidUZEnd;
    case 2:
      return kVidUZBusy;
    case 5:
      return kVidUZStatus005;
    case 128:
      return kVidUZProtocolError;
    case 129:
    case 136:
      return kVidUZSyntaxError;
    case 130:
      return kVidUZChecksumError;
    case 131:
      return kVidUZUnknownCommand;
    case 132:
    case 135:
      return kVidUZAccessRefused;
    case 133:
      return kVidUZBadParameter;
    case 134:
      return kVidUZStatus134;
    case 141:
      return kVidUZStatus141;
    case 146:
      return kVidUZTokenIncorrect;
    default:
      if ((n >= 137 && n <= 140) || (n >= 142 && n <= 145)) return kVidUZStatus137;
      return kVidUZUnknownStatus;
  }
}

uint8_t VidUZFoldByte(uint8_t b) {
  return b < 128 ? b : uint8_t(kFold[b - 128]);
}

void VidUZFold(TBuffer& buffer, uint32_t from) {
  uint8_t* data = buffer.Data();
  // One byte replaces one byte, so the length and the data pointer stay valid throughout the loop.
  for (uint32_t i = from; i < buffer.Count(); ++i) data[i] = VidUZFoldByte(data[i]);
}

int32_t VidUZNextNumber(int32_t n) {
  // 49999 gives 50000 and 50000 gives 0; kVidUZNoNumber also gives 0, which starts the count.
  return n >= 0 && n < kVidUZNumberMax ? n + 1 : 0;
}

// The order is fixed by what the check character covers. The prefix goes in before it is computed,
// the wake-up byte after it, and parity comes last because it alters every byte. After false the
// buffer may already hold part of the frame.
bool VidUZFrameLine(TBuffer& buffer, const TVidUZFraming& framing) {
  if (buffer.Count() == 0) return true;
  std::string prefix;
  if (!framing.Station.empty()) {
    prefix += '"';
    prefix += framing.Station.substr(0, kVidUZStationMax);
    prefix += "\"\t";
  }
  if (framing.Number >= 0) {
    prefix += '#';
    prefix += IntToTextPadded(framing.Number, 5);
    prefix += '\t';
  }
  // Station A with number 7 puts "A", TAB, #00007, TAB before the payload.
  buffer.Seek(0);
  if (!prefix.empty() && !buffer.InsertStr(prefix)) return false;
  if (!buffer.AppendTextCheck(framing.Lf, framing.End)) return false;
  if (framing.WakeUp) {
    buffer.Seek(0);
    const uint8_t cr = kVidUZCr;
    if (!buffer.InsertBytes(&cr, 1)) return false;
  }
  if (framing.EvenParity) buffer.SetEvenParity();
  return true;
}

std::string TVidUZLine::Field(int32_t n) const {
  if (n < 1) return {};
  size_t start = 0;
  // Skips n - 1 TABs. In "STATUT", TAB, "000", TAB, field 2 is "000"; field 3, after the closing
  // TAB, is empty just like a missing one.
  for (int32_t k = 1; k < n; ++k) {
    const size_t tab = Payload.find('\t', start);
    if (tab == std::string::npos) return {};
    start = tab + 1;
  }
  const size_t tab = Payload.find('\t', start);
  return Payload.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
}

TVidUZCut VidUZCutLine(TBuffer& stream, TVidUZLine& line) {
  line = TVidUZLine{};
  std::unique_ptr<TBuffer> cut;
  bool garbage = false;
  uint8_t end = 0;
  const bool found = stream.ExtractTextLine(cut, garbage, end, false);
  // The line was reset above, so the caller finds default values in it here and not those of an
  // earlier line.
  if (!found) return garbage ? TVidUZCut::kGarbage : TVidUZCut::kWait;
  line.End = end;
  if (!cut->CheckTextFrame()) {
    std::string text(cut->View());
    while (!text.empty() && (text.back() == kVidUZCr || text.back() == kVidUZEtx)) text.pop_back();
    line.Payload = std::move(text);
    return TVidUZCut::kBadLine;
  }
  line.Payload.assign(cut->View());
  return TVidUZCut::kLine;
}

void VidUZTakeHeader(TVidUZLine& line, std::string_view own) {
  // The station field is taken off a copy, and the payload is replaced only at the end with what
  // remains.
  TBuffer b;
  b.SetStr(line.Payload);
  std::string station;
  if (b.TakeStationField(own, station)) {
    std::string name;
    for (char c : station) {
      if (c != '"') name += c;
    }
    line.Station = name.substr(0, kVidUZStationMax);
    // Set even when the name is empty once its quotes are dropped, so test this flag and not
    // Station.
    line.HasStation = true;
  }
  std::string rest(b.View());
  line.Number = kVidUZNoNumber;
  if (!rest.empty() && rest[0] == '#') {
    const size_t tab = rest.find('\t');
    const std::string digits =
        rest.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
    const int32_t n = TextToIntLoose(digits);
    line.Number = n < 0 ? kVidUZNoNumber : n;
    // "#00007", TAB, "ETAT?", TAB leaves "ETAT?", TAB and Number 7. With no TAB the whole rest
    // counts as the number and the payload ends up empty.
    rest.erase(0, tab == std::string::npos ? rest.size() : tab + 1);
  }
  line.Payload = std::move(rest);
}

uint8_t VidUZLineResult(const TVidUZLine& line) {
  // Needs the header taken off first, or field 1 would be the station or the number.
  if (!StrSameText(line.Field(1), "STATUT")) return kVidUZNone;
  return VidUZStatusOf(line.Field(2));
}
