// The key reader's part of its module's frames on the field bus, and the
// module's list of 30 fallback keys with the station's transfer machine.
//
// Status byte (module to station): bit 0 a key code follows, bits 2-4 the
// reader format (0 generic, 1 Dallas, 2 ISO2, 3 ISO2 two blocks, 4
// Wiegand), bit 7 the module flag, sent back in bit 7 of the flags byte.
// The key data are all the frame's remaining bytes.
//
// Flags byte (station to module, in every poll): bit 1 a key is pending,
// bit 2 the pending key was accepted (not while auto-learning), bit 3
// auto-learning runs, bit 4 the reader's zone is out of service, bit 5 its
// alarm in service, bit 6 its alarm out of service (while out of service),
// bit 7 the module flag.
//
// Fallback entries travel as six bytes, the code's characters 6 down to 1;
// a deletion sends six zero bytes, and six zero bytes read mean an empty
// module slot. The transfer machine (TFallbackList::Step) asks the site for
// one read (frame type 10) or write (type 11) at a time and gives each 15 s
// of uptime; three busy answers, a time-out or the site going offline mark
// the entry in error and it goes on with the next one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kFallbackCount = 30;
inline constexpr size_t kFallbackWireBytes = 6;
inline constexpr size_t kReaderShortCodeMax = 7;
inline constexpr size_t kReaderValueMax = 31;

enum : uint8_t {
  kReaderFormatGeneric = 0,
  kReaderFormatDallas = 1,
  kReaderFormatISO2 = 2,
  kReaderFormatISO2TwoBlocks = 3,
  kReaderFormatWiegand = 4,
};

// Fallback entry states.
enum : uint8_t {
  kFallbackFree = 0,
  kFallbackReading = 1,
  kFallbackToAdd = 2,
  kFallbackToDelete = 3,
  kFallbackPresent = 4,
  kFallbackAddBusy = 5,
  kFallbackDeleteBusy = 6,
  kFallbackError = 7,
};

// Acknowledgement codes of a transfer frame.
inline constexpr uint8_t kFallbackAckDone = 1;
inline constexpr uint8_t kFallbackAckBusy = 6;

struct TReaderReport {
  uint8_t Status = 0;
  uint8_t Format = 0;
  bool ModuleFlag = false;
  bool HasKey = false;
  std::string Value;      // as announced to the key check (31 at most)
  std::string ShortCode;  // the first bytes of the key in binary (7 at most)
};

// The key's Value and short code from its data bytes: KeyEncode 1 a keypad
// code of two bytes (5 digits), 2 of three bytes (8 digits); 0 the bytes in
// hexadecimal (bytes 9 to 14 for the ISO2 two-block format).
void ReaderKeyValue(std::string_view data, uint8_t key_encode, uint8_t format, TReaderReport& out);
// Reads the reader's part of an answer from position to the frame's end
// (the status byte, then the key data when bit 0 is set). False when no
// status byte is left.
bool DecodeReaderStatus(std::string_view frame, size_t& position, uint8_t key_encode,
                        TReaderReport& out);

struct TReaderFlags {
  bool DoorPending = false;
  bool DoorAccepted = false;
  bool AutoLearning = false;
  bool ZoneOutOfService = false;
  bool AlarmIS = false;
  bool AlarmOS = false;
  bool ModuleFlag = false;
};
uint8_t ReaderFlagsByte(const TReaderFlags& flags);

// The door and zone settings that make the configuration byte.
struct TReaderDoorSettings {
  bool PassageManagement = false;  // DoorGroup not empty
  bool ZoneManagement = false;     // ZoneGroup not empty
  uint8_t Mode = 0;                // 0 standard, 1 entry, 2 exit anti-passback
  bool DoorDI = false;
  bool DOFree = false;
  bool DoorConf = false;
  bool DoorNotDO = false;
  uint8_t DoorTempo = 0;           // 0 flip-flop, 1 half a second, 2..7 1..6 s
};
uint8_t ReaderConfigByte(const TReaderDoorSettings& s);

struct TFallbackEntry {
  std::string Code;  // binary, 7 at most
  uint8_t State = kFallbackFree;
};

class TFallbackList {
 public:
  static constexpr int32_t kTransferSecs = 15;
  static constexpr int kBusyLimit = 3;

  const TFallbackEntry& Entry(int index) const { return entries_[size_t(index)]; }
  int Current() const { return current_; }
  uint8_t MachineState() const { return machine_; }
  bool ReadRequested() const { return read_requested_; }
  bool TransferNeeded() const { return transfer_needed_; }

  // Toggles the read of all entries (the page's button).
  void ToggleRead() { read_requested_ = !read_requested_; }
  void RequestRead() { read_requested_ = true; }
  // A key read during fallback learning: into the entry with the same code
  // (ASCII case ignored), else the first free one; false when none is free.
  bool Learn(std::string_view short_code);
  // Entry index (clamped to 0..29), or every entry not free, to delete.
  void Delete(int index);
  void DeleteAll();

  // One cycle of the reader, after the site's online check.
  void Step(int32_t uptime, bool online);
  // What the site is asked for, taken once.
  bool TakeReadFlag();
  bool TakeWriteFlag();

  // The site's frames.
  void AppendWrite(std::string& frame) const;
  void AppendRead(std::string& frame) const;
  // The answer to a read, from position: the index byte, which must be the
  // current entry's, then up to six code bytes.
  bool DecodeRead(std::string_view frame, size_t& position);
  // The module's acknowledgement of the last transfer frame.
  void WriteResult(uint8_t code);

 private:
  std::array<TFallbackEntry, kFallbackCount> entries_{};
  uint8_t machine_ = 0;
  int current_ = 0;
  int busy_ = 0;
  int32_t deadline_ = 0;
  bool read_requested_ = false;
  bool read_again_ = false;
  bool transfer_needed_ = false;
  bool read_flag_ = false;
  bool write_flag_ = false;
};
