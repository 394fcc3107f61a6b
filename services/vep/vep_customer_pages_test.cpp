// The customer's status page through the HTTP dispatcher with real
// sessions: its connection buttons act only on a tokened post of a user who
// may change the resource, and its captions come in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/setpoint.h"
#include "services/codes/id_code.h"
#include "services/records/flow_resource.h"
#include "services/records/record_table.h"
#include "services/records/records_registry.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_device_kinds.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_texts.h"
#include "services/vep/vep_customer_node.h"
#include "tree/core/class_registry.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"

namespace {

class CustomerTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVepCustomerClasses();
    RegisterServicesRecordsClasses();
    RegisterResourcesOutputsClasses();
    RegisterReflectionClasses();
    RessFixture::SetUp();
    Populate();
  }
  void Populate() {
    root->SetStructureStore(&store);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    customer = NodCast<TNodVEPCustomerRess>(folder->ChildByName("RVEPCust"));
    ASSERT_NE(customer, nullptr);
    root->AssignMissingIDs();
  }
  // The station saved and started again from its structure file.
  void Restart() {
    ASSERT_TRUE(root->SaveStructure());
    root.reset();
    Build();
    Populate();
    ASSERT_TRUE(root->LoadStructure());
    customer = NodCast<TNodVEPCustomerRess>(folder->ChildByName("RVEPCust"));
    ASSERT_NE(customer, nullptr);
  }
  TNodVEPCustomerRess* customer = nullptr;
  TMemoryStore store;
};

// The account and the record tables still to drop at the centre are kept
// with the structure; the list is never taken from anything else.
TEST_F(CustomerTree, AccountAndCancelListComeBackFromTheStructureFile) {
  TVODRecord rec;
  MakeValueString(rec, IntToVacCode(123456));
  ASSERT_TRUE(customer->SetProperty(kVepCustPropVAC, rec));
  EXPECT_EQ(customer->Customer().Settings.VAC, 123456u);
  customer->Customer().AddCancel(77);
  customer->Customer().AddCancel(78);
  MakeValueString(rec, IntToVciCode(99) + "|");
  EXPECT_FALSE(customer->SetProperty(kVepCustPropCancelList, rec)) << "outside loading";
  EXPECT_EQ(customer->Customer().CancelList(), (std::vector<int32_t>{77, 78}));

  Restart();
  EXPECT_EQ(customer->Customer().Settings.VAC, 123456u);
  EXPECT_EQ(customer->Customer().CancelList(), (std::vector<int32_t>{77, 78}));
  ASSERT_TRUE(customer->GetProperty(kVepCustPropVAC, rec));
  EXPECT_EQ(ValueAsText(rec), IntToVacCode(123456));
}

// A regulation's reflection and the command the centre planned for it come
// back with the structure, and the command runs at its date.
TEST_F(CustomerTree, APlannedRegulationCommandComesBackWithTheStructure) {
  auto* pid = NodCast<TNodRessPID>(folder->CreateRessource(TNodRessPID::StaticClass(), nullptr));
  ASSERT_NE(pid, nullptr);
  TVODRecord rec;
  MakeValueLong(rec, kClassIdPtcPID);
  ASSERT_TRUE(pid->SetProperty(kRessPropPTClass, rec));
  auto* ptc = NodCast<TNodPTC_PID>(pid->PTChild());
  ASSERT_NE(ptc, nullptr);
  MakeValueBoolean(rec, true);
  ptc->SetValue(rec);
  ASSERT_TRUE(ptc->Commandable());
  Seconds(11);
  ASSERT_EQ(ptc_test::Build(*ptc).Cmd, 6);
  ptc_test::Answer(*ptc, 6, "1|");
  ASSERT_EQ(ptc_test::Build(*ptc).Cmd, 7);
  const int32_t due = UTCNow() + 60;
  // Automatic, with a gain of 3.
  ptc_test::Answer(*ptc, 7, "1|" + TimeToCompactText(due) + "|", PTCKeyToText(12) + "|",
                   std::string(3, '\x18') + "1\t\x18" + "3\t");
  ASSERT_EQ(ptc->CmdAck(), 12);

  const std::string name(pid->GetName().View());
  Restart();
  pid = NodCast<TNodRessPID>(folder->ChildByName(name));
  ASSERT_NE(pid, nullptr);
  ptc = NodCast<TNodPTC_PID>(pid->PTChild());
  ASSERT_NE(ptc, nullptr) << "the reflection's class comes back";
  EXPECT_TRUE(ptc->Commandable());
  EXPECT_EQ(ptc->Slots().CountPlanned(), 1);
  EXPECT_NE(pid->Regulator().CoefP, 3);
  Seconds(75);
  EXPECT_EQ(pid->Regulator().CoefP, 3);
  EXPECT_EQ(pid->Manual(), kPidAutomatic);
  EXPECT_EQ(ptc->Slots().CountPlanned(), 0);
}

class CustomerPages : public ress_test::RessPagesFixture<CustomerTree> {
 protected:
  bool HasCaption(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
  std::string Path(int32_t section = kSecStatus) const {
    return customer->WebPath() + "-" + std::to_string(section);
  }
};

TEST_F(CustomerPages, ConnectionButtonsTakeOnlyATokenedPost) {
  struct Case {
    uint8_t button;
    uint8_t mode;
  } cases[] = {{26, kVepModeOptimised}, {27, kVepModeAll}, {28, kVepModeSync}};
  ASSERT_EQ(customer->Customer().PendingMode(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.button));
    // The modes rise from case to case: each is seen only once its own
    // button applied (the customer is switched off, nothing consumes them).
    ExpectOnlyTokenedPostApplies(Path(), THTMLBuffer::ButtonKey(c.button) + "=",
                                 [&] { return customer->Customer().PendingMode() >= c.mode; });
  }
}

TEST_F(CustomerPages, StatusPageSpeaksBothLanguages) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, customer, kSecStatus);
    for (uint32_t id : {137365u, 154600u, 154700u, 154800u, 372609u, 154900u, 155000u, 155100u,
                        155200u, 155300u}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    EXPECT_TRUE(HasCaption(154100));  // "Repos": idle
    EXPECT_TRUE(Has("'BP_26'"));
  }
  SetLanguage(kLangFrench);
}

// The installers' tab: the account, the schedule and the connection, in
// both languages; a viewer below the installers' level sees none of it, and
// only an editor's tokened post sets the account.
TEST_F(CustomerPages, ParametersTabSetsTheAccountByATokenedPost) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, customer, kSecParameters);
    for (uint32_t id : {kTextCustAccount, kTextCustAccountId, kTextCustAutoExchanges,
                        kTextCustExchangePeriod, kTextCustOffset, kTextCustDelayCnxMax,
                        kTextCustDCConnection, kTextCustAttempts}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id;
    }
    EXPECT_FALSE(HasCaption(kTextCustGMT)) << "hourly exchanges follow the local clock";
    EXPECT_TRUE(Has("value=\"13\" selected")) << "the hourly period";
    EXPECT_TRUE(Has(IntToVacCode(0)));
  }
  SetLanguage(kLangFrench);
  Get(viewer, customer, kSecParameters);
  EXPECT_FALSE(HasCaption(kTextCustAccountId));

  const std::string field = customer->PropertyNode(kVepCustPropVAC)->FullPath();
  ExpectOnlyTokenedPostChanges(Path(kSecParameters), field + "=" + IntToVacCode(4242),
                               [&] { return customer->Customer().Settings.VAC; }, 0u, 4242u);
  // A day's period may follow UTC.
  const std::string period = customer->PropertyNode(kVepCustPropTopPeriod)->FullPath();
  Post(admin, customer, kSecParameters, WithToken(admin, period + "=19"));
  Get(admin, customer, kSecParameters);
  EXPECT_TRUE(HasCaption(kTextCustGMT)) << answer;
}

// The rendezvous polls have their own period on the installers' tab, set by
// an editor's tokened post, handed to the customer and kept with the
// structure.
TEST_F(CustomerPages, RendezvousPeriodIsAnInstallersSettingKeptWithTheStructure) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, customer, kSecParameters);
    EXPECT_TRUE(HasCaption(kTextCustRendezvousPeriod)) << int(lang);
  }
  SetLanguage(kLangFrench);
  Get(viewer, customer, kSecParameters);
  EXPECT_FALSE(HasCaption(kTextCustRendezvousPeriod));

  const std::string field = customer->PropertyNode(kVepCustPropRendezvousPeriod)->FullPath();
  const auto period = [&] {
    TVODRecord rec;
    return customer->GetProperty(kVepCustPropRendezvousPeriod, rec) ? ValueAsLong(rec) : -1;
  };
  ExpectOnlyTokenedPostChanges(Path(kSecParameters), field + "=11", period, 0, 11);
  // The customer takes its settings at its next second (after the first
  // ten of the station's).
  Seconds(11);
  customer->Cycle();
  EXPECT_EQ(customer->Customer().Settings.RendezvousPeriod, 11);
  // Out of the period codes' range: the last one.
  Post(admin, customer, kSecParameters, WithToken(admin, field + "=99"));
  EXPECT_EQ(period(), kPeriodIndexMax);

  Restart();
  EXPECT_EQ(period(), kPeriodIndexMax);
  Seconds(11);
  customer->Cycle();
  EXPECT_EQ(customer->Customer().Settings.RendezvousPeriod, kPeriodIndexMax);
}

// The lists of the channels: the record tables on page 38, the point
// reflections on page 39, each with its own columns, and the big windows
// with the row count in their titles.
TEST_F(CustomerPages, ChannelListsShowTheRecordTablesAndThePoints) {
  customer->Customer().SetActive(true);
  auto* flow = NodCast<TNodRessVCA>(folder->CreateRessource(TNodRessVCA::StaticClass(), nullptr));
  ASSERT_NE(flow, nullptr);
  SetText(flow, kRessPropTitle, "Chaudiere");
  Set(flow->Table(), kVCAPropSend, 1);
  ASSERT_TRUE(flow->Table()->ChannelRegistered());
  auto* sp = NodCast<TNodRessSetPointDigital>(
      folder->CreateRessource(TNodRessSetPointDigital::StaticClass(), nullptr));
  ASSERT_NE(sp, nullptr);
  SetText(sp, kRessPropTitle, "Consigne");
  Set(sp, kRessPropPTClass, kClassIdPtcDigital);
  ASSERT_NE(sp->PTChild(), nullptr);
  Set(sp->PTChild(), kPtcPropSend, 1);

  Get(admin, customer, 38);
  EXPECT_TRUE(Has("Chaudiere")) << answer;
  EXPECT_FALSE(Has("Consigne"));
  EXPECT_TRUE(HasCaption(kTextCustRecordsInMemory));
  EXPECT_TRUE(Has("VepCustVacList"));
  Get(admin, customer, 39);
  EXPECT_TRUE(Has("Consigne")) << answer;
  EXPECT_FALSE(Has("Chaudiere"));
  EXPECT_TRUE(HasCaption(kTextCustPlannedCount));
  EXPECT_TRUE(Has("VepCustPTList"));

  SetLanguage(kLangEnglish);
  Get(admin, customer, 1041);
  EXPECT_TRUE(Has("List&nbsp;of&nbsp;flows&nbsp;(1)")) << answer;
  EXPECT_TRUE(Has("Chaudiere"));
  Get(admin, customer, 1042);
  EXPECT_TRUE(Has("List&nbsp;of&nbsp;reflections&nbsp;(1)")) << answer;
  EXPECT_TRUE(Has("Consigne"));
  SetLanguage(kLangFrench);
  Set(flow->Table(), kVCAPropSend, 0);
}

// The window where installers choose which resources publish a point: a
// resource without reflection is given one from the "add" tab by an
// installer's tokened post (and nothing else of it changes), and the link
// of the other tab removes it only with the session's token.
TEST_F(CustomerPages, InstallersAddAndRemoveReflectionsInTheEditWindow) {
  auto* sp = NodCast<TNodRessSetPointDigital>(
      folder->CreateRessource(TNodRessSetPointDigital::StaticClass(), nullptr));
  ASSERT_NE(sp, nullptr);
  SetText(sp, kRessPropTitle, "Consigne");
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, customer, 1044);
    EXPECT_TRUE(HasCaption(kTextCustEditReflections)) << answer;
    EXPECT_TRUE(HasCaption(kTextCustAddReflections));
    EXPECT_TRUE(HasCaption(kTextCustWithReflections));
    EXPECT_TRUE(Has("Consigne"));
  }
  SetLanguage(kLangFrench);
  Get(admin, customer, 1043);
  EXPECT_FALSE(Has("Consigne"));
  Get(viewer, customer, 1044);
  EXPECT_FALSE(Has("Consigne")) << "below the installers";

  const std::string ptclass = sp->PropertyNode(kRessPropPTClass)->FullPath();
  const std::string title = sp->PropertyNode(kRessPropTitle)->FullPath();
  ExpectOnlyTokenedPostApplies(Path(1044), ptclass + "=720&" + title + "=Autre",
                               [&] { return sp->PTChild() != nullptr; });
  EXPECT_EQ(sp->GetCaption(), "Consigne") << "only the reflection's nodes are set here";
  Get(admin, customer, 1043);
  EXPECT_TRUE(Has("Consigne"));
  EXPECT_TRUE(Has("NodId=" + std::to_string(sp->NodId())));

  const std::string path = Path(1043);
  const std::string remove = "NodId=" + std::to_string(sp->NodId());
  Dispatch(admin, kHttpGet, path, remove, {});
  EXPECT_NE(sp->PTChild(), nullptr) << "a link without the token";
  Dispatch(viewer, kHttpGet, path, remove + "&" + std::string(kSessionTokenKey) + "=" + Token(viewer), {});
  EXPECT_NE(sp->PTChild(), nullptr) << "below the installers";
  Dispatch(admin, kHttpGet, path, remove + "&" + std::string(kSessionTokenKey) + "=" + Token(admin), {});
  EXPECT_EQ(sp->PTChild(), nullptr);
  EXPECT_FALSE(Has("Consigne")) << "no longer listed with the reflections";
}

// The edit window's lists sort by their columns both ways, and each tab
// keeps its own search (an installer's post), which finds a resource by its
// caption or by its class.
TEST_F(CustomerPages, EditWindowSortsByItsColumnsAndEachTabSearchesAlone) {
  auto* b = folder->CreateRessource(TNodRessSetPointDigital::StaticClass(), nullptr);
  auto* a = folder->CreateRessource(TNodRessSetPointAnalog::StaticClass(), nullptr);
  auto* m = folder->CreateRessource(TNodRessSetPointString::StaticClass(), nullptr);
  auto* r = NodCast<TNodRess>(folder->CreateRessource(TNodRessSetPointDigital::StaticClass(), nullptr));
  SetText(b, kRessPropTitle, "Consigne B");
  SetText(a, kRessPropTitle, "Consigne A");
  SetText(m, kRessPropTitle, "Message");
  SetText(r, kRessPropTitle, "Reflet R");
  Set(r, kRessPropPTClass, kClassIdPtcDigital);
  ASSERT_NE(r->PTChild(), nullptr);

  // Where each text stands in the answer; npos when it is missing.
  const auto in_order = [&](std::initializer_list<std::string> texts) {
    size_t last = 0;
    for (const std::string& t : texts) {
      const size_t at = answer.find(t);
      if (at == std::string::npos || at < last) return false;
      last = at;
    }
    return true;
  };
  const std::string path = Path(1044);
  Dispatch(admin, kHttpGet, path, "FieldOrder=1", {});
  EXPECT_TRUE(in_order({"Consigne&nbsp;A", "Consigne&nbsp;B", "Message"})) << answer;
  EXPECT_FALSE(Has("Reflet&nbsp;R")) << "it has its reflection";
  Dispatch(admin, kHttpGet, path, "FieldOrder=-1", {});
  EXPECT_TRUE(in_order({"Message", "Consigne&nbsp;B", "Consigne&nbsp;A"})) << answer;
  // By the class's label, in the labels' order.
  std::vector<std::pair<std::string, std::string>> by_class = {
      {NodClassLabel(a->Class()), "Consigne&nbsp;A"},
      {NodClassLabel(b->Class()), "Consigne&nbsp;B"},
      {NodClassLabel(m->Class()), "Message"}};
  std::sort(by_class.begin(), by_class.end(), [](const auto& x, const auto& y) {
    return CompareTextLocale(x.first, y.first) == 2;
  });
  Dispatch(admin, kHttpGet, path, "FieldOrder=2", {});
  EXPECT_TRUE(in_order({by_class[0].second, by_class[1].second, by_class[2].second})) << answer;

  // A search on the tab without reflections: by caption, then by class.
  Post(admin, customer, 1044, WithToken(admin, "VepPTEditWithout=mess&"));
  EXPECT_TRUE(Has("Message")) << answer;
  EXPECT_FALSE(Has("Consigne&nbsp;A"));
  EXPECT_FALSE(Has("Consigne&nbsp;B"));
  Get(admin, customer, 1044);
  EXPECT_FALSE(Has("Consigne&nbsp;A")) << "the search stays with the session";
  // "Consigne analogique": the analog setpoint's class.
  Post(admin, customer, 1044, WithToken(admin, "VepPTEditWithout=analogique&"));
  EXPECT_TRUE(Has("Consigne&nbsp;A")) << answer;
  EXPECT_FALSE(Has("Consigne&nbsp;B"));
  EXPECT_FALSE(Has("Message"));
  // The other tab's list is not filtered by it.
  Get(admin, customer, 1043);
  EXPECT_TRUE(Has("Reflet&nbsp;R")) << answer;
}

}  // namespace
