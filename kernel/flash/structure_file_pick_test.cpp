// Choosing the structure file to load: the file by its name, else the copy
// the last save kept, never a damaged one, and never silently.
#include "kernel/flash/structure_file_pick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_test_support.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/vz4.h"

namespace {

using flash_test::LoadFaultFixture;

// A structure container holding the text, as its bytes.
std::string Packed(std::string_view text) {
  TBuffer body;
  body.AppendStr(text);
  std::unique_ptr<TVZ4> container = CreateVZ4From(&body);
  if (!container || !container->Pack()) return {};
  return std::string(container->View());
}

// The older container without a check value: magic, body length and
// offset, the body, four zero bytes.
std::string PlainContainer(std::string_view body) {
  std::string bytes = "Z4";
  bytes.append(8, '\0');
  auto le32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
  };
  le32(uint32_t(body.size()));
  le32(18);
  bytes += body;
  bytes.append(4, '\0');
  return bytes;
}

std::string Flipped(std::string bytes) {
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
  return bytes;
}

constexpr const char* kNone = "<none>";

struct TPickCase {
  const char* name;
  std::string current;  // Structure.VZ4's bytes; kNone: no such file
  std::string kept;     // Structure.BAK's
  std::string loads;    // what is loaded; empty: nothing (a blank tree)
  const char* said;     // a part of the fault noted; nullptr: none
  const char* aside;    // the name the damaged Structure.VZ4 is kept under
};

class StructurePick : public LoadFaultFixture, public ::testing::WithParamInterface<TPickCase> {
 protected:
  std::string Said() const {
    std::string all;
    for (const TLoadFault& f : LoadFaults()) all += f.Text + "\n";
    return all;
  }
};

TEST_P(StructurePick, TheFirstSoundCopyIsLoadedAndADamagedOneKeptAside) {
  const TPickCase& c = GetParam();
  ASSERT_NE(Open(), nullptr);
  if (c.current != kNone) {
    ASSERT_TRUE(Write("Structure.VZ4", c.current));
  }
  if (c.kept != kNone) {
    ASSERT_TRUE(Write("Structure.BAK", c.kept));
  }
  RunUntilIdle();

  TBuffer buffer;
  const TStructurePick pick = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer);
  EXPECT_EQ(std::string(buffer.View()), c.loads);
  EXPECT_EQ(pick.Loaded, !c.loads.empty());
  EXPECT_EQ(pick.Fault, c.said != nullptr) << Said();
  if (c.said != nullptr) {
    ASSERT_EQ(LoadFaults().size(), 1u) << Said();
    EXPECT_NE(Said().find(c.said), std::string::npos) << Said();
  } else {
    EXPECT_TRUE(LoadFaults().empty()) << Said();
  }
  if (c.aside != nullptr) {
    // Under its own name, as it was.
    EXPECT_EQ(Read(c.aside), c.current);
    EXPECT_NE(Said().find(std::string("kept as ") + c.aside), std::string::npos) << Said();
  }
  if (c.said != nullptr) {
    // The copy loaded in place of the file takes its name again, so the
    // next save keeps two good copies; with none, the name stays free.
    EXPECT_EQ(Read("Structure.VZ4"), c.loads.empty() ? std::string(kNone) : c.loads);
  }
  // Nothing is left queued: the store reads again at once.
  EXPECT_EQ(store->AgentCount(), 0u);
}

const std::string kGood = Packed("good tree");
const std::string kOlder = Packed("older tree");

INSTANTIATE_TEST_SUITE_P(
    Cases, StructurePick,
    ::testing::Values(
        TPickCase{"BothSound", kGood, kOlder, kGood, nullptr, nullptr},
        TPickCase{"FlippedBit", Flipped(kGood), kOlder, kOlder,
                  "Structure.VZ4 is damaged (its check value does not match its bytes)",
                  "Structure.BAD"},
        TPickCase{"Missing", kNone, kOlder, kOlder,
                  "Structure.VZ4 is missing: Structure.BAK was loaded in its place", nullptr},
        TPickCase{"Empty", "", kOlder, kOlder, "Structure.VZ4 is damaged (it is empty)",
                  "Structure.BAD"},
        TPickCase{"NotAContainer", "some text", kOlder, kOlder, "not a structure container",
                  "Structure.BAD"},
        TPickCase{"OlderContainerWithoutCheck", PlainContainer("plain tree"), kNone,
                  PlainContainer("plain tree"), nullptr, nullptr},
        TPickCase{"BothDamaged", Flipped(kGood), Flipped(kOlder), "",
                  "the station starts with a blank tree", "Structure.BAD"},
        TPickCase{"DamagedAndNoCopy", Flipped(kGood), kNone, "",
                  "Structure.BAK is missing): the station starts with a blank tree",
                  "Structure.BAD"},
        TPickCase{"NothingStoredYet", kNone, kNone, "", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<TPickCase>& info) { return std::string(info.param.name); });

class StructurePickOnce : public LoadFaultFixture {};

TEST_F(StructurePickOnce, AnEarlierKeptFileIsNeverOverwritten) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Write("Structure.BAD", "kept before"));
  ASSERT_TRUE(Write("Structure.VZ4", Flipped(kGood)));
  ASSERT_TRUE(Write("Structure.BAK", kOlder));
  RunUntilIdle();
  TBuffer buffer;
  ASSERT_TRUE(PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer).Loaded);
  EXPECT_EQ(Read("Structure.BAD"), "kept before");
  EXPECT_EQ(Read("Structure-2.BAD"), Flipped(kGood));
}

TEST_F(StructurePickOnce, AMissingPartIsDamageAndBothCopiesAreKept) {
  // Structure.VZ4 over two sectors, its second part gone.
  ASSERT_NE(Open(), nullptr);
  const std::string big = Packed(Bytes(100000));
  ASSERT_TRUE(Write("Structure.VZ4", big));
  RunUntilIdle();
  TNodFlashFile* file = store->FindFile("Structure.VZ4", false);
  const TFlashPartList parts = store->CheckFile(file->FileId());
  ASSERT_EQ(parts.Count(), 2);
  ASSERT_TRUE(store->Image().WriteStatus(parts.Entries[1].Sector, kFlashStatusTrash));
  TBuffer buffer;
  const TStructurePick pick = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer);
  EXPECT_FALSE(pick.Loaded);
  ASSERT_EQ(LoadFaults().size(), 1u);
  EXPECT_NE(LoadFaults()[0].Text.find("a part of it is missing"), std::string::npos)
      << LoadFaults()[0].Text;
  EXPECT_NE(store->FindFile("Structure.BAD", false), nullptr);
}

// Both copies bad in the image: the previous image the last save kept
// holds a good one, which is loaded and written back under the file's name.
// Without a previous image (or with both bad there too) it is a blank start.
TEST_F(StructurePickOnce, BothCopiesBadThePreviousImagesCopyIsLoaded) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Write("Structure.VZ4", kGood));
  ASSERT_TRUE(Write("Structure.BAK", kOlder));
  RunUntilIdle();
  ASSERT_TRUE(store->FlushImage());
  std::string saved;
  HostReadFileText(ImagePath(), saved, 1 << 24);
  const std::string previous = store->ImageFile()->PreviousPath();
  ASSERT_TRUE(HostWriteFileAtomic(previous, saved.data(), saved.size()));
  ASSERT_TRUE(Write("Structure.VZ4", Flipped(kGood)));
  ASSERT_TRUE(Write("Structure.BAK", Flipped(kOlder)));
  RunUntilIdle();
  ClearLoadFaults();
  TBuffer buffer;
  const TStructurePick pick = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer);
  EXPECT_TRUE(pick.Loaded);
  EXPECT_TRUE(pick.Fault);
  EXPECT_EQ(std::string(buffer.View()), kGood);
  ASSERT_EQ(LoadFaults().size(), 1u);
  EXPECT_NE(LoadFaults()[0].Text.find("Structure.VZ4 of the previous image " + previous),
            std::string::npos)
      << LoadFaults()[0].Text;
  EXPECT_EQ(Read("Structure.VZ4"), kGood);
  EXPECT_EQ(Read("Structure.BAD"), Flipped(kGood));

  // The same damage without a previous image: nothing to load, and said.
  ASSERT_TRUE(HostDeleteFile(previous));
  ASSERT_TRUE(Write("Structure.VZ4", Flipped(kGood)));
  ASSERT_TRUE(Write("Structure.BAK", Flipped(kOlder)));
  RunUntilIdle();
  ClearLoadFaults();
  EXPECT_FALSE(PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer).Loaded);
  ASSERT_EQ(LoadFaults().size(), 1u);
  EXPECT_NE(LoadFaults()[0].Text.find("blank tree"), std::string::npos) << LoadFaults()[0].Text;
}

// Both copies gone from a sound image while the previous image holds one:
// the image held a structure file once and lost it. It is damaged, kept
// as it was loaded, and the previous image's copy is loaded and written
// back. Without one in the previous image nothing tells it from a first
// start, which says nothing.
TEST_F(StructurePickOnce, BothCopiesGoneFromASoundImageIsDamageNotAFirstStart) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Write("Structure.VZ4", kGood));
  ASSERT_TRUE(Write("Structure.BAK", kOlder));
  RunUntilIdle();
  ASSERT_TRUE(store->FlushImage());
  std::string saved;
  HostReadFileText(ImagePath(), saved, 1 << 24);
  const std::string previous = store->ImageFile()->PreviousPath();
  ASSERT_TRUE(HostWriteFileAtomic(previous, saved.data(), saved.size()));
  ASSERT_TRUE(store->DeleteFile("Structure.VZ4"));
  ASSERT_TRUE(store->DeleteFile("Structure.BAK"));
  RunUntilIdle();
  ASSERT_FALSE(store->ImageDamaged());
  const std::string lost(reinterpret_cast<const char*>(store->Image().Data()),
                         store->Image().Size());
  ClearLoadFaults();
  TBuffer buffer;
  const TStructurePick pick = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer);
  EXPECT_TRUE(pick.Loaded);
  EXPECT_TRUE(pick.Fault);
  EXPECT_EQ(std::string(buffer.View()), kGood);
  ASSERT_EQ(LoadFaults().size(), 1u);
  const std::string& text = LoadFaults()[0].Text;
  EXPECT_NE(text.find("Flash image " + ImagePath() + " is damaged (its structure file is gone)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("kept as " + ImagePath() + ".bad"), std::string::npos) << text;
  EXPECT_NE(text.find("Structure.VZ4 of the previous image " + previous), std::string::npos)
      << text;
  const std::string french = LoadFaults()[0].Words.In(kLangFrench);
  EXPECT_NE(french.find("son fichier de structure a disparu"), std::string::npos) << french;
  std::string kept;
  HostReadFileText(ImagePath() + ".bad", kept, 1 << 24);
  EXPECT_TRUE(kept == lost) << "kept as it was loaded";
  EXPECT_EQ(Read("Structure.VZ4"), kGood);

  // Gone again, and the previous image holds none either: quiet.
  ASSERT_TRUE(store->DeleteFile("Structure.VZ4"));
  RunUntilIdle();
  ASSERT_TRUE(store->FlushImage());
  HostReadFileText(ImagePath(), saved, 1 << 24);
  ASSERT_TRUE(HostWriteFileAtomic(previous, saved.data(), saved.size()));
  HostDeleteFile(ImagePath() + ".bad");
  ClearLoadFaults();
  const TStructurePick quiet = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer);
  EXPECT_FALSE(quiet.Loaded);
  EXPECT_FALSE(quiet.Fault);
  EXPECT_TRUE(LoadFaults().empty());
  EXPECT_FALSE(HostFileExists(ImagePath() + ".bad"));
}

TEST_F(StructurePickOnce, ABlankStartAfterADamagedImageIsAnnounced) {
  // The store did not start from its image file (here: the file was not a
  // flash image), and holds no structure file.
  ASSERT_TRUE(HostWriteFileAtomic(ImagePath(), "not an image", 12));
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(store->ImageDamaged());
  ClearLoadFaults();
  TBuffer buffer;
  EXPECT_TRUE(PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", buffer).Fault);
  ASSERT_EQ(LoadFaults().size(), 1u);
  EXPECT_NE(LoadFaults()[0].Text.find("blank tree"), std::string::npos);
}

}  // namespace
