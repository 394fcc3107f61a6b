/*
 * Moves one panel between screens and passes text and keys through. Requests such as Redraw and
 * Back set the state and end in Poll, which shows the home screen, renders or runs idle work, then
 * offers waiting output to the line. Screens call back into the session from their own calls, so
 * Poll can run nested inside a key press.
 */
#include "terminals/text/dolmec_session.h"

#include "kernel/lib/clock.h"

TDolmecSession::~TDolmecSession() { Close(); }

void TDolmecSession::Open(TNodScreen* home) {
  Close();
  open_ = true;
  current_ = nullptr;
  context_.reset();
  started_ = false;
  MsTimerStop(start_timer_);
  state_ = kDolmecNoScreen;
  output_.clear();
  reader_.Clear();
  code_.clear();
  home_ = home;
  if (home_ != nullptr) home_->Attach(this);
}

void TDolmecSession::Close() {
  // Done while open_ is still set, so text sent from the screen's Leave is still accepted.
  if (current_ != nullptr) LeaveScreen(current_);
  if (home_ != nullptr) home_->Detach(this);
  home_ = nullptr;
  open_ = false;
  output_.clear();
  code_.clear();
}

void TDolmecSession::Poll() {
  if (!open_) return;
  if (MsTimerDone(start_timer_)) {
    if (current_ == nullptr) {
      // A stopped timer counts as done, so the first Poll arms the wait and a later one shows
      // home. started_ stays set, so after Back from a top screen home returns without a second
      // wait.
      if (!started_) {
        started_ = true;
        MsTimerStart(start_timer_, kDolmecStartDelayMs);
      } else if (home_ != nullptr) {
        ShowScreen(home_);
      }
    } else if (output_.empty()) {
      if (state_ == kDolmecRedrawAll || state_ == kDolmecRedrawPart) {
        std::string text;
        current_->Render(*this, *context_, text, state_ == kDolmecRedrawPart);
        state_ = kDolmecIdle;
        SendText(text);
      } else if (state_ == kDolmecIdle) {
        current_->Cycle(*this, *context_);
      }
    }
  }
  if (open_ && !output_.empty()) line_.Deliver(output_);
}

void TDolmecSession::SendText(std::string_view text) {
  if (!open_) {
    line_.CloseSession(kDolmecNoOutput);
    return;
  }
  output_.append(text);
  if (!output_.empty()) line_.Deliver(output_);
}

void TDolmecSession::Receive(std::string_view bytes) {
  reader_.Append(bytes);
  TDolmecKey key;
  while (reader_.Next(key)) {
    // Checked for each key, as the one before may have changed the screen or closed the session.
    if (current_ == nullptr || !open_) continue;
    current_->KeyPressed(*this, *context_, key.Digit, key.Lowercase);
    Poll();
  }
}

void TDolmecSession::Redraw(bool partial) {
  state_ = partial ? kDolmecRedrawPart : kDolmecRedrawAll;
  Poll();
}

void TDolmecSession::Back() {
  // Read first, because LeaveScreen clears current_.
  TNodScreen* up = current_ != nullptr ? current_->ParentScreen() : nullptr;
  if (current_ != nullptr) LeaveScreen(current_);
  if (up != nullptr) ShowScreen(up);
  Poll();
}

void TDolmecSession::ShowScreen(TNodScreen* screen) {
  if (screen == nullptr || !open_) return;
  std::unique_ptr<TDolmecScreenContext> fresh;
  // Enter comes before leaving, so a refusal keeps the current screen and its context.
  if (!screen->Enter(*this, fresh) || fresh == nullptr) return;
  if (current_ != nullptr) LeaveScreen(current_);
  current_ = screen;
  context_ = std::move(fresh);
  state_ = kDolmecRedrawAll;
  Poll();
}

void TDolmecSession::LeaveScreen(TNodScreen* screen) {
  if (screen == nullptr || screen != current_) return;
  // The context is freed on return: a KeyPressed that called Back must not use its own afterwards.
  std::unique_ptr<TDolmecScreenContext> context = std::move(context_);
  current_ = nullptr;
  if (context != nullptr) screen->Leave(*this, *context);
}

void TDolmecSession::HomeGone(TNodScreen* screen) {
  if (screen != home_) return;
  home_->Detach(this);
  home_ = nullptr;
}
