// The terminal display: the station describes every screen of a graphic
// operator terminal (320 x 240, touch) as display frames, and reads the
// terminal's event frames back into event slots.
//
// A display frame is the same in memory and on the wire (little-endian):
//   0 kind (0 from the station), 1 sender's sequence number, 2 last sequence
//   number received from the peer, 3-4 payload length N (0..1295),
//   5.. N payload bytes (a run of commands), then a 0 byte not counted in N.
// Bytes 1 and 2 belong to the link session (vgp_driver.h), which stamps them
// when it sends.
//
// Ownership: the display builds one frame at a time; SendFrame hands it to
// the send handler, which copies it, so the next frame may start at once.
// Writers append a command only while the payload stays below 1296 bytes;
// a command that does not fit is dropped and the frame stays valid.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "meters/enocean/enocean_frame.h"

inline constexpr uint16_t kVUIWidth = 320;
inline constexpr uint16_t kVUIHeight = 240;
inline constexpr size_t kVUIHeaderSize = 5;
inline constexpr size_t kVUIPayloadMax = 1296;  // payload lengths stay below it
inline constexpr size_t kVUIFrameSize = kVUIHeaderSize + kVUIPayloadMax;  // 1301
inline constexpr size_t kVUIBlockSize = 1280;  // transfer blocks
inline constexpr size_t kVUIAppHeaderSize = 39;
inline constexpr size_t kVUIIdentSize = 68;
inline constexpr size_t kVUIEntryMax = 31;   // entered texts are kept this long
inline constexpr size_t kVUICaptionMax = 15;  // zone captions

// Display command codes (station to terminal).
enum : uint8_t {
  kVUIAskIdent = 3,
  kVUISetLight = 5,
  kVUIStatusRequest = 9,
  kVUISetLanguage = 10,
  kVUISetLightDelays = 13,
  kVUIStartSession = 21,
  kVUISetColour = 22,
  kVUISetBackColour = 23,
  kVUISetTextPos = 26,
  kVUIResetDraw = 27,
  kVUISetFont = 31,
  kVUIImageBlock = 32,
  kVUIAppBlock = 33,
  kVUIMenuMark = 50,
  kVUILine = 52,
  kVUIFrameRect = 53,
  kVUIFillRect = 54,
  kVUIText = 58,
  kVUITextCut = 59,
  kVUIDrawImage = 61,
  kVUIOpenEntry = 62,
  kVUITextCentred = 63,
  kVUIHandOver = 100,
  kVUIClearScreen = 250,
  kVUIAddZone = 251,
  kVUIDisableZone = 252,
};

// Event command codes (terminal to station).
enum : uint8_t {
  kVUIEvIdent = 4,
  kVUIEvProbe = 8,
  kVUIEvStatus = 9,
  kVUIEvText = 38,
  kVUIEvRadio = 81,
  kVUIEvActivity = 101,
  kVUIEvKey = 253,
};

// Zone kinds of code 251.
enum : uint8_t {
  kVUIZoneButton = 0,
  kVUIZoneRow = 3,
  kVUIZoneEdit = 4,
  kVUIZoneSecret = 12,
  kVUIZoneImage = 32,
  kVUIZoneScroll = 33,
};

// File-transfer state of the display.
enum : uint8_t {
  kVUIFileIdle = 0,
  kVUIFileSent = 1,   // handed to the session, acknowledgements awaited
  kVUIFileDone = 2,   // the session drained and everything was acknowledged
  kVUIFileFailed = 3,
};

// The 68-byte identification record (event code 4), the fields read.
struct TVUIIdent {
  uint32_t Version = 0;   // of the terminal application that runs
  uint32_t ImageMark = 0;  // 290 when our image library is present
  std::string Release;    // second TAB field of the counted text, at most 31
  uint32_t Serial = 0;
  uint32_t Model = 0;     // 18704 runs "DOLMEC3.Z7APP", others "DOLMEC2.Z7APP"
};
TVUIIdent VUIReadIdent(std::span<const uint8_t, kVUIIdentSize> record);
// "lllll-hhhhh": the serial's low and high halves in five digits each.
std::string VUISerialText(uint32_t serial);

struct TVUIRect {
  int16_t X = 0, Y = 0, Width = 0, Height = 0;
};

// The pixel canvas of the screen; nothing draws into it here (the terminal
// renders), it keeps the size and the drawing bounds.
class TVUICanvas {
 public:
  TVUICanvas(uint16_t width, uint16_t height)
      : width_(width), height_(height), pixels_(size_t(width) * height * 3),
        bounds_{0, 0, int16_t(width), int16_t(height)} {}
  uint16_t Width() const { return width_; }
  uint16_t Height() const { return height_; }
  size_t PixelBytes() const { return pixels_.size(); }
  const TVUIRect& Bounds() const { return bounds_; }
  int16_t CursorX() const { return cursor_x_; }
  int16_t CursorY() const { return cursor_y_; }

 private:
  uint16_t width_;
  uint16_t height_;
  std::vector<uint8_t> pixels_;
  int16_t cursor_x_ = 0, cursor_y_ = 0;
  TVUIRect bounds_;
};

// The handler that takes each finished frame (its N + 5 bytes and the 0
// after them); false when it could not take it.
using TVUIFrameHandler = std::function<bool(std::span<const uint8_t> frame)>;

class TVUIDisplayAbstract : public TVUICanvas {
 public:
  TVUIDisplayAbstract(uint16_t width, uint16_t height, TVUIFrameHandler handler)
      : TVUICanvas(width, height), handler_(std::move(handler)) {}
  virtual ~TVUIDisplayAbstract() = default;

  // The event-frame parse; nothing here.
  virtual void Parse(std::span<const uint8_t> frame) { (void)frame; }

  // Starts a frame of the kind with an empty payload.
  void BeginFrame(uint8_t kind = 0);
  // Closes the frame and hands it to the handler; false when the handler
  // refused it (or there is none).
  bool SendFrame();
  uint16_t PayloadLength() const { return uint16_t(frame_[3] | (frame_[4] << 8)); }
  std::span<const uint8_t> Frame() const { return {frame_.data(), kVUIHeaderSize + PayloadLength() + 1}; }

  // Appends a whole command; false (and nothing written) when it would not
  // leave the payload below 1296 bytes.
  bool Append(std::span<const uint8_t> command);

  // One writer per display command.
  bool ClearScreen() { return Op(kVUIClearScreen); }
  bool SetColour(uint8_t r, uint8_t g, uint8_t b) { return Op(kVUISetColour, {r, g, b}); }
  bool SetBackColour(uint8_t r, uint8_t g, uint8_t b) { return Op(kVUISetBackColour, {r, g, b}); }
  bool SetTextPos(int16_t x, int16_t y);
  bool ResetDraw() { return Op(kVUIResetDraw); }
  bool SetFont(uint8_t font) { return Op(kVUISetFont, {font}); }
  bool Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  bool FrameRect(int16_t x, int16_t y, int16_t w, int16_t h) { return Rect(kVUIFrameRect, x, y, w, h); }
  bool FillRect(int16_t x, int16_t y, int16_t w, int16_t h) { return Rect(kVUIFillRect, x, y, w, h); }
  bool Text(std::string_view text) { return Counted(kVUIText, {}, text); }
  bool TextCut(int16_t right, std::string_view text);
  bool TextCentred(std::string_view text) { return Counted(kVUITextCentred, {}, text); }
  bool DrawImage(int16_t image, int16_t x, int16_t y);
  bool OpenEntry(uint8_t kind, uint8_t max_length, std::string_view text);
  bool AddZone(uint8_t zone, uint8_t kind, int16_t x, int16_t y, int16_t w, int16_t h,
               int16_t pressed_image, int16_t image, std::string_view caption);
  bool DisableZone(uint8_t zone) { return Op(kVUIDisableZone, {zone}); }
  bool SetLight(uint8_t level) { return Op(kVUISetLight, {level}); }
  bool StatusRequest() { return Op(kVUIStatusRequest, {0}); }
  bool SetLanguage(uint8_t language) { return Op(kVUISetLanguage, {language}); }
  bool SetLightDelays(int16_t dim, int16_t off);
  bool StartSession() { return Op(kVUIStartSession); }
  bool AskIdent() { return Op(kVUIAskIdent); }
  bool MenuMark() { return Op(kVUIMenuMark); }
  bool HandOver() { return Op(kVUIHandOver); }

  uint8_t FileState() const { return file_state_; }
  void SetFileState(uint8_t state) { file_state_ = state; }

  // Transfers: each block in a frame of its own, handed to the handler one
  // after another; the file state becomes 1, or 3 when nothing could go
  // (no content, or the handler refused a frame).
  void SendImageLibrary(std::span<const uint8_t> library);
  // An application file: its 39-byte header (name, build date, body length
  // at 27, version at 31, check value at 35), then the body.
  void SendApplication(std::span<const uint8_t> file);

 private:
  bool Op(uint8_t code, std::initializer_list<uint8_t> args = {});
  bool Rect(uint8_t code, int16_t x, int16_t y, int16_t w, int16_t h);
  bool Counted(uint8_t code, std::span<const uint8_t> before, std::string_view text);
  bool SendBlock(uint8_t code, uint32_t offset, std::span<const uint8_t> bytes);

  TVUIFrameHandler handler_;
  std::array<uint8_t, kVUIFrameSize> frame_{};
  uint8_t file_state_ = kVUIFileIdle;
};

// The display of a session: it also reads event frames into slots, one per
// kind of event; each Take returns whether the slot was set, copies its
// data out and clears it (the last value received wins).
class TVUIDisplaySender : public TVUIDisplayAbstract {
 public:
  TVUIDisplaySender(uint16_t width, uint16_t height, TVUIFrameHandler handler)
      : TVUIDisplayAbstract(width, height, std::move(handler)) {}

  // frame: a whole event frame as received (header and payload). A payload
  // length of 0 or above 1296 is ignored; a length beyond what came parses
  // what came. Each command moves on by its size; a command that would
  // pass the payload's end, or an unknown code, ends the parse.
  void Parse(std::span<const uint8_t> frame) override;

  bool TakeKey(uint8_t& key) { return Take(key_, key); }
  bool TakeText(std::string& text) { return Take(text_, text); }
  bool TakeIdent(TVUIIdent& ident) { return Take(ident_, ident); }
  bool TakeStatus(uint8_t& status) { return Take(status_, status); }
  bool TakeProbe(float& value) { return Take(probe_, value); }
  bool TakeRadio(TEnOceanTelegram& telegram) { return Take(radio_, telegram); }
  bool TakeActivity() {
    bool any = activity_;
    activity_ = false;
    return any;
  }

 private:
  template <class T>
  struct TSlot {
    bool present = false;
    T value{};
  };
  template <class T>
  static bool Take(TSlot<T>& slot, T& out) {
    if (!slot.present) return false;
    out = slot.value;
    slot.present = false;
    return true;
  }
  // The size of the command at payload[at], 0 for an unknown code; a text's
  // size needs its length byte (1 byte of it must have come).
  size_t CommandSize(std::span<const uint8_t> payload, size_t at) const;
  void Fill(std::span<const uint8_t> command);

  TSlot<uint8_t> key_;
  TSlot<std::string> text_;
  TSlot<TVUIIdent> ident_;
  TSlot<uint8_t> status_;
  TSlot<float> probe_;
  TSlot<TEnOceanTelegram> radio_;
  bool activity_ = false;
};
