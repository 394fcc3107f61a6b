// Screen views: their kinds and pictures, the slot rules of the six-resource
// view (what is drawn, disabled, toggled, typed or opened, and on whose
// behalf), and the list page's navigation down to its deepest level. The
// frames go to a capture; the terminal tour runs them on the simulator.
#include "terminals/graphic/sview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logic/scripted/scripted_test_fixture.h"
#include "resources/outputs/setpoint.h"
#include "resources/points/digital_point.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_terminals.h"
#include "tree/values/links.h"

void RegisterResourcesOutputsClasses();
void RegisterResourcesPointsClasses();

namespace {

using Bytes = std::vector<uint8_t>;

bool SviewContains(const std::vector<Bytes>& frames, const Bytes& part) {
  return std::any_of(frames.begin(), frames.end(), [&](const Bytes& f) {
    return std::search(f.begin(), f.end(), part.begin(), part.end()) != f.end();
  });
}
Bytes SviewZone(uint8_t id) { return {kVUIAddZone, id}; }
Bytes Disabled(uint8_t id) { return {kVUIDisableZone, id}; }

TEST(SViewKinds, PicturesOfTheKindsAndThePathsThatNameThem) {
  struct Case {
    uint8_t kind;
    int16_t normal, pressed;
  };
  for (const Case& c : {Case{0, 152, 152}, Case{1, 128, 129}, Case{2, 130, 131}, Case{3, 132, 133},
                        Case{4, 134, 135}, Case{5, 136, 137}, Case{6, 138, 139},
                        Case{7, 140, 141}, Case{8, 152, 152}}) {
    EXPECT_EQ(SViewKindImage(c.kind, false), c.normal) << int(c.kind);
    EXPECT_EQ(SViewKindImage(c.kind, true), c.pressed) << int(c.kind);
  }
  for (uint8_t kind = 1; kind <= 7; ++kind)
    EXPECT_EQ(SViewPictureKind(SViewKindPicturePath(kind)), kind) << int(kind);
  // Pictures that are none of the seven, and paths that are no picture.
  for (const char* path : {"", "/VIL0001", "/VIL0560", "/VIL0574", "/VIL9999", "/VIL99999",
                           "/VIL05a1", "/VIL", "VIL0561", "/vil0561"})
    EXPECT_EQ(SViewPictureKind(path), 0) << path;
}

class SViewTest : public scripted_test::ScriptedLanFixture {
 protected:
  void SetUp() override {
    RegisterTerminalsGraphicClasses();
    RegisterResourcesOutputsClasses();
    RegisterResourcesPointsClasses();
    ScriptedLanFixture::SetUp();
    term = tree.New<TNodRessDolmec2>();
    ASSERT_NE(term, nullptr);
    ASSERT_NE(term->SViewFolder(), nullptr);
    view = NodCast<TNodSV6Ress>(
        term->SViewFolder()->AddChild(TNodSV6Ress::StaticClass(), "Chaufferie", true));
    ASSERT_NE(view, nullptr);
    digital = Open(tree.New<TNodRessSetPointDigital>());
    analog = Open(tree.New<TNodRessSetPointAnalog>());
    point = Open(tree.New<TNodRessDigital>());
    text = Open(tree.New<TNodRessSetPointString>());
    ASSERT_TRUE(digital && analog && point && text);
    root->AssignMissingIDs();
  }
  void TearDown() override {
    ScriptedLanFixture::TearDown();
    SetUserTerminals(nullptr);
  }
  // A resource in every group.
  template <class T>
  T* Open(T* ress) {
    if (ress == nullptr) return nullptr;
    if (auto* set = NodCast<TNodPropAttribSet>(ress->PropertyNode(kRessPropGroupSet))) set->SelectAll();
    return ress;
  }
  void Link(int slot, TNod* target) {
    view->SlotLink(slot)->SetTargetPath(target != nullptr ? target->FullPath() : "");
  }
  // A user who sees every group and commands them when asked.
  TNodUser* User(const char* name, bool commands) {
    TNod* users = TNodFolderUser::Instance();
    if (users == nullptr) users = root->AddChild(TNodFolderUser::StaticClass(), "USERS", true);
    auto* user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), name, true));
    user->SetBoolean(true);
    scripted_test::SetL(user, kUserPropKind, 2);
    if (auto* set = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupView))) set->SelectAll();
    if (auto* set = NodCast<TNodPropAttribSet>(user->PropertyNode(kUserPropGroupCmd))) {
      if (commands)
        set->SelectAll();
      else
        set->ClearAll();
    }
    return user;
  }
  // Runs page n once with the input; the frames it sent are kept.
  void Run(int page, TD2Input in = {}) {
    term->Page(page)->Handle(display, *term, in);
  }
  void Key(int page, uint8_t key) {
    TD2Input in;
    in.HasKey = true;
    in.Key = key;
    Run(page, in);
  }
  void Text(int page, const std::string& typed) {
    TD2Input in;
    in.HasText = true;
    in.Text = typed;
    Run(page, in);
  }
  // Shows the view as the list would open it.
  void Show() {
    static_cast<TD2PageSViewDisp*>(term->Page(60))->Open(view->NodId(), true, 0);
    term->MutableInstruction() = {60, 0, 59, 6};
    frames.clear();
    Run(60);
  }
  const TD2Instruction& I() { return term->Instruction(); }

  TNodRessDolmec2* term = nullptr;
  TNodSV6Ress* view = nullptr;
  TNodRessSetPointDigital* digital = nullptr;
  TNodRessSetPointAnalog* analog = nullptr;
  TNodRessDigital* point = nullptr;
  TNodRessSetPointString* text = nullptr;
  std::vector<Bytes> frames;
  TVUIDisplaySender display{kVUIWidth, kVUIHeight, [this](std::span<const uint8_t> f) {
                              frames.emplace_back(f.begin(), f.end());
                              return true;
                            }};
};

TEST_F(SViewTest, SlotKindsFollowTheResourceTheStateAndThePictures) {
  Link(1, digital);
  Link(2, analog);
  Link(3, point);
  Link(4, text);
  struct Case {
    const char* what;
    int slot;
    bool on;
    const char* img_off;
    const char* img_on;
    uint8_t kind;
  };
  const std::string p3 = SViewKindPicturePath(3), p6 = SViewKindPicturePath(6);
  const Case cases[] = {
      {"digital set point off, no pictures", 1, false, "", "", 2},
      {"digital set point on, no pictures", 1, true, "", "", 1},
      {"digital set point on takes ImgOn", 1, true, p6.c_str(), p3.c_str(), 3},
      {"digital set point off takes ImgOff", 1, false, p6.c_str(), p3.c_str(), 6},
      {"digital set point on, ImgOn none of the seven", 1, true, "", "/VIL0001", 0},
      {"analog set point", 2, false, "", "", 3},
      {"analog set point with a picture", 2, false, p6.c_str(), "", 6},
      {"basic digital point", 3, false, "", "", 2},
      {"another resource", 4, false, "", "", 5},
      {"another resource with a picture", 4, false, p3.c_str(), "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted_test::SetS(view, kSVPropImgOff + c.slot, c.img_off);
    scripted_test::SetS(view, kSVPropImgOn + c.slot, c.img_on);
    if (c.slot == 1 && digital->SetPoint() != c.on) digital->ToggleFromTerminal("test");
    uint8_t kind = 99;
    ASSERT_TRUE(view->SlotKind(c.slot, *view->SlotRess(c.slot), kind));
    EXPECT_EQ(kind, c.kind);
  }
  // The base view has no slots.
  auto* folder = NodCast<TNodSVFolder>(
      term->SViewFolder()->AddChild(TNodSVFolder::StaticClass(), "Etage", true));
  uint8_t kind = 0;
  EXPECT_FALSE(folder->SlotKind(1, *digital, kind));
  // A folder's kind: 6, its picture's, or 0 for another picture.
  EXPECT_EQ(folder->Kind(), 6);
  scripted_test::SetS(folder, kSVPropImg, p3);
  EXPECT_EQ(folder->Kind(), 3);
  scripted_test::SetS(folder, kSVPropImg, "/VIL0001");
  EXPECT_EQ(folder->Kind(), 0);
  EXPECT_EQ(folder->ListImage(), 144);
  EXPECT_EQ(view->ListImage(), 145);
  EXPECT_EQ(view->PropertyName(kSVPropLink + 1).Str(), "Link1");
  EXPECT_EQ(view->PropertyName(kSVPropText + 6).Str(), "Text6");
  EXPECT_EQ(view->PropertyName(kSVPropCaption).Str(), "Libelle");
  EXPECT_EQ(view->GetCaption(), "Chaufferie");
}

TEST_F(SViewTest, SlotsWithoutAResourceAreNotDrawnAndHaveNoZone) {
  Link(1, digital);
  Link(2, tree.jrnl);  // not a resource
  Link(4, analog);     // slot 3 stays empty
  term->LogIn(User("bob", true), 2);
  Show();
  EXPECT_EQ(I().Operation, 4);
  EXPECT_TRUE(SviewContains(frames, SviewZone(8)));
  EXPECT_FALSE(SviewContains(frames, SviewZone(9)));
  EXPECT_FALSE(SviewContains(frames, SviewZone(10)));
  EXPECT_TRUE(SviewContains(frames, SviewZone(11)));
  EXPECT_FALSE(SviewContains(frames, Disabled(8)));
  // Keys of slots that are not there change nothing.
  Key(60, 9);
  Key(60, 10);
  EXPECT_EQ(I().Page, 60);
  EXPECT_EQ(I().Operation, 4);
}

TEST_F(SViewTest, ADigitalSetPointIsToggledOnBehalfOfTheUser) {
  Link(1, digital);
  term->LogIn(User("bob", true), 2);
  Show();
  EXPECT_FALSE(digital->SetPoint());
  Key(60, 8);
  EXPECT_TRUE(digital->SetPoint());
  EXPECT_EQ(digital->UserIdentity(), "bob");
  EXPECT_EQ(I().Operation, 6);  // drawn again
  frames.clear();
  Run(60);
  EXPECT_EQ(I().Operation, 4);
  EXPECT_TRUE(SviewContains(frames, SviewZone(8)));
}

TEST_F(SViewTest, WithoutTheCommandRightTheButtonIsDisabledAndAPressRedraws) {
  Link(1, digital);
  Link(2, analog);
  term->LogIn(User("eve", false), 2);
  Show();
  EXPECT_TRUE(SviewContains(frames, Disabled(8)));
  EXPECT_TRUE(SviewContains(frames, Disabled(9)));
  for (uint8_t key : {uint8_t(8), uint8_t(9)}) {
    SCOPED_TRACE(int(key));
    Key(60, key);
    EXPECT_EQ(I().Operation, 6);
    Run(60);
  }
  EXPECT_FALSE(digital->SetPoint());
  EXPECT_EQ(analog->SetPoint(), 0);
}

TEST_F(SViewTest, AnAnalogSetPointIsTypedAndItsOwnValueChangesNothing) {
  Link(2, analog);
  TVODRecord rec;
  MakeValueDouble(rec, 19);
  scripted_test::Put(analog, kSpPropSetPoint, rec);
  const std::string before = analog->UserIdentity();
  Show();  // the screen-view home: nobody logged in, full rights
  term->LogInScreenViewHome();
  Show();
  frames.clear();
  Key(60, 9);
  ASSERT_EQ(I().Operation, 5);
  // The entry opens on the value, of kind 3.
  EXPECT_TRUE(SviewContains(frames, {kVUIOpenEntry, 3, 15, 2, '1', '9'}));
  // Its own value: nothing changes.
  Text(60, "19");
  EXPECT_EQ(I().Operation, 3);
  EXPECT_EQ(analog->UserIdentity(), before);
  EXPECT_EQ(analog->LastSetPoint(), 0);
  Run(60);
  Key(60, 9);
  Text(60, "21.5");
  EXPECT_EQ(analog->SetPoint(), 21.5);
  // Nobody logged in: the terminal and the view speak for the change.
  EXPECT_EQ(analog->UserIdentity(), term->GetCaption() + "(Chaufferie)");
  // An empty entry (cancelled) changes nothing either.
  Run(60);
  Key(60, 9);
  Text(60, "");
  EXPECT_EQ(analog->SetPoint(), 21.5);
  EXPECT_EQ(I().Operation, 3);
}

TEST_F(SViewTest, AnotherResourceOpensItsOwnPageAndTheBackKeyReturns) {
  Link(5, point);
  term->LogIn(User("bob", true), 2);
  Show();
  Key(60, 12);
  EXPECT_EQ(I().Page, 58);
  EXPECT_EQ(I().BackPage, 60);
  EXPECT_EQ(term->PanelPath(), point->FullPath());
  // Home and back keys of the view itself.
  Show();
  Key(60, 2);
  EXPECT_EQ(I().Page, 59);
  EXPECT_EQ(I().Operation, 6);
  Show();
  Key(60, 1);
  EXPECT_EQ(I().Page, 53);
  // A view that went away sends the terminal on.
  Show();
  const int32_t id = view->NodId();
  term->SViewFolder()->DeleteChild(view);
  view = nullptr;
  term->MutableInstruction() = {60, 6, 59, 6};
  Run(60);
  EXPECT_EQ(I().Page, 59);
  EXPECT_EQ(term->FindView(id), nullptr);
}

TEST_F(SViewTest, EnteringAFolderAtTheDeepestLevelStaysInIt) {
  scripted_test::SetB(term, kD2PropSVMenu, true);
  scripted_test::SetB(term, kD2PropSVDvlList, false);
  // Eleven folders one in another.
  std::vector<TNodSVFolder*> folders;
  TNod* at = term->SViewFolder();
  for (int n = 1; n <= 11; ++n) {
    folders.push_back(NodCast<TNodSVFolder>(
        at->AddChild(TNodSVFolder::StaticClass(), "F" + std::to_string(n), true)));
    at = folders.back();
  }
  root->AssignMissingIDs();
  term->MutableInstruction() = {59, 0, 53, 0};
  Run(59);
  // The top lists the six-resource view, then the first folder; below,
  // each folder lists the next.
  for (int depth = 1; depth < 10; ++depth) {
    SCOPED_TRACE(depth);
    Key(59, depth == 1 ? 9 : 8);
    ASSERT_EQ(I().Operation, 6);
    frames.clear();
    Run(59);
    EXPECT_TRUE(SviewContains(frames, SviewZone(8)));
  }
  // Depth 10 is F9, listing F10; entering F10 keeps the place and the list.
  auto counted = [](const std::string& caption) {
    Bytes b = {uint8_t(caption.size())};
    b.insert(b.end(), caption.begin(), caption.end());
    return b;
  };
  EXPECT_TRUE(SviewContains(frames, counted("F10")));
  Key(59, 8);
  EXPECT_EQ(I().Operation, 6);
  frames.clear();
  Run(59);
  EXPECT_TRUE(SviewContains(frames, counted("F10"))) << "still in F9";
  EXPECT_FALSE(SviewContains(frames, counted("F11")));
  // Back up to the top, one level a key, then out to the menu.
  for (int depth = 10; depth > 1; --depth) {
    Key(59, 2);
    ASSERT_EQ(I().Operation, 6);
    Run(59);
  }
  Key(59, 2);
  EXPECT_EQ(I().Page, 53);
}

TEST_F(SViewTest, ListsShowWholeSubtreesAndButtonsShowFourOrSix) {
  auto* folder = NodCast<TNodSVFolder>(
      term->SViewFolder()->AddChild(TNodSVFolder::StaticClass(), "Etage", true));
  for (int n = 1; n <= 3; ++n)
    folder->AddChild(TNodSV6Ress::StaticClass(), "V" + std::to_string(n), true);
  root->AssignMissingIDs();
  struct Case {
    bool lists, expand;
    int rows;        // zones 8.. drawn
    bool scroll;     // a scroll-down zone
  };
  // Top: Chaufferie, Etage (+ its 3 views when expanded).
  for (const Case& c : {Case{true, true, 5, false}, Case{true, false, 2, false},
                        Case{false, true, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.lists) + std::to_string(c.expand));
    scripted_test::SetB(term, kD2PropSVMenu, c.lists);
    scripted_test::SetB(term, kD2PropSVDvlList, c.expand);
    term->MutableInstruction() = {59, 0, 53, 0};
    frames.clear();
    Run(59);
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(SviewContains(frames, SviewZone(uint8_t(r + 7))), r <= c.rows) << r;
    EXPECT_EQ(SviewContains(frames, SviewZone(4)), c.scroll);
  }
  // Seven views in buttons: four a page, and a scroll-down zone.
  for (int n = 4; n <= 8; ++n)
    term->SViewFolder()->AddChild(TNodSV6Ress::StaticClass(), "W" + std::to_string(n), true);
  root->AssignMissingIDs();
  scripted_test::SetB(term, kD2PropSVMenu, false);
  term->MutableInstruction() = {59, 0, 53, 0};
  frames.clear();
  Run(59);
  EXPECT_TRUE(SviewContains(frames, SviewZone(11)));
  EXPECT_FALSE(SviewContains(frames, SviewZone(12)));
  EXPECT_TRUE(SviewContains(frames, SviewZone(4)));
  Key(59, 4);
  frames.clear();
  Run(59);
  EXPECT_TRUE(SviewContains(frames, SviewZone(3)));
}

}  // namespace

namespace {

// A copy (made as the structure file stores a subtree) keeps the links,
// the representation and the pictures; the grid appends "+" to its caption.
TEST_F(SViewTest, ADuplicateKeepsTheSlotsAndTheClass) {
  Link(1, digital);
  Link(2, analog);
  scripted_test::SetL(view, kSVPropKind + 2, 1);
  scripted_test::SetS(view, kSVPropText + 2, "ECS");
  scripted_test::SetS(view, kSVPropImgOn + 1, SViewKindPicturePath(4));
  auto* copy = NodCast<TNodSV6Ress>(view->Duplicate("Copie"));
  ASSERT_NE(copy, nullptr) << "a six-resource view again";
  EXPECT_EQ(copy->Class().Descriptor().ClassId, kClassIdSV6Ress);
  EXPECT_EQ(copy->SlotRess(1), digital);
  EXPECT_EQ(copy->SlotRess(2), analog);
  EXPECT_EQ(copy->SlotRess(3), nullptr);
  EXPECT_EQ(copy->Slot(2).kind, 1);
  EXPECT_EQ(copy->Slot(2).text, "ECS");
  EXPECT_EQ(copy->Slot(1).img_on, SViewKindPicturePath(4));
  EXPECT_EQ(copy->GetCaption(), "Chaufferie");
  EXPECT_TRUE(copy->SetCaption("Chaufferie+"));
  EXPECT_EQ(copy->GetCaption(), "Chaufferie+");
  EXPECT_EQ(view->GetCaption(), "Chaufferie");
}

}  // namespace
