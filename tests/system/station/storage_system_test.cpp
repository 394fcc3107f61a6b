// The station's storage from outside, with the real program and curl: a
// Config.ini uploaded through the file manager is what the next start
// applies; "Save" says Ok only once a kill can no longer lose the change;
// an image file that cannot be saved is reported, retried, and makes the
// stop's exit status non-zero; an upload past the store's room is refused
// and the listing survives a restart; two programs never share a directory;
// a read-only directory is said to be one; an INI save cut by a kill leaves
// no temporary file behind the next start.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "kernel/host/host_files.h"
#include "tests/system/station/station_process.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

std::string Match(const std::string& text, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Unescape(const std::string& text) { return Replaced(text, "&amp;", "&"); }
std::string Plain(const std::string& page) { return Replaced(page, "&nbsp;", " "); }

// A page from its body on, for failure messages.
std::string BodyOf(const std::string& page) {
  const size_t body = page.find("<BODY");
  return page.substr(body == std::string::npos ? 0 : body, 4000);
}

// The file manager's error line.
std::string ErrorLine(const std::string& page) {
  return Match(page, "<p class=\"FDError\">([^<]*)</p>");
}

// A browser's session on the station's web pages, spoken with curl.
class TWebSession {
 public:
  // The session's key travels in a cookie, kept in a jar as a browser keeps
  // it.
  explicit TWebSession(const TStationDir& dir)
      : base_("http://127.0.0.1:" + std::to_string(dir.HttpPort())),
        jar_(dir.Dir() + "/cookies") {}

  bool LogIn() {
    const std::string page =
        Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' '" + base_ + "/System/Session-1'");
    prefix_ = Match(page, "(/VSID[0-9]{10})");
    return !prefix_.empty();
  }
  // The page, its hard blanks as blanks.
  std::string Get(const std::string& path) { return Plain(Curl("'" + Url(path) + "'")); }
  // A form posted with the session's token of the page at that path.
  std::string Post(const std::string& path, const std::string& fields) {
    const std::string token = Token(Get(path));
    return Plain(Curl("-d 'VTOK=" + token + "&" + fields + "' '" + Url(path) + "'"));
  }
  std::string Url(const std::string& path) const { return base_ + prefix_ + path; }
  static std::string Token(const std::string& page) {
    return Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  }
  // Chooses a file in the file manager's upload form and sends it, as the
  // browser does (multipart, the session's token, the form's button); the
  // page that answers.
  std::string Upload(const std::string& local, const std::string& name) {
    const std::string page = Get("/Net/FlashDisk-1");
    const std::string form = page.substr(std::min(page.find("name=\"upform\""), page.size()));
    const std::string action = Unescape(Match(form, "action=\"([^\"]+)\""));
    const std::string token = Token(form);
    const std::string button = Match(form, "(BP_[0-9]+)");
    if (action.empty() || token.empty() || button.empty()) return "no upload form:\n" + page;
    return Plain(Curl("-F VTOK=" + token + " -F 'UpLoad=@" + local + ";filename=" + name +
                      "' -F " + button + "=1 '" + base_ + action + "'"));
  }
  // The names of the uploaded files the file manager lists ("big..."), in
  // order.
  std::vector<std::string> Listed() {
    const std::string page = Get("/Net/FlashDisk-1");
    std::vector<std::string> names;
    static const std::regex cell("class=\"FDName\"[^>]*>([^<]*)<");
    for (std::sregex_iterator it(page.begin(), page.end(), cell), end; it != end; ++it) {
      if ((*it)[1].str().rfind("big", 0) == 0) names.push_back((*it)[1]);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string Curl(const std::string& args) const {
    return Shell("curl -s --max-time 60 -b '" + jar_ + "' -c '" + jar_ + "' " + args);
  }

  std::string base_;
  std::string jar_;
  std::string prefix_;
};

bool WriteLocal(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

// Waits until f() holds (true) or the time is up.
template <class F>
bool WaitFor(F&& f, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!f()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// The Save row of the System page's maintenance tab says Ok.
bool SaysSaved(const std::string& page) { return page.find("(Ok)") != std::string::npos; }

TEST(StationStorage, AConfigIniUploadedThroughTheFileManagerIsWhatTheNextStartApplies) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Before_Upload"));
  const std::string uploaded = dir.ConfigText("After_Upload") + "SYSTEM.LABEL=Uploaded label\r";
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    TWebSession web(dir);
    ASSERT_TRUE(web.LogIn());
    const std::string local = dir.Dir() + "/Config.ini";
    ASSERT_TRUE(WriteLocal(local, uploaded));
    const std::string answer = web.Upload(local, "Config.ini");
    EXPECT_EQ(answer.find("FDError"), std::string::npos) << BodyOf(answer);
    ASSERT_EQ(station.Stop(), 0) << Describe(station);
  }
  // The stop kept the upload as it was sent.
  std::string stored;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer b;
    if (store.ReadFile("Config.ini", &b)) stored.assign(b.View());
  });
  EXPECT_EQ(stored, uploaded);
  // And the next start applied it.
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    ASSERT_EQ(station.Stop(), 0) << Describe(station);
  }
  TStructureMap tree;
  ASSERT_TRUE(dir.ReadStructure(tree));
  EXPECT_EQ(tree[":System.Identity"].Value, "After_Upload");
}

TEST(StationStorage, SaveSaysOkOnlyOnceAKillCanNoLongerLoseTheChange) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Saved_0"));
  for (int round = 1; round <= 3; ++round) {
    const std::string identity = "Saved_" + std::to_string(round);
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    TWebSession web(dir);
    ASSERT_TRUE(web.LogIn());
    // The general tab, as the browser posts it.
    web.Post("/System", ":System.Identity=" + identity);
    // "Save the settings": the answer says it is saving...
    const std::string page = web.Post("/System-4", "BP_25=1");
    EXPECT_FALSE(SaysSaved(page)) << BodyOf(page);
    EXPECT_NE(page.find("Busy"), std::string::npos) << BodyOf(page);
    // ...until it says Ok; killed at once then, the change is there.
    ASSERT_TRUE(WaitFor([&] { return SaysSaved(web.Get("/System-4")); }, 120s))
        << BodyOf(web.Get("/System-4"));
    station.Signal(SIGKILL);
    station.Wait();
    TStructureMap tree;
    ASSERT_TRUE(dir.ReadStructure(tree)) << "round " << round;
    EXPECT_EQ(tree[":System.Identity"].Value, identity) << "round " << round;
  }
}

// The station's parameter directory on a small file system of its own,
// where the machine allows mounting one. A save writes a new image file
// beside the old one and keeps the old one's blocks for the next save; with
// that copy gone and the rest of the disk taken, a save finds no room.
class TSmallDisk {
 public:
  TSmallDisk(const TStationDir& dir, const char* size) : param_(dir.ParamDir()) {
    HostForceDirs(param_);
    mounted_ = mount("tmpfs", param_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted_) umount2(param_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Takes every free byte, the kept copy of the image first.
  bool Fill() {
    HostDeleteFile(param_ + "brixy-Data-PC.Flash.old");
    Shell("dd if=/dev/zero of='" + Filler() + "' bs=1M 2>/dev/null; sync");
    THostFileStat stat;
    return HostStat(Filler(), stat) && stat.Size > 0;
  }
  void Free() { HostDeleteFile(Filler()); }

 private:
  std::string Filler() const { return param_ + "filler"; }

  std::string param_;
  bool mounted_ = false;
};

TEST(StationStorage, AnImageThatCannotBeSavedIsReportedRetriedAndFailsTheStop) {
  TStationDir dir;
  // Room for the image file and the copy a save writes beside it.
  TSmallDisk disk(dir, "200m");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "this machine does not allow mounting a small tmpfs (needs root or "
                    "CAP_SYS_ADMIN): the failing-disk case is not run here";
  }
  ASSERT_TRUE(dir.WriteConfig("Disk_Test"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  TWebSession web(dir);
  ASSERT_TRUE(web.LogIn());
  auto save = [&web] { return web.Post("/System-4", "BP_25=1"); };
  save();
  ASSERT_TRUE(WaitFor([&] { return SaysSaved(web.Get("/System-4")); }, 60s));

  // The disk fills up: the save of the change fails and says so while the
  // station runs, on standard error, on the System page and on the console.
  ASSERT_TRUE(disk.Fill());
  save();
  ASSERT_TRUE(WaitFor([&] { return station.Errors().find("could not be saved") != std::string::npos; },
                      60s))
      << Describe(station);
  EXPECT_NE(station.Errors().find("no space left on device"), std::string::npos)
      << station.Errors();
  std::string page = web.Get("/System-4");
  EXPECT_NE(page.find("no space left on device"), std::string::npos) << BodyOf(page);
  EXPECT_NE(page.find("(Error Media)"), std::string::npos);
  EXPECT_FALSE(SaysSaved(page));
  {
    TPortClient console(dir.TelnetPort());
    ASSERT_TRUE(console.LogIn(".")) << console.Got();
    console.Send("D INFO\r");
    EXPECT_TRUE(console.ReadUntil("Save Error")) << console.Got();
  }
  // The journal has it.
  EXPECT_TRUE(WaitFor([&] {
    return web.Get("/brix/JRNL").find("Flash image not saved") != std::string::npos;
  }, 30s)) << BodyOf(web.Get("/brix/JRNL"));

  // Room again: the next try saves, and the page says Ok.
  disk.Free();
  EXPECT_TRUE(WaitFor([&] { return station.Errors().find("saved again") != std::string::npos; },
                      60s))
      << Describe(station);
  EXPECT_TRUE(WaitFor([&] { return SaysSaved(web.Get("/System-4")); }, 60s));
  EXPECT_TRUE(WaitFor([&] {
    return web.Get("/brix/JRNL").find("Flash image saved again") != std::string::npos;
  }, 30s));
  // Told once per failing run, however often the save was tried.
  const std::string errors = station.Errors();
  EXPECT_EQ(errors.find("could not be saved"), errors.rfind("could not be saved")) << errors;

  // Full once more when the station stops: the stop says the save failed.
  ASSERT_TRUE(disk.Fill());
  EXPECT_EQ(station.Stop(), 3) << Describe(station);
  EXPECT_NE(station.Errors().find("the last save failed"), std::string::npos) << station.Errors();
  disk.Free();
}

TEST(StationStorage, AnUploadPastTheStoresRoomIsRefusedAndTheListingSurvivesARestart) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Room_Test"));
  const std::string local = dir.Dir() + "/big.bin";
  ASSERT_TRUE(WriteLocal(local, std::string(7 * 1024 * 1024, 'x')));
  std::vector<std::string> accepted;
  std::vector<std::string> listed;
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    TWebSession web(dir);
    ASSERT_TRUE(web.LogIn());
    int refused = 0;
    for (int i = 1; i <= 11; ++i) {
      const std::string name = "big" + std::to_string(i) + ".bin";
      const std::string answer = web.Upload(local, name);
      if (answer.find("FDError") == std::string::npos) {
        accepted.push_back(name);
        continue;
      }
      ++refused;
      // Refused, naming the file, its size and the room left (the page's
      // language is the station's).
      const std::string line = ErrorLine(answer);
      EXPECT_NE(line.find(": &quot;" + name + "&quot; 7 168 Ko / "), std::string::npos) << line;
    }
    EXPECT_GE(refused, 2);
    EXPECT_GE(accepted.size(), 7u);
    listed = web.Listed();
    for (const std::string& name : accepted) {
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
    ASSERT_EQ(station.Stop(), 0) << Describe(station);
  }
  // What the file manager listed is what the store holds after the stop,
  // and what it lists again after a start.
  const std::set<std::string> stored = dir.StoredFiles();
  for (const std::string& name : listed) EXPECT_EQ(stored.count(name), 1u) << name;
  for (int i = 1; i <= 11; ++i) {
    const std::string name = "big" + std::to_string(i) + ".bin";
    const bool was_accepted = std::find(accepted.begin(), accepted.end(), name) != accepted.end();
    EXPECT_EQ(stored.count(name), was_accepted ? 1u : 0u) << name;
  }
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  TWebSession web(dir);
  ASSERT_TRUE(web.LogIn());
  EXPECT_EQ(web.Listed(), listed);
  EXPECT_EQ(station.Stop(), 0) << Describe(station);
}

TEST(StationStorage, ASecondProgramOnTheSameDirectoryRefusesToStart) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Lock_Test"));
  TStationProcess first(dir);
  ASSERT_TRUE(first.WaitReady()) << Describe(first);
  {
    TStationProcess second(dir);
    EXPECT_EQ(second.Wait(), 1) << Describe(second);
    EXPECT_NE(second.Errors().find("is in use by another brixy-data-pc (process " +
                                   std::to_string(first.Pid()) + ")"),
              std::string::npos)
        << second.Errors();
  }
  EXPECT_TRUE(first.Running());
  // A killed program leaves no lock behind.
  first.Kill();
  TStationProcess third(dir);
  ASSERT_TRUE(third.WaitReady()) << Describe(third);
  EXPECT_EQ(third.Stop(), 0) << Describe(third);
}

// A station directory on a read-only file system, empty or with an empty
// param/: the program stops at once and says the directory is read-only.
TEST(StationStorage, AReadOnlyDirectoryIsSaidToBeReadOnly) {
  TStationDir dir;
  const std::string ro = dir.Dir() + "/readonly";
  for (const bool with_param : {false, true}) {
    SCOPED_TRACE(with_param ? "an empty param/" : "empty");
    ASSERT_TRUE(HostForceDirs(ro));
    if (mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "this machine does not allow mounting a small tmpfs (needs root or "
                      "CAP_SYS_ADMIN): the read-only case is not run here";
    }
    if (with_param) HostForceDirs(ro + "/param");
    const bool read_only =
        mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
    int status = 0;
    const std::string said =
        read_only ? Shell("timeout 60 " + std::string(BRIXY_STATION_PROGRAM) + " --dir '" + ro +
                          "' </dev/null 2>&1", &status)
                  : std::string();
    umount2(ro.c_str(), MNT_DETACH);
    ASSERT_TRUE(read_only);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("brixy-data-pc: the station directory " + ro +
                        "/ is read-only (" + (with_param ? "open" : "mkdir") +
                        ": read-only file system)"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("web interface"), std::string::npos) << said;
  }
}

// What a kill in the middle of an INI save leaves (the temporary file the
// save writes before its rename) is gone at the next start; other files
// whose names only look alike stay.
TEST(StationStorage, AnIniSaveCutByAKillLeavesNoTemporaryBehind) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Ini_Test"));
  const std::string left = dir.ParamDir() + "brixy-Data-PC.INI.tmp4194303.2";
  const std::string kept = dir.ParamDir() + "notes.tmp";
  ASSERT_TRUE(HostWriteFileAtomic(left, "[COM]\r\n", 7));
  ASSERT_TRUE(HostWriteFileAtomic(kept, "x", 1));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  EXPECT_FALSE(HostFileExists(left));
  EXPECT_TRUE(HostFileExists(kept));
  EXPECT_EQ(station.Stop(), 0) << Describe(station);
  std::vector<THostDirEntry> entries;
  ASSERT_TRUE(HostListDir(dir.ParamDir(), entries));
  for (const THostDirEntry& e : entries) {
    EXPECT_EQ(e.Name.find(".INI.tmp"), std::string::npos) << e.Name;
  }
}

}  // namespace
