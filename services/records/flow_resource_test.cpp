// The flow resource on a fake clock: ten simulated minutes of recording
// compared with a CSV fixture, and its table through a save and a restart
// of the structure file.
#include "services/records/flow_resource.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/load_faults.h"
#include "services/records/records_test_fixture.h"
#include "tree/values/pins.h"

namespace {

using records_test::RecordsFixture;

// The export after ten minutes from 2023-01-01 00:01:00 UTC: the period is
// set a second later (a new period index starts a period at once, the
// first record after creation is of kind 1), then a record on each minute
// with the inputs of the second before, and a start record (kind 4) on the
// rising edge of Cmd at 4:30. Newest first, lines ended by CR.
constexpr std::string_view kTenMinutesCsv =
    "Date (GMT);Type;Qualit\xE9;Rampe;Count;Marche;Etat;\r"
    "01/01/2023 00:11:00;2;Valeur normale;149,75;599;True;M9;\r"
    "01/01/2023 00:10:00;2;Valeur normale;134,75;539;False;M8;\r"
    "01/01/2023 00:09:00;2;Valeur normale;119,75;479;True;M7;\r"
    "01/01/2023 00:08:00;2;Valeur normale;104,75;419;False;M6;\r"
    "01/01/2023 00:07:00;2;Valeur normale;89,75;359;True;M5;\r"
    "01/01/2023 00:06:00;2;Valeur normale;74,75;299;False;M4;\r"
    "01/01/2023 00:05:31;4;Valeur normale;67,5;270;False;M4;\r"
    "01/01/2023 00:05:00;2;Valeur normale;59,75;239;True;M3;\r"
    "01/01/2023 00:04:00;2;Valeur normale;44,75;179;False;M2;\r"
    "01/01/2023 00:03:00;2;Valeur normale;29,75;119;True;M1;\r"
    "01/01/2023 00:02:00;2;Valeur normale;14,75;59;False;M0;\r"
    "01/01/2023 00:01:01;1;Valeur normale;0;0;False;M0;\r";

class FlowResource : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    flow = NewFlow();
    ASSERT_NE(flow, nullptr);
    vca = flow->Table();
    ASSERT_NE(vca, nullptr);
  }

  void MakeFields() {
    SetFields(*vca, {{"Ramp", kVCAKindDouble, "Rampe"},
                     {"Count", kVCAKindInteger, ""},
                     {"On", kVCAKindBoolean, "Marche"},
                     {"State", kVCAKindStr31, "Etat"}});
    Set(vca, kVCAPropRecMax, 20);
  }

  // Ten minutes from t0: the inputs change every second; Cmd is on from
  // 4:30 to 5:00.
  void RunTenMinutes(int32_t t0) {
    for (int32_t s = 0; s <= 600; ++s) {
      SetPinDouble(flow, "_Ramp", s * 0.25);
      SetPinLong(flow, "_Count", s);
      SetPinBool(flow, "_On", (s / 60) % 2 == 1);
      SetPinText(flow, "_State", "M" + std::to_string(s / 60));
      SetPinBool(flow, "Cmd", s >= 270 && s < 300);
      RunUntil(t0 + s + 1);
    }
  }

  TNodRessVCA* flow = nullptr;
  TNodVCA* vca = nullptr;
};

TEST_F(FlowResource, TenMinutesOfRecordsAsCsv) {
  MakeFields();
  const int32_t t0 = (UTCNow() / 60 + 1) * 60;
  RunUntil(t0);
  Set(vca, kVCAPropTopPeriod, 7);  // 1 min
  RunTenMinutes(t0);
  ASSERT_EQ(t0, EncodeSecs(2023, 1, 1, 0, 1, 0));
  EXPECT_EQ(Csv(*vca), kTenMinutesCsv);
  EXPECT_EQ(vca->TopCount(), 12);
}

TEST_F(FlowResource, EmptyTableExportsTheHeaderAlone) {
  MakeFields();
  EXPECT_EQ(Csv(*vca), "Date (GMT);Type;Qualit\xE9;Rampe;Count;Marche;Etat;\r");
}

TEST_F(FlowResource, TableSurvivesSaveAndRestartByteForByte) {
  MakeFields();
  Set(vca, kVCAPropTopPeriod, 7);
  RunTenMinutes((UTCNow() / 60 + 1) * 60);
  const std::string block(vca->Buffer()->View());
  const std::string fields(vca->ChildBLOB(kVCAPropFields)->View());
  const int32_t count = vca->TopCount();
  ASSERT_TRUE(root->SaveStructure());
  const std::string name = flow->GetName().Str();
  root.reset();
  Build();
  root->SetStructureStore(&store);
  TakeNewLoadFaults();
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  EXPECT_TRUE(TakeNewLoadFaults().empty());
  auto* again = NodCast<TNodRessVCA>(folder->ChildByName(name));
  ASSERT_NE(again, nullptr);
  TNodVCA* table = again->Table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->State(), kNodRunning);
  EXPECT_EQ(table->Buffer()->View(), block);
  EXPECT_EQ(table->ChildBLOB(kVCAPropFields)->View(), fields);
  EXPECT_EQ(table->TopCount(), count);
  EXPECT_EQ(table->RecMax(), 20);
  EXPECT_EQ(table->PeriodIndex(), 7);
  EXPECT_EQ(again->PropertyNode(kFlowPropFirstField)->GetName().View(), "_Ramp");
  // Recording goes on after the restart: the next minute is a record, of
  // kind 1 as the first one since the start.
  Seconds(61);
  EXPECT_EQ(table->TopCount(), count + 1);
  EXPECT_EQ(table->RecordAddress(table->Newest())[4], kVCARecFirstPeriodic);
}

TEST_F(FlowResource, NotPersistSavesTheTableWithoutRecords) {
  MakeFields();
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  Set(vca, kVCAPropNotPersist, 1);
  ASSERT_TRUE(root->SaveStructure());
  const std::string name = flow->GetName().Str();
  root.reset();
  Build();
  root->SetStructureStore(&store);
  TakeNewLoadFaults();
  ASSERT_TRUE(root->LoadStructure());
  EXPECT_TRUE(TakeNewLoadFaults().empty());  // an empty block is no fault
  auto* again = NodCast<TNodRessVCA>(folder->ChildByName(name));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Table()->RecordsInMemory(), 0u);
  EXPECT_EQ(again->Table()->FieldTable().Count, 7);
  EXPECT_EQ(again->Table()->BlobSize(), 256u + 51u * 20u);
  EXPECT_TRUE(again->Table()->StoreRecord(kVCARecPeriodic, 0));
}

TEST_F(FlowResource, LinkedInputsAreRecordedAndKeepTheirLinks) {
  MakeFields();
  TNod* source = brix->AddChild(TNodVarDouble::StaticClass(), "Meter", true);
  ASSERT_NE(source, nullptr);
  auto* pin = NodCast<TNodPropIOIn>(flow->ChildByName("_Ramp"));
  ASSERT_NE(pin, nullptr);
  pin->Link()->SetTargetPath(source->FullPath());
  source->SetDouble(42.5);
  ASSERT_TRUE(pin->IsLinked());
  Seconds(1);
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  const uint8_t* r = vca->RecordAddress(vca->Newest());
  EXPECT_EQ(TNodVCA::FieldValue(vca->FieldAddress(r, 4), kVCAKindDouble), 42.5);
  ASSERT_TRUE(root->SaveStructure());
  const std::string name = flow->GetName().Str();
  root.reset();
  Build();
  // The source is a node of the station, there before the file is read.
  source = brix->AddChild(TNodVarDouble::StaticClass(), "Meter", true);
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  auto* again = NodCast<TNodRessVCA>(folder->ChildByName(name));
  ASSERT_NE(again, nullptr);
  pin = NodCast<TNodPropIOIn>(again->ChildByName("_Ramp"));
  ASSERT_NE(pin, nullptr);
  EXPECT_TRUE(pin->IsLinked()) << pin->Link()->PendingPath() << " " << pin->PropertyIndex();
  source->SetDouble(7.25);
  Seconds(1);
  ASSERT_TRUE(again->Table()->StoreRecord(kVCARecPeriodic, 0));
  r = again->Table()->RecordAddress(again->Table()->Newest());
  EXPECT_EQ(TNodVCA::FieldValue(again->Table()->FieldAddress(r, 4), kVCAKindDouble), 7.25);
}

TEST_F(FlowResource, AStoredBlockThatDoesNotMatchIsReportedOnLoad) {
  MakeFields();
  ASSERT_TRUE(vca->StoreRecord(kVCARecPeriodic, 0));
  // The stored block says its second field is elsewhere.
  VCAPut16(*vca->Buffer(), vca_block::kOffFieldOffsets + 2, 9);
  ASSERT_TRUE(root->SaveStructure());
  const std::string name = flow->GetName().Str();
  root.reset();
  Build();
  root->SetStructureStore(&store);
  TakeNewLoadFaults();
  ASSERT_TRUE(root->LoadStructure());
  const std::vector<TLoadFault> faults = TakeNewLoadFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].Text.find(".VCA: the stored records do not match its fields (field layout)"),
            std::string::npos)
      << faults[0].Text;
  // The System page shows it in the reader's language.
  const std::string french = faults[0].Words.In(kLangFrench);
  EXPECT_EQ(french.rfind("Table d'enregistrements ", 0), 0u) << french;
  EXPECT_NE(french.find(".VCA : les enregistrements stock"), std::string::npos) << french;
  EXPECT_NE(french.find("(field layout)"), std::string::npos) << french;
  auto* again = NodCast<TNodRessVCA>(folder->ChildByName(name));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Table()->RecordsInMemory(), 0u);
  EXPECT_EQ(again->Table()->FieldTable().Count, 7);
}

}  // namespace
