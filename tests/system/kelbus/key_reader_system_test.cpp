// A key reader module on the field bus against the module simulator
// (tests/peers/kelbus_reader.py) over a socat pty pair: the module
// identifies and its site carries the reader; a key presented reaches the
// reader's Value; the reader reads the module's fallback list at start,
// learns keys into it and deletes them, with busy answers.
#include <string>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "kernel/lib/dictionary.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader.h"
#include "terminals/keys/key_reader_site.h"
#include "terminals/keys/key_reader_texts.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"

namespace {

class KeyReaderModuleTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void RegisterMoreClasses() override {
    RegisterKeyFolder();
    RegisterKeyReader();
    RegisterKeyReaderSite();
  }
  // The reader below the module's site, once the module is found.
  TNodRessEBKeyReader* FindReader() {
    TNodRessEBKeyReader* reader = nullptr;
    RunUntil(
        [&] {
          TNodRessKelBusFolder* bus = net_ != nullptr ? net_->Folder() : nullptr;
          auto* site = bus != nullptr ? NodCast<TNodRessKeyReaderSite>(bus->SiteOfVID(7)) : nullptr;
          reader = site != nullptr && site->Connected() ? site->Reader() : nullptr;
          return reader != nullptr;
        },
        5000);
    return reader;
  }
  std::string Value(TNodRessEBKeyReader& reader) {
    TVODRecord rec;
    reader.GetProperty(kReaderPropValue, rec);
    return ValueAsText(rec);
  }
};

TEST_F(KeyReaderModuleTest, AKeyPresentedReachesTheReadersValue) {
  StartSimulator("--reader", {"7"});
  AddMaster();
  TNodRessEBKeyReader* reader = FindReader();
  ASSERT_NE(reader, nullptr) << Log();
  reader->SetBoolean(true);
  // The poll carries the reader's flags and configuration bytes (no key
  // pending; the door output of the standard passing mode: 2).
  ASSERT_TRUE(RunUntil([&] { return LogHas("READER vid=7 flags=00 config=02"); }, 3000)) << Log();
  Tell("KEY 7 a1b2c3d4");
  ASSERT_TRUE(RunUntil([&] { return Value(*reader) == "A1B2C3D4"; }, 3000)) << Value(*reader) << Log();
  EXPECT_EQ(reader->ReaderFormat(), kReaderFormatWiegand);
}

TEST_F(KeyReaderModuleTest, FallbackKeysAreReadLearntAndDeletedWithBusyAnswers) {
  StartSimulator("--reader", {"7"});
  Tell("SLOT 7 3 0403020100");
  AddMaster();
  TNodRessEBKeyReader* reader = FindReader();
  ASSERT_NE(reader, nullptr) << Log();
  reader->SetBoolean(true);
  TFallbackList& list = reader->Fallback();
  // The read at start walks the 30 entries: entry 3 holds a key.
  list.RequestRead();
  ASSERT_TRUE(RunUntil([&] { return LogHas("REQ cmd=10 vid=7 data=1d"); }, 20000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return !list.ReadRequested() && list.MachineState() == 0; }, 5000));
  EXPECT_EQ(list.Entry(3).State, kFallbackPresent);
  EXPECT_EQ(list.Entry(0).State, kFallbackFree);

  // Fallback learning: a key read goes into the first free entry and is
  // written to the module, after two busy answers.
  reader->ToggleFallbackLearning();
  Tell("BUSY 7 2");
  Tell("KEY 7 0a0b0c0d");
  ASSERT_TRUE(RunUntil([&] { return LogHas("FALLBACK vid=7 index=0 code=00000d0c0b0a"); }, 5000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return list.Entry(0).State == kFallbackPresent; }, 3000));
  EXPECT_TRUE(Value(*reader).empty()) << "a key learnt is not checked";

  // Deleting entry 3: six zero bytes, the entry free.
  list.Delete(3);
  ASSERT_TRUE(RunUntil([&] { return LogHas("FALLBACK vid=7 index=3 code=000000000000"); }, 5000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return list.Entry(3).State == kFallbackFree; }, 3000));
}

// The fallback tab through the HTTP dispatcher with real sessions, the
// module online: its captions in both languages, and the deletion of every
// entry only from a tokened post of a user of level 3.
class ReaderTree : public KeyReaderModuleTest {
 protected:
  void SetUp() override {
    KeyReaderModuleTest::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
  }
};

class KeyReaderPagesTest : public ress_test::RessPagesFixture<ReaderTree> {};

TEST_F(KeyReaderPagesTest, TheFallbackTabSpeaksBothLanguagesAndDeletesOnlyOnATokenedPost) {
  StartSimulator("--reader", {"7"});
  Tell("SLOT 7 2 0403020100");
  AddMaster();
  TNodRessEBKeyReader* reader = FindReader();
  ASSERT_NE(reader, nullptr) << Log();
  root->AssignMissingIDs();
  TFallbackList& list = reader->Fallback();
  list.RequestRead();
  ASSERT_TRUE(RunUntil([&] { return list.Entry(2).State == kFallbackPresent; }, 20000)) << Log();
  ASSERT_TRUE(RunUntil([&] { return !list.ReadRequested(); }, 20000));
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, reader, 45);
    for (uint32_t id : {kReaderTextFallbackTab, kReaderTextColCode, kReaderTextFallbackPresent,
                        kReaderTextLearnStart, kReaderTextDeleteAll}) {
      EXPECT_TRUE(HasText(id)) << int(lang) << " " << id << answer.substr(0, 2000);
    }
    // The module's bytes 04 03 02 01 00 00, last character first.
    EXPECT_TRUE(Has("[000001020304]"));
  }
  SetLanguage(kLangFrench);
  const std::string path = reader->WebPath() + "-45";
  ExpectOnlyTokenedPostApplies(path, THTMLBuffer::ButtonKey(27) + "=",
                               [&] { return list.Entry(2).State != kFallbackPresent; });
  ASSERT_TRUE(RunUntil([&] { return LogHas("FALLBACK vid=7 index=2 code=000000000000"); }, 5000)) << Log();
}

}  // namespace
