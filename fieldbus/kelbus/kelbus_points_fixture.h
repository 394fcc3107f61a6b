// Test support: a resource folder with the field bus's folder in it, sites
// made from catalogue identities, and their read answers handed in
// directly, for the tests of the points on a module's channels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_test_bytes.h"
#include "links/core/links_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"

namespace kelbus_test {

// A saved structure file's header and check bytes, around its records.
inline constexpr size_t kStructureHeaderBytes = 64;
inline constexpr size_t kStructureCheckBytes = 4;

class KelBusPointsFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterMore();
    RegisterFieldbusKelBusClasses();
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
  }
  // Classes a test needs registered before the field bus's.
  virtual void RegisterMore() {}

  // A site for a module of the catalogue index with that VID (and version).
  TNodRessKelBusSite* Site(size_t index, uint32_t vid, uint8_t version = 0) {
    TKelBusIdentity id = KelBusIdentityOf(index, vid);
    id.Bytes[TKelBusIdentity::kVersion] = version;
    return KelBusSiteFactory(*bus, id);
  }
  template <class T>
  T* Point(TNodRessKelBusSite* site, size_t channel) {
    return NodCast<T>(site->Channel(channel));
  }
  // Saves the tree into the store, builds a new one and loads it back.
  void SaveAndReload(TMemoryStore& store) {
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->SaveStructure());
    root.reset();
    Build();
    root->SetStructureStore(&store);
    ASSERT_TRUE(root->LoadStructure());
    Seconds(1);
  }

  TNodRessKelBusFolder* bus = nullptr;
};

}  // namespace kelbus_test
