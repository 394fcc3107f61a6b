// The publication folder: journal events handed to the publications that
// publish the journal, and an older folder's settings handed to the first
// publication under the properties of the same meaning.
#include "remote/vop/vop_publication_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/vop/vop_publication.h"
#include "resources/ress_test_fixture.h"

namespace {

// Puts a live publication folder on the resources tree, so that publications made by the tests
// find it when they start.
class VOPPublicationFolder : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterVOPPublicationClasses();
    RegisterVOPPublicationFolderClass();
    folder_node = NodCast<TNodVOPExport>(
        root->AddChild(TNodVOPExport::StaticClass(), "VOPExport", true));
    ASSERT_NE(folder_node, nullptr);
    // The folder is the instance right after AddChild, with no separate start action.
    ASSERT_EQ(TNodVOPExport::Instance(), folder_node);
    EXPECT_TRUE(folder_node->RouteEnabled());
  }
  // Groups and journal flag are set before the publication is switched on, so it starts with its
  // final settings.
  TNodRessVOPExport* NewPublication(const char* groups, bool journal) {
    auto* pub = NodCast<TNodRessVOPExport>(
        folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
    pub->SetChildText(kRessPropGroupSet, groups);
    Set(pub, kPubPropPushJrnl, journal ? 1 : 0);
    pub->SetBoolean(true);
    // This second lets it start, which registers it with the folder and leaves one entry waiting
    // in its ring.
    Seconds(1);
    return pub;
  }
  static uint32_t Waiting(const TNodRessVOPExport* pub) { return pub->Ring()->Waiting(); }

  TNodVOPExport* folder_node = nullptr;
};

TEST_F(VOPPublicationFolder, JournalEventsReachThePublicationsThatPublishTheJournal) {
  TNodRessVOPExport* both = NewPublication("1;2;", true);
  TNodRessVOPExport* second = NewPublication("2;", true);
  TNodRessVOPExport* silent = NewPublication("1;", false);
  ASSERT_EQ(folder_node->Publications().size(), 3u);
  ASSERT_TRUE(VOPJournalExportEnabled());
  // Nothing is acknowledged, so the counts carry over from row to row and the order of the rows
  // matters. Each ring begins at 1 from the start. The group 1 event takes "both" to 2, and the
  // group 2 event takes it to 3 and "second" from 1 to 2. "silent" stays at 1 although it is in
  // group 1, because it does not publish the journal.
  struct TCase {
    const char* what;
    uint32_t group;
    bool enabled;
    uint32_t both, second, silent;  // entries waiting after the event
  } cases[] = {
      {"group 1", 1, true, 2, 1, 1},
      {"group 2", 2, true, 3, 2, 1},
      {"group 3: nobody", 3, true, 3, 2, 1},
      {"routing off", 1, false, 3, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With the value false, VOPJournalExportEnabled returns false and the line is not handed over
    // at all.
    folder_node->SetBoolean(c.enabled);
    TAttribSet groups;
    AttribSetInclude(groups, int32_t(c.group), true);
    uint8_t bytes[128] = {};
    AttribSetToBytes(groups, bytes);
    if (VOPJournalExportEnabled()) VOPJournalExport(":R|Pump|20260101120000|On|A|1", bytes);
    EXPECT_EQ(Waiting(both), c.both);
    EXPECT_EQ(Waiting(second), c.second);
    EXPECT_EQ(Waiting(silent), c.silent);
  }
  std::string text;
  ASSERT_TRUE(both->BuildPush(text));
  // The first two bar-separated parts, ":R" and "Pump", become fields of their own. The rest, from
  // the date on, stays together with its bars as the last field.
  EXPECT_NE(text.find("\t:R\tPump\tE7.R.\t20260101120000|On|A|1\r"), std::string::npos) << text;
  // A publication that goes leaves the folder.
  folder->DeleteChild(second);
  EXPECT_EQ(folder_node->Publications().size(), 2u);
}

TEST_F(VOPPublicationFolder, AnOlderFoldersSettingsGoToTheFirstPublication) {
  TVODRecord rec;
  // No publication, an empty list: nothing is made.
  MakeValueString(rec, "");
  // An empty list passes make as false to FirstPublication, so the resources folder stays as it
  // was.
  folder_node->SetProperty(kPubFolderPropList, rec);
  EXPECT_EQ(root->FindByPath(":brix.RESS.RVOPExport"), nullptr);
  MakeValueString(rec, ":brix.RESS\r");
  folder_node->SetProperty(kPubFolderPropList, rec);
  auto* pub = NodCast<TNodRessVOPExport>(root->FindByPath(":brix.RESS.RVOPExport"));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(Text(pub, kPubPropItemList), ":brix.RESS\r");

  // Each row writes a folder index and reads the publication's matching one: 45 written to folder
  // property 9 is read back from the publication's property 46. All of them land in the
  // publication that the list created above.
  struct TCase {
    int32_t folder_index;
    int32_t value;
    int32_t publication_index;
  } cases[] = {
      {kPubFolderPropWatchDog, 45, kPubPropPushWatchDog},
      {kPubFolderPropJrnl, 1, kPubPropPushJrnl},
      {kPubFolderPropIERoute, 1, kPubPropPushRoute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_index);
    MakeValueLong(rec, c.value);
    folder_node->SetProperty(c.folder_index, rec);
    TVODRecord got;
    ASSERT_TRUE(pub->GetProperty(c.publication_index, got));
    EXPECT_EQ(ValueAsLong(got), c.value);
  }
  // Not the counters older stations wrote into.
  EXPECT_EQ(Text(pub, kPubPropPushCount), "0");
  MakeValueString(rec, ":brix");
  folder_node->SetProperty(kPubFolderPropConnexion, rec);
  // The alias keeps the path (it names a connection once there is one).
  EXPECT_EQ(NodCast<TNodAlias>(pub->PropertyNode(kPubPropPushCnx))->TargetPathText(), ":brix");
  // Handed on, the folder's own settings go.
  Pass();
  // DeleteLater puts the deletion off, so the properties are looked up only after a pass.
  for (int32_t index : {kPubFolderPropList, kPubFolderPropWatchDog, kPubFolderPropConnexion})
    EXPECT_EQ(folder_node->PropertyNode(index), nullptr) << index;
}

}  // namespace
