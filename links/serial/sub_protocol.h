// TNodSubProtocol: a link sub-protocol that a modem network runs on its line
// (the Hayes dialogue, the automatic configuration of a call, PPP), one at
// a time.
//
// A sub-protocol is a Boolean property node of its network (its value: the
// "enabled" switch). The network starts it with two line methods (write,
// free room of the transmit ring), ticks it on every pass, hands it received
// bytes while it is the active one, and reads its result byte to choose
// what follows. Stop clears both methods: a stopped sub-protocol cannot
// write to the line. The result outlives Stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "tree/values/typed_props.h"

class TSerial;
class TNodNetU;

enum : int32_t { kSubPropPhase = 1 };

class TNodSubProtocol : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodSubProtocol)

 public:
  using TWrite = std::function<void(std::string_view bytes)>;
  using TRoom = std::function<uint32_t()>;

  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;

  void Start(bool trace, TRoom room, TWrite write);
  void Tick();
  void Stop();

  virtual void OnStart() {}
  virtual void Step() {}
  virtual void OnStop() {}
  virtual void Receive(TSerial& port) { (void)port; }
  virtual std::string StatusText() const { return "..."; }

  bool Enabled() const { return Value(); }
  bool Running() const { return running_; }
  TComResult Result() const { return result_; }
  void SetTraceFlag(bool on) { trace_ = on; }
  bool TraceFlag() const { return trace_; }

  // The owning modem network (nil outside one).
  TNodNetU* Net() const;
  bool IsCallIncoming() const;
  void SetCallIncoming(bool on);

 protected:
  TNodSubProtocol() = default;
  // Puts bytes on the line; false (nothing sent) when stopped.
  bool Write(std::string_view bytes);
  uint32_t TxRoom() const { return room_ ? room_() : 0; }
  bool CanWrite() const { return static_cast<bool>(write_); }
  void Trace(uint8_t kind, std::string_view text);

  TComResult result_ = kComEnd;

 private:
  TWrite write_;
  TRoom room_;
  bool running_ = false;
  bool trace_ = false;
};
