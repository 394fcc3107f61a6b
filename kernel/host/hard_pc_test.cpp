/*
 * Runs the PC host against a real temporary directory and checks its answers, often by reading the
 * disk past the host as well. The fixture makes a new station directory and a new host for each of
 * its tests, so the INI file, structure file and logs of one test do not reach the next. Calls go
 * in through the host object or its INI file, and the results are compared with paths built from
 * that directory. Time zone, run flag and present directory belong to the whole process, so tests
 * that change them must leave them usable for the next. The last test needs no host object and
 * covers the free functions.
 */
#include "kernel/host/hard_pc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "kernel/host/host_files.h"
#include "kernel/host/kernel_state.h"
#include "kernel/host/result_codes.h"
#include "kernel/host/serial_port.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"

namespace {

// Holds the station directory and the host built on it. dir_ ends in a slash, so paths are joined
// by plain concatenation.
class HardPcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/brixy-station-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    hard_ = THard::Create<THard_Win>(dir_);
  }
  void TearDown() override {
    // The host goes first: its shutdown still runs code, which must not find its directory already
    // removed.
    hard_.reset();
    HostDeleteDirTree(dir_);
  }
  std::string Param(const std::string& name) const { return dir_ + "param/" + name; }
  // Goes round the host object, so a fault in the host's own reading cannot hide one in its
  // writing. At most 1 << 20 = 1048576 bytes are returned.
  std::string Disk(const std::string& path) const {
    std::string text;
    HostReadFileText(path, text, 1 << 20);
    return text;
  }
  static std::string Text(const TBuffer& b) { return std::string(b.View()); }
  // Replaces the content and hands back the address, so one buffer can be refilled inside the
  // argument list of a call.
  static TBuffer* Buf(TBuffer& b, std::string_view text) {
    b.Clear();
    b.AppendStr(text);
    return &b;
  }
  // The counted texts ListFiles wrote.
  static std::vector<std::string> Entries(TBuffer& b) {
    std::vector<std::string> out;
    // Reading goes on from the buffer's position, so it is set back to the start. The loop ends at
    // Count or at the first entry that cannot be read.
    b.Seek(0);
    std::string s;
    while (b.Position() < b.Count() && b.ReadShortStrRaw(s)) out.push_back(s);
    return out;
  }

  std::string dir_;
  THardPtr<THard_Win> hard_;
};

TEST_F(HardPcTest, DirectoriesAreMadeAndEndWithASlash) {
  EXPECT_EQ(Hard(), hard_.get());
  EXPECT_EQ(hard_->GetExeDir(), dir_);
  EXPECT_EQ(hard_->GetParamDir(), dir_ + "param/");
  EXPECT_EQ(hard_->GetDataDir(), dir_ + "param/");
  EXPECT_EQ(hard_->GetProfileDir(), dir_ + "param/profil/");
  // No test step made this directory: creating the host has to make the parameter and profile
  // levels itself.
  EXPECT_TRUE(HostDirExists(dir_ + "param/profil"));
  EXPECT_EQ(hard_->HostIni().Path(), dir_ + "param/brixy-Data-PC.INI");
  const std::string exe_path = hard_->GetExePath();
  ASSERT_FALSE(exe_path.empty());
  EXPECT_EQ(exe_path.back(), '/');
  // rfind with position 0 can match only at the start, so 0 means that the program's name begins
  // with its directory.
  EXPECT_EQ(hard_->GetExeName().rfind(exe_path, 0), 0u);
  EXPECT_TRUE(hard_->FileReady());
  EXPECT_GT(hard_->DiskFree(), 0);
}

TEST_F(HardPcTest, WholeFileOperations) {
  TBuffer b;
  // Bare names live in the parameter directory.
  ASSERT_TRUE(hard_->FileWrite("a.txt", Buf(b, "hello")));
  EXPECT_EQ(Disk(Param("a.txt")), "hello");
  EXPECT_EQ(hard_->FileSize("a.txt"), 5u);
  // The absolute path has to reach the same file as the bare name.
  EXPECT_EQ(hard_->FileSize(Param("a.txt")), 5u);
  ASSERT_TRUE(hard_->FileAppend("a.txt", Buf(b, " world")));
  ASSERT_TRUE(hard_->FileRead("a.txt", &b));
  EXPECT_EQ(Text(b), "hello world");
  // The position is back at 0, so a caller can read the content without seeking first.
  EXPECT_EQ(b.Position(), 0u);

  // A missing file: false and an empty buffer, even one that held data.
  Buf(b, "stale");
  EXPECT_FALSE(hard_->FileRead("missing.txt", &b));
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_EQ(hard_->FileSize("missing.txt"), 0u);
  EXPECT_EQ(hard_->FileDate("missing.txt"), 0u);

  // An empty buffer leaves an existing file empty.
  ASSERT_TRUE(hard_->FileWrite("a.txt", Buf(b, "")));
  EXPECT_EQ(hard_->FileSize("a.txt"), 0u);
  // FileSize answers 0 for a missing file as well, so the size alone would not show that the file
  // is still there.
  EXPECT_TRUE(HostFileExists(Param("a.txt")));

  // Appending to an absent file creates it.
  ASSERT_TRUE(hard_->FileAppend("new.log", Buf(b, "x")));
  EXPECT_EQ(Disk(Param("new.log")), "x");
  // With create false the question must leave no file behind; with true, the answer is true
  // because the file has just been made.
  EXPECT_FALSE(hard_->FileExist("none.txt", false));
  EXPECT_FALSE(HostFileExists(Param("none.txt")));
  EXPECT_TRUE(hard_->FileExist("none.txt", true));
  EXPECT_TRUE(HostFileExists(Param("none.txt")));
  ASSERT_TRUE(hard_->FileRename("new.log", "old.log"));
  EXPECT_FALSE(hard_->FileExist("new.log", false));
  ASSERT_TRUE(hard_->FileClear("old.log"));
  EXPECT_EQ(hard_->FileSize("old.log"), 0u);
  // Clearing, unlike appending, does not create a missing file.
  EXPECT_FALSE(hard_->FileClear("gone.log"));
  ASSERT_TRUE(hard_->FileDelete("old.log"));
  EXPECT_FALSE(hard_->FileDelete("old.log"));
  EXPECT_FALSE(hard_->FileWrite("x", nullptr));
}

TEST_F(HardPcTest, FileDateIsLocalKernelSeconds) {
  TBuffer b;
  ASSERT_TRUE(hard_->FileWrite("d.txt", Buf(b, "d")));
  // setenv may invalidate the pointer getenv gave, so the text is copied first. The pointer is
  // later tested only for null, which tells an unset TZ from an empty one.
  const char* saved = getenv("TZ");
  const std::string saved_tz = saved ? saved : "";
  // With local time equal to UTC the expected date does not depend on the machine's zone; tzset
  // makes the C library take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2023-06-01 12:00:00 UTC.
  timespec times[2] = {{1685620800, 0}, {1685620800, 0}};
  // The pair holds access and modification time. Counted from 2000-01-01 the moment is 1685620800
  // - 946684800 = 738936000 seconds.
  ASSERT_EQ(utimensat(AT_FDCWD, Param("d.txt").c_str(), times, 0), 0);
  EXPECT_EQ(hard_->FileDate("d.txt"), static_cast<uint32_t>(EncodeSecs(2023, 6, 1, 12, 0, 0)));
  // The zone is put back, or removed if it was not set, since later tests share the process.
  if (saved) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(HardPcTest, StructureFileSaveAndLoadSetStatusAndSize) {
  TBuffer b;
  // Nothing has been saved yet, so the load fails, and the state and size must tell of this last
  // attempt.
  EXPECT_FALSE(hard_->LoadConfig(&b));
  EXPECT_EQ(hard_->ConfigState(), kComErrorMedia);
  EXPECT_EQ(hard_->ConfigSize(), 0u);
  ASSERT_TRUE(hard_->SaveConfig(Buf(b, "tree v1")));
  EXPECT_EQ(hard_->ConfigState(), kComOk);
  EXPECT_EQ(hard_->ConfigSize(), 7u);
  EXPECT_EQ(Disk(Param("Structure.VZ4")), "tree v1");
  EXPECT_TRUE(hard_->SaveConfig(nullptr)) << "nothing to write is no failure";
  // The null save before this must not have touched the file, so the same 7 bytes come back.
  ASSERT_TRUE(hard_->LoadConfig(&b));
  EXPECT_EQ(Text(b), "tree v1");
  EXPECT_EQ(hard_->ConfigSize(), 7u);

  // A save that cannot be written reports it and keeps the last good file.
  hard_->SetStructureFileName(dir_ + "no/such/dir/Structure.VZ4");
  EXPECT_FALSE(hard_->SaveConfig(Buf(b, "tree v2")));
  EXPECT_EQ(hard_->ConfigState(), kComErrorMedia);
  EXPECT_EQ(hard_->ConfigSize(), 0u);
  EXPECT_EQ(Disk(Param("Structure.VZ4")), "tree v1");
}

TEST_F(HardPcTest, ListFilesWritesCountedEntries) {
  TBuffer b;
  hard_->FileWrite("b.txt", Buf(b, "b"));
  hard_->FileWrite("A.txt", Buf(b, "a"));
  // A relative name may contain a directory. "profil" already exists because creating the host
  // made it.
  hard_->FileWrite("profil/deep.txt", Buf(b, "d"));
  const std::string p = dir_ + "param/";
  TBuffer list;
  hard_->ListFiles(p, &list, false, false, "");
  // The order ignores case, and without with_dirs the "profil/" entry is left out.
  EXPECT_EQ(Entries(list), (std::vector<std::string>{p + "A.txt", p + "b.txt"}));
  list.Clear();
  hard_->ListFiles(p, &list, true, true, "");
  EXPECT_EQ(Entries(list),
            (std::vector<std::string>{p + "A.txt", p + "b.txt", p + "profil/",
                                      p + "profil/deep.txt"}));
  list.Clear();
  // The filter ignores case too, and the search still goes down into "profil" although directories
  // are not listed.
  hard_->ListFiles(p, &list, false, true, "DEEP.TXT");
  EXPECT_EQ(Entries(list), (std::vector<std::string>{p + "profil/deep.txt"}));
}

TEST_F(HardPcTest, DirectoryOperations) {
  // An empty name must not be taken for the parameter directory, where other relative names are
  // looked up.
  EXPECT_FALSE(hard_->DirExists(""));
  EXPECT_TRUE(hard_->ForceDirs(dir_ + "x/y/z"));
  EXPECT_TRUE(hard_->DirExists(dir_ + "x/y/z/"));
  TBuffer b;
  hard_->FileWrite(dir_ + "x/y/f", Buf(b, "f"));
  // The tree still holds a file and an empty directory, so the removal has to work from the inside
  // out. A second call answers false because nothing is left to remove.
  EXPECT_TRUE(hard_->DeleteDirTree(dir_ + "x"));
  EXPECT_FALSE(hard_->DirExists(dir_ + "x"));
  EXPECT_FALSE(hard_->DeleteDirTree(dir_ + "x"));
}

TEST_F(HardPcTest, IniKeysAndTheSectionWalk) {
  hard_->IniWriteString("TEST", "Name", "value");
  hard_->IniWriteInt("TEST", "Port", 8080);
  hard_->IniWriteBool("TEST", "On", true);
  // Section and key are found without regard to case.
  EXPECT_EQ(hard_->IniReadString("test", "name", "d"), "value");
  EXPECT_EQ(hard_->IniReadInt("TEST", "Port", 0), 8080);
  EXPECT_EQ(hard_->IniReadInt("TEST", "Missing", -3), -3);
  EXPECT_TRUE(hard_->IniReadBool("TEST", "On", false));
  EXPECT_TRUE(hard_->IniReadBool("TEST", "Missing", true));
  // The 255-character limit applies to the default as well: 300 characters go in and 255 come out.
  EXPECT_EQ(hard_->IniReadString("TEST", "Missing", std::string(300, 'x')).size(), 255u);
  // Written at once.
  EXPECT_NE(Disk(Param("brixy-Data-PC.INI")).find("Port=8080"), std::string::npos);

  // With "On" deleted, the walk below has just two entries to give, in the order they were
  // written.
  EXPECT_TRUE(hard_->IniDeleteKey("TEST", "On"));
  std::string entry;
  hard_->IniSectionReset();
  ASSERT_TRUE(hard_->IniNextEntry("TEST", entry, 255));
  EXPECT_EQ(entry, "Name=value");
  // max_len cuts the entry, not the walk: "Port=8080" becomes the 6 characters "Port=8", and the
  // next call moves on instead of giving the rest.
  ASSERT_TRUE(hard_->IniNextEntry("TEST", entry, 6));
  EXPECT_EQ(entry, "Port=8");
  EXPECT_FALSE(hard_->IniNextEntry("TEST", entry, 255));
  EXPECT_FALSE(hard_->IniNextEntry("TEST", entry, 255)) << "over until the next reset";
  // The walk keeps its place between calls, so changing to another section needs a reset first.
  hard_->IniSectionReset();
  EXPECT_FALSE(hard_->IniNextEntry("EMPTY", entry, 255));
  hard_->IniSectionReset();
  EXPECT_TRUE(hard_->IniNextEntry("TEST", entry, 255));
}

TEST_F(HardPcTest, WindowPositions) {
  TWindowPos w{5, 6, 300, 400, false};
  // For a missing key the window's own text, "5|6|300|400|0", is the default, so this false is its
  // visible field and not an error.
  EXPECT_FALSE(hard_->LoadWindowPos(w, "Main"));
  EXPECT_EQ(w.Left, 5) << "a missing key changes nothing";
  EXPECT_EQ(w.Top, 6);
  hard_->HostIni().Write("WINDOW_POS", "Main", "10|20|999|999|1");
  EXPECT_TRUE(hard_->LoadWindowPos(w, "Main"));
  EXPECT_EQ(w.Left, 10);
  EXPECT_EQ(w.Top, 20);
  EXPECT_EQ(w.Width, 300) << "width and height are kept";
  hard_->HostIni().Write("WINDOW_POS", "Main", "99999|-99999|0|0|0");
  // 99999 is clamped to 32767 and -99999 to -32768; the answer is false because the last field is
  // 0.
  EXPECT_FALSE(hard_->LoadWindowPos(w, "Main"));
  EXPECT_EQ(w.Left, 32767);
  EXPECT_EQ(w.Top, -32768);
  hard_->SaveWindowPos(TWindowPos{1, -2, 3, 4, true}, "Main");
  EXPECT_EQ(hard_->HostIni().ReadOr("WINDOW_POS", "Main", ""), "1|-2|3|4|1");
}

TEST_F(HardPcTest, SerialDevicesComeFromTheComSection) {
  EXPECT_EQ(hard_->SerialDeviceName("COM1"), "/dev/ttyS0");
  // Port n is device n-1, so 12 gives ttyS11, and the prefix may be in either case. COM0 would
  // give -1 and therefore has no device.
  EXPECT_EQ(hard_->SerialDeviceName("com12"), "/dev/ttyS11");
  EXPECT_EQ(hard_->SerialDeviceName("COM0"), "");
  EXPECT_EQ(hard_->SerialDeviceName("COMx"), "");
  EXPECT_EQ(hard_->SerialDeviceName("PIPE1"), "");
  hard_->IniWriteString("COM", "COM1", "/dev/ttyUSB0");
  hard_->IniWriteString("COM", "PIPE1", "/tmp/pipe1");
  // An entry of the map replaces the default, and it too is found without regard to case.
  EXPECT_EQ(hard_->SerialDeviceName("Com1"), "/dev/ttyUSB0");
  EXPECT_EQ(hard_->SerialDeviceName("PIPE1"), "/tmp/pipe1");
}

// The ports offered to a serial network: the installer's map first, then
// the host's devices, a legacy port under its COM name unless the map sends
// that name elsewhere.
TEST_F(HardPcTest, SerialPortNamesAreTheMapThenTheHostDevices) {
  // The devices differ between machines, so the expected list is worked out from them; it also
  // holds on a host with none.
  const std::vector<std::string> devices = HostSerialDevices();
  const auto expected = [&](const std::vector<std::string>& mapped) {
    std::vector<std::string> out = mapped;
    for (const std::string& d : devices) {
      std::string name = d;
      if (d.starts_with("/dev/ttyS")) {
        // "/dev/ttyS" has 9 characters, so the number starts at offset 9: "/dev/ttyS0" becomes
        // COM1. If the map already has that name, the device keeps its path.
        const std::string com = "COM" + std::to_string(std::atoi(d.c_str() + 9) + 1);
        if (std::find(mapped.begin(), mapped.end(), com) == mapped.end()) name = com;
      }
      // A port name holds at most 15 characters; longer paths are left out, and so are names
      // already in the list.
      if (name.size() <= 15 && std::find(out.begin(), out.end(), name) == out.end())
        out.push_back(name);
    }
    return out;
  };
  for (const std::string& d : devices) {
    EXPECT_TRUE(d.starts_with("/dev/ttyS") || d.starts_with("/dev/ttyUSB") ||
                d.starts_with("/dev/ttyACM"))
        << d;
  }
  EXPECT_EQ(hard_->SerialPortNames(), expected({}));
  // COM9 is written before COM1 to show that the map keeps the INI file's order and is not sorted.
  hard_->IniWriteString("COM", "COM9", "/tmp/station-line-a");
  hard_->IniWriteString("COM", "COM1", "/dev/pts/7");
  EXPECT_EQ(hard_->SerialPortNames(), expected({"COM9", "COM1"}));
  // A legacy device whose name the map took is offered by its path.
  if (std::find(devices.begin(), devices.end(), "/dev/ttyS0") != devices.end()) {
    const std::vector<std::string> names = hard_->SerialPortNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "/dev/ttyS0"), names.end());
  }
}

TEST_F(HardPcTest, RestartClearsTheRunFlag) {
  // The flag is set first so that the 0 read below can come only from Restart.
  SetKernelRunning();
  hard_->Restart();
  EXPECT_EQ(KernelRunFlag(), 0);
}

TEST_F(HardPcTest, DebugLogLinesAndFile) {
  hard_->DebugLog("no", "log", 0);  // nothing without a started log
  hard_->DebugLogSave(true);
  EXPECT_TRUE(hard_->DebugLogFile().empty());
  hard_->DebugLogStart();
  hard_->DebugLog("first", "second", 0);
  hard_->DebugLog("with", "time", LocalDateTimeNow());
  hard_->DebugLogSave(true);
  const std::string file = hard_->DebugLogFile();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.rfind(hard_->GetParamDir(), 0), 0u);
  EXPECT_NE(file.find("_DebugMonitor.txt"), std::string::npos);
  const std::string text = Disk(file);
  // A time of 0 leaves the field before the first text empty, hence two tabs in a row.
  EXPECT_NE(text.find("\t\tfirst\tsecond\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\twith\ttime\r\n"), std::string::npos) << text;
  hard_->DebugLogSave(false);  // empties without writing
}

TEST(HardPcOutside, HostFilesShellAndDirectory) {
  char tmpl[] = "/tmp/brixy-hostfile-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string image = dir + "/brixy-Data-PC.Flash";
  ASSERT_TRUE(WriteHostFile(image, "0123456789", 10));
  char block[4];
  // size goes in as the room in the block and comes back as the number read. A longer file is cut
  // to 4 bytes and still counts as success, so size must be set again before the next call.
  uint32_t size = sizeof block;
  ASSERT_TRUE(ReadHostFile(image, block, size));
  EXPECT_EQ(std::string(block, size), "0123");
  size = sizeof block;
  EXPECT_FALSE(ReadHostFile(dir + "/missing", block, size));
  EXPECT_EQ(size, 0u);

  std::string previous;
  EXPECT_FALSE(HostChangeDir(std::string(255, 'a'), previous)) << "255 characters are refused";
  const std::string here = HostCurrentDir();
  ASSERT_TRUE(HostChangeDir(dir, previous));
  EXPECT_EQ(previous, here);
  // The same string is both the target and the place for the old directory, so the call must not
  // lose the one when it writes the other. Going back also takes the process out of the directory
  // deleted below.
  ASSERT_TRUE(HostChangeDir(previous, previous));

  // A program that cannot be found has to be reported as not started.
  EXPECT_FALSE(HostShellOpen("brixy-no-such-program", "x", ""));
  HostDeleteDirTree(dir);
}

}  // namespace
