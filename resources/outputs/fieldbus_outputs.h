// What the field-bus output points need of the field bus, and what the bus
// needs of them.
//
// Contract. The field-bus site (a resource of the field-bus subsystem) reads
// and writes its module's frames and calls, in the order of its points, the
// frame operations of each point class (DecodeMovement, AppendRequest,
// AppendCommand, DecodeOutputs, ...): they are members of the point
// classes, given a TFieldBusFrame. A point in turn tells its site that it has
// something to send through TFieldBusOutputs, the one service the field-bus
// subsystem registers at start (SetFieldBusOutputs). Until it does, the null
// service stands there and the points' notices go nowhere; the points keep
// their values in the tree either way, so a site that comes later sends them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNodRess;

// A module frame: a text whose first byte is its length, as the modules
// speak it. Positions count from that byte, so the first data byte is at
// position 1. Reading past the end gives 0, and the length byte saturates at
// 255: a short or hostile reply never reads outside the frame.
class TFieldBusFrame {
 public:
  TFieldBusFrame() : bytes_(1, '\0') {}
  // A received frame: the bytes after the length byte (at most 255 kept).
  static TFieldBusFrame FromData(std::string_view data);

  // Data bytes (not the length byte).
  size_t Length() const { return bytes_.size() - 1; }
  // The byte at the position; 0 before position 1 and past the end.
  uint8_t ByteAt(int32_t position) const;
  // The big-endian signed 16-bit word at the position.
  int16_t WordAt(int32_t position) const;
  void Append(uint8_t byte);
  void AppendWord(int16_t word);
  // The data bytes.
  std::string_view Data() const { return std::string_view(bytes_).substr(1); }

 private:
  std::string bytes_;
};

enum class TFieldBusRefresh : uint8_t {
  kDigitalOutputs,  // the site's digital outputs must be written again
  kAnalogOutputs,   // the site's analog outputs must be written again
  kCommands,        // a command waits to be sent
};

class TFieldBusOutputs {
 public:
  virtual ~TFieldBusOutputs() = default;
  // The site that holds the point raises its flag.
  virtual void Raise(TNodRess& point, TFieldBusRefresh what) = 0;
};

// The registered service; the null one (which does nothing) while none is.
TFieldBusOutputs& FieldBusOutputs();
// Nil puts the null service back.
void SetFieldBusOutputs(TFieldBusOutputs* service);

// ---- The valve modules' words, shared by the field-bus valve classes ----

// A command in tenths limited to the 16 bits a module frame carries.
int16_t ValveCommandWord(int32_t tenths);

// Reads the movement word at position (or skips the four bytes a request
// took) and moves past it; set receives the movement.
template <class Set>
void DecodeValveMovement(const TFieldBusFrame& frame, int32_t& position, bool skip, Set set) {
  if (skip) {
    position += 4;
    return;
  }
  set(frame.WordAt(position));
  position += 2;
}

// Appends the pending command (take gives it, in tenths) as one word, which
// is also applied as the movement (set); 0 while idle or with none pending.
// out_sent tells whether one was pending.
template <class Take, class Set>
void AppendValveCommand(TFieldBusFrame& frame, bool idle, bool& out_sent, Take take, Set set) {
  if (idle) {
    out_sent = false;
    frame.AppendWord(0);
    return;
  }
  int32_t tenths = 0;
  out_sent = take(tenths);
  const int16_t word = ValveCommandWord(tenths);
  if (out_sent) set(word);
  frame.AppendWord(word);
}
