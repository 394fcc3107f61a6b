/*
 * Runs the INI class against real files in a temporary directory. The tests compare exact text, on
 * disk or from Text(), as well as the values read back, so a change in line order, line ends or
 * blank separators shows up as a failure. Some go through Reload or a second object to prove that
 * a change reached the file and not just memory.
 */
#include "kernel/host/host_ini_file.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "kernel/host/host_files.h"
#include "kernel/host/temp_dir_test_support.h"

namespace {

class HostIniFileTest : public host_test::TempDirTest {
 protected:
  HostIniFileTest() : TempDirTest("brixy-ini-") {}
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function; the macro stops this one
    // too, before it uses dir.
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    path_ = dir + "/brixy-Data-PC.INI";
  }
  // Reads the file without going through THostIniFile, so it shows what was saved rather than what
  // memory holds.
  std::string OnDisk() const {
    std::string text;
    HostReadFileText(path_, text, 1 << 20);
    return text;
  }

  std::string path_;
};

TEST_F(HostIniFileTest, MissingFileIsEmptyAndTheFirstWriteMakesIt) {
  THostIniFile ini;
  ASSERT_TRUE(ini.Open(path_));
  std::string value;
  EXPECT_FALSE(ini.Read("WINDOW_POS", "Main", value));
  // Opening and reading must not create the file.
  EXPECT_FALSE(HostFileExists(path_));
  ASSERT_TRUE(ini.Write("WINDOW_POS", "Main", "10|20|300|400|1"));
  EXPECT_EQ(OnDisk(), "[WINDOW_POS]\nMain=10|20|300|400|1\n");
  ASSERT_TRUE(ini.Write("COM", "COM1", "/dev/ttyUSB0"));
  // The blank line before "[COM]" comes from Write, as the last line was an entry.
  EXPECT_EQ(OnDisk(), "[WINDOW_POS]\nMain=10|20|300|400|1\n\n[COM]\nCOM1=/dev/ttyUSB0\n");
}

TEST_F(HostIniFileTest, ReadsLooselyAndKeepsWhatItDoesNotUnderstand) {
  const std::string text =
      "; kept comment\r\n"
      "[com]\r\n"
      "  com1 =  /dev/ttyUSB0  \r\n"
      "Quoted=\"a b \"\r\n"
      "no equals sign here\r\n"
      "\r\n"
      "[Other]\r\n"
      "COM1=wrong section\r\n";
  ASSERT_TRUE(HostWriteFileAtomic(path_, text.data(), text.size()));
  THostIniFile ini;
  ASSERT_TRUE(ini.Open(path_));
  EXPECT_EQ(ini.ReadOr("COM", "COM1", "-"), "/dev/ttyUSB0");
  // The quotes protect the trailing blank, which trimming would otherwise remove.
  EXPECT_EQ(ini.ReadOr("COM", "quoted", "-"), "a b ");
  EXPECT_EQ(ini.ReadOr("COM", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.Keys("COM"), (std::vector<std::string>{"com1", "Quoted"}));
  // A new key goes after the section's last entry, before the blank line.
  ASSERT_TRUE(ini.Write("Com", "COM2", "/dev/ttyS5"));
  ASSERT_TRUE(ini.Write("com", "Com1", "/dev/ttyACM0"));
  // Drops memory, so the checks below see only what the two writes saved.
  ASSERT_TRUE(ini.Reload());
  EXPECT_EQ(ini.ReadOr("COM", "COM1", "-"), "/dev/ttyACM0");
  EXPECT_EQ(ini.ReadOr("Other", "COM1", "-"), "wrong section");
  // The replaced and the added line end in a bare "\n" and take the spelling of the write
  // ("Com1"), while their neighbours keep "\r\n".
  EXPECT_EQ(ini.Text(),
            "; kept comment\r\n[com]\r\nCom1=/dev/ttyACM0\nQuoted=\"a b \"\r\nno equals sign "
            "here\r\nCOM2=/dev/ttyS5\n\r\n[Other]\r\nCOM1=wrong section\r\n");
}

TEST_F(HostIniFileTest, NamesAndValuesCannotBreakTheFileShape) {
  THostIniFile ini;
  ASSERT_TRUE(ini.Open(path_));
  // Cleaning turns the section into "SX", the key into "k1j" and the value into "v w=2", so the
  // file holds one header and one entry.
  ASSERT_TRUE(ini.Write("S]\n[X", "k=1\nj", "v\nw=2"));
  THostIniFile again;
  ASSERT_TRUE(again.Open(path_));
  EXPECT_EQ(again.Keys("SX"), std::vector<std::string>{"k1j"});
  EXPECT_EQ(again.ReadOr("SX", "k1j", "-"), "v w=2");
  // A blank key trims to nothing, and Write refuses it before touching memory or disk.
  EXPECT_FALSE(ini.Write("S", " ", "empty key"));
}

// Keys lists what the file holds; each listed name, as listed, reads, writes
// and deletes that very entry, whatever brackets or breaks a hand put in it.
TEST_F(HostIniFileTest, EveryListedKeyIsFoundByItsListedName) {
  // Lines split at "\n" only, so the "\r" inside "k\rx" stays part of the key.
  const std::string text =
      "[COM]\nCOM[1]=/dev/ttyUSB0\nk\rx=2\na]=3\n[a[b]\nz=4\n";
  ASSERT_TRUE(HostWriteFileAtomic(path_, text.data(), text.size()));
  THostIniFile ini;
  ASSERT_TRUE(ini.Open(path_));
  const std::vector<std::string> keys = ini.Keys("COM");
  ASSERT_EQ(keys, (std::vector<std::string>{"COM[1]", "k\rx", "a]"}));
  const char* values[] = {"/dev/ttyUSB0", "2", "3"};
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string value;
    EXPECT_TRUE(ini.Read("COM", keys[i], value)) << i;
    EXPECT_EQ(value, values[i]) << i;
  }
  EXPECT_EQ(ini.ReadOr("a[b", "z", "-"), "4");
  EXPECT_EQ(ini.Keys("a[b"), std::vector<std::string>{"z"});
  // A write replaces the listed entry in the form a write gives names.
  ASSERT_TRUE(ini.Write("COM", "COM[1]", "/dev/ttyS1"));
  ASSERT_TRUE(ini.Write("a[b", "z", "5"));
  ASSERT_TRUE(ini.DeleteKey("COM", "a]"));
  // "COM[1]" was rewritten and so lost its brackets; "k\rx" and the header "[a[b]" were not
  // touched and keep their raw form.
  EXPECT_EQ(OnDisk(), "[COM]\nCOM1=/dev/ttyS1\nk\rx=2\n[a[b]\nz=5\n");
}

TEST_F(HostIniFileTest, DeleteKeyAndWriteFailures) {
  THostIniFile ini;
  ASSERT_TRUE(ini.Open(path_));
  ASSERT_TRUE(ini.Write("S", "a", "1"));
  ASSERT_TRUE(ini.Write("S", "b", "2"));
  // Section and key both differ in case from what was written, yet the entry is found.
  EXPECT_TRUE(ini.DeleteKey("s", "A"));
  EXPECT_TRUE(ini.DeleteKey("S", "absent"));
  EXPECT_EQ(ini.Keys("S"), std::vector<std::string>{"b"});
  EXPECT_EQ(OnDisk(), "[S]\nb=2\n");

  THostIniFile lost;
  // Opening succeeds even though the directory is missing, because an absent file reads as empty;
  // only the write has to fail.
  ASSERT_TRUE(lost.Open(dir + "/no/such/dir.ini"));
  EXPECT_FALSE(lost.Write("S", "a", "1")) << "a write that cannot be saved says so";
  EXPECT_EQ(lost.ReadOr("S", "a", "-"), "1") << "memory keeps it";
  lost.Close();
  // Refused by the open check this time, before any attempt to save.
  EXPECT_FALSE(lost.Write("S", "a", "1"));
}

}  // namespace
