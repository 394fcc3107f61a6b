// The traffic monitor: TWinScroll, a list of coloured text lines, and
// TWMonitor, the window that shows the trace lines of every network (as the
// global trace hook while it is open) and can log them to "MONITOR.Txt".
//
// The list's content and drawing rules live here; the window on screen is a
// TDesktopMonitorView of the platform, which the monitor fills on its
// refresh step when the list changed. Without a view (tests) the monitor
// works the same and assumes a list 130 pixels high.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/desktop_host.h"
#include "station/desktop_form.h"

class TNod;
class TNodNet;

// Trace kinds: sent, received, error.
inline constexpr uint8_t kMonitorTx = 0;
inline constexpr uint8_t kMonitorRx = 1;
inline constexpr uint8_t kMonitorError = 2;

class TWinScroll {
 public:
  static constexpr int kItemHeight = 13;
  static constexpr int kMaxLines = 32000;
  static constexpr uint32_t kSilver = 0xC0C0C0;
  static constexpr uint32_t kGray = 0x808080;
  static constexpr uint32_t kRed = 0xFF0000;
  static constexpr uint32_t kWhite = 0xFFFFFF;

  int NbMaxLine() const { return nb_max_line_; }
  // 0 stores 1, more than 32,000 stores 32,000.
  void SetNbMaxLine(int lines);
  bool VAsc = false;
  bool TimeStamp = true;
  bool Pause = false;

  // The list's height in pixels (lines that fit: height / 13, at least 1).
  void SetHeight(int pixels) { height_ = pixels; }
  int Height() const { return height_; }
  // How many lines are kept.
  size_t Room() const;

  // Nothing while paused; the oldest lines go until there is room; the
  // stored line is the kind character, the local time (hh:mm:ss) with
  // TimeStamp, "|" and the text with tab as "|", CR and LF as character 170
  // and other codes below 32 as "_".
  void AddLine(uint8_t kind, std::string_view text);
  void Clear();

  const std::deque<std::string>& Lines() const { return lines_; }
  // Changed since the last TakeChanged.
  bool TakeChanged();

  // Drawing of a stored line: its background, and the prefix ("TX ",
  // "RX ", "## " or three blanks) followed by the line from its second
  // character on.
  static uint32_t Background(std::string_view stored);
  static std::string DrawnText(std::string_view stored);
  // The lines as the platform list draws them.
  std::vector<TDesktopLine> DrawnLines() const;

 private:
  // Created at 0: with VAsc it keeps 1 line until set.
  int nb_max_line_ = 0;
  int height_ = 130;
  std::deque<std::string> lines_;
  bool changed_ = false;
};

class TWMonitor : public TWForm {
 public:
  static constexpr std::string_view kLogFileName = "MONITOR.Txt";
  static constexpr std::string_view kCaption = "Monitor";

  // The view may be nil (no display).
  explicit TWMonitor(TDesktopMonitorView* view = nullptr);
  ~TWMonitor() override;

  void DoStep(int step) override;
  void Show() override;
  // Ctrl+P prints the window.
  bool HandleKey(int key) override;

  // The global trace hook's work for one line (see the file comment of the
  // implementation for the filters).
  void TraceLine(TNodNet* net, uint8_t kind, TNod* object, int channel, std::string_view text);

  // Button handlers.
  void BpMonitorStopClick();
  void BpMonitorClearClick();
  void BpMonitorSaveClick();
  void BpMonitorTCPClick();
  // The text of "EdCVFilter".
  void SetFilterText(std::string text) { filter_text_ = std::move(text); }

  TWinScroll* List() const { return list_.get(); }
  bool Paused() const { return paused_; }
  bool Saving() const { return saving_; }
  bool TcpOnly() const { return tcp_only_; }
  // This window is the global trace hook.
  bool Hooked() const { return hooked_; }

  // "(" name ":" channel as 3 digits ") " text, at most 255 characters.
  static std::string ShownText(std::string_view net_name, int channel, std::string_view text);
  // A line of "MONITOR.Txt": kind tag, tab, local date and time, tab, the
  // shown text, CR LF.
  static std::string LogLine(uint8_t kind, int32_t local_time, std::string_view shown);

 private:
  void ShowToggles();

  TDesktopMonitorView* view_;
  std::unique_ptr<TWinScroll> list_;
  std::string filter_text_;
  bool paused_ = false;
  bool saving_ = false;
  bool tcp_only_ = false;
  bool hooked_ = false;
};
