/*
 * Builds the command frames that describe a terminal's screens and sorts the terminal's event
 * frames into slots. All output goes through one buffer, frame_: BeginFrame empties it, the
 * writers add their commands through Append, and SendFrame passes the result to the handler. The
 * length bytes inside that buffer are the only record of how full it is. The transfers begin
 * frames of their own in it, so a frame under construction has to be sent before a transfer
 * starts. On the way in, Parse cuts a payload into commands with CommandSize, and Fill stores what
 * is worth keeping.
 */
#include "terminals/graphic/vui_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void PutU16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
  // The casts come before the shifts: a bare uint8_t would be promoted to int, and a top byte of
  // 0x80 or more shifted by 24 would reach its sign bit.
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

TVUIIdent VUIReadIdent(std::span<const uint8_t, kVUIIdentSize> r) {
  TVUIIdent ident;
  ident.Version = GetU32(&r[2]);
  ident.ImageMark = GetU32(&r[6]);
  // A counted text of TAB-separated fields in 32 bytes; the release is the
  // second field.
  const size_t length = std::min<size_t>(r[10], 31);
  const std::string_view fields(reinterpret_cast<const char*>(&r[11]), length);
  const size_t tab = fields.find('\t');
  if (tab != std::string_view::npos) {
    std::string_view release = fields.substr(tab + 1);
    // Without a second TAB, find returns npos and substr keeps the whole rest. "DOLMEC\tV2.41\tx"
    // gives "V2.41"; with no TAB at all Release stays empty.
    release = release.substr(0, release.find('\t'));
    ident.Release = std::string(release);
  }
  ident.Serial = GetU32(&r[42]);
  ident.Model = GetU32(&r[46]);
  return ident;
}

std::string VUISerialText(uint32_t serial) {
  char text[16];
  // 0x00020039 has the low half 57 and the high half 2, which gives "00057-00002". A half is at
  // most 65535, so the text is 11 characters long and fits with its end mark.
  std::snprintf(text, sizeof text, "%05u-%05u", serial & 0xFFFF, serial >> 16);
  return text;
}

// ---------------------------------------------------------------------------
// Frames and writers

void TVUIDisplayAbstract::BeginFrame(uint8_t kind) {
  frame_[0] = kind;
  frame_[1] = frame_[2] = frame_[3] = frame_[4] = 0;
  // With no command appended, this is the closing 0. Older payload bytes behind it stay in the
  // buffer but lie outside the length.
  frame_[5] = 0;
}

// The payload is left in place after sending; without a new BeginFrame the next writer would
// append behind the commands already sent.
bool TVUIDisplayAbstract::SendFrame() {
  frame_[kVUIHeaderSize + PayloadLength()] = 0;  // N stays below 1296: there is room
  return handler_ ? handler_(Frame()) : false;
}

bool TVUIDisplayAbstract::Append(std::span<const uint8_t> command) {
  const size_t n = PayloadLength();
  // The limit is strict: at 1295 payload bytes the closing 0 lands on index 1300, the last of the
  // buffer.
  if (n + command.size() >= kVUIPayloadMax) return false;
  std::memcpy(&frame_[kVUIHeaderSize + n], command.data(), command.size());
  PutU16(&frame_[3], uint16_t(n + command.size()));
  return true;
}

bool TVUIDisplayAbstract::Op(uint8_t code, std::initializer_list<uint8_t> args) {
  // One code and at most seven arguments fit here; the copy below does not check the count.
  uint8_t command[8] = {code};
  std::copy(args.begin(), args.end(), command + 1);
  return Append({command, 1 + args.size()});
}

bool TVUIDisplayAbstract::SetTextPos(int16_t x, int16_t y) {
  uint8_t c[5] = {kVUISetTextPos};
  // The cast keeps the two's complement bits, so -2 goes out as FE FF.
  PutU16(c + 1, uint16_t(x));
  PutU16(c + 3, uint16_t(y));
  return Append(c);
}

bool TVUIDisplayAbstract::Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  uint8_t c[9] = {kVUILine};
  PutU16(c + 1, uint16_t(x1));
  PutU16(c + 3, uint16_t(y1));
  PutU16(c + 5, uint16_t(x2));
  PutU16(c + 7, uint16_t(y2));
  return Append(c);
}

bool TVUIDisplayAbstract::Rect(uint8_t code, int16_t x, int16_t y, int16_t w, int16_t h) {
  uint8_t c[9] = {code};
  PutU16(c + 1, uint16_t(x));
  PutU16(c + 3, uint16_t(y));
  PutU16(c + 5, uint16_t(w));
  PutU16(c + 7, uint16_t(h));
  return Append(c);
}

// Lays out code, the fixed bytes, a length byte and the text, in that order.
bool TVUIDisplayAbstract::Counted(uint8_t code, std::span<const uint8_t> before,
                                  std::string_view text) {
  // At most 2 bytes before the text (a limit, or a kind and a length).
  if (before.size() > 2) return false;
  // The length travels in one byte, so longer text is cut to 255. The longest command is then 1 +
  // 2 + 1 + 255 = 259 bytes, the size of the array.
  const size_t length = std::min<size_t>(text.size(), 255);
  uint8_t c[2 + 2 + 255];
  c[0] = code;
  if (!before.empty()) std::memcpy(c + 1, before.data(), before.size());
  c[1 + before.size()] = uint8_t(length);
  // An empty view may carry a null pointer, which memcpy must not get even for zero bytes.
  if (length != 0) std::memcpy(c + 2 + before.size(), text.data(), length);
  return Append({c, 2 + before.size() + length});
}

bool TVUIDisplayAbstract::TextCut(int16_t right, std::string_view text) {
  uint8_t limit[2];
  PutU16(limit, uint16_t(right));
  return Counted(kVUITextCut, limit, text);
}

bool TVUIDisplayAbstract::DrawImage(int16_t image, int16_t x, int16_t y) {
  uint8_t c[7] = {kVUIDrawImage};
  PutU16(c + 1, uint16_t(image));
  PutU16(c + 3, uint16_t(x));
  PutU16(c + 5, uint16_t(y));
  return Append(c);
}

bool TVUIDisplayAbstract::OpenEntry(uint8_t kind, uint8_t max_length, std::string_view text) {
  const uint8_t before[2] = {kind, max_length};
  return Counted(kVUIOpenEntry, before, text);
}

bool TVUIDisplayAbstract::AddZone(uint8_t zone, uint8_t kind, int16_t x, int16_t y, int16_t w,
                                  int16_t h, int16_t pressed_image, int16_t image,
                                  std::string_view caption) {
  uint8_t c[35] = {kVUIAddZone, zone, kind};
  // r points at the kind byte, so the offsets below count from there. The caption starts at c[20],
  // and its 15 bytes fill the array to c[34].
  uint8_t* r = c + 2;
  PutU16(r + 1, uint16_t(x));
  PutU16(r + 3, uint16_t(y));
  PutU16(r + 5, uint16_t(w));
  PutU16(r + 7, uint16_t(h));
  PutU16(r + 9, uint16_t(pressed_image));
  PutU16(r + 11, uint16_t(image));
  PutU16(r + 13, uint16_t(x));
  PutU16(r + 15, uint16_t(y));
  const size_t length = std::min(caption.size(), kVUICaptionMax);
  r[17] = uint8_t(length);
  if (length != 0) std::memcpy(r + 18, caption.data(), length);
  // The whole array goes out whatever the caption's length; the zero-initialised tail pads a short
  // one.
  return Append(c);
}

bool TVUIDisplayAbstract::SetLightDelays(int16_t dim, int16_t off) {
  uint8_t c[5] = {kVUISetLightDelays};
  PutU16(c + 1, uint16_t(dim));
  PutU16(c + 3, uint16_t(off));
  return Append(c);
}

// ---------------------------------------------------------------------------
// Transfers

bool TVUIDisplayAbstract::SendBlock(uint8_t code, uint32_t offset, std::span<const uint8_t> bytes) {
  BeginFrame(0);
  uint8_t* p = &frame_[kVUIHeaderSize];
  p[0] = code;
  PutU32(p + 1, offset);
  PutU16(p + 5, uint16_t(bytes.size()));
  std::memcpy(p + 7, bytes.data(), bytes.size());
  PutU16(&frame_[3], uint16_t(bytes.size() + 7));
  return SendFrame();
}

void TVUIDisplayAbstract::SendImageLibrary(std::span<const uint8_t> library) {
  if (library.empty()) {
    file_state_ = kVUIFileFailed;
    return;
  }
  for (size_t at = 0; at < library.size(); at += kVUIBlockSize) {
    const size_t count = std::min(kVUIBlockSize, library.size() - at);
    // A refusal stops the transfer at once; blocks handed over before it are not taken back.
    if (!SendBlock(kVUIImageBlock, uint32_t(at), library.subspan(at, count))) {
      file_state_ = kVUIFileFailed;
      return;
    }
  }
  file_state_ = kVUIFileSent;
}

void TVUIDisplayAbstract::SendApplication(std::span<const uint8_t> file) {
  if (file.size() < kVUIAppHeaderSize) {
    file_state_ = kVUIFileFailed;
    return;
  }
  // The body length comes from the header; a file shorter than it says
  // sends what it holds.
  const size_t length = std::min<size_t>(GetU32(&file[27]), file.size() - kVUIAppHeaderSize);
  const std::span<const uint8_t> body = file.subspan(kVUIAppHeaderSize, length);
  // The header goes first, under offset 0xFFFFFFFF, which sets it apart from body blocks, whose
  // offsets count from 0 after the header.
  bool ok = SendBlock(kVUIAppBlock, 0xFFFFFFFFu, file.first(kVUIAppHeaderSize));
  for (size_t at = 0; ok && at < body.size(); at += kVUIBlockSize)
    ok = SendBlock(kVUIAppBlock, uint32_t(at),
                   body.subspan(at, std::min(kVUIBlockSize, body.size() - at)));
  file_state_ = ok ? kVUIFileSent : kVUIFileFailed;
}

// ---------------------------------------------------------------------------
// Event frames

size_t TVUIDisplaySender::CommandSize(std::span<const uint8_t> payload, size_t at) const {
  switch (payload[at]) {
    case 1:
    case 2:
    case kVUIEvActivity:
      return 1;
    case kVUIEvIdent:
      return kVUIIdentSize;
    case kVUIEvProbe:
      return 5;
    case kVUIEvStatus:
    case kVUIEvKey:
      return 2;
    case kVUIEvText:
      // The whole counted text, however long; only 31 characters are kept.
      return at + 1 < payload.size() ? size_t(payload[at + 1]) + 2 : 2;
    case kVUIEvRadio:
      return 15;
    case 254:
    case 255:
      return 7;
    default:
      return 0;
  }
}

void TVUIDisplaySender::Parse(std::span<const uint8_t> frame) {
  if (frame.size() <= kVUIHeaderSize - 1) return;
  size_t n = size_t(frame[3]) | size_t(frame[4]) << 8;
  if (n == 0 || n > kVUIPayloadMax) return;
  // A cut frame is parsed as far as it came. The closing 0 is not in n, so it is never taken for a
  // command.
  n = std::min(n, frame.size() - kVUIHeaderSize);
  const std::span<const uint8_t> payload = frame.subspan(kVUIHeaderSize, n);
  size_t at = 0;
  while (at < payload.size()) {
    const size_t size = CommandSize(payload, at);
    // A zero size must end the loop, since at would no longer advance. The second test also lets
    // Fill index its command without bounds checks of its own.
    if (size == 0 || size > payload.size() - at) return;
    Fill(payload.subspan(at, size));
    at += size;
  }
}

void TVUIDisplaySender::Fill(std::span<const uint8_t> c) {
  switch (c[0]) {
    case kVUIEvIdent:
      ident_ = {true, VUIReadIdent(c.first<kVUIIdentSize>())};
      break;
    case kVUIEvProbe: {
      const uint32_t bits = GetU32(&c[1]);
      float value;
      // Copying the bits reads them as a float without breaking the aliasing rules.
      std::memcpy(&value, &bits, sizeof value);
      probe_ = {true, value};
      break;
    }
    case kVUIEvStatus:
      status_ = {true, c[1]};
      break;
    case kVUIEvKey:
      key_ = {true, c[1]};
      break;
    case kVUIEvText: {
      // CommandSize guarantees at least 2 bytes, so the subtraction cannot wrap; an empty text
      // still sets the slot.
      const size_t length = std::min(c.size() - 2, kVUIEntryMax);
      text_ = {true, std::string(reinterpret_cast<const char*>(&c[2]), length)};
      break;
    }
    case kVUIEvActivity:
      activity_ = true;
      break;
    case kVUIEvRadio: {
      // Fourteen bytes of an ESP2 telegram; a byte the reader refuses ends
      // the feeding.
      std::string held;
      TEnOceanTelegram telegram;
      for (size_t i = 1; i < 15; ++i) {
        // held carries the reader's state from byte to byte. It is local, so a telegram cannot
        // continue in a later command; one that is not complete after 14 bytes leaves the slot as
        // it was.
        const EEnOceanFeed answer = EnOceanFeedESP2Byte(true, c[i], held, false, telegram);
        if (answer == EEnOceanFeed::Done) {
          radio_ = {true, telegram};
          break;
        }
        if (answer == EEnOceanFeed::Bad) break;
      }
      break;
    }
    default:
      break;  // codes 1, 2, 254, 255: nothing to keep
  }
}
