// TNodSystem: child 2 "System" of the root. It gathers what describes and
// runs the station itself rather than its application: the station texts,
// the language, the software version and serial number, and as fixed
// children the hardware node's system part, the execution statistics, the
// memory and storage figures, the structure file, the clock, the users, the
// preferences, the web sessions, the configuration node, the attribute sets
// and the resource models.
//
// The station texts and the language are process-wide (station_texts.h,
// dictionary.h); the node serves them as virtual properties. The e-mail
// password is write-only: its property reads as an empty text except while
// the structure file is written, so it survives a restart without ever
// being shown.
//
// Children whose classes belong to later subsystems (users, sessions,
// attribute sets, resource models, the hardware system node) are made with
// the class registered for them (standard_classes.h), a plain folder until
// then.
//
// Restarts asked for through the tree wait for storage to be idle
// (RequestStationRestart), so that a structure file being written is never
// cut short by the rebuild.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tree/core/node.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

// Property indexes of the System node.
enum : int32_t {
  kSysPropId = 1,
  kSysPropKind = 2,
  kSysPropVersion = 3,
  kSysPropIdentity = 4,
  kSysPropLabel = 5,
  kSysPropURL = 6,
  kSysPropMail = 7,
  kSysPropMailPassword = 8,
  kSysPropLanguage = 9,
  kSysPropAutoLanguage = 10,
  kSysPropWink = 11,
  kSysPropHelpLink = 12,
  kSysChildHard = 13,
  kSysChildExec = 14,
  kSysChildMemory = 15,
  kSysChildStructure = 16,
  kSysChildClock = 17,
  kSysChildUser = 18,
  kSysChildPref = 19,
  kSysChildSession = 20,
  kSysChildConfig = 21,
  kSysChildAttribute = 22,
  kSysChildRModel = 23,
  kSysPropRootPath = 24,
  kSysPropOnPremises = 25,
  kSysPropHostingRootDir = 26,
  kSysPropSoftwareVersion = 27,
};

// The hardware modes the "Wink" property switches between.
inline constexpr uint8_t kHardModeWinkOn = 6;
inline constexpr uint8_t kHardModeWinkOff = 5;

// "brixy-Data-PC v10.2.3 14/09/2023": product name, version and build date.
std::string ProductVersionText();

// ---- The station's own hardware ------------------------------------------

// What the hardware header says of the station: serial number, platform
// code and version word. The layer that keeps the header installs the
// source; without one all three are 0 (shown as "#####-#####", "?" and an
// empty version).
struct TStationHardware {
  uint32_t Serial = 0;
  uint32_t Platform = 0;
  uint32_t VersionWord = 0;
};
using TStationHardwareSource = std::function<TStationHardware()>;
void SetStationHardwareSource(TStationHardwareSource source);
TStationHardware CurrentStationHardware();

// ---- Restarts ----------------------------------------------------------------

// A restart asked for through the tree (the execution node's "Reset", the
// maintenance page). It is carried out by RunPendingStationRestart once
// THard::StorageBusy answers false (or after kRestartMaxWaitSecs of waiting,
// since stopping the store finishes its writes anyway): THard::Restart, or
// with reboot_host THard::RebootHost(5) followed by ClearKernelRunning. The
// execution node calls it on every pass while a restart is pending; the
// runtime may call it too and may read StationRestartRequested to hold a
// stop until storage is idle.
inline constexpr int32_t kRestartMaxWaitSecs = 60;
inline constexpr uint8_t kRebootHostMode = 5;
void RequestStationRestart(bool reboot_host);
bool StationRestartRequested();
// True when it carried the restart out (the request is then cleared).
bool RunPendingStationRestart();
// Drops a pending request (tests, and the runtime once it rebuilt the tree).
void CancelStationRestart();

// ---- Secret text property --------------------------------------------------

// A virtual text property whose value is never read out: it reads as an
// empty text except while the root writes the structure file. It reports
// the class id of TNodPropVirtualString, so files keep their shape.
class TNodPropSecretString : public TNodPropVirtualString {
  BRIXY_NOD_CLASS(TNodPropSecretString)

 public:
  bool GetValue(TVODRecord& rec) override;
  uint32_t ValueSize() override { return 0; }

 protected:
  TNodPropSecretString() = default;
};

// ---- The System node ---------------------------------------------------------

class TNodSystem : public TNodProperty {
  BRIXY_NOD_CLASS(TNodSystem)

 public:
  // Value type String, class id 80, icon 281218, label "System".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The product version text.
  bool GetValue(TVODRecord& rec) override;
  int8_t ViewLevel() const override { return 3; }

  // Result of the last structure file uploaded on the maintenance page.
  uint8_t StructureCheckState() const { return structure_check_; }
  void SetStructureCheckState(uint8_t state) { structure_check_ = state; }
  // The maintenance page's "reboot the host too" choice.
  bool HostRebootChoice() const { return host_reboot_ != 0; }
  void SetHostRebootChoice(bool on) { host_reboot_ = on ? 1 : 0; }

 protected:
  TNodSystem() = default;

 private:
  void ClearReferences();

  uint8_t structure_check_ = 0;
  uint8_t host_reboot_ = 0;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodSystem>& Props();
};

// Announces property index of node (the node itself when it is missing).
void AnnounceProperty(TNod* node, int32_t index);

// The System node of the running tree, nil when there is none.
TNodSystem* SystemNode();
// Its resource-model folder (child "RModel"), nil when there is none.
TNod* ResourceModelFolder();
