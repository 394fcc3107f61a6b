// The station's desktop windows under Xvfb: the real program on a display of
// its own shows its main window; a double-click on the version label opens
// the traffic monitor; with "TCP only" and "Save" pressed, a TCP connection
// to the TELNET port shows as LAN trace lines and reaches "MONITOR.Txt" in
// the flash store; a stop signal asks the close questions in boxes, which
// are answered with the keyboard. Screenshots go to the build directory's
// artifacts/desktop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/system/station/station_process.h"

#ifndef BRIXY_DESKTOP_ARTIFACTS
#error "BRIXY_DESKTOP_ARTIFACTS names the screenshot folder"
#endif

namespace {

using namespace station_system;
using namespace std::chrono_literals;

bool HaveProgram(const std::string& name) {
  int status = 0;
  Shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The visible windows whose name matches the pattern, waited for.
std::vector<std::string> FindWindows(const std::string& pattern, size_t at_least = 1,
                                     std::chrono::seconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::string> ids;
    const std::string out = Shell("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null");
    size_t start = 0;
    while (start < out.size()) {
      const size_t nl = out.find('\n', start);
      const std::string id = out.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!id.empty()) ids.push_back(id);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    if (ids.size() >= at_least || std::chrono::steady_clock::now() >= end) return ids;
    std::this_thread::sleep_for(100ms);
  }
}

// A box titled with the product name other than the windows known.
std::string AnotherBox(const std::vector<std::string>& known, std::chrono::seconds limit = 15s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const std::string& id : FindWindows("^brixy-Data-PC$", 1, 0s)) {
      if (std::find(known.begin(), known.end(), id) == known.end()) return id;
    }
    if (std::chrono::steady_clock::now() >= end) return {};
    std::this_thread::sleep_for(100ms);
  }
}

// Waits until the window is no longer visible.
bool WaitGone(const std::string& window, std::chrono::seconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const std::string state = Shell("xwininfo -id " + window + " 2>/dev/null", &status);
    if (status != 0 || state.find("IsViewable") == std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// Types a key into a box until the box goes away (a key sent before the
// toolkit took the new window in would be lost).
bool Answer(const std::string& box, const std::string& key) {
  for (int i = 0; i < 10; ++i) {
    Shell("xdotool windowfocus --sync " + box + " key " + key + " 2>/dev/null");
    if (WaitGone(box, 1s)) return true;
  }
  return false;
}

// A screenshot of one window, kept as an artifact; its path.
std::string Screenshot(const std::string& window, const std::string& name) {
  Shell(std::string("mkdir -p ") + BRIXY_DESKTOP_ARTIFACTS);
  // A window just mapped is drawn on the toolkit's next pass.
  std::this_thread::sleep_for(300ms);
  const std::string path = std::string(BRIXY_DESKTOP_ARTIFACTS) + "/" + name + ".png";
  if (HaveProgram("import")) {
    Shell("import -window " + window + " " + path + " 2>/dev/null");
  } else {
    Shell("xwd -id " + window + " -out " + path + ".xwd 2>/dev/null");
  }
  return path;
}

// The number of colours of an image (0 when it cannot be read).
int ColourCount(const std::string& path) {
  if (!HaveProgram("identify")) return -1;
  return atoi(Shell("identify -format %k " + path + " 2>/dev/null").c_str());
}

// Xvfb on a display it picks itself.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (fds[1] != 3) {
        dup2(fds[1], 3);
        close(fds[1]);
      }
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 200) <= 0) continue;
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') != std::string::npos) display_ = ":" + Trim(number);
  }
  ~TXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(DesktopSystem, MainWindowMonitorAndCloseQuestions) {
  if (!BRIXY_DESKTOP_BUILT) GTEST_SKIP() << "the station was built without FLTK: no desktop windows";
  for (const char* program : {"Xvfb", "xdotool", "nc"}) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
  }
  // Only this run's screenshots are left.
  Shell(std::string("rm -f ") + BRIXY_DESKTOP_ARTIFACTS + "/*.png");
  TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);

  TStationDir dir;
  // The LAN traces its links, so the monitor has lines to show.
  const std::string config = dir.ConfigText("Desktop") + "USER.:Net.LAN.Monitor=1\r";
  bool written = false;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer buffer;
    buffer.AppendStr(config);
    written = store.WriteFile("Config.ini", &buffer) && store.DrainAgents();
  });
  ASSERT_TRUE(written);

  TStationProcess station(dir, {}, true);
  ASSERT_TRUE(station.WaitReady()) << station.Output() << station.Errors();
  EXPECT_NE(station.Output().find("desktop:           " + xvfb.Display()), std::string::npos)
      << station.Output();

  // The main window, titled with the product name, with its labels drawn.
  const std::vector<std::string> mains = FindWindows("^brixy-Data-PC$");
  ASSERT_EQ(mains.size(), 1u) << "no main window on " << xvfb.Display();
  const std::string main_window = mains[0];
  const std::string info = Shell("xwininfo -id " + main_window);
  EXPECT_NE(info.find("Width: 380"), std::string::npos) << info;
  EXPECT_NE(info.find("IsViewable"), std::string::npos) << info;
  const std::string main_shot = Screenshot(main_window, "main_window");
  EXPECT_GT(ColourCount(main_shot), 2) << main_shot;

  // A double-click on the version label opens the traffic monitor.
  std::vector<std::string> monitors;
  for (int i = 0; i < 5 && monitors.empty(); ++i) {
    Shell("xdotool mousemove --window " + main_window + " 200 55 click --repeat 2 --delay 60 1");
    monitors = FindWindows("^Monitor$", 1, 3s);
  }
  ASSERT_EQ(monitors.size(), 1u) << "the monitor window did not open";
  const std::string monitor = monitors[0];
  // "Save Monitor" and "TCP Monitor" on: the LAN's lines show and are logged.
  std::this_thread::sleep_for(300ms);
  Shell("xdotool mousemove --window " + monitor + " 106 15 click 1");
  Shell("xdotool mousemove --window " + monitor + " 274 15 click 1");

  int status = 0;
  Shell("printf 'HELP\\r' | timeout 5 nc -w 1 127.0.0.1 " + std::to_string(dir.TelnetPort()) +
          " >/dev/null 2>&1",
      &status);
  // The list is drawn on a later tick; the screenshot shows it.
  std::this_thread::sleep_for(500ms);
  const std::string monitor_shot = Screenshot(monitor, "monitor_window");
  EXPECT_GT(ColourCount(monitor_shot), 2) << monitor_shot;

  // A stop signal asks in a box ("on line: continue?" while the TELNET
  // session lingers, else "really quit?"); Enter takes the default, No, and
  // the station keeps running.
  station.Signal(SIGTERM);
  const std::string box = AnotherBox({main_window});
  ASSERT_FALSE(box.empty()) << "no question box";
  Screenshot(box, "quit_question");
  ASSERT_TRUE(Answer(box, "Return"));
  EXPECT_TRUE(AnotherBox({main_window, box}, 1s).empty()) << "a box stayed";
  EXPECT_TRUE(station.Running());
  // The ticks went on while the box was open, and still do.
  EXPECT_NE(ReadFromPort(dir.TelnetPort(), "Login:", 10s).find("Login:"), std::string::npos);

  // Again: Y to every box (continue, quit, save changes) ends the station
  // once the flash store has written.
  station.Signal(SIGTERM);
  std::vector<std::string> answered = {main_window};
  for (int i = 0; i < 4 && station.Running(); ++i) {
    const std::string next = AnotherBox(answered, 5s);
    if (next.empty()) break;
    Screenshot(next, "close_question_" + std::to_string(i + 1));
    ASSERT_TRUE(Answer(next, "y"));
    answered.push_back(next);
  }
  EXPECT_GE(answered.size(), 3u) << "the quit and save questions were not both asked";
  EXPECT_EQ(station.Wait(60s), 0) << station.Errors();

  // The main window's place went to the window INI file.
  std::string ini;
  HostReadFileText(dir.ParamDir() + "brixy-Data-PC.INI", ini, 1 << 16);
  EXPECT_NE(ini.find("|380|110|1"), std::string::npos) << ini;

  // The traffic log in the flash store holds the LAN's lines.
  std::string log;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer file;
    if (store.ReadFile("MONITOR.Txt", &file)) log = std::string(file.View());
  });
  EXPECT_NE(log.find("\t(LAN:"), std::string::npos) << log;
  EXPECT_TRUE(log.find("Rx> \t") != std::string::npos || log.find("<Tx \t") != std::string::npos)
      << log;
  // The structure file was saved on the way out.
  TStructureMap tree;
  EXPECT_TRUE(dir.ReadStructure(tree));
}

}  // namespace
