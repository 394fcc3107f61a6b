// The bytes a module's serial port hands back: the port part of read
// answers (status byte and the line's data) and the serial module's reply
// sub-frames, decoded by a 2COM module's ports with their networks on,
// between the port's own requests. Whatever arrives, every request stays
// a whole body that fits a frame, and the port part read never runs past
// its frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_port_codec.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "links/core/links_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct TShared {
  TNodRootPtr root;
  TNodRessKelBusSite* site = nullptr;
};

TShared& Shared() {
  static TShared shared = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterResourcesCoreClasses();
    RegisterLinksCoreClasses();
    RegisterLinksSerialClasses();
    RegisterFieldbusKelBusClasses();
    TShared s;
    s.root = TNodRoot::CreateRoot();
    TNod* brix = s.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    auto* ress = NodCast<TNodFolderRessource>(
        brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false));
    s.root->AssignMissingIDs();
    s.root->ApplyAction(kActStart);
    auto* bus = NodCast<TNodRessKelBusFolder>(
        ress->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), ress, "KelBUS"));
    s.site = KelBusSiteFactory(*bus, KelBusIdentityOf(30, 0x10021003));
    for (size_t n = 1; n <= 2; ++n) s.site->Port(n)->SetBoolean(true);
    s.root->RunTasks();
    return s;
  }();
  return shared;
}

void CheckRequest(TNodRessKelBusSite& site) {
  std::string request;
  site.FrameHeader(request, kKelBusRead);
  site.AppendReadRequest(request);
  request[1] = static_cast<char>(request.size() - 2);
  Check(KelBusBodyFits(request));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TShared& s = Shared();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TKelBusPortAnswer answer;
  for (size_t position = 0; position <= size && position < 8; ++position) {
    if (KelBusReadPortAnswer(input, size, position, answer)) {
      Check(answer.Data.size() == size - position - 1);
    }
  }
  // Pieces: a length byte, then that many bytes; even pieces are read
  // answers, odd ones reply sub-frames of the serial module.
  size_t at = 0;
  bool answer_piece = true;
  while (at < size) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    const std::string_view piece = input.substr(at, take);
    at += take;
    TNodKelBUS_COM* port = s.site->Port(1);
    if (port == nullptr) break;
    if (answer_piece) {
      std::string frame;
      KelBusFrame(kKelBusAnswerBit | kKelBusRead, s.site->VID(), piece, frame);
      if (!frame.empty()) {
        size_t position = kKelBusDataStart;
        s.site->DecodeAnswer(frame, frame.size(), position);
        Check(position <= frame.size());
      }
    } else {
      port->DecodeTavelAnswer(piece);
      std::string sub;
      port->EncodeTavelRequest(sub, take);
      Check(sub.size() <= TNodKelBUS_COM::kTavelDataMax + 4);
    }
    // The line's own bytes go out with the next requests.
    if (TComKelB* endpoint = port->Endpoint()) endpoint->WriteData(piece.data(), take);
    CheckRequest(*s.site);
    CheckRequest(*s.site);
    answer_piece = !answer_piece;
  }
  for (size_t n = 1; n <= 2; ++n) {
    if (TNodKelBUS_COM* port = s.site->Port(n)) port->ClearTx();
  }
  return 0;
}
