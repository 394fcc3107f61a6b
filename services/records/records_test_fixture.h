// A station tree for the record-table tests: the resources' tree on a
// manual clock (resources/ress_test_fixture.h) with the record tables and
// the flow resource registered, and helpers to make a flow with fields and
// to feed its input pins.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "resources/ress_test_fixture.h"
#include "services/records/flow_resource.h"
#include "services/records/record_table.h"
#include "services/records/records_registry.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"

namespace records_test {

struct TFieldSpec {
  std::string Name;
  uint8_t Kind;
  std::string Caption;
};

class RecordsFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterServicesRecordsClasses();
    RessFixture::SetUp();
    root->SetStructureStore(&store);
  }

  TNodRessVCA* NewFlow() {
    auto* flow = NodCast<TNodRessVCA>(folder->CreateRessource(TNodRessVCA::StaticClass(), nullptr));
    if (flow != nullptr) SetText(flow, kRessPropTitle, "Chaudiere");
    return flow;
  }

  static void SetFields(TNodVCA& vca, const std::vector<TFieldSpec>& fields) {
    TVCAFieldTable t;
    VCAFieldTableDefault(t);
    for (const TFieldSpec& f : fields) {
      t.Count++;
      t.Field(t.Count).Name = f.Name;
      t.Field(t.Count).Kind = f.Kind;
      t.Field(t.Count).Caption = f.Caption;
      t.Field(t.Count).Options = kVCAOptUnitParts;
    }
    vca.ApplyEditedTable(t);
  }

  static void SetPin(TNod* owner, std::string_view name, const TVODRecord& rec) {
    TNod* pin = owner->ChildByName(name);
    ASSERT_NE(pin, nullptr) << name;
    pin->SetValue(rec);
  }
  static void SetPinDouble(TNod* owner, std::string_view name, double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    SetPin(owner, name, rec);
  }
  static void SetPinBool(TNod* owner, std::string_view name, bool v) {
    TVODRecord rec;
    MakeValueBoolean(rec, v);
    SetPin(owner, name, rec);
  }
  static void SetPinLong(TNod* owner, std::string_view name, int32_t v) {
    TVODRecord rec;
    MakeValueLong(rec, v);
    SetPin(owner, name, rec);
  }
  static void SetPinText(TNod* owner, std::string_view name, std::string_view v) {
    TVODRecord rec;
    MakeValueString(rec, v);
    SetPin(owner, name, rec);
  }

  static std::string Csv(TNodVCA& vca) {
    TBuffer out;
    vca.ExportCsv(out);
    return std::string(out.View());
  }

  // Passes of 100 ms until the UTC clock reaches t.
  void RunUntil(int32_t t) {
    while (UTCNow() < t) Pass(100);
  }

  TMemoryStore store;
};

}  // namespace records_test
