/*
 * Runs a text console over one link: KeyIn strips TELNET negotiation, edits a line and executes it
 * on carriage return, while Poll shows the banner, starts the log-in and advances long listings
 * one piece per refresh. The two share view_ and view_cursor_: a zero cursor means that no listing
 * runs, or that the log-in has yet to ask for a name. Execute copies the line to last_exec_ before
 * any handler runs, because the argument readers split that copy again. Downloads are collected in
 * memory and compared with their announced size and checksum. The memory commands work on the
 * flash image alone.
 */
#include "kernel/console/monitor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kernel/console/monitor_procs.h"
#include "kernel/console/monitor_text.h"
#include "kernel/console/monitor_timing.h"
#include "kernel/flash/flash_image.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

using monitor_text::Dec;
using monitor_text::Hex;
using monitor_text::PadRight;

namespace {

constexpr uint8_t kAck = 6;
constexpr uint8_t kNak = 21;
// Also the size of one piece of a long node value and the text limit handed to a device procedure.
constexpr size_t kLineMax = 255;
constexpr size_t kHistoryLineMax = 80;
constexpr int32_t kIdleSecs = 120;
constexpr uint16_t kRefreshMs = 30;
constexpr uint8_t kLevelConsole = kUserLevelAdministrator;
// Downloads are kept in memory; a larger announced size is refused.
constexpr uint32_t kDownloadMax = 64u << 20;

// Changes ASCII letters only and ignores the locale; other bytes pass unchanged.
std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return r;
}

// Words of a line, separated by blanks.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the caller's text, which must outlive them.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Trailing blanks leave start at the end of the line, and this test keeps them from adding an
    // empty word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The text after the first n words (leading blanks removed).
std::string_view After(std::string_view line, int n) {
  // Blanks inside the remaining text are kept: for "NOD a b  c" and n = 2 the result is "b  c".
  size_t i = 0;
  for (int w = 0; w < n; ++w) {
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

// Feeds the help listing only. A command becomes available through the chain in Execute or through
// DoExtraCommand, so a new one needs an entry in both places.
const std::pair<std::string_view, std::string_view> kHelp[] = {
    {"Help Command", "?"},
    {"Date System", "DATE [New Date]"},
    {"Decimal Mode", "DECIMAL"},
    {"Debug Display", "DEBUG"},
    {"Device Commande", "D cmd"},
    {"Device List/Select", "DEVICE [?,0..x]"},
    {"Hexadecimal Mode", "HEXA"},
    {"Info", "INFO"},
    {"Heap Block", "HB"},
    {"Heap Info [en boucle]", "HI [B]"},
    {"Heap List", "HL"},
    {"Heap Compact", "HC"},
    {"Heap Statistic", "HS"},
    {"Memory Format", "MF [B|W|L]"},
    {"Memory Read", "MR [Address [Len]]"},
    {"Memory Write", "MW Address Val1 [Val2...ValX]"},
    {"Memory Clear", "MC Address Len [Val]"},
    {"Hard Header Z4", "Z4HH"},
    {"Nod", "NOD [Path [Value]]"},
    {"Nod Task List", "NODTSK [DelayFilter]"},
    {"Nod Statistic", "NODST"},
    {"Nod Statistic Clear", "NODSTC"},
    {"Nod Last create", "NODLAST"},
    {"Memory Statistic", "MST"},
    {"Heap Info to File", "DHIF"},
    {"File Monitior On/Off", "MON"},
    {"Monitor Procedure", "MONP [ON|OFF]"},
};

}  // namespace

TMonitor::TMonitor(TOutput output, TNodRoot* root) : output_(std::move(output)), root_(root) {
  if (root_ == nullptr && TNodFolderUser::Instance() != nullptr) {
    root_ = TNodFolderUser::Instance()->Root();
  }
  // Procedure 1 is preselected only when it exists, so D and DEVICE must cope with a device that
  // has no procedure.
  if (MonitorProc(1) != nullptr) device_ = 1;
}

TMonitor::~TMonitor() = default;

// Cursor 2 is the log-in step that waits for the password; LoginStep sets it right after printing
// that prompt.
bool TMonitor::ReadingSecret() const {
  return level_ < kLevelConsole && view_ == kViewLogin && view_cursor_ == 2;
}

bool TMonitor::LoggedIn() const { return level_ >= kLevelConsole; }

// True between a failed log-in and the end of its waiting time. Meanwhile KeyIn drops what is
// typed and Poll holds back the next prompt.
bool TMonitor::LoginRetryPending() const {
  return login_failures_ > 0 && level_ < kLevelConsole && view_ == kViewLogin &&
         view_cursor_ == 0 && !SecTimerDone(login_retry_timer_);
}

bool TMonitor::SecretFollowsLine() const {
  // Logged out, any line may be the name that the password follows (typed
  // ahead of the prompt, or after a failed log-in).
  return level_ < kLevelConsole && !ReadingSecret();
}

// ---- output -------------------------------------------------------------

void TMonitor::Write(std::string_view text) {
  if (output_ && !text.empty()) output_(text);
}

// Print calls this each time, so output counts as activity: a listing that keeps printing does not
// run into the inactivity limit, and its next piece waits for a fresh refresh delay.
void TMonitor::ArmTimers() {
  SecTimerStart(idle_timer_, kIdleSecs);
  MsTimerStart(refresh_timer_, kRefreshMs);
}

void TMonitor::Print(std::string_view text) {
  Write(text);
  ArmTimers();
}

void TMonitor::PrintRule() { Print("\r\n " + std::string(78, '-')); }
void TMonitor::Prompt() { Print("\r\n\n>>"); }

void TMonitor::ReplyOk() {
  Print(std::string("\r\n") + char(kAck) + " OK");
  Prompt();
}

void TMonitor::ReplyError(std::string_view text) {
  Print(std::string("\r\n") + char(kNak) + "### ERROR " + std::string(text));
  Prompt();
}

void TMonitor::ReplySyntax(std::string_view text) {
  Print("\r\n!!! Syntaxe= " + std::string(text));
  Prompt();
}

// ---- arguments ------------------------------------------------------------

bool TMonitor::ParamText(int n, std::string& text) const {
  // Word 1 is the command itself, so arguments start at 2. The result is in capitals; a handler
  // that needs the case as typed must split last_exec_ itself, as Nod does.
  const auto words = Words(last_exec_);
  text.clear();
  if (n < 1 || size_t(n) > words.size()) return false;
  text = Upper(words[size_t(n - 1)]);
  return true;
}

// The base follows the console mode unless "$" forces hexadecimal: "10" is 10 in decimal mode and
// 16 in hexadecimal mode, while "$10" is 16 in both. On failure the value is 0.
bool TMonitor::ParseNumber(const std::string& word, uint32_t& value) const {
  value = 0;
  std::string_view w = word;
  bool hex = hex_;
  if (!w.empty() && w[0] == '$') {
    hex = true;
    w.remove_prefix(1);
  }
  if (w.empty()) return false;
  uint64_t v = 0;
  for (char c : w) {
    const int d = HexDigitOrNegative(c);
    if (d < 0 || (!hex && d > 9)) return false;
    v = v * (hex ? 16 : 10) + uint64_t(d);
    // Holding the value just past 32 bits keeps a long run of digits from wrapping round to a
    // small number that would pass the test below.
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1;
  }
  if (v > 0xFFFFFFFFull) return false;
  value = uint32_t(v);
  return true;
}

// The result tells only whether the word is there. An unreadable number gives 0 and one above
// 65535 gives 65535.
bool TMonitor::ParamWord(int n, uint16_t& value) const {
  std::string w;
  uint32_t v = 0;
  const bool present = ParamText(n, w);
  if (present && !ParseNumber(w, v)) v = 0;
  value = uint16_t(v > 65535 ? 65535 : v);
  return present;
}

// As with ParamWord, an unreadable address returns true with 0; use ParamNumber where the two
// cases must be told apart.
bool TMonitor::ParamAddress(int n, uint32_t& value) const {
  std::string w;
  const bool present = ParamText(n, w);
  if (!present || !ParseNumber(w, value)) value = 0;
  return present;
}

bool TMonitor::ParamLong(int n, int32_t& value) const {
  std::string w;
  value = 0;
  if (!ParamText(n, w)) return false;
  if (!w.empty() && w[0] == '-') {
    int64_t v = 0;
    // A negative number is read as decimal even in hexadecimal mode, and reading stops at the
    // first other character: "-12X" gives -12.
    for (size_t i = 1; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
      v = v * 10 + (w[i] - '0');
      // The cap is the magnitude of the lowest 32-bit integer, so the negation below still fits.
      if (v > 0x80000000ll) v = 0x80000000ll;
    }
    value = int32_t(-v);
    return true;
  }
  uint32_t v = 0;
  // Values above $7FFFFFFF wrap to negative ones: $FFFFFFFF gives -1.
  if (ParseNumber(w, v)) value = int32_t(v);
  return true;
}

// Tells a missing word from an unreadable one, so that a command can fall back to a default for
// the first and refuse the second.
TMonitor::TParam TMonitor::ParamNumber(int n, uint32_t& value) const {
  std::string w;
  value = 0;
  if (!ParamText(n, w)) return TParam::kAbsent;
  return ParseNumber(w, value) ? TParam::kNumber : TParam::kBad;
}

// Compares names without regard to case and returns the lowest matching number, or 0 when nothing
// matches.
int TMonitor::FindProc(std::string_view word) const {
  const std::string upper = Upper(word);
  for (int n = 1; n <= kMonitorProcCount; ++n) {
    if (MonitorProc(n) != nullptr && Upper(ProcName(n)) == upper) return n;
  }
  return 0;
}

// A procedure names itself: it is called with kMonitorProcName and fills in the text. The call
// takes a mutable monitor, hence the cast in this const method.
std::string TMonitor::ProcName(int n) const {
  const TMonitorProcMethod* proc = MonitorProc(n);
  if (proc == nullptr) return "?";
  std::string name;
  (*proc)(const_cast<TMonitor&>(*this), kMonitorProcName, 63, name);
  return name;
}

// ---- input ----------------------------------------------------------------

void TMonitor::KeyIn(uint8_t byte) {
  // Restarted for every byte, even one that is dropped further down.
  SecTimerStart(idle_timer_, kIdleSecs);
  // Inside a binary download 255 is data and must not be taken for a TELNET command.
  if (!binary_ && byte != 2) {
    // TELNET negotiation: IAC with an option, or a subnegotiation.
    switch (iac_state_) {
      case 1:
        // Codes 251 to 254 are followed by one option byte, 250 opens a subnegotiation, and any
        // other code ends the command here. For 255, 253, 1 the state goes 1, 2, 0 and nothing
        // reaches the line.
        iac_state_ = byte >= 251 && byte <= 254 ? 2 : byte == 250 ? 3 : 0;
        return;
      case 2:
        iac_state_ = 0;
        return;
      case 3:
        if (byte == 255) iac_state_ = 4;
        return;
      case 4:
        // Only 255 followed by 240 closes a subnegotiation; any other byte after 255 still belongs
        // to it.
        iac_state_ = byte == 240 ? 0 : 3;
        return;
      default:
        if (byte == 255) {
          iac_state_ = 1;
          return;
        }
    }
  }
  // Typed ahead of the next log-in prompt after a failure: dropped.
  if (LoginRetryPending()) return;
  // While a listing runs, keys steer it and do not enter the line: a blank pauses or resumes,
  // another printable character aborts, and control bytes are ignored. The log-in is exempt
  // because its cursor is also nonzero while it reads.
  if (view_cursor_ != 0 && view_ != kViewLogin) {
    if (byte == ' ') {
      paused_ = !paused_;
    } else if (byte >= 33 && byte <= 126) {
      EndView();
      Print("\r\nAborte...");
      Prompt();
    }
    return;
  }
  if (binary_ || byte == 2) {
    BinaryByte(byte);
    return;
  }
  switch (byte) {
    case 8:
      if (!line_.empty()) {
        line_.pop_back();
        if (echo_) Print("\b \b");
      }
      return;
    case 10:
      // Steps towards newer lines and stops at 1, the newest. With the cursor at 0, as after a
      // newly entered line, the LF of a CR LF pair does nothing.
      if (history_cursor_ > 1) {
        --history_cursor_;
        ShowHistory();
      }
      return;
    case 11:
      // Steps towards older lines; the limit is the number of slots filled so far.
      if (history_cursor_ < history_count_) {
        ++history_cursor_;
        ShowHistory();
      }
      return;
    case 13:
      // The line is cleared only afterwards, since both the commands and the log-in steps read it.
      Execute();
      line_.clear();
      return;
    // Codes 17 and 20 switch the echo on and off, which lets a sending program silence it.
    case 17:
      echo_ = true;
      return;
    case 20:
      echo_ = false;
      return;
    default:
      break;
  }
  // Characters beyond the line limit are dropped without notice, and the line already typed stays.
  if (byte < 32 || byte > 126 || line_.size() >= kLineMax) return;
  line_.push_back(char(byte));
  // Lines that start with a colon carry download data and are not echoed; a password shows as one
  // star per character.
  if (echo_ && line_[0] != ':') Print(ReadingSecret() ? std::string_view("*") : std::string_view(line_).substr(line_.size() - 1));
}

void TMonitor::ShowHistory() {
  // The recalled line becomes the edit line, so it can be changed before it is run. The cursor
  // counts from 1, hence the subtraction; callers keep it at 1 or more.
  line_ = history_[size_t(history_cursor_ - 1)];
  Print("\r" + std::string(79, ' ') + "\r>>" + line_);
}

void TMonitor::EnterHistory() {
  // Copies from the old end so that no slot is overwritten before it has moved on; the tenth line
  // falls out.
  for (int i = 9; i > 0; --i) history_[size_t(i)] = history_[size_t(i - 1)];
  // Only the first 80 characters are stored, so a longer command comes back cut when recalled.
  history_[0] = line_.substr(0, kHistoryLineMax);
  if (history_count_ < 10) ++history_count_;
  history_cursor_ = 0;
}

// ---- periodic work --------------------------------------------------------

bool TMonitor::Poll() {
  if (banner_ && level_ >= kLevelConsole) {
    // A paused listing keeps its position but prints nothing, so the inactivity time runs on
    // during a pause.
    if (!paused_ && MsTimerDone(refresh_timer_)) RunView();
    if (SecTimerDone(idle_timer_)) {
      // Inactivity ends the log-in but not the link. EndView resets view_, so the log-in view has
      // to be set after it.
      level_ = 0;
      EndView();
      view_ = kViewLogin;
      // The log-in that starts again has its own inactivity time.
      ArmTimers();
    }
  } else if (UptimeSecs() > 1) {
    // A link that never logs in does not hold its connection: after the
    // inactivity time without traffic it is ended.
    if (banner_ && SecTimerDone(idle_timer_)) quit_ = true;
    if (!banner_) {
      banner_ = true;
      Print("\f" + std::string(kMonitorVersion) + "\r\nAPPLIC " + ProductVersionText() + "\r\n" +
            FormatSecs(LocalNow(), 2) + "\r\n");
      // The cursor is still 0 at this point, so the test below prints the first prompt in the same
      // poll.
      view_ = kViewLogin;
    }
    // Poll performs only the first log-in step; the other two wait for a carriage return and are
    // run by Execute.
    if (!quit_ && view_ == kViewLogin && view_cursor_ == 0 && !LoginRetryPending()) LoginStep();
  }
  const bool go_on = !quit_;
  // The request is consumed here, so a quit is reported by one poll only.
  quit_ = false;
  return go_on;
}

// The cursor selects the step: 0 asks for the name, 1 stores it and asks for the password, and 2
// checks both and goes back to 0.
void TMonitor::LoginStep() {
  switch (view_cursor_) {
    case 0:
      Print("\r\nLogin: ");
      view_cursor_ = 1;
      break;
    case 1:
      login_name_ = line_;
      Print("\r\nPassword: ");
      view_cursor_ = 2;
      break;
    default: {
      TNodFolderUser* users = TNodFolderUser::Instance();
      // Without a user folder nobody can log in, and the attempt is counted like a wrong password.
      TNodUser* user = users == nullptr ? nullptr : users->Authenticate(login_name_, line_, peer_);
      // The password leaves memory at once; it never reaches the history.
      std::fill(line_.begin(), line_.end(), '\0');
      line_.clear();
      login_name_.clear();
      // The level comes from the user's kind, so a correct password for a user below administrator
      // still counts as a failed log-in.
      level_ = user == nullptr ? 0 : user->Kind();
      view_cursor_ = 0;
      // Forgotten so that the first command of the new log-in enters the history even if it
      // repeats the last one.
      last_line_.clear();
      if (level_ >= kLevelConsole) {
        login_failures_ = 0;
        view_ = kViewNone;
        Prompt();
      } else if (++login_failures_ >= kLoginTries) {
        Print("\r\nLogin refused.\r\n");
        // The link is not closed here; Poll reports the end to the session.
        quit_ = true;
      } else {
        // The wait doubles with each failure in a row: one, two, then four times the base time, as
        // far as the number of tries allows.
        SecTimerStart(login_retry_timer_, kLoginRetrySecs << (login_failures_ - 1));
      }
      break;
    }
  }
}

// Setting the cursor to 0 gives the keyboard back to the line editor. Callers print the prompt
// themselves, because an abort and a normal end show different text before it.
void TMonitor::EndView() {
  paused_ = false;
  view_ = kViewNone;
  view_cursor_ = 0;
  node_value_.reset();
}

void TMonitor::RunView() {
  if (view_cursor_ == 0) return;
  switch (view_) {
    case kViewNodeValue:
      NodeValueStep();
      break;
    case kViewMemory:
      MemoryLine();
      break;
    case kViewNodeStats:
      NodeStatsLine();
      break;
    case kViewTaskList:
      TaskListStep();
      break;
    case kViewLastNodes:
      LastNodesStep();
      break;
    case kViewNone:
      view_cursor_ = 0;
      break;
    default:
      // A view not listed above belongs to the extra commands; their refresh returns false once it
      // has nothing more to show.
      if (!DoExtraRefresh()) EndView();
      break;
  }
}

// ---- commands ---------------------------------------------------------------

void TMonitor::Execute() {
  // Below administrator level a line can only answer a log-in prompt, and no command is looked up.
  if (level_ < kLevelConsole) {
    if (view_ == kViewLogin && view_cursor_ != 0) LoginStep();
    return;
  }
  // Must come before any handler, since ParamText and the other argument readers work on this
  // copy.
  last_exec_ = line_;
  // Download data leaves before the history, which it would otherwise flood.
  if (!line_.empty() && line_[0] == ':') {
    TextDownloadLine();
    return;
  }
  // Repeating the same command in a row does not fill the history with copies.
  if (!line_.empty() && line_ != last_line_) {
    last_line_ = line_;
    EnterHistory();
  }
  std::string word;
  ParamText(1, word);
  if (word.empty()) {
    Prompt();
  } else if (word == "?") {
    Help();
  } else if (word == "DOWNLOAD") {
    StartTextDownload();
  } else if (word == "ENDLOAD") {
    EndTextDownload();
  } else if (word == "FF") {
    Print("\f>>");
  } else if (word == "DATE") {
    Date();
  } else if (word == "DECIMAL") {
    hex_ = false;
    Print("\r\nMode DECIMAL !");
    Prompt();
  } else if (word == "DEBUG") {
    Debug();
  } else if (word == "HEXA") {
    hex_ = true;
    Print("\r\nMode HEXA !");
    Prompt();
  } else if (word == "Z4HH") {
    HardHeader();
  } else if (word == "MST") {
    MemoryStatistics();
  } else if (word == "DHIF") {
    HeapInfoFile();
  } else if (word == "NOD") {
    Nod();
  } else if (word == "DEVICE") {
    DeviceCmd();
  } else if (word == "D") {
    DCmd();
  } else if (word == "MF") {
    MemFormat();
  } else if (word == "MR") {
    MemRead();
  } else if (word == "MW") {
    MemWrite();
  } else if (word == "MC") {
    MemClear();
  } else if (word == "MON") {
    Print(file_monitor_ == 1 ? "\r\nFile Monitor Run." : "\r\nFile Monitor Stop.");
    file_monitor_ = file_monitor_ == 1 ? 0 : 1;
    Prompt();
  } else if (word == "INFO") {
    Info();
  } else if (word == "MONP") {
    MonitorProcedures();
  } else if (word == "NODST") {
    Print("\r\n Nod Statistics");
    view_ = kViewNodeStats;
    // The same mark that NodeStatsLine computes, so the first line appears when the next second
    // begins. The added 1 keeps the cursor nonzero even at uptime 0.
    view_cursor_ = uint32_t(UptimeSecs()) + 1;
  } else if (word == "NODTSK") {
    TaskList();
  } else if (word == "NODLAST") {
    LastNodes();
  } else if (word == "NODSTC") {
    if (root_ != nullptr) root_->ResetStatistics();
    Print("\r\n Nod Statistics Clear");
    Prompt();
  } else if (word == "QUIT") {
    quit_ = true;
  } else if (!DoExtraCommand(word)) {
    Print("\r\n??? " + line_);
    Prompt();
    // An unknown command is forgotten as the last line, so typing it again enters it in the
    // history again.
    last_line_.clear();
  }
}

void TMonitor::Help() {
  Print(" " + std::string(kMonitorVersion));
  Print("\r\n" + PadRight("==> ACTION <==", 30) + "==> COMMAND <==");
  for (const auto& [action, command] : kHelp) {
    Print("\r\n" + PadRight(action, 30) + std::string(command));
  }
  ShowExtraHelp();
  Prompt();
}

void TMonitor::Date() {
  if (!After(last_exec_, 1).empty()) {
    // The clock follows the host's; it adopts no date from here.
    ReplyError("Date");
    return;
  }
  Print("\r\nDate: " + FormatSecs(LocalNow(), 2) + "." + Dec(NowMs() % 1000u, 3));
  Prompt();
}

void TMonitor::Nod() {
  const auto words = Words(last_exec_);
  // Splits the line directly instead of using ParamText, which would turn the path into capitals.
  if (words.size() < 2 || root_ == nullptr) {
    Print("\r\nRead ??");
    Prompt();
    return;
  }
  const std::string path(words[1]);
  const std::string_view value = After(last_exec_, 2);
  TVODRecord rec;
  if (!value.empty()) {
    ClearVODRecord(rec);
    MakeValueString(rec, value);
    // A write is followed by a read of the same path, so the reply shows what the tree then
    // returns and not what was typed. A refused write still goes on to the read.
    Print(std::string("\r\nWrite ") + (root_->AccessByPath(path, rec, true) ? "OK!" : "??"));
  }
  // Cleared so that the value just written cannot be left over in the record that the read fills.
  ClearVODRecord(rec);
  if (!root_->AccessByPath(path, rec, false)) {
    Print("\r\nRead ??");
    Prompt();
    return;
  }
  Print("\r\nRead OK! =\r\n");
  // A BLOB is shown whole, piece by piece; other values as their text.
  const std::string text = rec.ValueType == kVtBLOB && rec.Blob != nullptr
                               ? std::string(rec.Blob->View())
                               : ValueAsText(rec);
  if (text.size() <= kLineMax) {
    Print(text);
    Prompt();
    return;
  }
  // A long value goes out one piece per refresh.
  node_value_ = std::make_unique<TBuffer>();
  node_value_->AppendStr(text);
  view_ = kViewNodeValue;
  // The cursor holds the offset plus 1, because 0 would mean that no view is running.
  view_cursor_ = 1;
  NodeValueStep();
}

void TMonitor::NodeValueStep() {
  if (!node_value_) {
    EndView();
    return;
  }
  // For a text of 600 characters the cursor goes 1, 256, 511 and the pieces are 255, 255 and 90
  // long.
  const uint32_t offset = view_cursor_ - 1;
  const uint32_t count = node_value_->Count();
  const uint32_t n = std::min<uint32_t>(uint32_t(kLineMax), count - offset);
  Print(node_value_->View().substr(offset, n));
  view_cursor_ += n;
  if (offset + n >= count) {
    EndView();
    Prompt();
  }
}

void TMonitor::Info() {
  const THardwareHeader& h = StationHardwareHeader();
  auto line = [this](std::string_view label, const std::string& value) {
    Print("\r\n  " + PadRight(label, 8) + " = " + value);
  };
  std::string mac;
  for (size_t i = 0; i < h.Mac.size(); ++i) {
    // Puts one dash after the third byte, as in 001122-334455.
    if (i == 3) mac += '-';
    mac += Hex(h.Mac[i], 2);
  }
  Print("\r\n System Information");
  PrintRule();
  Print("\r\n HARD:");
  line("ID", SerialToText(h.Serial));
  line("HKIND", Dec(h.HardKind));
  line("HINDICE", Dec(h.HardIndex));
  line("MAC", mac);
  Print("\r\n SOFT:");
  line("SVERSION", ProductVersionText());
  line("SKIND", Dec(h.ProductKind));
  line("SOPTION", Dec(h.ProductOptions));
  Print("\r\n DATES:");
  const THard* hard = Hard();
  // The start time is not stored but worked out as now minus the uptime; the label tells whether
  // the watchdog caused the restart.
  line(hard != nullptr && hard->WatchdogRestart() ? "W.DOG" : "RESET",
       FormatSecs(LocalNow() - UptimeSecs(), 2));
  line("NOW!", FormatSecs(LocalNow(), 2) + " (" + Dec(NowMs() % 1000u, 4) + ")");
  // Damaged stored files found at start: said here too, where an operator
  // on the console looks first.
  const std::vector<TLoadFault>& faults = LoadFaults();
  if (!faults.empty()) {
    Print("\r\n FAULTS:");
    for (const TLoadFault& fault : faults) {
      line("LOAD", FormatSecs(UTCToLocal(fault.UtcSecs), 2) + " " + fault.Text);
    }
  }
  Prompt();
}

void TMonitor::MonitorProcedures() {
  std::string arg;
  ParamText(2, arg);
  // Only ON passes true; OFF and a plain MONP ask for the table without it and must accept that
  // there is none.
  TMonitorProc* table = MonitorTimingTable(arg == "ON");
  if (table != nullptr && arg == "ON") {
    // ON begins a new measurement, so earlier records are lost; without an argument the command
    // only reports.
    table->Clear();
    table->StartDate = UTCNow();
    table->Running = true;
  } else if (table != nullptr && arg == "OFF") {
    table->EndDate = UTCNow();
    table->Running = false;
  }
  if (table == nullptr) {
    Print("\r\n   No Monitored Procedure...");
    Prompt();
    return;
  }
  Print(std::string("\r\n==> Monitor Procedure ") + (table->Running ? "ON" : "Off"));
  // The records hold still while they are reported.
  const bool running = table->Running;
  table->Running = false;
  Print(table->Report());
  table->Running = running;
  Prompt();
}

// One line per second of uptime until a key ends the view.
void TMonitor::NodeStatsLine() {
  const uint32_t mark = uint32_t(UptimeSecs()) + 1;
  // The view is refreshed many times a second, and this lets one line through per second of
  // uptime. Without a tree nothing is printed, and the view stays until a key ends it.
  if (mark == view_cursor_ || root_ == nullptr) return;
  view_cursor_ = mark;
  Print("\r\nNod.Count:" + Dec(root_->LiveNodes(), 6) + " Tsk.Count:" +
        Dec(uint32_t(root_->TaskCount()), 6) + " Tsk.Ms.Min/Moy/Max:" +
        Dec(root_->ShortestPass(), 5) + "/" + Dec(root_->AveragePeriod(), 5) + "/" +
        Dec(root_->LongestPass(), 5));
}

void TMonitor::ShowDevice() {
  Print("\r\nDEVICE " + Dec(uint32_t(device_)) + "/" + ProcName(device_));
  Prompt();
}

void TMonitor::ListDevices() {
  Print("\r\n Devices");
  PrintRule();
  for (int n = 1; n <= kMonitorProcCount; ++n) {
    if (MonitorProc(n) != nullptr) Print("\r\n " + Dec(uint32_t(n)) + "/" + ProcName(n));
  }
  Prompt();
}

// The argument is tried as "?", then as a number in the current base, then as a name. Whatever
// fits none of these, or no argument at all, gives the list.
void TMonitor::DeviceCmd() {
  std::string arg;
  if (ParamText(2, arg)) {
    if (arg == "?" && MonitorProc(device_) != nullptr) {
      ShowDevice();
      return;
    }
    uint32_t n = 0;
    // An unused or out-of-range number is not an error yet: it falls through to the search by
    // name.
    if (ParseNumber(arg, n) && n >= 1 && n <= uint32_t(kMonitorProcCount) &&
        MonitorProc(int(n)) != nullptr) {
      device_ = int(n);
      ShowDevice();
      return;
    }
    const int found = FindProc(arg);
    if (found != 0) {
      device_ = found;
      ShowDevice();
      return;
    }
  }
  ListDevices();
}

void TMonitor::DCmd() {
  std::string word;
  const TMonitorProcMethod* proc = MonitorProc(device_);
  if (!ParamText(2, word) || proc == nullptr) {
    if (proc == nullptr) {
      ListDevices();
    } else {
      ShowDevice();
    }
    return;
  }
  // The text goes both ways: it carries the command as typed, case kept, into the procedure and
  // brings the error message back when the call fails.
  std::string text(After(last_exec_, 1));
  if (!(*proc)(*this, kMonitorProcRun, kLineMax, text)) ReplyError(text);
}

// ---- memory: the flash image only -------------------------------------------

TFlashImage* TMonitor::Memory() const {
  // Returns null when there is no store or its image does not exist; InImage accepts that null and
  // refuses the access, so callers need no test of their own before it.
  TNodFlashDisk* store = MonitorFlashStore();
  if (store == nullptr || !store->Image().Exists()) return nullptr;
  return &store->Image();
}

namespace {
uint32_t ItemSize(uint8_t format) { return format == 2 ? 4 : format == 1 ? 2 : 1; }
uint32_t ItemMax(uint8_t format) {
  return format == 2 ? 0xFFFFFFFFu : format == 1 ? 0xFFFFu : 0xFFu;
}
bool InImage(const TFlashImage* image, uint32_t address, uint64_t length) {
  // Subtracting instead of adding avoids a wrap near the top of the address range. With a size of
  // $1000 and address $FFC, length 4 passes and 8 fails.
  return image != nullptr && address <= image->Size() && length <= image->Size() - address;
}
}  // namespace

void TMonitor::MemFormat() {
  std::string arg;
  // Any argument other than W or L selects bytes; without one the current format is only shown.
  if (ParamText(2, arg)) mem_format_ = arg == "W" ? 1 : arg == "L" ? 2 : 0;
  static constexpr std::string_view kNames[] = {"Byte ($0..$FF)", "Word ($0..$FFFF)",
                                                "LongWord ($0..$FFFFFFFF)"};
  Print("\r\nMemory Format:" + std::string(kNames[mem_format_]));
  ReplyOk();
}

void TMonitor::MemRead() {
  uint32_t address = mem_address_;
  uint32_t length = mem_length_;
  // ParamNumber sets its output to 0 when the word is missing, so the remembered values are put
  // back below.
  const TParam given_address = ParamNumber(2, address);
  const TParam given_length = ParamNumber(3, length);
  if (given_address == TParam::kBad || given_length == TParam::kBad) {
    ReplySyntax("MR [Address [Len]]");
    return;
  }
  if (given_address == TParam::kAbsent) {
    // A plain MR repeats the last range that was accepted.
    address = mem_address_;
    length = mem_length_;
  } else if (given_length == TParam::kAbsent) {
    length = mem_length_;
  } else if (length == 0) {
    length = 1;
  }
  // The length counts items and not bytes: 4 long words need 16 bytes. The product is taken in 64
  // bits so that it cannot wrap.
  if (!InImage(Memory(), address, uint64_t(length) * ItemSize(mem_format_))) {
    ReplyError("Address");
    return;
  }
  // Stored only after the range check, so a refused command leaves the range for the next plain MR
  // as it was.
  mem_address_ = address;
  mem_length_ = length;
  mem_offset_ = 0;
  Print("\r\n Memory Read");
  PrintRule();
  view_ = kViewMemory;
  // Here the cursor only marks the view as running; the position is kept in mem_offset_.
  view_cursor_ = 1;
  MemoryLine();
}

void TMonitor::MemoryLine() {
  const TFlashImage* image = Memory();
  const uint64_t total = uint64_t(mem_length_) * ItemSize(mem_format_);
  // Checked again for each row, because the store or its image may have changed since the command
  // was accepted.
  if (!InImage(image, mem_address_, total)) {
    EndView();
    ReplyError("Address");
    return;
  }
  const uint8_t* data = image->Data() + mem_address_;
  const uint32_t size = ItemSize(mem_format_);
  std::string out = "\r\n$" + Hex(mem_address_ + mem_offset_, 8) + "=";
  // A row covers 16 bytes in every format, so it shows 16, 8 or 4 items.
  for (uint32_t i = 0; i < 16; i += size) {
    const uint64_t at = uint64_t(mem_offset_) + i;
    if (at + size <= total) {
      uint32_t v = 0;
      // The low byte comes first: stored bytes 34 12 show as 1234 in word format.
      for (uint32_t k = 0; k < size; ++k) v |= uint32_t(data[at + k]) << (8 * k);
      out += " " + Hex(v, int(size * 2));
    } else {
      out += " " + std::string(size * 2, '-');
    }
  }
  out += " \"";
  for (uint32_t i = 0; i < 16; ++i) {
    const uint64_t at = uint64_t(mem_offset_) + i;
    const uint8_t c = at < total ? data[at] : 0;
    // Unprintable bytes show as an underscore and positions past the range as a dash, which keeps
    // the columns aligned.
    out += at >= total ? '-' : (c >= 32 && c <= 126) ? char(c) : '_';
  }
  out += "\"\r\n";
  Print(out);
  mem_offset_ += 16;
  if (mem_offset_ >= total) {
    EndView();
    Prompt();
  }
}

void TMonitor::MemWrite() {
  uint32_t address = 0;
  std::string first_value;
  if (ParamNumber(2, address) != TParam::kNumber || !ParamText(3, first_value)) {
    ReplySyntax("MW Address Val1 [Val2...ValX]");
    return;
  }
  TFlashImage* image = Memory();
  const uint32_t size = ItemSize(mem_format_);
  const uint32_t max = ItemMax(mem_format_);
  std::string word;
  // Values are checked and programmed one at a time, so a bad one ends the command with those
  // before it already written.
  for (int n = 3; ParamText(n, word); ++n) {
    uint32_t v = 0;
    if (!ParseNumber(word, v) || v > max) {
      ReplyError("Value <> [0.." + Dec(max) + "]");
      return;
    }
    if (!InImage(image, address, size)) {
      ReplyError("Address");
      return;
    }
    uint8_t bytes[4];
    // Low byte first, the same order in which MemoryLine puts items together.
    for (uint32_t k = 0; k < size; ++k) bytes[k] = uint8_t(v >> (8 * k));
    image->Program(bytes, address, size);
    address += size;
  }
  if (image == nullptr) {
    ReplyError("Address");
    return;
  }
  Print("\r\n Memory Write");
  ReplyOk();
}

void TMonitor::MemClear() {
  uint32_t address = 0;
  uint32_t length = 0;
  uint32_t value = 0;
  // The fill value is optional: a missing one stays 0, while an unreadable one is refused.
  if (ParamNumber(2, address) != TParam::kNumber || ParamNumber(3, length) != TParam::kNumber ||
      ParamNumber(4, value) == TParam::kBad) {
    ReplySyntax("MC Address Len [Val]");
    return;
  }
  if (value > 255) value = 255;
  TFlashImage* image = Memory();
  // The length counts bytes here whatever the memory format, unlike in MR. The check also comes
  // before the fill buffer is made, so its size cannot exceed the image.
  if (!InImage(image, address, length)) {
    ReplyError("Address");
    return;
  }
  const std::vector<uint8_t> fill(length, uint8_t(value));
  if (length > 0) image->Program(fill.data(), address, length);
  Print("\r\n Memory Clear with " + Hex(value, 2));
  ReplyOk();
}

// ---- downloads ----------------------------------------------------------------

void TMonitor::StartTextDownload() {
  std::string arg;
  ParamText(2, arg);
  // The size is whatever follows the equals sign, in the current base: "DOWNLOAD SIZE=$100"
  // announces 256 bytes. A missing or unreadable size becomes 0 and is refused.
  const size_t eq = arg.find('=');
  uint32_t size = 0;
  if (eq == std::string::npos || !ParseNumber(arg.substr(eq + 1), size)) size = 0;
  if (size == 0 || size > kDownloadMax) {
    Print("\r\nDownLoad ???");
    Prompt();
    return;
  }
  download_ = std::make_unique<TBuffer>();
  download_size_ = size;
  download_sum_ = 0;
  download_extra_ = 0;
  // The echo stays off during the transfer; CheckDownload turns it on again.
  echo_ = false;
  Print(std::string("\r\n") + char(kAck));
}

void TMonitor::TextDownloadLine() {
  if (!download_ || download_size_ == 0) return;
  std::string digits;
  for (size_t i = 1; i < line_.size(); ++i) {
    if (uint8_t(line_[i]) >= 32) digits.push_back(line_[i]);
  }
  // Takes digits in pairs, stops at the first pair that is not hexadecimal and ignores a single
  // digit left over. The line ":0A1B" adds the bytes 10 and 27, and 37 to the sum.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const int hi = HexDigitOrNegative(digits[i]);
    const int lo = HexDigitOrNegative(digits[i + 1]);
    if (hi < 0 || lo < 0) break;
    const uint8_t b = uint8_t(hi * 16 + lo);
    // Bytes past the announced size are counted, not kept.
    if (download_->Count() < download_size_) {
      download_->AppendByte(b);
    } else {
      ++download_extra_;
    }
    // Surplus bytes count in the sum too, which is kept to 16 bits.
    download_sum_ = (download_sum_ + b) & 0xFFFF;
  }
  Print(std::string("\r") + char(kAck) + "DownLoad:" + Dec(download_size_, 8) + "/" +
        Dec(download_->Count() + download_extra_, 8));
}

void TMonitor::EndTextDownload() {
  std::string arg;
  ParamText(2, arg);
  const size_t eq = arg.find('=');
  uint32_t given = 0;
  // Without a sum the value stays 0, which then has to match the computed one like any other.
  if (eq != std::string::npos) ParseNumber(arg.substr(eq + 1), given);
  if (!download_ || download_size_ == 0) {
    Print("\r\nDownLoad ???");
    Prompt();
    echo_ = true;
    return;
  }
  CheckDownload(given, download_sum_);
}

void TMonitor::CheckDownload(uint32_t given, uint32_t computed) {
  // Surplus bytes are included, so a transfer that is too long fails the size test just as a short
  // one does.
  const uint32_t received = (download_ ? download_->Count() : 0) + download_extra_;
  if (received != download_size_) {
    Print(std::string("\r\n") + char(kNak) + "DownLoad #### Erreur Size (" + Dec(received) + "<>" +
          Dec(download_size_) + ")");
  } else if (given != computed) {
    Print(std::string("\r\n") + char(kNak) + "DownLoad #### Erreur CheckSum (" + Dec(given) + "<>" +
          Dec(computed) + ")");
  } else {
    if (download_apply_) ReplyError("Version non Z4 !");
    Print(std::string("\r\n") + char(kAck) + "DownLoad Ok !");
  }
  // A zero size marks the download as closed, so later colon lines are ignored although the buffer
  // itself is kept.
  download_size_ = 0;
  download_extra_ = 0;
  download_apply_ = false;
  Prompt();
  echo_ = true;
}

void TMonitor::BinaryByte(uint8_t byte) {
  // Byte 2 starts a frame, even in the middle of another one, and discards what was collected
  // before.
  if (byte == 2) {
    binary_ = true;
    escape_ = false;
    download_ = std::make_unique<TBuffer>();
    download_size_ = 0;
    download_sum_ = 0;
    download_extra_ = 0;
    download_apply_ = false;
    return;
  }
  if (byte == 16) {
    // The escape byte itself is not stored; it only marks the next byte as shifted.
    escape_ = true;
    return;
  }
  if (byte == 3) {
    EndBinaryDownload();
    return;
  }
  if (escape_) {
    // Data bytes that would look like framing are sent raised by 128: a data byte 2 arrives as 16,
    // 130.
    byte = uint8_t(byte - 128);
    escape_ = false;
  }
  // The frame is the announced size and a 4-byte checksum; more is counted
  // as a size error, not kept.
  if (download_size_ != 0 && download_->Count() >= uint64_t(download_size_) + 4) {
    ++download_extra_;
    return;
  }
  download_->AppendByte(byte);
  // The first eight bytes are the header, flags then size, each low byte first. A zero
  // download_size_ means that it has not been read yet.
  if (download_size_ == 0 && download_->Count() == 8) {
    const uint8_t* h = download_->Data();
    const uint32_t flags = uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 |
                           uint32_t(h[3]) << 24;
    const uint32_t size = uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 |
                          uint32_t(h[7]) << 24;
    // The header is dropped so that the counts from here on cover only the data and its checksum.
    download_->Clear();
    download_extra_ = 0;
    if (size == 0 || size > kDownloadMax) {
      binary_ = false;
      download_.reset();
      Print("\r\nDownLoad ???");
      Prompt();
      return;
    }
    download_size_ = size;
    // Bits 1 to 7 of the flags have no effect here; any other bit set marks the frame.
    download_apply_ = (flags & 0xFFFFFF01u) != 0;
    echo_ = false;
    Print(std::string("\r\n") + char(kAck) + "DownLoad");
    return;
  }
  // Sends a sign of progress after every 65536 bytes held.
  if (download_size_ != 0 && download_->Count() % 65536 == 0) {
    Print(std::string(1, char(kAck)) + ".");
  }
}

void TMonitor::EndBinaryDownload() {
  binary_ = false;
  escape_ = false;
  if (!download_ || download_size_ == 0) {
    download_.reset();
    Print("\r\nDownLoad ???");
    Prompt();
    echo_ = true;
    return;
  }
  uint32_t given = 0;
  const uint32_t count = download_->Count();
  if (count >= 4) {
    const uint8_t* t = download_->Data() + count - 4;
    given = uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
    // The checksum is cut off first, so that the size test and the sum below see only data. With
    // fewer than four bytes nothing is cut and the given sum is 0.
    download_->SetLength(count - 4, false);
  }
  // The sender's sum is checked against the bytes that really came.
  uint32_t computed = 0;
  // A plain 32-bit sum of the bytes, not cut to 16 bits as in the text form: bytes 1, 2, 3 give 6.
  for (uint32_t i = 0; i < download_->Count(); ++i) computed += download_->Data()[i];
  CheckDownload(given, computed);
}

// ---- installation -------------------------------------------------------------

void InstallMonitorConsole(TNodRoot* root) {
  InstallFlashConsoleProcs();
  // The factory keeps the bare tree pointer and hands it to each console it makes, so it must be
  // replaced before that tree is freed.
  SetConsoleFactory([root](TConsoleSession::TOutput output) -> std::unique_ptr<TConsoleSession> {
    return std::make_unique<TMonitor>(std::move(output), root);
  });
}
