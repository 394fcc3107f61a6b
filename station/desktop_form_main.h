// TWFormMain: the base of the main window. It holds the program-wide
// fatal-error question and the close questions, and ends the application.
// Everything that needs the desktop (questions, error box, ending the
// program, the browser, printing the window) goes through a
// TMainWindowHost: the program gives the terminal and the event loop, or
// the desktop; tests give answers.
//
// The close questions, in order: a save asked for on an earlier close has
// ended (close pending): the window may close. Otherwise, when a link is
// on line, "continue?" (No keeps the window); then "quit?" (No keeps the
// window); then "save?": No closes at once, Yes saves (BeforeClose) and
// leaves the window open until the derived window sees storage idle and
// closes it again.
//
// A close asked for while one of the window's own steps runs (the delayed
// close above comes from the refresh step) waits for the step to end:
// FinishClose runs it then, so step 4 is never skipped as re-entrant.
//
// Main thread only.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "kernel/host/host_questions.h"
#include "station/desktop_form.h"

class TNodRoot;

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
  // The main window's refresh step: what the desktop shows of it (texts,
  // place); nothing without a desktop.
  virtual void RefreshMainForm() {}
  // The main window closes (step 4): the other windows go with it.
  virtual void FormsClosing() {}
};

class TWFormMain : public TWForm {
 public:
  explicit TWFormMain(TMainWindowHost& host) : host_(host) {}

  // The fatal-error question for an exception that left the tick or an
  // event: Yes shows the error and ends the application, No goes on.
  // Paused while the question is open.
  void AppException(std::exception_ptr error);
  void AppException(std::string_view message);
  // The close questions; true when the window may close now.
  bool CloseQuery();
  // A request to close (a stop signal, the close button): the questions,
  // then step 4 and the end of the application when they allow it.
  // Ignored while the questions of an earlier request are open.
  void Close();
  // Closes without questions: step 4 and the end of the application.
  void Terminate();

  // A link is busy; false by default.
  virtual bool IsOnline() const { return false; }
  // The save of the close questions; its result (true by default: nothing
  // to save).
  virtual bool BeforeClose() { return true; }
  // The tree whose running node the fatal-error question names; none by
  // default.
  virtual TNodRoot* Root() const { return nullptr; }

  bool Paused() const { return paused_; }
  bool ClosePending() const { return close_pending_; }
  bool CloseRequested() const { return close_requested_; }
  bool Closed() const { return closed_; }
  // The save of the last close questions failed.
  bool CloseSaveFailed() const { return close_save_failed_; }
  // The last fatal-error question's text.
  const std::string& LastFatalText() const { return last_fatal_; }

 protected:
  // Runs a close that was asked for during one of the window's steps.
  void FinishClose();
  // A close waits for the running step to end.
  bool CloseAfterStep() const { return terminate_after_step_; }
  void SetClosePending(bool pending) { close_pending_ = pending; }
  bool Ask(TQuestionKind kind, std::string text, bool default_yes);

  TMainWindowHost& host_;

 private:
  bool paused_ = false;
  bool close_pending_ = false;
  bool close_requested_ = false;
  bool asking_close_ = false;
  bool terminate_after_step_ = false;
  bool closed_ = false;
  bool close_save_failed_ = false;
  std::string last_fatal_;
};
