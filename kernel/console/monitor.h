// TMonitor: the station's text console. A line-oriented command interpreter
// for service staff with a log-in, a command table, views that refresh
// themselves piece by piece, extension procedures (monitor_procs.h) and a
// receiver for downloads. It knows nothing of its link: its creator gives it
// an output, feeds it every received byte (KeyIn) and polls it (Poll).
//
// Replies that programs read begin with CR LF and ACK (6) for success or
// NAK (21) for errors. Commands run only for users of level 4 or above,
// checked by the users folder's Authenticate with the link's remote address
// (SetPeerAddress); the password is never echoed (each character shows as
// '*') and ReadingSecret tells the session to mask it in its traces
// (SecretFollowsLine: also when a name and its password come in one
// segment).
//
// Failed log-ins on one link are slowed: after the n-th the next "Login: "
// comes only kLoginRetrySecs << (n - 1) seconds later, and what arrives in
// between is dropped (so a typed-ahead guess is never read); after
// kLoginTries failures the console answers "Login refused." and asks its
// creator to close the link. A user below level 4 with the right password
// counts as a failure too: the link gets no console.
//
// MR, MW and MC reach only the image of the flash store in the procedure
// table (addresses are offsets into it); any other address is refused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/console/console_session.h"

class TBuffer;
class TNodRoot;
class TFlashImage;

inline constexpr std::string_view kMonitorVersion = "MONITOR v3.1.1";
// Failed log-ins a link may have before it is closed, and the wait after
// the first (doubling with each further one).
inline constexpr int kLoginTries = 3;
inline constexpr int32_t kLoginRetrySecs = 1;

class TMonitor : public TConsoleSession {
 public:
  enum TView : uint8_t {
    kViewNone = 1,
    kViewMemory = 2,
    kViewNodeValue = 9,
    kViewNodeStats = 10,
    kViewTaskList = 11,
    kViewLastNodes = 12,
    kViewLogin = 13,
  };

  // root: the tree NOD works on (nil: the users folder's tree).
  explicit TMonitor(TOutput output, TNodRoot* root = nullptr);
  ~TMonitor() override;

  // ---- TConsoleSession ----------------------------------------------------
  void KeyIn(uint8_t byte) override;
  // False once when the user asked to quit.
  bool Poll() override;
  bool Paused() const override { return paused_; }
  bool ReadingSecret() const override;
  bool LoggedIn() const override;
  void SetPeerAddress(uint32_t address) override { peer_ = address; }
  bool SecretFollowsLine() const override;

  // ---- extension hooks ----------------------------------------------------
  virtual bool DoExtraCommand(std::string_view word) {
    (void)word;
    return false;
  }
  virtual bool DoExtraRefresh() { return false; }
  virtual void ShowExtraHelp() {}

  // ---- output for procedures ----------------------------------------------
  void Write(std::string_view text);
  // Write, then re-arm the inactivity and refresh timers.
  void Print(std::string_view text);
  void PrintRule();
  void ReplyOk();
  void ReplyError(std::string_view text);
  void ReplySyntax(std::string_view text);
  void Prompt();

  // ---- arguments of the current line (1 = the command word) -------------
  bool ParamText(int n, std::string& text) const;
  bool ParamWord(int n, uint16_t& value) const;
  bool ParamAddress(int n, uint32_t& value) const;
  bool ParamLong(int n, int32_t& value) const;
  // An unsigned 32-bit argument that must be a number when given: a word
  // such as "-1", "12G" or one of 20 digits is kBad, never read as 0.
  enum class TParam : uint8_t { kAbsent, kNumber, kBad };
  TParam ParamNumber(int n, uint32_t& value) const;

  int FindProc(std::string_view word) const;
  std::string ProcName(int n) const;

  bool HexMode() const { return hex_; }
  uint8_t UserLevel() const { return level_; }
  int Device() const { return device_; }
  uint8_t View() const { return view_; }
  bool Echo() const { return echo_; }
  const std::string& LastLine() const { return last_line_; }
  int HistoryCount() const { return history_count_; }
  const std::string& History(int n) const { return history_[size_t(n - 1)]; }
  // The bytes of the last finished download (nil when none).
  const TBuffer* Downloaded() const { return download_.get(); }
  // The task-list delay filter of the last NODTSK, in ms.
  uint32_t TaskFilter() const { return task_filter_; }

 private:
  void LoginStep();
  // A failed log-in waits before the next "Login: " (see above).
  bool LoginRetryPending() const;
  void Execute();
  void EnterHistory();
  void ShowHistory();
  void RunView();
  void EndView();
  void ArmTimers();

  // commands
  void Help();
  void Info();
  // monitor_reports.cpp: DEBUG, Z4HH, MST and DHIF.
  void Debug();
  void HardHeader();
  void MemoryStatistics();
  void HeapInfoFile();
  // monitor_task_views.cpp: NODTSK and NODLAST.
  void TaskList();
  void TaskListStep();
  void LastNodes();
  void LastNodesStep();
  void MonitorProcedures();
  void Date();
  void Nod();
  void DeviceCmd();
  void ShowDevice();
  void ListDevices();
  void DCmd();
  void MemFormat();
  void MemRead();
  void MemWrite();
  void MemClear();
  void StartTextDownload();
  void TextDownloadLine();
  void EndTextDownload();
  void BinaryByte(uint8_t byte);
  void EndBinaryDownload();
  void CheckDownload(uint32_t given, uint32_t computed);

  bool ParseNumber(const std::string& word, uint32_t& value) const;
  TFlashImage* Memory() const;
  void NodeValueStep();
  void MemoryLine();
  void NodeStatsLine();

  TOutput output_;
  TNodRoot* root_;
  uint8_t level_ = 0;
  int32_t idle_timer_ = 0;
  uint16_t refresh_timer_ = 0xFFFF;
  bool banner_ = false;
  bool quit_ = false;
  std::string line_;
  std::string last_line_;
  // The line being executed (its words are the arguments).
  std::string last_exec_;
  bool hex_ = true;
  uint8_t mem_format_ = 0;
  uint32_t mem_address_ = 0;
  uint32_t mem_length_ = 16;
  uint32_t mem_offset_ = 0;
  bool paused_ = false;
  uint8_t view_ = kViewNone;
  uint32_t view_cursor_ = 0;
  std::string login_name_;
  uint32_t peer_ = 0;
  int login_failures_ = 0;
  int32_t login_retry_timer_ = 0;
  std::unique_ptr<TBuffer> node_value_;
  std::array<std::string, 10> history_;
  int history_count_ = 0;
  int history_cursor_ = 0;
  bool echo_ = true;
  // downloads
  std::unique_ptr<TBuffer> download_;
  uint32_t download_size_ = 0;
  uint32_t download_sum_ = 0;
  bool download_apply_ = false;
  bool binary_ = false;
  bool escape_ = false;
  // Bytes beyond the announced size: counted, not kept.
  uint32_t download_extra_ = 0;
  // TELNET command bytes are dropped outside binary downloads.
  uint8_t iac_state_ = 0;
  int device_ = 0;
  // The file-monitor switch MON toggles.
  uint8_t file_monitor_ = 0;
  // DEBUG shows it and sets it back to 0; nothing in the station raises it.
  uint32_t delta_counter_ = 0;
  uint32_t task_filter_ = 0;
};

// The file DHIF writes its report into (through the hardware object).
inline constexpr std::string_view kHeapReportFile = "HeapInfo.Txt";

// Makes every new TELNET session carry a TMonitor on the root and lets the
// flash stores register their commands.
void InstallMonitorConsole(TNodRoot* root);
