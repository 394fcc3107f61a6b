// The VidUZ server: the item of every answering socket (TItemVidUZServeur).
// It looks each request's keyword up in the command table (letter case
// ignored, equal length), checks what the bound user may do, carries the
// command out on the station's tree and writes the reply payload; the
// socket frames it and answers 133 Err.Parameter itself when no item took
// the line or the reply stayed empty.
//
// Log-in (ACCES, field 2):
// - empty: nothing bound, 000 Ok;
// - "user:password": the enabled user of that login and password;
// - a bare password: only the user that the answering connection names in
//   its Login setting (none by default: refused). A bare password never
//   logs in as the SYSTEM account.
// Failed log-ins count per source address and login name in the users
// folder (which locks a name out for a while after a few); after
// kVidUZLoginTries failures the server gives the socket up ("Refused").
// The "Anonymous" user is bound at start only when the connection's
// SYSAcces is set and the account is enabled, and is read-only whatever
// its level.
//
// Access levels: user (bound), writer (level 2 or more), administrator
// (level 3 or more, or the SYSTEM account). View and command rights on a
// resource: the user's GroupView (GroupCmd) set shares a member with the
// resource's groups; a resource without groups is never served.
//
// Beyond the command table's own levels: GROUPE!, KEYLOCK!, MODEM! and
// APPLIC! need an administrator; GET?, MODEM? and APPLIC? a user. A
// pass-through that APPLIC! started ends when the socket ends or logs in
// again below administrator. "?",
// "!", "VAR?" and "VAR!" reach only nodes of a resource the user may view
// (command, for writes), never a secret (passwords, PINs).
//
// Files (FSAVE!, FLOAD?, administrator): names are bare names of the flash
// store (no "/", no ".."); a received file stops at kVidUZFileMax bytes;
// ENDS/ENDSR may name the next start's structure file, never the program.
//
// The host owns the clock: D!, DATE! and TIME! are answered 000 Ok and
// leave it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "remote/viduz/viduz_driver.h"
#include "tree/journal/jrnl_event.h"
#include "tree/users/rights_set.h"

class TBuffer;
class TNod;
class TNodRess;
class TNodUser;

inline constexpr int32_t kVidUZLoginTries = 3;
// The largest file FSAVE! takes (the administration exchange's own cap).
inline constexpr uint32_t kVidUZFileMax = 52428800;
inline constexpr uint32_t kVidUZChunkMax = 10240;
inline constexpr int32_t kVidUZJournalMax = 100;
inline constexpr int32_t kVidUZKeepAliveSecs = 2;

// The trace blocks the server reads (T?, TP?): the trends subsystem sits
// above this one and registers its reader at start.
class TVidUZTraceSource {
 public:
  virtual ~TVidUZTraceSource() = default;
  struct TSample {
    uint32_t Time = 0;  // local kernel seconds
    std::string Value;  // "1"/"0" for digital, the decimal text for analog
  };
  struct TBlock {
    int32_t Id = 0;
    bool Digital = false;
    bool Mode = false;  // "A" when set, else "M"
    std::string Title;
    std::string Source;  // TP?'s source text
  };
  // The blocks below the resource folder, depth first.
  virtual void Blocks(std::vector<TBlock>& out) = 0;
  // Up to n samples of block id from time start on (newest last); false
  // when the block is missing.
  virtual bool Samples(int32_t id, uint32_t start, int32_t n, int32_t& held,
                       std::vector<TSample>& out) = 0;
};
void SetVidUZTraceSource(TVidUZTraceSource* source);
TVidUZTraceSource* VidUZTraceSource();

// The publication a VidUZ peer reads with GET?: the VOP subsystem sits
// above this one and registers its reader at start.
class TVidUZGetSource {
 public:
  virtual ~TVidUZGetSource() = default;
  static constexpr int kNoPublication = -2;  // answered with status 8
  static constexpr int kNoAnswer = -1;       // nothing at all is answered
  static constexpr int kLines = 0;           // the answer holds "GET=" and the lines
  // The answer of the publication nearest to the session: at most
  // max_lines lines after the one acknowledged (-1: none named), a build
  // asked first at the session's first GET?. Else a VidUZ status to answer.
  virtual int AnswerGet(TNetSocket& session, bool first, int64_t acknowledged, int32_t max_lines,
                        std::string& answer) = 0;
};
void SetVidUZGetSource(TVidUZGetSource* source);
TVidUZGetSource* VidUZGetSource();

class TItemVidUZServeur : public TVidUZItem {
 public:
  explicit TItemVidUZServeur(TSocketVidUZ& socket);
  ~TItemVidUZServeur() override;

  void Event(uint8_t kind) override;
  bool HandleRequest(const TVidUZLine& request, TBuffer& reply) override;

  // The bound user (nil when none, or when it was deleted).
  TNodUser* BoundUser() const;
  bool IsUser() const { return BoundUser() != nullptr; }
  bool IsWriter() const;
  bool IsAdministrator() const;
  bool MayView(TNodRess* resource) const;
  bool MayCommand(TNodRess* resource) const;
  int32_t FailedLogins() const { return failed_logins_; }
  bool HasFile() const { return file_ != nullptr; }

  // The command table's keywords, in table order.
  static const std::vector<std::string_view>& Keywords();

 private:
  friend struct TVidUZCommands;
  friend struct TVidUZRequest;
  void Bind(TNodUser* user, bool read_only);
  void Abandon();
  // The user's view and command sets for the request being served.
  void ServingSets() const;

  std::string user_path_;
  bool read_only_ = false;
  TJrnlMemberSet groups_{};
  int32_t cursor_ = 0;
  bool restart_ = false;
  std::unique_ptr<TBuffer> file_;
  std::string file_name_;
  bool saving_ = false;
  bool export_started_ = false;
  int32_t modem_count_ = 0;
  // ENQ every kVidUZKeepAliveSecs towards an alarm receiver on a direct
  // serial line until its ACCES (off for good for any other peer).
  bool keep_alive_ = false;
  int32_t keep_alive_timer_ = 0;
  void KeepAlive();
  int32_t failed_logins_ = 0;
  bool give_up_ = false;
  // While a request is served: its user and rights, looked up once (an
  // ETAT? over 1,000 resources asks for them 1,000 times).
  bool serving_ = false;
  TNodUser* serving_user_ = nullptr;
  mutable bool serving_sets_ = false;
  mutable TAttribSet view_{};
  mutable TAttribSet cmd_{};
  // The file being sent (FLOAD?) or received (FSAVE!) and its read position.
  uint32_t file_position_ = 0;
};

// Installs the server item maker on the answering sockets.
void InstallVidUZServer();
