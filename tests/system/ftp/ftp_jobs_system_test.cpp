// The station's FTP transfer jobs against a pyftpdlib server on loopback.
//
// One station is prepared with a saved tree: four client connections to
// the test's server and four folder jobs on them: SENDJOB sends the *.csv
// files of a host folder and its subfolders, RECVJOB fetches the *.csv
// files of the server's "outgoing" folder and its subfolders into a host
// folder, TREEJOB sends the web files of a web folder of the tree, SETJOB
// (an "FTP Set" job) sends the members of a node set taken from two
// folders, and SLOWJOB waits 30 s after PASV so that it can be stopped.
// AUTOJOB sends like SENDJOB through a connection with AutoStart on (every
// second) to a server of its own, which counts its control connections. The
// jobs are started and read through the station's console (NOD).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "drivers/ftp/ftp_job.h"
#include "kernel/host/host_files.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "resources/ress_folder.h"
#include "tree/groups/node_set.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/station_process.h"
#include "tree/values/links.h"
#include "web/gui/web_folder.h"

#ifndef FTP_PEERS_DIR
#error "FTP_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

bool HavePyftpdlib() {
  return Shell("/usr/bin/python3 -c 'import pyftpdlib' && echo yes").find("yes") !=
         std::string::npos;
}

bool WriteFile(const std::string& path, const std::string& text) {
  return HostWriteFileAtomic(path, text.data(), text.size());
}

class FtpJobsSystem : public ::testing::Test {
 protected:
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* peer_ = nullptr;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline uint16_t peer_port_ = 0;
  static inline TBackground* auto_peer_ = nullptr;
  static inline uint16_t auto_port_ = 0;

  static std::string Path(const std::string& sub) { return dir_->Dir() + "/" + sub; }

  // One job of the table: a folder job works on the host folder or tree
  // folder local_root, a set job on the node set of that path.
  struct TJob {
    const char* Name;
    const char* Connection;
    const TNodClass& Class;
    std::string LocalRoot;
    const char* Mask;
    const char* PeerRoot;
    int PasvDelay;
    uint16_t Port = 0;       // the test's server unless given
    bool AutoStart = false;  // the connection's
  };

  static bool AddJob(TNodRoot& root, const TJob& j) {
    const char* name = j.Name;
    const char* cnx_name = j.Connection;
    TNod* lan = root.FindByPath(":Net.LAN");
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (lan == nullptr || folder == nullptr) return false;
    auto* cnx = NodCast<TNodConnexionTCP>(
        lan->AddChild(TNodConnexionTCP::StaticClass(), cnx_name, lan->State() == kNodRunning));
    if (cnx == nullptr) return false;
    cnx->Setup(j.AutoStart, 1, ":", lan->FullPath(), "", kProtocolFTP, kCnxModeCustomer);
    cnx->SetDestPort(j.Port != 0 ? j.Port : peer_port_);
    cnx->SetDestIPText("127.0.0.1");
    cnx->SetBoolean(true);
    auto* job = NodCast<TNodRessFTP>(folder->GetOrCreateChild(j.Class, folder, name));
    if (job == nullptr) return false;
    auto* alias = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropConnexion));
    auto* local = NodCast<TNodAlias>(job->PropertyNode(TNodRessFTP::kPropHoteRoot));
    if (alias == nullptr || local == nullptr) return false;
    alias->SetTargetPath(cnx->FullPath());
    if (job->IsSetJob()) local->SetTargetPath(j.LocalRoot);
    auto text = [job](int32_t index, std::string_view value) {
      TVODRecord rec;
      MakeValueString(rec, value);
      return job->SetProperty(index, rec);
    };
    TVODRecord delay;
    MakeValueLong(delay, j.PasvDelay);
    TVODRecord on;
    MakeValueBoolean(on, true);
    job->SetPassword("jobpass");
    return (job->IsSetJob() || text(TNodRessFTP::kPropHoteRootPath, j.LocalRoot)) &&
           text(TNodRessFTP::kPropFileName, j.Mask) &&
           text(TNodRessFTP::kPropPeerRoot, j.PeerRoot) &&
           text(TNodRessFTP::kPropLogin, "jobuser") &&
           job->SetProperty(TNodRessFTP::kPropPASVDelay, delay) &&
           job->SetProperty(TNodRessFTP::kPropEventOk, on) &&
           job->SetProperty(TNodRessFTP::kPropEventError, on);
  }

  static void SetUpTestSuite() {
    if (!HavePyftpdlib()) return;
    peers_ok_ = true;
    dir_ = new TStationDir();
    peer_port_ = FreePort();
    auto_port_ = FreePort();
    ASSERT_TRUE(dir_->WriteConfig("FTPJOBS"));
    ASSERT_TRUE(HostForceDirs(Path("peer/outgoing/deep")));
    ASSERT_TRUE(HostForceDirs(Path("send/sub")));
    ASSERT_TRUE(HostForceDirs(Path("autopeer")));
    ASSERT_TRUE(WriteFile(Path("peer/outgoing/x.csv"), "x;1\n"));
    ASSERT_TRUE(WriteFile(Path("peer/outgoing/y.txt"), "not taken\n"));
    ASSERT_TRUE(WriteFile(Path("peer/outgoing/deep/z.csv"), "z;3\n"));
    ASSERT_TRUE(WriteFile(Path("send/a.csv"), "a;1\n"));
    ASSERT_TRUE(WriteFile(Path("send/b.txt"), "not sent\n"));
    ASSERT_TRUE(WriteFile(Path("send/sub/c.csv"), "c;3\n"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNod* web = root.FindByPath(":WEB");
      TNod* folder = web != nullptr ? CreateWebFolderNod("JOBDATA", web) : nullptr;
      TNod* file = folder != nullptr ? CreateWebFileNod("tree.txt", folder) : nullptr;
      if (file == nullptr || !file->SetText("from the tree\n")) return false;
      // A set of a web file of that folder and one of another folder.
      TNod* other = CreateWebFolderNod("SETDATA", web);
      TNod* member = other != nullptr ? CreateWebFileNod("member.csv", other) : nullptr;
      if (member == nullptr || !member->SetText("m;1\n")) return false;
      TNodFolderSet* sets = TNodFolderSet::Instance();
      auto* set = sets != nullptr ? NodCast<TNodSet>(sets->AddChild(TNodSet::StaticClass(),
                                                                     "FTPSET", true))
                                  : nullptr;
      if (set == nullptr || !set->AddMember(file) || !set->AddMember(member)) return false;
      const TJob jobs[] = {
          {"SENDJOB", "FTPJOB1", TNodRessFTPFolder::StaticClass(), Path("send"), "*.csv", "incoming", 0},
          {"RECVJOB", "FTPJOB2", TNodRessFTPFolder::StaticClass(), Path("recv"), "*.csv", "outgoing", 0},
          {"TREEJOB", "FTPJOB3", TNodRessFTPFolder::StaticClass(), folder->FullPath(), "", "treeout", 0},
          {"SETJOB", "FTPJOB5", TNodRessFTPSet::StaticClass(), set->FullPath(), "", "setout", 0},
          {"SLOWJOB", "FTPJOB4", TNodRessFTPFolder::StaticClass(), Path("send"), "", "slow", 30},
          {"AUTOJOB", "FTPJOB6", TNodRessFTPFolder::StaticClass(), Path("send"), "*.csv", "auto", 0,
           auto_port_, true},
      };
      return std::all_of(std::begin(jobs), std::end(jobs),
                         [&root](const TJob& j) { return AddJob(root, j); });
    });
    if (!prepared_) return;
    const std::string log = Path("peer.log");
    peer_ = new TBackground("/usr/bin/python3 " + std::string(FTP_PEERS_DIR) + "/ftp_peer.py " +
                                std::to_string(peer_port_) + " " + Path("peer") +
                                " jobuser jobpass",
                            log);
    WaitForText(log, "ready", 30s);
    auto_peer_ = new TBackground("/usr/bin/python3 " + std::string(FTP_PEERS_DIR) +
                                     "/ftp_peer.py " + std::to_string(auto_port_) + " " +
                                     Path("autopeer") + " jobuser jobpass",
                                 AutoPeerLog());
    WaitForText(AutoPeerLog(), "ready", 30s);
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete peer_;
    delete auto_peer_;
    delete dir_;
    station_ = nullptr;
    peer_ = nullptr;
    auto_peer_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "python3-pyftpdlib is not installed";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // A node's value as the station's console reads it (or, with a value,
  // writes it); "?" when it does not.
  static std::string Node(const std::string& path, const std::string& value = "") {
    return ConsoleNode(*dir_, path, value);
  }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 60s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }
  // Raises an input pin (a rising edge).
  static bool Press(const std::string& job, const std::string& pin) {
    const std::string path = ":brix.RESS." + job + "." + pin;
    return Node(path, "0") == "ok" && Node(path, "1") == "ok";
  }
  // Waits until the journal's export text (its events, newest last) holds
  // the text.
  static bool JournalHolds(const std::string& text, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Node(":brix.JRNL.Export").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(500ms);
    }
    return false;
  }
  static std::string AutoPeerLog() { return Path("autopeer.log"); }
  // The control connections the AutoStart job's server saw.
  static int AutoPeerConnections() {
    const std::string log = Read(AutoPeerLog());
    int n = 0;
    for (size_t at = log.find("control connection"); at != std::string::npos;
         at = log.find("control connection", at + 1)) {
      ++n;
    }
    return n;
  }
  static std::string Read(const std::string& path) {
    std::string text;
    HostReadFileText(path, text, 1 << 20);
    return text;
  }
};

TEST_F(FtpJobsSystem, SendJobWalksAndMakesTheRemoteFolders) {
  ASSERT_TRUE(Press("SENDJOB", "Send"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.SENDJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.SENDJOB.Error"), "0");
  EXPECT_EQ(Read(Path("peer/incoming/a.csv")), "a;1\n");
  EXPECT_EQ(Read(Path("peer/incoming/sub/c.csv")), "c;3\n");
  EXPECT_FALSE(HostFileExists(Path("peer/incoming/b.txt")));
  // EventOk: the end of the job is in the journal, in the station's
  // language (French here).
  EXPECT_TRUE(JournalHolds("Transfert r\xE9ussi ("));
}

TEST_F(FtpJobsSystem, ReceiveJobListsAndFetchesMatchingFiles) {
  ASSERT_TRUE(Press("RECVJOB", "Receive"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.RECVJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.RECVJOB.Error"), "0");
  EXPECT_EQ(Read(Path("recv/x.csv")), "x;1\n");
  EXPECT_EQ(Read(Path("recv/deep/z.csv")), "z;3\n");
  EXPECT_FALSE(HostFileExists(Path("recv/y.txt")));
}

TEST_F(FtpJobsSystem, TreeJobSendsTheWebFilesOfAFolder) {
  ASSERT_TRUE(Press("TREEJOB", "Send"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.TREEJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.TREEJOB.Error"), "0");
  EXPECT_EQ(Read(Path("peer/treeout/tree.txt")), "from the tree\n");
}

TEST_F(FtpJobsSystem, SetJobSendsTheMembersOfItsSet) {
  ASSERT_TRUE(Press("SETJOB", "Send"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.SETJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.SETJOB.Error"), "0");
  EXPECT_EQ(Read(Path("peer/setout/tree.txt")), "from the tree\n");
  EXPECT_EQ(Read(Path("peer/setout/member.csv")), "m;1\n");
}

TEST_F(FtpJobsSystem, AbortStopsARunningJobWithError17) {
  ASSERT_TRUE(Press("SLOWJOB", "Send"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.SLOWJOB.Status", "2"));
  // A second Send while it runs changes nothing.
  ASSERT_TRUE(Press("SLOWJOB", "Send"));
  EXPECT_EQ(Node(":brix.RESS.SLOWJOB.Action"), "1");
  ASSERT_TRUE(Press("SLOWJOB", "Abort"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.SLOWJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.SLOWJOB.Error"), "17");
  EXPECT_EQ(Node(":brix.RESS.SLOWJOB.Status"), "0");
  // EventError: the stop is in the journal (Windows-1252 text).
  EXPECT_TRUE(JournalHolds("Arr\xEAt utilisateur"));
}

// AutoStart on a job's client connection: the connection opens for the
// job only, never on its own (each opening would find nothing to do and
// leave, again every second).
TEST_F(FtpJobsSystem, AutoStartOpensTheClientConnectionOnlyForItsJob) {
  // Some retry periods of the connection pass before the job and after it.
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(AutoPeerConnections(), 0);
  ASSERT_TRUE(Press("AUTOJOB", "Send"));
  ASSERT_TRUE(NodeBecomes(":brix.RESS.AUTOJOB.Action", "0"));
  EXPECT_EQ(Node(":brix.RESS.AUTOJOB.Error"), "0");
  EXPECT_EQ(Read(Path("autopeer/auto/a.csv")), "a;1\n");
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(AutoPeerConnections(), 1) << Read(AutoPeerLog());
  EXPECT_EQ(Node(":Net.LAN.FTPJOB6.Status"), "0");
}

}  // namespace
}  // namespace station_system
