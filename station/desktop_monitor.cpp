// Filters of a trace line, in order: lines without a network are not
// shown; with "TCP only" only the LAN's lines pass, without it only the
// other networks' lines; nothing while paused; a filter number other than 0
// lets only its channel pass.
#include "station/desktop_monitor.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "links/core/link_runtime.h"
#include "links/core/net_lan.h"
#include "links/core/net_node.h"

namespace {

constexpr size_t kShownMax = 255;
constexpr size_t kNetNameMax = 19;
constexpr char kLineBreak = char(170);

}  // namespace

// ---- TWinScroll ------------------------------------------------------------------

void TWinScroll::SetNbMaxLine(int lines) { nb_max_line_ = std::clamp(lines, 1, kMaxLines); }

// With VAsc the set line count decides, otherwise the height: 130 pixels at 13 a line give 10
// lines.
size_t TWinScroll::Room() const {
  // A list created with NbMaxLine 0 would have no room at all: it keeps one.
  if (VAsc) return size_t(std::max(nb_max_line_, 1));
  return size_t(std::max(height_ / kItemHeight, 1));
}

void TWinScroll::AddLine(uint8_t kind, std::string_view text) {
  if (Pause) return;
  // Old lines go before the new one is added, so the list never ends above its room: with room for
  // 10 and 10 held, one goes and one comes. After the window shrinks, the surplus stays until the
  // next line arrives.
  const size_t room = Room();
  while (!lines_.empty() && lines_.size() >= room) lines_.pop_front();
  // This first character later picks the colour and prefix. Kind 1 with text "A", a tab and "B" at
  // 08:07:06 is stored as "108:07:06|A|B".
  std::string line(1, char('0' + kind));
  if (TimeStamp) line += FormatSecs(LocalNow(), 6);
  line += '|';
  for (char c : text) {
    if (c == '\t') {
      line += '|';
    } else if (c == '\r' || c == '\n') {
      // Each of the two characters is replaced on its own, so a CR LF pair leaves two marks.
      line += kLineBreak;
    } else if (static_cast<unsigned char>(c) < 32) {
      // The cast above keeps codes from 128 up out of this branch; as a signed char they would be
      // negative and count as below 32.
      line += '_';
    } else {
      line += c;
    }
  }
  lines_.push_back(std::move(line));
  changed_ = true;
}

void TWinScroll::Clear() {
  lines_.clear();
  changed_ = true;
}

// Reading also clears the mark, so several lines added between two refreshes cost one redraw.
bool TWinScroll::TakeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

uint32_t TWinScroll::Background(std::string_view stored) {
  // An empty line has no first character to read; the blank stands in and leads to the default.
  switch (stored.empty() ? ' ' : stored[0]) {
    case '0': return kSilver;
    case '1': return kGray;
    case '2': return kRed;
    default: return kWhite;
  }
}

std::string TWinScroll::DrawnText(std::string_view stored) {
  std::string_view prefix = "   ";
  switch (stored.empty() ? ' ' : stored[0]) {
    case '0': prefix = "TX "; break;
    case '1': prefix = "RX "; break;
    case '2': prefix = "## "; break;
    default: break;
  }
  // The kind character is dropped for the prefix: "108:07:06|A" is drawn as "RX 08:07:06|A".
  return std::string(prefix) + std::string(stored.empty() ? stored : stored.substr(1));
}

std::vector<TDesktopLine> TWinScroll::DrawnLines() const {
  std::vector<TDesktopLine> out;
  out.reserve(lines_.size());
  for (const std::string& line : lines_) out.push_back({Background(line), DrawnText(line)});
  return out;
}

// ---- TWMonitor -------------------------------------------------------------------

TWMonitor::TWMonitor(TDesktopMonitorView* view) : view_(view) {}

// Must be called here: once the base destructor runs, a virtual call no longer reaches this
// class's DoStep, and the trace hook would keep a pointer to a dead window.
TWMonitor::~TWMonitor() { Destroy(); }

void TWMonitor::DoStep(int step) {
  switch (step) {
    case 0:
      // The first monitor opened takes the hook; a later one finds it taken and gets no lines from
      // it. The hook holds this window's address, so step 4 has to remove it.
      if (!HasNetTraceHook()) {
        SetNetTraceHook([this](TNodNet* net, uint8_t kind, TNod* object, int channel,
                               std::string_view text) { TraceLine(net, kind, object, channel, text); });
        hooked_ = true;
      }
      // Each opening starts with an empty list and all toggles off, but the filter text is kept.
      list_ = std::make_unique<TWinScroll>();
      if (view_ != nullptr) list_->SetHeight(view_->ListHeight());
      paused_ = saving_ = tcp_only_ = false;
      ShowToggles();
      return;
    case 2:
      if (view_ == nullptr || !list_) return;
      // Read at each refresh, so the number of lines kept follows the window's size.
      list_->SetHeight(view_->ListHeight());
      if (list_->TakeChanged()) view_->SetLines(list_->DrawnLines());
      return;
    case 4:
      // Only the window that holds the hook gives it up: a second monitor
      // closing must not leave the first one blind.
      if (hooked_) SetNetTraceHook(nullptr);
      hooked_ = false;
      return;
    default:
      return;
  }
}

void TWMonitor::Show() {
  if (view_ != nullptr) view_->Show();
}

bool TWMonitor::HandleKey(int key) {
  if (key != kDesktopKeyCtrl + 'P') return false;
  PrintForm(kCaption);
  return true;
}

void TWMonitor::TraceLine(TNodNet* net, uint8_t kind, TNod* object, int channel,
                          std::string_view text) {
  (void)object;
  if (net == nullptr) return;
  const bool lan = NodCast<TNodNetTCPEthernet>(net) != nullptr;
  // With the toggle off a LAN line gives true against false and is dropped; with it on, the other
  // networks' lines are.
  if (lan != tcp_only_) return;
  if (paused_ || !list_) return;
  // A text that reads as 0 means no filter, so channel 0 cannot be picked out alone.
  const int32_t filter = TextToIntLoose(filter_text_);
  if (filter != 0 && filter != channel) return;
  const std::string shown = ShownText(net->GetName().Str(), channel, text);
  list_->AddLine(kind, shown);
  // Reached only after the filters, so the file gets no line that was filtered out or came during
  // a pause. It keeps the tabs and line breaks that the list replaces.
  if (saving_ && Hard() != nullptr) {
    Hard()->FileAppendText(Hard()->GetExePath() + std::string(kLogFileName),
                           LogLine(kind, LocalNow(), shown));
  }
}

std::string TWMonitor::ShownText(std::string_view net_name, int channel, std::string_view text) {
  // Name "LAN", channel 7 and text "abc" give "(LAN:007) abc".
  std::string shown = "(" + std::string(net_name.substr(0, kNetNameMax)) + ":" +
                      IntToTextPadded(channel, 3) + ") " + std::string(text);
  // The limit counts the bracketed part too, but not the kind and time that AddLine puts in front.
  if (shown.size() > kShownMax) shown.resize(kShownMax);
  return shown;
}

std::string TWMonitor::LogLine(uint8_t kind, int32_t local_time, std::string_view shown) {
  // Each tag is four characters wide; a kind outside the three known ones keeps the dashes.
  std::string_view tag = "--- ";
  switch (kind) {
    case kMonitorTx: tag = "<Tx "; break;
    case kMonitorRx: tag = "Rx> "; break;
    case kMonitorError: tag = "Err."; break;
    default: break;
  }
  return std::string(tag) + "\t" + FormatSecs(local_time, 2) + "\t" + std::string(shown) + "\r\n";
}

void TWMonitor::BpMonitorStopClick() {
  // Lines that arrive during a pause are lost, not held back for later.
  paused_ = !paused_;
  ShowToggles();
}

void TWMonitor::BpMonitorClearClick() {
  // There is no list before the window is first opened.
  if (list_) list_->Clear();
}

void TWMonitor::BpMonitorSaveClick() {
  saving_ = !saving_;
  ShowToggles();
}

void TWMonitor::BpMonitorTCPClick() {
  tcp_only_ = !tcp_only_;
  ShowToggles();
}

void TWMonitor::ShowToggles() {
  if (view_ != nullptr) view_->SetToggles(saving_, paused_, tcp_only_);
}
