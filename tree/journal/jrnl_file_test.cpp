/*
 * Checks the journal file from both sides: the exact bytes of a saved image, and what a rebuilt
 * tree holds after reading them. Most tests add events, ask for a back-up, restart and then
 * compare the held ids, with an in-memory file map in place of a store. The later ones repeat the
 * round trip through a hardware object working in a temporary directory. Timing and failures of
 * the store are steered by switches on the shared links object.
 */
#include "tree/journal/jrnl_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/crc.h"
#include "tree/journal/jrnl_test_fixture.h"

namespace jrnl_test {
namespace {

uint32_t U32At(std::string_view b, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string PathAt(std::string_view b, size_t at) {
  return std::string(b.substr(at + 1, uint8_t(b[at])));
}

class JournalFile : public JournalFixture {
 protected:
  // Subscripting creates an empty entry when the file is absent, so a test that expects no files
  // at all must look at links.files directly.
  const std::string& File() { return links.files[std::string(kJrnlFileName)]; }
  // Adds n events to R1 with distinct texts.
  void AddMany(int n, TNod* node = nullptr) {
    // The number in the text is the id the event is about to get, so event 4 reads "e4" and can be
    // recognised after a reload.
    for (int i = 0; i < n; ++i)
      Add(node != nullptr ? node : r1, "e" + std::to_string(jrnl->LastId() + 1));
  }
  std::vector<int32_t> HeldIds() {
    std::vector<int32_t> ids = Scan(false);
    return ids;
  }
};

TEST_F(JournalFile, ImageLayoutOfTenEvents) {
  AddMany(9);
  Add(r3, "site event");
  BackUp();
  const std::string& f = File();
  // 256 + 1000 x 1954, although only ten events are held: the rest is padding.
  ASSERT_EQ(f.size(), 1954256u);
  // The CRC covers the whole file with its own four bytes zero.
  std::string zeroed = f;
  zeroed.replace(0, 4, 4, '\0');
  EXPECT_EQ(U32At(f, 0), Crc32Update(kCrc32Start, zeroed.data(), zeroed.size()));
  EXPECT_EQ(f[4], 1);
  EXPECT_EQ(f[5], 1);  // an event of another site is held
  // The first nonzero byte after the flag is the low byte of id 10 at the start of the first
  // record, so the remainder of the header is zero.
  EXPECT_EQ(f.find_first_not_of('\0', 6), 256u);
  // Newest first, with the paths of the site and source nodes.
  const std::string_view first(f.data() + 256, 1954);
  EXPECT_EQ(U32At(first, 0), 10u);
  EXPECT_EQ(PathAt(first, 1698), ":brix.RESS.SITE1");
  EXPECT_EQ(PathAt(first, 1826), ":brix.RESS.SITE1.R3");
  const std::string_view second(f.data() + 256 + 1954, 1954);
  EXPECT_EQ(U32At(second, 0), 9u);
  EXPECT_EQ(PathAt(second, 1698), "");
  EXPECT_EQ(PathAt(second, 1826), ":brix.RESS.R1");
  EXPECT_EQ(f.find_first_not_of('\0', 256 + 10 * 1954), std::string::npos);
}

TEST_F(JournalFile, TenEventsComeBackInTheirSlots) {
  AddMany(10);
  BackUp();
  Restart();
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The ids 1 to 10 went back into the slots 1 to 10, so the next event goes to 11.
  EXPECT_EQ(jrnl->Ring().WriteIndex(), 11);
  EXPECT_EQ(jrnl->EventCount(), 10);
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, 4));
  EXPECT_EQ(ev.StatusText.View(), "e4");
  EXPECT_EQ(ev.SourceNod, r1->NodId());
}

TEST_F(JournalFile, AtMostTheNewestThousandAreWritten) {
  jrnl->SetChildLong(kJrnlPropEventMax, 5000);
  AddMany(5000);
  std::unique_ptr<TBuffer> image = jrnl->BuildFileImage(kJrnlFileMostRecords, true);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->Count(), 256u + 1000u * 1954u);
  EXPECT_EQ(U32At(image->View(), 256), 5000u);
  // The record at index 999 is the last of the newest thousand: 5000 - 999 = 4001.
  EXPECT_EQ(U32At(image->View(), 256 + 999 * 1954), 4001u);
  // Without padding a short journal gives just its records.
  std::unique_ptr<TBuffer> all = jrnl->BuildFileImage(0, false);
  EXPECT_EQ(all->Count(), 256u + 5000u * 1954u);
}

TEST_F(JournalFile, DamagedOrEmptyImages) {
  AddMany(3);
  std::unique_ptr<TBuffer> image = jrnl->BuildFileImage(0, true);
  ASSERT_NE(image, nullptr);
  // Kept as a plain copy, because the tree that made the image is torn down next.
  std::string bytes(image->View());
  root.reset();
  links.files.clear();
  Build();  // no file: an empty ring
  AddMany(1);
  // A changed byte fails the CRC and leaves the ring as it was.
  bytes[300] ^= 1;
  TBuffer damaged;
  damaged.AppendStr(bytes);
  EXPECT_FALSE(jrnl->LoadFileImage(damaged));
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1}));
  // A lone header with a right CRC loads nothing and succeeds.
  TBuffer header;
  header.AppendFill(0, 256);
  header.Data()[4] = 1;
  // Computed while the four CRC bytes are still zero; the loop below then stores it low byte
  // first.
  const uint32_t crc = Crc32Update(kCrc32Start, header.Data(), 256);
  for (int i = 0; i < 4; ++i) header.Data()[i] = uint8_t(crc >> (8 * i));
  EXPECT_TRUE(jrnl->LoadFileImage(header));
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1}));
  TBuffer short_one;
  short_one.AppendFill(0, 100);
  // Shorter than a header, so it is refused before any CRC is computed.
  EXPECT_FALSE(jrnl->LoadFileImage(short_one));
}

// Three events get the ids 1 to 3, and the last two belong to a node that is missing when the file
// is read. Only 1 comes back, yet the next event must get 4, not 2.
TEST_F(JournalFile, EventsOfRemovedNodesStayBehindButTheirIdsAreNotReused) {
  Add(r1, "a");
  Add(r2, "b");
  Add(r2, "c");
  BackUp();
  root.reset();
  // The tree comes back without R2.
  root = TNodRoot::CreateRoot();
  brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
  jrnl = static_cast<TNodJrnlRAM*>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
  ress = brix->AddChild(TNodFolder::StaticClass(), "RESS", false);
  r1 = ress->AddChild(TNodFolder::StaticClass(), "R1", false);
  // The loader stores the ids of the nodes it finds by path, so they must be assigned before the
  // passes in which the file is read.
  root->AssignMissingIDs();
  Pass();
  Pass();
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(jrnl->EventCount(), 1);
  EXPECT_EQ(Add(r1, "new"), 4);
}

TEST_F(JournalFile, BackUpWaitsForTheStoreAndRetriesARefusedWrite) {
  AddMany(2);
  links.busy = true;
  BackUp();
  // A busy store is not even tried, and the request stays pending.
  EXPECT_EQ(links.writes, 0);
  EXPECT_TRUE(jrnl->BackUpRequested());
  links.busy = false;
  links.refuse_writes = true;
  Pass(1000);
  // The refused attempt counts as a write here, which is how the test sees when the next one
  // happens.
  EXPECT_EQ(links.writes, 1);
  EXPECT_TRUE(jrnl->BackUpRequested());  // asked again
  links.refuse_writes = false;
  Pass(1000);
  EXPECT_EQ(links.writes, 1);  // not before 10 s
  // Ten more passes of a second each go beyond the waiting time and bring exactly one further
  // attempt.
  for (int i = 0; i < 10; ++i) Pass(1000);
  EXPECT_EQ(links.writes, 2);
  EXPECT_FALSE(jrnl->BackUpRequested());
  EXPECT_EQ(File().size(), 1954256u);
}

TEST_F(JournalFile, AStopSavesEventsAddedSinceTheLastBackUp) {
  AddMany(3);
  BackUp();
  const int writes = links.writes;
  Restart();  // nothing changed: the stop writes nothing
  EXPECT_EQ(links.writes, writes);
  AddMany(2);
  Restart();
  // One write more: the stop saved because of the two new events, whereas the restart before it
  // had nothing unsaved.
  EXPECT_EQ(links.writes, writes + 1);
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(JournalFile, AJournalThatNeverReadItsFileLeavesItAlone) {
  AddMany(3);
  BackUp();
  const std::string before = File();
  root.reset();
  // The second argument leaves out the cycles, so the journal has not read its file yet. Saving at
  // the stop would replace the three stored events with the single queued one.
  Build(0, false);
  Add(r1, "queued");
  root.reset();  // stopped before its first cycle
  EXPECT_EQ(File(), before);
  Build();
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(JournalFile, ClearedEventsDoNotComeBack) {
  AddMany(4);
  BackUp();
  // Clearing leaves an empty ring with unsaved changes, the one case in which SaveFile writes an
  // image without events. Otherwise the old file would bring the four events back.
  jrnl->SetChildBoolean(kJrnlPropEventClear, true);
  Restart();
  EXPECT_EQ(HeldIds(), (std::vector<int32_t>{}));
  EXPECT_EQ(File().size(), 1954256u);
  // A journal that never held an event writes nothing.
  links.files.clear();
  Restart();
  EXPECT_FALSE(jrnl->SaveFile());
  EXPECT_TRUE(links.files.empty());
}

// ---- Through the hardware object's files --------------------------------------------

class JournalOnDisk : public JournalFile {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the name has to be a writable array.
    char tmpl[] = "/tmp/brixy-jrnl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    hard_ = THard::Create<THard_Win>(dir_);
    links.use_hard = true;
    // Comes last, so that the directory and the hardware object are ready before the fixture
    // starts using them.
    JournalFile::SetUp();
  }
  void TearDown() override {
    // The reverse order of SetUp: the fixture goes first, while there is still a store to save to,
    // then the hardware object, and the directory last.
    JournalFile::TearDown();
    hard_.reset();
    HostDeleteDirTree(dir_);
  }
  std::string dir_;
  THardPtr<THard_Win> hard_;
};

TEST_F(JournalOnDisk, AWrappedJournalComesBackAfterARestart) {
  AddMany(1500);
  BackUp();
  TBuffer file;
  ASSERT_TRUE(hard_->FileRead(kJrnlFileName, &file));
  EXPECT_EQ(file.Count(), 1954256u);
  Restart();
  const std::vector<int32_t> ids = HeldIds();
  ASSERT_EQ(ids.size(), 1000u);
  // With room for 1000, the 1500 events leave the ids 501 to 1500.
  EXPECT_EQ(ids.front(), 501);
  EXPECT_EQ(ids.back(), 1500);
  EXPECT_EQ(jrnl->Ring().LastId(), 1500);
  EXPECT_EQ(Add(r1, "next"), 1501);
  // Slots repeat every 1000 ids, so 1501 falls on (1501 - 1) mod 1000 + 1 = 501 and takes the
  // place of event 501, the oldest one held.
  EXPECT_EQ(jrnl->Ring().SlotOfId(1501), 501);
  EXPECT_TRUE(jrnl->EventExists(1501));
  EXPECT_FALSE(jrnl->EventExists(501));
}

TEST_F(JournalOnDisk, EventsAfterTheLastBackUpSurviveAnOrderlyStop) {
  AddMany(1500);
  BackUp();
  AddMany(20);
  Restart();
  const std::vector<int32_t> ids = HeldIds();
  ASSERT_EQ(ids.size(), 1000u);
  // The 20 events added after the back-up move the window to 521 to 1520. Had the stop not saved,
  // 501 to 1500 would come back.
  EXPECT_EQ(ids.front(), 521);
  EXPECT_EQ(ids.back(), 1520);
  EXPECT_EQ(Add(r1, "next"), 1521);
}

}  // namespace
}  // namespace jrnl_test
