// The station's FTP server against curl and lftp on loopback.
//
// One station is prepared with a saved tree: a level-1 user "Oper"
// (password "op") besides Admin, and a second FTP server connection
// "FTPSHARE" on a port of its own whose SharedFolder is a host folder of the
// test (with a symbolic link leading out of it). The LAN's own "FTP"
// connection serves the node tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/ftp/ftp_session.h"
#include "kernel/host/host_files.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace station_system {
namespace {

class FtpServerSystem : public ::testing::Test {
 public:
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline bool ready_ = false;
  static inline uint16_t share_port_ = 0;

  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("FTPSTATION"));
    if (!Prepare(*dir_)) return;
    station_ = new TStationProcess(*dir_);
    // Up: its own ports and the shared folder's port listen.
    std::set<uint16_t> wanted = dir_->Ports();
    wanted.insert(share_port_);
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!ready_ && station_->Running() && std::chrono::steady_clock::now() < end) {
      const std::set<uint16_t> ports = ListeningPorts(station_->Pid());
      ready_ = std::includes(ports.begin(), ports.end(), wanted.begin(), wanted.end());
      if (!ready_) std::this_thread::sleep_for(50ms);
    }
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) {
      station_->Signal(SIGKILL);
      station_->Wait(30s);
    }
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }

  static std::string Share() { return dir_->Dir() + "/share"; }
  static std::string Outside() { return dir_->Dir() + "/outside"; }

  static bool Prepare(TStationDir& dir) {
    share_port_ = FreePort();
    const std::string share = dir.Dir() + "/share";
    const std::string outside = dir.Dir() + "/outside";
    if (!HostForceDirs(share + "/sub") || !HostForceDirs(outside)) return false;
    if (!HostWriteFileAtomic(share + "/hello.txt", "hello share\n", 12)) return false;
    if (!HostWriteFileAtomic(share + "/sub/deep.txt", "deep\n", 5)) return false;
    if (!HostWriteFileAtomic(outside + "/secret.txt", "secret\n", 7)) return false;
    if (symlink(outside.c_str(), (share + "/escape").c_str()) != 0) return false;
    return EditSavedTree(dir, [&](TNodRoot& root) {
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (users == nullptr) return false;
      TNodUser* oper = users->GetOrCreateUser("Oper", 1, false);
      if (oper == nullptr || !oper->SetPassword("op")) return false;
      TNod* lan = root.FindByPath(":Net.LAN");
      if (lan == nullptr) return false;
      auto* cnx = NodCast<TNodConnexionTCP>(
          lan->AddChild(TNodConnexionTCP::StaticClass(), "FTPSHARE", lan->State() == kNodRunning));
      if (cnx == nullptr) return false;
      cnx->Setup(true, 1, ":", lan->FullPath(), "", kProtocolFTP, kCnxModeMultiServer);
      cnx->SetHotePort(share_port_);
      TNod* folder = cnx->PropertyNode(kFtpPropSharedFolder);
      if (folder == nullptr || !folder->SetText(share)) return false;
      cnx->SetBoolean(true);
      return true;
    });
  }

  void SetUp() override {
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "not prepared");
    ASSERT_TRUE(station_->Running());
    if (!HaveProgram("curl") || !HaveProgram("lftp")) GTEST_SKIP() << "curl or lftp missing";
  }

  static std::string Tree(std::string_view path, std::string_view user = "Admin:.") {
    return "'ftp://" + std::string(user) + "@127.0.0.1:" + std::to_string(dir_->FtpPort()) +
           std::string(path) + "'";
  }
  static std::string Shared(std::string_view path, std::string_view user = "Admin:.") {
    return "'ftp://" + std::string(user) + "@127.0.0.1:" + std::to_string(share_port_) +
           std::string(path) + "'";
  }
  static std::string Curl(const std::string& args, int* status = nullptr) {
    return Shell("curl -s -S --max-time 30 " + args, status);
  }
  static std::string Lftp(uint16_t port, const std::string& user, const std::string& commands,
                          int* status = nullptr) {
    return Shell("lftp -u " + user + " -p " + std::to_string(port) +
                     " -e 'set net:max-retries 1; set net:timeout 20; set ftp:passive-mode on; " +
                     commands + "; quit' 127.0.0.1",
                 status);
  }
  // A listing line ends with the name (curl may turn CR LF into LF).
  static bool HasEntry(const std::string& listing, const std::string& name) {
    return listing.find(" " + name + "\r") != std::string::npos ||
           listing.find(" " + name + "\n") != std::string::npos;
  }
  // A local file with the given content.
  static std::string LocalFile(const std::string& name, const std::string& content) {
    const std::string path = dir_->Dir() + "/" + name;
    HostWriteFileAtomic(path, content.data(), content.size());
    return path;
  }
};

TEST_F(FtpServerSystem, TreeModeListsTheStationsTopNodes) {
  int status = -1;
  const std::string listing = Curl(Tree("/"), &status);
  EXPECT_EQ(status, 0) << listing;
  for (const char* name : {"Net", "System", "WEB", "brix"}) {
    EXPECT_TRUE(HasEntry(listing, name)) << name << "\n" << listing;
  }
  EXPECT_EQ(listing.find("FTPSTATION"), std::string::npos);
}

TEST_F(FtpServerSystem, TreeModeUploadAndDownloadInTheFlashStorePassiveAndActive) {
  const std::string content = "tree mode file\n" + std::string(100000, 'x') + "\nend\n";
  const std::string local = LocalFile("up.txt", content);
  int status = -1;
  std::string out = Curl("-T '" + local + "' " + Tree("/Net/FlashDisk/report.txt"), &status);
  ASSERT_EQ(status, 0) << out;
  out = Curl(Tree("/Net/FlashDisk/report.txt"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, content);
  // Active mode: the station connects back to the client.
  out = Curl("-P 127.0.0.1 " + Tree("/Net/FlashDisk/report.txt"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, content);
  const std::string listing = Curl(Tree("/Net/FlashDisk/"), &status);
  EXPECT_NE(listing.find("report.txt"), std::string::npos) << listing;
  // REST: the rest of the file from an offset.
  out = Curl("-C 15 " + Tree("/Net/FlashDisk/report.txt"), &status);
  EXPECT_EQ(out, content.substr(15));
}

TEST_F(FtpServerSystem, TreeModeRefusesTheStationsOwnFiles) {
  const std::string local = LocalFile("evil.ini", "SYSTEM.IDENTITY=EVIL\r");
  int status = -1;
  Curl("-T '" + local + "' " + Tree("/Net/FlashDisk/Config.ini"), &status);
  EXPECT_NE(status, 0);
  const std::string out = Curl("-Q 'DELE Jrnl.BIN' " + Tree("/Net/FlashDisk/"), &status);
  EXPECT_NE(status, 0) << out;
  // The identity is still the station's own.
  EXPECT_NE(Curl(Tree("/Net/FlashDisk/Config.ini")).find("FTPSTATION"), std::string::npos);
}

TEST_F(FtpServerSystem, LftpWalksTheTreeAndStoresIntoAWebFolder) {
  const std::string local = LocalFile("lftp.txt", "through lftp\n");
  int status = -1;
  const std::string out =
      Lftp(dir_->FtpPort(), "Admin,.",
           "cd /WEB; mkdir uploads; cd uploads; put " + local + " -o note.txt; ls; pwd", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("note.txt"), std::string::npos) << out;
  EXPECT_EQ(Curl(Tree("/WEB/uploads/note.txt")), "through lftp\n");
}

TEST_F(FtpServerSystem, SharedFolderListGetPutAndFolders) {
  int status = -1;
  const std::string listing = Curl(Shared("/"), &status);
  ASSERT_EQ(status, 0) << listing;
  EXPECT_TRUE(HasEntry(listing, "hello.txt")) << listing;
  EXPECT_NE(listing.find("drwxrwxrwx"), std::string::npos) << listing;
  EXPECT_EQ(Curl(Shared("/hello.txt")), "hello share\n");
  EXPECT_EQ(Curl(Shared("/sub/deep.txt")), "deep\n");
  const std::string local = LocalFile("put.bin", std::string(70000, 'p'));
  Curl("-T '" + local + "' --ftp-create-dirs " + Shared("/made/new/put.bin"), &status);
  EXPECT_EQ(status, 0);
  std::string stored;
  HostReadFileText(Share() + "/made/new/put.bin", stored, 1 << 20);
  EXPECT_EQ(stored, std::string(70000, 'p'));
  // Active mode too, through lftp.
  const std::string out = Lftp(share_port_, "Admin,.", "set ftp:passive-mode off; cat /sub/deep.txt", &status);
  EXPECT_NE(out.find("deep"), std::string::npos) << out;
}

// An upload into the shared folder goes to the disk as it arrives (a
// temporary file beside the target grows) and becomes the file only once
// whole: one cut by the end of the control connection, by ABOR or by a new
// data connection keeps nothing, and the file it was to replace stays.
TEST_F(FtpServerSystem, SharedFolderUploadIsStreamedAndACutOneKeepsNothing) {
  // The entries of the shared folder whose name begins with the prefix,
  // with their sizes.
  auto pieces = [](const std::string& prefix) {
    std::vector<std::pair<std::string, int64_t>> out;
    std::vector<THostDirEntry> entries;
    HostListDir(Share(), entries);
    for (const THostDirEntry& e : entries) {
      THostFileStat st;
      if (e.Name.rfind(prefix, 0) == 0 && HostStat(Share() + "/" + e.Name, st)) {
        out.emplace_back(e.Name, st.Size);
      }
    }
    return out;
  };
  auto poll = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    return done();
  };
  ASSERT_TRUE(HostWriteFileAtomic(Share() + "/cut.bin", "old", 3));
  const std::string chunk(32768, 'c');
  enum class TCut { kControlClosed, kAbor, kNewPasv };
  for (const TCut cut : {TCut::kControlClosed, TCut::kAbor, TCut::kNewPasv}) {
    SCOPED_TRACE(int(cut));
    auto control = std::make_unique<TPortClient>(share_port_);
    ASSERT_TRUE(control->ReadUntil("220 "));
    control->Send("USER Admin\r\nPASS .\r\nTYPE I\r\nPASV\r\n");
    ASSERT_TRUE(control->ReadUntil(")\r\n"));
    const std::string& got = control->Got();
    const size_t open = got.find("227 (");
    ASSERT_NE(open, std::string::npos) << got;
    int a = 0, b = 0, c = 0, d = 0, p1 = 0, p2 = 0;
    ASSERT_EQ(std::sscanf(got.c_str() + open, "227 (%d,%d,%d,%d,%d,%d)", &a, &b, &c, &d, &p1, &p2), 6);
    TPortClient data(uint16_t(p1 * 256 + p2));
    control->Send("STOR cut.bin\r\n");
    ASSERT_TRUE(control->ReadUntil("150 \r\n"));
    data.Send(chunk);
    // Streamed: the bytes are on the disk before the transfer ends.
    ASSERT_TRUE(poll([&] {
      const auto p = pieces("cut.bin.");
      return p.size() == 1 && p[0].second == int64_t(chunk.size());
    }));
    if (cut == TCut::kAbor) {
      control->Send("ABOR\r\n");
      EXPECT_TRUE(control->ReadUntil("426 \r\n226 \r\n")) << control->Got();
    } else if (cut == TCut::kNewPasv) {
      control->Send("PASV\r\n");
      EXPECT_TRUE(control->ReadUntil("426 \r\n227 (")) << control->Got();
    } else {
      control.reset();
    }
    EXPECT_TRUE(poll([&] { return pieces("cut.bin.").empty(); }));
    std::string text;
    HostReadFileText(Share() + "/cut.bin", text, 1 << 20);
    EXPECT_EQ(text, "old");
  }
  // A whole upload replaces it, and leaves no piece either.
  const std::string local = LocalFile("whole.bin", std::string(300000, 'w'));
  int status = -1;
  Curl("-T '" + local + "' " + Shared("/cut.bin"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pieces("cut.bin"), (std::vector<std::pair<std::string, int64_t>>{{"cut.bin", 300000}}));
}

TEST_F(FtpServerSystem, SharedFolderPathsNeverLeaveTheFolder) {
  int status = -1;
  for (const char* path : {"/../outside/secret.txt", "/escape/secret.txt", "/sub/../../outside/secret.txt"}) {
    const std::string out = Curl("--path-as-is " + Shared(path), &status);
    EXPECT_NE(status, 0) << path;
    EXPECT_EQ(out.find("secret\n"), std::string::npos) << path;
  }
  const std::string listing = Curl(Shared("/"));
  EXPECT_EQ(listing.find("escape"), std::string::npos) << listing;
  const std::string local = LocalFile("out.txt", "planted");
  Curl("-T '" + local + "' " + Shared("/escape/planted.txt"), &status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(HostFileExists(Outside() + "/planted.txt"));
  // CWD above the root stays at the root.
  const std::string out = Lftp(share_port_, "Admin,.", "cd ..; pwd; cls", &status);
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
}

TEST_F(FtpServerSystem, RightsFollowTheUsersLevel) {
  int status = -1;
  // Oper (level 1) reads the shared folder but may not write into it.
  EXPECT_EQ(Curl(Shared("/hello.txt", "Oper:op")), "hello share\n");
  const std::string local = LocalFile("oper.txt", "oper");
  Curl("-T '" + local + "' " + Shared("/oper.txt", "Oper:op"), &status);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(HostFileExists(Share() + "/oper.txt"));
  // The tree's nodes need level 4 to be seen.
  const std::string listing = Curl(Tree("/", "Oper:op"), &status);
  EXPECT_EQ(listing.find("System"), std::string::npos) << listing;
  Curl(Tree("/Net/FlashDisk/Config.ini", "Oper:op"), &status);
  EXPECT_NE(status, 0);
}

TEST_F(FtpServerSystem, WrongPasswordsAreRefusedAndCommandsNeedALogIn) {
  int status = -1;
  Curl(Tree("/", "Admin:wrong"), &status);
  EXPECT_EQ(status, 67);  // login denied
  TPortClient client(dir_->FtpPort());
  ASSERT_TRUE(client.ReadUntil("220 FTPSTATION\r\n"));
  client.Send("PWD\r\n");
  EXPECT_TRUE(client.ReadUntil("530 \r\n"));
  client.Send("USER Admin\r\nPASS .\r\n");
  EXPECT_TRUE(client.ReadUntil("230 \r\n"));
  // PORT names only the client itself, and never a system port.
  client.Send("PORT 10,1,2,3,200,10\r\n");
  EXPECT_TRUE(client.ReadUntil("501 \r\n"));
  client.Send("PORT 127,0,0,1,0,25\r\n");
  EXPECT_TRUE(client.ReadUntil("501 \r\n501 \r\n"));
  client.Send("NOOP\r\nSYST\r\n");
  EXPECT_TRUE(client.ReadUntil("215 UNIX Type: L8 Version: VOS\r\n"));
  client.Send("QUIT\r\n");
  EXPECT_TRUE(client.ReadUntil("221 \r\n"));
}

}  // namespace
}  // namespace station_system
