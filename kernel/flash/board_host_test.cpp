#include "kernel/flash/board_host.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <memory>
#include <string>

#include "kernel/flash/flash_test_support.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/vz4.h"

namespace {

using flash_test::FlashFixture;

class BoardHost : public FlashFixture {
 protected:
  void SetUp() override {
    FlashFixture::SetUp();
    ASSERT_NE(Open(), nullptr);
    RunUntilIdle();
    hard = THard::Create<THard_RB417>(dir);
    hard->SetFlashStore(store);
  }
  void TearDown() override {
    hard.reset();
    FlashFixture::TearDown();
  }
  static std::unique_ptr<TBuffer> Buf(std::string_view bytes) {
    auto b = std::make_unique<TBuffer>();
    b->AppendStr(bytes);
    return b;
  }
  // A structure container holding the text (the loader refuses anything
  // else), as its bytes.
  static std::string Structure(std::string_view text) {
    auto body = Buf(text);
    std::unique_ptr<TVZ4> container = CreateVZ4From(body.get());
    if (!container || !container->Pack()) return {};
    return std::string(container->View());
  }
  std::string IniText() const {
    return hard->IniText() ? std::string(hard->IniText()->View()) : "<closed>";
  }

  THardPtr<THard_RB417> hard;
};

TEST_F(BoardHost, TheConfigurationStoreLivesInConfigIni) {
  EXPECT_EQ(IniText(), "<closed>");
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 0);
  EXPECT_EQ(IniText(), "");
  EXPECT_NE(store->FindFile("Config.ini", false), nullptr);  // made empty when absent
  hard->IniWriteString("COM", "HTTPDefPort", "8080");
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 8080);
  hard->IniWriteString("SYSTEM", "LABEL", "a=b");
  hard->IniWriteBool("USER", ":brix.X", true);
  EXPECT_EQ(IniText(), "COM.HTTPDefPort=8080\rSYSTEM.LABEL=a_b\rUSER.:brix.X=True\r");
  RunUntilIdle();
  EXPECT_EQ(Read("Config.ini"), "<none>");  // nothing reaches the file before a flush
  ASSERT_TRUE(hard->IniFlush());
  EXPECT_TRUE(hard->StorageBusy());
  RunUntilIdle();
  EXPECT_FALSE(hard->StorageBusy());
  EXPECT_EQ(Read("Config.ini"), "COM.HTTPDefPort=8080\rSYSTEM.LABEL=a_b\rUSER.:brix.X=True\r");
  // Reload reads the file again; unflushed changes go.
  hard->IniWriteInt("COM", "HTTPDefPort", 1);
  ASSERT_TRUE(hard->IniReload());
  EXPECT_EQ(hard->IniReadInt("COM", "httpdefport", 0), 8080);
}

TEST_F(BoardHost, SectionsClearAndWalk) {
  hard->IniWriteString("SYSTEM", "IDENTITY", "one");
  hard->IniWriteString("USER", ":a", "1");
  hard->IniWriteString("COM", "HTTPDefPort", "80");
  hard->IniWriteString("SYSTEM", "LABEL", "two");
  hard->IniWriteString("USER", ":b", "2");
  hard->IniClear("user");
  EXPECT_EQ(IniText(), "SYSTEM.IDENTITY=one\rCOM.HTTPDefPort=80\rSYSTEM.LABEL=two\r");
  hard->IniSectionReset();
  std::string entry;
  ASSERT_TRUE(hard->IniNextEntry("SYSTEM", entry, 255));
  EXPECT_EQ(entry, "IDENTITY=one");
  ASSERT_TRUE(hard->IniNextEntry("SYSTEM", entry, 14));  // the line is cut
  EXPECT_EQ(entry, "LABEL=t");
  EXPECT_FALSE(hard->IniNextEntry("SYSTEM", entry, 255));
  EXPECT_FALSE(hard->IniNextEntry("SYSTEM", entry, 255));
  EXPECT_TRUE(hard->IniDeleteKey("SYSTEM", "LABEL"));
  EXPECT_EQ(hard->IniReadString("SYSTEM", "LABEL", "none"), "none");
}

TEST_F(BoardHost, SaveConfigKeepsThePreviousStructureFile) {
  const std::string first = Structure("first structure");
  const std::string second = Structure("second structure");
  const std::string third = Structure("third structure");
  auto v1 = Buf(first);
  auto v2 = Buf(second);
  EXPECT_EQ(hard->ConfigState(), kComEnd);
  ASSERT_TRUE(hard->SaveConfig(v1.get()));
  EXPECT_EQ(hard->ConfigState(), kComBusy);
  RunUntilIdle();
  EXPECT_EQ(hard->ConfigState(), kComOk);
  ASSERT_TRUE(hard->SaveConfig(v2.get()));
  RunUntilIdle();
  EXPECT_EQ(Read("Structure.VZ4"), second);
  EXPECT_EQ(Read("Structure.BAK"), first);
  auto v3 = Buf(third);
  ASSERT_TRUE(hard->SaveConfig(v3.get()));
  RunUntilIdle();
  EXPECT_EQ(Read("Structure.BAK"), second);
  TBuffer loaded;
  ASSERT_TRUE(hard->LoadConfig(&loaded));
  EXPECT_EQ(std::string(loaded.View()), third);
  EXPECT_EQ(hard->ConfigSize(), loaded.Count());
}

TEST_F(BoardHost, SaveConfigThatCannotBeQueuedTouchesNothing) {
  auto v1 = Buf("first structure");
  ASSERT_TRUE(hard->SaveConfig(v1.get()));
  RunUntilIdle();
  TBuffer huge;
  huge.SetLength(uint32_t(store->FreeBytes()), false);
  EXPECT_FALSE(hard->SaveConfig(&huge));
  RunUntilIdle();
  EXPECT_EQ(Read("Structure.VZ4"), "first structure");
  EXPECT_EQ(store->FindFile("Structure.BAK", false), nullptr);
}

TEST_F(BoardHost, AStructureHandedOverWholeIsWrittenFromItsOwnBuffer) {
  const std::string first = Structure("first structure");
  const std::string second = Structure("second structure");
  auto v1 = Buf(first);
  ASSERT_EQ(hard->SaveConfigTaken(v1), 1);
  EXPECT_EQ(v1, nullptr) << "taken by the store";
  // The first write still runs: the next file waits, kept by its owner.
  auto v2 = Buf(second);
  EXPECT_EQ(hard->SaveConfigTaken(v2), -1);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(std::string(v2->View()), second);
  EXPECT_EQ(store->FindFile("Structure.BAK", false), nullptr);
  RunUntilIdle();
  ASSERT_EQ(hard->SaveConfigTaken(v2), 1);
  RunUntilIdle();
  EXPECT_EQ(Read("Structure.VZ4"), second);
  EXPECT_EQ(Read("Structure.BAK"), first);
  EXPECT_EQ(hard->ConfigState(), kComOk);
  EXPECT_EQ(hard->ConfigSize(), second.size());
  // One that does not fit touches nothing and stays with its owner.
  auto huge = std::make_unique<TBuffer>();
  huge->SetLength(uint32_t(store->FreeBytes()), false);
  EXPECT_EQ(hard->SaveConfigTaken(huge), 0);
  EXPECT_NE(huge, nullptr);
  RunUntilIdle();
  EXPECT_EQ(Read("Structure.VZ4"), second);
  EXPECT_EQ(Read("Structure.BAK"), first);
}

TEST_F(BoardHost, LoadConfigSeesTheLastSaveAndBareNames) {
  const std::string structure = Structure("structure");
  const std::string other = Structure("other");
  const std::string kept = Structure("kept");
  auto v1 = Buf(structure);
  ASSERT_TRUE(hard->SaveConfig(v1.get()));
  // No pass yet: the load lets the store finish first.
  TBuffer loaded;
  ASSERT_TRUE(hard->LoadConfig(&loaded));
  EXPECT_EQ(std::string(loaded.View()), structure);
  // A name stored with a directory is taken bare.
  hard->IniWriteString("SYSTEM", "FILE_VZ4", "C:\\station\\param\\Other.VZ4");
  ASSERT_TRUE(Write("Other.VZ4", other));
  ASSERT_TRUE(hard->LoadConfig(&loaded));
  EXPECT_EQ(hard->StructureFileName(), "Other.VZ4");
  EXPECT_EQ(std::string(loaded.View()), other);
  // Only the kept file left: the station loads it.
  hard->IniWriteString("SYSTEM", "FILE_VZ4", "Gone.VZ4");
  ASSERT_TRUE(Write("Gone.BAK", kept));
  ASSERT_TRUE(hard->LoadConfig(&loaded));
  EXPECT_EQ(std::string(loaded.View()), kept);
  hard->IniWriteString("SYSTEM", "FILE_VZ4", "None.VZ4");
  EXPECT_FALSE(hard->LoadConfig(&loaded));
  EXPECT_EQ(hard->ConfigStatus(), kComErrorMedia);
}

TEST_F(BoardHost, FileOperations) {
  EXPECT_EQ(hard->FileSize("missing.txt"), 0u);
  EXPECT_EQ(hard->FileDate("missing.txt"), 0u);
  EXPECT_FALSE(hard->FileExist("missing.txt", false));
  TBuffer out;
  out.AppendStr("kept");
  EXPECT_FALSE(hard->FileRead("missing.txt", &out));
  EXPECT_EQ(std::string(out.View()), "kept");  // untouched for a missing file

  auto one = Buf("one ");
  auto two = Buf("two");
  const uint32_t before = uint32_t(LocalNow());
  ASSERT_TRUE(hard->FileAppend("log.txt", one.get()));  // made when absent
  ASSERT_TRUE(hard->FileAppend("log.txt", two.get()));  // sees the first append
  RunUntilIdle();
  ASSERT_TRUE(hard->FileRead("log.txt", &out));
  EXPECT_EQ(std::string(out.View()), "one two");
  EXPECT_EQ(hard->FileSize("log.txt"), 7u);
  // Stamped when written: a loaded machine takes more passes (the store's
  // write step stops on a time budget), each a tick of the test clock.
  EXPECT_GE(hard->FileDate("log.txt"), before);
  EXPECT_LE(hard->FileDate("log.txt"), uint32_t(LocalNow()));

  ASSERT_TRUE(hard->FileRename("log.txt", "old.txt"));
  EXPECT_FALSE(hard->FileRename("missing.txt", "x.txt"));
  RunUntilIdle();
  ASSERT_TRUE(hard->FileClear("old.txt"));
  EXPECT_FALSE(hard->FileClear("missing.txt"));
  RunUntilIdle();
  EXPECT_EQ(hard->FileSize("old.txt"), 0u);
  EXPECT_TRUE(hard->FileExist("old.txt", false));
  EXPECT_TRUE(hard->FileDelete("old.txt"));
  EXPECT_FALSE(hard->FileDelete("old.txt"));
  EXPECT_TRUE(hard->FileExist("new.txt", true));
  EXPECT_EQ(hard->GetExeName(), "brixy-Data-PC.Z4APP");
  EXPECT_EQ(hard->GetExePath(), "");
  EXPECT_FALSE(hard->ForceDirs("x"));
  EXPECT_EQ(hard->DiskFree(), int64_t(store->FreeBytes()));
}

// An append that comes in the pass where the store's last queued write has
// just ended (the monitor's log line after line) finds the file and adds
// to it, as any other append.
TEST_F(BoardHost, AnAppendRightAfterTheLastQueuedWriteEndsIsKept) {
  std::string expected;
  for (int i = 0; i < 5; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    auto b = Buf(line);
    ASSERT_TRUE(hard->FileAppend("MONITOR.Txt", b.get())) << i;
    expected += line;
    // The store works its queue a step a pass, up to the pass that ends it.
    for (int n = 0; n < 100000 && store->AgentCount() > 0; ++n) Pass();
    ASSERT_EQ(store->AgentCount(), 0u);
  }
  TBuffer out;
  ASSERT_TRUE(hard->FileRead("MONITOR.Txt", &out));
  EXPECT_EQ(std::string(out.View()), expected);
}

TEST_F(BoardHost, WritesKeepAMegabyteFree) {
  const int64_t free = int64_t(store->FreeBytes());
  TBuffer b;
  b.SetLength(uint32_t(free - THard_RB417::kStorageMargin), false);
  EXPECT_FALSE(hard->FileWrite("big.bin", &b));
  EXPECT_FALSE(hard->FileAppend("big.bin", &b));
  b.SetLength(uint32_t(free - THard_RB417::kStorageMargin - 1), false);
  EXPECT_TRUE(hard->FileWrite("big.bin", &b));
  RunUntilIdle();
  EXPECT_EQ(hard->FileSize("big.bin"), b.Count());
}

TEST_F(BoardHost, AStoreNotYetStartedHasNoFiles) {
  ASSERT_TRUE(Write("Config.ini", "COM.HTTPDefPort=81\r"));
  RunUntilIdle();
  root.reset();
  root = TNodRoot::CreateRoot();
  store = DeclareFlashDisk(root.get(), 5, "FlashDisk", 32, 65536, dir);
  hard->SetFlashStore(store);
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 0);  // default, nothing kept
  EXPECT_FALSE(hard->FileExist("Config.ini", true));
  root->RunTasks();  // started: the file table is there
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 81);
}

TEST_F(BoardHost, WithoutItsStoreEveryOperationAnswersNo) {
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  root.reset();  // the store goes with its tree
  store = nullptr;
  EXPECT_EQ(hard->FlashStore(), nullptr);
  TBuffer b;
  EXPECT_FALSE(hard->FileRead("a.txt", &b));
  EXPECT_FALSE(hard->FileExist("a.txt", true));
  EXPECT_FALSE(hard->LoadConfig(&b));
  EXPECT_EQ(hard->ConfigState(), kComEnd);
  EXPECT_EQ(hard->DiskFree(), 0);
  EXPECT_EQ(hard->IniReadString("SYSTEM", "LABEL", "def"), "def");
  EXPECT_FALSE(hard->IniFlush());
}

// The host on the store, with Config.ini changed behind its back.
class BoardHostConfigIni : public BoardHost {
 protected:
  // Config.ini replaced through the store, as the file manager, the console
  // or FTP do.
  void StoreBehindTheHost(std::string_view text) {
    ASSERT_TRUE(Write("Config.ini", text));
    RunUntilIdle();
  }
  uint64_t Serial() { return store->FindFile("Config.ini", false)->ChangeSerial(); }
};

TEST_F(BoardHostConfigIni, AFileStoredBehindTheHostIsReadAndAFlushChangesOnlyItsOwnKeys) {
  hard->IniWriteString("SYSTEM", "IDENTITY", "old");
  hard->IniWriteString("COM", "HTTPDefPort", "80");
  ASSERT_TRUE(hard->IniFlush());
  RunUntilIdle();
  StoreBehindTheHost("SYSTEM.IDENTITY=new\rCOM.HTTPDefPort=80\rSYSTEM.LABEL=L\r");
  // Read: the file as it stands.
  EXPECT_EQ(hard->IniReadString("SYSTEM", "IDENTITY", ""), "new");
  EXPECT_EQ(hard->IniReadString("SYSTEM", "LABEL", ""), "L");
  // A change not yet flushed outlives another replacement of the file...
  hard->IniWriteInt("COM", "HTTPDefPort", 81);
  hard->IniDeleteKey("SYSTEM", "LABEL");
  StoreBehindTheHost("SYSTEM.IDENTITY=newer\rCOM.HTTPDefPort=80\rSYSTEM.LABEL=M\rUSER.:a=1\r");
  EXPECT_EQ(hard->IniReadString("SYSTEM", "IDENTITY", ""), "newer");
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 81);
  // ...and the flush writes the file as it stands with only those changes.
  ASSERT_TRUE(hard->IniFlush());
  RunUntilIdle();
  EXPECT_EQ(Read("Config.ini"), "SYSTEM.IDENTITY=newer\rCOM.HTTPDefPort=81\rUSER.:a=1\r");
  // A reload drops what was not flushed.
  hard->IniClear("USER");
  ASSERT_TRUE(hard->IniReload());
  EXPECT_EQ(hard->IniReadString("USER", ":a", ""), "1");
}

TEST_F(BoardHostConfigIni, AFlushThatChangesNothingWritesNothing) {
  StoreBehindTheHost("COM.HTTPDefPort=8080\r");
  const uint64_t before = Serial();
  // The close step writes back the port it read: the same text.
  hard->IniWriteInt("COM", "HTTPDefPort", hard->IniReadInt("COM", "HTTPDefPort", 0));
  ASSERT_TRUE(hard->IniFlush());
  EXPECT_FALSE(hard->StorageBusy());
  EXPECT_EQ(Serial(), before);
  // A file made empty on first use is written, so that it exists.
  ASSERT_TRUE(store->DeleteFile("Config.ini"));
  RunUntilIdle();
  EXPECT_EQ(hard->IniReadInt("COM", "HTTPDefPort", 0), 0);
  ASSERT_TRUE(hard->IniFlush());
  RunUntilIdle();
  EXPECT_EQ(Read("Config.ini"), "");
}

TEST_F(BoardHostConfigIni, TheStructureFileIsOkOnlyOnceTheImageFileHoldsIt) {
  auto v1 = std::make_unique<TBuffer>();
  v1->AppendStr("structure");
  ASSERT_TRUE(hard->SaveConfig(v1.get()));
  TNodFlashFile* file = store->FindFile("Structure.VZ4", false);
  ASSERT_NE(file, nullptr);
  while (file->FileState() == kFileBusy) Pass();
  // In the image, not yet on the disk: a kill now would lose it.
  EXPECT_EQ(hard->ConfigState(), kComBusy);
  EXPECT_FALSE(store->OnDisk(*file));
  // The save is asked for at once, not at the next 10 s mark.
  Pass();
  EXPECT_TRUE(store->SaveRunning());
  // Busy until the file is renamed into place and flushed.
  while (store->SaveRunning()) {
    EXPECT_EQ(hard->ConfigState(), kComBusy);
    Pass();
  }
  EXPECT_EQ(hard->ConfigState(), kComOk);
  EXPECT_EQ(hard->StorageError(), "");
  // The image file holds it: a store of its own reads it from there.
  TNodRootPtr other = TNodRoot::CreateRoot();
  TNodFlashDisk* copy = DeclareFlashDisk(other.get(), 5, "FlashDisk", 32, 65536, dir);
  other->RunTasks();
  TBuffer out;
  ASSERT_TRUE(copy->ReadFile("Structure.VZ4", &out));
  EXPECT_EQ(std::string(out.View()), "structure");
}

// A flush of the settings reads as a structure save does: busy until the
// image file on the disk holds Config.ini.
TEST_F(BoardHostConfigIni, AFlushedConfigIniIsBusyUntilTheImageFileHoldsIt) {
  hard->IniWriteString("SYSTEM", "IDENTITY", "one");
  ASSERT_TRUE(hard->IniFlush());
  TNodFlashFile* file = store->FindFile("Config.ini", false);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hard->IniState(), kComBusy);
  while (file->FileState() == kFileBusy) Pass();
  EXPECT_EQ(hard->IniState(), kComBusy);
  Pass();
  EXPECT_TRUE(store->SaveRunning());
  while (store->SaveRunning()) {
    EXPECT_EQ(hard->IniState(), kComBusy);
    Pass();
  }
  EXPECT_TRUE(store->OnDisk(*file));
  EXPECT_EQ(hard->IniState(), kComOk);
  // The structure file's state is its own.
  EXPECT_EQ(hard->ConfigState(), kComEnd);
}

TEST_F(BoardHostConfigIni, TheStructureFileIsAnErrorWhileTheImageFileCannotBeSaved) {
  // The station directory becomes unwritable: here a file stands in its way.
  const std::string path = dir.substr(0, dir.size() - 1);
  const std::string moved = path + ".moved";
  ASSERT_EQ(rename(path.c_str(), moved.c_str()), 0);
  ASSERT_TRUE(HostWriteFileAtomic(path, "x", 1));
  auto v1 = std::make_unique<TBuffer>();
  v1->AppendStr("structure");
  ASSERT_TRUE(hard->SaveConfig(v1.get()));
  RunUntilIdle();
  EXPECT_EQ(hard->ConfigState(), kComErrorMedia);
  EXPECT_NE(hard->StorageError(), "");
  // Tried again: once the directory is back, it is Ok.
  ASSERT_TRUE(HostDeleteFile(path));
  ASSERT_EQ(rename(moved.c_str(), path.c_str()), 0);
  Pass(11000);
  RunUntilIdle();
  EXPECT_EQ(hard->ConfigState(), kComOk);
  EXPECT_EQ(hard->StorageError(), "");
}

}  // namespace
