// The pages' tests of TAVEL stacks: a bus with an interface module, users
// and sessions, requests through the dispatcher; the stack's modules made
// and identified, channel points chosen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_identity.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_test_bytes.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_registry.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/system/memory_hard_for_tests.h"

namespace tavel_test {

// A bus with an interface module, users and sessions.
class TavelPagesTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The in-memory hard is created before the base fixture sets up, so it is there while the tree
    // is built.
    hard = THard::Create<TMemoryHard>();
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterResourcesOutputsClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    // The bus is switched on before the interface module is made on it.
    bus->SetBoolean(true);
    TKelBusIdentity identity = KelBusIdentityOf(52, 0x11223344);
    // Read once during SetUp, so a test wanting another release must set interface_version
    // earlier, for example in its constructor; a later change has no effect on the site.
    identity.Bytes[TKelBusIdentity::kVersion] = interface_version;
    site = NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, identity));
    ASSERT_NE(site, nullptr);
    root->AssignMissingIDs();
  }
  void TearDown() override {
    // The tree is taken down first, while the hard it may still use exists.
    RessFixture::TearDown();
    hard.reset();
  }

  // The interface module's version byte (release 2.1: it takes firmware).
  uint8_t interface_version = 0x21;
  THardPtr<TMemoryHard> hard;
  TNodRessKelBusFolder* bus = nullptr;
  TNodRessTAVEL507* site = nullptr;
};

class TavelPagesTest : public ress_test::RessPagesFixture<TavelPagesTree> {
 protected:
  void TearDown() override {
    // Puts the language back to French, so a test that switched it does not affect the next one.
    SetLanguage(kLangFrench);
    RessPagesFixture::TearDown();
  }

  // The modules of the codes at places 1.., identified with that version.
  void Stack(std::initializer_list<uint8_t> codes, uint16_t version = 0x0100) {
    // Two hex digits per place, in order: codes 4 and 18 give "0412".
    std::string config;
    for (uint8_t code : codes) {
      char hex[3];
      snprintf(hex, sizeof hex, "%02X", code);
      config += hex;
    }
    // Writing the configuration has to make the modules, since the loop below fetches each one by
    // its place.
    SetText(site, kTavelIfPropConfig, config);
    uint8_t place = 1;
    for (uint8_t code : codes) {
      TNodRessTAVEL* m = site->Place(place++);
      ASSERT_NE(m, nullptr);
      // A nine-byte identification sent through the same path as a bus reply, so the module also
      // becomes Connected. The version goes low byte first: 0x0100 is sent as 00 01.
      ASSERT_TRUE(m->DecodeReply(Bytes({9, 1, code, version & 0xFF, version >> 8, 4, 3, 2, 1})));
    }
    root->AssignMissingIDs();
  }
  TNodRess* Point(uint8_t place, size_t channel, int32_t class_id) {
    auto* m = NodCast<TNodRessTAVELIO>(site->Place(place));
    // Gives null for a module that is not of the I/O family, so callers should check the result
    // before using it.
    if (m == nullptr) return nullptr;
    // Channels count from 1, as on the configuration page. The point is fetched only after the
    // choice and once ids are assigned.
    m->ChooseChannel(channel, class_id);
    root->AssignMissingIDs();
    return m->ChannelPoint(channel);
  }
  void Get(TNod* point, int32_t section) {
    // The section is appended to the node's path, so section 13 asks for a path ending in "-13".
    // The request is made as admin and has to answer 200.
    ASSERT_EQ(Dispatch(admin, kHttpGet, point->WebPath() + "-" + std::to_string(section), {}, {}),
              200);
  }
};

}  // namespace tavel_test
