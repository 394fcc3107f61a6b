// The exchange object: its description and status lines, the centre's
// planned commands, the chunk replies it reads, and whole transfers
// through the station's own VEP customer against the station's own VDC
// server (its file offer and parameter upload), in one process.
#include "services/admin/admin_exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "services/admin/admin_test_support.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_test_support.h"
#include "services/vep/vep_customer.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_test_support.h"
#include "services/vep/vep_unit.h"

namespace {

using admin_test::AdminFixture;
using ptc_test::kPTPAR;
using ptc_test::kPTVAL;

// Plays the data centre by hand: Build takes the next record the exchange wants to send, and
// Answer feeds back a reply to that record. Every reply therefore needs a matching Build before
// it, and the helpers below keep that order for the tests.
class AdminExchange : public AdminFixture {
 protected:
  // The description, accepted; then a value report and its reply, which
  // may carry a command.
  void Describe() {
    const auto par = ptc_test::Build(*ex);
    // A fatal assertion in a helper leaves only the helper. The test goes on with an empty
    // description, which its own length check then stops.
    ASSERT_EQ(par.Cmd, kPTPAR);
    description = par.Data;
    ptc_test::Answer(*ex, kPTPAR, "1|");
  }
  // Plans one command and returns the Arg of the following value report. Its third '|' field is
  // the acknowledgement: 11 for an accepted command 11, -15 for a refused command 15.
  std::string Command(int32_t id, int32_t date, std::string body) {
    const auto val = ptc_test::Build(*ex);
    EXPECT_EQ(val.Cmd, kPTVAL);
    ptc_test::Answer(*ex, kPTVAL, "1|" + TimeToCompactText(date) + "|", PTCKeyToText(id) + "|",
                     std::move(body));
    return ptc_test::Build(*ex).Arg;  // the acknowledgement rides the next report
  }
  // A reply to the download's chunk request.
  void Chunk(std::string_view st, std::string_view arg, std::string_view data) {
    ptc_test::Answer(*ex, kAdminCmdGF, std::string(st), std::string(arg), std::string(data));
  }
  std::string description;
};

TEST_F(AdminExchange, DescriptionAndStatusLines) {
  Describe();
  // Five lines: last command, last id, free flash with the store's size,
  // free memory with the memory size, the field-bus modules.
  const std::string free = std::to_string(hard->DiskFree());
  const std::string mem = std::to_string(hard->MemFree());
  // Fields end with a tab and lines with a carriage return. Only the tail of the description is
  // compared, because what precedes these five lines is not fixed here. The free figures are read
  // after the description was built, so nothing in between may change flash or memory use.
  const std::string expected_tail = "0\t139264\t\x18\r0\t8192\t\x18\r" + free +
                                    "\t24576\t67108864\t\r" + mem + "\t24576\t" +
                                    std::to_string(hard->MemSize()) + "\t\r0\t8192\t0\t\r";
  ASSERT_GE(description.size(), expected_tail.size());
  EXPECT_EQ(description.substr(description.size() - expected_tail.size()), expected_tail);
  const auto val = ptc_test::Build(*ex);
  ASSERT_EQ(val.Cmd, kPTVAL);
  // The search text has a tab at both ends, so each figure must match a whole field and not just a
  // part of a longer number.
  EXPECT_NE(val.Data.find("\t0\t0\t" + free + "\t" + mem + "\t0\t"), std::string::npos);
}

TEST_F(AdminExchange, TheFieldBusModulesOfTheFirstMasterNetworkAreCounted) {
  RegisterFieldbusKelBusClasses();
  // The flash store's owner stands for the hardware node here.
  auto* master = NodCast<TNodNetKlBMaster>(
      store->Parent()->AddChild(TNodNetKlBMaster::StaticClass(), "KelBUS", true));
  ASSERT_NE(master, nullptr);
  TNodRessKelBusFolder* modules = master->EnsureFolder();
  ASSERT_NE(modules, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The sites go under the folder the master itself supplied, which is the one whose CountOk is
    // read below.
    ASSERT_NE(folder->CreateRessource(TNodRessKelBusSite::StaticClass(), modules), nullptr);
  }
  const TAdminModuleCount count = AdminFieldBusModules();
  EXPECT_EQ(count.Sites, 3);
  EXPECT_EQ(count.Answering, modules->CountOk());
  Describe();
  // The answering count is taken from the folder instead of written as a number, so only the total
  // of 3 is fixed by this test.
  const std::string line5 = std::to_string(modules->CountOk()) + "\t8192\t3\t\r";
  ASSERT_GE(description.size(), line5.size());
  EXPECT_EQ(description.substr(description.size() - line5.size()), line5);
}

TEST_F(AdminExchange, PlannedCommandsAreReadFromFieldsSevenToTwelve) {
  Describe();
  // One hour ahead. The loop adds the id as seconds, so no two cases share a date.
  const int32_t date = UTCNow() + 3600;
  // Six leading tabs leave fields one to six empty. In the first row field 7 is the code 2, field
  // 8 the track flag 1, field 9 "src", field 10 "new.VZ4", field 11 the size and field 12 the
  // option "Restart".
  struct Case {
    int32_t id;
    const char* body;
    bool accepted;
    // The code as stored, which can differ from the one sent: the row that sends 20 expects 14.
    int32_t code;
    const char* text;  // CommandText (UTF-8)
  } cases[] = {
      {11, "\t\t\t\t\t\t2\t1\tsrc\tnew.VZ4\t12x34\tRestart\t", true, 2,
       "Chargement dans l'UTL du paramétrage complet - new.VZ4 - Avec redémarrage"},
      {12, "\t\t\t\t\t\t20\t0\ta\tb\t\t\t", true, 14, "Chargement dans l'UTL du logiciel système"},
      {13, "\t\t\t\t\t\t3\t0\t\t\t\tApply\t", true, 3,
       "Chargement dans l'UTL du fichier de configuration - Appliquer les préférences"},
      {14, "\t\t\t\t\t\t10\t0\t*.BAK\t\t\t\t", true, 10, "Nettoyer la flash - *.BAK"},
      {15, "\t\t\t\t\t\t4\t0\tsrc\tdest\t", false, 0, ""},  // field 12 missing
      {16, "\t\t\t\t\t\t4\t0", false, 0, ""},              // field 8 not ended by a TAB
  };
  int slot_count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string ack = Command(c.id, date + c.id, c.body);
    EXPECT_EQ(StrField(ack, 3, '|'), PTCKeyToText(c.accepted ? c.id : -c.id));
    if (!c.accepted) continue;
    ++slot_count;
    int slot = 0;
    // The scan starts at slot 2, and a slot whose date is 0 does not count as holding the command
    // even if its id matches.
    for (int s = 2; s <= kPtcSlotMax; ++s) {
      if (ex->Slots().CmdId(s) == c.id && ex->Slots().Date(s) != 0) slot = s;
    }
    ASSERT_NE(slot, 0);
    EXPECT_EQ(ex->PlannedRecord(slot).Code, c.code);
    EXPECT_EQ(StrAnsiToUtf8(ex->CommandText(slot)), c.text);
  }
  // Refused commands must not take a slot: of the six cases, the four accepted ones remain
  // planned.
  EXPECT_EQ(ex->Slots().CountPlanned(), slot_count);
  // The first accepted command, id 11, is expected in slot 2, the lowest one scanned above.
  const TAdminCommand& first = ex->PlannedRecord(2);
  EXPECT_EQ(first.Size, 1234u);  // the decimal digits of "12x34"
  EXPECT_EQ(first.Track, 1);
}

// Each case first receives 4 bytes of a 10-byte file, then a second reply that differs in one
// header field. The row that repeats name, total and time stamp with offset 4 is the only one that
// lets the transfer go on.
TEST_F(AdminExchange, ChunkRepliesAreCheckedAgainstTheTransfer) {
  struct Case {
    const char* name;
    const char* second_arg;  // the reply to the second chunk request
    uint8_t result;          // 1: the download goes on
  } cases[] = {
      {"offset equal to the bytes held", "f|10|4|20260101120000|", kAdmResOk},
      {"offset past the bytes held", "f|10|5|20260101120000|", kAdmResParam},
      {"another total", "f|11|4|20260101120000|", kAdmResAbort},
      {"another time stamp", "f|10|4|20260101120001|", kAdmResAbort},
      {"another name", "g|10|4|20260101120000|", kAdmResParam},
      {"a zero total", "f|0|4|20260101120000|", kAdmResParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The transfer state outlives a pass of the loop, so it is cleared before each start; a start
    // during a busy transfer is refused.
    ex->ResetTransfer(false);
    ASSERT_EQ(ex->StartDownload("f", false), kAdmResOk);
    auto built = ptc_test::Build(*ex);
    // A description may be due before the chunk request. It has to be accepted first, and the
    // request is then the next record built.
    if (built.Cmd == kPTPAR) {
      ptc_test::Answer(*ex, kPTPAR, "1|");
      built = ptc_test::Build(*ex);
    }
    ASSERT_EQ(built.Cmd, kAdminCmdGF);
    EXPECT_EQ(built.Arg, "f|0|16384|");
    Chunk("1|", "f|10|0|20260101120000|", "abcd");
    ASSERT_EQ(ex->TransferState(), kAdmXferDownloading);
    // The offset asked for is the number of bytes held: 0 at first, then 4 after "abcd". The size
    // asked for stays 16384.
    EXPECT_EQ(ptc_test::Build(*ex).Arg, "f|4|16384|");
    Chunk("1|", c.second_arg, "efgh");
    // In the accepted case 8 of the 10 bytes are held, so the result is still OK while the
    // download is unfinished.
    EXPECT_EQ(ex->TransferResult(), c.result);
    // The download has taken the scratch container, and clearing the transfer is a separate step.
    // Without this release the container would stay taken for the next case.
    ReleaseScratchVZ4();
  }
  // A busy transfer refuses another start; an empty reference is refused.
  ex->ResetTransfer(false);
  TVZ4* container = AcquireScratchVZ4(nullptr, true, true);
  ASSERT_NE(container, nullptr);
  container->AppendStr("x");
  ASSERT_EQ(ex->StartUpload("up", container), kAdmResOk);
  // StartUpload takes over the container and nulls the caller's pointer, so the test must not use
  // it afterwards.
  EXPECT_EQ(container, nullptr);
  EXPECT_EQ(ex->StartDownload("f", false), kAdmResBusy);
  ex->ResetTransfer(false);
  EXPECT_EQ(ex->StartDownload("", false), kAdmResParam);
  ReleaseScratchVZ4();
}

TEST_F(AdminExchange, ADownloadEndsAfterItsTimeLimit) {
  ASSERT_EQ(ex->StartDownload("f", false), kAdmResOk);
  if (ptc_test::Build(*ex).Cmd == kPTPAR) {
    ptc_test::Answer(*ex, kPTPAR, "1|");
    ptc_test::Build(*ex);
  }
  Chunk("1|", "f|100|0||", "abcd");
  ASSERT_EQ(ex->TransferState(), kAdmXferDownloading);
  // One second beyond the limit, in milliseconds. The cast comes first so that the product is
  // computed in 64 bits.
  clock.Advance(int64_t(kAdminDownloadSecs + 1) * 1000);
  ClockTick();
  ptc_test::Build(*ex);
  // This chunk is correct in itself, with the right total and offset 4 for the 4 bytes held, so
  // the elapsed time alone accounts for the result.
  Chunk("1|", "f|100|4||", "efgh");
  EXPECT_EQ(ex->TransferState(), kAdmXferDownloaded);
  EXPECT_EQ(ex->TransferResult(), kAdmResTimeOut);
  // An End reply that leaves bytes missing is an error.
  ex->ResetTransfer(false);
  ReleaseScratchVZ4();
  ASSERT_EQ(ex->StartDownload("f", false), kAdmResOk);
  ptc_test::Build(*ex);
  // Reply code 4 ends the file here with 4 of 100 bytes received.
  Chunk("4|", "f|100|0||", "abcd");
  EXPECT_EQ(ex->TransferResult(), kAdmResError);
  ReleaseScratchVZ4();
}

TEST(AdminReaders, StampsAndReplyCodes) {
  struct Case {
    const char* text;
    bool valid;
  } stamps[] = {{"20260101120000", true},  {"20260101120000.250", true}, {"19991231235959", false},
                {"21000101000000", false}, {"2026010112000", false},      {"20260101120000.25", false},
                {"2026010112000x", false}, {"", false}};
  // A stamp is fourteen digits, optionally followed by a point and exactly three more. The rows
  // with the years 1999 and 2100, thirteen digits, a two-digit fraction, a letter or no text at
  // all must read as 0.
  for (const Case& c : stamps) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AdminStampFromText(c.text) != 0, c.valid);
  }
  // The stamps count milliseconds, so the fraction .250 makes a difference of 250.
  EXPECT_EQ(AdminStampFromText("20260101120000.250") - AdminStampFromText("20260101120000"), 250);
  EXPECT_EQ(AdminReplyCode("4|x"), 4);
  EXPECT_EQ(AdminReplyCode("16|"), 16);
  // 16 is still read as a code, while 17, a negative number and one too long for an integer all
  // become the error code instead of being cut or wrapped.
  EXPECT_EQ(AdminReplyCode("17|"), kAdmResError);
  EXPECT_EQ(AdminReplyCode("-1"), kAdmResError);
  EXPECT_EQ(AdminReplyCode("99999999999999999999|"), kAdmResError);
  const TAdminChunkHeader h = AdminReadChunkHeader("name|52428801|-5|20260101120000|");
  EXPECT_EQ(h.Name, "name");
  // The total comes through unchanged while the negative offset is read as 0; the two fields are
  // not treated alike.
  EXPECT_EQ(h.Total, 52428801);
  EXPECT_EQ(h.Offset, 0);
}

// ---------------------------------------------------------------------------
// Against the station's own VDC server

constexpr uint32_t kSerial = 5150;

// Sends every session to one and the same unit, whatever the session is, so the tests can set up
// and inspect that unit directly.
class OneUnit : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession&, const VepRecord& request) override {
    return unit.Identify(request, UTCNow());
  }
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    // The lookup hands out a copy of the offered bytes for the exact name, and no value for any
    // other name.
    return unit.HandleRecord(request, reply, [this](std::string_view name) {
      return name == offered_name ? std::optional<std::string>(offered) : std::nullopt;
    });
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    return unit.EndExchange(reply);
  }
  TVepUnit unit{kSerial};
  std::string offered_name;
  std::string offered;
};

class AdminToServer : public AdminFixture {
 protected:
  void SetUp() override {
    customer.HardwareHeader.assign(52, 0);
    // The serial goes into bytes 24 to 27, low byte first: 5150 is 0x141E, giving 0x1E, 0x14, 0,
    // 0. It must equal the serial the unit was built with.
    for (int i = 0; i < 4; ++i) customer.HardwareHeader[size_t(24 + i)] = uint8_t(kSerial >> (8 * i));
    customer.Install();  // before the resource: its reflection registers here
    AdminFixture::SetUp();
  }
  int Session() { return vep_test::CustomerSession(customer, sessions, server, 100); }

  TVepCustomer customer;
  TVACSessionTable sessions;
  OneUnit server;
};

TEST_F(AdminToServer, TheServersOfferedFileIsLoadedAndConfigIniFetched) {
  // 40000 bytes exceed one 16384-byte chunk request, and the different last byte makes a lost or
  // shifted end visible in the comparison.
  std::string bytes(40000, 'o');
  bytes.back() = '!';
  server.offered_name = "offer.txt";
  server.offered = bytes;
  ASSERT_TRUE(server.unit.Offer.SetName("offer.txt"));
  ASSERT_TRUE(server.unit.Offer.Offer());
  // The offer starts at the end of the unit's next exchange.
  for (int i = 0; i < 3 && server.unit.Offer.State() != kVepTransferRunning; ++i) Session();
  ASSERT_EQ(server.unit.Offer.State(), kVepTransferRunning);

  StartFromPins(4, "offer.txt");
  // The sessions run from inside the command's own loop, because the command can advance only
  // while the customer talks to the server.
  ASSERT_TRUE(RunCommand([&] { EXPECT_LT(Session(), 100); }));
  EXPECT_EQ(FileText("offer.txt"), bytes);
  // RunID returns to 0 only when the command has finished and cleaned up, so this checks more than
  // the arrival of the file.
  EXPECT_EQ(admin->RunID(), 0);

  PutFile("Config.ini", "SYSTEM.B=2\r");
  ASSERT_TRUE(server.unit.Upload.Ask());
  // The request starts at the end of the unit's next exchange.
  for (int i = 0; i < 3 && server.unit.Upload.State() != kVepTransferRunning; ++i) Session();
  ASSERT_EQ(server.unit.Upload.State(), kVepTransferRunning);
  // Command 6 sends Config.ini. The server's request must already be running, which the assertion
  // above makes sure of.
  StartFromPins(6);
  ASSERT_TRUE(RunCommand([&] { Session(); }));
  // The journal is added to the failure message, since it tells which step the command reached.
  EXPECT_EQ(server.unit.Upload.State(), kVepTransferDone) << JournalText();
  EXPECT_EQ(server.unit.Upload.Received(), "SYSTEM.B=2\r");
}

}  // namespace
