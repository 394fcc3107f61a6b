// The resource test tree with the output and control points registered, an
// armable zone, and a field-bus service that records what the points raise.
#pragma once

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "resources/outputs/fieldbus_outputs.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/outputs/outputs_registry.h"
#include "resources/ress_test_fixture.h"
#include "tree/groups/zone.h"
#include "tree/values/pins.h"

namespace outputs_test {

// Plays the field-bus site: keeps every flag a point raises.
class TRecordingFieldBus final : public TFieldBusOutputs {
 public:
  struct Raised {
    TNodRess* Point;
    TFieldBusRefresh What;
  };
  void Raise(TNodRess& point, TFieldBusRefresh what) override { raised.push_back({&point, what}); }
  int Count(TFieldBusRefresh what) const {
    int n = 0;
    for (const Raised& r : raised) n += r.What == what ? 1 : 0;
    return n;
  }
  std::vector<Raised> raised;
};

// The frame's data bytes as "00 1E FF".
inline std::string Hex(const TFieldBusFrame& frame) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : frame.Data()) {
    if (!text.empty()) text += ' ';
    text += kDigits[uint8_t(c) >> 4];
    text += kDigits[uint8_t(c) & 15];
  }
  return text;
}

class OutputsFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterResourcesOutputsClasses();
    RessFixture::SetUp();
    SetFieldBusOutputs(&bus);
    SetLanguage(kLangEnglish);
  }
  void TearDown() override {
    SetFieldBusOutputs(nullptr);
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }
  template <class T>
  T* Make() {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), nullptr));
  }
  // A zone (out of service) that the resource belongs to.
  TNodAttribZone* GiveZone(TNodRess* r, const char* name = "Z1") {
    auto* zone = NodCast<TNodAttribZone>(Zones()->ChildByName(name));
    if (zone == nullptr) {
      zone = NodCast<TNodAttribZone>(Zones()->AddChild(TNodAttribZone::StaticClass(), name, true));
      zone->SetBoolean(false);
    }
    r->ZoneAlias()->SetTargetPath(zone->FullPath());
    return zone;
  }
  static void SetDouble(TNod* node, int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    Put(node, index, rec);
  }
  // An input pin's value, as its source would deliver it.
  static void Drive(TNod* node, int32_t index, double value) {
    auto* pin = node->PropertyNode(index);
    ASSERT_NE(pin, nullptr) << index;
    TVODRecord rec;
    MakeValueDouble(rec, value);
    pin->SetValue(rec);
  }
  static double Number(TNod* node, int32_t index) {
    TVODRecord rec;
    return node->GetProperty(index, rec) ? ValueAsDouble(rec) : -99999;
  }
  // One resource cycle.
  void Cycle() { Pass(100); }

  TRecordingFieldBus bus;
};

}  // namespace outputs_test
