// A VOP session polling the VOP site of its peer on loopback: the site's
// points read and written at their remote addresses after the session logs
// in with the site's credentials, and the clock check against a raw peer
// whose clock is 59 s and then 60 s away.
#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/vod.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_site.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_test_support.h"
#include "resources/ress_folder.h"
#include "resources/ress_registry.h"
#include "tree/system/system_children.h"
#include "tree/system/system_node.h"
#include "tree/users/user_ids.h"
#include "tree/values/variables.h"

namespace {

using links_test::TPeer;

class VOPSitePoll : public vop_test::VOPFixture {
 protected:
  void SetUp() override {
    VOPFixture::SetUp();
    RegisterResourcesCoreClasses();
    tick_ms = 100;
    system = NodCast<TNodSystem>(
        root->DeclareProperty(2, TNodSystem::StaticClass(), 0xB7, kTextNameSystem));
    ASSERT_NE(system, nullptr);
    system->ApplyAction(kActStart);
    folder = NodCast<TNodFolderRessource>(
        root->AddChild(TNodFolderRessource::StaticClass(), "RESS", true));
    import = NodCast<TNodVOPImport>(root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(import, nullptr);
    level = NodCast<TNodVarLong>(root->AddChild(TNodVarLong::StaticClass(), "Level", true));
    target = NodCast<TNodVarLong>(root->AddChild(TNodVarLong::StaticClass(), "Target", true));
    for (TNod* n : {static_cast<TNod*>(level), static_cast<TNod*>(target)})
      n->SetFlags(uint8_t(n->RawFlags() | kNodReadable | kNodSettable));
    level->SetLong(31);
  }
  TNodRessIESiteVOP* Site(std::string_view identity, TNod* connection) {
    TNodRessIESiteVOP* site = CreateVOPSite(identity, connection);
    EXPECT_NE(site, nullptr);
    site->SetBoolean(true);
    EXPECT_TRUE(RunUntil([&] { return site->Running(); }));
    return site;
  }
  // The site of the station calling in on the answering connection, with
  // the log-in that station's users know.
  TNodRessIESiteVOP* LoggingSite(TNod* connection) {
    TNodRessIESiteVOP* site = Site("STATION-A", connection);
    SetText(site, kTeleSitePropLogin, "Admin");
    SetText(site, kTeleSitePropPSW, ".");
    return site;
  }
  TNodRessIEInteger* Point(TNodRessIESiteVOP* site, std::string_view address, uint8_t kind) {
    auto* point = NodCast<TNodRessIEInteger>(
        folder->CreateRessource(TNodRessIEInteger::StaticClass(), site));
    EXPECT_NE(point, nullptr);
    point->SetKind(kind);
    NodCast<TNodPropIEAddressVOP>(point->AddressProperty())->SetVariableAddress(address);
    point->SetBoolean(true);
    EXPECT_TRUE(RunUntil([&] { return point->Running(); }));
    return point;
  }
  static void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
  }
  static void SetText(TNod* node, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    node->SetProperty(index, rec);
  }
  std::string ClockPath() const {
    return system->PropertyNode(kSysChildClock)->PropertyNode(kClockPropUTC)->FullPath();
  }

  TNodSystem* system = nullptr;
  TNodFolderRessource* folder = nullptr;
  TNodVOPImport* import = nullptr;
  TNodVarLong* level = nullptr;
  TNodVarLong* target = nullptr;
};

TEST_F(VOPSitePoll, ThePeersPointsAreReadAndWrittenOnceTheSessionLogsInWithTheSitesLogIn) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
  // The station calling in is this one.
  TNodRessIESiteVOP* site = LoggingSite(server);
  TNodRessIEInteger* in = Point(site, ":Level", kIEKindImport);
  TNodRessIEInteger* out = Point(site, ":Target", kIEKindExport);
  client->SetBoolean(true);
  in->RequestImport();
  ASSERT_TRUE(RunUntil([&] { return in->ImportValueText() == "31"; })) << in->ImportValueText();
  EXPECT_EQ(in->ImportCount(), 1);
  TVODRecord rec;
  MakeValueLong(rec, 55);
  // The export chain's input.
  ASSERT_TRUE(out->PropertyNode(kIEPropInLink)->SetValue(rec));
  ASSERT_TRUE(RunUntil([&] { return target->AsLong() == 55 && !out->ExportPending(); }));
  EXPECT_EQ(out->ExportCount(), 1);
  EXPECT_TRUE(site->Connected());
  // A point whose remote node is missing fails its import (and stays pending).
  TNodRessIEInteger* gone = Point(site, ":Missing", kIEKindImport);
  gone->RequestImport();
  ASSERT_TRUE(RunUntil([&] { return gone->ImportErrors() > 0; }));
  EXPECT_EQ(gone->ImportStatus(), kVOPNotFound);
  uint16_t number = 0;
  EXPECT_TRUE(gone->ImportPending(number));
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

// The session's owner hears the values it reads itself, never those the
// session reads for a point of the site.
TEST_F(VOPSitePoll, APointsValueGoesToThePointAndOnlyTheOwnersReadToTheOwner) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client = AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
  TNodRessIESiteVOP* site = LoggingSite(server);
  TNodRessIEInteger* in = Point(site, ":Level", kIEKindImport);
  std::vector<int32_t> heard;
  server->SetHandler({+[](void* data, TNodConnexion*, TNetSocket* session, TSocketEventRecord&, int kind) {
                        auto* vop = dynamic_cast<TSocketVOP*>(session);
                        if (kind != kVOPCnxEvent || vop == nullptr) return;
                        if (vop->Reported().SubKind == kVOPEventRepValue)
                          static_cast<std::vector<int32_t>*>(data)->push_back(
                              ValueAsLong(*vop->Reported().Value));
                      },
                      &heard});
  client->SetBoolean(true);
  in->RequestImport();
  ASSERT_TRUE(RunUntil([&] { return in->ImportValueText() == "31"; })) << in->ImportValueText();
  EXPECT_TRUE(heard.empty());
  target->SetLong(9);
  TSocketVOP* answering = Answering(server);
  ASSERT_NE(answering, nullptr);
  ASSERT_TRUE(RunUntil([&] { return answering->Ready() && answering->RequestReadValue(":Target"); }));
  ASSERT_TRUE(RunUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<int32_t>{9});
  EXPECT_EQ(in->ImportCount(), 1);
  EXPECT_EQ(in->ImportValueText(), "31");
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

// A QuorV site's appointment point, this station playing the unit: the
// proposed appointment is written to ":Appoint.Cmd", then the unit's status
// is read from there and its five appointments from ":Appoint.APT0".."4".
TEST_F(VOPSitePoll, AnAppointmentIsWrittenToTheCommandThenTheUnitsAppointmentsAreRead) {
  RegisterQuorVClasses();
  TNod* unit = root->AddChild(TNodFolder::StaticClass(), "Appoint", true);
  std::vector<TNod*> vars;
  for (const char* name : {"Cmd", "APT0", "APT1", "APT2", "APT3", "APT4"}) {
    TNod* v = unit->AddChild(TNodVarString::StaticClass(), name, true);
    v->SetFlags(uint8_t(v->RawFlags() | kNodReadable | kNodSettable));
    vars.push_back(v);
  }
  const int32_t date = UTCNow() + 3600;
  for (int i = 1; i <= 5; ++i)
    vars[size_t(i)]->SetText(FormatSecs(date + i, 8) + ";1;00;U" + std::to_string(i) + ";0611;2");
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* client =
      AddTcp("VOPOUT", kProtocolVOPNumber, kCnxModeCustomer, ListenPort(server));
  TNodRessIESiteQuorV* site = CreateQuorVSite("STATION-A", server);
  ASSERT_NE(site, nullptr);
  SetText(site, kTeleSitePropLogin, "Admin");
  SetText(site, kTeleSitePropPSW, ".");
  site->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return site->Running(); }));
  TNodRessIEQuorVAppointment* point = site->Appointment();
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(point->SetNextAppointment(date, 1, false, "0611", "AP", 0));
  client->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return !point->ExportPending() && point->ExchangeIndex() > 57; }))
      << point->ExchangeIndex();
  EXPECT_EQ(vars[0]->AsText(), FormatSecs(date, 8) + ";1;00;AP;0611;6");
  EXPECT_EQ(point->Current().Date, date);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(point->Record(1 + i).Label, "U" + std::to_string(i)) << i;
    EXPECT_EQ(point->Record(1 + i).Status, 2) << i;
  }
  client->SetBoolean(false);
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

TEST_F(VOPSitePoll, TheClockIsWrittenOnlyWhenThePeersIsAMinuteOrMoreAway) {
  TNodConnexionTCP* server = StartServer();
  TNodRessIESiteVOP* site = Site("PEER", server);
  Set(site, kTeleSitePropDateSynchroMaxWait, 1);
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  TVOPReassembler in;
  const struct {
    int64_t offset;
    bool written;
  } cases[] = {{59, false}, {-59, false}, {60, true}, {-61, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    // Due: the last check a minute and more ago.
    site->ClockSyncDone();
    clock.Advance(61000);
    TVOPMessage request;
    const std::string m = HearAnswering(peer, in);
    ASSERT_EQ(VOPParseMessage(m, request), TVOPParse::kOk);
    ASSERT_EQ(request.Kind, kVOPReadValue);
    EXPECT_EQ(request.Path, ClockPath());
    TVODRecord rec;
    MakeValueLong(rec, int32_t(UTCNow() + c.offset));
    Say(peer, VOPRepValue(request.Seq, rec));
    if (c.written) {
      const std::string write = HearAnswering(peer, in);
      ASSERT_EQ(VOPParseMessage(write, request), TVOPParse::kOk);
      EXPECT_EQ(request.Kind, kVOPWriteValue);
      EXPECT_EQ(request.Path, ClockPath());
      Say(peer, VOPStatusMessage(request.Seq, kVOPOk));
    } else {
      ASSERT_TRUE(RunUntil([&] { return !site->ClockCheckDue(); }));
      EXPECT_FALSE(site->ClockRequested());
    }
    ASSERT_TRUE(RunUntil([&] { return !site->ClockCheckDue() && !site->ClockRequested(); }));
  }
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

TEST_F(VOPSitePoll, ThePingAsksThePeersPublicationForWhatTheSiteCollects) {
  TNodConnexionTCP* server = StartServer();
  TNodRessIESiteVOP* site = Site("PEER", server);
  const struct {
    bool jrnl, line, status;
    const char* letters;
  } cases[] = {{true, true, true, "ETV"}, {false, true, false, "T"}, {false, false, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    site->SetChildBoolean(kTeleSitePropRecordJrnl, c.jrnl);
    site->SetChildBoolean(kTeleSitePropRecordLine, c.line);
    site->SetChildBoolean(kTeleSitePropRecordStatus, c.status);
    {
      TPeer peer;
      ASSERT_TRUE(peer.Connect(ListenPort(server)));
      TVOPReassembler in;
      std::string first;
      ASSERT_TRUE(RunUntil([&] {
        peer.Pump();
        in.Feed(peer.got);
        peer.got.clear();
        for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
          if (r == TVOPReceived::kMessage && first.empty()) first = in.Message();
        }
        return !first.empty();
      }));
      TVOPMessage ping;
      ASSERT_EQ(VOPParseMessage(first, ping), TVOPParse::kOk);
      ASSERT_EQ(ping.Kind, kVOPPing);
      EXPECT_EQ(ping.Options, c.letters);
    }
    ASSERT_TRUE(RunUntil([&] { return Answering(server) == nullptr; }));
  }
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

}  // namespace

namespace {

// The session's binding to the site of the station that pings it: by the
// identity of a Ping without log-in, dropped by a Ping with a log-in, made
// by the import for the site it creates, forgotten when the site goes; a
// site's log-in is never offered to a peer on another connection.
TEST_F(VOPSitePoll, APingWithoutLogInBindsTheSessionToTheSiteOfItsIdentity) {
  TNodConnexionTCP* server = StartServer();
  TNodConnexionTCP* other = AddTcp("ELSEWHERE", kProtocolVOPNumber, kCnxModeCustomer, 1);
  TNodRessIESiteVOP* site = Site("PEER", other);
  SetText(site, kTeleSitePropLogin, "peer-user");
  SetText(site, kTeleSitePropPSW, "peer-pw");
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  TVOPReassembler in;
  ASSERT_TRUE(RunUntil([&] { return Answering(server) != nullptr; }));
  TSocketVOP* session = Answering(server);
  Say(peer, VOPPing(1, " peer ", "", ""));
  TVOPMessage m;
  std::vector<std::string> pings;
  ASSERT_EQ(VOPParseMessage(Hear(peer, in, &pings), m), TVOPParse::kOk);
  EXPECT_EQ(m.Kind, kVOPPong);
  EXPECT_EQ(session->BoundSite(), site);

  // A log-in drops the binding; the import binds the session to the site
  // it makes for a new station, and the session forgets it when it goes.
  Say(peer, VOPPing(2, "PEER", "Admin:.", ""));
  ASSERT_EQ(VOPParseMessage(Hear(peer, in, &pings), m), TVOPParse::kOk);
  EXPECT_EQ(m.Status, kVOPOk);
  EXPECT_EQ(session->BoundSite(), nullptr);
  TBuffer text;
  text.SetStr("NEWCOMER\t\t2C\t0\tFalse\t\r");
  TVODRecord blob;
  MakeValueBLOB(blob, &text);
  Say(peer, VOPWriteValue(3, "VOPImport", blob));
  ASSERT_EQ(VOPParseMessage(Hear(peer, in, &pings), m), TVOPParse::kOk);
  EXPECT_EQ(m.Status, kVOPOk);
  TNodRessIESiteTeleVOPImport* made = TNodVOPImport::FindSiteByCaption("NEWCOMER");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Running());
  EXPECT_EQ(session->BoundSite(), made);
  made->DeleteLater(true);
  ASSERT_TRUE(RunUntil([&] { return session->BoundSite() == nullptr; }));

  // Bound again by a guest's Ping. The station's own Ping, refused, offers
  // no log-in of a site that belongs to another connection (anyone can
  // ping under a station's name): with none to offer, the session closes.
  Say(peer, VOPPing(4, "PEER", "", ""));
  ASSERT_EQ(VOPParseMessage(Hear(peer, in, &pings), m), TVOPParse::kOk);
  ASSERT_EQ(session->BoundSite(), site);
  auto drain = [&] {
    peer.Pump();
    in.Feed(peer.got);
    peer.got.clear();
    for (TVOPReceived r = in.Step(false); r != TVOPReceived::kNothing; r = in.Step(false)) {
      if (r == TVOPReceived::kMessage && uint8_t(in.Message()[0]) >> 4 == kVOPPing)
        pings.push_back(in.Message());
    }
  };
  ASSERT_TRUE(RunUntil([&] {
    drain();
    return !pings.empty();
  }));
  ASSERT_EQ(VOPParseMessage(pings.back(), m), TVOPParse::kOk);
  Say(peer, VOPPong(m.Seq, "PEER", kVOPNotPermiss));
  pings.clear();
  ASSERT_TRUE(RunUntil([&] {
    drain();
    return Answering(server) == nullptr;
  }));
  drain();
  for (const std::string& ping : pings) {
    ASSERT_EQ(VOPParseMessage(ping, m), TVOPParse::kOk);
    EXPECT_EQ(m.Login, "");
  }
  server->SetBoolean(false);
  ASSERT_TRUE(RunUntil([&] { return lan->CvCount() == 0; }));
}

}  // namespace
