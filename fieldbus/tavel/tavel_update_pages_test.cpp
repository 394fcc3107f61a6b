// The interface module's and the modules' update rows list the flash
// store's firmware files of their kind; the stack's search is a title
// button, and the page follows a running search by itself.
#include <stdlib.h>

#include "fieldbus/tavel/tavel_pages_fixture.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"

namespace {

using tavel_test::Bytes;

class TavelUpdatePagesTest : public tavel_test::TavelPagesTest {
 protected:
  void SetUp() override {
    TavelPagesTest::SetUp();
    char tmpl[] = "/tmp/tavel_pages_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterFlashClasses();
    store = DeclareFlashDisk(root.get(), 5, "FlashDisk", 32, 65536, dir);
    ASSERT_NE(store, nullptr);
    store->SetSpaceReserve(0);
    // The tree runs already: the store starts by itself.
    if (store->State() != kNodRunning) store->ApplyAction(kActStart);
    for (int i = 0; i < 1000 && store->StoreState() == kFlashBusy; ++i) Pass(10);
    for (const char* name : {"io511.Z9APP", "stack.ZR31APP", "site.VZ4", "hub.ZR31HEX"}) {
      TBuffer b;
      b.AppendStr("image");
      ASSERT_TRUE(store->WriteFile(name, &b)) << name;
    }
    for (int i = 0; i < 1000 && store->StoreState() == kFlashBusy; ++i) Pass(10);
  }
  void TearDown() override {
    TavelPagesTest::TearDown();
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }
  // The options of the select named by the node's property n.
  bool Offers(TNod* node, int32_t n, std::string_view file) const {
    const std::string name = node->PropertyNode(n)->FullPath();
    const size_t at = answer.find("name=\"" + name + "\"");
    if (at == std::string::npos) return false;
    const size_t end = answer.find("</select>", at);
    return answer.substr(at, end - at).find("value=\"" + std::string(file) + "\"") !=
           std::string::npos;
  }

  // A drawn button of that caption.
  bool Button(uint32_t caption) const { return Has(">" + std::string(GetLangText(caption)) + "<"); }

  std::string dir;
  TNodFlashDisk* store = nullptr;
};

TEST_F(TavelUpdatePagesTest, EachUpdateRowListsTheFilesOfItsKind) {
  Stack({9}, 0x0500);
  TNodRess* module = site->Place(1);
  SetLanguage(kLangEnglish);
  Get(module, 1);
  EXPECT_TRUE(Offers(module, kTavelPropFileUpd, "io511.Z9APP")) << answer;
  EXPECT_FALSE(Offers(module, kTavelPropFileUpd, "stack.ZR31APP"));
  EXPECT_FALSE(Offers(module, kTavelPropFileUpd, "site.VZ4"));
  EXPECT_FALSE(Button(kTextTavelStart)) << "no file chosen yet";
  Get(site, 1);
  EXPECT_TRUE(Offers(site, kTavelIfPropFileUpd, "stack.ZR31APP"));
  EXPECT_FALSE(Offers(site, kTavelIfPropFileUpd, "io511.Z9APP"));
  EXPECT_FALSE(Offers(site, kTavelIfPropFileUpd, "hub.ZR31HEX"));

  // A file chosen by an installer's tokened post; then Start.
  auto chosen = [&] {
    TVODRecord rec;
    module->GetProperty(kTavelPropFileUpd, rec);
    return std::string(ValueAsText(rec));
  };
  ExpectOnlyTokenedPostChanges(module->WebPath() + "-1",
                               module->PropertyNode(kTavelPropFileUpd)->FullPath() + "=io511.Z9APP",
                               chosen, std::string(), std::string("io511.Z9APP"));
  auto* tavel = NodCast<TNodRessTAVEL>(module);
  ASSERT_TRUE(tavel->DecodeReply(Bytes({9, 1, 9, 0x00, 0x05, 4, 3, 2, 1})));
  module->SetBoolean(true);
  Pass(100);
  ASSERT_TRUE(tavel->Connected());
  Get(module, 1);
  EXPECT_TRUE(Button(kTextTavelStart)) << answer;
  // While it runs, Cancel, even once the file has left the store.
  tavel->RequestUpdate(true);
  ASSERT_TRUE(store->DeleteFile("io511.Z9APP"));
  for (int i = 0; i < 1000 && store->StoreState() == kFlashBusy; ++i) Pass(10);
  Get(module, 1);
  EXPECT_TRUE(Button(kTextTavelCancel)) << answer;
}

TEST_F(TavelUpdatePagesTest, TheInterfacesRowNamesItsModelAndNeedsRelease2) {
  SetLanguage(kLangFrench);
  Get(site, 1);
  const std::string row = Lang(kTextTavelUpdateOf) + " TAVEL507";
  EXPECT_TRUE(HasText(row));
  EXPECT_TRUE(Offers(site, kTavelIfPropFileUpd, "stack.ZR31APP"));
  // An older interface module (release 1.x) has no update row.
  TKelBusIdentity older = site->Identity();
  older.Bytes[TKelBusIdentity::kVersion] = 0x1F;
  site->ApplyIdentity(older);
  Get(site, 1);
  EXPECT_FALSE(HasText(row));
  EXPECT_EQ(answer.find(site->PropertyNode(kTavelIfPropFileUpd)->FullPath()), std::string::npos);
}

TEST_F(TavelUpdatePagesTest, TheSearchIsATitleButtonAndARunningSearchRefreshesThePage) {
  SetLanguage(kLangEnglish);
  const std::string stack = site->WebPath() + "-38";
  ASSERT_EQ(Dispatch(admin, kHttpGet, stack, {}, {}), 200);
  // One search button, in the title bar: the toggle's key (25) is posted
  // by nothing else on the page.
  EXPECT_TRUE(HasText(kTextTavelLaunchSearch));
  EXPECT_EQ(Count("BP_25"), 1u) << answer;
  site->ToggleSearch();  // as the button does
  ASSERT_TRUE(site->SearchRequested());
  ASSERT_EQ(Dispatch(admin, kHttpGet, stack, {}, {}), 200);
  EXPECT_TRUE(HasText(kTextTavelStopSearch));
  EXPECT_TRUE(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"4;")) << answer;
  ASSERT_EQ(Dispatch(admin, kHttpGet, site->WebPath() + "-1", {}, {}), 200);
  EXPECT_FALSE(Has("HTTP-EQUIV=\"Refresh\" CONTENT=\"4;")) << "only the stack's page";
  ASSERT_EQ(Dispatch(viewer, kHttpGet, stack, {}, {}), 200);
  EXPECT_FALSE(HasText(kTextTavelStopSearch)) << "not below the installer's level";
}

}  // namespace
