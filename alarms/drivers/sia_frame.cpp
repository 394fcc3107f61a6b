/*
 * Builds the frames that carry an event or a link test to the receiver, and reads the receiver's
 * answers out of the byte stream. On the way out SiaBody lays out the text and SiaWrap puts the
 * CRC and the length before it. On the way in TSiaFrameCutter collects bytes until a frame is
 * whole, and SiaReadReply turns that frame into a verdict against the sequence number sent. Only
 * the cutter keeps anything between calls; the other functions work from their arguments alone.
 */
#include "alarms/drivers/sia_frame.h"

#include <algorithm>
#include <cstdio>

#include "alarms/drivers/sia_crypt.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

// The order must follow TSiaReplyWord, because the index found here is cast straight to that type.
// The empty text in fourth place is what makes an empty token read as kSiaEmpty.
constexpr std::string_view kReplyWords[] = {"ACK", "NAK", "DUH", ""};

bool IsHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

bool IsPlainChar(char c) {
  return c == ' ' || c == ',' || c == '-' || c == '.' || c == ':' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

uint16_t SiaCrc(std::string_view body) {
  return Crc16Update(kCrc16StartZero, body.data(), body.size());
}

// Blanking "|", "^", "[" and "]" keeps a label from ending its field or the data block early.
// "Porte #2 (hall)" becomes "Porte  2  hall ", with one blank for each character replaced.
std::string SiaPlainText(std::string_view text) {
  std::string plain = StrRemoveAccents(text);
  for (char& c : plain) {
    if (!IsPlainChar(c)) c = ' ';
  }
  return plain;
}

// Cutting first keeps width - size from going below zero. "1234" in 8 gives "00001234", and
// "123456789012" in 8 gives "12345678".
std::string SiaZeroPadded(std::string_view text, size_t width) {
  std::string padded(text.substr(0, width));
  padded.insert(0, width - padded.size(), ' ');
  std::replace(padded.begin(), padded.end(), ' ', '0');
  return padded;
}

std::string SiaTimeStamp(int32_t utc) {
  const TDateRec d = SecsToDateRec(utc);
  char text[32];
  std::snprintf(text, sizeof text, "_%02u:%02u:%02u,%02u-%02u-%04d", d.hour, d.minute, d.second,
                d.month, d.day, kCalendarFirstYear + d.year);
  return text;
}

std::string SiaBody(const TSiaMessage& m) {
  std::string body = "\"";
  if (m.encrypted_mark) body += '*';
  body += m.link_test ? "NULL" : "SIA-DCS";
  body += '"';
  // Limited before padding, because the padding keeps the first characters of a longer text: 65535
  // goes out as 9999, not as 6553.
  body += SiaZeroPadded(IntToText(std::min<uint16_t>(m.sequence, kSiaSequenceMax)), 4);
  const std::string prefix = m.prefix.substr(0, kSiaFieldMax);
  body += prefix.empty() ? std::string("L0") : "L" + SiaZeroPadded(prefix, 6);
  body += '#';
  const std::string account = SiaZeroPadded(m.account.substr(0, kSiaFieldMax), 8);
  body += account;
  // What follows the data block's "[": the data, "]" and the time stamp.
  std::string data;
  if (!m.link_test) {
    // The account stands here a second time, inside the block. A code "BAXX" is cut to "BA", and
    // zone 10 is written "000A".
    data = account + "|N" + m.code.substr(0, 2) + IntToHexText(m.zone, 4) + "^" +
           SiaPlainText(m.label) + ":" + SiaPlainText(m.status) + "^";
  }
  // The closing bracket and the time stamp belong to the data, so they are enciphered with it. A
  // link test has nothing before them.
  data += "]" + SiaTimeStamp(m.utc);
  body += '[';
  body += m.encrypted_mark && !m.key.empty() ? SiaEncipher(m.key, data) : data;
  return body;
}

// Fixes the offsets that SiaReadReply counts on: LF at 0, CRC at 1, length at 5, body at 9. A body
// of 43 bytes has the length field "002B"; LF, CR and the two fields are not counted.
std::string SiaWrap(std::string_view body) {
  std::string frame = "\n";
  frame += IntToHexText(SiaCrc(body), 4);
  frame += "0" + IntToHexText(uint32_t(body.size()), 3);
  frame += body;
  frame += '\r';
  return frame;
}

TSiaReplyWord SiaReplyIndex(std::string_view token) {
  const std::string_view word = token.substr(0, 7);
  for (uint8_t i = 0; i < 4; ++i) {
    if (StrSameText(word, kReplyWords[i])) return TSiaReplyWord(i);
  }
  return kSiaOther;
}

uint16_t SiaNextSequence(uint16_t sequence) {
  return sequence >= kSiaSequenceMax || sequence < 1 ? 1 : uint16_t(sequence + 1);
}

TSiaReply SiaReadReply(std::string_view frame, uint16_t sequence_sent) {
  TSiaReply reply;
  // Eleven bytes guarantee both four-digit fields and a body of at least two characters, so the
  // cuts and the body.back() below stay in range.
  if (frame.size() < 11 || frame[0] != '\n' || frame[9] != '"') return reply;
  const std::string_view crc_text = frame.substr(1, 4);
  const std::string_view length_text = frame.substr(5, 4);
  std::string_view body = frame.substr(9);
  if (body.back() == '\r') body.remove_suffix(1);
  // Both fields must be hex digits: a field that only reads as a number
  // once its other characters are skipped is no length and no CRC.
  if (!IsHexDigits(length_text) || HexTextToInt(length_text) != body.size()) {
    reply.verdict = TSiaVerdict::kLengthError;
    return reply;
  }
  if (!IsHexDigits(crc_text) || HexTextToInt(crc_text) != SiaCrc(body)) {
    reply.verdict = TSiaVerdict::kCrcError;
    return reply;
  }
  const size_t close = body.find('"', 1);
  const std::string_view token =
      close == std::string_view::npos ? body.substr(1) : body.substr(1, close - 1);
  // The "*" of a reply to an enciphered frame is no part of the word.
  reply.word = SiaReplyIndex(token.starts_with('*') ? token.substr(1) : token);
  std::string_view rest =
      close == std::string_view::npos ? std::string_view() : body.substr(close + 1);
  // The sequence ends before the "L" field. In "0001R0L0#" the part left is "0001R0", which reads
  // as 1. Without a closing quote there is no rest, and the sequence is 0.
  rest = rest.substr(0, rest.find('L'));
  reply.sequence = DigitsToInt(rest);
  // A NAK counts whatever sequence it carries. The other words need the sequence sent: even an
  // unknown word with another number is a kNak, and with the right number it is ignored.
  switch (reply.word) {
    case kSiaAck:
      reply.verdict = reply.sequence == sequence_sent ? TSiaVerdict::kAck : TSiaVerdict::kNak;
      break;
    case kSiaNak:
      reply.verdict = TSiaVerdict::kNak;
      break;
    case kSiaDuh:
      reply.verdict = reply.sequence == sequence_sent ? TSiaVerdict::kDuh : TSiaVerdict::kNak;
      break;
    default:
      reply.verdict =
          reply.sequence == sequence_sent ? TSiaVerdict::kIgnored : TSiaVerdict::kNak;
      break;
  }
  return reply;
}

void TSiaFrameCutter::Append(std::string_view bytes) {
  held_.append(bytes);
  DropToLf();
}

void TSiaFrameCutter::DropToLf() {
  const size_t lf = held_.find('\n');
  held_.erase(0, lf == std::string::npos ? held_.size() : lf);
}

bool TSiaFrameCutter::Next(std::string& frame) {
  DropToLf();
  // What is held is now empty or starts with LF, so the search begins after it. An LF further on
  // does not start a new frame; only the first CR ends this one.
  const size_t cr = held_.find('\r', 1);
  if (cr == std::string::npos) {
    // The limit applies only while no CR has come: 100 bytes are still kept waiting, 101 are
    // dropped, and a longer frame that is complete is still returned.
    if (held_.size() > kSiaPartialFrameMax) held_.clear();
    return false;
  }
  frame = held_.substr(0, cr + 1);
  held_.erase(0, cr + 1);
  return true;
}
