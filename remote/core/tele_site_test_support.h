// Test classes of the telegestion sites' tests: a site that shows its
// process classes, a point whose alarm the test sets, a collection agent
// and a VOP import site (defined in tele_site_collect_test.cpp).
#pragma once

#include <cstdint>

#include "alarms/core/tele_agent.h"
#include "remote/core/tele_site.h"

// A site that shows its process classes and offers every station kind.
class TTestTeleSite : public TNodRessIESiteTele {
  BRIXY_NOD_CLASS(TTestTeleSite)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, 0, 0); }
  void Action(int action) override {
    if (action == kActCreate) {
      SetTeleFlags(kTeleFlagProcessClasses);
      SetProtocolSet((uint64_t(1) << kTeleProtocolVidUZ) | (uint64_t(1) << kTeleProtocolVidUZPlus));
      SetKindSet(0x7FFF);
    }
    TNodRessIESiteTele::Action(action);
  }

 protected:
  TTestTeleSite() = default;
};

// A point whose alarm the test sets.
class TTestClassPoint : public TNodRessIEProcessClass {
  BRIXY_NOD_CLASS(TTestClassPoint)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, 0, 0); }
  void Cycle() override {
    TNodRessIEProcessClass::Cycle();
    SetWitnessInput(alarm);
  }
  bool alarm = false;

 protected:
  TTestClassPoint() = default;
};

// A collection agent for the site's calls.
class TTestCollectAgent : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TTestCollectAgent)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, 0, 0); }
  uint64_t KindSet() const override { return kinds; }
  uint64_t kinds = uint64_t(1) << kTeleProtocolVidUZ;

 protected:
  TTestCollectAgent() = default;
};

class TTestVOPImportSite : public TNodRessIESiteTeleVOPImport {
  BRIXY_NOD_CLASS(TTestVOPImportSite)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, 0, 0); }

 protected:
  TTestVOPImportSite() = default;
};
