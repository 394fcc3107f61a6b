/*
 * Builds what is sent to a paging system and cuts what it answers into pieces. EspaBlockText joins
 * the cleaned records and EspaFrame puts the start, end and check bytes around them. TEspaReader
 * collects received bytes, so callers append first and then call Next until it returns kNone.
 */
#include "alarms/paging/espa_block.h"

#include <algorithm>

std::string EspaCallUp() { return std::string{'1', espa::kENQ, '2', espa::kENQ}; }

uint8_t EspaBcc(std::string_view bytes) {
  uint8_t x = 0;
  for (const char c : bytes) x ^= uint8_t(c);
  return x;
}

std::string EspaCleanValue(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

std::string EspaBlockText(const TEspaRecords& records) {
  std::string text{'1', espa::kSTX};
  for (int i = 0; i < kEspaRecords; ++i) {
    if (i != 0) text += espa::kRS;
    text += char('1' + i);
    text += espa::kUS;
    text += EspaCleanValue(records[size_t(i)]);
  }
  // A 400-byte message is cut within record 2, and records 3 to 6 are then not sent.
  if (text.size() > kEspaTextMost) text.resize(kEspaTextMost);
  return text;
}

std::string EspaFrame(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 3);
  out += espa::kSOH;
  out += text;
  out += espa::kETX;
  // SOH is skipped and ETX is already in place: for the text "A" the check byte is 0x41 ^ 0x03 =
  // 0x42.
  out += char(EspaBcc(std::string_view(out).substr(1)));
  return out;
}

void TEspaReader::Append(std::string_view bytes) {
  held_.append(bytes);
  if (held_.size() > kEspaHeldMost) held_.erase(0, held_.size() - kEspaHeldMost);
}

TEspaPiece TEspaReader::Next() {
  for (;;) {
    // The earliest control byte; a block ending before it comes first.
    size_t at = std::string::npos;
    for (const char control : {espa::kENQ, espa::kEOT, espa::kACK, espa::kNAK}) {
      at = std::min(at, held_.find(control));
    }
    const size_t etx = held_.find(espa::kETX);
    if (etx != std::string::npos && (at == std::string::npos || etx < at)) {
      if (etx + 1 >= held_.size()) return {};  // its BCC has not come yet
      std::string block = held_.substr(0, etx + 2);
      held_.erase(0, etx + 2);
      // The SOH must come before ETX: the BCC byte may have any value.
      const size_t soh = block.find(espa::kSOH);
      if (soh != std::string::npos && soh < etx) {
        block.erase(0, soh + 1);
        // The BCC covers every byte after SOH through ETX.
        const uint8_t bcc = uint8_t(block.back());
        block.pop_back();
        if (EspaBcc(block) == bcc) {
          block.pop_back();  // ETX
          return {TEspaPieceKind::kBlock, std::move(block)};
        }
      }
      // The dropped bytes have already left held_, so the loop goes on with what follows them.
      ++dropped_;
      continue;
    }
    if (at == std::string::npos) return {};
    // Bytes before the control stay in the piece: "1" NAK arrives as two bytes, and the driver
    // reads the reason from the first.
    TEspaPiece piece{TEspaPieceKind::kControl, held_.substr(0, at + 1)};
    held_.erase(0, at + 1);
    return piece;
  }
}
