// TNodPTC_Admin: the administration resource's point reflection (class id
// 727). Besides the base's description and value report it
//   - describes the station's last command, free flash and memory;
//   - keeps the commands the data centre plans for a date, one command
//     record per slot of the base's 100, and hands the due one over;
//   - carries files: a download of a file the centre names, in chunks of
//     16,384 bytes asked one exchange after the other into the station's
//     scratch container, and an upload of a prepared container in chunks of
//     the same size.
//
// Transfer states: idle (0) -> downloading (1) -> download finished (2),
// idle -> uploading (3) -> upload finished (4). The result is a server
// result code: 1 while running, 4 on success, any other on failure. A
// download stops past 52,428,800 bytes (12) or 1,800 s after its start (7);
// a file whose total or time stamp changes midway ends it with 14; a
// session that ends with a chunk request unanswered ends the transfer
// with 14, which the resource answers by resuming.
//
// The scratch container is the station's, under its 45-second lease: the
// download takes it with its first chunk and renews it at each chunk; the
// resource releases it when its command ends. The object never frees it.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/reflections/ptc_node.h"

class TBuffer;
class TNodFlashDisk;
class TVZ4;

inline constexpr int32_t kClassIdPtcAdmin = 727;
inline constexpr uint32_t kAdminChunkSize = 16384;
inline constexpr uint32_t kAdminFileMax = 52428800;
inline constexpr int32_t kAdminDownloadSecs = 1800;
inline constexpr uint8_t kAdminCmdGF = 3, kAdminCmdPF = 4;

enum : uint8_t {
  kAdmXferIdle = 0,
  kAdmXferDownloading = 1,
  kAdmXferDownloaded = 2,
  kAdmXferUploading = 3,
  kAdmXferUploaded = 4,
};

// Server result codes the transfer gives.
enum : uint8_t {
  kAdmResOk = 1,
  kAdmResBusy = 3,
  kAdmResEnd = 4,
  kAdmResTimeOut = 7,
  kAdmResParam = 8,
  kAdmResSize = 12,
  kAdmResMemory = 13,
  kAdmResAbort = 14,
  kAdmResError = 15,
};

// A command record: what the pins, the page or the centre asked for.
struct TAdminCommand {
  int32_t Code = 0;
  uint8_t Track = 0;
  std::string Source;       // 255: file name, ":node path", "#ref" (after "G:")
  std::string Destination;  // 255: file name or ":node path"
  uint32_t Size = 0;        // expected bytes, 0 when not given
  std::string Option;       // 255: first "|" field "Restart" or "Apply"
  std::string FileName;     // 255: derived when the command runs
};

// ---- The readers of the centre's replies (bounded; fuzzed) ----------------

// The first "|" field of a reply status: 0..16, 15 for anything else.
uint8_t AdminReplyCode(std::string_view status);
// A chunk reply's parameter text "name|total|offset|stamp|".
struct TAdminChunkHeader {
  std::string Name;
  int64_t Total = 0;
  int64_t Offset = 0;
  int64_t StampMs = 0;  // 0 when missing or outside 2000..2099
};
TAdminChunkHeader AdminReadChunkHeader(std::string_view arg);
// yyyymmddhhmmss with an optional ".mmm", as milliseconds since 1970 UTC of
// the stamp's own fields; 0 when malformed or outside the years 2000..2099.
int64_t AdminStampFromText(std::string_view text);
// A planned command's body (TAB-separated record, fields 7..12); false
// when the centre's record is refused.
bool AdminReadCommandBody(std::string_view body, TAdminCommand& out);

class TNodPTC_Admin : public TNodPTC {
  BRIXY_NOD_CLASS(TNodPTC_Admin)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string CommandText(int slot) const override;

  // ---- For the administration resource -------------------------------------
  // State 0, result 0, no reference; the buffer reference and the expected
  // size are forgotten unless keep_buffer.
  void ResetTransfer(bool keep_buffer);
  // 1 started, 3 a transfer is under way, 8 an empty reference.
  uint8_t StartDownload(std::string_view reference, bool resume);
  // The container becomes the transfer's (container is cleared in every
  // case); 1 started, 3 under way, 8 empty reference or no container.
  uint8_t StartUpload(std::string_view reference, TVZ4*& container);
  // Stores what changed of the resource's state (stamping the status); when
  // idle, the due planned command into out and its id into out_id.
  bool NextPlannedCommand(uint8_t kind, int32_t last_cmd, bool idle, int32_t& out_id,
                          TAdminCommand& out, int32_t last_id);
  uint8_t TransferState() const { return state_; }
  uint8_t TransferResult() const { return result_; }
  TBuffer* TransferBuffer() const;
  uint32_t ExpectedSize() const { return expected_; }
  uint32_t UploadOffset() const { return upload_offset_; }
  const TAdminCommand& PlannedRecord(int slot) const;
  int32_t LastCmdScript() const { return last_cmd_script_; }
  int32_t LastCmdId() const { return last_cmd_id_; }

 protected:
  TNodPTC_Admin() = default;
  TPtcKindInfo InitKind() override { return {8, 0, kPtcSlotMax}; }
  void WriteDescription(std::string& out) override;
  void WriteValue(std::string& out) override;
  uint8_t AcceptCommand(int32_t date, int32_t id, std::string_view body) override;
  bool HasPending() const override;
  bool BuildKindRequest(VepRecord& record) override;
  bool HandleKindReply(VepRecord& record) override;
  void SessionEnded() override;

 private:
  void BuildDownloadRequest(VepRecord& record);
  void BuildUploadRequest(VepRecord& record);
  void HandleDownloadReply(const VepRecord& record);
  void HandleUploadReply(const VepRecord& record);
  void End(uint8_t state, uint8_t result);
  void Aborted();

  std::array<TAdminCommand, kPtcSlotMax> planned_{};
  int32_t last_cmd_script_ = 0;
  int32_t last_cmd_id_ = 0;
  uint8_t command_kind_ = 0;
  uint8_t state_ = kAdmXferIdle;
  uint8_t result_ = 0;
  bool in_flight_ = false;  // a chunk request left, its reply not yet read
  int32_t start_ = 0;       // uptime seconds
  TVZ4* buffer_ = nullptr;  // the scratch container, not ours
  std::string reference_;
  uint32_t expected_ = 0;
  int64_t stamp_ms_ = 0;
  uint32_t upload_offset_ = 0;
};

// The flash store the board host writes to; nil on another host.
TNodFlashDisk* AdminFlashStore();
// The field-bus modules of the first KelBUS master network under the
// hardware node (the flash store's owner): those answering and those made.
struct TAdminModuleCount {
  int32_t Answering = 0;
  int32_t Sites = 0;
};
TAdminModuleCount AdminFieldBusModules();

void RegisterAdminExchangeClass();
