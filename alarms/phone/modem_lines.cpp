/*
 * Answers the modem-call questions for TNodNetU nodes and decides which texts may be dialled. Each
 * per-line method casts the node it is handed and gives false, or does nothing, when the node is
 * of another class. A call runs on the connection behind CnxAT(): StartCall starts it and
 * CallState reads it, while EndCall goes through the network node. ModemLines() hands out this
 * adapter until SetModemLines installs another.
 */
#include "alarms/phone/modem_lines.h"

#include "kernel/host/result_codes.h"
#include "links/core/connexion.h"
#include "links/core/tele_action.h"
#include "links/serial/net_modem.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"

namespace {

class TNetULines final : public TModemLines {
 public:
  const TNodClass& LineClass() override { return TNodNetU::StaticClass(); }
  TNod* HardwareTree() override {
    TNod* folder = TeleActionFolder();
    TNodRoot* root = folder != nullptr ? folder->Root() : nullptr;
    return root != nullptr ? root->ChildByName("Net") : nullptr;
  }
  TNod* ResourceTree() override { return TNodFolderRessource::Instance(); }
  bool IsReady(TNod& line) override {
    auto* net = NodCast<TNodNetU>(&line);
    return net != nullptr && net->IsReadyToDial();
  }
  bool HasDriver(TNod& line) override {
    auto* net = NodCast<TNodNetU>(&line);
    return net != nullptr && net->Hayes() != nullptr;
  }
  bool HasDataLink(TNod& line) override {
    auto* net = NodCast<TNodNetU>(&line);
    return net != nullptr && net->CnxAT() != nullptr;
  }
  void StartCall(TNod& line, const TCnxRequest& request) override {
    auto* net = NodCast<TNodNetU>(&line);
    if (net == nullptr || net->CnxAT() == nullptr) return;
    // Cleared before the start, so that an error set while the connection starts is kept.
    net->SetErrorValue(kComOk);
    net->CnxAT()->StartWithRecord(0, request);
  }
  bool CallState(TNod& line, uint8_t& status, uint8_t& result) override {
    auto* net = NodCast<TNodNetU>(&line);
    if (net == nullptr || net->CnxAT() == nullptr) return false;
    status = net->CnxAT()->Status();
    result = ComCode(net->CnxAT()->Error());
    return true;
  }
  bool IsConnected(TNod& line) override {
    auto* net = NodCast<TNodNetU>(&line);
    return net != nullptr && net->IsConnected();
  }
  void EndCall(TNod& line, uint8_t code) override {
    auto* net = NodCast<TNodNetU>(&line);
    if (net != nullptr) net->RequestLineReset(ComResultOf(code));
  }
};

TNetULines& NetULines() {
  // Built on first use and kept until the program ends, so references handed out stay valid.
  static TNetULines lines;
  return lines;
}
// Borrowed, not owned: nothing here deletes it, so an installed object must stay alive until
// SetModemLines is called again.
TModemLines* g_lines = nullptr;

}  // namespace

bool IsDialString(std::string_view text) {
  if (text.empty() || text.size() > kCnxPhoneMax) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    switch (c) {
      case '*': case '#': case '+': case ',': case '&': case '@':
      case 'A': case 'B': case 'C': case 'D':
      case 'P': case 'T': case 'W': case 'p': case 't': case 'w':
        continue;
      case ';':
        // With "0101;" the ';' is at index 4 of 5 and passes; in "01;01" it is at index 2 and the
        // whole text is refused.
        if (i + 1 == text.size()) continue;
        return false;
      default:
        return false;
    }
  }
  return true;
}

TModemLines& ModemLines() { return g_lines != nullptr ? *g_lines : NetULines(); }

void SetModemLines(TModemLines* lines) { g_lines = lines; }
