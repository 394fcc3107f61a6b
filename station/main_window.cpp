#include "station/main_window.h"

#include <algorithm>

#include "kernel/console/monitor.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/desktop_host.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_spawn.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/product_names.h"
#include "station/hard_node.h"
#include "station/load_fault_report.h"
#include "station/station_tree.h"
#include "station/subsystems.h"
#include "links/core/console_drivers.h"
#include "links/core/link_objects.h"
#include "links/core/link_runtime.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/system_node.h"

namespace {

// Releases the tick's busy flag however the tick ends.
class TBusyScope {
 public:
  explicit TBusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TBusyScope() { flag_ = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TMainFiche::TMainFiche(TMainWindowHost& host) : TWFormMain(host) {}

TMainFiche::~TMainFiche() {
  // Steps 4 (when still open) and 5, while DoStep still reaches this class.
  Destroy();
  FreeTree();
}

// ---- handlers -------------------------------------------------------------------

void TMainFiche::FormCreate() {
  if (auto* hard = dynamic_cast<THard_Win*>(Hard())) hard->LoadWindowPos(position_, kWindowKey);
}

void TMainFiche::FormShow() {
  if (Closed()) return;
  Step(0);
  FinishClose();
}

void TMainFiche::DoTimer() {
  if (busy_ || Closed()) return;
  TBusyScope busy(busy_);
  const uint8_t run = KernelTick();
  if (run != 1) {
    // No tree yet, or a restart cleared the run flag: rebuilt in this tick,
    // with no pass and no refresh.
    rebuild_ = true;
    Refresh();
    return;
  }
  if (Paused()) return;
  if (root_) root_->RunTasks();
  // This window's refresh step among the open windows'.
  if (IsOpen()) RefreshAllForms(2);
  // The delayed close of the refresh step.
  FinishClose();
}

bool TMainFiche::LanceIE() { return host_.OpenBrowser(WebAddress()); }

bool TMainFiche::HandleKey(int key) {
  if (key != kDesktopKeyCtrl + 'P') return false;
  host_.PrintForm(caption_);
  return true;
}

// ---- window steps ---------------------------------------------------------------

void TMainFiche::DoStep(int step) {
  switch (step) {
    case 0:
      FreeTree();
      rebuild_ = true;
      SetClosePending(false);
      return;
    case 1:
      caption_ = std::string(kProductName);
      version1_ = std::string(kProductVersion);
      version2_ = std::string(kProductBuildDate);
      http_port_ = ReadHttpPort();
      return;
    case 2:
      Refresh();
      if (!CloseAfterStep()) host_.RefreshMainForm();
      return;
    case 4:
      // Written while the tree (and with it the store that keeps the
      // configuration) still exists, and flushed so that it reaches it:
      // only this key, into Config.ini as it stands. A port that differs
      // from the one this build read was stored since (the file manager,
      // the console, FTP) and is the one the next start uses.
      if (THard* hard = Hard(); hard != nullptr && root_) {
        if (ClampPort(hard->IniReadInt(kComSection, kHttpPortKey, 0)) == http_port_) {
          hard->IniWriteInt(kComSection, kHttpPortKey, http_port_);
          hard->IniFlush();
        }
      }
      FreeTree();
      ClearKernelRunning();
      host_.FormsClosing();
      return;
    default:
      return;
  }
}

void TMainFiche::Refresh() {
  if (rebuild_) BuildTree();
  if (ClosePending() && !Closed() && Hard() != nullptr && !Hard()->StorageBusy()) Close();
}

void TMainFiche::BuildTree() {
  FreeTree();
  KernelReset();
  TNodRootPtr root = BuildStationTree();
  if (!root) return;  // tried again on the next refresh
  root_ = std::move(root);
  StartStationSubsystems(root_.get());
  // A damaged file found while loading is told now that the journal exists.
  ReportNewLoadFaults([this](std::string_view line) { host_.Report(line); });
  logo_shown_ = true;
  ++build_count_;
  // The store that holds the configuration exists only now, so the port
  // is read here rather than before the first build.
  http_port_ = ReadHttpPort();
  if (TNodHard* hard = HardNode(); hard != nullptr && http_port_ != 0) hard->SetHttpPort(http_port_);
  if (TNodHard* hard = HardNode()) storage_report_.Watch(hard->FlashStore());
  SetKernelRunning();
  rebuild_ = false;
  // A restart asked for through the tree is done with.
  CancelStationRestart();
}

void TMainFiche::FreeTree() {
  if (!root_) return;
  // The journal's last events first: the flash store stops before the
  // journal would, when the tree is freed.
  if (TNodJrnl* journal = TNodJrnl::Instance()) journal->SaveAtStop();
  if (TNodHard* hard = HardNode(); hard != nullptr && hard->FlashStore() != nullptr) {
    TNodFlashDisk* store = hard->FlashStore();
    image_save_failed_ = !store->FlushImage();
    if (image_save_failed_) {
      host_.Report("the flash image could not be saved: " + store->LastSaveError());
    }
  }
  StopStationSubsystems();
  root_.reset();
  LinkDrainDeferred();
}

// ---- the window's own operations ------------------------------------------------------

bool TMainFiche::IsOnline() const {
  const TNodHard* hard = HardNode();
  if (hard == nullptr) return false;
  for (TNod* net = hard->FirstChild(); net != nullptr; net = net->NextSibling()) {
    if (NodCast<TNodNetIP>(net) == nullptr) continue;
    for (TNod* node = net->FirstChild(); node != nullptr; node = node->NextSibling()) {
      auto* cnx = NodCast<TNodConnexion>(node);
      if (cnx == nullptr || cnx->Session() == nullptr) continue;
      // A server's listening channel holds its protocol instance for as
      // long as it listens, which its own test takes for busy: only the
      // connections it accepted (its agents) and client channels count.
      const uint8_t mode = cnx->Record().ConnectionMode;
      const bool server = mode >= kCnxModeMultiServer && mode <= kCnxModeServerAgent;
      for (TCv* cv = cnx->Session()->Cv(); cv != nullptr; cv = cv->NextCv()) {
        if (server && !cv->IsAgent()) continue;
        if (!cv->IsIdle()) return true;
      }
    }
  }
  return false;
}

bool TMainFiche::BeforeClose() {
  if (auto* hard = dynamic_cast<THard_Win*>(Hard())) hard->SaveWindowPos(position_, kWindowKey);
  return root_ && root_->SaveStructure();
}

std::string TMainFiche::WebAddress() const {
  const TNodHard* hard = HardNode();
  return LocalWebAddress(hard != nullptr ? hard->HttpServerPort() : 0);
}

std::string TMainFiche::WebAddressNote() const {
  const TNodHard* hard = HardNode();
  const TComResult fault = hard != nullptr ? hard->HttpServerFault() : kComOk;
  if (fault == kComOk) return {};
  return " (not listening: " + std::string(ComStatusText(ComCode(fault))) + "; trying again)";
}

std::string TMainFiche::WebAddressLine() const {
  const TNodHard* hard = HardNode();
  if (hard == nullptr || !hard->HttpServerOn() || hard->HttpServerListening()) return WebAddress();
  // Not listening and no failure known (a first try or a retry under way):
  // nothing new to say.
  const TComResult fault = hard->HttpServerFault();
  if (fault == kComOk || fault == kComWait) return {};
  return WebAddress() + WebAddressNote();
}

uint16_t TMainFiche::ClampPort(int32_t value) {
  return uint16_t(std::clamp<int32_t>(value, 0, 65535));
}

uint16_t TMainFiche::ReadHttpPort() {
  THard* hard = Hard();
  return hard != nullptr ? ClampPort(hard->IniReadInt(kComSection, kHttpPortKey, 0)) : 0;
}
