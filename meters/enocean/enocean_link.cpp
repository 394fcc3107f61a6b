/*
 * Turns the gateway's bytes into telegrams and these into calls on the peer: telegrams handed
 * over, base ID stored, answers sent, traces written. Receive undoes the transport, and HandleByte
 * takes each byte through Decode, the repeat filter and the site. AfterUntaken judges what the
 * site did not take by the send state, and Serve answers two-way devices. The send state carries
 * over from one telegram to the next, so Open has to come first to set it and the readers back.
 */
#include "meters/enocean/enocean_link.h"

#include "kernel/lib/number_text.h"

void TEnOceanLink::Open(const TEnOceanLinkSettings& settings, uint32_t uptimeS, TEnOceanLinkPeer& peer) {
  settings_ = settings;
  // Eight hex digits fill the 32 bits of the id that SetBaseId takes.
  settings_.baseId = settings_.baseId.substr(0, 8);
  // Both readers are emptied, so that half a telegram from an earlier session is not joined to new
  // bytes.
  esp3_.Reset();
  esp2_.clear();
  sendState_ = 0;
  // The filter also holds the second from which Silent measures, hence the uptime.
  repeats_.Restart(uptimeS);
  // An empty base ID stays empty, which is what later makes HandleByte ask the gateway for it.
  if (!settings_.baseId.empty()) SetBaseId(HexTextToInt(settings_.baseId), peer);
}

void TEnOceanLink::SetBaseId(uint32_t id, TEnOceanLinkPeer& peer) {
  // Writing the number back pads it: "1234" becomes "00001234".
  settings_.baseId = IntToHexText(id, 8);
  peer.StoreBaseId(settings_.baseId);
}

void TEnOceanLink::Receive(std::string_view received, uint64_t nowMs, uint32_t uptimeS, TEnOceanLinkPeer& peer) {
  if (settings_.hexTransport) {
    for (uint8_t b : EnOceanHexToBytes(received)) HandleByte(b, nowMs, uptimeS, peer);
    return;
  }
  for (char c : received) HandleByte(static_cast<uint8_t>(c), nowMs, uptimeS, peer);
}

bool TEnOceanLink::Decode(uint8_t byte, uint64_t nowMs, TEnOceanTelegram& out, TEnOceanLinkPeer& peer) {
  EEnOceanFeed r;
  std::string held;
  if (settings_.esp3) {
    r = esp3_.Feed(byte, nowMs, out);
    if (r == EEnOceanFeed::Bad && peer.Tracing()) held = EnOceanHexBytes(esp3_.Held());
  } else {
    r = EnOceanFeedESP2Byte(SumFlag(), byte, esp2_, settings_.stc, out);
  }
  // Only the ESP3 reader supplies held bytes. For ESP2 the text starts with the bar, as in "|05"
  // for a refused byte 5.
  if (r == EEnOceanFeed::Bad && peer.Tracing()) peer.Trace(EEnOceanTrace::Error, held + "|" + IntToHexText(byte, 2));
  return r == EEnOceanFeed::Done;
}

std::string TEnOceanLink::TraceText(const TEnOceanTelegram& telegram, uint8_t lastByte) const {
  if (!settings_.esp3) return EnOceanESP2TraceText(telegram, lastByte);
  if (esp3_.PacketType() == kEnOceanPacketResponse) return EnOceanResponseTraceText(telegram);
  return EnOceanEsp3RadioTraceText(telegram, lastByte);
}

void TEnOceanLink::HandleByte(uint8_t byte, uint64_t nowMs, uint32_t uptimeS, TEnOceanLinkPeer& peer) {
  TEnOceanTelegram telegram;
  if (!Decode(byte, nowMs, telegram, peer)) return;
  // Repetitions stop here, before they can move the send state or have a device answered twice.
  if (!repeats_.Accept(telegram, uptimeS)) return;
  const std::string text = peer.Tracing() ? TraceText(telegram, byte) : std::string();
  TEnOceanDeviceRef* device = nullptr;
  bool taken = false;
  // ESP3 packets other than radio, such as the response with the base ID, bypass the site and go
  // to AfterUntaken.
  const bool radio = !settings_.esp3 || esp3_.PacketType() == kEnOceanPacketRadio;
  if (peer.HasSite() && radio) taken = peer.HandleTelegram(telegram, device);
  if (taken) {
    peer.Trace(EEnOceanTrace::Rx, text);
    // Set before Serve runs below, so the query can go out for this same telegram. It applies in
    // state 2 as well, so a further telegram from a two-way device can repeat a query that got no
    // answer.
    if (device != nullptr && device->Kind() == 0 && settings_.baseId.empty()) sendState_ = 1;
  } else {
    AfterUntaken(telegram, text, peer);
  }
  if (device != nullptr && device->Transmitting() && device->Kind() == 0) Serve(*device, telegram, peer);
}

void TEnOceanLink::AfterUntaken(const TEnOceanTelegram& telegram, const std::string& text, TEnOceanLinkPeer& peer) {
  switch (sendState_) {
    case 2:
      if (settings_.esp3) {
        if (esp3_.PacketType() == kEnOceanPacketResponse) {
          peer.Trace(EEnOceanTrace::Rx, text);
          // Only a response with data 0 brings a base ID, found in senderId; with ESP2 it comes in
          // data.
          if (telegram.data == 0) SetBaseId(telegram.senderId, peer);
          sendState_ = 0;
        } else {
          sendState_ = 1;
          peer.Trace(EEnOceanTrace::Error, text);
        }
      } else if (telegram.type == kEnOceanEsp2BaseIdAnswer) {
        peer.Trace(EEnOceanTrace::Rx, text);
        SetBaseId(telegram.data, peer);
        sendState_ = 0;
      } else {
        // ESP2 goes on waiting in state 2 when another telegram arrives.
        peer.Trace(EEnOceanTrace::Error, text);
      }
      return;
    case 3:
      // After a sent answer the next untaken telegram is expected, so it is traced as received and
      // not as an error.
      peer.Trace(EEnOceanTrace::Rx, text);
      sendState_ = 0;
      return;
    default:
      peer.Trace(EEnOceanTrace::Error, text);
      return;
  }
}

void TEnOceanLink::Serve(TEnOceanDeviceRef& device, const TEnOceanTelegram& received, TEnOceanLinkPeer& peer) {
  const uint8_t lastAddress = repeats_.Last().addressByte;
  // The query takes the place of the answer: no answer telegram is built in this call.
  if (sendState_ == 1) {
    const auto query = settings_.esp3 ? EnOceanEsp3BaseIdQuery()
                                      : EnOceanEsp2BaseIdQuery(!settings_.hexTransport, lastAddress);
    Transmit(query, peer.Tracing() ? EnOceanHexBytes(query) : std::string(), peer);
    sendState_ = 2;
  } else if (device.SenderOffset() < kEnOceanNoSenderOffset) {
    std::array<uint8_t, 5> typeAndData{};
    exportNumber_ = device.BuildTelegramData(EnOceanIsTeachInQuery(received),
                                             settings_.esp3 ? kEnOcean4bs : kEnOceanEsp24bs, typeAndData);
    // Gives each offset its own sender address: base ID FF800000 with offset 5 sends as FF800005.
    const uint32_t sender = HexTextToInt(settings_.baseId) + device.SenderOffset();
    if (settings_.esp3) {
      const auto packet = EnOceanEsp3Answer(typeAndData, sender, received.senderId);
      Transmit(packet, EnOceanSentTraceText(typeAndData, sender, packet.back()), peer);
    } else {
      const auto telegram = EnOceanEsp2Answer(typeAndData, sender, !settings_.hexTransport, lastAddress);
      // Rebuilt from the finished bytes only for the trace. Each byte is widened before the shift,
      // because 0x80 << 24 would not fit a signed int; 80 08 02 80 becomes 0x80080280.
      TEnOceanTelegram sent;
      sent.addressByte = telegram[2];
      sent.type = telegram[3];
      sent.data = static_cast<uint32_t>(telegram[4]) << 24 | static_cast<uint32_t>(telegram[5]) << 16 |
                  static_cast<uint32_t>(telegram[6]) << 8 | telegram[7];
      sent.senderId = sender;
      Transmit(telegram, EnOceanESP2TraceText(sent, telegram[13]), peer);
    }
    sendState_ = 3;
  }
  device.ExportDone(exportNumber_);
}

void TEnOceanLink::Transmit(std::span<const uint8_t> bytes, const std::string& trace, TEnOceanLinkPeer& peer) {
  peer.Trace(EEnOceanTrace::Tx, trace);
  // The transport is applied last, so callers and traces work with plain bytes.
  if (settings_.hexTransport) {
    peer.Send(EnOceanBytesToHex(bytes));
  } else {
    // The length is passed along because a telegram may contain zero bytes. The view borrows the
    // caller's buffer and is valid only during the call.
    peer.Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}
