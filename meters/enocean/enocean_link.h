// The work of an enOcean gateway session, apart from the channel it runs
// on: each received byte through the link's reader, repetitions dropped,
// the telegram handed to the radio network site, the gateway's base ID
// asked for and stored, and two-way devices answered at once.
//
// Send states: 0 idle, 1 base ID wanted, 2 awaiting the base ID, 3 awaiting
// what follows a sent answer.
//   0 -> 1  a two-way device speaks while the base ID is unknown
//   1 -> 2  the base-ID query is sent
//   2 -> 0  the base ID comes (ESP3: any response ends the wait)
//   2 -> 1  ESP3: another packet comes instead; the query is sent again
//   0/1 -> 3 an answer telegram is sent
//   3 -> 0  the next telegram that no device takes
//
// The session owns a TEnOceanLink and implements TEnOceanLinkPeer over its
// channel, its connection and its site; the link calls back only during
// Receive, never after it returns.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "meters/enocean/enocean_frame.h"

// A device point as the session sees it when the site hands one back.
class TEnOceanDeviceRef {
 public:
  virtual ~TEnOceanDeviceRef() = default;
  // 0: import and export (a two-way device that wants answers).
  virtual uint8_t Kind() const = 0;
  virtual bool Transmitting() const = 0;
  // 0..127 added to the base ID; kEnOceanNoSenderOffset when none is free.
  virtual uint8_t SenderOffset() const = 0;
  // The type byte then DB3..DB0 of the answer; gives the export number sent.
  virtual int16_t BuildTelegramData(bool teachIn, uint8_t typeByte, std::array<uint8_t, 5>& out) = 0;
  virtual void ExportDone(int16_t exportNumber) = 0;
};
inline constexpr uint8_t kEnOceanNoSenderOffset = 128;

enum class EEnOceanTrace : uint8_t { Rx, Tx, Error };

class TEnOceanLinkPeer {
 public:
  virtual ~TEnOceanLinkPeer() = default;
  virtual bool HasSite() const = 0;
  // The site's answer: true when a device took the telegram or a teach-in
  // was recorded; device: the point of the sender (nil when none).
  virtual bool HandleTelegram(const TEnOceanTelegram& telegram, TEnOceanDeviceRef*& device) = 0;
  // The connection's receiver address (8 hex digits) changed.
  virtual void StoreBaseId(const std::string& text) = 0;
  // Bytes for the channel, already in the link's transport (hex or binary).
  virtual void Send(std::string_view wire) = 0;
  virtual bool Tracing() const = 0;
  virtual void Trace(EEnOceanTrace kind, std::string_view text) = 0;
};

struct TEnOceanLinkSettings {
  bool esp3 = false;
  bool hexTransport = false;  // ESP2 over TCP as hex text
  bool stc = false;           // the receiver type "STC" on a TCP connection
  // ESP2 on a serial line: expect the standard sum instead of one less.
  bool esp2StandardSumOnSerial = false;
  std::string baseId;  // the connection's receiver address text
};

class TEnOceanLink {
 public:
  static constexpr uint32_t kSilenceLimitS = 1800;

  // The session opened; the base ID is tidied into 8 hex digits (and
  // stored back) when it is set.
  void Open(const TEnOceanLinkSettings& settings, uint32_t uptimeS, TEnOceanLinkPeer& peer);
  // Received bytes of the channel, in the link's transport. A trailing odd
  // hex character is lost.
  void Receive(std::string_view received, uint64_t nowMs, uint32_t uptimeS, TEnOceanLinkPeer& peer);
  void HandleByte(uint8_t byte, uint64_t nowMs, uint32_t uptimeS, TEnOceanLinkPeer& peer);
  // True when nothing was accepted for kSilenceLimitS: the session closes.
  bool Silent(uint32_t uptimeS) const { return uptimeS - repeats_.LastSecond() > kSilenceLimitS; }

  uint8_t SendState() const { return sendState_; }
  const std::string& BaseId() const { return settings_.baseId; }
  const TEnOceanLinkSettings& Settings() const { return settings_; }

 private:
  bool Decode(uint8_t byte, uint64_t nowMs, TEnOceanTelegram& out, TEnOceanLinkPeer& peer);
  std::string TraceText(const TEnOceanTelegram& telegram, uint8_t lastByte) const;
  void AfterUntaken(const TEnOceanTelegram& telegram, const std::string& text, TEnOceanLinkPeer& peer);
  void Serve(TEnOceanDeviceRef& device, const TEnOceanTelegram& received, TEnOceanLinkPeer& peer);
  void SetBaseId(uint32_t id, TEnOceanLinkPeer& peer);
  void Transmit(std::span<const uint8_t> bytes, const std::string& trace, TEnOceanLinkPeer& peer);
  bool SumFlag() const { return settings_.hexTransport || settings_.esp2StandardSumOnSerial; }

  TEnOceanLinkSettings settings_;
  TEnOceanEsp3Reader esp3_;
  std::string esp2_;
  TEnOceanRepeatFilter repeats_;
  uint8_t sendState_ = 0;
  int16_t exportNumber_ = 0;
};
