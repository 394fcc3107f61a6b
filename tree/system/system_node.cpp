/*
 * Serves the station's own data as one node of the tree and carries out restarts asked for through
 * it. Reads and writes by index go to the row table in Props first, and an index it does not serve
 * falls through to TNodProperty. The pointers behind SystemNode and ResourceModelFolder are set on
 * kActCreate and dropped on stop or release, so callers must expect null outside that span. A
 * restart is one shared record: RequestStationRestart fills it, and RunPendingStationRestart,
 * called again on later passes, empties it when it acts.
 */
#include "tree/system/system_node.h"

#include "kernel/host/hard.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_children.h"
#include "tree/system/system_ids.h"
#include "tree/values/typed_props.h"

namespace {

TNodSystem* g_system = nullptr;
TNod* g_resource_models = nullptr;
// Empty until a source is installed. CurrentStationHardware tests for that first, because calling
// an empty std::function throws.
TStationHardwareSource g_hardware_source;

// A pending restart: whether one is asked for, with a host reboot, and the
// uptime at which it was asked.
struct TRestartRequest {
  bool pending = false;
  bool reboot_host = false;
  // Belongs to the first request of a series; repeated requests leave it alone.
  int32_t asked_at = 0;
};
TRestartRequest g_restart;

constexpr uint8_t kFlagsShown = kPropFlagsShown;    // readable, not settable

// Properties given view level 1, so that users of level 1 see them.
constexpr int32_t kLevelOneProperties[] = {
    kSysPropId,         kSysPropKind,          kSysPropVersion,         kSysPropIdentity,
    kSysPropLabel,      kSysPropURL,           kSysPropLanguage,        kSysPropAutoLanguage,
    kSysChildAttribute, kSysPropRootPath,      kSysPropOnPremises,      kSysPropHostingRootDir,
    kSysPropSoftwareVersion, kSysChildClock,
};

// Never a null pointer, even for an empty text.
void MakeText(TVODRecord& rec, std::string_view text) {
  // A default-made string_view has a null data pointer, so an empty text is replaced by a literal
  // whose pointer is valid.
  MakeValueString(rec, text.empty() ? std::string_view("") : text);
}

// The station texts: read from and written to TStationTexts; a write that
// changed the text announces the property.
template <const std::string& (TStationTexts::*Read)() const>
bool ReadStationText(TNodSystem&, TVODRecord& rec) {
  MakeText(rec, (StationTexts().*Read)());
  return true;
}

// The setter is a template argument, so each instance is a plain function without state that a
// constexpr row can hold. The setter's answer only decides on the announcement: writing the text
// already kept notifies nobody, yet the write still returns true.
template <bool (TStationTexts::*Write)(std::string_view)>
bool WriteStationText(TNodSystem& node, int32_t index, const TVODRecord& rec) {
  if ((StationTexts().*Write)(ValueAsText(rec))) AnnounceProperty(&node, index);
  return true;
}

template <bool (TStationTexts::*Read)() const>
bool ReadStationSwitch(TNodSystem&, TVODRecord& rec) {
  MakeValueBoolean(rec, (StationTexts().*Read)());
  return true;
}

template <bool (TStationTexts::*Write)(bool)>
bool WriteStationSwitch(TNodSystem& node, int32_t index, const TVODRecord& rec) {
  if ((StationTexts().*Write)(ValueAsBoolean(rec))) AnnounceProperty(&node, index);
  return true;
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
  // Replaces any earlier source. Passing an empty function takes the source away, and the readings
  // go back to zeros.
  g_hardware_source = std::move(source);
}

TStationHardware CurrentStationHardware() {
  // Asked anew on each call and not kept, so a source installed after the tree was built shows at
  // the next read.
  return g_hardware_source ? g_hardware_source() : TStationHardware{};
}

// ---------------------------------------------------------------------------
// Restarts

void RequestStationRestart(bool reboot_host) {
  // The wait is counted from the first request. Asked at uptime 100 and again at 150, it still
  // runs from 100, so repeated requests cannot put the restart off for ever.
  if (!g_restart.pending) g_restart.asked_at = UptimeSecs();
  g_restart.pending = true;
  // Once asked for, the host reboot stays: a plain restart requested afterwards does not take it
  // back.
  g_restart.reboot_host = g_restart.reboot_host || reboot_host;
  // The execution node carries it out on the following passes.
  if (g_system != nullptr) {
    // Without a System node or its execution child nothing is scheduled, but the request stays
    // pending for whoever calls RunPendingStationRestart.
    if (TNod* exec = g_system->PropertyNode(kSysChildExec)) exec->SetScheduled(true);
  }
}

bool StationRestartRequested() { return g_restart.pending; }

// Resets the whole record and not just the pending mark; otherwise an old reboot_host would be
// merged into the next request.
void CancelStationRestart() { g_restart = TRestartRequest{}; }

bool RunPendingStationRestart() {
  if (!g_restart.pending) return false;
  THard* hard = Hard();
  // A structure file or the flash image still being written would be cut
  // short by the rebuild: wait for storage, within reason.
  const bool waited_enough = UptimeSecs() - g_restart.asked_at >= kRestartMaxWaitSecs;
  // Answering false leaves the request in place for the next call. With busy storage and a request
  // made at uptime 100, calls at 159 still wait, and a call at 160 goes ahead because 60 seconds
  // have passed. Without a hardware object there is no storage to wait for.
  if (hard != nullptr && hard->StorageBusy() && !waited_enough) return false;
  // The choice is copied and the request cleared before acting, so a request made while the
  // restart runs is a new one and is not wiped afterwards.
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
  // Also taken when the node has no root, so the default is to hide the text. The read itself
  // succeeds. The reader of this property in TNodSystem::Props applies the Saving rule too,
  // because System's GetProperty can reach it without passing through this class.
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

// Only the node that is registered may clear the pointers. If a newer System node has taken its
// place, the late release of the older one must leave them alone. A second call does nothing,
// since g_system no longer equals this.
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
      // Set before the children are declared, so code that runs while they are created already
      // finds this node through SystemNode.
      g_system = this;
      structure_check_ = 0;
      InstallStationTextsResetHook();
      // The texts outlive a tree, so a new root has to be given the URL that is already in force.
      Root()->SetStationURL(StationTexts().URL());

      // Declared ahead of the children, which fixes the order of the child list: indexes 24 to 27
      // come before 13 to 23.
      Props().Declare(*this);

      // The children: classes found by name are declared by hand.
      DeclareProperty(kSysChildHard, StandardNodeClass("TNodHardSystem", 0), kFlagsShown,
                      kTextSysHard);
      DeclareProperty(kSysChildExec, TNodSystemExec::StaticClass(), kFlagsShown, kTextSysExec);
      DeclareProperty(kSysChildMemory, TNodSystemMemory::StaticClass(), kFlagsShown,
                      kTextSysMemory);
      DeclareProperty(kSysChildStructure, TNodSystemStructure::StaticClass(), kPropFlagsStored,
                      kTextSysStructure);
      DeclareProperty(kSysChildClock, TNodSystemClock::StaticClass(), kPropFlagsStored,
                      kTextSysClock);
      DeclareProperty(kSysChildUser, StandardNodeClass("TNodFolderUser", 9), kPropFlagsStored,
                      kTextPropUser);
      DeclareProperty(kSysChildPref, TNodSystemPreferences::StaticClass(), kPropFlagsStored,
                      kTextSysPref);
      DeclareProperty(kSysChildSession, StandardNodeClass("TNodSessionFolder", 557), kFlagsShown,
                      kTextSysSession);
      DeclareProperty(kSysChildConfig, TNodConfig::StaticClass(), kPropFlagsHidden, kTextSysConfig);
      DeclareProperty(kSysChildAttribute, StandardNodeClass("TNodAttribFolderSet", 0),
                      kPropFlagsStored, kTextPropAttribute);
      // Kept because the start action treats this folder differently from its siblings, and
      // because ResourceModelFolder hands it out.
      g_resource_models = DeclareProperty(
          kSysChildRModel, StandardNodeClass("TNodFolderRessModel", 0), kPropFlagsStored,
          kTextSysRModel);

      // Has to follow the declarations above, as PropertyNode finds only what has been declared.
      // An index without a node is skipped.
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
        // The check on g_system keeps a node that is no longer the registered one from acting on a
        // folder that belongs to another tree.
        g_resource_models->ApplyAction(kActDelegate);
      }
      break;
    case kActStop:
    case kActRelease:
      // Stop and release both end here, so a tree that was created but never started also drops
      // its references.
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

const TPropTable<TNodSystem>& TNodSystem::Props() {
  using P = TProps<TNodSystem>;
  using T = TNodSystem;
  using S = TStationTexts;
  using namespace virtual_prop_classes;
  // Each row joins a property's index, class, flags and text with its reader and, where it can be
  // written, its writer. The lambdas capture nothing and get the node as an argument, so a single
  // table serves all instances. Row order is also the order in which the properties are declared.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kSysPropId, kVString, kFlagsShown, kTextSysId},
                  [](T&, TVODRecord& rec) {
                    MakeText(rec, SerialToText(CurrentStationHardware().Serial));
                    return true;
                  }),
      P::Computed({kSysPropKind, kVString, kFlagsShown, kTextPropKind},
                  [](T&, TVODRecord& rec) {
                    MakeText(rec, PlatformName(CurrentStationHardware().Platform));
                    return true;
                  }),
      P::Computed({kSysPropVersion, kVString, kFlagsShown, kTextSysVersion},
                  [](T&, TVODRecord& rec) {
                    // Read once, so that the platform and the version word come from the same
                    // answer of the source.
                    const TStationHardware hw = CurrentStationHardware();
                    MakeText(rec, VersionWordText(hw.Platform, hw.VersionWord));
                    return true;
                  }),
      P::Computed({kSysPropIdentity, kVString, kPropFlagsStored, kTextPropIdentity},
                  ReadStationText<&S::Identity>, WriteStationText<&S::SetIdentity>),
      P::Computed({kSysPropLabel, kVString, kPropFlagsStored, kTextSysLabel},
                  ReadStationText<&S::Label>, WriteStationText<&S::SetLabel>),
      P::Computed({kSysPropURL, kVString, kPropFlagsStored, kTextSysURL}, ReadStationText<&S::URL>,
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    TStationTexts& texts = StationTexts();
                    if (texts.SetURL(ValueAsText(rec))) {
                      // The root holds the URL too and must follow the change. It is updated
                      // before the announcement, so a subscriber that reads the root already sees
                      // the new one.
                      n.Root()->SetStationURL(texts.URL());
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
      P::Computed({kSysPropMail, kVString, kPropFlagsStored, kTextSysMail},
                  ReadStationText<&S::Mail>, WriteStationText<&S::SetMail>),
      P::Computed({kSysPropMailPassword, &TNodPropSecretString::StaticClass, kPropFlagsStored,
                   kTextSysMailPassword},
                  [](T& n, TVODRecord& rec) {
                    // Write-only: only the structure file gets it.
                    MakeText(rec, n.Root()->Saving()
                                      ? std::string_view(StationTexts().MailPassword())
                                      : std::string_view(""));
                    return true;
                  },
                  WriteStationText<&S::SetMailPassword>),
      P::Computed({kSysPropLanguage, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored,
                   kTextSysLanguage},
                  [](T&, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(CurrentLanguage()));
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    if (SetLanguage(ValueAsSmall(rec))) AnnounceProperty(&n, index);
                    return true;
                  }),
      P::Computed({kSysPropAutoLanguage, kVBool, kPropFlagsStored, kTextSysAutoLanguage},
                  ReadStationSwitch<&S::AutoLanguage>, WriteStationSwitch<&S::SetAutoLanguage>),
      P::Computed({kSysPropWink, kVBool, kPropFlagsStored, kTextSysWink},
                  [](T&, TVODRecord& rec) {
                    // Modes other than kHardModeWinkOn read as off, and so does a station without
                    // hardware.
                    MakeValueBoolean(rec, Hard() != nullptr && Hard()->Mode() == kHardModeWinkOn);
                    return true;
                  },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    THard* hard = Hard();
                    // Nothing could take the mode, so the write is reported as failed.
                    if (hard == nullptr) return false;
                    const bool on = ValueAsBoolean(rec);
                    // Compares on with off, not mode with mode. Writing off while the hardware is
                    // in some third mode therefore changes nothing, and that mode is not
                    // overwritten by kHardModeWinkOff.
                    if (on != (hard->Mode() == kHardModeWinkOn)) {
                      hard->SetMode(on ? kHardModeWinkOn : kHardModeWinkOff);
                      AnnounceProperty(&n, index);
                    }
                    return true;
                  }),
      P::Computed({kSysPropHelpLink, kVString, kPropFlagsStored, kTextSysHelpLink},
                  ReadStationText<&S::HelpLink>, WriteStationText<&S::SetHelpLink>),
      P::Computed({kSysPropRootPath, kVString, kPropFlagsStored, kTextSysRootPath},
                  ReadStationText<&S::RootPath>, WriteStationText<&S::SetRootPath>),
      P::Computed({kSysPropOnPremises, kVBool, kPropFlagsStored, kTextSysOnPremises},
                  ReadStationSwitch<&S::OnPremisesEnabled>,
                  WriteStationSwitch<&S::SetOnPremisesEnabled>),
      P::Computed({kSysPropHostingRootDir, kVString, kPropFlagsStored, kTextSysHostingRootDir},
                  ReadStationText<&S::HostingRootDir>, WriteStationText<&S::SetHostingRootDir>),
      P::Computed({kSysPropSoftwareVersion, kVString, kFlagsShown, kTextSysSoftwareVersion},
                  [](T&, TVODRecord& rec) {
                    MakeText(rec, ProductVersionText());
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodSystem::GetProperty(int32_t index, TVODRecord& rec) {
  // Get answers with a value only for an index that has a row; the others are left to the base
  // class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodProperty::GetProperty(index, rec);
}

bool TNodSystem::SetProperty(int32_t index, const TVODRecord& rec) {
  // A row's answer is final even when it is false. A Wink write without hardware, for example,
  // fails here and is not tried again by the base class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodProperty::SetProperty(index, rec);
}
