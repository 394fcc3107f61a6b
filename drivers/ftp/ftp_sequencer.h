// TFTPCustomSeq: one transfer job of an FTP job resource, carried out by
// the client session (ftp_client.cpp). Each time the session is ready it
// asks NextStep for the next command, giving the code of the server's last
// reply: log-in, the walk to the remote folder (CWD, and MKD for a folder
// missing when sending), PASV and the job's delay after it, then STOR or
// RETR per file; a receive job first lists each remote folder and takes
// the files that match its mask (and, with a mask, walks the subfolders).
//
// Local side. File mode works in a host folder (paths with "/"), tree mode
// in the node tree (web paths). A name read from the server's listing is
// used only when it is one safe folder entry (ftp_listing.h), and every
// local path a job writes stays inside its local root.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/ftp/ftp_lines.h"
#include "kernel/host/result_codes.h"

class TBuffer;
class TNod;

// Job actions.
enum : uint8_t {
  kFtpJobNone = 0,
  kFtpJobSend = 1,
  kFtpJobReceive = 2,
  kFtpJobRefresh = 3,
  kFtpJobAbort = 4,
};

// Sequencer steps.
enum : uint8_t {
  kSeqGreeting = 0,
  kSeqUserSent = 1,
  kSeqPassSent = 2,
  kSeqTypeSent = 3,
  kSeqPasvSent = 4,
  kSeqPasvDelay = 5,
  kSeqCwdSent = 6,
  kSeqMkdSent = 7,
  kSeqListSent = 8,
  kSeqTransferSent = 9,
  kSeqFinished = 10,
};

struct TFtpFileRecord {
  std::string RemoteName;
  std::string LocalPath;  // host path (file mode) or web path (tree mode)
  std::string RemoteDir;  // the remote folder the file goes to or comes from
};

class TFTPCustomSeq {
 public:
  // Files a job holds at most.
  static constexpr size_t kMaxFiles = 100000;

  struct TSettings {
    TNod* Owner = nullptr;  // the job resource (tree lookups start from its root)
    bool FileMode = false;
    bool SetJob = false;  // a node-set job: every file goes to the remote root
    int32_t PasvDelay = 1;
    std::string Mask;
    std::string LocalRoot;  // host folder, or node path (":...")
    std::string PeerRoot;
    std::string Password;
    std::string Login;
    uint8_t Action = kFtpJobSend;
  };
  explicit TFTPCustomSeq(TSettings settings);
  ~TFTPCustomSeq();

  // The next command for the last reply code; listing: the received
  // listing (a receive job parses it after LIST).
  void NextStep(int32_t code, TBuffer* listing, TFtpCommand& out);

  bool AddFile(TFtpFileRecord record);
  bool GetFile(size_t index, TFtpFileRecord& out) const;  // 1-based
  size_t FileCount() const { return files_.size(); }
  void ClearFiles();

  uint8_t Step() const { return step_; }
  TComResult Error() const { return error_; }
  uint8_t Action() const { return settings_.Action; }
  bool FileMode() const { return settings_.FileMode; }
  bool SetJob() const { return settings_.SetJob; }
  TNod* Owner() const { return settings_.Owner; }
  const std::string& RemoteRoot() const { return remote_root_; }
  // The local root as the job resolved it (empty when it does not exist).
  const std::string& LocalRootText() const { return local_root_text_; }
  TNod* LocalRootNode() const { return local_root_node_; }
  bool LoggedIn() const { return step_ > kSeqTypeSent; }

  // The remote slash path of a job's "PeerRoot" (node path or web path).
  static std::string RemotePathOf(std::string_view peer_root);

 private:
  void Finish(TComResult error);
  void AfterLogIn(TFtpCommand& out);
  void QueueAfterPasv(uint8_t step, uint8_t command, std::string argument, TFtpCommand& out);
  void NextFile(TFtpCommand& out);
  void NextFileOrList(TFtpCommand& out);
  void ChangeDir(TFtpCommand& out);
  bool ParseListing(TBuffer* listing);
  // The reply to each step's command (hundreds: the code's first digit
  // times 100).
  void OnGreeting(int32_t hundreds, TFtpCommand& out);
  void OnUser(int32_t hundreds, TFtpCommand& out);
  void OnPasv(int32_t hundreds, TFtpCommand& out);
  void OnPasvDelay(TFtpCommand& out);
  void OnCwd(int32_t hundreds, TFtpCommand& out);
  void OnMkd(int32_t hundreds, TFtpCommand& out);
  void OnList(int32_t code, TBuffer* listing, TFtpCommand& out);
  void OnTransfer(int32_t code, TFtpCommand& out);
  std::string Field(size_t n) const;  // 1-based "/"-field of current_dir_

  TSettings settings_;
  std::string remote_root_;
  std::string local_root_text_;
  TNod* local_root_node_ = nullptr;
  uint8_t step_ = kSeqGreeting;
  uint8_t saved_step_ = 0;
  uint8_t saved_command_ = 0;
  std::string saved_argument_;
  TComResult error_ = kComOk;
  std::vector<TFtpFileRecord> files_;
  size_t file_index_ = 1;
  size_t dir_count_ = 0;
  size_t dir_index_ = 0;
  std::string current_dir_;
  std::string last_dir_;
  bool listing_done_ = false;
  std::deque<std::string> subdirs_;
  int32_t pasv_timer_ = 0;
  bool started_listing_ = false;
};
