/*
 * Runs the console commands on an opened store with a 32-sector image and compares the replies,
 * mostly to the last character. Writes, renames and sector erases are queued, so a test calls
 * RunUntilIdle before looking at their result, or leaves it out to meet a busy store. The expected
 * heading, rule, OK and error texts are built here from literals instead of calling the code under
 * test, so a change in the reply format makes the tests fail.
 */
#include "kernel/flash/flash_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/flash/flash_test_support.h"
#include "kernel/lib/date_text.h"

namespace {

using flash_test::FlashFixture;

const std::string kRule = "\r\n " + std::string(78, '-');
const std::string kPrompt = "\r\n\n>>";
const std::string kOk = "\r\n\x06 OK" + kPrompt;

std::string Error(const std::string& text) { return "\r\n\x15### ERROR " + text + kPrompt; }

class FlashCommands : public FlashFixture {
 protected:
  void SetUp() override {
    FlashFixture::SetUp();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with a
    // store that did not open.
    ASSERT_NE(Open(), nullptr);
    // The tests start from an empty queue; with an agent waiting, INFO would print BUSY and CHK
    // would refuse.
    RunUntilIdle();
  }
  // Numbers in args are hexadecimal unless a test passes false, so "1E" means 30.
  TFlashConsoleReply Run(std::string_view command, std::string_view args = {}, bool hex = true) {
    return FlashConsoleCommand(*store, command, args, hex);
  }
  static std::string Head(const std::string& command) {
    return "\r\n FlashDisk > " + command + " ";
  }
};

// Of the 32 sectors three are protected (0, 15 and 31 in the MAP test), which leaves 29 for files,
// still free because nothing was written.
TEST_F(FlashCommands, InfoWhenIdle) {
  const TFlashConsoleReply r = Run("INFO");
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Printed, Head("INFO") + "(Idle)" + kRule +
                           "\r\n Vendor ID    :0"
                           "\r\n Device ID    :0"
                           "\r\n Base Address :$00000000"
                           "\r\n Sector Count :32"
                           "\r\n Sector Size  :65536"
                           "\r\n Sector Disk  :29"
                           "\r\n Sector Free  :29" +
                           kPrompt);
}

TEST_F(FlashCommands, InfoAndAgentListShowTheQueue) {
  // No pass runs before INFO and AL, so both writes are still waiting and show a position of 0.
  ASSERT_TRUE(Write("a.txt", Bytes(200000)));
  ASSERT_TRUE(Write("b.txt", "b"));
  const TFlashConsoleReply info = Run("info");
  // Cut at the rule, because only the busy line differs from the idle reply tested above.
  EXPECT_EQ(info.Printed.substr(0, info.Printed.find(kRule)),
            Head("info") + "(BUSY! Agent:2) Write  File ID=001 \"a.txt\" (0/200 000) = 0%");
  const TFlashConsoleReply list = Run("AL");
  EXPECT_EQ(list.Printed, Head("AL") + "(Agent List)" + kRule +
                              "\r\n 001  Write  File ID=001 \"a.txt\" (0/200 000) = 0%"
                              "\r\n 002  Write  File ID=002 \"b.txt\" (0/1) = 0%");
  Pass();  // plan
  Pass();  // the first sector prepared
  Pass();  // and its first 32 KB copied
  // The position counts a part's whole payload as soon as it is prepared, although only 32,768
  // bytes of the sector are copied by now. One sector takes 65,394 bytes of a file, 142 fewer than
  // its size; 65,394 of 200,000 is 32.7 percent, shown as 32.
  EXPECT_NE(Run("AL").Printed.find("(65 394/200 000) = 32%"), std::string::npos)
      << Run("AL").Printed;
}

TEST_F(FlashCommands, DirListsEveryFile) {
  ASSERT_TRUE(Write("Config.ini", std::string(20, 'c')));
  // Longer than 33 characters, so the listing keeps the first 30, up to "for th", and adds "...".
  ASSERT_TRUE(Write("a rather long file name for the listing.txt", "x"));
  RunUntilIdle();
  // Each file carries the time its write finished; a loaded machine may need more passes.
  const auto dateOf = [&](const char* name) {
    return FormatSecs(int32_t(store->FindFile(name, false)->Date()), 2);
  };
  EXPECT_EQ(Run("DIR").Printed,
            Head("DIR") + "(File List)" + kRule +
                "\r\n ID   Name                               Date                  Size     Statut"
                "\r\n 001  Config.ini                         " +
                dateOf("Config.ini") + "        20  Ok     " +
                "\r\n 002  a rather long file name for th...  " +
                dateOf("a rather long file name for the listing.txt") + "         1  Ok     " +
                kPrompt);
}

TEST_F(FlashCommands, MapMarksEverySector) {
  // 70,000 bytes exceed the 65,394 that fit in one sector, so the file takes two; they start at 1
  // because sector 0 is protected.
  ASSERT_TRUE(Write("a.bin", Bytes(70000)));  // sectors 1 and 2
  ASSERT_TRUE(Write("b.bin", "b"));           // sector 3
  RunUntilIdle();
  ASSERT_TRUE(store->Image().WriteStatus(4, 0x0000));  // trash without its erase
  // One cell for each of the 32 sectors, which fill exactly one row: sectors 5 to 14 and 16 to 30
  // are blank, and 15 and 31 are protected like 0.
  std::string row1 = " @ # # * - ";
  for (int i = 5; i < 15; ++i) row1 += ". ";
  row1 += "@ ";
  for (int i = 16; i < 31; ++i) row1 += ". ";
  row1 += "@ ";
  EXPECT_EQ(Run("MAP", "1").Printed,
            Head("MAP") + "(@=Protected, !=InWrite, #=Target, *=Used, -=Trash, .=Virgin)" + kRule +
                "\r\n" + row1 + kPrompt);
  // Without a file id nothing is a target.
  EXPECT_NE(Run("MAP").Printed.find("\r\n @ * * * - . "), std::string::npos);
  store->SetLastEraseError(true);
  EXPECT_NE(Run("MAP").Printed.find("\r\n             !! Last Erase Error!!"), std::string::npos);
}

TEST_F(FlashCommands, RenAndDelFindFilesById) {
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  // kOk ends in a prompt and the command appends its own, so the expected text has two.
  EXPECT_EQ(Run("REN", "1 new.txt").Printed,
            Head("REN") + "(+ ID File + New Name)" + kRule + kOk + kPrompt);
  // The rename is an agent's work, so passes must run before the new name can be read back.
  RunUntilIdle();
  EXPECT_EQ(Read("NEW.TXT"), "a");
  EXPECT_EQ(store->FindFile("new.txt", false)->FileName(), "NEW.TXT");
  EXPECT_EQ(Run("REN", "9 x.txt").Printed,
            Head("REN") + "(+ ID File + New Name)" + kRule + Error("File not found") + kPrompt);
  EXPECT_EQ(Run("DEL", "1").Printed, Head("DEL") + "(+ ID File)" + kRule + kOk + kPrompt);
  // No pass runs in between: DEL takes the file node away within the call, which is also why a
  // second DEL of the same id finds nothing.
  EXPECT_EQ(store->FindFile("NEW.TXT", false), nullptr);
  EXPECT_EQ(Run("DEL", "1").Printed,
            Head("DEL") + "(+ ID File)" + kRule + Error("File not found") + kPrompt);
}

TEST_F(FlashCommands, ChkErasesUnsoundSectorsAndRefusesWhileBusy) {
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  ASSERT_TRUE(store->Image().WriteStatus(5, 0x0000));  // trash with no erase queued
  // A valid sector that no file owns.
  std::vector<uint8_t> orphan(store->Image().SectorSize(), 0xFF);
  EncodeSectorHeader({77, 1, 10, kFlashStatusLast}, orphan.data());
  ASSERT_TRUE(store->Image().Program(orphan.data(), store->Image().SectorOffset(6),
                                     uint32_t(orphan.size())));
  // Sector 1 is valid too, but a.txt owns it, so it is not listed. Sector 6 holds valid data,
  // which shows that the erase is not limited to trash.
  EXPECT_EQ(Run("CHK").Printed, Head("CHK") + kRule + "\r\nID Sector Deleted: 005" +
                                    "\r\nID Sector Deleted: 006" + kOk + kPrompt);
  // The first CHK left two erases in the queue, so the store is busy. This reply returns early and
  // carries a single prompt.
  EXPECT_EQ(Run("CHK").Printed, Head("CHK") + kRule + Error("Flash Busy"));
  RunUntilIdle();
  EXPECT_EQ(Run("CHK").Printed, Head("CHK") + kRule + kOk + kPrompt);
  EXPECT_TRUE(store->Image().SectorIsBlank(5));
  EXPECT_TRUE(store->Image().SectorIsBlank(6));
  EXPECT_EQ(Read("a.txt"), "a");
}

TEST_F(FlashCommands, ScClearsOneFileSector) {
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  // Sector 1 holds a.txt, the first file written; its address is 1 * $10000.
  EXPECT_EQ(Run("SC", "$1").Printed, Head("SC") + "(Sector Clear)" + kRule +
                                         "\r\n Sector Address:$00010000" + kOk);
  RunUntilIdle();
  EXPECT_TRUE(store->Image().SectorIsBlank(1));
  // Read as hexadecimal, F is sector 15 and 1E is sector 30. The empty line has no first word,
  // which counts as 0 and so as protected sector 0.
  for (const char* args : {"0", "F", "1E", ""}) {  // outside the set, or not below 29
    EXPECT_EQ(Run("SC", args).Printed,
              Head("SC") + "(Sector Clear)" + kRule + Error("Sector Not Found"))
        << args;
  }
  // In decimal mode 16 is sector 16, at 16 * 65,536 = $100000; in hexadecimal mode it would be
  // sector 22, at $160000.
  EXPECT_EQ(Run("SC", "16", false).Printed,
            Head("SC") + "(Sector Clear)" + kRule + "\r\n Sector Address:$00100000" + kOk);
}

TEST_F(FlashCommands, WfWritesBytesInsideTheImageOnly) {
  // The words are hexadecimal, so 1FF is 511 and gets stored as 255.
  EXPECT_EQ(Run("WF", "$100 12 34 1FF").Printed,
            Head("WF") + "(Write Value)" + kRule + "\r\n Source     :$00000000" +
                "\r\n Destination:$00000100" + kOk);
  EXPECT_EQ(store->Image().Data()[0x100], 0x12);
  EXPECT_EQ(store->Image().Data()[0x101], 0x34);
  EXPECT_EQ(store->Image().Data()[0x102], 0xFF);  // limited to 255
  // With the address alone there is no byte to write, and the reply shows the usage text.
  EXPECT_EQ(Run("WF", "$100").Printed,
            Head("WF") + "(Write Value)" + kRule + Error(" -> D WF $Add xx xx xx .. xx"));
  // The image has 32 * 65,536 = $200000 bytes, so the first byte would be its last one and the
  // second would fall outside.
  EXPECT_EQ(Run("WF", "1FFFFF 1 2").Printed,
            Head("WF") + "(Write Value)" + kRule + Error("Write Address"));
  // Guards the order of the range tests: subtracting this address from the size first would wrap
  // to $200001 and let the byte through.
  EXPECT_EQ(Run("WF", "FFFFFFFF 1").Printed,
            Head("WF") + "(Write Value)" + kRule + Error("Write Address"));
}

TEST_F(FlashCommands, AcErasesTheWholeImage) {
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  EXPECT_EQ(Run("AC").Printed, Head("AC") + "(All Sector Clear)" + kRule + kOk);
  // No pass is needed after AC, since it erases within the call. The loop covers the protected
  // sectors too.
  for (uint16_t n = 0; n < store->Image().SectorCount(); ++n) {
    ASSERT_TRUE(store->Image().SectorIsBlank(n)) << n;
  }
  EXPECT_NE(store->FindFile("a.txt", false), nullptr);  // the table stays
}

// The error text comes in Message for the console to print, so Printed holds the heading alone.
TEST_F(FlashCommands, UnknownCommandsFail) {
  const TFlashConsoleReply r = Run("XYZ");
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Printed, Head("XYZ"));
  EXPECT_EQ(r.Message, " ? -> INFO,DIR,MAP,REN,DEL,CHK,SC,AC,WF");
}

}  // namespace
