// The station's text console from the outside: a Python client on the real
// program's TELNET port (one station for every console case), and the
// journal's ring across a backup and a restart of the station assembly.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/points/text_point.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/journal/jrnl_node.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

const std::string kAck = "\x06 OK";
const std::string kNak = "\x15### ERROR ";
const std::string kPrompt = "\r\n\n>>";

// A console client in Python: connects to the port and runs the steps in
// order, each ("expect", text) waiting for the text to arrive after what
// the previous expect matched, ("send", text) sending it, ("poll", line,
// want) sending the line again every 200 ms until its reply holds want, or
// ("closed", "") waiting for the station to end the connection. Prints what
// it received; the last line says "DONE" or what it waited for in vain. A
// third argument is the local address to connect from.
constexpr std::string_view kClientScript = R"PY(
import json, socket, sys, time
port, steps = int(sys.argv[1]), json.loads(sys.argv[2])
source = (sys.argv[3], 0) if len(sys.argv) > 3 else None
s = socket.create_connection(("127.0.0.1", port), timeout=20, source_address=source)
got, seen, end = b"", 0, time.time() + 40
def fail(what):
    sys.stdout.buffer.write(got + b"\nFAILED: " + what.encode("latin-1"))
    sys.exit(1)
def receive(kind, text):
    global got
    if time.time() > end:
        fail(kind + " " + repr(text))
    s.settimeout(max(0.05, end - time.time()))
    try:
        chunk = s.recv(4096)
    except socket.timeout:
        return True
    if not chunk:
        return False
    got += chunk
    return True
for kind, text, want in steps:
    data = text.encode("latin-1")
    if kind == "send":
        s.sendall(data)
        continue
    if kind == "poll":
        while True:
            start = len(got)
            s.sendall(data)
            while got.find(b"\r\n\n>>", start) < 0:
                if not receive(kind, text):
                    fail("connection ended at " + repr(text))
            if want.encode("latin-1") in got[start:]:
                seen = len(got)
                break
            time.sleep(0.2)
        continue
    while True:
        if kind == "expect":
            at = got.find(data, seen)
            if at >= 0:
                seen = at + len(data)
                break
        if not receive(kind, text):
            if kind == "closed":
                break
            fail("connection ended before " + repr(text))
sys.stdout.buffer.write(got + b"\nDONE")
)PY";

struct TStep {
  TStep(std::string kind, std::string text, std::string want = {})
      : Kind(std::move(kind)), Text(std::move(text)), Want(std::move(want)) {}
  std::string Kind;
  std::string Text;
  std::string Want;
};
using TSteps = std::vector<TStep>;

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs the client; answers its transcript (ending "DONE" when every step
// was met).
std::string RunClient(const std::string& dir, uint16_t port, const TSteps& steps,
                      const std::string& source = {}) {
  const std::string script = dir + "/console_client.py";
  if (FILE* f = fopen(script.c_str(), "w")) {
    fwrite(kClientScript.data(), 1, kClientScript.size(), f);
    fclose(f);
  }
  std::string json = "[";
  for (const TStep& step : steps) {
    if (json.size() > 1) json += ",";
    json += "[" + JsonText(step.Kind) + "," + JsonText(step.Text) + "," + JsonText(step.Want) + "]";
  }
  json += "]";
  std::string command =
      "python3 " + ShellQuote(script) + " " + std::to_string(port) + " " + ShellQuote(json);
  if (!source.empty()) command += " " + ShellQuote(source);
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool Done(const std::string& transcript) {
  return transcript.size() >= 5 && transcript.substr(transcript.size() - 5) == "\nDONE";
}

TSteps LogInSteps(std::string_view password) {
  return {{"expect", "MONITOR v3.1.1"}, {"expect", "Login: "},    {"send", "Admin\r"},
          {"expect", "Password: "},     {"send", std::string(password) + "\r"}};
}

// Adds a text point "Note" to the resources of the station's saved tree,
// so that the program starts with a point whose texts become journal
// events.
bool AddTextPoint(const TStationDir& dir) {
  return EditSavedTree(dir, [](TNodRoot& root) {
    TNod* folder = root.FindByPath(":brix.RESS");
    return folder != nullptr &&
           folder->AddChild(TNodRessString::StaticClass(), "Note", true) != nullptr;
  });
}

// One station for every console case.
class ConsoleSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir;
    prepared_ = dir_->WriteConfig("Console_A") && AddTextPoint(*dir_);
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) {
      station_->Signal(SIGTERM);
      station_->Wait();
    }
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  // The shared station, started again when a case stopped it.
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "no station directory";
    if (station_ != nullptr && station_->Running()) return;
    delete station_;
    station_ = new TStationProcess(*dir_);
    ASSERT_TRUE(station_->WaitReady()) << station_->Output() << station_->Errors();
  }
  std::string Run(TSteps steps, const std::string& source = {}) {
    return RunClient(dir_->Dir(), dir_->TelnetPort(), steps, source);
  }

  static TStationDir* dir_;
  static TStationProcess* station_;
  static bool prepared_;
};

TStationDir* ConsoleSystem::dir_ = nullptr;
TStationProcess* ConsoleSystem::station_ = nullptr;
bool ConsoleSystem::prepared_ = false;

TEST_F(ConsoleSystem, AdminLogsInReadsANodeAndGetsAckAndNakReplies) {
  TSteps steps = LogInSteps(".");
  const TSteps commands = {
      {"expect", "*" + kPrompt},
      {"send", "NOD :System.Identity\r"},
      {"expect", "\r\nRead OK! =\r\nConsole_A" + kPrompt},
      {"send", "mf w\r"},
      {"expect", "\r\nMemory Format:Word ($0..$FFFF)\r\n" + kAck + kPrompt},
      {"send", "D XYZ\r"},
      {"expect", "\r\n" + kNak + " ? -> INFO,DIR,MAP,REN,DEL,CHK,SC,AC,WF" + kPrompt},
      {"send", "QUIT\r"},
      {"closed", ""},
  };
  steps.insert(steps.end(), commands.begin(), commands.end());
  const std::string got = Run(steps);
  EXPECT_TRUE(Done(got)) << got;
  EXPECT_EQ(got.find("\r\nPassword: ."), std::string::npos) << "the password is not echoed";
}

// A wrong password gives no prompt: the log-in starts again, and the next
// line is taken as a user name.
TEST_F(ConsoleSystem, AWrongPasswordIsAskedAgainAndGetsNoCommand) {
  TSteps steps = LogInSteps("wrong");
  const TSteps again = {
      {"expect", "*****\r\nLogin: "},
      {"send", "INFO\r"},
      {"expect", "INFO\r\nPassword: "},
      {"send", "x\r"},
      {"expect", "\r\nLogin: "},
      {"send", "Admin\r"},
      {"expect", "Password: "},
      {"send", ".\r"},
      {"expect", "*" + kPrompt},
      {"send", "QUIT\r"},
      {"closed", ""},
  };
  steps.insert(steps.end(), again.begin(), again.end());
  const std::string got = Run(steps);
  EXPECT_TRUE(Done(got)) << got;
  EXPECT_EQ(got.find(">>"), got.rfind(">>")) << "one prompt only, after the right password";
  EXPECT_EQ(got.find("System Information"), std::string::npos) << got;
}

// A stranger's wrong passwords: each connection is closed after three
// failures, and five in a row lock Admin out for the stranger's address
// only, even with the right password; Admin goes on from elsewhere, on the
// console and on the web.
TEST_F(ConsoleSystem, AStrangersFailuresLockAdminOutForHisAddressOnly) {
  const std::string stranger = "127.0.0.2";
  auto failure = [](std::string_view password) {
    return TSteps{{"expect", "Login: "}, {"send", "Admin\r"}, {"expect", "Password: "},
                  {"send", std::string(password) + "\r"}};
  };
  TSteps first;
  for (const char* guess : {"guess1", "guess2", "guess3"}) {
    const TSteps f = failure(guess);
    first.insert(first.end(), f.begin(), f.end());
  }
  first.push_back({"expect", "\r\nLogin refused.\r\n"});
  first.push_back({"closed", ""});
  std::string got = Run(first, stranger);
  EXPECT_TRUE(Done(got)) << got;
  EXPECT_EQ(got.find(">>"), std::string::npos) << got;
  // Two more failures lock the name for this address: the right password
  // is refused too.
  TSteps second;
  for (const char* password : {"guess4", "guess5", "."}) {
    const TSteps f = failure(password);
    second.insert(second.end(), f.begin(), f.end());
  }
  second.push_back({"expect", "\r\nLogin refused.\r\n"});
  second.push_back({"closed", ""});
  got = Run(second, stranger);
  EXPECT_TRUE(Done(got)) << got;
  EXPECT_EQ(got.find(">>"), std::string::npos) << got;
  // Admin from 127.0.0.1: the console, then the web's login form.
  TSteps admin = LogInSteps(".");
  admin.push_back({"expect", "*" + kPrompt});
  admin.push_back({"send", "QUIT\r"});
  admin.push_back({"closed", ""});
  got = Run(admin);
  EXPECT_TRUE(Done(got)) << got;
  const std::string web = Shell(
      "curl -s --max-time 10 -d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' "
      "'http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + "/System/Session-1'");
  EXPECT_NE(web.find("/VSID"), std::string::npos) << web;
}

TEST_F(ConsoleSystem, SystemReportsAndSchedulerViews) {
  TSteps steps = LogInSteps(".");
  const std::string rule = "\r\n " + std::string(78, '-');
  const TSteps commands = {
      {"expect", "*" + kPrompt},
      {"send", "Z4HH\r"},
      {"expect", "\r\n Hard Header Z4 (V6-Avuro)" + rule},
      {"expect", "\r\n FLASH S.Count = $00000200\r\n FLASH S.Size  = $00020000" + rule},
      {"expect", "\r\n SKIND   = $00000013"},
      {"expect", "\r\n MAC.Add = "},
      {"expect", kPrompt},
      {"send", "DEBUG\r"},
      {"expect", "\r\nDebug = "},
      {"expect", "\r\nDelta.Counter = 0" + kPrompt},
      {"send", "MST\r"},
      {"expect", "\r\n==> Info Memory Windows\r\n Length             = $00000020 =         32"},
      {"expect", "\r\n TotalPhys          = $"},
      {"expect", "\r\n AllocMemSize       = $"},
      {"expect", "\r\n==> Info TBuffer Statistics\r\n TBuf Count         = "},
      {"expect", kPrompt},
      {"send", "NODTSK\r"},
      {"expect", "\r\n Nod Task List ("},
      {"expect", ")\r\n  ID   Ms.Max       Cycle  PATH" + rule},
      {"expect", "\r\n 00001  "},
      {"expect", ":Net.FlashDisk"},
      {"expect", kPrompt},
      {"send", "NODLAST\r"},
      {"expect", "\r\nNod Last Create\r\nID:"},
      {"expect", kPrompt},
      {"send", "DHIF\r"},
      {"expect", "\r\nOK !" + kPrompt},
      {"send", "D DIR\r"},
      {"expect", "HeapInfo.Txt"},
      {"expect", kPrompt},
      {"send", "QUIT\r"},
      {"closed", ""},
  };
  steps.insert(steps.end(), commands.begin(), commands.end());
  const std::string got = Run(steps);
  EXPECT_TRUE(Done(got)) << got;
}

// The text point's new texts are journal events. Two are backed up, two
// more follow; a SIGTERM stop writes all four into the journal file.
TEST_F(ConsoleSystem, ASigtermStopSavesEventsRecordedAfterTheLastBackUp) {
  const std::string count = "NOD :brix.JRNL.EventCount\r";
  auto count_is = [](int n) { return "Read OK! =\r\n" + std::to_string(n) + kPrompt; };
  TSteps steps = LogInSteps(".");
  const TSteps commands = {
      {"expect", "*" + kPrompt},
      {"poll", count, count_is(0)},
      {"send", "NOD :brix.RESS.Note.Jrnl 1\r"},
      {"expect", "Write OK!"},
      {"send", "NOD :brix.RESS.Note.TrueStr First\r"},
      {"expect", "Write OK!"},
      {"send", "NOD :brix.RESS.Note.Manual 1\r"},
      {"expect", "Write OK!"},
      {"poll", count, count_is(1)},
      {"send", "NOD :brix.RESS.Note.TrueStr Second\r"},
      {"expect", "Write OK!"},
      {"poll", count, count_is(2)},
      {"send", "NOD :brix.JRNL.BackUp 1\r"},
      {"expect", "Write OK!"},
      // Written whole: 256 + 1000 x 1954 bytes.
      {"poll", "D DIR\r", " 1954256  Ok"},
      {"send", "NOD :brix.RESS.Note.TrueStr Third\r"},
      {"expect", "Write OK!"},
      {"poll", count, count_is(3)},
      {"send", "NOD :brix.RESS.Note.TrueStr Fourth\r"},
      {"expect", "Write OK!"},
      {"poll", count, count_is(4)},
  };
  steps.insert(steps.end(), commands.begin(), commands.end());
  const std::string got = Run(steps);
  ASSERT_TRUE(Done(got)) << got;

  station_->Signal(SIGTERM);
  ASSERT_EQ(station_->Wait(), 0) << station_->Errors();
  TBuffer file;
  dir_->WithStore([&](TNodFlashDisk& store) { store.ReadFile("Jrnl.BIN", &file); });
  ASSERT_EQ(file.Count(), 256u + 1000u * 1954u);
  // Newest first: ids 4 to 1, each with its status text (a counted text at
  // offset 268 of the record), then empty records.
  const char* texts[] = {"Fourth", "Third", "Second", "First"};
  for (int i = 0; i < 5; ++i) {
    const uint8_t* rec = file.Data() + 256 + size_t(i) * 1954;
    const int32_t id = int32_t(uint32_t(rec[0]) | uint32_t(rec[1]) << 8 |
                               uint32_t(rec[2]) << 16 | uint32_t(rec[3]) << 24);
    EXPECT_EQ(id, i < 4 ? 4 - i : 0) << "record " << i;
    if (i < 4) {
      const std::string status(reinterpret_cast<const char*>(rec + 269), rec[268]);
      EXPECT_EQ(status.rfind(texts[i], 0), 0u) << status;
    }
  }
}

// ---- the journal across a backup and a restart (in process) --------------------

class JournalRestart : public station_test::StationFixture {
 protected:
  TNodJrnlRAM* LoadedJournal() {
    auto* journal = NodCast<TNodJrnlRAM>(TNodJrnl::Instance());
    for (int i = 0; i < 2000 && journal != nullptr && !journal->Loaded(); ++i) Tick();
    return journal != nullptr && journal->Loaded() ? journal : nullptr;
  }
  // A system event of the node with its own status text.
  static int32_t Add(TNodJrnl* journal, TNod* source, int n) {
    JrnlEvent ev;
    JrnlEventClear(ev);
    ev.EventType = 4;
    ev.StatusText.Set("Event " + std::to_string(n));
    return journal->AddEvent(source, ev);
  }
  // The console's way: NOD :brix.JRNL.BackUp 1.
  bool FireBackUp() {
    TVODRecord rec;
    ClearVODRecord(rec);
    MakeValueString(rec, "1");
    return window->Root()->AccessByPath(":brix.JRNL.BackUp", rec, true);
  }
};

TEST_F(JournalRestart, AWrappedRingComesBackAfterABackUpAndARestart) {
  TMainFiche& w = Show();
  TNodJrnlRAM* journal = LoadedJournal();
  ASSERT_NE(journal, nullptr);
  ASSERT_EQ(journal->Capacity(), 1000);
  TNod* source = w.Root()->FindByPath(":brix.LIB");
  ASSERT_NE(source, nullptr);
  for (int n = 1; n <= 1500; ++n) ASSERT_EQ(Add(journal, source, n), n);
  ASSERT_TRUE(FireBackUp());
  // The journal looks once a second; the store then writes the file.
  Tick(150);
  ASSERT_TRUE(TickUntilStorageIdle());
  TBuffer file;
  ASSERT_TRUE(hard->FileRead("Jrnl.BIN", &file));
  ASSERT_EQ(file.Count(), 256u + 1000u * 1954u);
  // Newest first: the first record is event 1500, the last event 501.
  auto id_at = [&file](uint32_t offset) {
    const uint8_t* p = file.Data() + offset;
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
  };
  EXPECT_EQ(id_at(256), 1500);
  EXPECT_EQ(id_at(256 + 999 * 1954), 501);

  ClearKernelRunning();
  Tick();
  ASSERT_EQ(w.BuildCount(), 2u);
  journal = LoadedJournal();
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->EventCount(), 1000);
  EXPECT_EQ(journal->LastId(), 1500);
  EXPECT_FALSE(journal->EventExists(500));
  for (int32_t id = 501; id <= 1500; ++id) {
    JrnlEvent ev;
    ASSERT_TRUE(journal->GetEvent(ev, id)) << id;
    ASSERT_EQ(ev.StatusText.Str(), "Event " + std::to_string(id));
  }
  JrnlEvent back;
  ASSERT_TRUE(journal->GetEvent(back, 1500));
  EXPECT_EQ(journal->NodeOfId(back.SourceNod), w.Root()->FindByPath(":brix.LIB"));
  // The next event gets 1501 and takes slot 501, over event 501.
  EXPECT_EQ(journal->Ring().WriteIndex(), 501);
  EXPECT_EQ(Add(journal, w.Root()->FindByPath(":brix.LIB"), 1501), 1501);
  EXPECT_EQ(journal->Ring().At(501).EventID, 1501);
  EXPECT_FALSE(journal->EventExists(501));
}

}  // namespace
