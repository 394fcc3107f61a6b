// The station's desktop windows under Xvfb: the real program on a display of
// its own shows its main window; a double-click on the version label opens
// the traffic monitor; with "TCP only" and "Save" pressed, a TCP connection
// to the TELNET port shows as LAN trace lines and reaches "MONITOR.Txt" in
// the flash store; a stop signal asks the close questions in boxes, which
// are answered with the keyboard. Ctrl+P prints the main window to the
// PostScript file typed in the name box; the logo's double-click opens the
// web interface through xdg-open (a stub first on PATH); the window
// manager's close request asks the close questions. Screenshots go to the
// build directory's artifacts/desktop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "links/core/connexion.h"
#include "tests/system/desktop/window_close_request.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"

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

// A box titled with the product name other than the windows known; none
// once the station, when given, has ended (no box can come then).
std::string AnotherBox(const std::vector<std::string>& known, std::chrono::seconds limit = 15s,
                       TStationProcess* station = nullptr) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const std::string& id : FindWindows("^brixy-Data-PC$", 1, 0s)) {
      if (std::find(known.begin(), known.end(), id) == known.end()) return id;
    }
    if (std::chrono::steady_clock::now() >= end) return {};
    if (station != nullptr && station->Wait(0s) != -1) return {};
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

// Waits for a file whose whole content is written (it ends with the text).
std::string WaitFileEndingWith(const std::string& path, const std::string& end,
                               std::chrono::seconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::string text;
  for (;;) {
    text.clear();
    HostReadFileText(path, text, 1 << 24);
    if ((text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0) ||
        std::chrono::steady_clock::now() >= until) {
      return text;
    }
    std::this_thread::sleep_for(100ms);
  }
}

// The texts a PostScript file shows: the toolkit writes each one as
// ASCII85 of UTF-16BE between "<~" and "~>" (ASCII only kept here).
std::vector<std::string> PostScriptTexts(const std::string& ps) {
  std::vector<std::string> texts;
  size_t at = 0;
  while ((at = ps.find("<~", at)) != std::string::npos) {
    const size_t end = ps.find("~>", at);
    if (end == std::string::npos) break;
    std::string bytes;
    uint32_t group = 0;
    int count = 0;
    for (size_t i = at + 2; i < end; ++i) {
      const char c = ps[i];
      if (c == 'z' && count == 0) {
        bytes.append(4, '\0');
        continue;
      }
      if (c < '!' || c > 'u') continue;
      group = group * 85 + uint32_t(c - '!');
      if (++count == 5) {
        for (int k = 3; k >= 0; --k) bytes += char((group >> (8 * k)) & 0xFF);
        group = 0;
        count = 0;
      }
    }
    if (count > 1) {
      for (int k = count; k < 5; ++k) group = group * 85 + 84;
      for (int k = 3; k > 3 - (count - 1); --k) bytes += char((group >> (8 * k)) & 0xFF);
    }
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == 0 && static_cast<unsigned char>(bytes[i + 1]) < 0x80) text += bytes[i + 1];
    }
    texts.push_back(text);
    at = end + 2;
  }
  return texts;
}

// Ctrl+P in the window: the box asking for the file name (titled with the
// print job's title), found by its title; empty when none came.
std::string OpenPrintBox(const std::string& window, const std::string& title_pattern) {
  for (int i = 0; i < 5; ++i) {
    Shell("xdotool windowfocus --sync " + window + " key ctrl+p 2>/dev/null");
    const std::vector<std::string> boxes = FindWindows(title_pattern, 1, 3s);
    if (!boxes.empty()) return boxes[0];
  }
  return {};
}

// Types a path over the name the box suggests, then Enter.
bool AnswerPrintBox(const std::string& box, const std::string& path) {
  // A key sent before the toolkit took the new window in would be lost.
  std::this_thread::sleep_for(300ms);
  Shell("xdotool windowfocus --sync " + box + " type --delay 5 '" + path + "'");
  return Answer(box, "Return");
}

// The monitor's log as the flash store holds it.
std::string MonitorLog(const TStationDir& dir) {
  std::string text;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer file;
    if (store.ReadFile("MONITOR.Txt", &file)) text = std::string(file.View());
  });
  return text;
}

// Opens the traffic monitor by a double-click on the main window's version
// label and turns "Save Monitor" and "TCP Monitor" on; its window, empty
// (with the failure added) when it did not open or its lines never reached
// MONITOR.Txt.
std::string OpenSavingMonitor(const TStationDir& dir, const std::string& main_window) {
  std::vector<std::string> monitors;
  for (int i = 0; i < 5 && monitors.empty(); ++i) {
    Shell("xdotool mousemove --window " + main_window + " 200 55 click --repeat 2 --delay 60 1");
    monitors = FindWindows("^Monitor$", 1, 3s);
  }
  if (monitors.size() != 1) {
    ADD_FAILURE() << "the monitor window did not open";
    return {};
  }
  const std::string monitor = monitors[0];
  std::this_thread::sleep_for(300ms);
  Shell("xdotool mousemove --window " + monitor + " 106 15 click 1");
  Shell("xdotool mousemove --window " + monitor + " 274 15 click 1");
  // The clicks take effect on one of the station's later ticks: TELNET
  // traffic until its lines reach the log, so that both toggles are known
  // to be on before any secret is sent.
  for (int i = 0; i < 20; ++i) {
    Shell("printf 'HELP\\r' | timeout 5 nc -w 1 127.0.0.1 " + std::to_string(dir.TelnetPort()) +
          " >/dev/null 2>&1");
    if (MonitorLog(dir).find("\t(LAN:") != std::string::npos) return monitor;
  }
  ADD_FAILURE() << "the monitor's lines never reached MONITOR.Txt";
  return {};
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

  // A double-click on the version label opens the traffic monitor, which
  // logs the LAN's lines.
  const std::string monitor = OpenSavingMonitor(dir, main_window);
  ASSERT_FALSE(monitor.empty());
  // Passwords while the trace records: the web log-in form, and TELNET
  // log-ins with name and password in one segment and split over two. None
  // may reach the monitor or its log.
  Shell("curl -s -o /dev/null --max-time 10 -d 'C_00010001=Admin&C_00010002=Wq8webPw&BP_12=1' "
        "http://127.0.0.1:" + std::to_string(dir.HttpPort()) + "/System/Session-1");
  {
    TPortClient one(dir.TelnetPort());
    ASSERT_TRUE(one.ReadUntil("Login: ", 20s)) << one.Got();
    one.Send("Admin\rWq8telOne\r");
    EXPECT_TRUE(one.ReadUntil("Password: ", 20s)) << one.Got();
    TPortClient split(dir.TelnetPort());
    ASSERT_TRUE(split.ReadUntil("Login: ", 20s)) << split.Got();
    split.Send("Admin\r");
    ASSERT_TRUE(split.ReadUntil("Password: ", 20s)) << split.Got();
    split.Send("Wq8tel");
    std::this_thread::sleep_for(200ms);
    split.Send("Zk5\r");
    std::this_thread::sleep_for(300ms);
  }
  // The list is drawn on a later tick; the screenshot shows it.
  std::this_thread::sleep_for(500ms);
  const std::string monitor_shot = Screenshot(monitor, "monitor_window");
  EXPECT_GT(ColourCount(monitor_shot), 2) << monitor_shot;

  // Ctrl+P prints the monitor too (the filter field has the focus), its
  // caption as the title.
  const std::string print_box = OpenPrintBox(monitor, "^Copie Ecran Monitor$");
  ASSERT_FALSE(print_box.empty()) << "Ctrl+P showed no name box";
  ASSERT_TRUE(AnswerPrintBox(print_box, dir.Dir() + "/monitor.ps"));
  const std::vector<std::string> monitor_texts =
      PostScriptTexts(WaitFileEndingWith(dir.Dir() + "/monitor.ps", "%%EOF"));
  ASSERT_FALSE(monitor_texts.empty());
  EXPECT_NE(monitor_texts[0].find("   brixy-Data-PC   \"Monitor\""), std::string::npos)
      << monitor_texts[0];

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
    const std::string next = AnotherBox(answered, 5s, &station);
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
  // The log-ins went through the trace; their passwords did not.
  EXPECT_NE(log.find("C_00010001=Admin&C_00010002=****"), std::string::npos) << log;
  for (const char* secret : {"Wq8", "webPw", "telOne", "Zk5"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << "\n" << log;
  }
  // The structure file was saved on the way out.
  TStructureMap tree;
  EXPECT_TRUE(dir.ReadStructure(tree));
}

// Every file under the directory, by path, read whole.
void ReadTree(const std::string& dir, std::vector<std::pair<std::string, std::string>>& out) {
  std::vector<THostDirEntry> entries;
  HostListDir(dir, entries);
  for (const THostDirEntry& e : entries) {
    const std::string path = dir + "/" + e.Name;
    if (e.IsDir) {
      ReadTree(path, out);
      continue;
    }
    std::string bytes;
    HostReadFileText(path, bytes, size_t(1) << 28);
    out.emplace_back(path, std::move(bytes));
  }
}

// A browser's log-in while the monitor saves TCP traffic: the session's key
// (its cookie, in the answer's Set-Cookie and each later request's Cookie)
// and the password reach no trace and no file of the station: not whole,
// not by any start of more than 3 characters.
TEST(DesktopSystem, SessionKeysAndPasswordsReachNoTrace) {
  if (!BRIXY_DESKTOP_BUILT) GTEST_SKIP() << "the station was built without FLTK: no desktop windows";
  for (const char* program : {"Xvfb", "xdotool", "nc", "curl"}) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
  }
  TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);

  const std::string password = "Zq9vTrace7";
  TStationDir dir;
  bool written = false;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer buffer;
    buffer.AppendStr(dir.ConfigText("Secrets") + "USER.:Net.LAN.Monitor=1\r");
    written = store.WriteFile("Config.ini", &buffer) && store.DrainAgents();
  });
  ASSERT_TRUE(written);
  ASSERT_TRUE(EditSavedTree(dir, [&](TNodRoot& root) {
    auto* admin = NodCast<TNodUser>(root.FindByPath(":System.User.Admin"));
    return admin != nullptr && admin->SetPassword(password);
  }));

  TStationProcess station(dir, {}, true);
  ASSERT_TRUE(station.WaitReady()) << station.Output() << station.Errors();
  const std::vector<std::string> mains = FindWindows("^brixy-Data-PC$");
  ASSERT_EQ(mains.size(), 1u) << "no main window on " << xvfb.Display();
  ASSERT_FALSE(OpenSavingMonitor(dir, mains[0]).empty());

  // The log-in form as a browser posts it, then pages with the cookie.
  char jar_name[] = "/tmp/brixy-jar-XXXXXX";
  const int jar_fd = mkstemp(jar_name);
  ASSERT_GE(jar_fd, 0);
  close(jar_fd);
  const std::string jar = jar_name;
  const std::string base = "http://127.0.0.1:" + std::to_string(dir.HttpPort());
  const std::string answer =
      Shell("curl -s --max-time 10 -c '" + jar + "' -d 'C_00010001=Admin&C_00010002=" + password +
            "&BP_12=Enable' '" + base + "/System/Session-1'");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(answer, m, std::regex("/VSID[0-9]{10}"))) << answer;
  const std::string prefix = m.str();
  for (const char* page : {"/System", "/System/Session-2", "/System"}) {
    const std::string got =
        Shell("curl -s --max-time 10 -b '" + jar + "' '" + base + prefix + page + "'");
    EXPECT_EQ(got.find("C_00010002"), std::string::npos) << "not logged in: " << got;
  }
  std::string cookies;
  HostReadFileText(jar, cookies, 1 << 16);
  HostDeleteFile(jar);
  std::smatch k;
  ASSERT_TRUE(std::regex_search(cookies, k, std::regex("VSID[0-9]{10}\\t([0-9A-Fa-f]{32})")))
      << cookies;
  const std::string key = k[1].str();

  // The answers' and requests' lines reached the log, masked.
  std::string log;
  for (int i = 0; i < 50; ++i) {
    log = MonitorLog(dir);
    if (log.find("*/*Cookie: ****") != std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(log.find("Set-Cookie: ****"), std::string::npos) << log;
  // A request's lines go without their line ends: curl's Accept comes first.
  EXPECT_NE(log.find("*/*Cookie: ****"), std::string::npos) << log;

  // Stopped with a save, so that the image holds the whole log.
  station.Signal(SIGTERM);
  std::vector<std::string> answered = {mains[0]};
  for (int i = 0; i < 4 && station.Running(); ++i) {
    const std::string next = AnotherBox(answered, 5s, &station);
    if (next.empty()) break;
    ASSERT_TRUE(Answer(next, "y"));
    answered.push_back(next);
  }
  ASSERT_EQ(station.Wait(60s), 0) << station.Errors();

  std::vector<std::pair<std::string, std::string>> files;
  ReadTree(dir.Dir(), files);
  files.emplace_back("MONITOR.Txt", MonitorLog(dir));
  ASSERT_GE(files.size(), 3u);
  for (const std::string& secret : {key, password}) {
    const std::string start = secret.substr(0, 4);
    for (const auto& [path, bytes] : files) {
      const size_t at = bytes.find(start);
      EXPECT_EQ(at, std::string::npos)
          << path << " holds " << start << ": "
          << (at == std::string::npos ? std::string() : bytes.substr(at > 60 ? at - 60 : 0, 160));
    }
  }
}

// A link's own password that a peer sends in two pieces (two segments,
// read as two chunks) shows in no line of the trace: the start at the end
// of the first chunk is masked as the rest in the next one.
TEST(DesktopSystem, ALinksPasswordSplitAcrossTwoSendsReachesNoTrace) {
  if (!BRIXY_DESKTOP_BUILT) GTEST_SKIP() << "the station was built without FLTK: no desktop windows";
  for (const char* program : {"Xvfb", "xdotool", "nc", "python3"}) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
  }
  TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);

  const std::string password = "Zq9vQx7wK2";
  TStationDir dir;
  bool written = false;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer buffer;
    buffer.AppendStr(dir.ConfigText("LinkPsw") + "USER.:Net.LAN.Monitor=1\r");
    written = store.WriteFile("Config.ini", &buffer) && store.DrainAgents();
  });
  ASSERT_TRUE(written);
  // The web server's link carries the password in its link parameters.
  ASSERT_TRUE(EditSavedTree(dir, [&](TNodRoot& root) {
    auto* http = NodCast<TNodConnexion>(root.FindByPath(":Net.LAN.HTTP"));
    if (http == nullptr) return false;
    http->SetPasswordText(password);
    return true;
  }));

  TStationProcess station(dir, {}, true);
  ASSERT_TRUE(station.WaitReady()) << station.Output() << station.Errors();
  const std::vector<std::string> mains = FindWindows("^brixy-Data-PC$");
  ASSERT_EQ(mains.size(), 1u) << "no main window on " << xvfb.Display();
  ASSERT_FALSE(OpenSavingMonitor(dir, mains[0]).empty());

  // The request's path holds the password: its first four characters end
  // the first segment, the rest begins the second.
  const std::string client =
      "import socket, sys, time\n"
      "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
      "s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)\n"
      "s.sendall(b'GET /x" + password.substr(0, 4) + "')\n"
      "time.sleep(0.5)\n"
      "s.sendall(b'" + password.substr(4) + " HTTP/1.0\\r\\n\\r\\n')\n"
      "s.settimeout(10)\n"
      "while s.recv(65536): pass\n";
  const std::string script = dir.Dir() + "/split_client.py";
  {
    std::ofstream out(script);
    out << client;
  }
  Shell("timeout 20 python3 '" + script + "' " + std::to_string(dir.HttpPort()) +
        " >/dev/null 2>&1");

  // Both chunks reached the log, each as a line of its own.
  std::string log;
  for (int i = 0; i < 50; ++i) {
    log = MonitorLog(dir);
    if (log.find(" HTTP/1.0") != std::string::npos) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(log.find("\tGET /x****"), std::string::npos) << log;
  EXPECT_NE(log.find("\t**** HTTP/1.0"), std::string::npos) << log;
  station.Kill();

  // No piece of the password longer than 3 characters in the log (the
  // structure file keeps the link's password: the image is not searched).
  for (size_t at = 0; at + 4 <= password.size(); ++at) {
    const std::string piece = password.substr(at, 4);
    const size_t found = log.find(piece);
    EXPECT_EQ(found, std::string::npos)
        << "MONITOR.Txt holds " << piece << ": "
        << (found == std::string::npos ? std::string()
                                       : log.substr(found > 60 ? found - 60 : 0, 160));
  }
}

// Printing with Ctrl+P (to a file, then to a folder that does not exist),
// the logo's double-click, and the close request of the window manager.
TEST(DesktopSystem, PrintOpenWebAndCloseRequest) {
  if (!BRIXY_DESKTOP_BUILT) GTEST_SKIP() << "the station was built without FLTK: no desktop windows";
  for (const char* program : {"Xvfb", "xdotool"}) {
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
  }
  TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);

  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Desktop"));
  // The browser is a stub first on the station's PATH that notes its
  // arguments.
  const std::string stub_dir = dir.Dir() + "/bin";
  const std::string opened = dir.Dir() + "/opened.txt";
  {
    Shell("mkdir -p '" + stub_dir + "'");
    std::ofstream stub(stub_dir + "/xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".part' && mv '" << opened
         << ".part' '" << opened << "'\n";
  }
  Shell("chmod +x '" + stub_dir + "/xdg-open'");
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (stub_dir + ":" + path).c_str(), 1);
  TStationProcess station(dir, {}, true);
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(station.WaitReady()) << station.Output() << station.Errors();

  const std::vector<std::string> mains = FindWindows("^brixy-Data-PC$");
  ASSERT_EQ(mains.size(), 1u) << "no main window on " << xvfb.Display();
  const std::string main_window = mains[0];

  // The logo's double-click opens the web interface on the station's port.
  std::string address;
  for (int i = 0; i < 5 && address.empty(); ++i) {
    Shell("xdotool mousemove --window " + main_window + " 60 55 click --repeat 2 --delay 60 1");
    address = WaitFileEndingWith(opened, "\n", 3s);
  }
  EXPECT_EQ(address, "http://127.0.0.1:" + std::to_string(dir.HttpPort()) + "/\n");

  // Ctrl+P asks for a file name in a box titled with the job's title (the
  // station speaks French), the present directory's file suggested; the
  // path typed replaces it.
  const std::string print_box_name = "^Copie Ecran brixy-Data-PC$";
  std::string box = OpenPrintBox(main_window, print_box_name);
  ASSERT_FALSE(box.empty()) << "Ctrl+P showed no name box";
  Screenshot(box, "print_name_box");
  const std::string printed = dir.Dir() + "/main window.ps";
  ASSERT_TRUE(AnswerPrintBox(box, printed));
  const std::string ps = WaitFileEndingWith(printed, "%%EOF");
  ASSERT_EQ(ps.substr(0, 4), "%!PS") << ps.substr(0, 200);
  EXPECT_NE(ps.find("\n%%Title: Copie Ecran brixy-Data-PC\n"), std::string::npos)
      << ps.substr(0, 400);
  const std::vector<std::string> texts = PostScriptTexts(ps);
  ASSERT_FALSE(texts.empty());
  // The header first: date and time, the application's title, the title.
  EXPECT_TRUE(std::regex_match(
      texts[0], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d   brixy-Data-PC   "brixy-Data-PC")")))
      << texts[0];
  // Then the window's own labels.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "v10.2.3"), texts.end());
  EXPECT_TRUE(station.Running());

  // A folder that does not exist: an error box says why, and the station
  // goes on.
  box = OpenPrintBox(main_window, print_box_name);
  ASSERT_FALSE(box.empty());
  const std::string missing = dir.Dir() + "/no such folder/x.ps";
  ASSERT_TRUE(AnswerPrintBox(box, missing));
  const std::string error_box = AnotherBox({main_window});
  ASSERT_FALSE(error_box.empty()) << "no error box";
  Screenshot(error_box, "print_error_box");
  ASSERT_TRUE(Answer(error_box, "Return"));
  EXPECT_FALSE(HostFileExists(missing));
  EXPECT_TRUE(station.Running());

  // The window manager's close request asks "really quit?"; Enter takes
  // its default, No, and the station goes on with nothing else asked.
  ASSERT_TRUE(SendWindowCloseRequest(xvfb.Display(), main_window));
  const std::string quit = AnotherBox({main_window});
  ASSERT_FALSE(quit.empty()) << "the close request asked nothing";
  Screenshot(quit, "close_request_question");
  ASSERT_TRUE(Answer(quit, "Return"));
  EXPECT_TRUE(AnotherBox({main_window, quit}, 1s).empty()) << "a box stayed";
  EXPECT_TRUE(station.Running());

  // Again: Yes to quit, No to saving: the station ends at once without
  // saving (the window's place is saved only with the structure file).
  ASSERT_TRUE(SendWindowCloseRequest(xvfb.Display(), main_window));
  const std::string quit_again = AnotherBox({main_window});
  ASSERT_FALSE(quit_again.empty());
  ASSERT_TRUE(Answer(quit_again, "y"));
  const std::string save = AnotherBox({main_window, quit_again});
  ASSERT_FALSE(save.empty()) << "no save question";
  Screenshot(save, "close_request_save_question");
  ASSERT_TRUE(Answer(save, "n"));
  EXPECT_EQ(station.Wait(60s), 0) << station.Errors();
  std::string ini;
  HostReadFileText(dir.ParamDir() + "brixy-Data-PC.INI", ini, 1 << 16);
  EXPECT_EQ(ini.find("|380|110|"), std::string::npos) << ini;
}

}  // namespace
