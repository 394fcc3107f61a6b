// The interface module and its modules as the bus sees them: the poll's
// frame, the reply's entries, Config, conversions, presence and firmware.
#include <gtest/gtest.h>

#include <string>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_net_pages.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_subframe.h"
#include "fieldbus/tavel/tavel_test_bytes.h"
#include "links/core/links_registry.h"
#include "resources/ress_test_fixture.h"
#include "kernel/lib/vod.h"
#include "tree/system/memory_hard_for_tests.h"
#include "tree/system/process_node.h"
#include "tree/values/pins.h"
#include "resources/outputs/outputs_ids.h"

namespace {

using tavel_test::Bytes;

// Serves file reads from a map in memory, so the firmware tests can supply images by name. A name
// that isn't in the map fails like a missing file.
class TFilesHard : public TMemoryHard {
 public:
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    auto it = files.find(std::string(name));
    if (it == files.end() || buffer == nullptr) return false;
    // The buffer is emptied first, so a reused one holds this file alone.
    buffer->Clear();
    return buffer->AppendStr(it->second);
  }
};

// Plays the bus master against one interface: Poll builds the frame that would go out, and Reply
// feeds an answer back through the same decoding. The site pointer is raw, so a test that deletes
// the site must assign it again, and must fetch its modules and points again too.
class TavelStackTest : public ress_test::RessFixture {
 protected:
  // The module's channel points by name in channel order ("-" for none),
  // and its IOKind text.
  static std::string ChannelNames(TNodRessTAVELIO* m) {
    std::string out;
    for (size_t n = 1; n <= m->ChannelCount(); ++n) {
      // Every entry is followed by a space, so the expected texts end with one as well.
      out += m->ChannelPoint(n) ? std::string(m->ChannelPoint(n)->GetName().View()) : "-";
      out += ' ';
    }
    return out;
  }
  static std::string IOKindText(TNodRessTAVELIO* m) {
    TVODRecord rec;
    m->GetProperty(kTavelIOPropIOKind, rec);
    return std::string(ValueAsText(rec));
  }
  void SetUp() override {
    // The file store is set up before the base fixture and released after its teardown, so it is
    // there for the whole life of the tree.
    hard = THard::Create<TFilesHard>();
    RessFixture::SetUp();
    // The classes are registered before the folder and the site below are made from them.
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
    site = NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, KelBusIdentityOf(52, 0x11223344)));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use site without
    // checking it.
    ASSERT_NE(site, nullptr);
    Poll();  // the search the new identity asks
  }
  void TearDown() override {
    RessFixture::TearDown();
    hard.reset();
  }

  // The frame of the next poll.
  std::string Poll() {
    std::string request;
    // The header fills the first six bytes and the entries follow it, which is why the tests read
    // the data from offset 6.
    site->FrameHeader(request, kKelBusRead);
    site->AppendReadRequest(request);
    return request;
  }
  // A command-16 reply carrying entries [place][sub].
  void Reply(const std::string& entries, uint8_t command = kKelBusDevice16) {
    std::string frame;
    // The answer carries the same command with the answer bit set, and the site's own VID, read at
    // this moment so that replies still match after a module replacement.
    KelBusFrame(command | kKelBusAnswerBit, site->VID(), entries, frame);
    size_t position = kKelBusDataStart;
    site->DecodeAnswer(frame, frame.size(), position);
  }
  // Builds the nine-byte sub-frame by which a module announces itself. Byte 0 is the length and
  // counts itself; then come flags, type code, and version and VID with their low bytes first, so
  // VID 0x11223344 goes as 44 33 22 11. In a reply, the place number stands before it.
  static std::string Identification(uint8_t type_code, uint16_t version = 0x0100,
                                    uint8_t flags = 1) {
    return Bytes({9, flags, type_code, version & 0xFF, version >> 8, 0x44, 0x33, 0x22, 0x11});
  }
  void Config(std::string_view text) { SetText(site, kTavelIfPropConfig, text); }
  std::string ConfigText() {
    TVODRecord rec;
    site->GetProperty(kTavelIfPropConfig, rec);
    return ValueAsText(rec);
  }

  THardPtr<TFilesHard> hard;
  TNodRessKelBusFolder* bus = nullptr;
  TNodRessTAVEL507* site = nullptr;
};

TEST_F(TavelStackTest, ANewInterfaceSearchesThenPollsOnlyItself) {
  // The search happened in SetUp; the next poll is the module cycle.
  const std::string poll = Poll();
  // Six header bytes plus one entry of four: place 0, the interface itself, then a sub-frame of
  // length 3. The stack is empty, so no other place is asked.
  ASSERT_EQ(poll.size(), 10u);
  EXPECT_EQ(static_cast<uint8_t>(poll[0]), kKelBusDevice16);
  EXPECT_EQ(poll.substr(6), Bytes({0, 3, 8, 6}));

  site->ToggleSearch();
  const std::string search = Poll();
  // A search asks all ten places, each with seven bytes: the place and a six-byte identify request
  // whose VID is zero, because no module is known there yet. That makes 76 bytes in all.
  EXPECT_EQ(search.size(), 6u + 10 * 7);
  EXPECT_EQ(search.substr(6, 7), Bytes({1, 6, 13, 0, 0, 0, 0}));
  EXPECT_TRUE(site->ReplacementAllowed());
  Seconds(31);
  EXPECT_FALSE(site->ReplacementAllowed()) << "the window lasts 30 s";
}

TEST_F(TavelStackTest, SearchRepliesMakeTheStackAndConfigReadsIt) {
  site->ToggleSearch();
  Poll();
  // Type codes are decimal here but two hex digits per place in the configuration text, so code 20
  // at place 4 reads back as 14. Places 5 to 9 don't answer and stay 00.
  Reply(Bytes({1}) + Identification(4) + Bytes({2}) + Identification(5) + Bytes({3}) +
        Identification(9) + Bytes({4}) + Identification(20) + Bytes({10}) + Identification(2));
  EXPECT_EQ(ConfigText(), "04050914000000000002");
  ASSERT_NE(site->Place(1), nullptr);
  EXPECT_EQ(site->Place(1)->GetName().View(), "TAVEL01");
  EXPECT_EQ(site->Place(10)->GetName().View(), "TAVEL10");
  EXPECT_TRUE(site->Place(1)->Connected());
  // The places follow each other among the children, in place order.
  std::vector<TNod*> order;
  // Children are counted from 1, and the cast leaves out those that are not modules, such as pins.
  for (int32_t i = 1; i <= site->CountChildren(); ++i) {
    if (NodCast<TNodRessTAVEL>(site->ChildAt(i)) != nullptr) order.push_back(site->ChildAt(i));
  }
  EXPECT_EQ(order, (std::vector<TNod*>{site->Place(1), site->Place(2), site->Place(3),
                                        site->Place(4), site->Place(10)}));
  auto* io = NodCast<TNodRessTAVELIO>(site->Place(3));
  ASSERT_NE(io, nullptr);
  ASSERT_NE(io->ChannelPoint(3), nullptr);
  // Points are numbered within their own kind: channel 3 is this module's first analog output,
  // after two analog inputs.
  EXPECT_EQ(io->ChannelPoint(3)->GetName().View(), "AO1");
}

TEST_F(TavelStackTest, ConfigCreatesConvertsAndFrees) {
  struct Step {
    const char* config;
    uint8_t carrier;
    const char* expect;
  } steps[] = {
      {"0405", 0, "04050000000000000000"},
      {"04", 0, "04000000000000000000"},    // missing pairs count as 0
      {"0405", 6, "04000000000000000000"},  // one I/O place on carrier 6
      {"00060000000000000002", 0, "00060000000000000002"},
  };
  // The rows run on the same site, so each one also starts from the stack the row before it left.
  // The second row frees place 2, the third is refused a module there, and the last one empties
  // place 1.
  for (const Step& s : steps) {
    // The carrier is set first because it decides how many places the text that follows may fill.
    Set(site, kTavelIfPropMotherKind, s.carrier);
    Config(s.config);
    EXPECT_EQ(ConfigText(), s.expect) << s.config << " on carrier " << int(s.carrier);
  }
}

TEST_F(TavelStackTest, A903AnnouncedWhereA503StandsConvertsKeepingItsPoints) {
  // Type code 6 is the 503; the 903 that answers later announces itself as 25, which the
  // configuration text shows as 19 in hex.
  Config("06");
  auto* old = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(old, nullptr);
  TNodRess* ai = old->ChannelPoint(2);
  ASSERT_NE(ai, nullptr);
  TVODRecord rec;
  MakeValueDouble(rec, 1.5);
  // The offset and the enabled state are changed from what the module was created with, so finding
  // them later proves that they were carried over.
  ai->SetProperty(kTavelAIPropOffset, rec);
  ai->SetBoolean(true);
  // Outside any search window: a compatible module still converts.
  Reply(Bytes({1}) + Identification(25));
  // The place now holds a module of another class, so both the module and its point are fetched
  // again; the pointers taken before the reply must not be used.
  auto* fresh = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->ClassID(), 218);
  EXPECT_EQ(fresh->GetName().View(), "TAVEL01");
  EXPECT_EQ(ConfigText().substr(0, 2), "19");
  ASSERT_NE(fresh->ChannelPoint(2), nullptr);
  fresh->ChannelPoint(2)->GetProperty(kTavelAIPropOffset, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 1.5);
  EXPECT_TRUE(fresh->ChannelPoint(2)->AsBoolean());
  // The conversion must leave no second module behind under a variant of the name.
  EXPECT_EQ(site->ChildByName("TAVEL01_"), nullptr);

  // Another kind outside the window leaves the module and refuses its reply.
  Reply(Bytes({1}) + Identification(4));
  // Comparing the pointer shows that the module was left standing, not replaced by another of the
  // same kind.
  EXPECT_EQ(site->Place(1), fresh);
}

TEST_F(TavelStackTest, AStoredStackComesBackAndItsOlderModuleConvertsKeepingSettings) {
  Config("06000000000000000002");
  TNodRess* ai = NodCast<TNodRessTAVELIO>(site->Place(1))->ChannelPoint(2);
  TVODRecord rec;
  MakeValueDouble(rec, -2.25);
  ai->SetProperty(kTavelAIPropOffset, rec);
  // A second setting beside the offset, checked after the conversion, so that one property carried
  // over by chance is not enough.
  Set(ai, kTavelAIPropConvert, 6);
  // The stack as a structure file holds it, then read back in place of it.
  TVOD stream(4096, 4096);
  // The records must be written before the site is deleted, since the stream is then the sole copy
  // of the stack.
  ASSERT_TRUE(site->WriteRecords(stream, true));
  ASSERT_TRUE(bus->DeleteChild(site));
  // DeleteChild ended the old site, so the fixture's pointer moves to the one read back; Reply and
  // ConfigText work through it.
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(stream, "", 0, false));
  ASSERT_NE(site, nullptr);
  Pass(10);
  EXPECT_EQ(ConfigText(), "06000000000000000002");
  auto* io = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(io, nullptr);
  // The module at place 10 is not of the I/O class, so a count of 1 means that reading back gave
  // place 1 its stored module and no second one beside it.
  EXPECT_EQ(site->CountChildrenOfClass(TNodRessTAVELIO::StaticClass()), 1);
  ASSERT_NE(io->ChannelPoint(2), nullptr);
  io->ChannelPoint(2)->GetProperty(kTavelAIPropOffset, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), -2.25);

  // Its module now announces itself as a 903: converted, settings kept.
  Reply(Bytes({1}) + Identification(25));
  io = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->ClassID(), 218);
  io->ChannelPoint(2)->GetProperty(kTavelAIPropOffset, rec);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), -2.25);
  io->ChannelPoint(2)->GetProperty(kTavelAIPropConvert, rec);
  EXPECT_EQ(ValueAsLong(rec), 6);
  // Place 1 alone changes its code; the module at place 10 is left as it was.
  EXPECT_EQ(ConfigText(), "19000000000000000002");
}

TEST_F(TavelStackTest, OwnStatusGivesCarrierLightAndVoltages) {
  // The fifth number carries two things. 0x68 is 0110 1000: bits 5 to 7 give carrier 3, bit 4 is
  // clear and adds nothing, and bit 3 is the light. The voltages come in tenths, so 120 is 12.0 V
  // and 50 is 5.0 V.
  Reply(Bytes({0, 6, 0, 1, 0x68, 120, 50}));
  EXPECT_EQ(site->MotherKind(), 3);
  EXPECT_TRUE(site->Light());
  EXPECT_DOUBLE_EQ(site->Power15v(), 12.0);
  EXPECT_DOUBLE_EQ(site->Power5v(), 5.0);
  EXPECT_EQ(TavelCarrierPlaces(site->MotherKind()), 4);
  // 0x30: bits 5-7 give 1, bit 4 adds 8: carrier 9, which no table knows.
  // Taken for carrier 8 (three places) it would free places 4 to 9.
  Reply(Bytes({0, 6, 0, 1, 0x30, 120, 50}));
  EXPECT_EQ(site->MotherKind(), 9);
  EXPECT_FALSE(site->CarrierKnown());
  Config("04040404040404040400");
  // Nine modules stay although the carrier is unknown: places are freed only on the word of a
  // carrier whose size is known.
  EXPECT_EQ(ConfigText(), "04040404040404040400");
  Set(site, kTavelIfPropMotherKind, 8);
  // Setting a known carrier trims the stack at once, without the configuration being written
  // again. Carrier 8 has three places for I/O modules, so places 4 to 9 are freed.
  EXPECT_EQ(ConfigText(), "04040400000000000000");
}

// A TAVEL517 replacing the 507 on its site (the modules grid's Replace):
// the site keeps its stack and takes the new model's pins (no light pin;
// a power pin on a carrier that has one).
TEST_F(TavelStackTest, AnotherModelTakingOverTheSiteGetsItsPins) {
  Reply(Bytes({0, 6, 0, 1, 0x68, 120, 50}));  // carrier 3
  Set(site, kTavelIfPropMotherKind, 5);
  Config("04050000000000000000");
  ASSERT_NE(site->PropertyNode(kTavelIfPropLight), nullptr);
  // The 507 has no power pin even on carrier 5, so the pin found after the replacement must come
  // from the new model.
  ASSERT_EQ(site->PropertyNode(kTavelIfPropPower), nullptr);
  // The replacing module first appears on the bus as a site of its own, with its own VID. The
  // replacement gives that VID and model to the old site.
  TNodRessKelBusSite* module = KelBusSiteFactory(*bus, KelBusIdentityOf(53, 0x55667788));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(KelBusReplaceModule(*bus, site, KelBusVIDText(0x55667788)), 0u);
  EXPECT_EQ(site->VID(), 0x55667788u);
  EXPECT_EQ(site->Model(), 9);
  // The newcomer's own site is marked for deletion and not destroyed on the spot, which is why its
  // pointer can still be read here.
  EXPECT_TRUE(module->DeletePending());
  EXPECT_EQ(site->PropertyNode(kTavelIfPropLight), nullptr);
  EXPECT_NE(site->PropertyNode(kTavelIfPropPower), nullptr);
  EXPECT_EQ(ConfigText().substr(0, 4), "0405") << "the stack stays";
}

TEST_F(TavelStackTest, AFullFrameStopsAtTheModuleThatDoesNotFitAndStartsWithItNext) {
  Config("03030303030303030300");  // nine 505s: 37-byte requests
  std::vector<int> first, second;
  auto places = [](const std::string& frame) {
    std::vector<int> out;
    // Entries start at offset 10, after the six header bytes and the interface's own four-byte
    // entry. Each is a place byte and a sub-frame whose first byte is its length, so the step is 1
    // plus that length: 7 for an identify request.
    for (size_t at = 10; at < frame.size(); at += 1 + static_cast<uint8_t>(frame[at + 1])) {
      out.push_back(frame[at]);
    }
    return out;
  };
  Poll();  // after a search the cycle starts at place 10
  // Every module first identifies (6 bytes): they all fit.
  EXPECT_EQ(places(Poll()).size(), 9u);
  // Once all nine have identified, each asks for its full 37-byte request, and they no longer fit
  // in one frame together.
  Reply([] {
    std::string all;
    for (int p = 1; p <= 9; ++p) all += Bytes({p}) + Identification(3);
    return all;
  }());
  first = places(Poll());
  second = places(Poll());
  ASSERT_FALSE(first.empty());
  EXPECT_LT(first.size(), 9u);
  // The module left out opens the next frame, so none is skipped and none is asked twice. The
  // second frame reaching place 9 shows that two frames cover the stack.
  EXPECT_EQ(second.front(), first.back() + 1);
  EXPECT_EQ(second.back(), 9);
}

TEST_F(TavelStackTest, ChannelLayoutsIOKindAndPointNames) {
  Config("0F10095000000000000000");  // 519, 520, 511 (0x50 names no class)
  auto* fp = NodCast<TNodRessTAVELIO>(site->Place(1));
  auto* mixed = NodCast<TNodRessTAVELIO>(site->Place(2));
  auto* analog = NodCast<TNodRessTAVELIO>(site->Place(3));
  ASSERT_TRUE(fp && mixed && analog);
  // 0xEA is 234, the pilot wire's direct command, so each of the six channels starts with that
  // point.
  EXPECT_EQ(IOKindText(fp), "[000000EA]|[000000EA]|[000000EA]|[000000EA]|[000000EA]|[000000EA]|");
  EXPECT_EQ(ChannelNames(mixed), "DI1 DI2 DI3 DO1 DO2 ");
  EXPECT_EQ(ChannelNames(analog), "AI1 AI2 AO1 AO2 ");
  // Fewer fields than channels empty the rest; a field that is no class id
  // in brackets counts as 0.
  SetText(mixed, kTavelIOPropIOKind, "[000000E1]|E1|");
  EXPECT_EQ(ChannelNames(mixed), "DI1 - - - - ");
  EXPECT_EQ(IOKindText(mixed), "[000000E1]|[00000000]|[00000000]|[00000000]|[00000000]|");

  // A three-point command on a 520's channel 4 keeps channel 5 for itself.
  mixed->ChooseChannel(4, kClassIdTavelSVA);
  mixed->ChooseChannel(5, kClassIdTavelDO);
  // The second choice has no effect: the channel neither gets a point nor remembers the class
  // asked for.
  EXPECT_EQ(mixed->ChannelPoint(5), nullptr);
  EXPECT_EQ(mixed->Channel(5).Chosen, 0);
}

TEST_F(TavelStackTest, ThreePointCommandOnAPairOfOutputs) {
  Config("05");
  auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
  // A module that hasn't identified builds an identify request, so its type code is fed in first
  // to get the data request checked below.
  ASSERT_TRUE(m->DecodeReply(Identification(5)));
  m->ChooseChannel(1, kClassIdTavelSVA);
  m->ChooseChannel(2, kClassIdTavelDO);  // ignored: channel 2 is the valve's
  auto* sva = NodCast<TNodRessTavel_SVA>(m->ChannelPoint(1));
  ASSERT_NE(sva, nullptr);
  EXPECT_EQ(sva->GetName().View(), "SV1");
  EXPECT_EQ(m->ChannelPoint(2), nullptr);
  sva->SetBoolean(true);
  Pass(100);
  sva->SetCommand(30);
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // Two bytes of length and command, then three for each of the four channels: a command byte and
  // a 16-bit time, low byte first.
  ASSERT_EQ(sub.size(), 14u);
  // 0x012C is 300. Bit 0 of the command byte marks a new movement, so the repeat below has 0x08
  // and a zero time; otherwise the module would start the stroke again at each poll.
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x09, 0x2C, 0x01, 0x04, 0, 0})) << "opening by +30: 300 once";
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x08, 0, 0, 0x04, 0, 0}));
  // The module's echo of the second channel shows the valve closing.
  ASSERT_TRUE(m->DecodeReply(Bytes({7, 0, 5, 0, 1, 0, 0})));
  EXPECT_TRUE(sva->CloseOut());
  EXPECT_FALSE(sva->OpenOut());
}

// IOKind written with a three-point command: the next channel is the
// valve's closing output whatever the text names for it, as on the page.
TEST_F(TavelStackTest, IOKindKeepsTheChannelAfterAThreePointCommandForTheValve) {
  Config("0510");  // a 502 and a 520
  auto* outputs = NodCast<TNodRessTAVELIO>(site->Place(1));
  auto* mixed = NodCast<TNodRessTAVELIO>(site->Place(2));
  ASSERT_TRUE(outputs != nullptr && mixed != nullptr);
  // The rows follow one another on the same modules, so each write must also undo what the one
  // before it left, as the return to plain outputs shows. The codes E8 and E6 are both three-point
  // commands; E6 is 230, the regulated one.
  struct Case {
    TNodRessTAVELIO* module;
    const char* written;
    const char* points;
    const char* read;
  } cases[] = {
      {outputs, "[000000E8]|[000000E2]|[000000E2]|[000000E2]|", "SV1 - DO3 DO4 ",
       "[000000E8]|[00000000]|[000000E2]|[000000E2]|"},
      {outputs, "[000000E2]|[000000E2]|[000000E6]|[000000E5]|", "DO1 DO2 SV3 - ",
       "[000000E2]|[000000E2]|[000000E6]|[00000000]|"},
      // A valve named for the closing channel too: that channel stays the
      // first valve's.
      {outputs, "[000000E8]|[000000E8]|[000000E8]|[000000E8]|", "SV1 - SV3 - ",
       "[000000E8]|[00000000]|[000000E8]|[00000000]|"},
      // Back to plain outputs: the closing channel gets its point again.
      {outputs, "[000000E2]|[000000E2]|[000000E2]|[000000E2]|", "DO1 DO2 DO3 DO4 ",
       "[000000E2]|[000000E2]|[000000E2]|[000000E2]|"},
      {mixed, "[000000E1]|[000000E1]|[0000015E]|[000000E6]|[000000E5]|", "DI1 DI2 DI3 SV1 - ",
       "[000000E1]|[000000E1]|[0000015E]|[000000E6]|[00000000]|"},
  };
  for (const Case& c : cases) {
    SetText(c.module, kTavelIOPropIOKind, c.written);
    EXPECT_EQ(ChannelNames(c.module), c.points) << c.written;
    EXPECT_EQ(IOKindText(c.module), c.read) << c.written;
  }
  EXPECT_EQ(mixed->ChildByName("DO2"), nullptr) << "no point left behind on the closing channel";
  EXPECT_EQ(mixed->Channel(5).Chosen, 0);

  // A stored configuration as written before: IOKind names a point after
  // the valve and that point is in the file. It comes back with the closing
  // channel free and without the point, which would drive nothing.
  SetText(outputs, kTavelIOPropIOKind, "[000000E8]|[000000E2]|[000000E2]|[000000E2]|");
  // Puts the stray point back by hand, because the current code no longer leaves one on the
  // closing channel.
  ASSERT_NE(folder->GetOrCreateChild(TNodRessTavelDO::StaticClass(), outputs, "DO2"), nullptr);
  TVOD stream(16384, 16384);
  ASSERT_TRUE(site->WriteRecords(stream, true));
  std::string bytes(stream.View());
  const std::string now = "[000000E8]|[00000000]|";
  const size_t at = bytes.find(now);
  ASSERT_NE(at, std::string::npos);
  // Both texts have the same length, so the patch shifts nothing else in the stored records.
  bytes.replace(at, now.size(), "[000000E8]|[000000E2]|");
  ASSERT_TRUE(bus->DeleteChild(site));
  TVOD older(16384, 16384);
  ASSERT_TRUE(older.AppendStr(bytes));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(older, "", 0, false));
  ASSERT_NE(site, nullptr);
  // The old modules went with the deleted site. This pointer is fetched again; mixed isn't, and
  // must not be used from here on.
  outputs = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(outputs, nullptr);
  EXPECT_EQ(ChannelNames(outputs), "SV1 - DO3 DO4 ");
  EXPECT_EQ(outputs->ChildByName("DO2"), nullptr);
}

TEST_F(TavelStackTest, A511OfAnOlderTreeKeepsItsOutputsUnderTheirNewNames) {
  Config("09");
  auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
  TNodRess* ao3 = m->ChannelPoint(3);
  ASSERT_NE(ao3, nullptr);
  // A setting that marks this output, so the point found later under the new name is known to be
  // the stored one and not one freshly made.
  Set(ao3, kTavelAOPropConvert, 1);
  // As an older tree names it, stored and read back.
  ASSERT_TRUE(ao3->Rename("AO3"));
  TVOD stream(4096, 4096);
  ASSERT_TRUE(site->WriteRecords(stream, true));
  ASSERT_TRUE(bus->DeleteChild(site));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(stream, "", 0, false));
  ASSERT_NE(site, nullptr);
  m = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(m, nullptr);
  TNodRess* ao1 = m->ChannelPoint(3);
  // Channel 3 is asked by number and not by name, because the name is what should have changed
  // from AO3 to AO1.
  ASSERT_NE(ao1, nullptr);
  EXPECT_EQ(ao1->GetName().View(), "AO1");
  EXPECT_EQ(m->ChildByName("AO3"), nullptr);
  TVODRecord rec;
  ao1->GetProperty(kTavelAOPropConvert, rec);
  EXPECT_EQ(ValueAsLong(rec), 1);
}

TEST_F(TavelStackTest, IntrusionAlarmOnADigitalInput) {
  Config("04");
  auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_TRUE(m->DecodeReply(Identification(4)));
  m->ChooseChannel(2, kClassIdTavelAlarm);
  auto* alarm = NodCast<TNodRessTavelAlarm>(m->ChannelPoint(2));
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->GetName().View(), "DI2");
  EXPECT_EQ(alarm->InLink(), nullptr) << "the module gives the detection input";
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // A digital input takes five bytes in the request, so channel 2 starts at 2 + 5 = 7. Its first
  // byte is the state and the next two are the integration time, low byte first.
  EXPECT_EQ(sub.substr(7, 5), Bytes({0x00, 100, 0, 0, 0})) << "stopped; Integration 100 ms";
  // The reply has three leading bytes and five per channel, 23 in all, which puts channel 2 at
  // offset 8.
  std::string reply(23, '\0');
  reply[0] = 23;
  reply[2] = 4;
  reply[8] = 0x03;  // channel 2: contact and fault
  ASSERT_TRUE(m->DecodeReply(reply));
  EXPECT_TRUE(alarm->DetectionInput());
  EXPECT_TRUE(alarm->Fault());
}

TEST_F(TavelStackTest, PilotWireOrdersEchoesAndFault) {
  Config("0F");
  auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_TRUE(m->DecodeReply(Identification(15)));
  m->ChooseChannel(1, kClassIdTavelFP);
  auto* fp = NodCast<TNodRessTavelFP>(m->ChannelPoint(1));
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fp->GetName().View(), "FP1");
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  ASSERT_EQ(sub.size(), 8u);
  // Bit 7 marks the default order. It goes out in the first request alone; the next one carries
  // the current order without it.
  EXPECT_EQ(static_cast<uint8_t>(sub[2]), 0x80 | fp->DefValue()) << "the default order once";
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(static_cast<uint8_t>(sub[2]), fp->Mode());
  std::string reply(9, '\0');
  reply[0] = 9;
  reply[2] = 15;
  // An echo one step away from the order sent, kept to three bits, so it differs from the order
  // whatever that is.
  reply[3] = static_cast<char>((fp->Mode() + 1) & 7);
  // Six wrong echoes in a row are tolerated and the seventh raises the fault, so a late echo after
  // a change of order isn't reported.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(m->DecodeReply(reply));
  EXPECT_FALSE(fp->Fault());
  m->DecodeReply(reply);
  EXPECT_TRUE(fp->Fault());
  reply[3] = static_cast<char>(fp->Mode());
  m->DecodeReply(reply);
  EXPECT_FALSE(fp->Fault()) << "a matching echo clears the fault";
}

TEST_F(TavelStackTest, PresenceIdentifyAndTypeCodeZero) {
  Config("04");
  TNodRessTAVEL* m = site->Place(1);
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // Nothing is known of the module yet, so the identify request has a zero VID; after a first
  // identification it repeats the VID learnt then.
  EXPECT_EQ(sub, Bytes({6, 13, 0, 0, 0, 0}));
  EXPECT_TRUE(m->DecodeReply(Identification(4)));
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.size(), 22u);
  EXPECT_EQ(sub[1], 8);
  // A reply with type code 0: not Connected at the next cycle, then the
  // identify request with the VID it knows.
  EXPECT_FALSE(m->DecodeReply(Bytes({3, 0, 0})));
  // The refused reply doesn't disconnect the module by itself; time must pass for the next cycle
  // to do it.
  Pass(100);
  EXPECT_FALSE(m->Connected());
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub, Bytes({6, 13, 0x44, 0x33, 0x22, 0x11}));
  // A data reply of the wrong length is refused and keeps nothing alive.
  EXPECT_TRUE(m->DecodeReply(Identification(4)));
  // Byte 0 agrees with the actual size, 22, but a data reply of this type is 23 bytes long, so the
  // length for the type code is what counts.
  EXPECT_FALSE(m->DecodeReply(std::string(22, '\0').replace(0, 3, Bytes({22, 0, 4}))));
  // More than 20 seconds pass without an accepted reply. The refused one must not have restarted
  // the count that began at the identification.
  Seconds(21);
  EXPECT_FALSE(m->Connected());
}

TEST_F(TavelStackTest, CheckSumOnRequestsAndRepliesAndNothingForAnEmptyRequest) {
  Config("04000014");
  TNodRessTAVEL* di = site->Place(1);
  // The module's own flags turn the check sum on, so it is used after the identification and not
  // before.
  ASSERT_TRUE(di->DecodeReply(Identification(4, 0x0300, 1 | kTavelFlagUsesCheckSum)));
  std::string sub;
  ASSERT_TRUE(di->BuildRequest(sub, 100));
  ASSERT_EQ(sub.size(), 24u);
  EXPECT_EQ(sub[0], 24);
  std::string request = sub.substr(0, 22);
  // The sum covers the 22-byte request as it was before the sum was added, with 22 in byte 0,
  // while the frame sent says 24. The test therefore restores the shorter length before computing.
  request[0] = 22;
  const uint16_t sent = TavelCheckSum(request);
  EXPECT_EQ(static_cast<uint8_t>(sub[22]), sent & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(sub[23]), sent >> 8);
  // A reply checks over itself with its full length in byte 0.
  std::string reply(25, '\0');
  reply[0] = 25;
  reply[2] = 4;
  // Replies count differently from requests: byte 0 already holds 25, the sum's two bytes
  // included, when the first 23 bytes are summed.
  const uint16_t crc = TavelCheckSum(std::string_view(reply).substr(0, 23));
  reply[23] = static_cast<char>(crc & 0xFF);
  reply[24] = static_cast<char>(crc >> 8);
  EXPECT_TRUE(di->DecodeReply(reply));
  // One flipped bit is enough for the same reply to be refused.
  reply[5] ^= 0x40;
  EXPECT_FALSE(di->DecodeReply(reply));

  // An M-Bus module sends its port's sub-frame, the line settings first,
  // check sum included; without its port it has no request of its own:
  // with the check sum on it still sends nothing, never [2][0].
  TNodRessTAVEL* mbus = site->Place(4);
  ASSERT_NE(mbus, nullptr);
  ASSERT_TRUE(mbus->DecodeReply(Identification(20, 0x0300, 1 | kTavelFlagUsesCheckSum)));
  ASSERT_TRUE(mbus->BuildRequest(sub, 100));
  ASSERT_EQ(sub.size(), 8u);  // with the battery-backup byte, then the check sum
  // The explicit size is needed because the expected bytes end with a zero, where a plain literal
  // would stop.
  EXPECT_EQ(sub.substr(0, 6), std::string("\x08\x08\x05\x04\x05\x00", 6));
  TNod* port = mbus->ChildByName("COM1");
  ASSERT_NE(port, nullptr);
  mbus->DeleteChild(port);
  EXPECT_FALSE(mbus->BuildRequest(sub, 100));
  EXPECT_TRUE(sub.empty());
}

TEST_F(TavelStackTest, ModuleFirmwareInBlocksWithVerdictsAndWithdrawal) {
  Config("09");
  TNodRessTAVEL* m = site->Place(1);
  ASSERT_TRUE(m->DecodeReply(Identification(9, 0x0500)));
  ASSERT_TRUE(m->UpdateAllowed());
  // The image starts with the model's own layout text, which is what gets compared with the
  // module; the other file names a different one. The total of 125 bytes gives two full blocks and
  // a short last one.
  std::string image = "TAVEL2AI2AO  ";
  image.resize(125, 'f');
  hard->files["fw511.Z9APP"] = image;
  hard->files["other.Z9APP"] = "TAVEL4AI     xxxx";
  SetText(m, kTavelPropFileUpd, "fw511.Z9APP");
  // The request only arms the update. The next BuildRequest reads the file and still returns the
  // normal poll, so blocks start one call later.
  m->RequestUpdate(true);
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(sub[1], 8) << "the file is read; its first block goes next";
  std::vector<int> counters, sizes;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(m->BuildRequest(sub, 200));
    ASSERT_EQ(static_cast<uint8_t>(sub[1]), 0x88);
    counters.push_back(sub[2]);
    // Three bytes come before the block's data: the length, the command 0x88 and the counter. So
    // 125 bytes go out as 60, 60 and 5.
    sizes.push_back(sub[0] - 3);
  }
  EXPECT_EQ(counters, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sizes, (std::vector<int>{60, 60, 5}));
  EXPECT_EQ(m->FirmwareState(), 5);
  // The module's verdict is kept when decoded, and the result is set by the following
  // BuildRequest, which also brings the state back to 0.
  EXPECT_TRUE(m->DecodeReply(Bytes({4, 2, 9, 2})));
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(m->FirmwareResult(), kTavelFwOk);
  EXPECT_EQ(m->FirmwareState(), 0);
  EXPECT_NE(m->ValueText().find("chargement Ok"), std::string::npos) << m->ValueText();

  // A block the frame could not take is built again, same counter.
  m->RequestUpdate(true);
  ASSERT_TRUE(m->BuildRequest(sub, 200));  // loads
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  const std::string refused = sub;
  // Tells the module that the frame had no room for its last request. Without this the counter
  // would advance and the image would lose a block.
  m->SetRequestPlaced(false);
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(sub, refused);
  m->SetRequestPlaced(true);
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(sub[2], 1);
  // Ends this second transfer before the next case: the request is withdrawn, one build lets the
  // module notice, and the result is acknowledged.
  m->RequestUpdate(false);
  m->BuildRequest(sub, 200);
  m->FirmwareResultSeen();

  // Another model's file: "Mauvais format", nothing sent.
  SetText(m, kTavelPropFileUpd, "other.Z9APP");
  m->RequestUpdate(true);
  // The format is checked when the file is read, so the refusal already shows in this first build
  // and the module just gets its normal poll.
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(sub[1], 8);
  EXPECT_EQ(m->FirmwareResult(), kTavelFwBadFormat);

  // Withdrawn half-way: result 3 and no further block.
  SetText(m, kTavelPropFileUpd, "fw511.Z9APP");
  m->RequestUpdate(true);
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(static_cast<uint8_t>(sub[1]), 0x88);
  m->RequestUpdate(false);
  // The withdrawal takes effect when the next request is built, so the result is read after this
  // call.
  ASSERT_TRUE(m->BuildRequest(sub, 200));
  EXPECT_EQ(sub[1], 8) << "the normal poll, no block";
  EXPECT_EQ(m->FirmwareResult(), kTavelFwInterrupted);

  // A path is never taken for a flash-store file.
  SetText(m, kTavelPropFileUpd, "../fw511.Z9APP");
  // The file named exists in the store without the leading dots, so the refusal comes from the
  // path and not from a missing image.
  m->RequestUpdate(true);
  m->BuildRequest(sub, 200);
  EXPECT_EQ(m->FirmwareResult(), kTavelFwFileAccess);
}

TEST_F(TavelStackTest, InterfaceFirmwareByHexLines) {
  Reply(Bytes({0, 6, 0, 1, 0x00, 120, 50}));
  // Builds one Intel HEX data line of 16 bytes at the given address, high byte first. The last
  // byte makes the whole line add up to 0 modulo 256: at address 0x10 the bytes add up to 1696, or
  // 0x6A0, so it is 0x60. The outer mask turns 0x100 into 0 when the sum is already a multiple of
  // 256.
  auto record = [](int address) {
    std::string bytes = Bytes({16, address >> 8, address & 0xFF, 0});
    bytes += std::string(16, 'h');
    unsigned sum = 0;
    for (char c : bytes) sum += static_cast<uint8_t>(c);
    bytes.push_back(static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF));
    std::string line = ":";
    for (char c : bytes) {
      // Two hex digits and the terminating zero that snprintf writes.
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", static_cast<uint8_t>(c));
      line += pair;
    }
    return line + "\r\n";
  };
  std::string file = ":TAVEL507.HEX|22\r\n";
  for (int i = 0; i < 8; ++i) file += record(i * 16);
  hard->files["if.HEX"] = file;
  // The header says 00 here where the other file says 22, and the update ends as up to date
  // without sending a line.
  hard->files["same.HEX"] = ":TAVEL507.HEX|00\r\n" + record(0);
  // The last record, at address 0x70, adds up to 1792, so its check sum is 00 already and writing
  // 00 over it would change nothing. Cutting five characters takes a data digit too and leaves the
  // line one digit short.
  hard->files["bad.HEX"] = file.substr(0, file.size() - 5) + "00\r\n";

  auto run = [&](const char* name) {
    SetText(site, kTavelIfPropFileUpd, name);
    site->RequestUpdate(true);
    std::string sent;
    // Thirty polls are ample for eight lines, and the limit keeps a transfer that never finishes
    // from hanging the test.
    for (int i = 0; i < 30 && site->UpdateRequested(); ++i) {
      const std::string frame = Poll();
      // Only frames of this command carry file lines; ordinary polls in between are skipped. Each
      // line is acknowledged so that the next one may follow.
      if (!frame.empty() && static_cast<uint8_t>(frame[0]) == kKelBusDevice31) {
        sent += frame.substr(6);
        Reply(Bytes({1}), kKelBusDevice31);
      }
    }
    return sent;
  };
  EXPECT_EQ(run("bad.HEX"), "") << "a damaged file is refused before any line goes out";
  EXPECT_EQ(site->FirmwareResult(), kTavelFwBadFormat);
  EXPECT_EQ(run("same.HEX"), "");
  EXPECT_EQ(site->FirmwareResult(), kTavelFwUpToDate);
  EXPECT_NE(site->ValueText().find("TAVEL507 \xE0 jour"), std::string::npos) << site->ValueText();
  std::string expected;
  for (int i = 0; i < 8; ++i) {
    std::string line = record(i * 16);
    // The header line is not sent, and each record goes out ending in a line feed alone, without
    // the carriage return it has in the file.
    expected += line.substr(0, line.size() - 2) + "\n";
  }
  EXPECT_EQ(run("if.HEX"), expected);
  EXPECT_EQ(site->FirmwareResult(), kTavelFwOk);
}

}  // namespace

namespace {

// Adds to the stack fixture what the regulated points need: a module ready to exchange data, and
// writing to pins by property index.
class TavelRegulatedPointsTest : public TavelStackTest {
 protected:
  // The module at place 1, of that type code, identified.
  TNodRessTAVELIO* Module(const char* config, uint8_t code) {
    Config(config);
    auto* m = NodCast<TNodRessTAVELIO>(site->Place(1));
    // The helper returns a value, where gtest's ASSERT macros can't be used, so it checks for null
    // itself before decoding.
    EXPECT_NE(m, nullptr);
    if (m != nullptr) EXPECT_TRUE(m->DecodeReply(Identification(code)));
    return m;
  }
  static void SetPin(TNod* owner, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    // A missing pin ends this helper but not the test that called it; the check keeps the next
    // line from going through a null pointer.
    ASSERT_NE(owner->PropertyNode(index), nullptr) << index;
    owner->PropertyNode(index)->SetValue(rec);
  }
};

TEST_F(TavelRegulatedPointsTest, TheRegulatedValveDrivesItsPairAndReadsBothEchoes) {
  TNodRessTAVELIO* m = Module("05", 5);
  m->ChooseChannel(1, kClassIdTavelPIDSVA);
  // Ignored, because the closing output belongs to the valve; the checks on channel 2 below show
  // it.
  m->ChooseChannel(2, kClassIdTavelDO);  // the valve's second output
  auto* valve = NodCast<TNodRessTavelPID_SVA>(m->ChannelPoint(1));
  ASSERT_NE(valve, nullptr);
  EXPECT_EQ(valve->GetName().View(), "SV1");
  EXPECT_EQ(m->ChannelPoint(2), nullptr);
  EXPECT_EQ(m->Channel(2).Chosen, 0);
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x04, 0, 0, 0x04, 0, 0})) << "nothing moves while stopped";
  valve->SetBoolean(true);
  Pass(100);
  // The new valve's full closing stroke goes out on the closing channel.
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(static_cast<uint8_t>(sub[2]), 0x04);
  // Channel 2's bytes start at offset 5, after the two leading bytes and channel 1's three. Bit 0
  // set in 0x09 means a new movement, this time on the closing side.
  EXPECT_EQ(static_cast<uint8_t>(sub[5]), 0x09);
  valve->SetCommand(30);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x09, 0x2C, 0x01, 0x04, 0, 0})) << "opening by +30: 300 once";
  EXPECT_EQ(valve->Movement(), 30);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x08, 0, 0, 0x04, 0, 0}));
  valve->SetCommand(-200000);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // A negative command closes, so the time moves to the second channel. 200000 would ask for far
  // more than the limit, and 60000 is 0xEA60, sent as 60 EA.
  EXPECT_EQ(sub.substr(2, 6), Bytes({0x04, 0, 0, 0x09, 0x60, 0xEA})) << "kept to 60000 ms";
  // The echoes: first channel Open, second Close.
  ASSERT_TRUE(m->DecodeReply(Bytes({7, 0, 5, 1, 0, 0, 0})));
  EXPECT_TRUE(valve->OpenOut());
  EXPECT_FALSE(valve->CloseOut());
  ASSERT_TRUE(m->DecodeReply(Bytes({7, 0, 5, 0, 1, 0, 0})));
  EXPECT_FALSE(valve->OpenOut());
  EXPECT_TRUE(valve->CloseOut());
}

TEST_F(TavelRegulatedPointsTest, TheRegulatedOutputSendsItsSafetyValueOnceThenTheRegulation) {
  TNodRessTAVELIO* m = Module("09", 9);
  m->ChooseChannel(3, kClassIdTavelAVA);
  auto* av = NodCast<TNodRessTavelAVA>(m->ChannelPoint(3));
  ASSERT_NE(av, nullptr);
  EXPECT_EQ(av->GetName().View(), "AV1");
  EXPECT_FALSE(av->AsBoolean()) << "made disabled";
  std::string sub;
  // Uses up the safety value that creation leaves pending, so the next one can be pinned on the
  // change of DefAO below.
  ASSERT_TRUE(m->BuildRequest(sub, 100));  // the safety value of creation
  Set(av, kTavelAVAPropConvert, 1);
  Set(av, kAvPropDefAO, 40);
  ASSERT_TRUE(av->SafetyPending());
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // Forced closed (not regulating): 0x40; the safety value 40 % as 8000 µA.
  EXPECT_EQ(sub.substr(8, 5), Bytes({0xC1, 0x40, 0x1F, 0, 0}));
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(8, 5), Bytes({0x41, 0, 0, 0, 0})) << "once; then the output, 0 %";
  Set(av, kAvPropDefAO, 40);
  EXPECT_FALSE(av->SafetyPending()) << "the same value is no change";
  av->SetBoolean(true);
  Set(av, kPidPropManual, kPidForcedOpen);
  // The forced position reaches the output when the regulation runs, so time must pass before it
  // is read. The 100 % then goes out as 0x4E20, which is 20000.
  Seconds(2);
  ASSERT_DOUBLE_EQ(av->Output(), 100);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(sub.substr(8, 5), Bytes({0x41, 0x20, 0x4E, 0, 0})) << "100 % as 20000 µA";
  Set(av, kTavelAVAPropConvert, 0);
  Set(av, kPidPropManual, kPidAutomatic);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(static_cast<uint8_t>(sub[8]), 0x00) << "regulating, in volts";
  // The module reports the signal it drives.
  std::string reply(15, '\0');
  reply[0] = 15;
  reply[2] = 9;
  ASSERT_TRUE(m->DecodeReply(reply));
  EXPECT_FALSE(av->Fault());
  // Byte 13 is channel 3's status. It reports signal 1 while Convert is 0, and that disagreement
  // is the fault.
  reply[13] = 0x01;
  ASSERT_TRUE(m->DecodeReply(reply));
  EXPECT_TRUE(av->Fault()) << "the module drives another signal";
}

TEST_F(TavelRegulatedPointsTest, AnOlderTreesRegulatedOutputComesBackUnderItsNewName) {
  TNodRessTAVELIO* m = Module("09", 9);
  m->ChooseChannel(4, kClassIdTavelAVA);
  TNodRess* av = m->ChannelPoint(4);
  ASSERT_NE(av, nullptr);
  EXPECT_EQ(av->GetName().View(), "AV2");
  // Two settings away from their starting values, one of this class and one of its base, show that
  // both levels are stored and read back.
  Set(av, kTavelAVAPropConvert, 1);
  Set(av, kAvPropDefAO, 25);
  ASSERT_TRUE(av->Rename("AV4"));  // as an older tree names it
  TVOD stream(8192, 8192);
  ASSERT_TRUE(site->WriteRecords(stream, true));
  ASSERT_TRUE(bus->DeleteChild(site));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(stream, "", 0, false));
  ASSERT_NE(site, nullptr);
  m = NodCast<TNodRessTAVELIO>(site->Place(1));
  ASSERT_NE(m, nullptr);
  auto* back = NodCast<TNodRessTavelAVA>(m->ChannelPoint(4));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetName().View(), "AV2");
  // The channel's choice must come back with the point, or the module would treat the channel as
  // holding its ordinary output.
  EXPECT_EQ(m->Channel(4).Chosen, kClassIdTavelAVA);
  EXPECT_EQ(back->Convert(), 1);
  EXPECT_EQ(back->DefAO(), 25);
}

TEST_F(TavelRegulatedPointsTest, TheRegulatedValveAndTheDirectPilotWireComeBackWithTheirSettings) {
  Config("050F");
  auto* valves = NodCast<TNodRessTAVELIO>(site->Place(1));
  auto* wires = NodCast<TNodRessTAVELIO>(site->Place(2));
  ASSERT_TRUE(valves != nullptr && wires != nullptr);
  ASSERT_NE(valves->ChannelPoint(4), nullptr) << "a DO stands on channel 4";
  valves->ChooseChannel(3, kClassIdTavelPIDSVA);
  // Choosing the valve on channel 3 removes a point that stood on channel 4, not just one chosen
  // later.
  EXPECT_EQ(valves->ChannelPoint(4), nullptr) << "the valve's closing output now";
  wires->ChooseChannel(6, kClassIdTavelFPDirect);
  Set(valves->ChannelPoint(3), kPidPropRangeDelay, 90);
  Set(wires->ChannelPoint(6), kFpPropSix, 1);
  Set(wires->ChannelPoint(6), kFpPropDefValue, 4);
  // A larger stream than in the single-module tests, as two modules with all their points are
  // stored.
  TVOD stream(16384, 16384);
  ASSERT_TRUE(site->WriteRecords(stream, true));
  ASSERT_TRUE(bus->DeleteChild(site));
  site = NodCast<TNodRessTAVEL507>(bus->InsertFromStream(stream, "", 0, false));
  ASSERT_NE(site, nullptr);
  valves = NodCast<TNodRessTAVELIO>(site->Place(1));
  wires = NodCast<TNodRessTAVELIO>(site->Place(2));
  ASSERT_TRUE(valves != nullptr && wires != nullptr);
  auto* valve = NodCast<TNodRessTavelPID_SVA>(valves->ChannelPoint(3));
  auto* fp = NodCast<TNodRessTavelFPDirect>(wires->ChannelPoint(6));
  ASSERT_NE(valve, nullptr);
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(valve->GetName().View(), "SV3");
  EXPECT_EQ(valve->RangeDelay(), 90);
  EXPECT_EQ(valves->Channel(4).Chosen, 0) << "channel 4 stays the valve's";
  EXPECT_EQ(fp->GetName().View(), "FP6");
  EXPECT_TRUE(fp->Six());
  EXPECT_EQ(fp->DefValue(), 4);
  // Reading back must not add the pins of the ordinary pilot wire, which this point leaves out,
  // while its own input must be there.
  EXPECT_EQ(fp->PropertyNode(kFpPropRun), nullptr) << "still without the automatic inputs";
  ASSERT_NE(fp->PropertyNode(kTavelFPDirectPropInLink), nullptr);
}

TEST_F(TavelRegulatedPointsTest, TheDirectPilotWireTakesItsOrderFromItsInput) {
  TNodRessTAVELIO* m = Module("0F", 15);
  m->ChooseChannel(2, kClassIdTavelFPDirect);
  auto* fp = NodCast<TNodRessTavelFPDirect>(m->ChannelPoint(2));
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fp->GetName().View(), "FP2");
  // These inputs belong to the automatic choice of order; here the order comes from the single
  // input instead.
  for (int32_t pin : {kFpPropRun, kFpPropOutFreez, kFpPropReduced, kFpPropStop}) {
    EXPECT_EQ(fp->PropertyNode(pin), nullptr) << pin;
  }
  auto* in_link = NodCast<TNodPropIOInInteger>(fp->PropertyNode(kTavelFPDirectPropInLink));
  ASSERT_NE(in_link, nullptr);
  EXPECT_EQ(in_link->Value(), kFpStop) << "unlinked, it starts at Stop";
  fp->SetBoolean(true);
  // Without Six the input is kept to 0 to 3, with it to 0 to 5. With Six and Comfort, the load
  // decides: 50 between the limits 10 and 100 gives 4, 50 above both 10 and 20 gives 5, and 5
  // below both leaves 0. Another order, such as 2, ignores the load.
  struct Case {
    bool six;
    int32_t in, load, limit1, limit2;
    uint8_t mode;
  } cases[] = {
      {false, 1, 0, 0, 0, 1},     {false, 7, 0, 0, 0, 3},   {false, -2, 0, 0, 0, 0},
      {true, 5, 0, 0, 0, 5},      {true, 9, 0, 0, 0, 5},    {true, 0, 50, 10, 100, 4},
      {true, 0, 50, 10, 20, 5},   {true, 0, 5, 10, 20, 0},  {true, 2, 50, 10, 20, 2},
  };
  for (const Case& c : cases) {
    Set(fp, kFpPropSix, c.six);
    SetPin(fp, kTavelFPDirectPropInLink, c.in);
    // The load pins are written only with Six on, since SetPin fails on a pin that isn't there.
    if (c.six) {
      SetPin(fp, kFpPropLoad, c.load);
      SetPin(fp, kFpPropLoadLimit1, c.limit1);
      SetPin(fp, kFpPropLoadLimit2, c.limit2);
    }
    Pass(100);
    EXPECT_EQ(fp->Mode(), c.mode) << c.six << " " << c.in << " " << c.load;
  }
  std::string sub;
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // Offset 3 is channel 2's byte, after the two leading bytes and channel 1. The default order
  // still comes first although several orders were computed before this request was built.
  EXPECT_EQ(static_cast<uint8_t>(sub[3]), 0x80 | fp->DefValue()) << "the default order first";
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  EXPECT_EQ(static_cast<uint8_t>(sub[3]), 2);
  Set(fp, kFpPropManual, 4);
  Pass(100);
  ASSERT_TRUE(m->BuildRequest(sub, 100));
  // Bit 3 marks an order forced by hand, added to the order itself: 8 + 4 gives 0x0C, whatever the
  // input asks.
  EXPECT_EQ(static_cast<uint8_t>(sub[3]), 0x08 | 4) << "a forced order";
}

TEST_F(TavelRegulatedPointsTest, TheStationsLedPreferenceTurnsTheContactModulesCommand) {
  // The preference lives on the process node, so the test adds one; the modules find it through
  // ProcessNode.
  TNod* process = root->AddChild(TNodProcess::StaticClass(), "Process", false);
  ASSERT_NE(ProcessNode(), nullptr);
  Config("040502");
  auto* di = NodCast<TNodRessTAVELIO>(site->Place(1));
  auto* out = NodCast<TNodRessTAVELIO>(site->Place(2));
  ASSERT_TRUE(di->DecodeReply(Identification(4)));
  ASSERT_TRUE(out->DecodeReply(Identification(5)));
  std::string sub;
  ASSERT_TRUE(di->BuildRequest(sub, 100));
  EXPECT_EQ(sub[1], 8);
  process->SetChildBoolean(kProcOptReverseLedDI, true);
  // No new identification is needed: the preference is read when the request is built and adds 16
  // to the command, 8 becoming 24.
  ASSERT_TRUE(di->BuildRequest(sub, 100));
  EXPECT_EQ(sub[1], 24) << "LED on when the contact is closed";
  ASSERT_TRUE(out->BuildRequest(sub, 100));
  EXPECT_EQ(sub[1], 8) << "an output module has no contact LED";
}

}  // namespace
