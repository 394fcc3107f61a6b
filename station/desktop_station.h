// TDesktopStation: the station's main window on a desktop. It shows the
// window's caption, the product name, the version and the build date, and
// the logo once the first tree is built; the logo's double-click opens the
// web interface, a label's double-click the traffic monitor, the window's
// close button asks the close questions, and Ctrl+P in the main window or
// the monitor prints the window's image to a file. The questions are
// question boxes, unless a policy flag (--yes, --no, --save-on-exit)
// answers them.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/desktop_host.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/host_questions.h"
#include "station/desktop_monitor.h"
#include "station/main_window.h"

class TDesktopStation final : public TMainWindowHost {
 public:
  TDesktopStation(TDesktop& desktop, THostLoop& loop, TQuestionPolicy policy);
  ~TDesktopStation() override;

  // Shows the main window of this window object.
  void Attach(TMainFiche& window);

  bool Ask(const TQuestion& question) override;
  void ShowError(std::string_view caption, std::string_view text) override;
  void EndApplication() override { loop_.Stop(); }
  bool OpenBrowser(const std::string& address) override;
  void Report(std::string_view line) override;
  void PrintForm(std::string_view title) override;
  void RefreshMainForm() override;
  void FormsClosing() override;

  // The label's double-click: the traffic monitor, made on first use.
  void Monitor();
  TWMonitor* MonitorWindow() const { return monitor_.get(); }

 private:
  TDesktop& desktop_;
  THostLoop& loop_;
  TQuestionPolicy policy_;
  TMainFiche* window_ = nullptr;
  std::unique_ptr<TDesktopMonitorView> monitor_view_;
  std::unique_ptr<TWMonitor> monitor_;
};
