// The graphic terminal resource against the terminal simulator: the
// opening frame, supervision losing and finding the terminal again, light
// delays clamped and sent once, the probe value, and an update file that
// is not there.
#include "terminals/graphic/dolmec2_ress.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/host/host_socket.h"
#include "kernel/lib/clock.h"
#include "links/core/connexion.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "remote/core/ie_point_analog.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_page_node.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/vgp_driver.h"
#include "terminals/graphic/sview.h"
#include "resources/outputs/setpoint.h"
#include "resources/points/digital_point.h"
#include "terminals/graphic/dolmec2_profile.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "tree/core/class_registry.h"
#include "schedules/planning/planning.h"
#include "schedules/planning/planning_registry.h"
#include "schedules/planning/planning_ress.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_terminals.h"

#ifndef VGP_ARTIFACTS_DIR
#error "VGP_ARTIFACTS_DIR names the folder of the pictures"
#endif

void RegisterResourcesOutputsClasses();
void RegisterResourcesPointsClasses();

namespace {

using scripted_test::TPeerProcess;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Dolmec2Test : public scripted_test::ScriptedLanFixture {
 protected:
  void SetUp() override {
    RegisterTerminalsGraphicClasses();
    RegisterSchedulesPlanningClasses();
    ScriptedLanFixture::SetUp();
    tick_ms = 100;
  }
  void TearDown() override {
    if (control >= 0) HostSocketClose(control);
    if (cnx != nullptr) cnx->SetBoolean(false);
    UnregisterProtocolClass(kProtocolVGP);
    ScriptedLanFixture::TearDown();
    SetUserTerminals(nullptr);
  }
  void Start(TPeerProcess& peer) {
    peer_ = &peer;
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    control = HostSocketOpen(true);
    ASSERT_GE(control, 0);
    ASSERT_NE(HostSocketConnect(control, links_test::kLoopback, peer.Port()), THostConnect::kFailed);
    cnx = AddTcp("TERM", kProtocolVGP, kCnxModeCustomer, peer.Port(), false);
    ASSERT_NE(cnx, nullptr);
    ress = tree.New<TNodRessDolmec2>();
    ASSERT_NE(ress, nullptr);
    ress->SetConnexion(cnx);
    ress->SetBoolean(true);
    cnx->SetBoolean(true);
    cnx->StartWithRecord(1, cnx->Record());
  }
  // Sends an order and waits until the terminal took it.
  void Order(const std::string& text) {
    const std::string datagram = "!" + text;
    const int taken = Count(peer_->Output(), "order " + text + "\n");
    ASSERT_EQ(HostSocketSend(control, datagram.data(), datagram.size()), int64_t(datagram.size()));
    if (text == "quit") return;
    ASSERT_TRUE(RunUntil([&] { return Count(peer_->Output(), "order " + text + "\n") > taken; }))
        << peer_->Output();
  }
  // The picture once every frame queued so far reached the terminal.
  void Shot(TPeerProcess& peer, const std::string& name) {
    auto* session = dynamic_cast<TSocketVGP*>(cnx->Session());
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(RunUntil([&] { return session->Waiting() == 0; })) << peer.Output();
    RunUntil([&] { return false; }, 100);
    const int shots = Count(peer.Output(), "shot ");
    Order("shot " + name);
    ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "shot ") > shots; })) << peer.Output();
  }
  void Quit(TPeerProcess& peer) {
    Order("quit");
    RunUntil([&] { return peer.Done(); }, 20000);
  }

  TNodConnexionTCP* cnx = nullptr;
  TNodRessDolmec2* ress = nullptr;
  int control = -1;
  TPeerProcess* peer_ = nullptr;
};

TEST_F(Dolmec2Test, SupervisionLosesAndFindsTheTerminal) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  // The opening frame asks the status and gives the light delays; the
  // answer marks the terminal connected on its home page.
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  // (The terminal's lines may come after its answer.)
  EXPECT_TRUE(RunUntil([&] { return Count(peer.Output(), "delays 10 180") > 0; }))
      << peer.Output();
  EXPECT_EQ(ress->Instruction().Page, 51);
  EXPECT_EQ(ress->ValueText(), "Connect\xe9");
  RunUntil([&] { return ress->RawWitness(); }, 300);
  EXPECT_FALSE(ress->RawWitness());

  // Silent for a supervision period: disconnected at the next expiry, the
  // witness raised.
  Order("mute 1");
  ASSERT_TRUE(RunUntil([&] { return !ress->Connected(); }, 20000)) << peer.Output();
  RunUntil([&] { return ress->RawWitness(); }, 2000);
  EXPECT_TRUE(ress->RawWitness());
  EXPECT_EQ(ress->ValueText(), "D\xe9" "connect\xe9");
  // Answering again: connected at the next status request, home page.
  Order("mute 0");
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); }, 20000)) << peer.Output();
  // The home page starts the session again: it waits for the identification.
  EXPECT_EQ(ress->Instruction().Page, 51);
  EXPECT_EQ(ress->Instruction().Operation, 9);
  Quit(peer);
}

TEST_F(Dolmec2Test, LightDelaysAreClampedAndSentOnceAndTheProbeIsKept) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  scripted_test::SetL(ress, kD2PropTempoRetro, 700);
  EXPECT_EQ(ress->TempoRetro(), 600);
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "delays 600 180") >= 1; }))
      << peer.Output();
  RunUntil([&] { return false; }, 300);
  EXPECT_EQ(Count(peer.Output(), "delays 600 180"), 1) << peer.Output();

  Order("probe 21.5");
  TNodRessIEReal* probe = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    probe = NodCast<TNodRessIEReal>(ress->ChildByNameOfClass("Sonde", TNodRessIEReal::StaticClass()));
    return probe != nullptr;
  })) << peer.Output();
  EXPECT_EQ(probe->ImportValue(), 21.5);
  Quit(peer);
}

TEST_F(Dolmec2Test, AnUpdateFileThatIsNotThereIsAWrongFile) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Connected(); })) << peer.Output();
  scripted_test::SetS(ress, kD2PropFileUpd, "DOLMEC2.Z7APP");
  ress->ToggleUpdate();
  ASSERT_TRUE(RunUntil([&] { return ress->UpdateStatus() == kD2UpdateWrongFile; }));
  EXPECT_FALSE(ress->UpdateRequested());
  EXPECT_EQ(ress->ValueText(), "Connect\xe9 (Mauvais format)");
  ress->ToggleUpdate();
  ress->ToggleUpdate();  // off again clears the status
  EXPECT_EQ(ress->UpdateStatus(), kD2UpdateNone);
  Quit(peer);
}

// A user with a terminal profile: its code logs it in.
TNodUser* AddUser(TNodRoot& root, const char* name, int32_t code) {
  TNod* users = TNodFolderUser::Instance();
  if (users == nullptr) users = root.AddChild(TNodFolderUser::StaticClass(), "USERS", true);
  auto* user = NodCast<TNodUser>(users->AddChild(TNodUser::StaticClass(), name, true));
  if (user == nullptr) return nullptr;
  user->SetBoolean(true);
  scripted_test::SetL(user, kUserPropKind, 2);  // a user who may command
  user->SetChildBoolean(kUserPropVarava2Ena, true);
  for (int32_t groups : {kUserPropGroupView, kUserPropGroupCmd}) {
    if (auto* set = NodCast<TNodPropAttribSet>(user->PropertyNode(groups))) set->SelectAll();
  }
  TNodDolmec2* profile = TNodDolmec2::Of(user);
  if (profile == nullptr) return nullptr;
  profile->SetCode(code);
  return user;
}

TEST_F(Dolmec2Test, TourFromSessionStartThroughLoginToTheMenuAndAnAlarm) {
  auto* planning = tree.New<TNodRessPlanningQ>();
  ASSERT_NE(planning, nullptr);
  if (auto* set = NodCast<TNodPropAttribSet>(planning->PropertyNode(kRessPropGroupSet))) set->SelectAll();
  TNodUser* bob = AddUser(*root, "bob", 123456);
  ASSERT_NE(bob, nullptr);
  // A second profile asking for the same code keeps the negative of its own.
  TNodUser* ann = AddUser(*root, "ann", 42);
  ASSERT_NE(ann, nullptr);
  TNodDolmec2::Of(ann)->SetCode(123456);
  EXPECT_EQ(TNodDolmec2::Of(ann)->Code(), -42);
  EXPECT_EQ(TNodDolmec2::Of(ann)->GetName().Str(), "VARAVA2");

  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  scripted_test::SetS(ress, kD2PropMessHome, "Bienvenue en chaufferie");
  // Session start: identification, no library mark yet, so the library
  // goes; the terminal restarts with it and reports the mark; home screen.
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Operation == 10; }, 20000)) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Operation == 4; }, 30000)) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "lib done mark=290") > 0; }));
  EXPECT_EQ(Count(peer.Output(), "lib done mark=290"), 1);
  EXPECT_TRUE(ress->LibraryConfirmed());
  EXPECT_EQ(ress->Ident().ImageMark, 290u);
  EXPECT_TRUE(ress->AtHome());
  Shot(peer, "tour-1-home");

  // A touch opens the code entry; a text that is no code, then code 0 (a
  // profile without login), keep it open; the right code logs in.
  Order("key 1");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 52 &&
                                    ress->Instruction().Operation == 5; })) << peer.Output();
  Shot(peer, "tour-2-login");
  int entries = 1;  // the entry opened by the touch
  for (const char* wrong : {"abc", "0", "000000"}) {
    SCOPED_TRACE(wrong);
    Order(std::string("text ") + wrong);
    ++entries;
    ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "entry kind=0") >= entries; }))
        << peer.Output();
    EXPECT_EQ(ress->UserLevel(), 0);
  }
  Order("text 123456");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 53 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  EXPECT_EQ(ress->UserPath(), bob->FullPath());
  EXPECT_FALSE(ress->AtHome());
  Shot(peer, "tour-3-menu");

  // An alarm overlays the menu; its key brings the menu back.
  scripted_test::SetS(ress, kD2PropMessAlarm, "Chaufferie : d\xe9" "faut br\xfb" "leur");
  scripted_test::SetB(ress, kD2PropSetAlarm, true);
  ASSERT_TRUE(RunUntil([&] { return ress->StateAlarm(); })) << peer.Output();
  Shot(peer, "tour-4-alarm");
  const int menus = Count(peer.Output(), "text Menu Principal");
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "text Menu Principal") > menus; }))
      << peer.Output();
  EXPECT_FALSE(ress->StateAlarm());
  EXPECT_EQ(ress->Instruction().Page, 53);
  Shot(peer, "tour-5-menu-again");
  // The states: the planning in the list; its own panel on the terminal,
  // where a key commands it; back to the list, then to the menu.
  // The states ask for a filter first: all of them.
  Order("key 11");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 54 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Shot(peer, "tour-6-selection");
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 57 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "text " + planning->GetCaption()) > 0; }))
      << peer.Output();
  Shot(peer, "tour-6-states");
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 58 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Shot(peer, "tour-7-planning-panel");
  EXPECT_EQ(planning->Planning()->Manual(), TNodPlanning::kAutomatic);
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "Automatique") > 0; })) << peer.Output();
  Order("key 9");  // forced manual: the periods to choose from
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "Inactif") >= 2; })) << peer.Output();
  Shot(peer, "tour-8-planning-forcing");
  // Back from the panel's list to the states (a touch counts once the page
  // waits for one again).
  Order("key 2");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 57 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Order("key 1");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 53 &&
                                    ress->Instruction().Operation == 4; }))
      << ress->Instruction().Page << "/" << ress->Instruction().Operation << peer.Output();
  // The home button of the menu leads home.
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 51 && ress->AtHome(); }))
      << peer.Output();
  Quit(peer);
}

// A terminal older than the reference version keeps its application (the
// station carries none of its own) and the session goes on to the home
// page; the resource says the terminal needs an update.
TEST_F(Dolmec2Test, AnOlderTerminalGoesOnAndIsMarkedForUpdate) {
  struct Case {
    uint32_t model, version;
    bool old;
  };
  for (const Case& c : {Case{1, 8510, true}, Case{1, 8511, false}, Case{18704, 4366, true},
                        Case{18704, 4367, false}}) {
    EXPECT_EQ(c.version < D2ReferenceVersion(c.model), c.old) << c.model << " " << c.version;
  }
  TPeerProcess peer("vgp_terminal.py", std::string(VGP_ARTIFACTS_DIR) + " 8000 1");
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 51 &&
                                    ress->Instruction().Operation == 4; }, 30000))
      << peer.Output();
  EXPECT_EQ(ress->Ident().Version, 8000u);
  EXPECT_TRUE(ress->NeedsUpdate());
  EXPECT_EQ(Count(peer.Output(), "app header"), 0) << peer.Output();
  Quit(peer);
}

}  // namespace

// The screen views on the simulator: from the menu to the list and a
// six-resource view, where a digital set point is toggled and an analog one
// typed; the resources change in the tree and the view shows it.
TEST_F(Dolmec2Test, TourOfASixResourceScreenView) {
  RegisterResourcesOutputsClasses();
  RegisterResourcesPointsClasses();
  auto open = [](TNodRess* ress, const char* caption) {
    if (auto* set = NodCast<TNodPropAttribSet>(ress->PropertyNode(kRessPropGroupSet))) set->SelectAll();
    ress->SetCaption(caption);
    return ress;
  };
  auto* pump = NodCast<TNodRessSetPointDigital>(
      open(tree.New<TNodRessSetPointDigital>(), "Marche pompe"));
  auto* temp = NodCast<TNodRessSetPointAnalog>(
      open(tree.New<TNodRessSetPointAnalog>(), "Consigne ECS"));
  auto* alarm = open(tree.New<TNodRessDigital>(), "D\xe9" "faut br\xfbleur");
  auto* note = open(tree.New<TNodRessSetPointString>(), "Message");
  auto* night = NodCast<TNodRessSetPointDigital>(open(tree.New<TNodRessSetPointDigital>(), "R\xe9" "duit nuit"));
  auto* floor = NodCast<TNodRessSetPointAnalog>(open(tree.New<TNodRessSetPointAnalog>(), "Plancher"));
  ASSERT_TRUE(pump && temp && alarm && note && night && floor);
  TNodUser* bob = AddUser(*root, "bob", 123456);
  ASSERT_NE(bob, nullptr);

  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  scripted_test::SetB(ress, kD2PropSVMenu, true);
  auto* view = NodCast<TNodSV6Ress>(
      ress->SViewFolder()->AddChild(TNodSV6Ress::StaticClass(), "Chaufferie", true));
  ASSERT_NE(view, nullptr);
  int slot = 0;
  for (TNodRess* r : std::initializer_list<TNodRess*>{pump, temp, alarm, note, night, floor})
    view->SlotLink(++slot)->SetTargetPath(r->FullPath());
  scripted_test::SetL(view, kSVPropKind + 4, 1);  // the message as a text button
  scripted_test::SetS(view, kSVPropText + 4, "Message");
  scripted_test::SetS(view, kSVPropImgOn + 5, SViewKindPicturePath(4));
  root->AssignMissingIDs();

  // Home, login, menu: the Smartview button leads to the list.
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 51 &&
                                    ress->Instruction().Operation == 4; }, 30000)) << peer.Output();
  Order("key 1");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Operation == 5; })) << peer.Output();
  Order("text 123456");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 53 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Shot(peer, "sview-1-menu");
  // The day's journal holds the fault; back to the menu.
  JrnlEvent ev;
  ev.StatusText = "D\xe9" "faut";
  ev.SourceLegend = alarm->GetCaption();
  ev.EventType = 2;
  ev.Equipment = -1;
  ev.Groups = JrnlSetFull();
  ASSERT_NE(tree.jrnl->AddEvent(alarm, ev), 0);
  Order("key 9");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 54 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 55 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  // (The simulator prints the texts it draws in UTF-8.)
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "faut") > 0; })) << peer.Output();
  Shot(peer, "sview-1-journal");
  Order("key 2");  // back to the selection, then home to the menu
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 54 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Order("key 1");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 53 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Order("key 12");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 59 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "text Chaufferie") > 0; })) << peer.Output();
  Shot(peer, "sview-2-list");
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 60 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "zone 13 kind") > 0; })) << peer.Output();
  Shot(peer, "sview-3-view");

  // The pump's button toggles its set point on bob's behalf.
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return pump->SetPoint(); })) << peer.Output();
  EXPECT_EQ(pump->UserIdentity(), "bob");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Operation == 4; })) << peer.Output();
  Shot(peer, "sview-4-pump-on");
  // The hot water set point: an entry on its value, then the typed value.
  Order("key 9");
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "entry kind=3") > 0; })) << peer.Output();
  Shot(peer, "sview-5-entry");
  Order("text 55.5");
  ASSERT_TRUE(RunUntil([&] { return temp->SetPoint() == 55.5; })) << peer.Output();
  EXPECT_EQ(temp->UserIdentity(), "bob");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Operation == 4; })) << peer.Output();
  ASSERT_TRUE(RunUntil([&] { return Count(peer.Output(), "text 55.5") > 0; })) << peer.Output();
  Shot(peer, "sview-6-typed");
  // The fault's button opens its own page; back comes to the view.
  Order("key 10");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 58 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Shot(peer, "sview-7-resource");
  Order("key 2");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 60 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  // Back to the list, then to the menu.
  Order("key 2");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 59 &&
                                    ress->Instruction().Operation == 4; })) << peer.Output();
  Order("key 2");
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 53; })) << peer.Output();
  Quit(peer);
}

// An idle page draws itself again at its page's pace: the state list every
// 3 s, the journal at its own; with no delay it stays as it is, and the
// alarm screen holds the redraw off until its key.
TEST_F(Dolmec2Test, IdlePagesDrawThemselvesAgainAtTheirPagesPace) {
  TPeerProcess peer("vgp_terminal.py", VGP_ARTIFACTS_DIR);
  Start(peer);
  ASSERT_TRUE(RunUntil([&] { return ress->Instruction().Page == 51 &&
                                    ress->Instruction().Operation == 4; }, 30000))
      << peer.Output();
  const auto refresh = [&](int page, int32_t secs) {
    TVODRecord rec;
    MakeValueLong(rec, secs);
    ASSERT_TRUE(ress->PageNode(page)->SetProperty(kD2PagePropRefresh, rec));
  };
  // Simulated seconds pass (the loop's ticks move the station's clock).
  const auto wait_secs = [&](int32_t secs) {
    const int32_t until = UptimeSecs() + secs;
    ASSERT_TRUE(RunUntil([&] { return UptimeSecs() >= until; }, 60000));
  };
  const auto drawn = [&](const char* title) { return Count(peer.Output(), std::string("text ") + title + "\n"); };
  ress->LogInScreenViewHome();

  refresh(57, 3);
  ress->MutableInstruction() = {57, 0, 53, 0};
  ASSERT_TRUE(RunUntil([&] { return drawn("Etats") >= 3; }, 30000)) << peer.Output();
  EXPECT_EQ(ress->Instruction().Page, 57);
  EXPECT_EQ(ress->Instruction().BackPage, 53);

  // The alarm screen stays while the delay runs out twice; its key brings
  // the list back, which then goes on at its pace.
  scripted_test::SetS(ress, kD2PropMessAlarm, "Pression basse");
  scripted_test::SetB(ress, kD2PropSetAlarm, true);
  ASSERT_TRUE(RunUntil([&] { return ress->StateAlarm(); })) << peer.Output();
  const int before_alarm = drawn("Etats");
  wait_secs(7);
  EXPECT_EQ(drawn("Etats"), before_alarm);
  EXPECT_TRUE(ress->StateAlarm());
  Order("key 8");
  ASSERT_TRUE(RunUntil([&] { return drawn("Etats") > before_alarm; })) << peer.Output();
  EXPECT_FALSE(ress->StateAlarm());

  // No delay: the list stays as drawn.
  refresh(57, 0);
  wait_secs(1);
  const int still = drawn("Etats");
  wait_secs(7);
  EXPECT_EQ(drawn("Etats"), still);

  // The journal at its own pace.
  refresh(55, 2);
  ress->MutableInstruction() = {55, 0, 53, 0};
  ASSERT_TRUE(RunUntil([&] { return drawn("Journal") >= 3; }, 30000)) << peer.Output();
  EXPECT_EQ(ress->Instruction().Page, 55);
  Quit(peer);
}
