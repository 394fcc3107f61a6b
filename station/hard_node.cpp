/*
 * Builds the hardware branch of the tree and answers questions about it. On creation TNodHard
 * makes itself known through g_hard and declares its properties; TNodHard_Win then adds the flash
 * disk, the TCP/IP folder, the LAN and the serial link. Reads and writes go through a property
 * table at each level, and an index the table does not serve passes to the base class. The HTTP
 * questions search the children afresh on each call, so they keep no pointer that could go stale.
 */
#include "station/hard_node.h"

#include <algorithm>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_net_params.h"
#include "kernel/lib/text_ids.h"
#include "links/core/link_runtime.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"
#include "tree/system/process_node.h"
#include "tree/system/standard_classes.h"

namespace {

// The first node created takes this place and a later one does not replace it. It is null before
// creation and after that node's release.
TNodHard* g_hard = nullptr;

constexpr uint8_t kFlagsStored = kPropFlagsStored;
constexpr uint8_t kFlagsProcess = kPropFlagsHidden;

constexpr int32_t kClassIdTcpIp = 101;
constexpr int32_t kClassIdNetCom = 96;
constexpr int32_t kClassIdNetKlBMaster = 97;
constexpr size_t kStructureFileNameMax = 127;

const TNodClass& ChildClass(std::string_view name, int32_t class_id) {
  return StandardNodeClass(name, class_id);
}

// A child made as a stand-in folder (its class not there yet) keeps the
// class id of the class it stands for, so structure files keep their shape.
void KeepClassId(TNod* child, int32_t class_id) {
  // The class must be exactly TNodFolder: a real class derived from it keeps its own id. Null is
  // accepted, so the result of a declaration can be passed straight in.
  if (child != nullptr && &child->Class() == &TNodFolder::StaticClass()) {
    static_cast<TNodMajor*>(child)->SetCachedClassId(class_id);
  }
}

const TNodClass& FlashStoreClass() {
  const TNodClass& cls = StandardNodeClass("TNodFlashDiskApp", 0);
  return cls.InheritsFrom(TNodFlashDisk::StaticClass()) ? cls : TNodFlashDisk::StaticClass();
}

}  // namespace

TNodHard* HardNode() { return g_hard; }

// ---------------------------------------------------------------------------
// TNodHard

BRIXY_NOD_CLASS_DEFINE(TNodHard, TNodFolder)

void TNodHard::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, kClassIdHard, kIconHard, kTextNetwork);
}

void TNodHard::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      SetStructureFileName(kDefaultStructureFileName);
      if (g_hard == nullptr) g_hard = this;
      // The trace switch is global, not part of the node: creating any hardware node turns it on.
      SetNetTraceOn(true);
      Props().Declare(*this);
      return;
    case kActRelease:
      // Only the node that holds the place clears it, so releasing another one leaves HardNode
      // valid.
      if (g_hard == this) g_hard = nullptr;
      return;
    default:
      return;
  }
}

// The serial link's name follows the mode, and BuildSerialLink compares it with the existing
// link's name to find one made for the other mode.
TNodName TNodHard::PropertyName(int32_t index) const {
  if (index == kHardChildSerial) return TNodName(serial_mode_ ? "COM1" : "KelBUS");
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodFolder::PropertyName(index);
}

// Declared with text id 0: PropertyName names them.
const TPropTable<TNodHard>& TNodHard::Props() {
  using P = TProps<TNodHard>;
  using T = TNodHard;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kHardPropNextID, &TNodPropVirtualLong::StaticClass, kFlagsStored, 0},
                  [](T& n, TVODRecord& rec) {
                    // Without a root the next id reads as 0, while a write is refused.
                    MakeValueLong(rec, n.Root() != nullptr ? n.Root()->NextNodId() : 0);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    if (n.Root() == nullptr) return false;
                    // A negative value is stored as 0: -5 becomes 0.
                    n.Root()->SetNextNodId(std::max<int32_t>(0, ValueAsLong(rec)));
                    return true;
                  }).Named("NextID"),
      P::Computed({kHardPropMonitor, &TNodPropVirtualBoolean::StaticClass, kFlagsStored, 0},
                  [](T&, TVODRecord& rec) {
                    // Reads the global switch, so every hardware node shows the same value.
                    MakeValueBoolean(rec, NetTraceOn());
                    return true;
                  },
                  [](T&, int32_t, const TVODRecord& rec) {
                    SetNetTraceOn(ValueAsBoolean(rec));
                    return true;
                  }).Named("Monitor"),
      // Declared by TNodHard_Win, which also takes its writes.
      P::Bool(PropByHand(kHardPropCom1Std), &T::serial_mode_).ReadOnly().Named("COM1Std"),
      P::Declared(PropByHand(kHardChildFlashDisk)).Named("FlashDisk"),
      P::Declared(PropByHand(kHardChildTcpIp)).Named("TCPIP"),
      P::Declared(PropByHand(kHardChildLan)).Named("LAN"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodHard::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table does not serve this index. A served false is final and
  // must not fall through to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodFolder::GetProperty(index, rec);
}

bool TNodHard::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodFolder::SetProperty(index, rec);
}

bool TNodHard::SetHttpPort(uint16_t port) {
  // lan_ is null until TNodHard_Win has made the LAN and again after a stop; the port cannot be
  // set then.
  if (lan_ == nullptr || port == 0) return false;
  // The :: is needed: the bare name would find this method instead of the free function.
  return ::SetHttpPort(lan_, port);
}

namespace {

// Looks two levels down: IP networks among the hardware's children, then their TCP connections.
// The first one with the HTTP protocol and a mode from kCnxModeMultiServer to kCnxModeServerAgent,
// both included, is the server. Gives null when there is none.
const TNodConnexionTCP* HttpServerOf(const TNod* hard) {
  for (TNod* net = hard->FirstChild(); net != nullptr; net = net->NextSibling()) {
    if (NodCast<TNodNetIP>(net) == nullptr) continue;
    for (TNod* node = net->FirstChild(); node != nullptr; node = node->NextSibling()) {
      auto* cnx = NodCast<TNodConnexionTCP>(node);
      if (cnx == nullptr) continue;
      const TCnxRequest& record = cnx->Record();
      if (record.ProtocolNumber == kProtocolHTTP && record.ConnectionMode >= kCnxModeMultiServer &&
          record.ConnectionMode <= kCnxModeServerAgent) {
        return cnx;
      }
    }
  }
  return nullptr;
}

}  // namespace

// A missing server, one switched off and one that runs all count as no fault. Only a server that
// is on but not running gives its error.
TComResult TNodHard::HttpServerFault() const {
  const TNodConnexionTCP* http = HttpServerOf(this);
  if (http == nullptr || !http->Value() || http->Status() == kNetRun) return kComOk;
  return http->Error();
}

bool TNodHard::HttpServerOn() const {
  const TNodConnexionTCP* http = HttpServerOf(this);
  return http != nullptr && http->Value();
}

bool TNodHard::HttpServerListening() const {
  const TNodConnexionTCP* http = HttpServerOf(this);
  TNetSocket* session = http != nullptr ? http->Session() : nullptr;
  // Each link of the chain may be missing: no server, no session or another kind of Cv all end in
  // null, which reads as not listening.
  const auto* cv = session != nullptr ? dynamic_cast<const TCvTCPWin*>(session->Cv()) : nullptr;
  return cv != nullptr && cv->Listening();
}

uint16_t TNodHard::HttpServerPort() const {
  const TNodConnexionTCP* http = HttpServerOf(this);
  // Clamped before the narrowing, which would otherwise wrap: 70000 gives 65535, not 4464. 0 also
  // stands for no server.
  return http != nullptr ? uint16_t(std::clamp<int32_t>(http->HotePort(), 0, 65535)) : 0;
}

void TNodHard::SetStructureFileName(std::string_view name) {
  // Longer names are cut to 127 characters. Without a host there is nowhere to keep the name, and
  // it is dropped.
  if (THard* hard = Hard()) hard->SetStructureFileName(name.substr(0, kStructureFileNameMax));
}

const std::string& TNodHard::StructureFileName() const {
  // The method returns a reference, so the name used without a host must outlive the call.
  static const std::string kNone{kDefaultStructureFileName};
  return Hard() != nullptr ? Hard()->StructureFileName() : kNone;
}

// Looked up on each call, so BuildSerialLink sees at once that a link was deleted.
TNod* TNodHard::SerialLink() const { return PropertyNode(kHardChildSerial); }

// ---------------------------------------------------------------------------
// TNodHard_Win

BRIXY_NOD_CLASS_DEFINE(TNodHard_Win, TNodHard)

void TNodHard_Win::Action(int action) {
  // The base goes first: on creation g_hard is set and the common properties are declared before
  // the children below are made.
  TNodHard::Action(action);
  switch (action) {
    case kActCreate: {
      const THardwareHeader& header = StationHardwareHeader();
      THard* hard = Hard();
      flash_ = DeclareFlashDisk(this, kHardChildFlashDisk, "FlashDisk",
                                uint16_t(header.SectorCount), header.SectorSize,
                                hard != nullptr ? hard->GetParamDir() : std::string(),
                                FlashStoreClass());
      // The board host sends the station's files to this store.
      if (auto* board = dynamic_cast<THard_RB417*>(hard); board != nullptr && flash_ != nullptr) {
        // Done on creation, as soon as the store exists. Another kind of host, or none, fails the
        // cast and is left alone.
        board->SetFlashStore(flash_);
      }
      KeepClassId(DeclareProperty(kHardChildTcpIp, ChildClass("TNodTCPIP", kClassIdTcpIp),
                                  kFlagsStored, 0),
                  kClassIdTcpIp);
      lan_ = NodCast<TNodNet>(
          DeclareProperty(kHardChildLan, TNodNetTCPEthernet::StaticClass(), kFlagsStored, 0));
      if (lan_ != nullptr) {
        CreateDefaultLanConnexions(lan_, kLanDefaultPresent, kLanDefaultEnabled);
        lan_->SetBoolean(true);
      }
      Props().Declare(*this);
      BuildSerialLink();
      AfterChildren();
      return;
    }
    case kActStop:
      // lan_ and flash_ point to children that the tree owns, so they are only forgotten here, not
      // deleted.
      lan_ = nullptr;
      return;
    case kActRelease:
      lan_ = nullptr;
      flash_ = nullptr;
      return;
    default:
      return;
  }
}

// COM1Std chooses what the serial link is: a written value rebuilds it.
const TPropTable<TNodHard_Win>& TNodHard_Win::Props() {
  using P = TProps<TNodHard_Win>;
  using T = TNodHard_Win;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kHardPropCom1Std, &TNodPropVirtualBoolean::StaticClass, kFlagsStored, 0},
              &T::serial_mode_)
          .WrittenBy([](T& n, int32_t, const TVODRecord& rec) {
            // The mode must change before the rebuild, which reads it to choose the link's class,
            // id, name and text.
            n.serial_mode_ = ValueAsBoolean(rec);
            n.BuildSerialLink();
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodHard_Win::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodHard::GetProperty(index, rec);
}

bool TNodHard_Win::SetProperty(int32_t index, const TVODRecord& rec) {
  // This table comes before the base's, where the same property is read-only; that is how a write
  // to COM1Std gets through.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodHard::SetProperty(index, rec);
}

// Brings the serial link in line with serial_mode_ and can be called again at any time: a link
// that already fits is kept, with its settings.
void TNodHard_Win::BuildSerialLink() {
  const std::string_view class_name = serial_mode_ ? "TNodNetCom" : "TNodNetKlBMaster";
  const int32_t class_id = serial_mode_ ? kClassIdNetCom : kClassIdNetKlBMaster;
  const TNodClass& wanted = ChildClass(class_name, class_id);
  const TNodName wanted_name = PropertyName(kHardChildSerial);
  if (TNod* link = SerialLink();
      link != nullptr &&
      (!link->IsA(wanted) || link->ClassID() != class_id || link->GetName().View() != wanted_name.View())) {
    DeleteChild(link);
  }
  if (SerialLink() != nullptr) return;
  TNod* link = DeclareProperty(kHardChildSerial, wanted, kFlagsStored, 0);
  if (link == nullptr) return;
  KeepClassId(link, class_id);
  if (link->PropertyNode(kNetPropLinkText) != nullptr) {
    link->SetChildText(kNetPropLinkText, serial_mode_ ? kSerialLinkText : kFieldBusLinkText);
  }
  if (link->IsA(TNodNet::StaticClass())) link->SetBoolean(!serial_mode_);
  // A link made after this node has left the built state has missed the start that went to its
  // siblings, so it is started here. During creation it waits for the common start.
  if (State() != kNodBuilt && State() != kNodNew && link->State() == kNodBuilt) {
    link->ApplyAction(kActStart);
  }
}

// ---------------------------------------------------------------------------
// TNodHardBrixIO

BRIXY_NOD_CLASS_DEFINE(TNodHardBrixIO, TNodHard_Win)

void TNodHardBrixIO::CreateProcess(TNod* root) {
  if (root == nullptr) return;
  // An old process node is deleted first, so a repeated call replaces it instead of adding a
  // second one.
  if (TNod* old = root->FirstChildOfClass(TNodProcess::StaticClass())) root->DeleteChild(old);
  TNod* process = root->DeclareNamedChild(4, TNodProcess::StaticClass(), kFlagsProcess,
                                          kProcessNodeName);
  // Started here only when the root is already past the built state; otherwise the node waits for
  // the root's own start.
  if (process != nullptr && root->State() > kNodBuilt && process->State() == kNodBuilt) {
    process->ApplyAction(kActStart);
  }
}

// ---------------------------------------------------------------------------
// TNodHardSystem

BRIXY_NOD_CLASS_DEFINE(TNodHardSystem, TNodPropVirtualString)

void TNodHardSystem::Action(int action) {
  TNodPropVirtualString::Action(action);
  if (action == kActCreate || action == kActStart) {
    // Clears only the settable bit and keeps the others. It runs after the base class, so flags
    // set there cannot bring the bit back.
    SetFlags(uint8_t(RawFlags() & ~kNodSettable));
  }
}

bool TNodHardSystem::GetValue(TVODRecord& rec) {
  // Shows "?" as long as no hardware node exists.
  MakeValueString(rec, g_hard != nullptr ? g_hard->PlatformText() : std::string("?"));
  return true;
}

bool TNodHardSystem::SetValue(const TVODRecord& /*rec*/) { return false; }

std::string TNodHardSystem::GetCaption() const { return FullPath().substr(0, kNodCaptionMax); }

// ---------------------------------------------------------------------------

int32_t GetHostNetworkParams(TNetworkParamsRecord& record) {
  THostNetParams params;
  THostError error;
  if (!HostNetworkParams(params, &error)) return error.Errno != 0 ? error.Errno : -1;
  record.HostName = params.HostName;
  // Emptied first, so a record used again does not collect servers from earlier calls.
  record.DnsServers.clear();
  // A dotted IPv4 address has at most 15 characters and fits whole; a longer text is cut at 16.
  for (const std::string& dns : params.DnsServers) record.DnsServers.push_back(dns.substr(0, 16));
  return 0;
}

void RegisterHardNodeClasses() { RegisterStandardNodeClass(TNodHardSystem::StaticClass()); }
