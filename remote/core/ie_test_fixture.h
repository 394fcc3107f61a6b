// A station tree for the tests of the import/export points and sites: the
// resource fixture, the point and site classes, and a small fake driver that
// exchanges through the contract of ie_point.h as every driver does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/ie_site.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"

namespace ie_test {

// A remote device that keeps one value per point, and the driver side of
// the contract: each Pass asks every running point of the site, moves the
// pending values, reports, and records the exchange on the site.
class TFakeDriver {
 public:
  explicit TFakeDriver(TNodRessIESite& site) : site_(site) {}

  // The remote side's value of a point, as text.
  std::map<TNodRessImportExport_*, std::string> Remote;
  // While set, every exchange fails (the link is down).
  bool Down = false;
  int Exchanges = 0;

  void Pass() {
    ForEachIEPoint(&site_, [this](TNodRessImportExport_* p) {
      if (!p->Running()) return;
      uint16_t number = 0;
      if (p->ExportPending()) {
        std::string value;
        p->ExportText(value, number);
        if (Down) {
          p->ExportFailed();
        } else {
          Remote[p] = value;
          p->ExportDone(number);
          Exchanged();
        }
      }
      if (p->ImportPending(number)) {
        if (Down) {
          p->ImportFailed();
        } else {
          p->StoreImportText(Remote[p], number);
          Exchanged();
        }
      }
    });
    if (Down) site_.MarkDisconnected();
  }

 private:
  void Exchanged() {
    ++Exchanges;
    site_.ExchangeDone();
  }

  TNodRessIESite& site_;
};

class IEFixture : public ress_test::RessFixture {
 protected:
  TMemoryStore store;

  template <class T>
  T* Make(TNod* parent = nullptr) {
    return NodCast<T>(folder->CreateRessource(T::StaticClass(), parent));
  }
  TNodRessIESite* NewSite() { return Make<TNodRessIESite>(); }

  static void SetBool(TNodPropIOInBoolean* pin, bool value) {
    TVODRecord rec;
    MakeValueBoolean(rec, value);
    pin->SetValue(rec);
  }
  static void SetDouble(TNodPropIOInAnalog* pin, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    pin->SetValue(rec);
  }
  static void SetDoubleProp(TNod* node, int32_t index, double value) {
    TVODRecord rec;
    MakeValueDouble(rec, value);
    Put(node, index, rec);
  }
  static double Double(TNod* node, int32_t index) {
    TVODRecord rec;
    if (!node->GetProperty(index, rec)) return -12345;
    return ValueAsDouble(rec);
  }
  // One resource cycle (100 ms).
  void Cycle() { Pass(100); }
};

}  // namespace ie_test
