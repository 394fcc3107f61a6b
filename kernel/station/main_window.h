// TMainFiche: the station's main window without a desktop. It carries the
// 10 ms tick, builds the station tree on its first refresh and again after
// each restart, asks the fatal-error and close questions, and closes only
// once storage has finished writing.
//
// The tick, in order: the busy guard (a tick that arrives during another,
// from a question's nested run, returns at once); the kernel tick (clock,
// then hardware tick); when the run flag is not 1, the tree is rebuilt in
// this tick and nothing else runs; otherwise, unless the fatal-error
// question is open, one scheduler pass and the window refresh. The busy flag
// is released however the tick ends, so an exception reaches the fatal-error
// handler (through the loop's fault handler) and the next tick runs.
//
// What needs the desktop (questions, error box, ending the program, the
// browser, printing the window) goes through a TMainWindowHost: the program gives the terminal
// and the event loop; tests give answers.
//
// Freeing the tree (restart, close) is done in one place: the journal is
// written first, then every queued flash write is run and the flash image
// saved, then the tree is freed (the flash store stops before the journal
// would), so nothing queued or recorded is lost.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "kernel/host/hard_pc.h"
#include "kernel/host/linux/host_questions.h"
#include "tree/core/root.h"

class TMainWindowHost {
 public:
  virtual ~TMainWindowHost() = default;
  // A yes/no question (the caption is the product name).
  virtual bool Ask(const TQuestion& question) = 0;
  // An error box titled with the application title.
  virtual void ShowError(std::string_view caption, std::string_view text) = 0;
  // Ends the application's message loop.
  virtual void EndApplication() = 0;
  // Opens an address in the browser; false when it could not.
  virtual bool OpenBrowser(const std::string& address) = 0;
  // A line for whoever watches the program (start, builds, failed saves).
  virtual void Report(std::string_view line) { (void)line; }
  // Prints the main window's image, the job titled with the title; nothing
  // without a desktop.
  virtual void PrintForm(std::string_view title) { (void)title; }
  // After the main window's refresh in a tick: the other open windows'.
  virtual void RefreshForms() {}
  // The main window closes (step 4): the other windows go with it.
  virtual void FormsClosing() {}
};

class TMainFiche {
 public:
  // The window's position key in the INI file.
  static constexpr std::string_view kWindowKey = "Main";
  static constexpr std::string_view kComSection = "COM";
  static constexpr std::string_view kHttpPortKey = "HTTPDefPort";

  explicit TMainFiche(TMainWindowHost& host);
  // Closes the window (step 4) when it is still open.
  ~TMainFiche();
  TMainFiche(const TMainFiche&) = delete;
  TMainFiche& operator=(const TMainFiche&) = delete;

  // ---- handlers -------------------------------------------------------------
  // Restores the window position.
  void FormCreate();
  // Steps 0, 1 and 2: the first tree is built.
  void FormShow();
  // The 10 ms tick.
  void DoTimer();
  // The close questions; true when the window may close now.
  bool FormCloseQuery();
  // A request to close (a stop signal): the questions, then step 4 and the
  // end of the application when they allow it. Ignored while the questions
  // of an earlier request are open.
  void Close();
  // Closes without questions: step 4 and the end of the application.
  void Terminate();
  // The fatal-error question for an exception that left the tick or an
  // event.
  void AppException(std::exception_ptr error);
  void AppException(std::string_view message);
  // Opens the web interface in the browser.
  bool LanceIE();
  // A key of the window (kDesktopKeyCtrl and a letter): Ctrl+P prints the
  // window. True when the key was used.
  bool HandleKey(int key);

  // ---- the window's own operations -------------------------------------------
  void DoStep(int step);
  // A link of the LAN is busy.
  bool IsOnline() const;
  // Window position, then the structure file; the save's result.
  bool BeforeClose();
  // "http://127.0.0.1:PORT/" of the first HTTP server connection of the
  // TCP networks ("http://127.0.0.1/" without one).
  std::string WebAddress() const;

  // ---- state -------------------------------------------------------------------
  TNodRoot* Root() const { return root_.get(); }
  bool Busy() const { return busy_; }
  bool Paused() const { return paused_; }
  bool RebuildRequested() const { return rebuild_; }
  bool ClosePending() const { return close_pending_; }
  bool Closed() const { return closed_; }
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
  // The last fatal-error question's text.
  const std::string& LastFatalText() const { return last_fatal_; }

  // "HTTPDefPort" of section "COM" clamped to 0..65535 (0 when absent).
  static uint16_t ReadHttpPort();

 private:
  // Builds the tree when asked; closes once a save has ended.
  void Refresh();
  void BuildTree();
  void FreeTree();
  bool Ask(TQuestionKind kind, std::string text, bool default_yes);

  TMainWindowHost& host_;
  TNodRootPtr root_;
  bool open_ = false;
  bool busy_ = false;
  bool rebuild_ = true;
  bool paused_ = false;
  bool close_pending_ = false;
  bool asking_close_ = false;
  bool closed_ = false;
  bool logo_shown_ = false;
  uint16_t http_port_ = 0;
  uint32_t build_count_ = 0;
  TWindowPos position_;
  std::string caption_;
  std::string version1_;
  std::string version2_;
  std::string last_fatal_;
};
