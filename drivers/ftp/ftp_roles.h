// The two roles of a TSocketFTP, each a short-lived view on the session made
// for one tick or one call: the server's commands (ftp_server.cpp) and the
// client's steps (ftp_client.cpp). They hold no state of their own.
#pragma once

#include <string>
#include <string_view>

#include "drivers/ftp/ftp_session.h"

class TNod;

class TFtpServerRole {
 public:
  explicit TFtpServerRole(TSocketFTP& s) : s_(s) {}
  void Tick();
  // The data connection of a pending STOR closed with the reason: the file
  // is stored when it ended cleanly.
  void FinishStore(TComResult reason);
  // The upload under way passed its room (552) or failed to write (452):
  // answered now, the data connection closed at the tick.
  void RefuseStore(std::string_view reply);
  // A RETR whose file could not be read on: 451, the data connection
  // closed at the tick.
  void FailSend();

 private:
  void Greet();
  void Passive();
  void Active();
  void Command(const TFtpCommand& c);
  bool LoginStep(const TFtpCommand& c);
  void Pass(const TFtpCommand& c);
  void LoginRetryDone();
  void Type(std::string_view arg);
  void Port(std::string_view arg);
  // The commands of each file space, one function per command (or per
  // pair that shares its lookup), each given where it works.
  struct TTreeAt;
  struct TFileAt;
  TTreeAt TreeAt() const;
  void TreeCommand(const TFtpCommand& c);
  // True when the command must wait for the flash store (busy): it is held
  // (see TSocketFTP's Commands), unless it has waited kFtpHoldSecs already
  // and is to be answered as things stand.
  bool WaitForStore(const TFtpCommand& c, bool busy);
  // The held command tried again; false while it still waits.
  bool AnswerHeld();
  void TreeChangeDir(const TTreeAt& at, const TFtpCommand& c);
  void TreeRetrieve(const TTreeAt& at, const TFtpCommand& c);
  void TreeStore(const TFtpCommand& c);
  void TreeRenameFrom(const TTreeAt& at, const TFtpCommand& c);
  void TreeRenameTo(const TTreeAt& at, const TFtpCommand& c);
  void TreeDelete(const TTreeAt& at, const TFtpCommand& c);
  void TreeMakeDir(const TTreeAt& at, const TFtpCommand& c);
  void TreeList(const TTreeAt& at, const TFtpCommand& c);
  void FileCommand(const TFtpCommand& c);
  void FileChangeDir(TFileAt& at, const TFtpCommand& c);
  void FileSize(const TFileAt& at);
  void FileRetrieve(const TFileAt& at);
  void FileStore(const TFileAt& at);
  void FileRenameFrom(const TFileAt& at);
  void FileRenameTo(const TFileAt& at);
  void FileChangeTree(const TFileAt& at, const TFtpCommand& c);
  void FileList(const TFileAt& at);
  void FileNames(TFileAt& at, const TFtpCommand& c);
  void StartSend();
  // A listing (LIST, NLST) to send on the data connection.
  void StartListing(std::string_view text);
  void Allo(std::string_view arg);
  // The node a STOR of fileName writes: found, or made in the current
  // directory when create is set. Empty when it may be written, else the
  // refusal to answer.
  std::string_view TreeTarget(bool create, TNod*& target);
  void BeginTreeStore();
  void FinishTreeUpload();
  void StoreToNode();
  void StoreToFile(const std::string& host_path);
  void FinishUpload();
  void Reply(std::string_view line, std::string_view text = {});
  void UpdateSecretInput();

  TSocketFTP& s_;
};

class TFtpClientRole {
 public:
  explicit TFtpClientRole(TSocketFTP& s) : s_(s) {}
  void Tick();
  // A received file's data connection closed: the file is stored.
  void FinishRetrieve();

 private:
  int32_t ReadReply();
  void RunState(int32_t code);
  void NextCommand(int32_t code);
  void LoadLocalFile(std::string_view local);

  TSocketFTP& s_;
};
