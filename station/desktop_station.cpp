/*
 * Joins a main window object to the desktop's widgets in both directions: clicks and keys come in
 * through the handlers set by Attach, texts go out through RefreshMainForm. Until Attach has run
 * there is no window object, and a refresh does nothing. The monitor and its view are made at the
 * first request, then shown again until FormsClosing frees them. The handlers capture this object,
 * so it must outlive the events they serve.
 */
#include "station/desktop_station.h"

#include <cstdio>

#include "kernel/host/host_spawn.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/product_names.h"

TDesktopStation::TDesktopStation(TDesktop& desktop, THostLoop& loop, TQuestionPolicy policy)
    : desktop_(desktop), loop_(loop), policy_(policy) {}

// Covers an end without FormsClosing; after one, the pointers are empty and the second call does
// nothing.
TDesktopStation::~TDesktopStation() { FormsClosing(); }

void TDesktopStation::Attach(TMainFiche& window) {
  window_ = &window;
  TDesktop::TMainHandlers handlers;
  handlers.OpenWeb = [this] {
    if (window_ != nullptr) window_->LanceIE();
  };
  handlers.OpenMonitor = [this] { Monitor(); };
  handlers.Close = [this] {
    if (window_ != nullptr) window_->Close();
  };
  handlers.Key = [this](int key) { return window_ != nullptr && window_->HandleKey(key); };
  // A place saved by an earlier run (it has a size) is taken again.
  const TWindowPos& saved = window.WindowPosition();
  TDesktop::TPlace place{saved.Left, saved.Top, saved.Width, saved.Height};
  // Both sizes must be positive. A saved place of 0 by 0 passes null, which means no earlier
  // place.
  desktop_.ShowMain(handlers, saved.Width > 0 && saved.Height > 0 ? &place : nullptr);
  RefreshMainForm();
}

bool TDesktopStation::Ask(const TQuestion& question) {
  if (policy_ != TQuestionPolicy::kNone) return THostQuestions::PolicyAnswer(policy_, question);
  return desktop_.Ask(question.Caption, question.Text, question.DefaultYes);
}

void TDesktopStation::ShowError(std::string_view caption, std::string_view text) {
  std::fprintf(stderr, "%s: %s\n", StrAnsiToUtf8(caption).c_str(), StrAnsiToUtf8(text).c_str());
  // The text goes to stderr under every policy, but a box opens only when no policy answers the
  // questions.
  if (policy_ == TQuestionPolicy::kNone) desktop_.ShowError(caption, text);
}

bool TDesktopStation::OpenBrowser(const std::string& address) {
  return HostOpenBrowser(address);
}

void TDesktopStation::PrintForm(std::string_view title) {
  if (TDesktopWindow* main = desktop_.MainWindow()) PrintDesktopWindow(desktop_, *main, title);
}

void TDesktopStation::Report(std::string_view line) {
  std::fprintf(stderr, "brixy-data-pc: %s\n", StrAnsiToUtf8(line).c_str());
}

void TDesktopStation::RefreshMainForm() {
  if (window_ != nullptr) {
    TDesktop::TMainTexts texts;
    texts.Caption = window_->Caption();
    texts.Product = std::string(kProductName);
    texts.Version1 = window_->VersionText1();
    texts.Version2 = window_->VersionText2();
    texts.LogoShown = window_->LogoShown();
    desktop_.SetMainTexts(texts);
    // The window's moves go to the place that BeforeClose saves.
    TDesktop::TPlace place;
    // When the desktop gives no place, the last known one stays as it was.
    if (desktop_.MainPlace(place)) {
      TWindowPos& pos = window_->WindowPosition();
      pos.Left = place.Left;
      pos.Top = place.Top;
      pos.Width = place.Width;
      pos.Height = place.Height;
      pos.Visible = true;
    }
  }
}

void TDesktopStation::FormsClosing() {
  // The monitor window is freed with the main window (steps 4 and 5).
  monitor_.reset();
  // The view goes last, because the monitor was given a plain pointer to it.
  monitor_view_.reset();
}

void TDesktopStation::Monitor() {
  // The view is made before the monitor, since the monitor's constructor takes it. The handlers
  // therefore test monitor_ on each event instead of relying on it.
  if (!monitor_) {
    TDesktopMonitorView::THandlers handlers;
    handlers.Save = [this] {
      if (monitor_) monitor_->BpMonitorSaveClick();
    };
    handlers.Clear = [this] {
      if (monitor_) monitor_->BpMonitorClearClick();
    };
    handlers.Pause = [this] {
      if (monitor_) monitor_->BpMonitorStopClick();
    };
    handlers.Tcp = [this] {
      if (monitor_) monitor_->BpMonitorTCPClick();
    };
    handlers.Filter = [this](const std::string& text) {
      if (monitor_) monitor_->SetFilterText(text);
    };
    handlers.Key = [this](int key) { return monitor_ && monitor_->HandleKey(key); };
    monitor_view_ = desktop_.CreateMonitor(handlers);
    monitor_ = std::make_unique<TWMonitor>(monitor_view_.get());
    monitor_->AttachDesktop(&desktop_, monitor_view_.get());
  }
  monitor_->ShowForm();
}
