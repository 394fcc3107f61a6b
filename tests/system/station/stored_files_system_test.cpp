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
  std::string SystemPage;    // in English
  std::string SystemPageFr;  // in French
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
  // The page in the browser's language (the station follows it).
  const auto page = [&](const char* language) {
    std::string text = Shell("curl -s --max-time 10 -H 'Accept-Language: " + std::string(language) +
                             "' -u 'Admin:" + std::string(password) + "' 'http://127.0.0.1:" +
                             std::to_string(dir.HttpPort()) + "/System'");
    // The page keeps its texts on one line with non-breaking blanks.
    for (size_t at; (at = text.find("&nbsp;")) != std::string::npos;) text.replace(at, 6, " ");
    return text;
  };
  seen.SystemPage = page("en");
  seen.SystemPageFr = page("fr");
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
    prepared_ = dir_->WriteConfig("Stored_A", "USER.:System.AutoLanguage=1\r") &&
                AddKeptNodeAndPassword(*dir_);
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
      // The page is in Windows-1252.
      EXPECT_NE(seen.SystemPageFr.find(
                    "Fichiers enregistr\xE9s : d\xE9" "fauts trouv\xE9s au d\xE9marrage"),
                std::string::npos)
          << seen.SystemPageFr.substr(0, 3000);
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
  // The previous image holds a good copy too: without it nothing is left.
  const auto damage = both.damage;
  both.damage = [damage](std::string& image, std::string& previous, uint32_t at) {
    damage(image, previous, at);
    previous = "<missing>";
  };
  Run(both);
}

// Both copies bad in the image, the previous image whole: its structure
// file is loaded in their place.
TEST_F(StoredFilesSystem, BothCopiesDamagedTheStructureFileOfThePreviousImageIsLoaded) {
  TDamageCase both;
  both.name = "structure file and its copy damaged, a good previous image";
  both.damage = [](std::string& image, std::string&, uint32_t at) {
    image[at + kFlashFirstDataOffset + 400] ^= 0x40;
    const uint32_t bak = FirstSectorOf(image, "Structure~BAK");
    image[bak + kFlashFirstDataOffset + 400] ^= 0x40;
  };
  both.good_tree = true;
  both.fault = "Structure.VZ4 of the previous image";
  both.aside = "Structure.BAD";
  Run(both);
}

// The structure file and its copy gone from a sound image, their sectors
// erased (not zeroed), while the previous image holds them: the image held
// a structure file once and lost it. It is reported as damaged and kept
// aside, and the previous image's structure file is loaded.
TEST_F(StoredFilesSystem, AStructureFileGoneFromASoundImageIsDamageNeverAQuietBlankStart) {
  TDamageCase gone;
  gone.name = "structure file and its copy erased, a good previous image";
  gone.damage = [](std::string& image, std::string&, uint32_t) {
    for (const char* stored : {"Structure~VZ4", "Structure~BAK"}) {
      const uint32_t first = FirstSectorOf(image, stored);
      ASSERT_NE(first, 0u) << stored;
      const uint16_t id =
          DecodeSectorHeader(reinterpret_cast<const uint8_t*>(image.data() + first)).FileId;
      for (size_t at = kSectorSize; at + kSectorSize <= image.size(); at += kSectorSize) {
        const auto* p = reinterpret_cast<const uint8_t*>(image.data() + at);
        const TFlashSectorHeader h = DecodeSectorHeader(p);
        if (h.FileId == id && h.State() == kSectorValid) {
          image.replace(at, kSectorSize, std::string(kSectorSize, char(0xFF)));
        }
      }
    }
  };
  gone.good_tree = true;
  gone.fault = "is damaged (its structure file is gone)";
  gone.aside = ".bad";
  gone.where = TWhere::kImage;
  Run(gone);
}

// Zeros over the image, the way a wiped disk leaves it: every 4 KB block
// that held anything, or only the sector headers (the files' table). No
// save writes either, so the image is damaged, kept aside and the blank
// start announced; with a good previous image, that one is loaded. The
// settings' sector is spared, so that the station keeps the test's ports
// (the whole image zeroed is the next case).
TEST_F(StoredFilesSystem, AZeroedImageIsDamagedNeverAQuietBlankStart) {
  const auto zero_blocks = [](std::string& image) {
    const uint32_t settings = FirstSectorOf(image, "Config~ini");
    const std::string erased(4096, char(0xFF));
    for (size_t at = 0; at < image.size(); at += 4096) {
      if (settings != 0 && at >= settings && at < settings + kSectorSize) continue;
      if (image.compare(at, 4096, erased) != 0) image.replace(at, 4096, std::string(4096, '\0'));
    }
  };
  const auto zero_headers = [](std::string& image) {
    const uint32_t settings = FirstSectorOf(image, "Config~ini");
    for (size_t at = kSectorSize; at + kSectorSize < image.size(); at += kSectorSize) {
      // The hardware header's sector keeps its header.
      if (at <= kFlashHardHeaderOffset && kFlashHardHeaderOffset < at + kSectorSize) continue;
      if (at == settings) continue;
      if (image.compare(at, 10, std::string(10, char(0xFF))) != 0) {
        image.replace(at, 10, std::string(10, '\0'));
      }
    }
  };
  auto image_case = [](std::string name, std::function<void(std::string&)> change,
                       bool keep_previous) {
    TDamageCase c;
    c.name = std::move(name);
    c.damage = [change, keep_previous](std::string& image, std::string& previous, uint32_t) {
      change(image);
      if (!keep_previous) previous = "<missing>";
    };
    c.good_tree = keep_previous;
    c.fault = keep_previous ? "wiped to zeros" : "the station starts with a blank tree";
    c.aside = ".bad";
    c.where = TWhere::kImage;
    return c;
  };
  const std::vector<TDamageCase> cases = {
      image_case("zeroed blocks, no previous image", zero_blocks, false),
      image_case("zeroed sector headers, no previous image", zero_headers, false),
      image_case("zeroed blocks, a good previous image", zero_blocks, true),
  };
  for (const TDamageCase& c : cases) Run(c);
}

// Every used 4 KB block zeroed, settings included, no previous image: the
// station (now on its standard ports) says on standard error that the image
// is damaged and that it starts blank, and keeps the image aside as it was.
TEST_F(StoredFilesSystem, AWhollyZeroedImageIsReportedAndKeptAside) {
  ASSERT_NO_FATAL_FAILURE(Restore());
  std::string image = *good_image_;
  const std::string erased(4096, char(0xFF));
  for (size_t at = 0; at < image.size(); at += 4096) {
    if (image.compare(at, 4096, erased) != 0) image.replace(at, 4096, std::string(4096, '\0'));
  }
  ASSERT_TRUE(WriteAll(dir_->ImagePath(), image));
  HostDeleteFile(dir_->ImagePath() + ".old");
  TStationProcess station(*dir_);
  const auto said = [&](std::string_view text) {
    return station.Errors().find(text) != std::string::npos;
  };
  for (int i = 0; i < 600 && !said("blank tree") && station.Running(); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  station.Kill();
  EXPECT_TRUE(said("is damaged (")) << station.Errors();
  EXPECT_TRUE(said("wiped to zeros, no hardware header")) << station.Errors();
  EXPECT_TRUE(said("kept as " + dir_->ImagePath() + ".bad")) << station.Errors();
  EXPECT_TRUE(said("the station starts with a blank tree")) << station.Errors();
  EXPECT_EQ(ReadAll(dir_->ImagePath() + ".bad"), image) << "kept as it was";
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
