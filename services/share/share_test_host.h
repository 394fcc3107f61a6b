// A share host for the domain's unit tests: a connection that answers at
// once through a callback, a key folder of plain texts, a journal list.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "services/share/share_domain.h"

namespace share_test {

// A test sets the public fields to choose how the host behaves and reads them back to see what the
// domain asked for. Status is the connection: a start sets it to 1 when Reachable, and it stays
// there until the test changes it or the connection is released. ChangeBits decides whether a
// presence export has content, and the marks that export hands out are what later counts as an
// acknowledged batch.
class TFakeHost : public TBShareHost {
 public:
  uint32_t OwnAddress = 0x7F000001;
  uint16_t OwnPort = 8001;
  uint8_t Serial = 0x11;
  bool Reachable = true;
  uint8_t Status = 0;
  bool Held = false;
  std::vector<std::pair<uint32_t, uint16_t>> Started;
  std::vector<std::string> Journals;
  bool Alarm = false, Fault = false;
  uint16_t ChangeBits = 0;
  uint16_t ClearedBits = 0;
  std::string Keys = "[A1B2C3D4]\tDoor\t\r";
  std::string Presence;
  std::vector<std::string> ImportedKeys, ImportedPresence;
  size_t MarksPerExport = 1;  // keys a presence export names
  int Exports = 0;
  int BatchesLeft = 1;  // acknowledged batches before the bits clear

  bool ConnectionFree() override { return Status == 0; }
  bool AcquireConnection() override { return Held = true; }
  void ReleaseConnection() override {
    Held = false;
    Status = 0;
  }
  uint8_t ConnectionStatus() override { return Status; }
  bool StartConnection(uint32_t address, uint16_t port) override {
    // Noted before Reachable takes effect, so Started also lists the calls that failed.
    Started.emplace_back(address, port);
    Status = Reachable ? 1 : 0;
    return Reachable;
  }
  bool IsOwnAddress(uint32_t address, uint16_t port) override {
    return address == OwnAddress && port == OwnPort;
  }
  std::string OwnStationLine(bool reference) override {
    return BSStationLine(OwnAddress, OwnPort, "Self", BSOwnSoftwareText(), reference);
  }
  std::string StationLabel() override { return "Station" + std::to_string(OwnPort); }
  void FillBirth(uint32_t now, uint16_t counter, uint32_t account, TBirthRecord& out) override {
    std::array<uint8_t, kBirthHeaderSize> header{};
    // The whole header is filled with Serial, so hosts with different serials issue births with
    // different headers.
    header.fill(Serial);
    BirthFill(header, now, counter, account, 0, out);
  }
  bool HasKeys() override { return true; }
  uint16_t TestKeyChangeBits(uint16_t bits) override { return uint16_t(ChangeBits & bits); }
  // Replaces the whole set, while clearing removes just the bits named and adds them up in
  // ClearedBits.
  void SetKeyChangeBits(uint16_t bits) override { ChangeBits = bits; }
  void ClearKeyChangeBits(uint16_t bits) override {
    ChangeBits = uint16_t(ChangeBits & ~bits);
    ClearedBits = uint16_t(ClearedBits | bits);
  }
  std::string ExportAllKeys() override { return Keys; }
  std::string ExportChangedPresence(uint16_t bit, std::vector<TBSKeyMark>& marks) override {
    if ((ChangeBits & bit) == 0) return {};
    ++Exports;
    // Marks are numbered from 1. With MarksPerExport at 0 the text still goes out, but without
    // marks.
    for (size_t i = 0; i < MarksPerExport; ++i) marks.push_back({int32_t(i + 1), 0});
    return Presence.empty() ? std::string("A1B2C3D4\tStd\t\t\t\t\t\r") : Presence;
  }
  void ClearMarkedKeys(uint16_t bit, const std::vector<TBSKeyMark>& marks) override {
    // An empty mark list does not count as a batch. With BatchesLeft at 3, two batches leave the
    // bit set, so there is still something to export, and the third brings the count to 0 and
    // clears it.
    if (!marks.empty() && --BatchesLeft <= 0) ClearKeyChangeBits(bit);
  }
  std::string SyncKeys() override { return Keys; }
  void ImportKeys(std::string& text, bool) override { ImportedKeys.push_back(text); }
  void ImportPresence(std::string& text) override { ImportedPresence.push_back(text); }
  // Definition sections by name; what the peers sent, as "name=text".
  std::vector<std::pair<std::string, std::string>> Definitions;
  std::vector<std::string> ImportedDefinitions;
  std::string ExportDefinitions(std::string_view section) override {
    for (const auto& [name, text] : Definitions) {
      // The first section of that name wins; an unknown name gives an empty text.
      if (name == section) return text;
    }
    return {};
  }
  bool ImportDefinitions(std::string_view section, std::string_view text) override {
    ImportedDefinitions.push_back(std::string(section) + "=" + std::string(text));
    return true;
  }
  void Journal(uint8_t kind, uint32_t text_id, std::string_view suffix) override {
    // Kind 2, text 300 and suffix " x" are kept as "2:300 x".
    Journals.push_back(std::to_string(kind) + ":" + std::to_string(text_id) + std::string(suffix));
  }
  void SetAlarm(bool on) override { Alarm = on; }
  void SetFault(bool on) override { Fault = on; }
  void SetConnectedPin(bool) override {}
};

}  // namespace share_test
