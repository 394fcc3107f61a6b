#include "tree/system/system_node.h"

#include "kernel/host/hard.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_children.h"
#include "tree/system/system_ids.h"

namespace {

TNodSystem* g_system = nullptr;
TNod* g_resource_models = nullptr;
TStationHardwareSource g_hardware_source;

// A pending restart: whether one is asked for, with a host reboot, and the
// uptime at which it was asked.
struct TRestartRequest {
  bool pending = false;
  bool reboot_host = false;
  int32_t asked_at = 0;
};
TRestartRequest g_restart;

constexpr uint8_t kFlagsShown = 151;   // readable, not settable
constexpr uint8_t kFlagsStored = 183;  // readable and settable, saved
constexpr uint8_t kFlagsHidden = 135;  // neither read nor written generically

// Properties given view level 1, so that users of level 1 see them.
constexpr int32_t kLevelOneProperties[] = {
    kSysPropId,         kSysPropKind,          kSysPropVersion,         kSysPropIdentity,
    kSysPropLabel,      kSysPropURL,           kSysPropLanguage,        kSysPropAutoLanguage,
    kSysChildAttribute, kSysPropRootPath,      kSysPropOnPremises,      kSysPropHostingRootDir,
    kSysPropSoftwareVersion, kSysChildClock,
};

// Never a null pointer, even for an empty text.
void MakeText(TVODRecord& rec, std::string_view text) {
  MakeValueString(rec, text.empty() ? std::string_view("") : text);
}

}  // namespace

std::string ProductVersionText() {
  std::string text(kProductName);
  text += ' ';
  text += kProductVersion;
  text += ' ';
  text += kProductBuildDate;
  return text;
}

// ---------------------------------------------------------------------------
// Hardware identity

void SetStationHardwareSource(TStationHardwareSource source) {
  g_hardware_source = std::move(source);
}

TStationHardware CurrentStationHardware() {
  return g_hardware_source ? g_hardware_source() : TStationHardware{};
}

// ---------------------------------------------------------------------------
// Restarts

void RequestStationRestart(bool reboot_host) {
  if (!g_restart.pending) g_restart.asked_at = UptimeSecs();
  g_restart.pending = true;
  g_restart.reboot_host = g_restart.reboot_host || reboot_host;
  // The execution node carries it out on the following passes.
  if (g_system != nullptr) {
    if (TNod* exec = g_system->PropertyNode(kSysChildExec)) exec->SetScheduled(true);
  }
}

bool StationRestartRequested() { return g_restart.pending; }

void CancelStationRestart() { g_restart = TRestartRequest{}; }

bool RunPendingStationRestart() {
  if (!g_restart.pending) return false;
  THard* hard = Hard();
  // A structure file or the flash image still being written would be cut
  // short by the rebuild: wait for storage, within reason.
  const bool waited_enough = UptimeSecs() - g_restart.asked_at >= kRestartMaxWaitSecs;
  if (hard != nullptr && hard->StorageBusy() && !waited_enough) return false;
  const bool reboot = g_restart.reboot_host;
  g_restart = TRestartRequest{};
  if (hard == nullptr) {
    ClearKernelRunning();
  } else if (reboot) {
    hard->RebootHost(kRebootHostMode);
    ClearKernelRunning();
  } else {
    hard->Restart();
  }
  return true;
}

// ---------------------------------------------------------------------------
// TNodPropSecretString

BRIXY_NOD_CLASS_DEFINE(TNodPropSecretString, TNodPropVirtualString)

bool TNodPropSecretString::GetValue(TVODRecord& rec) {
  // Only the structure file may carry the secret (so it survives a restart).
  if (Root() != nullptr && Root()->Saving()) return TNodPropVirtualString::GetValue(rec);
  MakeValueString(rec, "");
  return true;
}

// ---------------------------------------------------------------------------
// TNodSystem

BRIXY_NOD_CLASS_DEFINE(TNodSystem, TNodProperty)

void TNodSystem::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdSystem, kIconSystem, kTextSystem);
}

TNodSystem* SystemNode() { return g_system; }
TNod* ResourceModelFolder() { return g_resource_models; }

void TNodSystem::ClearReferences() {
  if (g_system == this) {
    g_system = nullptr;
    g_resource_models = nullptr;
  }
}

void AnnounceProperty(TNod* node, int32_t index) {
  if (TNod* prop = node->PropertyNode(index)) {
    prop->NotifyChange();
  } else {
    node->NotifyChange();
  }
}

void TNodSystem::Action(int action) {
  TNodProperty::Action(action);
  switch (action) {
    case kActCreate: {
      g_system = this;
      structure_check_ = 0;
      InstallStationTextsResetHook();
      Root()->SetStationURL(StationTexts().URL());

      const TNodClass& vstring = TNodPropVirtualString::StaticClass();
      const TNodClass& vsmall = TNodPropVirtualSmall::StaticClass();
      const TNodClass& vbool = TNodPropVirtualBoolean::StaticClass();
      DeclareProperty(kSysPropId, vstring, kFlagsShown, kTextSysId);
      DeclareProperty(kSysPropKind, vstring, kFlagsShown, kTextPropKind);
      DeclareProperty(kSysPropVersion, vstring, kFlagsShown, kTextSysVersion);
      DeclareProperty(kSysPropIdentity, vstring, kFlagsStored, kTextPropIdentity);
      DeclareProperty(kSysPropLabel, vstring, kFlagsStored, kTextSysLabel);
      DeclareProperty(kSysPropURL, vstring, kFlagsStored, kTextSysURL);
      DeclareProperty(kSysPropMail, vstring, kFlagsStored, kTextSysMail);
      DeclareProperty(kSysPropMailPassword, TNodPropSecretString::StaticClass(), kFlagsStored,
                      kTextSysMailPassword);
      DeclareProperty(kSysPropLanguage, vsmall, kFlagsStored, kTextSysLanguage);
      DeclareProperty(kSysPropAutoLanguage, vbool, kFlagsStored, kTextSysAutoLanguage);
      DeclareProperty(kSysPropWink, vbool, kFlagsStored, kTextSysWink);
      DeclareProperty(kSysPropHelpLink, vstring, kFlagsStored, kTextSysHelpLink);
      DeclareProperty(kSysPropRootPath, vstring, kFlagsStored, kTextSysRootPath);
      DeclareProperty(kSysPropOnPremises, vbool, kFlagsStored, kTextSysOnPremises);
      DeclareProperty(kSysPropHostingRootDir, vstring, kFlagsStored, kTextSysHostingRootDir);
      DeclareProperty(kSysPropSoftwareVersion, vstring, kFlagsShown, kTextSysSoftwareVersion);

      DeclareProperty(kSysChildHard, StandardNodeClass("TNodHardSystem", 0), kFlagsShown,
                      kTextSysHard);
      DeclareProperty(kSysChildExec, TNodSystemExec::StaticClass(), kFlagsShown, kTextSysExec);
      DeclareProperty(kSysChildMemory, TNodSystemMemory::StaticClass(), kFlagsShown,
                      kTextSysMemory);
      DeclareProperty(kSysChildStructure, TNodSystemStructure::StaticClass(), kFlagsStored,
                      kTextSysStructure);
      DeclareProperty(kSysChildClock, TNodSystemClock::StaticClass(), kFlagsStored,
                      kTextSysClock);
      DeclareProperty(kSysChildUser, StandardNodeClass("TNodFolderUser", 9), kFlagsStored,
                      kTextPropUser);
      DeclareProperty(kSysChildPref, TNodSystemPreferences::StaticClass(), kFlagsStored,
                      kTextSysPref);
      DeclareProperty(kSysChildSession, StandardNodeClass("TNodSessionFolder", 557), kFlagsShown,
                      kTextSysSession);
      DeclareProperty(kSysChildConfig, TNodConfig::StaticClass(), kFlagsHidden, kTextSysConfig);
      DeclareProperty(kSysChildAttribute, StandardNodeClass("TNodAttribFolderSet", 0),
                      kFlagsStored, kTextPropAttribute);
      g_resource_models = DeclareProperty(
          kSysChildRModel, StandardNodeClass("TNodFolderRessModel", 0), kFlagsStored,
          kTextSysRModel);

      for (int32_t index : kLevelOneProperties) {
        if (TNod* prop = PropertyNode(index)) prop->SetViewLevel(1);
      }
      break;
    }
    case kActStart:
      // The node's value (the product version) is neither saved nor written.
      SetFlags(uint8_t(RawFlags() & ~kNodSettable));
      SetLanguage(CurrentLanguage());
      // Resource models are started but never run.
      if (g_system == this && g_resource_models != nullptr) {
        g_resource_models->ApplyAction(kActDelegate);
      }
      break;
    case kActStop:
    case kActRelease:
      ClearReferences();
      break;
    default:
      break;
  }
}

bool TNodSystem::GetValue(TVODRecord& rec) {
  MakeText(rec, ProductVersionText());
  return true;
}

bool TNodSystem::GetProperty(int32_t index, TVODRecord& rec) {
  const TStationTexts& texts = StationTexts();
  switch (index) {
    case kSysPropId:
      MakeText(rec, SerialToText(CurrentStationHardware().Serial));
      return true;
    case kSysPropKind:
      MakeText(rec, PlatformName(CurrentStationHardware().Platform));
      return true;
    case kSysPropVersion: {
      const TStationHardware hw = CurrentStationHardware();
      MakeText(rec, VersionWordText(hw.Platform, hw.VersionWord));
      return true;
    }
    case kSysPropIdentity: MakeText(rec, texts.Identity()); return true;
    case kSysPropLabel: MakeText(rec, texts.Label()); return true;
    case kSysPropURL: MakeText(rec, texts.URL()); return true;
    case kSysPropMail: MakeText(rec, texts.Mail()); return true;
    case kSysPropMailPassword:
      // Write-only: only the structure file gets it.
      MakeText(rec, Root()->Saving() ? std::string_view(texts.MailPassword())
                                     : std::string_view(""));
      return true;
    case kSysPropLanguage: MakeValueSmall(rec, int8_t(CurrentLanguage())); return true;
    case kSysPropAutoLanguage: MakeValueBoolean(rec, texts.AutoLanguage()); return true;
    case kSysPropWink:
      MakeValueBoolean(rec, Hard() != nullptr && Hard()->Mode() == kHardModeWinkOn);
      return true;
    case kSysPropHelpLink: MakeText(rec, texts.HelpLink()); return true;
    case kSysPropRootPath: MakeText(rec, texts.RootPath()); return true;
    case kSysPropOnPremises: MakeValueBoolean(rec, texts.OnPremisesEnabled()); return true;
    case kSysPropHostingRootDir: MakeText(rec, texts.HostingRootDir()); return true;
    case kSysPropSoftwareVersion: MakeText(rec, ProductVersionText()); return true;
    default:
      return TNodProperty::GetProperty(index, rec);
  }
}

bool TNodSystem::SetProperty(int32_t index, const TVODRecord& rec) {
  TStationTexts& texts = StationTexts();
  bool changed = false;
  switch (index) {
    case kSysPropIdentity: changed = texts.SetIdentity(ValueAsText(rec)); break;
    case kSysPropLabel: changed = texts.SetLabel(ValueAsText(rec)); break;
    case kSysPropURL:
      changed = texts.SetURL(ValueAsText(rec));
      if (changed) Root()->SetStationURL(texts.URL());
      break;
    case kSysPropMail: changed = texts.SetMail(ValueAsText(rec)); break;
    case kSysPropMailPassword: changed = texts.SetMailPassword(ValueAsText(rec)); break;
    case kSysPropLanguage: changed = SetLanguage(ValueAsSmall(rec)); break;
    case kSysPropAutoLanguage: changed = texts.SetAutoLanguage(ValueAsBoolean(rec)); break;
    case kSysPropWink: {
      THard* hard = Hard();
      if (hard == nullptr) return false;
      const bool on = ValueAsBoolean(rec);
      if (on != (hard->Mode() == kHardModeWinkOn)) {
        hard->SetMode(on ? kHardModeWinkOn : kHardModeWinkOff);
        changed = true;
      }
      break;
    }
    case kSysPropHelpLink: changed = texts.SetHelpLink(ValueAsText(rec)); break;
    case kSysPropRootPath: changed = texts.SetRootPath(ValueAsText(rec)); break;
    case kSysPropOnPremises: changed = texts.SetOnPremisesEnabled(ValueAsBoolean(rec)); break;
    case kSysPropHostingRootDir: changed = texts.SetHostingRootDir(ValueAsText(rec)); break;
    default:
      return TNodProperty::SetProperty(index, rec);
  }
  if (changed) AnnounceProperty(this, index);
  return true;
}
