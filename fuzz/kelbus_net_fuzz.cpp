// Frames from the field bus as the master network's answer handler meets
// them, in each of the endpoint's modes, with the network's own pass and
// request builder between frames; then every site decodes the answer it
// was handed through its points and prepares its next request. Whatever arrives, every reply and
// request is a whole body that fits a frame, and the sites made from what modules announced stay
// within the folder's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "links/core/links_registry.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/core/root.h"
#include "tree/groups/groups_registry.h"
#include "tree/users/user.h"
#include "tree/values/values_registry.h"

namespace {

constexpr uint32_t kKeptSites = 6;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckBody(const std::string& body) {
  if (body.empty()) return;
  Check(body.size() >= 2);
  Check(static_cast<uint8_t>(body[1]) + 2u == body.size());
  Check(KelBusBodyFits(body));
}

// The master with an endpoint on no port: what it would send is only kept.
class TFuzzMaster : public TNodNetKlBMaster {
  BRIXY_NOD_CLASS(TFuzzMaster)

 public:
  void Take(std::string_view frame, uint8_t mode) {
    if (!com_) {
      com_ = TComKelBUS::Create("", 0x12345678, 12, nullptr, nullptr);
    }
    com_->SetMode(static_cast<TComKelBUS::TMode>(mode % 3));
    std::string reply;
    HandleFrame(frame, reply);
    CheckBody(reply);
    MasterTick();
    std::string request;
    BuildRequest(request);
    CheckBody(request);
  }

 protected:
  TFuzzMaster() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFuzzMaster, TNodNetKlBMaster)

struct TShared {
  TNodRootPtr root;
  TFuzzMaster* net = nullptr;
};

TShared& Shared() {
  static TShared shared = [] {
    RegisterTreeValuesClasses();
    RegisterUserClasses();
    RegisterTreeGroupsClasses();
    RegisterResourcesCoreClasses();
    RegisterLinksCoreClasses();
    RegisterResourcesOutputsClasses();
    RegisterFieldbusKelBusClasses();
    TShared s;
    s.root = TNodRoot::CreateRoot();
    TNod* brix = s.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    brix->AddChild(TNodFolderRessource::StaticClass(), "RESS", false);
    s.net = NodCast<TFuzzMaster>(s.root->AddChild(TFuzzMaster::StaticClass(), "KelBUS", false));
    s.root->AssignMissingIDs();
    s.root->ApplyAction(kActStart);
    // Sites of VID 1 to 6 stay for every input: inputs, mixed I/O, the
    // module whose inputs read in sixteenths, a valve module with an analog
    // value, four valves one of them turned into two outputs, a pilot wire.
    if (TNodRessKelBusFolder* folder = s.net->EnsureFolder()) {
      const size_t kinds[] = {1, 6, 10, 14, 15, 39};
      for (uint32_t vid = 1; vid <= kKeptSites; ++vid) {
        TKelBusIdentity id = KelBusIdentityOf(kinds[vid - 1], vid);
        id.Bytes[TKelBusIdentity::kVersion] = 0x21;
        KelBusSiteFactory(*folder, id);
      }
      for (const auto& [vid, channel] : {std::pair{4u, 7u}, {5u, 4u}}) {
        if (TNodRessKelBusSite* site = folder->SiteOfVID(vid)) {
          site->SetChannelOption(channel, true);
          site->BuildPoints();
        }
      }
    }
    return s;
  }();
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TShared& s = Shared();
  if (size < 1 || s.net->Folder() == nullptr) return 0;
  const uint8_t mode = data[0];
  size_t at = 1;
  // Frames as the endpoint hands them: a length byte, then that many bytes.
  while (at < size) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    s.net->Take(std::string_view(reinterpret_cast<const char*>(data + at), take), mode);
    at += take;
  }
  TNodRessKelBusFolder* folder = s.net->Folder();
  Check(folder->CountChildren() < 1200);
  // The sites decode what they were handed, through their channels' points.
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* site = NodCast<TNodRessKelBusSite>(c)) {
      site->SiteRun();
      std::string request;
      site->TakeRequest(request);
      CheckBody(request);
    }
  }
  // The next input starts with the first sites only.
  for (TNod* c = folder->FirstChild(); c != nullptr;) {
    TNod* next = c->NextSibling();
    if (auto* site = NodCast<TNodRessKelBusSite>(c); site != nullptr && site->VID() > kKeptSites) {
      folder->DeleteChild(c);
    }
    c = next;
  }
  return 0;
}
