/*
 * Drives a real TMonitor the way a terminal would: bytes go in through KeyIn, time passes on a
 * manual clock, Poll lets the console act, and the text it sends is compared with what is
 * expected. The fixture builds a small station tree with a flash store for each test, and its
 * helpers type lines, log in and run views to their end. The replies usually include the echo of
 * the typed line. The procedure table, the kernel clock and the hardware header are shared by all
 * tests in the process, so whatever a test changes there has to be put back.
 */
#include "kernel/console/monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "kernel/console/monitor_procs.h"
#include "kernel/console/monitor_timing.h"
#include "kernel/flash/flash_commands.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"
#include "tree/values/pins.h"
#include "tree/values/variables.h"

namespace {

// A finished command ends with this text. It holds two line feeds, which matters where a test
// counts lines.
const std::string kPrompt = "\r\n\n>>";
const std::string kOk = std::string("\r\n\x06 OK") + kPrompt;
std::string Error(std::string_view text) {
  return "\r\n\x15### ERROR " + std::string(text) + kPrompt;
}

// A station tree with a users folder, a flash store and a text variable, and
// one console on it whose output is collected.
class MonitorTest : public ::testing::Test {
 protected:
  // The order matters. Classes are registered before the tree creates nodes of them, the shared
  // procedure table is emptied before the registry goes in, and the registry is in place before
  // the store is declared, since a store enters its procedure when it is created. The console
  // comes last because it selects its device when it is made.
  void SetUp() override {
    char tmpl[] = "/tmp/console_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterFlashClasses();
    users_test::RegisterAll();
    // The test's clock is put in before ClockInit and the first tick, so that both already run on
    // it.
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    ClearMonitorProcs();
    InstallFlashConsoleProcs();
    root = TNodRoot::CreateRoot();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
    store = DeclareFlashDisk(root.get(), 5, "FlashDisk", 32, 65536, dir);
    ASSERT_NE(store, nullptr);
    store->SetSpaceReserve(0);
    root->AddChild(TNodVarString::StaticClass(), "Txt", false);
    root->AddChild(TNodVarBLOBText::StaticClass(), "Long", false);
    root->ApplyAction(kActStart);
    root->RunTasks();
    console = std::make_unique<TMonitor>([this](std::string_view t) { out += t; }, root.get());
  }
  // Undone in reverse: the console holds a plain pointer to the root, so it goes first. The
  // registry stays until the tree is gone, so that the store can still take its procedure out of
  // the table. The clock source is a member of the fixture and must be detached before the fixture
  // is destroyed.
  void TearDown() override {
    console.reset();
    root.reset();
    SetFlashConsoleRegistry(nullptr);
    ClearMonitorProcs();
    KernelClock().SetSource(nullptr);
    // dir ends with a slash for the store's use; the last character is cut off to name the
    // directory itself.
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }

  // The tick follows the clock at once, so kernel code sees the new time without any real waiting.
  void Advance(int64_t ms) {
    clock.Advance(ms);
    ClockTick();
  }
  void Type(std::string_view text) {
    for (char c : text) console->KeyIn(uint8_t(c));
  }
  // Sends a line and answers what the console printed for it.
  std::string Line(std::string_view text) {
    // Drops whatever was printed earlier, so the answer starts with the echo of this line, or with
    // one star per character while a password is read.
    out.clear();
    Type(text);
    console->KeyIn('\r');
    return Take();
  }
  // The swap leaves out empty, so each piece of output is handed to a test once and a later Take
  // shows what came after it.
  std::string Take() {
    std::string s;
    s.swap(out);
    return s;
  }
  // Banner, then the log-in; answers what the password's Enter printed.
  std::string LogIn(std::string_view name, std::string_view password) {
    // The console stays silent until the station has run a second; 2000 ms is well past that, and
    // the Poll then prints the banner and asks for the name.
    Advance(2000);
    console->Poll();
    Line(name);
    return Line(password);
  }
  void LogInAdmin() {
    // The password has one character, hence one star. The prompt right behind it shows that the
    // user may give commands.
    ASSERT_EQ(LogIn("Admin", "."), "*" + kPrompt);
    ASSERT_EQ(console->UserLevel(), 4);
  }
  // Polls until the running view ends; what it printed.
  std::string RunView(int max = 1000) {
    // Each round is one refresh, 40 ms apart. The bound stops a view that does not end by itself;
    // the default of 1000 rounds covers 40 s of test time, less than the two minutes or so after
    // which an idle console falls back to the log-in.
    std::string all;
    for (int i = 0; i < max && console->View() != TMonitor::kViewNone; ++i) {
      Advance(40);
      console->Poll();
      all += Take();
    }
    return all;
  }

  TManualClockSource clock;
  TNodRootPtr root;
  // This pointer and the next lead into the tree and must not be used once root has been reset.
  TNodFolderUser* users = nullptr;
  TNodFlashDisk* store = nullptr;
  std::unique_ptr<TMonitor> console;
  // The console's output callback appends here, so the console must not outlive the fixture.
  std::string out;
  std::string dir;
};

TEST_F(MonitorTest, BannerAndLogInAskNameThenPasswordWithoutEchoingIt) {
  console->Poll();
  EXPECT_EQ(Take(), "") << "nothing before the station has run a second";
  Advance(2000);
  EXPECT_TRUE(console->Poll());
  const std::string banner = Take();
  // rfind with start position 0 can match at the beginning and nowhere else, so a result of 0
  // means "starts with". The tests below use the same form wherever the end of a reply varies.
  EXPECT_EQ(banner.rfind("\fMONITOR v3.1.1\r\nAPPLIC ", 0), 0u) << banner;
  EXPECT_NE(banner.find("\r\nLogin: "), std::string::npos);
  EXPECT_EQ(Line("Admin"), "Admin\r\nPassword: ");
  EXPECT_TRUE(console->ReadingSecret());
  out.clear();
  Type("secret");
  // Six typed letters give six stars; the letters themselves are not printed.
  EXPECT_EQ(Take(), "******");
  console->KeyIn('\r');
  EXPECT_FALSE(console->ReadingSecret());
  EXPECT_EQ(console->UserLevel(), 0);
  // Neither the name nor the password may be recalled later with the history keys.
  EXPECT_EQ(console->HistoryCount(), 0);
  // The next log-in is asked a moment after the failure.
  console->Poll();
  EXPECT_EQ(Take(), "");
  Advance(int64_t(kLoginRetrySecs) * 1000);
  console->Poll();
  EXPECT_EQ(Take(), "\r\nLogin: ");
}

// Follows one address through its permitted tries. The wait after a failure doubles: with a first
// wait of w seconds the next ones are 2w and 4w. Each wait is checked 100 ms before its end, when
// the console is still silent, and again at its end, when it asks for the name. The last try gets
// no further question: the console says so and Poll answers false.
TEST_F(MonitorTest, FailedLogInsAreSlowedThenTheLinkIsClosed) {
  constexpr uint32_t kPeer = 0xC0A80007;
  console->SetPeerAddress(kPeer);
  Advance(2000);
  console->Poll();
  Take();
  int32_t wait = kLoginRetrySecs;
  // Runs kLoginTries - 1 times, because the last permitted failure is made after the loop and has
  // a different reply.
  for (int n = 1; n < kLoginTries; ++n, wait *= 2) {
    Line("Admin");
    EXPECT_EQ(Line("guess"), "*****");
    // Typed ahead of the prompt: dropped, so it never becomes a name.
    EXPECT_EQ(Line("Admin"), "");
    Advance(int64_t(wait) * 1000 - 100);
    EXPECT_TRUE(console->Poll());
    EXPECT_EQ(Take(), "") << "failure " << n;
    Advance(100);
    EXPECT_TRUE(console->Poll());
    EXPECT_EQ(Take(), "\r\nLogin: ") << "failure " << n;
  }
  Line("Admin");
  EXPECT_EQ(Line("guess"), "*****\r\nLogin refused.\r\n");
  EXPECT_FALSE(console->Poll()) << "the creator closes the link";
  EXPECT_EQ(Take(), "");
  // The failures count for the name from this address only.
  EXPECT_EQ(users->Authenticate("Admin", ".", kPeer + 1), users->PrincipalUser());
  // The console has already caused kLoginTries failures for this name and address, so counting on
  // from there brings the total to exactly kLoginFreeFailures, where the lock is expected. The
  // neighbouring address has none and stays open.
  for (int n = kLoginTries; n < kLoginFreeFailures; ++n) users->Authenticate("Admin", "x", kPeer);
  EXPECT_GT(users->LoginLockedFor("Admin", kPeer), 0);
  EXPECT_EQ(users->LoginLockedFor("Admin", kPeer + 1), 0);
}

TEST_F(MonitorTest, OnlyLevelFourOrAboveGetsCommands) {
  TNodUser* installer = users->GetOrCreateUser("Inst", 3, false);
  ASSERT_NE(installer, nullptr);
  // The star comes without a prompt: at level 3 the console treats the log-in like a failed one,
  // with the same wait before the next question.
  EXPECT_EQ(LogIn("Inst", "."), "*");
  EXPECT_LT(console->UserLevel(), 4);
  Advance(int64_t(kLoginRetrySecs) * 1000);
  // The wait is over, but no Poll has asked for a name yet. The line is echoed and then forgotten:
  // it is neither run as a command nor taken as a name, as the next Poll still asks for one.
  EXPECT_EQ(Line("HEXA"), "HEXA") << "a line before log-in only feeds the log-in";
  console->Poll();
  EXPECT_EQ(Take(), "\r\nLogin: ");
  EXPECT_EQ(Line("Admin"), "Admin\r\nPassword: ");
  EXPECT_EQ(Line("."), std::string("*") + kPrompt);
  EXPECT_EQ(console->UserLevel(), 4);
}

// The cases run in order on one console, and some depend on those before them. The two MON lines
// switch the same state, first off and then on, so swapping them would swap nothing but the
// spelling and still expect "Stop" first. The last mode command is HEXA, which the check after the
// loop relies on. Commands are found whatever their letter case, and words after a command that
// takes none are ignored.
TEST_F(MonitorTest, CommandReplies) {
  LogInAdmin();
  struct Case {
    const char* line;
    std::string reply;  // after the echo of the line
  } cases[] = {
      {"hexa", "\r\nMode HEXA !" + kPrompt},
      {"Decimal", "\r\nMode DECIMAL !" + kPrompt},
      {"HEXA extra", "\r\nMode HEXA !" + kPrompt},
      {"FF", "\f>>"},
      {"XYZ 1 2", "\r\n??? XYZ 1 2" + kPrompt},
      {"DATE 01/01/2020 00:00:00", Error("Date")},
      {"MF W", "\r\nMemory Format:Word ($0..$FFFF)" + kOk},
      {"MF Q", "\r\nMemory Format:Byte ($0..$FF)" + kOk},
      {"MW", "\r\n!!! Syntaxe= MW Address Val1 [Val2...ValX]" + kPrompt},
      {"MC 10", "\r\n!!! Syntaxe= MC Address Len [Val]" + kPrompt},
      {"DownLoad K=0", "\r\nDownLoad ???" + kPrompt},
      {"EndLoad K=0", "\r\nDownLoad ???" + kPrompt},
      {"NOD :Nothing", "\r\nRead ??" + kPrompt},
      {"MON", "\r\nFile Monitor Stop." + kPrompt},
      {"mon", "\r\nFile Monitor Run." + kPrompt},
      {"NODSTC", "\r\n Nod Statistics Clear" + kPrompt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line(c.line), std::string(c.line) + c.reply) << c.line;
  }
  EXPECT_TRUE(console->HexMode());
  // No task pass has run since NODSTC, so the request is still waiting at the root.
  EXPECT_TRUE(root->StatisticsResetPending());
}

TEST_F(MonitorTest, HelpListsCommandsPadded) {
  LogInAdmin();
  const std::string help = Line("?");
  EXPECT_EQ(help.rfind("? MONITOR v3.1.1\r\n==> ACTION <==                ==> COMMAND <==", 0), 0u);
  // The blanks are part of the check: the action name is padded so that the command column lines
  // up with the heading above.
  EXPECT_NE(help.find("\r\nNod                           NOD [Path [Value]]"), std::string::npos);
  EXPECT_EQ(help.substr(help.size() - kPrompt.size()), kPrompt);
}

TEST_F(MonitorTest, NodWritesAndReadsANodeValue) {
  LogInAdmin();
  const std::string path = root->ChildByName("Txt")->FullPath();
  // Everything after the path, blanks included, is the value. The write is followed by a read of
  // the same node, so the reply shows what the node really holds. Without a value the command just
  // reads.
  EXPECT_EQ(Line("NOD " + path + " Hello world"),
            "NOD " + path + " Hello world\r\nWrite OK!\r\nRead OK! =\r\nHello world" + kPrompt);
  EXPECT_EQ(Line("nod " + path), "nod " + path + "\r\nRead OK! =\r\nHello world" + kPrompt);
}

// A password pin takes a value from the console and never shows it.
TEST_F(MonitorTest, NodWritesAPasswordPinButReadsItEmpty) {
  LogInAdmin();
  TNod* mail = root->AddChild(TNodFolder::StaticClass(), "Mail", false);
  auto* psw = static_cast<TNodPropIOInString*>(
      NodDeclarePinNamed(mail, 1, TNodPropIOInString::StaticClass(), "PSW", true, true, 15));
  ASSERT_NE(psw, nullptr);
  const std::string path = psw->FullPath();
  EXPECT_EQ(Line("NOD " + path + " s3cr3t"),
            "NOD " + path + " s3cr3t\r\nWrite OK!\r\nRead OK! =\r\n" + kPrompt);
  // Read from the pin directly, which proves that the write arrived although the console's own
  // read shows nothing.
  EXPECT_EQ(psw->Value(), "s3cr3t");
  EXPECT_EQ(Line("NOD " + path), "NOD " + path + "\r\nRead OK! =\r\n" + kPrompt);
}

// Of the 300 characters, 255 come with the command's reply and the remaining 300 - 255 = 45 with a
// refresh of the view. The prompt is held back until the last piece is out.
TEST_F(MonitorTest, LongNodeValueGoesOutOnePiecePerRefresh) {
  LogInAdmin();
  TBuffer blob;
  blob.AppendStr(std::string(300, 'x'));
  TVODRecord rec;
  ClearVODRecord(rec);
  MakeValueBLOB(rec, &blob);
  const std::string path = root->ChildByName("Long")->FullPath();
  // Puts the long value in through the tree, because this test is about reading it on the console.
  ASSERT_TRUE(root->AccessByPath(path, rec, true));
  const std::string first = Line("NOD " + path);
  EXPECT_EQ(first, "NOD " + path + "\r\nRead OK! =\r\n" + std::string(255, 'x'));
  EXPECT_EQ(console->View(), TMonitor::kViewNodeValue);
  EXPECT_EQ(RunView(), std::string(45, 'x') + kPrompt);
}

TEST_F(MonitorTest, DateShowsLocalTimeWithMilliseconds) {
  LogInAdmin();
  // Built before the command is sent. The manual clock stands still in between, so both sides
  // format the same moment.
  const std::string expected = "DATE\r\nDate: " + FormatSecs(LocalNow(), 2) + ".";
  const std::string reply = Line("DATE");
  EXPECT_EQ(reply.substr(0, expected.size()), expected);
  // The 3 stands for the digits of the milliseconds after the point; their value is left open.
  EXPECT_EQ(reply.size(), expected.size() + 3 + kPrompt.size());
}

// The view prints when the second changes, not at every refresh: after 40 ms there is nothing,
// after another 1000 ms there is a line. It has no end of its own, so RunView would not suit it; a
// key stops it, and that key is used up without being echoed.
TEST_F(MonitorTest, NodeStatisticsRunOneLinePerSecondUntilAKey) {
  LogInAdmin();
  EXPECT_EQ(Line("NODST"), "NODST\r\n Nod Statistics");
  Advance(40);
  console->Poll();
  EXPECT_EQ(Take(), "") << "the same second";
  Advance(1000);
  console->Poll();
  const std::string line = Take();
  EXPECT_EQ(line.rfind("\r\nNod.Count:", 0), 0u) << line;
  EXPECT_NE(line.find(" Tsk.Count:"), std::string::npos);
  EXPECT_NE(line.find(" Tsk.Ms.Min/Moy/Max:"), std::string::npos);
  console->KeyIn('q');
  EXPECT_EQ(Take(), "\r\nAborte..." + kPrompt);
  EXPECT_EQ(console->View(), TMonitor::kViewNone);
}

TEST_F(MonitorTest, InfoShowsTheHardwareHeader) {
  LogInAdmin();
  // The header is one object for the whole process, so the test puts the default back at its end.
  StationHardwareHeader().Serial = 1234;
  StationHardwareHeader().HardKind = 7;
  StationHardwareHeader().Mac = {0x02, 0x42, 0x58, 0x0A, 0xBC, 0xDE};
  const std::string info = Line("INFO");
  EXPECT_EQ(info.rfind("INFO\r\n System Information\r\n ---", 0), 0u) << info;
  for (const std::string& part :
       {"\r\n HARD:\r\n  ID       = " + SerialToText(1234), std::string("\r\n  HKIND    = 7"),
        std::string("\r\n  MAC      = 024258-0ABCDE"), std::string("\r\n SOFT:\r\n  SVERSION = "),
        std::string("\r\n DATES:\r\n  RESET    = "), std::string("\r\n  NOW!     = ")}) {
    EXPECT_NE(info.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(info.substr(info.size() - kPrompt.size()), kPrompt);
  StationHardwareHeader() = DefaultHardwareHeader();
}

TEST_F(MonitorTest, MonitorProcedureTableIsMadeByTheFirstOn) {
  LogInAdmin();
  // The table is not part of the console and may exist already, for instance when the tests are
  // repeated in one process. The reply for a missing table can be checked only while there is
  // none.
  if (MonitorTimingTable() == nullptr) {
    EXPECT_EQ(Line("MONP"), "MONP\r\n   No Monitored Procedure..." + kPrompt);
  }
  const std::string on = Line("MONP ON");
  EXPECT_EQ(on.rfind("MONP ON\r\n==> Monitor Procedure ON\r\nVersion:;", 0), 0u) << on;
  // A record without any count is printed as its number and empty fields, not as zeros; the rows
  // run from 0 to 30.
  EXPECT_NE(on.find("\r\nProc_ID;Count;Min_Us;Total_Us;Max_Us;\r\n0;;;;;"), std::string::npos);
  EXPECT_NE(on.find("\r\n30;;;;;" + kPrompt), std::string::npos);
  ASSERT_NE(MonitorTimingTable(), nullptr);
  EXPECT_TRUE(MonitorTimingTable()->Running);
  // Two runs of 5 and 7 microseconds: count 2, least 5, total 12, longest 7. The row for record 3
  // must then read 3;2;5;12;7; in the order of the heading.
  MonitorTimingTable()->Records[3] = {2, 5, 12, 7, 0};
  const std::string off = Line("MONP OFF");
  EXPECT_EQ(off.rfind("MONP OFF\r\n==> Monitor Procedure Off", 0), 0u);
  EXPECT_NE(off.find("\r\n3;2;5;12;7;"), std::string::npos);
  EXPECT_FALSE(MonitorTimingTable()->Running);
}

// Poll answers false once to tell the creator that the session is over. The next call answers true
// again, so the creator must act on the first false.
TEST_F(MonitorTest, QuitEndsTheSessionOnce) {
  LogInAdmin();
  Line("QUIT");
  EXPECT_FALSE(console->Poll());
  EXPECT_TRUE(console->Poll());
}

TEST_F(MonitorTest, HistoryKeepsDistinctLinesNewestFirst) {
  LogInAdmin();
  Line("HEXA");
  Line("HEXA");
  Line("DECIMAL");
  // Three lines were sent, but the repeated HEXA is kept once, and the log-in left nothing.
  EXPECT_EQ(console->HistoryCount(), 2);
  EXPECT_EQ(console->History(1), "DECIMAL");
  EXPECT_EQ(console->History(2), "HEXA");
  out.clear();
  // Two steps back lead from DECIMAL to HEXA. The console redraws the line from a carriage return,
  // and Enter then runs the recalled text as if it had been typed.
  console->KeyIn(11);  // older: entry 1
  console->KeyIn(11);  // entry 2
  EXPECT_EQ(Take().substr(0, 1), "\r");
  out.clear();
  console->KeyIn('\r');
  EXPECT_NE(Take().find("Mode HEXA !"), std::string::npos);
  // DECIMAL was the last typed command, so the hex mode can come only from the recalled line.
  EXPECT_TRUE(console->HexMode());
}

// The first Poll after the idle time takes the user level away without printing; the second asks
// for the name. HEXA is then read as a name, as the question for a password shows.
TEST_F(MonitorTest, IdleConsoleAsksForTheLogInAgain) {
  LogInAdmin();
  Advance(121000);
  console->Poll();
  EXPECT_EQ(console->UserLevel(), 0);
  console->Poll();
  EXPECT_EQ(Take(), "\r\nLogin: ");
  EXPECT_EQ(Line("HEXA"), "HEXA\r\nPassword: ");
}

// The inactivity limit lies between 119 and 121 seconds. The keys typed after the first 119 s
// start the count again, so the next 119 s pass too, and 2 s more end the link.
TEST_F(MonitorTest, ALinkThatNeverLogsInEndsAfterTheInactivityTime) {
  Advance(2000);
  EXPECT_TRUE(console->Poll());
  EXPECT_EQ(Take().substr(0, 1), "\f");
  Advance(119000);
  EXPECT_TRUE(console->Poll()) << "before the time is up";
  Type("Adm");
  Advance(119000);
  EXPECT_TRUE(console->Poll()) << "every key starts the time again";
  Advance(2000);
  EXPECT_FALSE(console->Poll());
}

// Falling back to the log-in starts a new period. If the time were still counted from the last
// key, the second Poll would already end the link instead of asking for a name.
TEST_F(MonitorTest, ALogInThatFellBackGetsItsOwnTimeBeforeTheLinkEnds) {
  LogInAdmin();
  EXPECT_TRUE(console->LoggedIn());
  Advance(121000);
  EXPECT_TRUE(console->Poll());
  EXPECT_FALSE(console->LoggedIn());
  EXPECT_TRUE(console->Poll()) << "the log-in starts again on the same link";
  EXPECT_EQ(Take(), "\r\nLogin: ");
  Advance(121000);
  EXPECT_FALSE(console->Poll());
}

// The negotiation bytes come before the letters of the command. If one of them reached the line,
// the word would no longer be FF and the form feed would be missing from the reply.
TEST_F(MonitorTest, TelnetNegotiationIsDropped) {
  LogInAdmin();
  out.clear();
  const uint8_t bytes[] = {255, 251, 1, 255, 250, 24, 1, 255, 240, 'F', 'F', '\r'};
  for (uint8_t b : bytes) console->KeyIn(b);
  EXPECT_EQ(Take(), "FF\f>>");
}

// ---- devices: the flash store's commands ------------------------------------

TEST_F(MonitorTest, FlashStoreIsADeviceWithItsCommands) {
  LogInAdmin();
  EXPECT_EQ(console->Device(), 1) << "the first procedure is selected at start";
  // The device is found by name whatever the letter case, and the reply gives the store's own
  // spelling with its number in the table.
  EXPECT_EQ(Line("DEVICE FLASHDISK"), "DEVICE FLASHDISK\r\nDEVICE 1/FlashDisk" + kPrompt);
  const std::string info = Line("D INFO");
  EXPECT_EQ(info.rfind("D INFO\r\n FlashDisk > INFO ", 0), 0u) << info;
  EXPECT_NE(info.find("Sector Count :32"), std::string::npos);
  // FlashProc answers false and puts the store's message into the text; the console shows that
  // text as an error.
  EXPECT_EQ(Line("D XYZ"),
            "D XYZ\r\n FlashDisk > XYZ " + Error(" ? -> INFO,DIR,MAP,REN,DEL,CHK,SC,AC,WF"));
  EXPECT_EQ(Line("DEVICE"),
            "DEVICE\r\n Devices\r\n " + std::string(78, '-') + "\r\n 1/FlashDisk" + kPrompt);
  EXPECT_EQ(Line("DEVICE ?"), "DEVICE ?\r\nDEVICE 1/FlashDisk" + kPrompt);
  EXPECT_EQ(Line("DEVICE 1"), "DEVICE 1\r\nDEVICE 1/FlashDisk" + kPrompt);
  // 5 is a valid number, but its entry is free, so the console shows the list instead of selecting
  // it.
  EXPECT_NE(Line("DEVICE 5").find("\r\n Devices"), std::string::npos) << "a free entry lists";
  ClearMonitorProcs();
  // A console made while the table is empty has nothing to select and starts with device 0, which
  // is no entry's number.
  TMonitor second([](std::string_view) {}, root.get());
  EXPECT_EQ(second.Device(), 0);
}

// Resetting the root releases the store, whose entry must go with it; otherwise the table would
// keep a pointer to freed memory.
TEST_F(MonitorTest, ReleasedStoreLeavesTheTable) {
  EXPECT_NE(MonitorFlashStore(), nullptr);
  console.reset();
  root.reset();
  EXPECT_EQ(MonitorProc(1), nullptr);
  EXPECT_EQ(MonitorFlashStore(), nullptr);
}

// ---- memory commands: the flash image only ----------------------------------

TEST_F(MonitorTest, MemoryWriteReadAndClearWorkOnTheImage) {
  LogInAdmin();
  // The last 32 bytes of the image, so the test also works close to its upper end.
  const uint32_t base = store->Image().Size() - 32;
  const std::string a = "$" + std::string(IntToHex8(base));
  // A new console reads plain numbers as hex, so 41 is written as 0x41. The dollar sign marks a
  // hex number in either mode.
  EXPECT_EQ(Line("MW " + a + " 41 42 43"), "MW " + a + " 41 42 43\r\n Memory Write" + kOk);
  EXPECT_EQ(store->Image().Data()[base], 0x41);
  EXPECT_EQ(store->Image().Data()[base + 2], 0x43);
  const std::string head = Line("MR " + a + " 3");
  // A line has room for 16 bytes. Three were asked for, so 13 places are filled with dashes in
  // both the hex and the text part. One line is enough here, and the prompt follows at once.
  EXPECT_EQ(head, "MR " + a + " 3\r\n Memory Read\r\n " + std::string(78, '-') + "\r\n$" +
                      IntToHex8(base) +
                      "= 41 42 43 -- -- -- -- -- -- -- -- -- -- -- -- -- \"ABC-------------\"\r\n" +
                      kPrompt);
  // Fills two bytes with 7, at base and base + 1. The 0x43 at base + 2 has to survive, which shows
  // that the length is not overrun.
  EXPECT_EQ(Line("MC " + a + " 2 7"), "MC " + a + " 2 7\r\n Memory Clear with 07" + kOk);
  EXPECT_EQ(store->Image().Data()[base + 1], 7);
  EXPECT_EQ(store->Image().Data()[base + 2], 0x43);
}

// The length 40 is hex, 64 bytes, which makes four lines at $00, $10, $20 and $30. The later ones
// appear while the view runs.
TEST_F(MonitorTest, MemoryReadRunsAsAViewOneLinePerRefresh) {
  LogInAdmin();
  Line("MR 0 40");
  EXPECT_EQ(console->View(), TMonitor::kViewMemory);
  const std::string rest = RunView();
  EXPECT_NE(rest.find("\r\n$00000010="), std::string::npos);
  EXPECT_NE(rest.find("\r\n$00000030="), std::string::npos);
  EXPECT_EQ(rest.substr(rest.size() - kPrompt.size()), kPrompt);
  EXPECT_EQ(console->View(), TMonitor::kViewNone);
}

TEST_F(MonitorTest, AKeyEndsAViewAndABlankPausesIt) {
  LogInAdmin();
  // Hex 100 is 256 bytes or 16 lines, enough for the view to be still running when the keys
  // arrive.
  Line("MR 0 100");
  console->KeyIn(' ');
  EXPECT_TRUE(console->Paused());
  Advance(40);
  console->Poll();
  // A paused view keeps its place and prints nothing at a refresh. The next key other than a blank
  // ends it, and the pause with it.
  EXPECT_EQ(Take(), "");
  console->KeyIn('x');
  EXPECT_EQ(Take(), "\r\nAborte..." + kPrompt);
  EXPECT_FALSE(console->Paused());
  EXPECT_EQ(console->View(), TMonitor::kViewNone);
}

// The size itself is the first address outside the image. For $FFFFFFFF with length 2 the end
// would wrap round to 1 in 32 bits, so a test of address plus length in that width would let it
// through; it must be refused all the same.
TEST_F(MonitorTest, MemoryOutsideTheImageIsRefused) {
  LogInAdmin();
  const uint32_t size = store->Image().Size();
  const std::string end = "$" + IntToHex8(size);
  const std::string last = "$" + IntToHex8(size - 1);
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"MR " + end + " 1", Error("Address")},
      {"MR $FFFFFFFF 2", Error("Address")},
      {"MW " + end + " 1", Error("Address")},
      {"MW " + last + " 1 2", Error("Address")},
      {"MC " + last + " 2", Error("Address")},
      {"MC 0 $FFFFFFFF", Error("Address")},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.line + c.reply) << c.line;
  // MW writes value by value and keeps what it wrote before the refusal. The MC on the same
  // address is refused as a whole, because the 1 is still there afterwards.
  EXPECT_EQ(store->Image().Data()[size - 1], 1) << "the first value fits, the second stops";
}

// A number that is not one (a sign, a letter outside the mode's digits, a
// value beyond 32 bits) or a missing value is refused, never read as 0.
TEST_F(MonitorTest, MalformedMemoryArgumentsAreRefused) {
  LogInAdmin();
  // Plain numbers are decimal from here on, so 12G fails on its letter and the long digit strings
  // fail on their size. $123456789 has nine hex digits, one more than 32 bits can hold.
  Line("DECIMAL");
  const std::string mr = "\r\n!!! Syntaxe= MR [Address [Len]]" + kPrompt;
  const std::string mw = "\r\n!!! Syntaxe= MW Address Val1 [Val2...ValX]" + kPrompt;
  const std::string mc = "\r\n!!! Syntaxe= MC Address Len [Val]" + kPrompt;
  const uint8_t first = store->Image().Data()[0];
  struct Case {
    std::string line;
    std::string reply;
  } cases[] = {
      {"MR -1", mr},
      {"MR 12345678901234567890", mr},
      {"MR $123456789", mr},
      {"MR 12G", mr},
      {"MR 0 -1", mr},
      {"MR 0 99999999999999999999", mr},
      {"MW", mw},
      {"MW 0", mw},
      {"MW -1 5", mw},
      {"MW 12345678901234567890 5", mw},
      {"MC 0", mc},
      {"MC -1 1", mc},
      {"MC 0 1 -1", mc},
      {"MC 0 12345678901234567890", mc},
      {"MW 0 -1", Error("Value <> [0..255]")},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.line + c.reply) << c.line;
  // The syntax errors must be found before anything is written; several of these lines do name
  // address 0.
  EXPECT_EQ(store->Image().Data()[0], first) << "nothing was written at address 0";
  EXPECT_EQ(console->View(), TMonitor::kViewNone);
  // Well-formed ones still work, the largest 32-bit number included.
  EXPECT_EQ(Line("MR 4294967295"), "MR 4294967295" + Error("Address"));
  EXPECT_EQ(Line("MW 0 7"), "MW 0 7\r\n Memory Write" + kOk);
  EXPECT_EQ(store->Image().Data()[0], 7);
}

TEST_F(MonitorTest, MemoryWithoutAStoreIsRefused) {
  LogInAdmin();
  // The store is still in the tree, but the memory commands find it through the procedure table,
  // so an empty table leaves them without memory.
  ClearMonitorProcs();
  EXPECT_EQ(Line("MR 0 1"), "MR 0 1" + Error("Address"));
  EXPECT_EQ(Line("MW 0 1"), "MW 0 1" + Error("Address"));
  EXPECT_EQ(Line("MC 0 1"), "MC 0 1" + Error("Address"));
}

TEST_F(MonitorTest, WordValueAboveItsRangeStopsTheWrite) {
  LogInAdmin();
  Line("MF W");
  Line("DECIMAL");
  // A word takes two bytes, low byte first: the value 1 becomes 1 and 0 at addresses 100 and 101.
  // 70000 is above 65535 and stops the command, so address 102 must keep its old byte and the
  // final 2 is not reached.
  const uint8_t before = store->Image().Data()[102];
  EXPECT_EQ(Line("MW 100 1 70000 2"), "MW 100 1 70000 2" + Error("Value <> [0..65535]"));
  EXPECT_EQ(store->Image().Data()[100], 1);
  EXPECT_EQ(store->Image().Data()[101], 0);
  EXPECT_EQ(store->Image().Data()[102], before);
}

// ---- downloads ---------------------------------------------------------------

TEST_F(MonitorTest, TextDownloadChecksSizeAndSum) {
  LogInAdmin();
  EXPECT_EQ(Line("DownLoad F=3"), "DownLoad F=3\r\n\x06");
  // Echo is off during a download, so the replies up to EndLoad come without the text that was
  // sent.
  EXPECT_FALSE(console->Echo());
  // The reply gives the announced size and then the bytes received so far, here 2 of 3. The
  // literal is split after \x06 because the D that follows is a hex digit and would be taken into
  // the escape.
  EXPECT_EQ(Line(":0102"), "\r\x06" "DownLoad:00000003/00000002");
  EXPECT_EQ(Line(":03"), "\r\x06" "DownLoad:00000003/00000003");
  // The bytes 1, 2 and 3 add up to 6. In the message the announced sum comes first and the
  // computed one second.
  EXPECT_EQ(Line("EndLoad S=7"), "\r\n\x15" "DownLoad #### Erreur CheckSum (7<>6)" + kPrompt);
  EXPECT_TRUE(console->Echo());
  Line("DownLoad F=3");
  Line(":010203");
  EXPECT_EQ(Line("EndLoad S=6"), "\r\n\x06" "DownLoad Ok !" + kPrompt);
  ASSERT_NE(console->Downloaded(), nullptr);
  EXPECT_EQ(console->Downloaded()->View(), std::string_view("\x01\x02\x03", 3));
  Line("DownLoad F=2");
  Line(":010203");
  // The sum is right, but three bytes arrived where two were announced. The size message has them
  // the other way round: received first, then announced.
  EXPECT_EQ(Line("EndLoad S=6"), "\r\n\x15" "DownLoad #### Erreur Size (3<>2)" + kPrompt);
}

// Lowest byte first, whatever the host's own order: 2 becomes 02 00 00 00.
std::string LE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
  return s;
}

// A binary frame: STX, the header, the payload and the sum, each byte that
// is STX, ETX or DLE escaped, then ETX.
std::string Frame(uint32_t flags, std::string_view payload, uint32_t sum) {
  // The length counts the payload before escaping. The fields pass through the same escaping as
  // the payload, since a length of 2 or 3 would otherwise look like a frame mark.
  const std::string body = LE32(flags) + LE32(uint32_t(payload.size())) + std::string(payload) +
                           LE32(sum);
  std::string f = "\x02";
  for (char c : body) {
    const uint8_t b = uint8_t(c);
    // An escaped byte goes out as 16 and then its value plus 128, so 3 becomes 16, 131. A bare 2
    // or 3 in the stream can then be nothing but the start or the end of a frame.
    if (b == 2 || b == 3 || b == 16) {
      f += '\x10';
      f += char(b + 128);
    } else {
      f += c;
    }
  }
  return f + "\x03";
}

TEST_F(MonitorTest, BinaryDownloadComparesTheSumWithTheBytesReceived) {
  LogInAdmin();
  const std::string payload("\x02\x03\x10\xFF\x41", 5);
  // The sum is taken over the plain bytes, 2 + 3 + 16 + 255 + 65 = 341. The payload contains all
  // three values that need escaping, so a sum over the escaped bytes would differ.
  const uint32_t sum = 2 + 3 + 16 + 255 + 0x41;
  struct Case {
    uint32_t flags;
    uint32_t sum;
    std::string reply;
  } cases[] = {
      {0, sum, std::string("\r\n\x06" "DownLoad\r\n\x06" "DownLoad Ok !") + kPrompt},
      {0, sum + 1,
       "\r\n\x06" "DownLoad\r\n\x15" "DownLoad #### Erreur CheckSum (" + std::to_string(sum + 1) +
           "<>" + std::to_string(sum) + ")" + kPrompt},
      {1, sum,
       "\r\n\x06" "DownLoad" + Error("Version non Z4 !") + "\r\n\x06" "DownLoad Ok !" + kPrompt},
  };
  // The second case announces 342 and is refused with 342<>341. The third has a flag set and
  // prints an error, yet the download still goes on to its OK.
  for (const Case& c : cases) {
    out.clear();
    // Sent with Type instead of Line: the closing byte of the frame ends it, without an Enter.
    Type(Frame(c.flags, payload, c.sum));
    EXPECT_EQ(Take(), c.reply) << c.flags << " " << c.sum;
    EXPECT_TRUE(console->Echo());
  }
  ASSERT_NE(console->Downloaded(), nullptr);
  EXPECT_EQ(console->Downloaded()->View(), payload);
}

TEST_F(MonitorTest, BinaryDownloadRefusesAnEmptyOrOverlongFrame) {
  LogInAdmin();
  out.clear();
  Type(Frame(0, "", 0));
  EXPECT_EQ(Take().rfind("\r\nDownLoad ???" + kPrompt, 0), 0u);
  // Two bytes announced, four sent before the sum.
  std::string f = Frame(0, "ab", 'a' + 'b');
  // The frame ends with four bytes of sum and the closing byte. The sum, 97 + 98 = 195, contains
  // nothing to escape, so five places from the end is exactly between payload and sum.
  f.insert(f.size() - 5, "cd");
  out.clear();
  Type(f);
  // The sum does not match the four bytes either, but the size is reported first and alone.
  EXPECT_EQ(Take(), "\r\n\x06" "DownLoad\r\n\x15" "DownLoad #### Erreur Size (4<>2)" + kPrompt);
}

// ---- system reports: DEBUG, Z4HH, MST, DHIF ------------------------------------

// A hardware object that keeps what it is asked to write.
class TRecordingHard : public THard {
 public:
  TRecordingHard() = default;
  bool FileWrite(std::string_view name, const TBuffer* buffer) override {
    // Leaves before anything is recorded, so written keeps the text of the last accepted file.
    if (refuse) return false;
    written_name.assign(name);
    // The contents are copied, because HeapInfoFile hands over a buffer that is local to it and
    // gone after the call.
    written.assign(buffer != nullptr ? buffer->View() : std::string_view());
    return true;
  }
  bool refuse = false;
  std::string written_name;
  std::string written;
};

TEST_F(MonitorTest, DebugShowsTheHardwareTextAndTheCounter) {
  LogInAdmin();
  EXPECT_EQ(Line("DEBUG"), "DEBUG\r\nDebug = \r\nDelta.Counter = 0" + kPrompt)
      << "no hardware object: an empty text";
  // Creating the object is enough for the console to find it through Hard(). The local pointer
  // holds it until the test ends.
  THardPtr<TRecordingHard> hard = THard::Create<TRecordingHard>();
  hard->SetText("probe 7");
  EXPECT_EQ(Line("debug"), "debug\r\nDebug = probe 7\r\nDelta.Counter = 0" + kPrompt);
}

TEST_F(MonitorTest, HardHeaderShowsEveryFieldInHex) {
  LogInAdmin();
  // The start addresses are not set here and show the default of 0. The others get values whose
  // hex form is easy to check, such as 512 for $00000200 and 19 for $00000013. The serial number
  // is the exception to the hex layout and goes through SerialToText.
  THardwareHeader& h = StationHardwareHeader();
  h.RamSize = 0x10000000;
  h.SectorCount = 512;
  h.SectorSize = 0x20000;
  h.Serial = 0x00020003;
  h.HardKind = 0x1F;
  h.HardIndex = 2;
  h.ProductKind = 19;
  h.ProductOptions = 0xABCDEF01;
  h.Mac = {0x02, 0x42, 0x58, 0x0A, 0xBC, 0xDE};
  const std::string rule = "\r\n " + std::string(78, '-');
  EXPECT_EQ(Line("Z4HH"), "Z4HH\r\n Hard Header Z4 (V6-Avuro)" + rule +
                              "\r\n RAM Start     = $00000000"
                              "\r\n RAM Size      = $10000000"
                              "\r\n FLASH Start   = $00000000"
                              "\r\n FLASH S.Count = $00000200"
                              "\r\n FLASH S.Size  = $00020000" +
                              rule + "\r\n ID      = " + SerialToText(0x00020003) +
                              "\r\n HKIND   = $0000001F"
                              "\r\n HINDICE = $00000002"
                              "\r\n SKIND   = $00000013"
                              "\r\n SOPTION = $ABCDEF01" +
                              rule + "\r\n MAC.Add = 024258-0ABCDE" + kPrompt);
  // Puts the shared header back, so that later tests do not see these values.
  StationHardwareHeader() = DefaultHardwareHeader();
}

TEST_F(MonitorTest, MemoryStatisticsGiveEveryFigureInHexAndDecimal) {
  LogInAdmin();
  const std::string report = Line("MST");
  EXPECT_EQ(report.rfind("MST\r\n==> Info Memory Windows\r\n Length             = $00000020 = "
                         "        32",
                         0),
            0u)
      << report;
  // Each figure: its name padded to 19, "= $", 8 hex digits, " = ", the same
  // value in decimal right-aligned in 10.
  const std::regex figure(" ([A-Za-z]+) *= \\$([0-9A-F]{8}) = ([ 0-9]{10})");
  int figures = 0;
  for (std::sregex_iterator it(report.begin(), report.end(), figure), end; it != end; ++it) {
    ++figures;
    // Both columns are printed from the value after it was cut to 32 bits, so they agree even for
    // a figure that is too large, such as the virtual address space.
    EXPECT_EQ(std::stoull((*it)[2].str(), nullptr, 16), std::stoull((*it)[3].str()))
        << (*it)[1].str();
  }
  // Eight figures of the memory status and twelve of the heap. The three TBuffer lines have no
  // dollar sign and are not counted.
  EXPECT_EQ(figures, 20) << report;
  for (const char* name : {"MemoryLoad", "TotalPhys", "AvailVirtual", "TotalAddrSpace",
                           "HeapErrorCode", "AllocMemCount", "AllocMemSize"}) {
    EXPECT_NE(report.find(std::string("\r\n ") + name + " "), std::string::npos) << name;
  }
  uint32_t count = 0;
  uint64_t net = 0;
  uint64_t gross = 0;
  TBufferStats(count, net, gross);
  EXPECT_NE(report.find("\r\n==> Info TBuffer Statistics\r\n TBuf Count         = "),
            std::string::npos);
  // The two sizes are 64-bit numbers and may outgrow their ten columns, hence "ten or more". The
  // prompt at the end of the pattern ties these lines to the end of the report.
  const std::regex buffers(
      "\r\n TBuf Count         = ([ 0-9]{10})\r\n Size Net           = ([ 0-9]{10,})"
      "\r\n Size Brut          = ([ 0-9]{10,})\r\n\n>>$");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, buffers)) << report;
  EXPECT_LE(std::stoull(m[2].str()), std::stoull(m[3].str())) << "net within gross";
  EXPECT_GT(std::stoull(m[1].str()), 0u);
}

TEST_F(MonitorTest, HeapInfoGoesToAFileThroughTheHardwareObject) {
  LogInAdmin();
  // With no hardware object there is nowhere to write the file, and the console reports an error
  // although the text itself could be made.
  EXPECT_EQ(Line("DHIF"), "DHIF\r\nERROR !" + kPrompt) << "no hardware object";
  THardPtr<TRecordingHard> hard = THard::Create<TRecordingHard>();
  EXPECT_EQ(Line("DHIF"), "DHIF\r\nOK !" + kPrompt);
  EXPECT_EQ(hard->written_name, kHeapReportFile);
  const std::string& text = hard->written;
  EXPECT_EQ(text.rfind("\r\n" + FormatSecs(LocalNow(), 2).substr(0, 10), 0), 0u) << text;
  for (const std::string& part :
       {std::string("\r\n==> Info Memory Windows\r\nLength\t32\r\nMemoryLoad\t"),
        std::string("\r\nTotalPhys\t"), std::string("\r\nAllocMemSize\t"),
        std::string("\r\n==> Info TBuffer\r\nCount\t")}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  const std::string columns = "\r\nType\tAddress\tSize\tClass\tName";
  // The report closes with the headings of a block list, and nothing may follow them.
  EXPECT_EQ(text.substr(text.size() - columns.size()), columns) << "the last line, no rows";
  hard->refuse = true;
  EXPECT_EQ(Line("DHIF"), "DHIF\r\nERROR !" + kPrompt) << "a refused write is no success";
}

// ---- scheduler views: NODTSK, NODLAST ----------------------------------------

// A scheduled node whose cycle takes work_ms on the test clock.
class TBusyNode : public TNodMajor {
  BRIXY_NOD_CLASS(TBusyNode)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 990); }
  void Action(int action) override {
    TNodMajor::Action(action);
    // The node asks for its cycles itself when the tree starts it.
    if (action == kActStart) SetScheduled(true);
    // The cycle moves the test clock instead of really working, and the scheduler measures that as
    // its run time: 60 here gives a longest run of 60 ms. The clock is null until AddBusy has set
    // it, which happens after the node is made.
    if (action == kActCycle && clock != nullptr) clock->Advance(work_ms);
  }
  TManualClockSource* clock = nullptr;
  int64_t work_ms = 0;

 protected:
  TBusyNode() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBusyNode, TNodMajor)

class MonitorTaskTest : public MonitorTest {
 protected:
  TBusyNode* AddBusy(TNod* parent, std::string_view name, int64_t work_ms) {
    auto* node = NodCast<TBusyNode>(parent->AddChild(TBusyNode::StaticClass(), name, true));
    node->clock = &clock;
    node->work_ms = work_ms;
    return node;
  }
  // Leaves 10 ms between passes and lets every due node run once more.
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      Advance(10);
      root->RunTasks();
    }
  }
};

TEST_F(MonitorTaskTest, TaskListShowsEachSlotAndFiltersByLongestRun) {
  // A deep node whose path passes 50 characters.
  TNod* a = root->AddChild(TNodFolder::StaticClass(), std::string(19, 'A'), true);
  TNod* b = a->AddChild(TNodFolder::StaticClass(), std::string(19, 'B'), true);
  TBusyNode* slow = AddBusy(b, "Slow", 60);
  TBusyNode* quick = AddBusy(root.get(), "Quick", 3);
  // Twelve idle nodes with the slow and the quick one make 14 slots, so the list cannot fit into
  // one refresh of 11.
  for (int i = 0; i < 12; ++i) AddBusy(root.get(), "Idle" + std::to_string(i), 0);
  Passes(3);
  ASSERT_EQ(slow->LongestRun(), 60);
  const int32_t slots = root->TaskCount();
  ASSERT_GT(slots, 11) << "more slots than one refresh shows";
  LogInAdmin();
  const std::string head = Line("NODTSK");
  // The command prints just the heading; the rows come with the refreshes that follow.
  EXPECT_EQ(head, "NODTSK\r\n Nod Task List (" + std::to_string(slots) +
                      ")\r\n  ID   Ms.Max       Cycle  PATH\r\n " + std::string(78, '-'));
  EXPECT_EQ(console->View(), TMonitor::kViewTaskList);
  // The first refresh shows 11 slots, the second the rest and the prompt.
  Advance(40);
  console->Poll();
  const std::string first = Take();
  // A refresh looks at 11 slots, and a free one gives no line, so there may be fewer lines than
  // that.
  EXPECT_LE(std::count(first.begin(), first.end(), '\n'), 11) << first;
  EXPECT_EQ(first.find(kPrompt), std::string::npos);
  const std::string all = first + RunView();
  EXPECT_EQ(all.substr(all.size() - kPrompt.size()), kPrompt);
  // Builds the row that TaskListStep prints: the slot in five digits with leading zeros, the
  // longest run right-aligned in 5, the cycle count in 12, and the path cut at 50 characters. No
  // pass runs between printing and comparing, so the counts still match.
  auto line = [](const TNod* n, int32_t slot) {
    char b[64];
    std::snprintf(b, sizeof b, "\r\n %05d  %5u%12u  ", slot, unsigned(n->LongestRun()),
                  unsigned(n->CycleCount()));
    return b + n->FullPath().substr(0, 50);
  };
  int32_t slow_slot = 0;
  int32_t quick_slot = 0;
  for (int32_t s = 1; s <= slots; ++s) {
    if (root->TaskAt(s) == slow) slow_slot = s;
    if (root->TaskAt(s) == quick) quick_slot = s;
  }
  EXPECT_NE(all.find(line(slow, slow_slot)), std::string::npos) << all;
  EXPECT_NE(all.find(line(quick, quick_slot)), std::string::npos) << all;
  int32_t filled = 0;
  for (int32_t s = 1; s <= slots; ++s) filled += root->TaskAt(s) != nullptr ? 1 : 0;
  // Each row has one line feed and the prompt two, hence filled + 2.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), filled + 2) << "every node, then the prompt";
  // -50: only the nodes whose longest run took 50 ms or more.
  std::string filtered = Line("NODTSK -50");
  filtered += RunView();
  EXPECT_EQ(console->TaskFilter(), 50u);
  EXPECT_NE(filtered.find(" Ms.Max>=50\r\n"), std::string::npos) << filtered;
  EXPECT_NE(filtered.find(line(slow, slow_slot)), std::string::npos) << filtered;
  EXPECT_EQ(filtered.find(line(quick, quick_slot)), std::string::npos) << filtered;
  EXPECT_EQ(filtered.substr(filtered.size() - kPrompt.size()), kPrompt);
}

TEST_F(MonitorTaskTest, LastNodesListsTheNewestIdsOnePerRefresh) {
  TNod* first = root->AddChild(TNodFolder::StaticClass(), "First", false);
  TNod* deep = first->AddChild(TNodFolder::StaticClass(), std::string(19, 'C'), false);
  for (int i = 0; i < 3; ++i) {
    deep = deep->AddChild(TNodFolder::StaticClass(), std::string(19, 'D'), false);
  }
  // Gives the chain its ids first, so that the node added next gets a higher one.
  root->AssignMissingIDs();
  TNod* gone = root->AddChild(TNodFolder::StaticClass(), "Gone", false);
  root->AssignMissingIDs();
  // The id is noted before the node is freed, as it cannot be asked for afterwards. This leaves a
  // gap at the newest id.
  const int32_t gone_id = gone->NodId();
  ASSERT_GT(gone_id, 0);
  TNod::Free(gone);
  LogInAdmin();
  EXPECT_EQ(Line("NODLAST"), "NODLAST\r\nNod Last Create");
  EXPECT_EQ(console->View(), TMonitor::kViewLastNodes);
  int refreshes = 0;
  std::string all;
  while (console->View() == TMonitor::kViewLastNodes && refreshes < 200) {
    Advance(40);
    console->Poll();
    all += Take();
    ++refreshes;
  }
  // The view counts ids, not nodes: an id without a node uses up a refresh without printing. It
  // therefore takes 100 refreshes however few nodes the tree has. The limit of 200 in the loop is
  // there for a view that fails to end.
  EXPECT_EQ(refreshes, 100);
  EXPECT_EQ(all.substr(all.size() - kPrompt.size()), kPrompt);
  char id[16];
  std::snprintf(id, sizeof id, "%06d", deep->NodId());
  const std::string deep_line = "\r\nID:" + std::string(id) + " " + deep->FullPath().substr(0, 70);
  // Makes sure that the path really is longer than 70 characters, so that the expected line tests
  // the cut.
  ASSERT_GT(deep->FullPath().size(), 70u);
  // The freed node had the newest id, so the first line printed must belong to the deepest node of
  // the chain. Both searches have to find the same place.
  EXPECT_EQ(all.find("\r\nID:"), all.find(deep_line)) << "newest first:\n" << all;
  std::snprintf(id, sizeof id, "ID:%06d", gone_id);
  EXPECT_EQ(all.find(id), std::string::npos) << "an id without a node is passed over";
  std::snprintf(id, sizeof id, "ID:%06d ", first->NodId());
  EXPECT_NE(all.find(id), std::string::npos);
}

}  // namespace
