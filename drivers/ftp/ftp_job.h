// FTP transfer jobs: resources that copy files between the station and an
// FTP server through a connection of protocol 10 in the client mode.
// TNodRessFTPFolder (353) transfers the files of a folder of the node tree
// or of a host folder; TNodRessFTPSet (354) sends the nodes of a node set.
//
// A job starts from its input pins (Send, Refresh; Abort stops it), from
// the buttons of its page or a form post, and reports on its output pins
// Action (1 send, 2 receive, 3 refresh), Status (1 connecting, 2 connected)
// and Error (the job's result code), with a journal event at its end when
// asked (EventOk, EventError).
//
// The job installs its own handler on the connection while it runs and
// takes it back when the session closes or the job stops. Its sequencer
// (ftp_sequencer.h) is owned here and lent to the session.
//
// The password (PSW) is a secret: it reaches the structure file only, never
// a page, an export or a trace; its editor is write-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "drivers/ftp/ftp_sequencer.h"
#include "links/core/connexion.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodConnexionTCP;

class TNodRessFTP : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessFTP)

 public:
  enum : int32_t {
    kPropSend = 35,
    kPropRefresh = 36,
    kPropReceive = 37,
    kPropAbort = 38,
    kPropAction = 39,
    kPropStatus = 40,
    kPropError = 41,
    kPropLogin = 42,
    kPropPSW = 43,
    kPropConnexion = 44,
    kPropPASVDelay = 45,
    kPropHoteRoot = 46,
    kPropHoteRootPath = 47,
    kPropFileName = 48,
    kPropPeerRoot = 49,
    kPropEventOk = 50,
    kPropEventError = 51,
  };

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string ValueText() override;

  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // Runs on every request of the page: takes a typed password however the
  // form was sent (a validation button or the Enter key).
  bool HandleToggleAction(TRessPage& page) override;

  // Starts a job (1 send, 2 receive, 3 refresh) or stops the running one (4).
  void StartAction(uint8_t action);
  // The connection's handler while a job runs.
  static void ConnectionEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                              TSocketEventRecord& record, int kind);

  uint8_t JobAction() const { return action_; }
  uint8_t JobStatus() const { return status_; }
  TComResult JobError() const { return ComResultOf(error_); }
  TFTPCustomSeq* Sequencer() const { return sequencer_.get(); }
  bool IsSetJob() const { return ClassID() == 354; }
  void SetPassword(std::string_view password);

 protected:
  TNodRessFTP() = default;

 private:
  TNodConnexionTCP* Connection();
  TNodConnexion::THandler Handler() { return {&TNodRessFTP::ConnectionEvent, this}; }
  void FillFiles();
  void FillFolderFiles(TNod* folder, const std::string& remote_dir, bool recursive);
  void FillHostFiles(const std::string& host_dir, const std::string& remote_dir, bool recursive);
  void Report(uint8_t action, uint8_t status, uint8_t error);
  void ReleaseConnection(bool close);
  // The answer to a button of the status tab: the way back to that tab.
  bool AnswerStatusPage(TRessPage& page, int32_t argument);

  uint8_t action_ = 0;
  uint8_t status_ = 0;
  uint8_t error_ = 0;
  int16_t pasv_delay_ = 1;
  bool running_ = false;
  bool aborted_ = false;
  // The send or reload that found no local file (its Error is 8): the
  // status says so rather than blaming the settings.
  uint8_t found_nothing_ = 0;
  uint16_t attempts_ = 0;
  int32_t start_time_ = 0;
  std::string login_;
  std::string password_;
  std::string host_root_path_;
  std::string file_name_;
  std::string peer_root_;
  bool event_ok_ = false;
  bool event_error_ = false;
  std::unique_ptr<TFTPCustomSeq> sequencer_;

  static const TPropTable<TNodRessFTP>& Props();
};

class TNodRessFTPFolder : public TNodRessFTP {
  BRIXY_NOD_CLASS(TNodRessFTPFolder)

 public:
  // Boolean, class id 353, label "FTP Folder".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessFTPFolder() = default;
};

class TNodRessFTPSet : public TNodRessFTP {
  BRIXY_NOD_CLASS(TNodRessFTPSet)

 public:
  // Boolean, class id 354, label "FTP Set".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessFTPSet() = default;
};

void RegisterFtpJobClasses();
