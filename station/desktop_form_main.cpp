/*
 * Asks the main window's fatal-error and close questions through the host and ends the application
 * on the answers. Close runs CloseQuery and, when that allows it, Terminate, which does step 4 and
 * then stops the message loop. Two flags carry a close over to a later call: one while a save is
 * pending, one while a step is still running, which FinishClose picks up.
 */
#include "station/desktop_form_main.h"

#include <cstddef>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/root.h"

namespace {

constexpr size_t kQuestionMax = 255;

std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

}  // namespace

void TWFormMain::AppException(std::exception_ptr error) {
  std::string message = "Unknown exception";
  try {
    // Rethrowing gives access to the exception's own text; a null pointer or a type not derived
    // from std::exception keeps the default message.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  AppException(message);
}

void TWFormMain::AppException(std::string_view message) {
  paused_ = true;
  std::string text = Text(kTextFatalError) + "\r\n" + CurrentNodeText(Root()) + "\r\n" +
                     std::string(message) + "\r\n" + Text(kTextQuitQuestion) + " " +
                     std::string(kProductName) + " ?";
  if (text.size() > kQuestionMax) text.resize(kQuestionMax);
  last_fatal_ = text;
  TQuestion question;
  question.Kind = TQuestionKind::kFatalQuit;
  question.Caption = std::string(kProductName);
  question.Text = text;
  question.DefaultYes = false;
  const bool quit = host_.Ask(question);
  paused_ = false;
  if (quit) {
    // The error box gets the whole message, not the question text cut to 255 bytes.
    host_.ShowError(kProductName, message);
    Terminate();
  }
}

bool TWFormMain::CloseQuery() {
  if (close_pending_) {
    // The save asked for earlier has ended.
    close_pending_ = false;
    return true;
  }
  if (IsOnline() &&
      !Ask(TQuestionKind::kContinueOnline,
           Text(kTextSystemOnLine) + "\r" + Text(kTextContinueQuestion), false)) {
    return false;
  }
  const bool quit = Ask(TQuestionKind::kQuit,
                        Text(kTextReallyQuit) + " " + std::string(kProductName) + " ?", false);
  if (!quit) return false;
  if (Ask(TQuestionKind::kSaveChanges, Text(kTextSaveChangesQuestion), true)) {
    // The next CloseQuery clears this flag and answers true without asking the questions again.
    close_pending_ = true;
    close_requested_ = true;
    close_save_failed_ = !BeforeClose();
    if (close_save_failed_) host_.Report("the structure file could not be saved");
    // The window closes on a later tick, once storage is idle.
    return false;
  }
  return true;
}

void TWFormMain::Close() {
  // A question may run the event loop, so another close request can arrive while one is still
  // being asked.
  if (closed_ || asking_close_) return;
  asking_close_ = true;
  const bool may_close = CloseQuery();
  asking_close_ = false;
  if (may_close) Terminate();
}

void TWFormMain::Terminate() {
  if (closed_) return;
  if (IsBusy()) {
    // Step 4 would be refused from inside another step.
    terminate_after_step_ = true;
    return;
  }
  terminate_after_step_ = false;
  Step(4);
  closed_ = true;
  host_.EndApplication();
}

void TWFormMain::FinishClose() {
  // Does nothing while the step is still busy, so it has to be called after Step has returned.
  if (terminate_after_step_ && !IsBusy()) Terminate();
}

bool TWFormMain::Ask(TQuestionKind kind, std::string text, bool default_yes) {
  TQuestion question;
  question.Kind = kind;
  question.Caption = std::string(kProductName);
  question.Text = std::move(text);
  question.DefaultYes = default_yes;
  return host_.Ask(question);
}
