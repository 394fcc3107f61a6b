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
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drivers/ftp/ftp_session.h"
#include "kernel/host/host_files.h"
#include "kernel/host/host_socket.h"
#include "links/core/net_ip.h"
#include "links/core/protocol_registry.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace station_system {
namespace {

// The peak resident memory of a process in KB (VmHWM).
int64_t PeakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

// One passive STOR by hand: logs in, opens the data connection, sends STOR
// and, once the 150 came, pushes bytes until all went, the data connection
// failed or the control connection answered. Sent: the bytes the station
// took; Control: every reply line.
struct TStorRun {
  int64_t Sent = 0;
  std::string Control;
};

TStorRun StorByHand(uint16_t port, const std::string& name, int64_t total,
                    const std::string& commands_first = "") {
  TStorRun run;
  TPortClient control(port);
  if (!control.ReadUntil("220 ")) return run;
  control.Send("USER Admin\r\nPASS .\r\nTYPE I\r\n" + commands_first + "PASV\r\n");
  const bool passive = control.ReadUntil(")\r\n");
  run.Control = control.Got();
  const size_t open = run.Control.find("227 (");
  int a = 0, b = 0, c = 0, d = 0, p1 = 0, p2 = 0;
  if (!passive || open == std::string::npos ||
      std::sscanf(run.Control.c_str() + open, "227 (%d,%d,%d,%d,%d,%d)", &a, &b, &c, &d, &p1, &p2) != 6) {
    return run;
  }
  const int data = HostSocketOpen(false);
  HostSocketConnect(data, 0x7F000001, uint16_t(p1 * 256 + p2));
  control.Send("STOR " + name + "\r\n");
  // A refusal comes at once instead of the 150.
  if (control.ReadUntil("150 ", 5s)) {
    const std::string piece(65536, 'u');
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (run.Sent < total && std::chrono::steady_clock::now() < end) {
      THostError error;
      const size_t want = size_t(std::min<int64_t>(int64_t(piece.size()), total - run.Sent));
      const int64_t n = HostSocketSend(data, piece.data(), want, &error);
      if (n > 0) {
        run.Sent += n;
      } else if (n < 0 && !HostSocketWouldBlock(error)) {
        break;  // the station ended the data connection
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
  }
  HostSocketClose(data);
  control.ReadUntil("552 ", 20s);
  control.Send("PWD\r\n");
  control.ReadUntil("257 ", 20s);
  run.Control = control.Got();
  return run;
}

// n bytes that look random, the same for the same seed.
std::string RandomBytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  uint32_t x = seed;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x >> 24);
  }
  return out;
}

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

// A file of the shared folder larger than a block goes out whole, read
// from the disk as it is sent, from an offset too (REST), and a listing
// still follows.
TEST_F(FtpServerSystem, SharedFolderDownloadOfSeveralBlocksComesWhole) {
  std::string content;
  content.reserve(kFtpSendBlock * 3);
  for (uint32_t i = 0; content.size() < kFtpSendBlock * 2 + 12345; ++i) {
    content += std::to_string(i * 2654435761u) + ",";
  }
  ASSERT_TRUE(HostWriteFileAtomic(Share() + "/blocks.bin", content.data(), content.size()));
  int status = -1;
  const std::string got = Curl(Shared("/blocks.bin"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(got == content) << got.size() << " bytes of " << content.size();
  const size_t offset = kFtpSendBlock + 7;
  const std::string rest = Curl("-C " + std::to_string(offset) + " " + Shared("/blocks.bin"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(rest == content.substr(offset)) << rest.size() << " bytes of " << content.size() - offset;
  // Active mode, through lftp, and the same session lists the folder after.
  const std::string out = Lftp(share_port_, "Admin,.",
                               "set ftp:passive-mode off; get blocks.bin -o " + dir_->Dir() +
                                   "/blocks.got; cls",
                               &status);
  EXPECT_NE(out.find("hello.txt"), std::string::npos) << out;
  std::string fetched;
  HostReadFileText(dir_->Dir() + "/blocks.got", fetched, content.size() + 1);
  EXPECT_TRUE(fetched == content) << fetched.size() << " bytes of " << content.size();
  HostDeleteFile(Share() + "/blocks.bin");
}

// Uploads of odd sizes (around the 1 MB the data channel gathers from its
// socket before handing on, and of several such pieces with a tail) reach
// the disk byte for byte, from curl and from lftp, and come back the same.
TEST_F(FtpServerSystem, SharedFolderOddSizedUploadsAreStoredByteForByte) {
  const auto bytes = RandomBytes;
  struct TCase {
    size_t Size;
    bool Lftp;
  };
  uint32_t seed = 0x9E3779B9u;
  for (const TCase c : {TCase{1048577, false}, TCase{6 * 1048576 + 4099, false},
                        TCase{3 * 1048576 + 1, true}, TCase{65537, true}}) {
    SCOPED_TRACE(std::to_string(c.Size) + (c.Lftp ? " lftp" : " curl"));
    const std::string content = bytes(c.Size, seed++);
    const std::string local = LocalFile("odd.bin", content);
    int status = -1;
    const std::string out =
        c.Lftp ? Lftp(share_port_, "Admin,.", "put " + local + " -o odd.bin", &status)
               : Curl("-T '" + local + "' " + Shared("/odd.bin"), &status);
    ASSERT_EQ(status, 0) << out;
    std::string stored;
    HostReadFileText(Share() + "/odd.bin", stored, content.size() + 1);
    EXPECT_TRUE(stored == content) << stored.size() << " bytes stored of " << content.size();
    const std::string back = Curl(Shared("/odd.bin"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back == content) << back.size() << " bytes back of " << content.size();
  }
  HostDeleteFile(Share() + "/odd.bin");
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

// Once uploads have been refused for their room, the room is free again: a
// file of several send blocks goes through the spool into the store and
// comes back whole, from an offset too, and no spool file stays behind.
TEST_F(FtpServerSystem, TreeUploadOfSomeMegabytesStreamsIntoTheStore) {
  const TStorRun refused = StorByHand(dir_->FtpPort(), "toobig.bin", 80LL * 1024 * 1024,
                                      "CWD /Net/FlashDisk\r\n");
  EXPECT_NE(refused.Control.find("150 \r\n552 \r\n"), std::string::npos) << refused.Control;
  std::string content;
  for (int i = 0; content.size() < 2 * kFtpSendBlock + 3000; ++i) {
    content += "line " + std::to_string(i) + "\n";
  }
  const std::string local = LocalFile("several.bin", content);
  int status = -1;
  const std::string out = Curl("-T '" + local + "' " + Tree("/Net/FlashDisk/several.bin"), &status);
  ASSERT_EQ(status, 0) << out;
  // Read back at once: the RETR waits for the store's write of the file.
  std::string back;
  for (int i = 0; i < 100 && back != content; ++i) {
    back = Curl(Tree("/Net/FlashDisk/several.bin"), &status);
    if (back != content) std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(back == content) << back.size() << " bytes back of " << content.size();
  const size_t offset = kFtpSendBlock + 5;
  back = Curl("-C " + std::to_string(offset) + " " + Tree("/Net/FlashDisk/several.bin"), &status);
  EXPECT_TRUE(back == content.substr(offset)) << back.size() << " bytes back of " << content.size() - offset;
  Curl("-Q 'DELE /Net/FlashDisk/several.bin' " + Tree("/Net/FlashDisk/"), &status);
  std::vector<THostDirEntry> param;
  HostListDir(dir_->ParamDir(), param);
  for (const THostDirEntry& e : param) EXPECT_EQ(e.Name.find("FtpUpload"), std::string::npos) << e.Name;
}

// A size announced first (ALLO, as lftp sends it) that the room cannot
// take is refused before any byte: ALLO itself, and the STOR after it.
TEST_F(FtpServerSystem, AnnouncedSizesBeyondTheRoomAreRefusedAtOnce) {
  TPortClient client(dir_->FtpPort());
  ASSERT_TRUE(client.ReadUntil("220 "));
  client.Send("USER Admin\r\nPASS .\r\nALLO 1000\r\nALLO 90000000\r\n");
  EXPECT_TRUE(client.ReadUntil("230 \r\n200 \r\n552 \r\n")) << client.Got();
  // A STOR that follows an ALLO beyond the room gets no 150.
  const TStorRun run = StorByHand(dir_->FtpPort(), "announced.bin", 1000,
                                  "CWD /Net/FlashDisk\r\nALLO 90000000\r\n");
  EXPECT_NE(run.Control.find("552 \r\n227 ("), std::string::npos) << run.Control;
  EXPECT_EQ(run.Control.find("150 "), std::string::npos) << run.Control;
  EXPECT_EQ(run.Sent, 0);
  // lftp announces its file's size and gives up on the refusal.
  const std::string big = dir_->Dir() + "/sparse.bin";
  ASSERT_EQ(Shell("truncate -s 90000000 '" + big + "' && echo ok"), "ok\n");
  int status = -1;
  const std::string out = Lftp(dir_->FtpPort(), "Admin,.",
                               "set ftp:use-allo yes; cd /Net/FlashDisk; put " + big, &status);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("552"), std::string::npos) << out;
  EXPECT_EQ(Curl(Tree("/Net/FlashDisk/")).find("sparse.bin"), std::string::npos);
  HostDeleteFile(big);
}

// RNFR of a file that is not there answers 550 and the session goes on
// (421 would say the control connection ends); RNTO without a good RNFR
// is out of sequence.
// The lines of a name list, without their line ends.
std::vector<std::string> NameLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The store writes an upload after its 226, in the background, while the
// session answers the next commands at once: those that read the file
// meanwhile wait for that write rather than refuse it (450) or tell a size
// it does not have yet. Each round on one connection: curl's STOR, a
// second STOR over the file just sent, SIZE (-I) and RETR; lftp's put, ls
// and get. Sizes from one byte to many of the store's passes.
TEST_F(FtpServerSystem, TreeCommandsRightAfterAStoreWaitForTheStoresWrite) {
  const std::string path = "/Net/FlashDisk/atonce.bin";
  const std::string got = dir_->Dir() + "/atonce.got";
  // Options of each transfer of the one curl run.
  const std::string opts = " -v -s -S --max-time 120 ";
  uint32_t seed = 0x2545F491u;
  for (const size_t size : {size_t(1), size_t(4000), size_t(100000), size_t(3 * 1048576 + 17)}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(size) + " bytes, round " + std::to_string(round));
      const std::string first = LocalFile("first.bin", RandomBytes(size / 2 + 1, seed++));
      const std::string content = RandomBytes(size, seed++);
      const std::string local = LocalFile("atonce.bin", content);
      HostDeleteFile(got);
      int status = -1;
      const std::string out =
          Shell("curl" + opts + "-T '" + first + "' " + Tree(path) + " --next" + opts + "-T '" + local +
                    "' " + Tree(path) + " --next" + opts + "-I " + Tree(path) + " --next" + opts +
                    "-o '" + got + "' " + Tree(path),
                &status);
      EXPECT_EQ(status, 0) << out;
      // One connection: each command came as soon as the last was answered.
      EXPECT_NE(out.find("Re-using existing connection"), std::string::npos) << out;
      EXPECT_EQ(out.find("< 450"), std::string::npos) << out;
      EXPECT_NE(out.find("Content-Length: " + std::to_string(size) + "\r"), std::string::npos) << out;
      std::string back;
      HostReadFileText(got, back, size + 1);
      EXPECT_TRUE(back == content) << back.size() << " bytes back of " << size;
    }
  }
  for (const size_t size : {size_t(70000), size_t(2 * 1048576 + 3)}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::to_string(size) + " bytes through lftp, round " + std::to_string(round));
      const std::string content = RandomBytes(size, seed++);
      const std::string local = LocalFile("atonce.bin", content);
      HostDeleteFile(got);
      int status = -1;
      const std::string out =
          Lftp(dir_->FtpPort(), "Admin,.",
               "cd /Net/FlashDisk; put " + local + " -o atonce.bin; ls; get atonce.bin -o " + got,
               &status);
      EXPECT_EQ(status, 0) << out;
      // The listing gives the size of the file just sent.
      const std::vector<std::string> lines = NameLines(out);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        unsigned long listed = 0;
        char name[256] = {};
        return std::sscanf(l.c_str(), "%*s %*s %*s %*s %lu %*s %*s %*s %255s", &listed, name) == 2 &&
               std::string(name) == "atonce.bin" && listed == size;
      })) << out;
      std::string back;
      HostReadFileText(got, back, size + 1);
      EXPECT_TRUE(back == content) << back.size() << " bytes back of " << size;
    }
  }
  int status = -1;
  Curl("-Q 'DELE " + path + "' " + Tree("/Net/FlashDisk/"), &status);
  EXPECT_EQ(status, 0);
}

// NLST: the names only, one a line, of the current folder or of the path
// given, in both file spaces; curl --list-only and lftp's nlist read it.
TEST_F(FtpServerSystem, NameListsForCurlAndLftpInBothSpaces) {
  struct Case {
    std::string Command;
    std::vector<std::string> Wanted;
    std::vector<std::string> Unwanted;
  } cases[] = {
      {Curl("--list-only " + Tree("/")), {"Net", "System", "WEB", "brix"}, {}},
      {Curl("--list-only " + Tree("/Net/FlashDisk/")), {"Config.ini"}, {}},
      {Curl("--list-only " + Shared("/")), {"hello.txt", "sub"}, {"secret.txt"}},
      {Curl("--list-only " + Shared("/sub/")), {"deep.txt"}, {"hello.txt"}},
      {Lftp(share_port_, "Admin,.", "nlist /sub"), {"deep.txt"}, {"hello.txt"}},
      {Lftp(share_port_, "Admin,.", "cd sub; nlist"), {"deep.txt"}, {"hello.txt"}},
      {Lftp(dir_->FtpPort(), "Admin,.", "nlist /Net"), {"FlashDisk", "LAN"}, {"Net"}},
      // A level-1 user sees no more in a name list than in a listing.
      {Curl("--list-only " + Tree("/", "Oper:op")), {}, {"System"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = NameLines(c.Command);
    for (const std::string& name : c.Wanted) EXPECT_TRUE(Holds(lines, name)) << name << "\n" << c.Command;
    for (const std::string& name : c.Unwanted) EXPECT_FALSE(Holds(lines, name)) << name << "\n" << c.Command;
    // Names only: no listing columns.
    EXPECT_EQ(c.Command.find("rwxrwxrwx"), std::string::npos) << c.Command;
  }
  // On the wire: CR LF line ends, a file names itself, a missing path is
  // refused and the session goes on, nothing before a log-in.
  for (const auto& [path, names] : {std::pair<std::string, std::string>{"/Net", "FlashDisk\r\n"},
                                    {"-a /Net/FlashDisk/Config.ini", "Config.ini\r\n"}}) {
    TPortClient client(dir_->FtpPort());
    ASSERT_TRUE(client.ReadUntil("220 "));
    client.Send("NLST\r\n");
    EXPECT_TRUE(client.ReadUntil("530 \r\n")) << client.Got();
    client.Send("USER Admin\r\nPASS .\r\nNLST\r\n");
    EXPECT_TRUE(client.ReadUntil("426 \r\n")) << client.Got();
    client.Send("PASV\r\n");
    ASSERT_TRUE(client.ReadUntil(")\r\n")) << client.Got();
    const std::string got = client.Got();
    const size_t open = got.rfind("227 (");
    int a = 0, b = 0, c = 0, d = 0, p1 = 0, p2 = 0;
    ASSERT_EQ(std::sscanf(got.c_str() + open, "227 (%d,%d,%d,%d,%d,%d)", &a, &b, &c, &d, &p1, &p2), 6);
    TPortClient data(uint16_t(p1 * 256 + p2));
    client.Send("NLST " + path + "\r\n");
    EXPECT_TRUE(client.ReadUntil("226 \r\n")) << client.Got();
    EXPECT_TRUE(data.WaitEnd(20s));
    EXPECT_NE(data.Got().find(names), std::string::npos) << path << ": " << data.Got();
    EXPECT_EQ(data.Got().find("rwx"), std::string::npos) << data.Got();
    client.Send("PASV\r\n");
    ASSERT_TRUE(client.ReadUntil("226 \r\n227 ")) << client.Got();
    client.Send("NLST /nowhere\r\nPWD\r\n");
    EXPECT_TRUE(client.ReadUntil("550 \r\n257 ")) << client.Got();
  }
}

// What LIST and SIZE announce for a node is what its download gives, for
// values of every kind (numbers and texts go out as their text), to curl
// and to lftp.
TEST_F(FtpServerSystem, ListedSizesAreTheDownloadedSizes) {
  int checked = 0;
  for (const std::string folder : {"/System/", "/Net/LAN/FTP/"}) {
    int status = -1;
    const std::string listing = Curl(Tree(folder), &status);
    ASSERT_EQ(status, 0) << listing;
    for (const std::string& line : NameLines(listing)) {
      char kind = 0;
      unsigned long size = 0;
      char name[256] = {};
      if (std::sscanf(line.c_str(), "%c%*s %*s %*s %*s %lu %*s %*s %*s %255s", &kind, &size, name) != 3 ||
          kind != '-' || std::string(name).find_first_not_of(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.") !=
                             std::string::npos) {
        continue;
      }
      const std::string path = folder + name;
      const std::string got = Curl(Tree(path), &status);
      if (status != 0) continue;  // not readable
      EXPECT_EQ(got.size(), size) << path << ": " << line;
      const std::string reply = Curl("-I " + Tree(path));
      EXPECT_NE(reply.find("Content-Length: " + std::to_string(got.size())), std::string::npos)
          << path << ": " << reply;
      // lftp's ls and get agree too.
      if (checked++ < 3) {
        const std::string local = dir_->Dir() + "/lftp_" + name;
        const std::string out =
            Lftp(dir_->FtpPort(), "Admin,.",
                 "cd " + folder + "; ls; get " + std::string(name) + " -o " + local, &status);
        EXPECT_EQ(status, 0) << out;
        const std::vector<std::string> lftp_lines = NameLines(out);
        EXPECT_TRUE(std::any_of(lftp_lines.begin(), lftp_lines.end(), [&](const std::string& l) {
          unsigned long listed = 0;
          char listed_name[256] = {};
          return std::sscanf(l.c_str(), "%*s %*s %*s %*s %lu %*s %*s %*s %255s", &listed,
                             listed_name) == 2 &&
                 listed == size && std::string(listed_name) == name;
        })) << line << "\n" << out;
        std::string fetched;
        HostReadFileText(local, fetched, 1 << 20);
        EXPECT_EQ(fetched, got) << path;
      }
    }
  }
  EXPECT_GT(checked, 5);
}

TEST_F(FtpServerSystem, RenameOfAMissingFileIsRefusedAndTheSessionGoesOn) {
  for (const uint16_t port : {dir_->FtpPort(), share_port_}) {
    SCOPED_TRACE(port);
    TPortClient client(port);
    ASSERT_TRUE(client.ReadUntil("220 "));
    client.Send("USER Admin\r\nPASS .\r\nRNFR missing.txt\r\n");
    EXPECT_TRUE(client.ReadUntil("230 \r\n550 \r\n")) << client.Got();
    client.Send("RNTO other.txt\r\nPWD\r\n");
    EXPECT_TRUE(client.ReadUntil("503 \r\n257 ")) << client.Got();
    client.Send("CDUP\r\nCDUP\r\nNOOP\r\n");
    EXPECT_TRUE(client.ReadUntil("200 \r\n")) << client.Got();
    EXPECT_EQ(client.Got().find("421"), std::string::npos) << client.Got();
  }
  // lftp's mv of a missing file fails and the next command is served on the
  // same connection.
  int status = -1;
  const std::string out =
      Lftp(share_port_, "Admin,.", "set cmd:fail-exit no; mv nothing.txt else.txt; cat /hello.txt", &status);
  EXPECT_NE(out.find("550"), std::string::npos) << out;
  EXPECT_NE(out.find("hello share"), std::string::npos) << out;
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

// Three parallel uploads into the flash store, each larger than the room:
// every one is refused with 552 while its bytes still come (their room is
// counted together), the station holds none of them in memory, and none
// is kept. The station runs on its own, with the address checker's
// quarantine of freed blocks off, so its peak memory is what it holds.
TEST(FtpTreeUploadMemory, ParallelUploadsPastTheRoomAreRefusedAsTheyComeWithoutMemory) {
  if (!HaveProgram("curl")) GTEST_SKIP() << "curl missing";
  constexpr int64_t kBig = 80LL * 1024 * 1024;
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("FTPMEMORY"));
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved = asan != nullptr ? asan : "";
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
  TStationProcess station(dir);
  if (asan != nullptr) {
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  const int64_t peak_before = PeakMemoryKb(station.Pid());
  std::vector<TStorRun> runs(3);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&runs, &dir, i] {
      runs[i] = StorByHand(dir.FtpPort(), "big" + std::to_string(i) + ".bin", kBig,
                           "CWD /Net/FlashDisk\r\n");
    });
  }
  for (std::thread& t : threads) t.join();
  for (const TStorRun& run : runs) {
    EXPECT_NE(run.Control.find("150 \r\n552 \r\n"), std::string::npos) << run.Control;
    EXPECT_LT(run.Sent, kBig) << "refused only at the end";
    // The session goes on.
    EXPECT_NE(run.Control.find("257 "), std::string::npos) << run.Control;
  }
  const int64_t peak_after = PeakMemoryKb(station.Pid());
  EXPECT_LT(peak_after - peak_before, 32 * 1024) << peak_before << " KB -> " << peak_after << " KB";
  const std::string listing = Shell("curl -s -S --max-time 30 'ftp://Admin:.@127.0.0.1:" +
                                    std::to_string(dir.FtpPort()) + "/Net/FlashDisk/'");
  EXPECT_NE(listing.find("Config.ini"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("big"), std::string::npos) << listing;
}

// FTP control connections count toward the limits on connections before
// log-in as the web's do: idle ones beyond the cap give way, oldest first,
// and a session that logged in no longer counts and stays.
TEST(FtpLogInLimits, IdleControlConnectionsAreCappedAndALoggedInOneStays) {
  TStationDir dir;
  dir.AddConfigLine("COM.LanMaxPerAddress=4");
  dir.AddConfigLine("COM.LanMaxConnexions=8");
  ASSERT_TRUE(dir.WriteConfig("FTPLIMITS"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  TPortClient user(dir.FtpPort());
  ASSERT_TRUE(user.ReadUntil("220 "));
  user.Send("USER Admin\r\nPASS .\r\n");
  ASSERT_TRUE(user.ReadUntil("230 \r\n")) << user.Got();
  std::vector<std::unique_ptr<TPortClient>> idle;
  for (int i = 0; i < 10; ++i) {
    idle.push_back(std::make_unique<TPortClient>(dir.FtpPort()));
    ASSERT_TRUE(idle.back()->ReadUntil("220 ")) << i;
  }
  // The six oldest end; the four newest and the user's stay.
  for (size_t i = 0; i < idle.size(); ++i) {
    if (i < 6) {
      EXPECT_TRUE(idle[i]->WaitEnd(20s)) << i;
    } else {
      idle[i]->Send("NOOP\r\n");
      EXPECT_TRUE(idle[i]->ReadUntil("200 \r\n")) << i;
    }
  }
  user.Send("PWD\r\n");
  EXPECT_TRUE(user.ReadUntil("257 ")) << user.Got();
}

}  // namespace
}  // namespace station_system
