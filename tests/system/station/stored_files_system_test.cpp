// A damaged flash image or structure file from the outside: the real
// program is started on a station directory whose files were damaged the
// way a disk or a crash does, and must start with the last good tree,
// keep the damaged file aside and say so on standard error, in the
// journal, on the System page and in the console's INFO. With no good copy
// left it starts blank, and says that too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/flash/flash_image.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/users/user.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

constexpr std::string_view kPassword = "Kept-42";
constexpr std::string_view kKeptNode = ":brix.KeptValue";
constexpr int32_t kKeptValue = 4242;

// Adds a variable to the station's saved tree and gives Admin a password of
// its own.
bool AddKeptNodeAndPassword(const TStationDir& dir) {
  return EditSavedTree(dir, [](TNodRoot& root) {
    TNod* brix = root.FindByPath(":brix");
    auto* admin = NodCast<TNodUser>(root.FindByPath(":System.User.Admin"));
    TNod* kept = brix != nullptr ? brix->AddChild(TNodVarLong::StaticClass(), "KeptValue", true)
                                 : nullptr;
    return kept != nullptr && kept->SetLong(kKeptValue) && admin != nullptr &&
           admin->SetPassword(kPassword);
  });
}

std::string ReadAll(const std::string& path) {
  std::string text;
  HostReadFileText(path, text, size_t(1) << 27);
  return text;
}

bool WriteAll(const std::string& path, std::string_view bytes) {
  return HostWriteFileAtomic(path, bytes.data(), bytes.size());
}

// The image offset of a file's first sector; 0 when it is not there.
uint32_t FirstSectorOf(const std::string& image, std::string_view stored_name) {
  for (uint32_t n = 1; n + 1 < kSectorCount; ++n) {
    const uint32_t at = n * kSectorSize;
    if (at + kFlashFirstDataOffset > image.size()) break;
    const auto* p = reinterpret_cast<const uint8_t*>(image.data() + at);
    const TFlashSectorHeader h = DecodeSectorHeader(p);
    if (h.Part == 0 && h.State() == kSectorValid &&
        DecodeNameField(p + kFlashNameOffset) == stored_name) {
      return at;
    }
  }
  return 0;
}

// What the station shows of itself, read while it runs.
struct TSeen {
  bool LoggedIn = false;  // with Admin's own password (not ".")
  bool KeptNode = false;
  std::string Info;
  std::string SystemPage;
};

TSeen Look(const TStationDir& dir, std::string_view password, std::string_view fault) {
  TSeen seen;
  TPortClient console(dir.TelnetPort());
  seen.LoggedIn = console.LogIn(password, 10s);
  if (!seen.LoggedIn) return seen;
  console.Send("NOD " + std::string(kKeptNode) + "\r");
  console.ReadUntil("\r\nRead ", 10s);
  console.ReadUntil(">>", 10s);
  seen.KeptNode = console.Got().find("\r\nRead OK! =\r\n" + std::to_string(kKeptValue)) !=
                  std::string::npos;
  console.Send("INFO\r");
  console.ReadUntil("NOW!", 10s);
  if (!fault.empty()) console.ReadUntil(fault, 10s);
  seen.Info = console.Got();
  seen.SystemPage = Shell("curl -s --max-time 10 -u 'Admin:" + std::string(password) +
                          "' 'http://127.0.0.1:" + std::to_string(dir.HttpPort()) + "/System'");
  // The page keeps its texts on one line with non-breaking blanks.
  for (size_t at; (at = seen.SystemPage.find("&nbsp;")) != std::string::npos;) {
    seen.SystemPage.replace(at, 6, " ");
  }
  return seen;
}

// The journal's saved events, as raw bytes.
std::string JournalBytes(const TStationDir& dir) {
  TBuffer file;
  dir.WithStore([&](TNodFlashDisk& store) { store.ReadFile("Jrnl.BIN", &file); });
  return std::string(file.View());
}

// ---- the cases -------------------------------------------------------------------

enum class TWhere { kStructure, kImage };

struct TDamageCase {
  std::string name;
  // Changes the image bytes (and the previous image's); the structure
  // file's first sector is at `at`.
  std::function<void(std::string& image, std::string& previous, uint32_t at)> damage;
  bool good_tree;     // the last good tree is loaded (else a blank one)
  std::string fault;  // what the station says; empty: nothing to say
  std::string aside;  // the name the damaged file is kept under
  TWhere where = TWhere::kStructure;
};

// A bit of the structure file's first sector.
TDamageCase Flip(std::string name, uint32_t offset, uint8_t mask, std::string fault,
                 std::string aside) {
  return {std::move(name),
          [offset, mask](std::string& image, std::string&, uint32_t at) {
            image[at + offset] = char(uint8_t(image[at + offset]) ^ mask);
          },
          true, std::move(fault), std::move(aside)};
}

class StoredFilesSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir;
    prepared_ = dir_->WriteConfig("Stored_A") && AddKeptNodeAndPassword(*dir_);
    if (!prepared_) return;
    // One run of the program: its stop saves the tree a second time, so
    // the copy the save keeps (Structure.BAK) and the previous image hold
    // it too.
    TStationProcess station(*dir_);
    prepared_ = station.WaitReady();
    station.Signal(SIGTERM);
    prepared_ = prepared_ && station.Wait() == 0;
    good_image_ = new std::string(ReadAll(dir_->ImagePath()));
    good_previous_ = new std::string(ReadAll(dir_->ImagePath() + ".old"));
    prepared_ = prepared_ && good_image_->size() == kImageBytes &&
                good_previous_->size() == kImageBytes;
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete good_image_;
    delete good_previous_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(prepared_) << "no station directory"; }

  // The good files back, without anything an earlier case kept aside.
  static void Restore() {
    for (const char* extra : {".bad", ".bad2", ".tmp"}) HostDeleteFile(dir_->ImagePath() + extra);
    ASSERT_TRUE(WriteAll(dir_->ImagePath(), *good_image_));
    ASSERT_TRUE(WriteAll(dir_->ImagePath() + ".old", *good_previous_));
  }

  static void Run(const TDamageCase& c) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Restore());
    std::string image = *good_image_;
    std::string previous = *good_previous_;
    const uint32_t at = FirstSectorOf(image, "Structure~VZ4");
    ASSERT_NE(at, 0u);
    c.damage(image, previous, at);
    if (image != *good_image_) {
      if (image == "<missing>") {
        HostDeleteFile(dir_->ImagePath());
      } else {
        ASSERT_TRUE(WriteAll(dir_->ImagePath(), image));
      }
    }
    if (previous != *good_previous_) {
      if (previous == "<missing>") {
        HostDeleteFile(dir_->ImagePath() + ".old");
      } else {
        ASSERT_TRUE(WriteAll(dir_->ImagePath() + ".old", previous));
      }
    }
    const std::string kept_image = image;

    TStationProcess station(*dir_);
    ASSERT_TRUE(station.WaitReady()) << station.Errors();
    const TSeen seen = Look(*dir_, c.good_tree ? kPassword : ".", c.fault);
    station.Signal(SIGTERM);
    ASSERT_EQ(station.Wait(), 0) << station.Errors();
    const std::string errors = station.Errors();

    // The last good tree, or a blank one.
    EXPECT_TRUE(seen.LoggedIn) << seen.Info;
    EXPECT_EQ(seen.KeptNode, c.good_tree) << seen.Info;
    if (c.fault.empty()) {
      EXPECT_EQ(seen.Info.find("FAULTS:"), std::string::npos) << seen.Info;
      EXPECT_EQ(errors.find("damaged"), std::string::npos) << errors;
    } else {
      // Told everywhere an operator looks.
      EXPECT_NE(errors.find(c.fault), std::string::npos) << errors;
      EXPECT_NE(seen.Info.find("FAULTS:"), std::string::npos) << seen.Info;
      EXPECT_NE(seen.Info.find(c.fault), std::string::npos) << seen.Info;
      EXPECT_NE(seen.SystemPage.find("faults found at start"), std::string::npos)
          << seen.SystemPage.substr(0, 3000);
      EXPECT_NE(seen.SystemPage.find(c.fault), std::string::npos) << seen.SystemPage.substr(0, 3000);
      EXPECT_NE(JournalBytes(*dir_).find(c.fault), std::string::npos);
    }
    if (!c.aside.empty()) {
      if (c.where == TWhere::kImage) {
        EXPECT_EQ(ReadAll(dir_->ImagePath() + c.aside), kept_image) << "kept as it was";
      } else {
        EXPECT_EQ(dir_->StoredFiles().count(c.aside), 1u) << c.aside;
      }
      EXPECT_NE(errors.find("kept as"), std::string::npos) << errors;
    }
  }

  static TStationDir* dir_;
  static std::string* good_image_;
  static std::string* good_previous_;
  static bool prepared_;
};

TStationDir* StoredFilesSystem::dir_ = nullptr;
std::string* StoredFilesSystem::good_image_ = nullptr;
std::string* StoredFilesSystem::good_previous_ = nullptr;
bool StoredFilesSystem::prepared_ = false;

TEST_F(StoredFilesSystem, ABitFlippedInTheStructureFilesSectorsLoadsTheLastGoodTree) {
  const std::string missing = "Structure file Structure.VZ4 is missing";
  const std::string damaged = "Structure file Structure.VZ4 is damaged";
  const uint32_t data = kFlashFirstDataOffset;
  const std::vector<TDamageCase> cases = {
      // The sector header: the file id (another id, still whole), the part
      // number, the data length, the status (unknown state; "more parts
      // follow").
      Flip("file id", 0, 0x80, "", ""),
      Flip("part number", 2, 0x01, missing, ""),
      Flip("data length", 4, 0x04, damaged, "Structure.BAD"),
      Flip("data length, high byte", 7, 0x10, damaged, "Structure.BAD"),
      Flip("status state", 8, 0x01, missing, ""),
      Flip("status last part", 8, 0x08, damaged, "Structure.BAD"),
      // The name and the date of the first part.
      Flip("name", 12, 0x02, missing, ""),
      Flip("date", 140, 0x01, "", ""),
      // The container: its magic, its header, its body, its check value.
      Flip("magic", data, 0x01, damaged, "Structure.BAD"),
      Flip("container header", data + 22, 0x01, damaged, "Structure.BAD"),
      Flip("body", data + 400, 0x40, damaged, "Structure.BAD"),
      Flip("body end", data + 2000, 0x01, damaged, "Structure.BAD"),
  };
  for (const TDamageCase& c : cases) Run(c);
}

TEST_F(StoredFilesSystem, ADamagedOrMissingImageLoadsThePreviousOne) {
  auto image_case = [](std::string name, std::function<void(std::string&)> change,
                       std::string aside) {
    TDamageCase c;
    c.name = name;
    c.damage = [change](std::string& image, std::string&, uint32_t) { change(image); };
    c.good_tree = true;
    c.fault = "the previous image";
    c.aside = std::move(aside);
    c.where = TWhere::kImage;
    return c;
  };
  const std::vector<TDamageCase> cases = {
      image_case("0-byte image", [](std::string& image) { image.clear(); }, ".bad"),
      image_case("cut image", [](std::string& image) { image.resize(image.size() / 3); }, ".bad"),
      image_case("random image",
                 [](std::string& image) {
                   uint32_t seed = 5;
                   for (char& b : image) {
                     seed = seed * 1103515245u + 12345u;
                     b = char(seed >> 16);
                   }
                 },
                 ".bad"),
      image_case("missing image", [](std::string& image) { image = "<missing>"; }, ""),
  };
  for (const TDamageCase& c : cases) Run(c);
}

TEST_F(StoredFilesSystem, WithNoGoodCopyLeftTheBlankStartIsAnnounced) {
  TDamageCase both;
  both.name = "structure file and its copy damaged";
  both.damage = [](std::string& image, std::string&, uint32_t at) {
    image[at + kFlashFirstDataOffset + 400] ^= 0x40;
    const uint32_t bak = FirstSectorOf(image, "Structure~BAK");
    image[bak + kFlashFirstDataOffset + 400] ^= 0x40;
  };
  both.good_tree = false;
  both.fault = "the station starts with a blank tree";
  both.aside = "Structure.BAD";
  Run(both);
}

// A store that never held a structure file (only the settings, as a new
// station gets them) starts blank without a word: that is no fault. (An
// empty directory would start on the standard ports, which a test may not
// take; the flash store's own tests start one.)
TEST_F(StoredFilesSystem, AFirstStartIsQuiet) {
  TStationDir fresh;
  ASSERT_TRUE(fresh.WriteConfig("Stored_B"));
  TStationProcess station(fresh);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  const TSeen seen = Look(fresh, ".", "");
  station.Signal(SIGTERM);
  ASSERT_EQ(station.Wait(), 0) << station.Errors();
  EXPECT_TRUE(seen.LoggedIn);
  EXPECT_EQ(seen.Info.find("FAULTS:"), std::string::npos) << seen.Info;
  EXPECT_EQ(seen.SystemPage.find("faults found at start"), std::string::npos);
  for (const char* word : {"damaged", "missing", "blank", "Flash image", "Structure file"}) {
    EXPECT_EQ(station.Errors().find(word), std::string::npos) << station.Errors();
  }
}

}  // namespace
