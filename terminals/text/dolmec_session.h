// TDolmecSession: what drives one Dolmec panel, apart from the link it
// talks over (the driver's TSocketDolmec, or a test's fake line).
//
// States: 1 no screen yet, 2 whole redraw wanted, 3 partial redraw wanted,
// 0 idle. The home screen is first shown 4 s after the session opened.
// Output. The text of one screen update collects in the output and goes to
// the line (TDolmecLine::Deliver, which takes what it can); a screen is
// drawn again, and idle work done, only once the line has taken all of the
// previous update, so a slow line never piles up screens.
// Input. Received bytes go through the key reader; each whole key goes to
// the current screen (keys without a screen are dropped), then Poll.
// Lifetime. The session attaches to its home screen and the screen tells it
// when it goes away (HomeGone, LeaveScreen); Close leaves both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "terminals/text/dolmec_protocol.h"
#include "terminals/text/dolmec_screen.h"

class TDolmecLine {
 public:
  virtual ~TDolmecLine() = default;
  // Hands the output to the line: it erases what it took.
  virtual void Deliver(std::string& output) = 0;
  // The session cannot go on (a result code of the link layer).
  virtual void CloseSession(int code) = 0;
};

enum : uint8_t {
  kDolmecIdle = 0,
  kDolmecNoScreen = 1,
  kDolmecRedrawAll = 2,
  kDolmecRedrawPart = 3,
};

inline constexpr uint16_t kDolmecStartDelayMs = 4000;
// The result code of a session that sends without an open output.
inline constexpr int kDolmecNoOutput = 11;

class TDolmecSession final : public TDolmecTerminal {
 public:
  explicit TDolmecSession(TDolmecLine& line) : line_(line) {}
  ~TDolmecSession() override;
  TDolmecSession(const TDolmecSession&) = delete;
  TDolmecSession& operator=(const TDolmecSession&) = delete;

  // The link opened; home (nil: none) becomes the home screen.
  void Open(TNodScreen* home);
  void Tick() { Poll(); }
  void Close();
  void Receive(std::string_view bytes);
  void Poll();

  // TDolmecTerminal
  void SendText(std::string_view text) override;
  void Redraw(bool partial) override;
  void Back() override;
  void ShowScreen(TNodScreen* screen) override;
  void LeaveScreen(TNodScreen* screen) override;
  void HomeGone(TNodScreen* screen) override;
  std::string& AccessCode() override { return code_; }

  TNodScreen* Current() const { return current_; }
  TNodScreen* Home() const { return home_; }
  TDolmecScreenContext* Context() const { return context_.get(); }
  uint8_t State() const { return state_; }
  bool IsOpen() const { return open_; }
  const std::string& Output() const { return output_; }

 private:
  TDolmecLine& line_;
  bool open_ = false;
  TNodScreen* home_ = nullptr;
  TNodScreen* current_ = nullptr;
  std::unique_ptr<TDolmecScreenContext> context_;
  uint8_t state_ = kDolmecNoScreen;
  std::string output_;
  TDolmecKeyReader reader_;
  uint16_t start_timer_ = 0xFFFF;
  bool started_ = false;
  std::string code_;
};
