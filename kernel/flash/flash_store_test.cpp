/*
 * Checks the flash store from both ends: through the calls a caller uses, and through the raw
 * sectors and the image file those calls leave behind. A write, rename or delete only queues an
 * agent, so the tests queue changes, drive the scheduler with Pass or RunUntilIdle, and only then
 * read results from file nodes, sector headers or a reopened store. Tests that need the moment in
 * between stop after a few passes, or look before the first one. FlashStore settles a small store
 * before each test; FlashDefault leaves opening to the test, which can then prepare the directory,
 * the hardware header or the console table first.
 */
#include "kernel/flash/flash_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_commands.h"
#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_test_support.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/vod_record.h"

namespace {

using flash_test::FlashFixture;
using flash_test::Hex;

// Puts four little-endian bytes together, matching how the sector stores its numbers. Each byte is
// widened to uint32_t before its shift, so a top byte of 0x80 or more does not shift into the sign
// bit of an int.
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every test here begins with an idle store whose image is already on disk, so save counts,
// programmed bytes and free sectors measured later belong to the test's own writes.
class FlashStore : public FlashFixture {
 protected:
  void SetUp() override {
    FlashFixture::SetUp();
    ASSERT_NE(Open(), nullptr);
    RunUntilIdle();  // the new image's header and first save
  }
  const TFlashImage& Image() const { return store->Image(); }
  const uint8_t* Sector(uint16_t n) const { return Image().Data() + Image().SectorOffset(n); }
  // The sectors of a file's parts, in part order.
  std::vector<uint16_t> Parts(std::string_view name) {
    std::vector<uint16_t> out;
    TNodFlashFile* file = store->FindFile(name, false);
    if (file == nullptr) return out;
    // CheckFile walks the image and not the file node, so this also works while agents are queued.
    // An empty result means that no file node has the name, or that the image holds no part of it.
    for (const TFlashPartEntry& e : Image().CheckFile(file->FileId()).Entries) out.push_back(e.Sector);
    return out;
  }
  // Counts by the id in each sector header instead of following the part chain. That way it still
  // finds sectors of a file whose node is gone or whose chain is broken, which Parts cannot do.
  uint16_t ValidSectorsOf(uint16_t file_id) {
    uint16_t count = 0;
    for (uint32_t n = 0; n < Image().SectorCount(); ++n) {
      TFlashSectorHeader h;
      if (Image().FileSectorHeader(n, h) && h.FileId == file_id && h.State() == kSectorValid) ++count;
    }
    return count;
  }
};

TEST_F(FlashStore, FirstSectorIsLaidOutByteForByte) {
  const uint32_t written_from = uint32_t(LocalNow());
  ASSERT_TRUE(Write("Config.ini", "SYSTEM.HTTP_PORT=80\r"));
  TNodFlashFile* file = store->FindFile("Config.ini", false);
  ASSERT_NE(file, nullptr);
  // No pass has run yet: the file turns busy when the write is queued, not when its agent begins.
  EXPECT_EQ(file->ResultCode(), kComBusy);
  RunUntilIdle();
  EXPECT_EQ(file->StateName(), "Ok     ");
  EXPECT_EQ(file->ResultCode(), kComOk);
  EXPECT_EQ(file->Size(), 20u);
  EXPECT_EQ(file->GetName().Str(), "Config~ini");
  EXPECT_FALSE(file->IsSaved());
  ASSERT_EQ(Parts("Config.ini"), std::vector<uint16_t>{1});
  const uint8_t* s = Sector(1);
  // Read little-endian: file id 1, part 0, length 0x98 and status 0xFFFC. The length is 152, the
  // 20 content bytes plus the 132 bytes of name and date that only the first part carries.
  EXPECT_EQ(Hex(s, 10), "01 00 00 00 98 00 00 00 FC FF");
  // The name is stored in its node form, with '~' for '.', behind a length byte of 10. Its field
  // covers bytes 10 to 137, one length byte and 127 characters, and the unused rest stays erased
  // at 0xFF.
  EXPECT_EQ(Hex(s + 10, 12), "0A 43 6F 6E 66 69 67 7E 69 6E 69 FF");
  for (uint32_t i = 22; i < 138; ++i) ASSERT_EQ(s[i], 0xFF) << i;
  // The date follows the name field: 10 + 128 = 138. Its four bytes put the start of the contents
  // at 142, and 20 bytes of contents end at 162, from where the sector must still be blank.
  EXPECT_EQ(Get32(s + 138), file->Date());
  // The date is taken while the write runs: between its start and now.
  EXPECT_GE(file->Date(), written_from);
  EXPECT_LE(file->Date(), uint32_t(LocalNow()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s + 142), 20), "SYSTEM.HTTP_PORT=80\r");
  for (uint32_t i = 162; i < Image().SectorSize(); ++i) ASSERT_EQ(s[i], 0xFF) << i;
}

TEST_F(FlashStore, PartsFillWholeSectorsAndMarkTheLast) {
  const uint32_t payload = Image().Payload();
  // The sizes sit on the edges of the part split. Part 0 has room for payload - 132 bytes of
  // contents, so payload - 131 spills a single byte into a second part. 2 * payload needs a third
  // part for the last 132 bytes, and an empty file still takes one sector for its name and date.
  struct Case {
    const char* name;
    uint32_t size;
    std::vector<uint16_t> statuses;
  } cases[] = {
      {"empty.bin", 0, {kFlashStatusLast}},
      {"fits.bin", payload - 132, {kFlashStatusLast}},
      {"over.bin", payload - 131, {kFlashStatusMore, kFlashStatusLast}},
      {"three.bin", 2 * payload, {kFlashStatusMore, kFlashStatusMore, kFlashStatusLast}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(c.size, c.size);
    ASSERT_TRUE(Write(c.name, bytes));
    RunUntilIdle();
    const std::vector<uint16_t> parts = Parts(c.name);
    ASSERT_EQ(parts.size(), c.statuses.size());
    uint32_t total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      const TFlashSectorHeader h = Image().SectorHeader(parts[i]);
      EXPECT_EQ(h.Status, c.statuses[i]);
      EXPECT_EQ(h.Part, i);
      total += h.Length;
    }
    // The part lengths count the name and date as well as the contents, so even the empty file
    // adds up to 132.
    EXPECT_EQ(total, c.size + 132);
    EXPECT_EQ(Read(c.name), bytes);
    EXPECT_EQ(store->FileSize(c.name), int64_t(c.size));
  }
}

TEST_F(FlashStore, WriteReadRenameDeleteRoundTrip) {
  const std::string bytes = Bytes(100000);
  ASSERT_TRUE(Write("a.txt", bytes));
  RunUntilIdle();
  EXPECT_EQ(Read("A.TXT"), bytes);  // names compare without case
  TNodFlashFile* file = store->FindFile("a.txt", false);
  // Kept now because DeleteFile frees the node. After that the pointer must not be used, and only
  // the id can show whether sectors of the file are left.
  const uint16_t id = file->FileId();

  EXPECT_FALSE(store->RenameFile("a.txt", ""));
  EXPECT_FALSE(store->RenameFile("missing.txt", "c.txt"));
  ASSERT_TRUE(Write("c.txt", "c"));
  RunUntilIdle();
  // The target differs from the existing c.txt in case only. Names compare without case, so the
  // rename would give two files one name and is refused.
  EXPECT_FALSE(store->RenameFile("a.txt", "C.txt"));
  ASSERT_TRUE(store->RenameFile("a.txt", "b.txt"));
  EXPECT_EQ(file->FileState(), kFileBusy);
  // The node name changes at once, while the name in the sector follows when the queued agent has
  // run; StoredName is therefore tested after RunUntilIdle.
  EXPECT_EQ(file->GetName().Str(), "b~txt");
  RunUntilIdle();
  EXPECT_EQ(file->StateName(), "Ok     ");
  EXPECT_EQ(store->FindFile("a.txt", false), nullptr);
  EXPECT_EQ(store->FindFile("b.txt", false), file);
  EXPECT_EQ(Image().StoredName(Parts("b.txt")[0]), "b~txt");
  EXPECT_EQ(Read("b.txt"), bytes);

  EXPECT_TRUE(store->DeleteFile("b.txt"));
  EXPECT_EQ(store->FileSize("b.txt"), -1);
  EXPECT_FALSE(store->DeleteFile("b.txt"));
  RunUntilIdle();
  EXPECT_EQ(ValidSectorsOf(id), 0);
  EXPECT_EQ(Read("c.txt"), "c");
}

TEST_F(FlashStore, ReloadGivesTheSameFiles) {
  const std::string big = Bytes(300000, 7);
  ASSERT_TRUE(Write("Structure.VZ4", big));
  ASSERT_TRUE(Write("Config.ini", "SYSTEM.LABEL=x\r"));
  ASSERT_TRUE(Write("empty.txt", ""));
  RunUntilIdle();
  // Values are copied out of the nodes because Reopen replaces the whole tree, which leaves every
  // TNodFlashFile pointer taken before it dangling.
  struct Seen {
    std::string name;
    uint16_t id;
    uint32_t size, date;
  };
  std::vector<Seen> before;
  for (const char* name : {"Structure.VZ4", "Config.ini", "empty.txt"}) {
    TNodFlashFile* f = store->FindFile(name, false);
    before.push_back({f->FileName(), f->FileId(), f->Size(), f->Date()});
  }
  ASSERT_NE(Reopen(), nullptr);
  EXPECT_EQ(store->CountChildren(), 3);
  for (const Seen& s : before) {
    TNodFlashFile* f = store->FindFile(s.name, false);
    ASSERT_NE(f, nullptr) << s.name;
    EXPECT_EQ(f->FileName(), s.name);
    EXPECT_EQ(f->FileId(), s.id);
    EXPECT_EQ(f->Size(), s.size);
    EXPECT_EQ(f->Date(), s.date);
    EXPECT_EQ(f->FileState(), kFileOk);
  }
  EXPECT_EQ(Read("Structure.VZ4"), big);
  EXPECT_EQ(Read("empty.txt"), "");
}

TEST_F(FlashStore, StopFinishesQueuedWritesBeforeSaving) {
  const std::string bytes = Bytes(200000, 3);
  ASSERT_TRUE(Write("late.bin", bytes));
  // No pass runs the agent: freeing the tree must finish it and save.
  ASSERT_NE(Reopen(), nullptr);
  EXPECT_EQ(Read("late.bin"), bytes);
}

TEST_F(FlashStore, DrainAgentsRunsEveryQueuedChange) {
  ASSERT_TRUE(Write("x.bin", Bytes(150000)));
  ASSERT_TRUE(Write("y.bin", "y"));
  // Runs both writes to their end without a scheduler pass, so y.bin can be read straight away.
  // FlushImage then has a whole image to save and clears the changed flag.
  EXPECT_TRUE(store->DrainAgents());
  EXPECT_EQ(store->AgentCount(), 0u);
  EXPECT_EQ(Read("y.bin"), "y");
  EXPECT_TRUE(store->FlushImage());
  EXPECT_FALSE(store->Image().Changed());
}

// The image file only ever holds images between agents: a station killed
// while a file is rewritten finds the previous version.
TEST_F(FlashStore, HalfWrittenFileLeavesThePreviousVersionReadable) {
  const std::string v1 = Bytes(150000, 1), v2 = Bytes(180000, 2);
  ASSERT_TRUE(Write("data.bin", v1));
  RunUntilIdle();
  // Puts v1 on disk for certain and fixes the save count, so that any later increase must come
  // from a save made during the rewrite.
  ASSERT_TRUE(store->FlushImage());
  const uint32_t saves = store->ImageFile()->SavesDone();
  ASSERT_TRUE(Write("data.bin", v2));
  // With its name and date v2 is 180132 bytes, which needs three sectors of 65526 payload bytes.
  // Each sector takes two 32 KB copies at one step a pass, so six passes cannot finish the agent
  // and the image stays half written throughout.
  for (int i = 0; i < 6; ++i) Pass(11000);  // a save falls due on every pass
  ASSERT_GT(store->AgentCount(), 0u);
  EXPECT_EQ(store->ImageFile()->SavesDone(), saves);
  EXPECT_TRUE(store->Image().Changed());

  // What a killed station would find on disk.
  std::string crash_dir = dir + "crash/";
  ASSERT_TRUE(HostForceDirs(crash_dir));
  TBuffer file;
  ASSERT_TRUE(HostReadFile(ImagePath(), file));
  ASSERT_TRUE(HostWriteFileAtomic(crash_dir + std::string(kFlashImageFileName), file.Data(),
                                  file.Count()));
  // A second, separate tree opens the copied file while the first store is still in the middle of
  // its write, so neither disturbs the other.
  TNodRootPtr other = TNodRoot::CreateRoot();
  TNodFlashDisk* crashed = DeclareFlashDisk(other.get(), 5, "FlashDisk", 32, 65536, crash_dir);
  ASSERT_NE(crashed, nullptr);
  // One pass starts the copied store and builds its file table from the image; before that there
  // is no file to find.
  other->RunTasks();
  TBuffer out;
  ASSERT_TRUE(crashed->ReadFile("data.bin", &out));
  EXPECT_EQ(std::string(out.View()), v1);
  other.reset();

  RunUntilIdle();
  EXPECT_EQ(Read("data.bin"), v2);
}

TEST_F(FlashStore, ASaveKeptWaitingByAgentsTakesTheImageBetweenTwoAgents) {
  const std::string v1 = Bytes(150000, 1), v2 = Bytes(150000, 2);
  ASSERT_TRUE(Write("data.bin", v1));
  RunUntilIdle();
  ASSERT_TRUE(store->FlushImage());
  // The baseline for the check that exactly one save completes, however many passes it needs for
  // its slices.
  const uint32_t saves = store->ImageFile()->SavesDone();
  ASSERT_TRUE(Write("data.bin", v2));
  Pass(11000);  // the save falls due and waits
  // A minute later the save takes the image at the next agent boundary:
  // the write is done, the erases of its old sectors still wait.
  while (!store->SaveRunning() && store->AgentCount() > 0) Pass(70000);
  // Tells the two ways out of the loop apart: it also ends when the queue runs empty, and then no
  // save would have been taken between two agents.
  ASSERT_TRUE(store->SaveRunning());
  EXPECT_GT(store->AgentCount(), 0u);
  while (store->SaveRunning()) Pass();
  EXPECT_EQ(store->ImageFile()->SavesDone(), saves + 1);
  TNodRootPtr other = TNodRoot::CreateRoot();
  TNodFlashDisk* copy = DeclareFlashDisk(other.get(), 5, "FlashDisk", 32, 65536, dir);
  // Needed before the read for the same reason as in any fresh tree: the store has to start and
  // scan the image first.
  other->RunTasks();
  TBuffer out;
  ASSERT_TRUE(copy->ReadFile("data.bin", &out));
  EXPECT_EQ(std::string(out.View()), v2);
}

TEST_F(FlashStore, QueuedWritesTakeTheirRoomBeforeTheyRun) {
  const uint64_t free = store->FreeBytes();
  EXPECT_EQ(store->FreeBytesAfterQueue(), free);
  // Sixty per cent of the free space fits once but not twice. After the first write is queued
  // about 40 per cent is left, less than a second write of the same size needs.
  const std::string big = Bytes(size_t(free * 6 / 10));
  ASSERT_TRUE(Write("first.bin", big));
  // Strictly less, because the queued write takes room for its name and date besides the contents.
  EXPECT_LT(store->FreeBytesAfterQueue(), free - big.size());
  // The first has not run yet: its sectors are promised all the same.
  EXPECT_FALSE(store->Fits(big.size()));
  EXPECT_FALSE(Write("second.bin", big));
  EXPECT_EQ(store->FindFile("second.bin", false), nullptr);
  RunUntilIdle();
  EXPECT_EQ(Read("first.bin"), big);
  EXPECT_EQ(store->FreeBytesAfterQueue(), store->FreeBytes());
  // Refused again with an empty queue: the promise made for the queued write has turned into
  // sectors really in use, so the answer does not change when the agent ends.
  EXPECT_FALSE(Write("second.bin", big));
}

// Room claimed by writes still gathering their bytes counts as taken for
// every other writer, and comes back whole.
TEST_F(FlashStore, ClaimedRoomIsTakenForOtherWritersUntilGivenBack) {
  const uint64_t free = store->FreeBytesAfterQueue();
  const uint64_t half = free * 6 / 10;
  ASSERT_TRUE(store->Claim(half));
  EXPECT_EQ(store->FreeBytesAfterQueue(), free - half);
  // A second claim of the same size, and a write of it, find no room.
  EXPECT_FALSE(store->Claim(half));
  EXPECT_FALSE(store->Fits(half));
  EXPECT_FALSE(Write("other.bin", Bytes(size_t(half))));
  // The refused claim must leave the total as it was. If it were added anyway, its owner would
  // have nothing to give back and the room would stay taken.
  EXPECT_EQ(store->Claimed(), half);
  store->Unclaim(half);
  EXPECT_EQ(store->FreeBytesAfterQueue(), free);
  EXPECT_TRUE(store->Claim(half));
  // The total is unsigned, so Unclaim takes off no more than is claimed. Without that limit,
  // giving back 2 * half from half would wrap round to a huge claim and block every later write.
  store->Unclaim(2 * half);  // never below nothing
  EXPECT_EQ(store->Claimed(), 0u);
}

// A write whose bytes come from a source is asked a sector's payload at a
// time at most, in order, and a source that fails ends the write #ErrWri.
TEST_F(FlashStore, AWriteTakesItsSourceASectorAtATime) {
  // What the source was asked, kept by the test: the agent frees the source.
  struct TSeen {
    uint32_t largest = 0;
    uint32_t next = 0;
    bool in_order = true;
    bool freed = false;
  };
  struct TCountingSource : TFlashWriteSource {
    TCountingSource(std::string b, TSeen& s, int64_t f) : bytes(std::move(b)), seen(s), fail_at(f) {}
    ~TCountingSource() override { seen.freed = true; }
    uint32_t Length() const override { return uint32_t(bytes.size()); }
    bool Read(uint32_t offset, uint8_t* out, uint32_t n) override {
      // A negative fail_at means the source does not fail. The test comes before the bookkeeping,
      // so a refused read changes neither next nor largest.
      if (fail_at >= 0 && offset >= fail_at) return false;
      seen.in_order = seen.in_order && offset == seen.next;
      seen.next = offset + n;
      seen.largest = std::max(seen.largest, n);
      std::memcpy(out, bytes.data() + offset, n);
      return true;
    }
    std::string bytes;
    TSeen& seen;
    int64_t fail_at;
  };
  const uint32_t payload = Image().Payload();
  // Four parts: the first three hold 3 * payload - 132 bytes of contents, which leaves 632 for the
  // last. A source read a sector at a time is thus asked at several offsets.
  const std::string bytes = Bytes(size_t(payload) * 3 + 500);
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    const std::string name = fail ? "failing.bin" : "streamed.bin";
    TSeen seen;
    TNodFlashFile* file = store->FindFile(name, true);
    ASSERT_NE(file, nullptr);
    // Failing from offset payload on lets the first reads succeed, so the write breaks off after
    // bytes have already been taken and not at its very start.
    ASSERT_TRUE(file->Write(std::make_unique<TCountingSource>(bytes, seen, fail ? int64_t(payload) : -1)));
    RunUntilIdle();
    // The source belongs to the agent from the call on and must be freed on both outcomes. seen is
    // declared outside it, so it can still be read here.
    EXPECT_TRUE(seen.freed);
    EXPECT_TRUE(seen.in_order);
    EXPECT_LE(seen.largest, payload);
    if (fail) {
      EXPECT_EQ(file->StateName(), "#ErrWri");
    } else {
      EXPECT_EQ(file->StateName(), "Ok     ");
      EXPECT_EQ(Read(name), bytes);
    }
  }
}

// A range of the contents is read across part boundaries without the rest,
// and, as Load, not while the store is busy.
TEST_F(FlashStore, ARangeOfAFileIsReadAcrossItsParts) {
  const uint32_t payload = Image().Payload();
  const std::string bytes = Bytes(size_t(payload) * 3 + 500);
  ASSERT_TRUE(Write("ranges.bin", bytes));
  RunUntilIdle();
  TNodFlashFile* file = store->FindFile("ranges.bin", false);
  ASSERT_NE(file, nullptr);
  struct Case {
    uint32_t offset;
    uint32_t n;
  };
  // Part 0 carries 132 bytes less than the others.
  const uint32_t first = payload - kFlashFirstPartExtra;
  // In order: the start of the file; three bytes on each side of the first part boundary; exactly
  // part 1; a range that touches all four parts; a request cut to the last 4 bytes; and offsets at
  // and past the end, which succeed with nothing appended.
  for (const Case& c : {Case{0, 10}, Case{first - 3, 6}, Case{first, payload}, Case{5, 3 * payload},
                        Case{uint32_t(bytes.size()) - 4, 100}, Case{uint32_t(bytes.size()), 10},
                        Case{uint32_t(bytes.size()) + 7, 10}}) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.n));
    TBuffer out;
    // ReadRange appends, so a byte already in the buffer has to survive in front of the result.
    out.AppendStr("x");
    ASSERT_TRUE(file->ReadRange(c.offset, c.n, out));
    // substr throws for a position beyond the end, so the case at size + 7 has to be answered
    // without calling it.
    const std::string expected = c.offset < bytes.size() ? bytes.substr(c.offset, c.n) : std::string();
    EXPECT_TRUE(std::string(out.View()) == "x" + expected) << out.Count();
  }
  ASSERT_TRUE(Write("other.bin", "busy"));
  // Runs a cycle of the store alone, which leaves it busy with the new agent. The refusal below
  // concerns a file that is itself complete and unchanged.
  store->ApplyAction(kActCycle);
  TBuffer out;
  EXPECT_FALSE(file->ReadRange(0, 10, out));
  EXPECT_EQ(out.Count(), 0u);
  RunUntilIdle();
  EXPECT_TRUE(file->ReadRange(0, 10, out));
}

TEST_F(FlashStore, AFailedSaveKeepsTheChangedFlagAndIsReported) {
  std::vector<std::string> reports;
  int recovered = 0;
  // Both hooks hold references to locals of this test. The store calls them while it saves, so
  // they must outlive it; root.reset() below frees the store while they still exist.
  store->SetSaveErrorHook([&](const std::string& text) { reports.push_back(text); });
  store->SetSaveRecoveredHook([&] { ++recovered; });
  // The station directory becomes unwritable: here a file stands in its way.
  const std::string moved = dir.substr(0, dir.size() - 1) + ".moved";
  // dir ends in a slash, which is cut off to name the directory itself. With a plain file in its
  // place, no path below it can be opened.
  ASSERT_EQ(rename(dir.substr(0, dir.size() - 1).c_str(), moved.c_str()), 0);
  ASSERT_TRUE(HostWriteFileAtomic(dir.substr(0, dir.size() - 1), "x", 1));
  ASSERT_TRUE(Write("new.txt", "new"));
  RunUntilIdle();
  Pass(11000);
  Pass();
  EXPECT_TRUE(store->Image().Changed());
  EXPECT_GE(store->SaveFailures(), 1u);
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(store->LastSaveError().find("open"), std::string::npos) << store->LastSaveError();
  // A save forced by hand fails the same way and must not clear the changed flag, or the new file
  // would never reach the disk.
  EXPECT_FALSE(store->FlushImage());
  EXPECT_TRUE(store->Image().Changed());

  // Once the directory is back, the next save brings the change to disk.
  ASSERT_TRUE(HostDeleteFile(dir.substr(0, dir.size() - 1)));
  ASSERT_EQ(rename(moved.c_str(), dir.substr(0, dir.size() - 1).c_str()), 0);
  Pass(11000);
  RunUntilIdle();
  EXPECT_FALSE(store->Image().Changed());
  EXPECT_EQ(store->LastSaveError(), "");
  // One call for the recovery, no matter how many saves failed before it.
  EXPECT_EQ(recovered, 1);
  root.reset();
  store = nullptr;
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Read("new.txt"), "new");
}

TEST_F(FlashStore, CopiesAtMost32KBPerPass) {
  ASSERT_TRUE(Write("old.bin", Bytes(200000, 5)));
  RunUntilIdle();
  ASSERT_TRUE(Write("old.bin", Bytes(200000, 6)));
  // Three kinds of work in one queue: replacing an old version, the erases that follow, and
  // writing a new file.
  ASSERT_TRUE(Write("big.bin", Bytes(300000, 9)));
  uint64_t before = Image().ProgrammedBytes();
  uint64_t most = 0;
  int passes = 0;
  while (store->AgentCount() > 0) {
    Pass();
    const uint64_t now = Image().ProgrammedBytes();
    most = std::max(most, now - before);
    before = now;
    ++passes;
  }
  // A copy step and the trash mark of the sector it replaces.
  EXPECT_LE(most, uint64_t(kFlashCopyChunk) + 2);
  EXPECT_GE(most, uint64_t(kFlashCopyChunk));
  // Two copy steps per 64 KB sector.
  EXPECT_GT(passes, 2 * (200000 + 300000) / 65536);
}

TEST_F(FlashStore, AMissingPartMarksTheFileBrokenAndKeepsItsSectors) {
  ASSERT_TRUE(Write("chain.bin", Bytes(150000)));
  RunUntilIdle();
  const std::vector<uint16_t> parts = Parts("chain.bin");
  ASSERT_EQ(parts.size(), 3u);
  TNodFlashFile* file = store->FindFile("chain.bin", false);
  // Breaks the chain behind the store's back: part 1 of three goes, parts 0 and 2 stay valid. The
  // node learns of it only when a read follows the chain.
  ASSERT_TRUE(store->Image().WriteStatus(parts[1], kFlashStatusTrash));
  TBuffer out;
  EXPECT_FALSE(store->ReadFile("chain.bin", &out));
  EXPECT_EQ(file->StateName(), "#ErrPLo");
  EXPECT_EQ(file->ResultCode(), kComErrorMedia);
  RunUntilIdle();
  // The remaining sectors wait for the operator's check.
  const uint16_t id = file->FileId();
  EXPECT_EQ(ValidSectorsOf(id), 2);
  const TFlashConsoleReply chk = FlashConsoleCommand(*store, "CHK", "");
  // The id is printed with leading zeros, so file 1 gives "001". The fixed "00" fits because this
  // file, the only one in a fresh store, has an id of one digit.
  EXPECT_NE(chk.Printed.find("\r\nID File Deleted: 00" + std::to_string(id)), std::string::npos)
      << chk.Printed;
  EXPECT_EQ(store->FindFile("chain.bin", false), nullptr);
}

TEST_F(FlashStore, ReadsWaitWhileTheStoreIsBusy) {
  ASSERT_TRUE(Write("f.bin", "one"));
  RunUntilIdle();
  ASSERT_TRUE(Write("f.bin", "two"));
  Pass();
  TNodFlashFile* file = store->FindFile("f.bin", false);
  TVODRecord rec;
  ClearVODRecord(rec);
  // The contents cannot be read even though this is the file being written and its old version may
  // still be complete; the store refuses reads as a whole while it is busy.
  EXPECT_FALSE(file->GetValue(rec));
  EXPECT_EQ(Read("f.bin"), "<none>");
  EXPECT_EQ(file->FileState(), kFileBusy);
  EXPECT_FALSE(file->Write(std::string_view("three")));  // busy
  RunUntilIdle();
  ASSERT_TRUE(file->GetValue(rec));
  ASSERT_EQ(rec.ValueType, kVtBLOB);
  // The refused third write left no trace, so the contents are those of the write that was
  // accepted.
  EXPECT_EQ(std::string(rec.Blob->View()), "two");
  // A value written as text becomes the contents.
  TVODRecord text;
  MakeValueString(text, "3");
  EXPECT_TRUE(file->SetValue(text));
  TVODRecord empty;
  MakeValueBLOB(empty, nullptr);
  EXPECT_FALSE(file->SetValue(empty));  // no contents: nothing written
  RunUntilIdle();
  EXPECT_EQ(Read("f.bin"), "3");
}

TEST_F(FlashStore, FileNamesAndNodeNames) {
  // Refused even with create set, so nil here means a reserved name and not a missing file. A
  // letter in front, or a lower-case extension, is enough to make the name allowed.
  EXPECT_EQ(store->FindFile("0123.VZ4", true), nullptr);
  EXPECT_EQ(store->FindFile("0123.VZ4", false), nullptr);
  EXPECT_NE(store->FindFile("A123.VZ4", true), nullptr);
  EXPECT_NE(store->FindFile("0123.vz4", true), nullptr);  // the extension compares exactly
  TNodFlashFile* longer = store->FindFile("a file name of thirty chars.txt", true);
  ASSERT_NE(longer, nullptr);
  // The name has 31 characters, too long to become a node name, so the node gets a numbered one.
  // The full name lives in FileName, which is what FindFile must match below.
  EXPECT_EQ(longer->GetName().Str(), "FILE0001~txt");
  EXPECT_EQ(longer->FileName(), "a file name of thirty chars.txt");
  EXPECT_EQ(longer->GetCaption(), "a file name of thirty chars.txt");
  EXPECT_EQ(store->FindFile("A FILE NAME of thirty chars.TXT", false), longer);
  EXPECT_EQ(store->FindFile("", true), nullptr);
  EXPECT_EQ(store->FileSize("unknown.txt"), -1);
  // A file made without contents has an id and nothing in the image yet.
  TNodFlashFile* fresh = store->FindFile("fresh.txt", true);
  EXPECT_NE(fresh->FileId(), 0);
  EXPECT_EQ(fresh->StateName(), "Init...");
  EXPECT_EQ(fresh->ResultCode(), kComWait);
}

TEST_F(FlashStore, SpaceRulesOfWrites) {
  const uint64_t payload = Image().Payload();
  const uint16_t free = Image().FreeSectorCount();
  store->SetSpaceReserve(1000);
  TBuffer b;
  // The length plus the reserve equals the free bytes exactly. Fits asks for strictly less, so the
  // edge itself is refused.
  b.SetLength(uint32_t(store->FreeBytes() - 1000), false);
  EXPECT_FALSE(store->WriteFile("huge.bin", &b));  // would touch the reserve
  EXPECT_FALSE(store->WriteFile("nil.bin", nullptr));
  store->SetSpaceReserve(0);
  // N sectors with N = the free count: refused by the agent without an old version.
  const std::string exact = Bytes(size_t(free * payload - 132));
  ASSERT_TRUE(Write("exact.bin", exact));
  RunUntilIdle();
  EXPECT_EQ(store->FindFile("exact.bin", false)->StateName(), "#ErrFul");
  EXPECT_EQ(Image().FreeSectorCount(), free);
}

TEST_F(FlashStore, AnOldVersionCanMakeRoomWhenItIsFreedFirst) {
  const uint64_t payload = Image().Payload();
  // Exactly five full sectors, the first one shortened by its name and date.
  ASSERT_TRUE(Write("a.bin", Bytes(size_t(5 * payload - 132), 1)));
  RunUntilIdle();
  const uint16_t free = Image().FreeSectorCount();
  const std::vector<uint16_t> old_parts = Parts("a.bin");
  // free + 5 sectors exist; the new version needs free + 4. WriteFile keeps
  // its free-space rule, the file's own Write does not.
  const std::string bytes = Bytes(size_t((free + 4) * payload - 132), 2);
  ASSERT_FALSE(Write("a.bin", bytes));
  ASSERT_TRUE(store->FindFile("a.bin", false)->Write(std::string_view(bytes)));
  RunUntilIdle();
  EXPECT_EQ(store->FindFile("a.bin", false)->StateName(), "Ok     ");
  EXPECT_EQ(Read("a.bin"), bytes);
  const std::vector<uint16_t> parts = Parts("a.bin");
  // The old sectors are used again as the first parts, in the same order. The new version has free
  // + 4 parts, so comparing five entries stays inside its list.
  EXPECT_TRUE(std::equal(old_parts.begin(), old_parts.end(), parts.begin()));
}

TEST_F(FlashStore, SameContentsKeepEverySectorButTheFirst) {
  const std::string bytes = Bytes(150000, 4);
  ASSERT_TRUE(Write("same.bin", bytes));
  RunUntilIdle();
  const std::vector<uint16_t> before = Parts("same.bin");
  // The first sector holds the date, so a later clock makes it differ although the contents are
  // equal; the other two sectors have nothing that changes.
  clock.Advance(3000);
  ClockTick();
  const uint64_t programmed = Image().ProgrammedBytes();
  ASSERT_TRUE(Write("same.bin", bytes));
  RunUntilIdle();
  const std::vector<uint16_t> after = Parts("same.bin");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  // Only the first sector (and trash marks) went through copies.
  EXPECT_LE(Image().ProgrammedBytes() - programmed, Image().SectorSize() + 4);
  TNodFlashFile* file = store->FindFile("same.bin", false);
  EXPECT_EQ(file->StateName(), "Ok     ");
  EXPECT_EQ(file->Size(), 150000u);
  EXPECT_EQ(file->PartCount(), 3);
}

TEST_F(FlashStore, RenameThatOnlyClearsBitsStaysInPlace) {
  ASSERT_TRUE(Write("Datc.bin", "data"));
  RunUntilIdle();
  const uint16_t first = Parts("Datc.bin")[0];
  // Programming flash can turn ones into zeros but not back. 'c' is 0x63 and 'b' is 0x62, so the
  // stored name can be changed where it stands.
  ASSERT_TRUE(store->RenameFile("Datc.bin", "Datb.bin"));  // 'c' -> 'b' clears a bit
  RunUntilIdle();
  EXPECT_EQ(Parts("Datb.bin")[0], first);
  EXPECT_EQ(Read("Datb.bin"), "data");
  // From 0x62 to 'd', 0x64, bit 2 would have to go from 0 to 1. That takes an erased sector, so
  // the first part moves and its old sector is erased.
  ASSERT_TRUE(store->RenameFile("Datb.bin", "Datd.bin"));  // sets a bit: a new sector
  RunUntilIdle();
  EXPECT_NE(Parts("Datd.bin")[0], first);
  EXPECT_EQ(Image().SectorHeader(first).State(), kSectorErased);
  EXPECT_EQ(Read("Datd.bin"), "data");
}

TEST_F(FlashStore, DuplicateFirstSectorIsErasedAtStart) {
  ASSERT_TRUE(Write("dup.bin", "dup"));
  ASSERT_TRUE(Write("zz.bin", "zz"));
  RunUntilIdle();
  const uint16_t first = Parts("dup.bin")[0];
  uint16_t spare = 0;
  // A raw copy of the first sector gives two sectors with the same file id and part number. The
  // store starts with both and has to settle on one; the copy with the higher number is the one
  // expected to go.
  ASSERT_TRUE(Image().FirstFreeSector(spare));
  ASSERT_GT(spare, first);
  ASSERT_TRUE(store->Image().Program(Sector(first), Image().SectorOffset(spare),
                                     Image().SectorSize()));
  ASSERT_NE(Reopen(), nullptr);
  // Busy straight after the start shows that the duplicate was found while the file table was
  // built and that its erase is already queued.
  EXPECT_EQ(store->StoreState(), kFlashBusy);
  RunUntilIdle();
  EXPECT_EQ(Image().SectorHeader(spare).State(), kSectorErased);
  EXPECT_EQ(Read("dup.bin"), "dup");
  EXPECT_EQ(Read("zz.bin"), "zz");
}

TEST_F(FlashStore, ScrubberErasesTrashLeftByAnEarlierRun) {
  ASSERT_TRUE(Write("t.bin", "t"));
  RunUntilIdle();
  const uint16_t sector = Parts("t.bin")[0];
  // Writing the status directly leaves out the erase that TrashSector would queue, which is the
  // state a run leaves when it ends between the two.
  ASSERT_TRUE(store->Image().WriteStatus(sector, kFlashStatusTrash));  // no erase queued
  ASSERT_NE(Reopen(), nullptr);
  EXPECT_EQ(Image().SectorHeader(sector).State(), kSectorTrash);
  Pass();
  EXPECT_EQ(Image().SectorHeader(sector).State(), kSectorErased);
  EXPECT_TRUE(Image().SectorIsBlank(sector));
}

TEST_F(FlashStore, IdsOfDeletedFilesStayTakenUntilTheirDeleteHasRun) {
  ASSERT_TRUE(Write("one.bin", "1"));
  RunUntilIdle();
  const uint16_t id = store->FindFile("one.bin", false)->FileId();
  ASSERT_TRUE(store->DeleteFile("one.bin"));
  // Later parts name their file by id alone. If the id were given out again before the delete has
  // run, sectors of the new file could not be told from those still to be removed.
  EXPECT_NE(store->NewFileId(), id);
  RunUntilIdle();
  EXPECT_EQ(store->NewFileId(), id);
}

TEST_F(FlashStore, DeletingAFileWhileItIsWrittenLeavesNothingBehind) {
  ASSERT_TRUE(Write("gone.bin", Bytes(150000)));
  const uint16_t id = store->FindFile("gone.bin", false)->FileId();
  // Two passes carry the write into its copying, so the delete has to deal with sectors already
  // programmed for a file that never became complete.
  Pass();
  Pass();
  ASSERT_TRUE(store->DeleteFile("gone.bin"));
  RunUntilIdle();
  EXPECT_EQ(ValidSectorsOf(id), 0);
  // Stronger than having no valid sectors: trash would not count as free, so the erases must have
  // run too.
  EXPECT_EQ(Image().FreeSectorCount(), Image().FileSectorCount());
}

// ---- the default image ------------------------------------------------------

class FlashDefault : public FlashFixture {};

TEST_F(FlashDefault, AMissingImageFileBecomesABlankImageWithTheHeader) {
  StationHardwareHeader().Serial = 0x00020001;
  ASSERT_NE(Open(512, 131072), nullptr);
  // 512 sectors less sectors 0, 7 and 511, which take no files. The free bytes follow as 509 *
  // 131062, a sector of 131072 less its 10-byte header.
  EXPECT_EQ(store->Image().FileSectorCount(), 509);
  EXPECT_EQ(store->FreeBytes(), 66710558u);
  for (uint32_t n : {0u, 7u, 511u}) EXPECT_FALSE(store->Image().IsFileSector(n));
  RunUntilIdle();
  // A full disk shows here as the save's own error, not as a missing file.
  ASSERT_EQ(store->LastSaveError(), "");
  TBuffer file;
  ASSERT_TRUE(HostReadFile(ImagePath(), file));
  ASSERT_EQ(file.Count(), 67108864u);
  const THardwareHeaderBytes header = EncodeHardwareHeader(StationHardwareHeader());
  // 0xF0000 is 7 * 131072 + 65536, the middle of sector 7. The second copy begins 65536 bytes
  // before the end of the image, the middle of sector 511.
  EXPECT_EQ(std::memcmp(file.Data() + 0xF0000, header.data(), header.size()), 0);
  EXPECT_EQ(std::memcmp(file.Data() + 67108864 - 65536, header.data(), header.size()), 0);
  EXPECT_EQ(file.Data()[0], 0xFF);
  EXPECT_EQ(file.Data()[0xF0000 + 52], 0xFF);
  // The station header is shared beyond this store, so the serial is put back for the tests that
  // follow.
  StationHardwareHeader().Serial = 0;
}

TEST_F(FlashDefault, AMillionBytesTakeEightPartsInCopiesOf32KB) {
  ASSERT_NE(Open(512, 131072), nullptr);
  RunUntilIdle();
  TBuffer b;
  b.AppendStr(Bytes(1000000));
  ASSERT_TRUE(store->WriteFile("million.bin", &b));
  int copy_steps = 0;
  uint64_t before = store->Image().ProgrammedBytes();
  while (store->AgentCount() > 0) {
    Pass();
    const uint64_t now = store->Image().ProgrammedBytes();
    // Passes that only write a trash mark or erase stay below a full chunk and are not counted as
    // copy steps.
    if (now - before >= kFlashCopyChunk) ++copy_steps;
    before = now;
  }
  RunUntilIdle();
  // Every sector, the last one included, goes in four copies.
  EXPECT_EQ(copy_steps, 8 * 4);
  TNodFlashFile* file = store->FindFile("million.bin", false);
  const TFlashPartList parts = store->CheckFile(file->FileId());
  ASSERT_EQ(parts.Count(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(store->Image().SectorHeader(parts.Entries[i].Sector).Status,
              i == 7 ? kFlashStatusLast : kFlashStatusMore);
  }
  TBuffer out;
  ASSERT_TRUE(store->ReadFile("million.bin", &out));
  EXPECT_TRUE(out.SameData(&b));
}

TEST_F(FlashDefault, AnImageFileThatCannotBeReadIsNeverOverwritten) {
  // A directory where the image file should be.
  ASSERT_TRUE(HostForceDirs(ImagePath()));
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(store->LastSaveError().empty());
  // Writes still work in memory. Only saving is barred, which is why the image stays marked as
  // changed to the end.
  ASSERT_TRUE(Write("a.txt", "a"));
  RunUntilIdle();
  Pass(11000);
  RunUntilIdle();
  EXPECT_FALSE(store->FlushImage());
  EXPECT_TRUE(HostDirExists(ImagePath()));
  EXPECT_TRUE(store->Image().Changed());
}

// ---- the console's procedure table --------------------------------------------

class CountingRegistry : public TFlashConsoleRegistry {
 public:
  void Register(TNodFlashDisk* store) override { live.push_back(store); }
  void Unregister(TNodFlashDisk* store) override {
    live.erase(std::remove(live.begin(), live.end(), store), live.end());
  }
  std::vector<TNodFlashDisk*> live;
};

TEST_F(FlashDefault, TheStoreLeavesTheConsoleTableWhenItGoes) {
  CountingRegistry registry;
  TFlashConsoleRegistry* previous = SetFlashConsoleRegistry(&registry);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(registry.live.size(), 1u);
  EXPECT_EQ(registry.live[0]->ConsoleName(), "FlashDisk");
  ASSERT_NE(Reopen(), nullptr);
  // Still one entry after reopening: the old store has left and the new one has entered, so the
  // table holds no pointer to a freed store.
  ASSERT_EQ(registry.live.size(), 1u);
  EXPECT_EQ(registry.live[0], store);
  root.reset();
  EXPECT_TRUE(registry.live.empty());
  // The registry is a local of this test, so the former one is put back before it goes out of
  // scope.
  SetFlashConsoleRegistry(previous);
}

}  // namespace
