// The station program from the outside: started in a directory of its own,
// stopped by signals, its flash image read afterwards.
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/host/host_files.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "tests/system/station/station_process.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

TEST(StationProgram, StartsListensOnItsOwnPortsAndStopsWithASaveOnSigterm) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Station_A"));
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    const std::string out = station.Output();
    EXPECT_NE(out.find("brixy-Data-PC v10.2.3 14/09/2023"), std::string::npos) << out;
    EXPECT_NE(out.find("station directory: " + dir.Dir() + "/"), std::string::npos) << out;
    // Only the ports its settings give: none of the standard ones.
    EXPECT_EQ(ListeningPorts(station.Pid()), dir.Ports());
    // The text console answers on the TELNET port.
    const std::string console = ReadFromPort(dir.TelnetPort(), "Login: ");
    EXPECT_NE(console.find("MONITOR v3.1.1"), std::string::npos) << console;
    EXPECT_NE(console.find("Login: "), std::string::npos) << console;
    EXPECT_EQ(station.Stop(), 0) << Describe(station);
  }
  THostFileStat stat;
  ASSERT_TRUE(HostStat(dir.ImagePath(), stat));
  EXPECT_EQ(stat.Size, kImageBytes);
  EXPECT_TRUE(HostFileExists(dir.ParamDir() + "brixy-Data-PC.INI"));
  EXPECT_TRUE(HostDirExists(dir.ParamDir() + "profil"));
  const std::set<std::string> files = dir.StoredFiles();
  EXPECT_EQ(files.count("Config.ini"), 1u);
  EXPECT_EQ(files.count("Structure.VZ4"), 1u);
  TStructureMap tree;
  ASSERT_TRUE(dir.ReadStructure(tree));
  for (const char* path : {":Net", ":System", ":WEB", ":brix", ":Net.LAN.HTTP", ":brix.JRNL"}) {
    EXPECT_EQ(tree.count(path), 1u) << path;
  }
  EXPECT_EQ(tree[":Net.LAN.HTTP.HotePort"].Value, std::to_string(dir.HttpPort()));
}

TEST(StationProgram, ASecondStartLoadsTheSameTree) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Station_B"));
  TStructureMap first;
  TStructureMap second;
  for (TStructureMap* saved : {&first, &second}) {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    ASSERT_EQ(station.Stop(), 0) << Describe(station);
    ASSERT_TRUE(dir.ReadStructure(*saved));
  }
  ASSERT_GT(first.size(), 100u);
  // Every node of the first file is in the second under the same id and
  // with the same value; the clock, the pass statistics and the next id to
  // give move on by themselves.
  auto moves_on = [](const std::string& path) {
    return path == ":Net.NextID" || path == ":System.Clock" || path == ":System.Clock.UTC" ||
           path.rfind(":System.Exec.", 0) == 0;
  };
  for (const auto& [path, entry] : first) {
    auto it = second.find(path);
    ASSERT_NE(it, second.end()) << path;
    EXPECT_EQ(it->second.NodId, entry.NodId) << path;
    EXPECT_EQ(it->second.ClassId, entry.ClassId) << path;
    if (!moves_on(path)) {
      EXPECT_EQ(it->second.Value, entry.Value) << path;
    }
  }
  EXPECT_EQ(second[":System.Identity"].Value, "Station_B");
}

TEST(StationProgram, AKillDuringASaveLeavesAStructureFileThatLoads) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Station_C"));
  {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    ASSERT_EQ(station.Stop(), 0) << Describe(station);
  }
  TStructureMap good;
  ASSERT_TRUE(dir.ReadStructure(good));
  // Killed at several points of a save: before the structure file is
  // queued, while the store writes it, while the image is written.
  for (int delay_ms : {0, 5, 20, 60, 150, 400, 1000}) {
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << "after a kill at " << delay_ms << " ms\n" << Describe(station);
    station.Signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    station.Signal(SIGKILL);
    station.Wait();
    TStructureMap tree;
    std::string which;
    ASSERT_TRUE(dir.ReadStructure(tree, &which)) << "killed " << delay_ms << " ms into a save";
    EXPECT_EQ(tree.size(), good.size()) << which;
    EXPECT_EQ(tree[":System.Identity"].Value, "Station_C");
  }
  // And the station starts on it.
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  EXPECT_EQ(station.Stop(), 0) << Describe(station);
}

TEST(StationProgram, ARestartFromTheConsoleRebuildsTheTreeInTheSameProcess) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Station_D"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  {
    TPortClient console(dir.TelnetPort());
    ASSERT_TRUE(console.LogIn(".")) << console.Got();
    console.Send("NOD :System.Exec.Reset 1\r");
    ASSERT_TRUE(console.ReadUntil("Write OK!")) << console.Got();
    // The tree, the LAN and this session with it are freed...
    EXPECT_TRUE(console.WaitEnd(60s)) << console.Got();
  }
  // ...and built again by the same process, which listens again.
  ASSERT_TRUE(station.WaitReady()) << Describe(station);
  EXPECT_TRUE(station.Running());
  TPortClient again(dir.TelnetPort());
  EXPECT_TRUE(again.ReadUntil("Login: ")) << again.Got();
  EXPECT_EQ(station.Stop(), 0) << Describe(station);
}

TEST(StationProgram, UnknownArgumentsAreRefused) {
  TStationDir dir;
  TStationProcess station(dir, {"--bogus"});
  EXPECT_EQ(station.Wait(), 2);
  EXPECT_NE(station.Errors().find("unknown argument --bogus"), std::string::npos);
}

// The station's own serial network "COM1" switched on by a line of
// Config.ini: it opens the device the host INI file's section "COM" gives
// for COM1 (here one side of a socat pty pair). "COM1" exists only in
// serial mode ("COM1Std"); otherwise the hardware node's serial child is
// the field-bus master "KelBUS", which holds the same device at 96000 baud,
// and a line for ":Net.COM1" finds nothing.
TEST(StationProgram, Com1ComesOnOnTheDeviceOfTheHostIniFile) {
  struct Case {
    bool serial_mode;
    bool opens;
  } cases[] = {{true, true}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial_mode ? "COM1Std=1" : "no COM1Std");
    TPtyPair pair;
    ASSERT_TRUE(pair.Start()) << pair.Failure();
    char device[PATH_MAX];
    ASSERT_NE(realpath(pair.A().c_str(), device), nullptr);
    TStationDir dir;
    if (c.serial_mode) dir.AddConfigLine("USER.:Net.COM1Std=1");
    dir.AddConfigLine("USER.:Net.COM1=1");
    ASSERT_TRUE(dir.WriteConfig("Station_COM"));
    HostForceDirs(dir.ParamDir());
    {
      std::ofstream ini(dir.ParamDir() + "brixy-Data-PC.INI");
      ini << "[COM]\nCOM1=" << pair.A() << "\n";
    }
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    // Bounded wait until the process holds the device open.
    const auto holds_device = [&] {
      std::vector<THostDirEntry> fds;
      const std::string fd_dir = "/proc/" + std::to_string(station.Pid()) + "/fd";
      HostListDir(fd_dir, fds);
      for (const THostDirEntry& e : fds) {
        char target[PATH_MAX] = {};
        const ssize_t n = readlink((fd_dir + "/" + e.Name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)) == device) return true;
      }
      return false;
    };
    bool open = false;
    for (int i = 0; i < (c.opens ? 600 : 60) && !open; ++i) {
      open = holds_device();
      if (!open) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(open, c.opens) << Describe(station);
    EXPECT_EQ(station.Stop(), 0) << Describe(station);
  }
}

}  // namespace
