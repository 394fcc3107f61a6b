/*
 * Runs FTP transfer jobs as nodes of the tree, sending or receiving through a customer connection
 * that other users may share. A true value on an input pin reaches StartAction, which builds a
 * sequencer, lists the files of a send or refresh, and reports the job as waiting. Cycle then
 * claims the connection when it is idle, and the connection's events come back through
 * ConnectionEvent, which passes each outcome to Report. A non-zero action_ marks a job in process
 * and running_ marks an attached session; Cycle drops the sequencer only while running_ is false,
 * because an attached session holds a pointer to it.
 */
#include "drivers/ftp/ftp_job.h"

#include <algorithm>

#include "drivers/ftp/ftp_listing.h"
#include "drivers/ftp/ftp_session.h"
#include "drivers/ftp/ftp_tree_space.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ops.h"
#include "links/core/net_ip.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/node_set.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/gui/web_folder.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessFTP, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessFTPFolder, TNodRessFTP)
BRIXY_NOD_CLASS_DEFINE(TNodRessFTPSet, TNodRessFTP)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
constexpr uint32_t kTextFtpFolder = 364065;
constexpr uint32_t kTextFtpSet = 364129;
constexpr uint32_t kTextNothingToSend = 364865;
constexpr uint32_t kTextNothingToReload = 364929;
constexpr uint32_t kTextTransferOk = 241001;
constexpr uint32_t kTextTransferRunning = 241065;
constexpr uint32_t kTextTransferSettings = 241129;
constexpr uint32_t kTextUserStop = 241257;
constexpr uint32_t kTextTransferFailure = 241321;
// Set again at each Action call, before the base class handles it, so the base sees these options
// from creation on.
constexpr uint16_t kJobOptions = kRessOptNoWitness | kRessOptJrnlPulses | kRessOptNoWitnessDelays;
// Class ids of the nodes a folder job sends (flash files, web files, BLOB
// properties and variables, balance records) and of the folders it walks.
constexpr int32_t kFileClassIds[] = {42, 70, 71, 355, 191, 72, 73, 74, 75, 76, 77};
// A folder job walks into these classes only; a node in neither list is passed over together with
// what lies below it.
constexpr int32_t kFolderClassIds[] = {2, 651, 356};

bool IdIn(int32_t id, std::span<const int32_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

void TNodRessFTP::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, kIconRess, 0); }

void TNodRessFTPFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 353, kIconRess, kTextFtpFolder);
}

void TNodRessFTPSet::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 354, kIconRess, kTextFtpSet);
}

// The two concrete jobs are registered; TNodRessFTP itself only holds what they share.
void RegisterFtpJobClasses() {
  RegisterNodClass(TNodRessFTPFolder::StaticClass());
  RegisterNodClass(TNodRessFTPSet::StaticClass());
}

// The names are found by position, so their order must follow the property numbers from kPropSend
// to kPropEventError without a gap. A property added within that range needs its name at the same
// place, or the later ones shift and the last reads past the table.
TNodName TNodRessFTP::PropertyName(int32_t index) const {
  static constexpr const char* kNames[] = {
      "Send",  "Refresh", "Receive", "Abort",     "Action",    "Status",       "Error",
      "Login", "PSW",     "Connexion", "PASVDelay", "HoteRoot", "HoteRootPath", "FileName",
      "PeerRoot", "EventOk", "EventError"};
  if (index >= kPropSend && index <= kPropEventError) return TNodName(kNames[index - kPropSend]);
  return TNodRess::PropertyName(index);
}

const TPropTable<TNodRessFTP>& TNodRessFTP::Props() {
  using P = TProps<TNodRessFTP>;
  using T = TNodRessFTP;
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kPropAction),
                  [](T& n, TVODRecord& rec) { return MakeValueSmall(rec, int8_t(n.action_)), true; },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // Writes to Action, Status and Error go through Report rather than straight to
                    // the fields, so pins are notified and the journal is kept as for a real
                    // transfer. Values are clamped first: 9 written to Action becomes 4.
                    n.Report(uint8_t(std::clamp(ValueAsLong(rec), 0, 4)), n.status_, n.error_);
                    return true;
                  }),
      P::Computed(PropByHand(kPropStatus),
                  [](T& n, TVODRecord& rec) { return MakeValueSmall(rec, int8_t(n.status_)), true; },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.Report(n.action_, uint8_t(std::clamp(ValueAsLong(rec), 0, 2)), n.error_);
                    return true;
                  }),
      P::Computed(PropByHand(kPropError),
                  [](T& n, TVODRecord& rec) { return MakeValueSmall(rec, int8_t(n.error_)), true; },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.Report(n.action_, n.status_, uint8_t(std::clamp(ValueAsLong(rec), 0, 25)));
                    return true;
                  }),
      P::Text({kPropLogin, kVString, kFlags, 0}, &T::login_, 127),
      P::String({kPropPSW, kVString, kFlags, 0}, &T::password_, 63)
          .ReadBy([](T& n, TVODRecord& rec) {
            // Write-only: the password leaves the node only into the
            // structure file, never to a page, an export or a script.
            MakeValueString(rec, n.Root() != nullptr && n.Root()->Saving()
                                     ? std::string_view(n.password_)
                                     : std::string_view());
            return true;
          }),
      P::Declared({kPropConnexion, &TNodAlias::StaticClass, kFlags, 0}),
      P::Short({kPropPASVDelay, kVShort, kFlags, 0}, &T::pasv_delay_, 0, 60),
      P::Declared({kPropHoteRoot, &TNodAlias::StaticClass, kFlags, 0}),
      P::Text({kPropHoteRootPath, kVString, kFlags, 0}, &T::host_root_path_, 127),
      P::Text({kPropFileName, kVString, kFlags, 0}, &T::file_name_, 127),
      P::Text({kPropPeerRoot, kVString, kFlags, 0}, &T::peer_root_, 127),
      P::Bool({kPropEventOk, kVBool, kFlags, 0}, &T::event_ok_),
      P::Bool({kPropEventError, kVBool, kFlags, 0}, &T::event_error_),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessFTP::Action(int action) {
  SetOptions(uint16_t(Options() | kJobOptions));
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      // Declares the stored settings only; the seven pins before kPropLogin are made by hand
      // below, as their rows in Props say.
      Props().Declare(*this, kPropLogin, kPropEventError);
      const TNodClass& in = TNodPropIOInBoolean::StaticClass();
      NodDeclarePinNamed(this, kPropSend, in, "Send", true, true, 6);
      // A set job has no Refresh or Receive pin, so its pins can start nothing but a send.
      if (!IsSetJob()) {
        NodDeclarePinNamed(this, kPropRefresh, in, "Refresh", true, true, 10);
        // The receive start that Changed takes (the page's button posts the
        // same), not shown among the pins.
        NodDeclarePinNamed(this, kPropReceive, in, "Receive", false, false, 8);
      }
      NodDeclarePinNamed(this, kPropAbort, in, "Abort", true, true, 12);
      const TNodClass& out = TNodPropIOOutVirtualInteger::StaticClass();
      NodDeclarePinNamed(this, kPropAction, out, "Action", true, true, 6);
      NodDeclarePinNamed(this, kPropStatus, out, "Status", true, true, 8);
      NodDeclarePinNamed(this, kPropError, out, "Error", true, true, 10);
      if (IsSetJob()) {
        // FillFiles casts the target of this alias to TNodSet, so a set job narrows the alias to
        // that class.
        if (auto* alias = NodCast<TNodAlias>(PropertyNode(kPropHoteRoot))) {
          alias->SetTargetClass(TNodSet::StaticClass());
        }
      }
      return;
    }
    case kActStart:
      // Assigned directly instead of through Report, so a start sends no notifications and writes
      // nothing to the journal.
      action_ = status_ = error_ = 0;
      return;
    case kActStop:
      // Only the file list is emptied here; the sequencer itself goes at kActRelease or in Cycle.
      // ReleaseConnection gives up the handler before it closes the link, so running_ is cleared
      // by hand rather than left to a closed event.
      if (sequencer_) sequencer_->ClearFiles();
      ReleaseConnection(true);
      running_ = false;
      return;
    case kActRelease:
      sequencer_.reset();
      return;
    default:
      return;
  }
}

bool TNodRessFTP::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no row for the index, and the base class answers. A row
  // that answers false is final and is not passed on.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessFTP::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessFTP::SetPassword(std::string_view password) {
  // The same limit of 63 characters as the PSW row, since this way in does not pass through the
  // table.
  password_ = std::string(password.substr(0, 63));
}

void TNodRessFTP::Changed(TNod* node) {
  // Zero stands for no node or one that is not a direct child, and sends the call to the base
  // class; in the pin cases below, node is therefore not null.
  const int32_t index = node != nullptr && node->Parent() == this ? node->PropertyIndex() : 0;
  switch (index) {
    case kPropSend:
    case kPropRefresh:
    case kPropReceive:
    case kPropAbort:
      if (node->AsBoolean()) {
        // Listed in the order of the pins, which must be numbered consecutively from kPropSend.
        // Only a true value starts something; a pin going back to false is ignored.
        static constexpr uint8_t kActions[] = {kFtpJobSend, kFtpJobRefresh, kFtpJobReceive,
                                               kFtpJobAbort};
        StartAction(kActions[index - kPropSend]);
      }
      return;
    default:
      TNodRess::Changed(node);
      return;
  }
}

TNodConnexionTCP* TNodRessFTP::Connection() {
  // Looked up at each call, so a change of the alias takes effect at once. The result is null when
  // the alias has no target or one of another class, and callers must test for it.
  auto* alias = NodCast<TNodAlias>(PropertyNode(kPropConnexion));
  return alias != nullptr ? NodCast<TNodConnexionTCP>(alias->Target()) : nullptr;
}

void TNodRessFTP::ReleaseConnection(bool close) {
  TNodConnexionTCP* cnx = Connection();
  if (cnx == nullptr) return;
  // The link is closed only if ReleaseHandler returns true, so a job that does not hold the
  // connection leaves it open.
  if (cnx->ReleaseHandler(Handler()) && close) cnx->CloseLink(kComAbort);
}

void TNodRessFTP::Report(uint8_t action, uint8_t status, uint8_t error) {
  // The changes are worked out before the fields are overwritten, and all three fields are stored
  // before the first notification, so whoever reacts to one pin reads matching values on the
  // others.
  const bool action_changed = action != action_;
  const bool status_changed = status != status_;
  const bool error_changed = error != error_;
  action_ = action;
  status_ = status;
  error_ = error;
  // Only the start that found nothing sets it; any other outcome ends it.
  if (error_changed && error != ComCode(kComErrorParam)) found_nothing_ = 0;
  if (action_changed) NotifyChildChange(kPropAction);
  if (status_changed) NotifyChildChange(kPropStatus);
  if (!error_changed) return;
  NotifyChildChange(kPropError);
  // The journal is reached only when the error code changes. Two successful runs in a row still
  // give two entries, because StartAction reports kComWait between them; a start refused twice
  // with the same code gives one.
  const bool success = error == ComCode(kComOk) || error == ComCode(kComEnd);
  const bool failure = !success && error != ComCode(kComWait);
  if ((success && event_ok_) || (failure && event_error_)) JournalEvent(1, 0, ValueText(), 0, true);
}

// An abort is taken at any time. Any other action is ignored while a job is in process or when
// there is no connection, with no change to the reported state.
void TNodRessFTP::StartAction(uint8_t a) {
  if (a == kFtpJobAbort) {
    if (action_ != 0) {
      running_ = false;
      // Only a connection that carries this job is closed: a job still
      // waiting for its connection must not cut another user's link. The
      // session's close reports the stop.
      TNodConnexionTCP* cnx = Connection();
      if (cnx != nullptr && cnx->Handler() == Handler()) {
        aborted_ = true;
        cnx->CloseLink(kComAbort);
      }
      // CloseLink may bring the closed event while it runs, and ConnectionEvent then sets action_
      // to 0 and reports the stop. A value still non-zero here means that this did not happen.
      if (action_ != 0) {
        // No session closed: the job stops here.
        ReleaseConnection(false);
        aborted_ = false;
        Report(0, 0, ComCode(kComAbort));
      }
    }
    sequencer_.reset();
    return;
  }
  if (action_ != 0) return;
  sequencer_.reset();
  if (Connection() == nullptr) return;
  auto* root_alias = NodCast<TNodAlias>(PropertyNode(kPropHoteRoot));
  std::string local_root;
  if (IsSetJob()) {
    local_root = root_alias != nullptr ? root_alias->TargetPathText() : std::string();
  } else {
    // A leading ":" marks a path in the tree and anything else a path on the host: ":A.B" selects
    // node mode and also retargets the alias, while "/data" or an empty text selects file mode. A
    // set job takes its root from the alias and is never in file mode.
    local_root = StrTrimLeft(host_root_path_);
    if (root_alias != nullptr && !local_root.empty() && local_root.front() == ':') {
      root_alias->SetTargetPath(local_root);
    }
  }
  const bool file_mode = !IsSetJob() && (local_root.empty() || local_root.front() != ':');
  if (a == kFtpJobReceive) {
    if (file_mode) {
      if (!local_root.empty()) HostForceDirs(local_root);
    } else if (Root() != nullptr && Root()->FindByPath(local_root) == nullptr) {
      // The last "."-field becomes a web folder under the node before it.
      const size_t dot = local_root.rfind('.');
      // For ":A.B.web" the parent looked up is ":A.B" and the new folder is called "web". Without
      // a dot or an existing parent nothing is made and local_root stays as it was.
      TNod* parent = dot == std::string::npos ? nullptr : Root()->FindByPath(local_root.substr(0, dot));
      if (parent != nullptr) {
        if (TNod* folder = CreateWebFolderNod(local_root.substr(dot + 1), parent)) {
          local_root = folder->FullPath();
        }
      }
    }
  }
  TFTPCustomSeq::TSettings s;
  s.Owner = this;
  s.FileMode = file_mode;
  s.SetJob = IsSetJob();
  s.PasvDelay = pasv_delay_;
  s.Mask = file_name_;
  s.LocalRoot = local_root;
  s.PeerRoot = peer_root_;
  s.Password = password_;
  s.Login = login_;
  s.Action = a;
  sequencer_ = std::make_unique<TFTPCustomSeq>(std::move(s));
  // The list is complete before the connection is asked for, so a job with nothing to send never
  // occupies it. A receive starts with no list from here.
  if (a == kFtpJobSend || a == kFtpJobRefresh) {
    FillFiles();
    if (sequencer_->FileCount() == 0) {
      sequencer_.reset();
      // Set before Report, which keeps it for kComErrorParam; ValueText then says that there was
      // nothing to send or reload instead of blaming the settings. action_ is still 0, so the job
      // counts as not started.
      found_nothing_ = a;
      Report(action_, status_, ComCode(kComErrorParam));
      return;
    }
  }
  if (Connection()->Record().ConnectionMode != kCnxModeCustomer) {
    // A server connection never carries a job: it would wait for ever.
    sequencer_.reset();
    // Cleared by hand because Report leaves it alone for kComErrorParam; an earlier "nothing to
    // send" would otherwise hide this settings error.
    found_nothing_ = 0;
    Report(action_, status_, ComCode(kComErrorParam));
    return;
  }
  attempts_ = 0;
  // In process from the start: the page no longer shows the outcome of the
  // job before while this one waits for its connection.
  Report(a, status_, ComCode(kComWait));
}

void TNodRessFTP::FillFiles() {
  TFTPCustomSeq& seq = *sequencer_;
  const std::string& remote = seq.RemoteRoot();
  if (IsSetJob()) {
    auto* alias = NodCast<TNodAlias>(PropertyNode(kPropHoteRoot));
    auto* set = alias != nullptr ? NodCast<TNodSet>(alias->Target()) : nullptr;
    if (set == nullptr) return;
    // Members are numbered from 1, and empty places are skipped. All of them go straight into the
    // remote root, without the FileName mask.
    for (int32_t i = 1; i <= set->MemberCount(); ++i) {
      TNod* member = set->Member(i);
      if (member == nullptr) continue;
      seq.AddFile({FtpNodeFileName(member), member->FullPath(), remote});
    }
    return;
  }
  // Returning with no files is how an unset root is refused: StartAction sees a count of 0 and
  // reports kComErrorParam.
  if (seq.LocalRootText().empty()) return;
  // With FileName empty the walk stays in the root folder; with a mask given it goes down into
  // subfolders too.
  const bool recursive = !file_name_.empty();
  if (seq.FileMode()) {
    FillHostFiles(seq.LocalRootText(), remote, recursive);
  } else {
    FillFolderFiles(seq.LocalRootNode(), remote, recursive);
  }
}

void TNodRessFTP::FillFolderFiles(TNod* folder, const std::string& remote_dir, bool recursive) {
  if (folder == nullptr) return;
  // The mask is applied to the name the node would have as a file, not to its path.
  const TFtpMask mask(file_name_);
  const bool refresh = sequencer_->Action() == kFtpJobRefresh;
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    const int32_t id = c->ClassID();
    const std::string name = FtpNodeFileName(c);
    if (IdIn(id, kFileClassIds) && mask.Matches(name)) {
      // A web node's status returns to 0 as it is queued, for a send and a refresh alike.
      if (auto* web = NodCast<TNodForWEB>(c)) web->SetStatus(0);
      sequencer_->AddFile({name, c->FullPath(), remote_dir});
      (void)refresh;
    } else if (recursive && IdIn(id, kFolderClassIds) && FtpSafeEntryName(name)) {
      // The folder's name becomes one element of the server path, which is why it has to pass
      // FtpSafeEntryName first: "img" below "/www" sends its files to "/www/img".
      FillFolderFiles(c, remote_dir + "/" + name, true);
    }
  }
}

void TNodRessFTP::FillHostFiles(const std::string& host_dir, const std::string& remote_dir,
                                bool recursive) {
  std::vector<THostDirEntry> entries;
  // A folder that cannot be listed adds nothing and raises no error; the rest of the walk goes on.
  if (!HostListDir(host_dir, entries)) return;
  const TFtpMask mask(file_name_);
  for (const THostDirEntry& e : entries) {
    const std::string path = host_dir + "/" + e.Name;
    // A link leading out of the job's folder is not followed.
    std::string canonical;
    if (!HostCanonicalPath(path, canonical) ||
        canonical.compare(0, sequencer_->LocalRootText().size(), sequencer_->LocalRootText()) != 0) {
      continue;
    }
    // The kind is asked of the resolved path, so a link to a folder is walked like a folder. The
    // mask filters files only: a subfolder is entered whatever its name.
    if (HostDirExists(canonical)) {
      if (recursive) FillHostFiles(path, remote_dir + "/" + e.Name, true);
    } else if (mask.Matches(e.Name)) {
      sequencer_->AddFile({e.Name, path, remote_dir});
    }
  }
}

void TNodRessFTP::ConnectionEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                                  TSocketEventRecord& record, int kind) {
  auto* self = static_cast<TNodRessFTP*>(data);
  auto* ftp = dynamic_cast<TSocketFTP*>(session);
  // Starts from the present values, so an event that sets only the status reports action and error
  // unchanged.
  uint8_t action = self->action_;
  uint8_t status = self->status_;
  uint8_t error = self->error_;
  switch (kind) {
    case kCnxEventAttached:
      self->running_ = true;
      // The session gets its sequencer on attachment, before the connected event. A session of
      // another type leaves ftp null and receives none.
      if (ftp != nullptr) ftp->SetSequencer(self->sequencer_.get());
      ++self->attempts_;
      self->start_time_ = LocalNow();
      status = 1;
      error = ComCode(kComWait);
      break;
    case kCnxEventConnected:
      status = 2;
      break;
    case kCnxEventTerminal:
      self->attempts_ = 0;
      status = 2;
      break;
    case kCnxEventClosed: {
      // The session lets go of the sequencer first, since Cycle may delete it once running_ is
      // false.
      if (ftp != nullptr) ftp->SetSequencer(nullptr);
      connection->ReleaseHandler(self->Handler());
      action = 0;
      TComResult result = record.ResultCode;
      // A server that ends the link after QUIT leaves "End": the job's own
      // result still decides, so a refused log-in is never a success.
      if ((result == kComOk || result == kComEnd) && self->status_ == 2) {
        // Status 2 means that the connection was established, so a normal close says nothing about
        // the files. If the link ends with kComEnd but the sequencer holds an error, that error is
        // the one reported.
        result = self->sequencer_ ? self->sequencer_->Error() : kComOk;
      } else if (self->aborted_) {
        // Replaces the code that the cut link produced, so that ValueText names the user's stop
        // and not a transfer failure.
        result = kComAbort;
      }
      error = ComCode(result);
      // Left set, it would turn the next job's failure into a user stop.
      self->aborted_ = false;
      self->running_ = false;
      status = 0;
      // The sequencer goes after this event: the session still holds it
      // while it closes.
      self->Report(action, status, error);
      return;
    }
    default:
      return;
  }
  self->Report(action, status, error);
}

void TNodRessFTP::Cycle() {
  // Concerns only a job without a session: one still waiting for its connection, or one that has
  // ended and whose sequencer can go.
  if (!running_ && sequencer_) {
    TNodConnexionTCP* cnx = Connection();
    if (cnx == nullptr || attempts_ > 2) {
      sequencer_->ClearFiles();
      attempts_ = 0;
      // The connection was removed or retargeted while the job waited, so no event will come to
      // end it. After a job that has already ended, its own result is left standing.
      if (action_ != 0 && cnx == nullptr) Report(0, 0, ComCode(kComNoConnexion));
      sequencer_.reset();
    } else if (action_ == 0) {
      // The job ended: its sequencer goes.
      sequencer_.reset();
    } else if (cnx->Status() == 0) {
      // The handler is set before the connection is asked to start, so that the events of the
      // start already reach this job. A connection with another status is left alone, and the job
      // tries again on a later pass.
      cnx->SetHandler(Handler());
      cnx->SetStatus(1);
      const TComResult refusal = cnx->Error();
      // ReleaseHandler stands last because it acts as well as tests: the connection is given up
      // only after a refusal is certain, and the job is ended only if the handler was still its
      // own.
      if (cnx->Status() == 0 && refusal != kComOk && refusal != kComWait &&
          cnx->ReleaseHandler(Handler())) {
        // Refused at once (the connection or its network is off): no
        // session will ever report, so the job ends with the refusal
        // instead of asking again on every pass.
        sequencer_.reset();
        Report(0, 0, ComCode(refusal));
      }
    }
  }
  const uint8_t e = error_;
  // A user's stop counts as a fault too; only success, normal end and waiting do not. The fault
  // stays until another result replaces it.
  SetFault(e != ComCode(kComOk) && e != ComCode(kComWait) && e != ComCode(kComEnd));
  SetWitnessInput(running_);
}

std::string TNodRessFTP::ValueText() {
  const TComResult e = ComResultOf(error_);
  switch (e) {
    case kComOk:
    case kComEnd: {
      // No session has been attached yet, so there is no transfer whose time could be shown.
      if (start_time_ == 0) return "---";
      return std::string(GetLangText(kTextTransferOk)) + " (" + FormatSecs(start_time_, 2) + ")";
    }
    case kComWait:
      return std::string(GetLangText(kTextTransferRunning));
    case kComErrorParam:
      if (found_nothing_ != 0) {
        // found_nothing_ holds the action that found no files, which selects between the two
        // texts.
        return std::string(GetLangText(found_nothing_ == kFtpJobRefresh ? kTextNothingToReload
                                                                         : kTextNothingToSend));
      }
      return std::string(GetLangText(kTextTransferSettings));
    case kComAbort:
      return std::string(GetLangText(kTextUserStop));
    default:
      return std::string(GetLangText(kTextTransferFailure)) + " " + ComResultLangText(int(error_));
  }
}
