// TNodRessAdmin (class id 169, "Administration de l'UTL"): runs the
// administration commands on this station. A command comes from the input
// pins (CmdScript, then a rising Start), from the two buttons of the page
// (an administrator's tokened post), or from the data centre, which plans
// it on the resource's reflection TNodPTC_Admin (admin_exchange.h); the
// same reflection carries every file to and from the centre.
//
// A command is a script of step codes (admin_texts.h). The cycle runs at
// most one step per scheduler pass; waiting steps (11 download, 30 upload,
// 34 flash idle, 35 file stored, 36 settings saved) stay until their
// condition holds. Every stage is reported in RunID and, for codes below
// 200 or when the command's track flag is set, in the journal; the command
// ends through success (38), an error (Fail), an abort (40) or an
// unsupported code (41), each of which ends in Finish.
//
// What the station keeps safe whatever the command asks:
//   - file names stay bare names of the flash store (no "/", "\" or "..");
//     node paths are looked up under the station's tree only;
//   - an application file is stored, never made the program or started:
//     the package installs the program on this host, so activating it
//     answers "Commande non supportée";
//   - flash cleaning never deletes the active settings, the application
//     file or "Config.ini";
//   - a download is capped at 52,428,800 bytes and 1,800 s.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ress_base.h"
#include "services/admin/admin_exchange.h"
#include "services/admin/admin_texts.h"
#include "tree/core/prop_table.h"

class TNodFlashDisk;
class TVZ4;

inline constexpr int32_t kClassIdRessAdmin = 169;

enum : int32_t {
  kAdminPropCmdScript = 35,
  kAdminPropURLSrc = 36,
  kAdminPropURLDest = 37,
  kAdminPropOption = 38,
  kAdminPropCmdTrack = 39,
  kAdminPropStart = 40,
  kAdminPropAbort = 41,
  kAdminPropRunID = 42,
  kAdminPropLastCmdScript = 43,
  kAdminPropLastCmdId = 44,
};

// Seconds before the restart that command 3 with "Restart" asks for.
inline constexpr int32_t kAdminRestartSecs = 15;
// Room a loaded file must leave free in the flash store.
inline constexpr uint64_t kAdminFlashMargin = 5242880;

class TNodRessAdmin : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessAdmin)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string ValueText() override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  bool HasPTC() const override { return Exchange() != nullptr; }
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void DefaultPageSize(int& width, int& height) override;

  // ---- What the tests and the page read ------------------------------------
  uint8_t Step() const { return step_; }
  int32_t RunID() const { return run_id_; }
  const TAdminCommand& Pending() const { return pending_; }
  const TAdminCommand& Running() const { return running_; }
  int32_t CommandId() const { return command_id_; }
  TNodPTC_Admin* Exchange() const;
  // The configured settings file ("SYSTEM"/"FILE_VZ4", default the
  // structure file's name).
  static std::string SettingsFileName();

  // Queues a command as the pins and the page do (it runs from step 0).
  void Queue(int32_t code, std::string_view source, std::string_view destination,
             std::string_view option);
  void RequestAbort() { abort_ = step_ != 0; }

 protected:
  TNodRessAdmin() = default;

 private:
  friend struct TAdminSteps;
  static const TPropTable<TNodRessAdmin>& Props();

  // The machine (admin_ress.cpp).
  void Report(int index, std::string_view extra = {});
  void StartScript(std::span<const uint8_t> steps);
  void NextStep();
  void Fail(int index, std::string_view extra = {});
  void Finish();
  void SetRunID(int32_t code);
  void SetLast(int32_t code, int32_t id);
  void RunStep();
  // The steps (admin_steps.cpp).
  void StepIdle();
  void StepBegin();
  void DeriveFileName();
  void CheckFileToLoad(std::string_view ext);
  void StepNodeDestination();
  void StepDownload();
  void StepWatchDownload();
  void InstallFile(std::string_view key);
  void ActivateFile(std::string_view key);
  void StepWriteFile();
  void StepReloadConfig();
  void StepApplyConfig();
  void StepSave();
  void StepRestart();
  void StepSourceExists();
  void StepUploadFile();
  void StepUploadSubtree();
  void StepWatchUpload();
  void BeginUpload(uint8_t kind);
  void StepCleanPrepare();
  void StepClean();
  void StepWaitIdle();
  void StepWaitFile();
  void StepWaitSave();
  void StepUnsupported();
  bool TakeUploadContainer();
  int32_t PinInt(int32_t index);
  std::string PinText(int32_t index);
  bool PinBool(int32_t index);
  bool PinLinked(int32_t index);
  void ClearPin(int32_t index);

  TAdminCommand pending_;
  TAdminCommand running_;
  int32_t command_id_ = 0;
  int32_t run_id_ = 0;
  int32_t last_cmd_script_ = 0;
  int32_t last_cmd_id_ = 0;
  uint8_t step_ = 0;
  std::array<uint8_t, kAdminScriptMax> script_{};
  int step_index_ = 0;
  int retry_ = 0;
  bool abort_ = false;
  bool progress_ = false;
  bool resume_ = false;
  uint8_t upload_kind_ = 0;
  TVZ4* upload_ = nullptr;
  TNod* web_file_ = nullptr;
  bool lease_held_ = false;
  uint32_t held_at_start_ = 0;
  std::vector<std::string> clean_list_;
  size_t clean_cursor_ = 0;
  uint8_t match_mode_ = 0;
  std::string match_name_, match_ext_;
  std::string wait_file_;
  bool startup_ = false;
  bool page_refresh_ = false;
  uint32_t last_pass_ = 0;
  bool start_in_ = false;
  bool abort_in_ = false;
};

// A bare name of the flash store: not empty, at most 255 characters, no
// directory part ("/", "\\", ":"), no "..", no control character.
bool AdminSafeFileName(std::string_view name);
void RegisterAdminClasses();
