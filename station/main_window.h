// TMainFiche: the station's main window, with or without a desktop. It carries the
// 10 ms tick, builds the station tree on its first refresh and again after
// each restart, asks the fatal-error and close questions, and closes only
// once storage has finished writing.
//
// The tick, in order: the busy guard (a tick that arrives during another,
// from a question's nested run, returns at once); the kernel tick (clock,
// then hardware tick); when the run flag is not 1, the tree is rebuilt in
// this tick and nothing else runs; otherwise, unless the fatal-error
// question is open, one scheduler pass and the refresh of every open window
// (this one first, it opened first). The busy flag
// is released however the tick ends, so an exception reaches the fatal-error
// handler (through the loop's fault handler) and the next tick runs.
//
// The window is a TWFormMain (the fatal-error and close questions, through
// its TMainWindowHost) and so a TWForm: from FormShow (step 0) to its close
// (step 4) it is one of the open windows, and the tick's refresh of the
// open windows is its own refresh step, run once per tick with the others.
//
// Freeing the tree (restart, close) is done in one place: the journal is
// written first, then every queued flash write is run and the flash image
// saved, then the tree is freed (the flash store stops before the journal
// would), so nothing queued or recorded is lost.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/host/hard_pc.h"
#include "station/desktop_form_main.h"
#include "station/storage_report.h"
#include "tree/core/root.h"

class TMainFiche final : public TWFormMain {
 public:
  // The window's position key in the INI file.
  static constexpr std::string_view kWindowKey = "Main";
  static constexpr std::string_view kComSection = "COM";
  static constexpr std::string_view kHttpPortKey = "HTTPDefPort";

  explicit TMainFiche(TMainWindowHost& host);
  // Closes the window (step 4) when it is still open.
  ~TMainFiche() override;

  // ---- handlers -------------------------------------------------------------
  // Restores the window position.
  void FormCreate();
  // Step 0 (then 1 and 2): the window opens and the first tree is built.
  // A closed window stays closed.
  void FormShow();
  // The 10 ms tick.
  void DoTimer();
  // The close questions (CloseQuery); true when the window may close now.
  bool FormCloseQuery() { return CloseQuery(); }
  // Opens the web interface in the browser.
  bool LanceIE();
  // A key of the window (kDesktopKeyCtrl and a letter): Ctrl+P prints the
  // window. True when the key was used.
  bool HandleKey(int key) override;

  // ---- the window's own operations -------------------------------------------
  void DoStep(int step) override;
  // A link of the LAN is busy.
  bool IsOnline() const override;
  // Window position, then the structure file; the save's result.
  bool BeforeClose() override;
  // "http://127.0.0.1:PORT/" of the first HTTP server connection of the
  // TCP networks ("http://127.0.0.1/" without one).
  std::string WebAddress() const;
  // What keeps the web server from listening, as a note for the address
  // line (" (not listening: Busy; trying again)"); empty while it listens.
  std::string WebAddressNote() const;
  // The address once the web server listens, with the note while it
  // cannot; empty before either is known (an address printed then may turn
  // out not to answer).
  std::string WebAddressLine() const;

  // ---- state -------------------------------------------------------------------
  TNodRoot* Root() const override { return root_.get(); }
  bool Busy() const { return busy_; }
  bool RebuildRequested() const { return rebuild_; }
  bool LogoShown() const { return logo_shown_; }
  uint16_t HttpPort() const { return http_port_; }
  // The window's place, restored by FormCreate and saved by BeforeClose;
  // the desktop keeps it up to date.
  TWindowPos& WindowPosition() { return position_; }
  // Trees built so far.
  uint32_t BuildCount() const { return build_count_; }
  const std::string& Caption() const { return caption_; }
  const std::string& VersionText1() const { return version1_; }
  const std::string& VersionText2() const { return version2_; }
  // What the station's last save left undone: the structure file of the
  // close questions, or the flash image when the tree was last freed. The
  // program's exit status tells it.
  bool LastSaveFailed() const { return CloseSaveFailed() || image_save_failed_; }
  const TStorageReport& StorageReport() const { return storage_report_; }

  // "HTTPDefPort" of section "COM" clamped to 0..65535 (0 when absent).
  static uint16_t ReadHttpPort();
  static uint16_t ClampPort(int32_t value);

 private:
  // Builds the tree when asked; closes once a save has ended.
  void Refresh();
  void BuildTree();
  void FreeTree();

  TNodRootPtr root_;
  bool busy_ = false;
  bool rebuild_ = true;
  bool logo_shown_ = false;
  uint16_t http_port_ = 0;
  uint32_t build_count_ = 0;
  bool image_save_failed_ = false;
  TStorageReport storage_report_{[this](std::string_view line) { host_.Report(line); }};
  TWindowPos position_;
  std::string caption_;
  std::string version1_;
  std::string version2_;
};
