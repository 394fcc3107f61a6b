// A DALI module at place 1 of a TAVEL interface module on a started tree,
// with the sub-frames driven by hand: the test reads the module's request,
// answers it as a DALI line would, and hands the reply back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "links/core/links_registry.h"
#include "meters/dali/dali_ballast.h"
#include "meters/dali/dali_sector.h"
#include "resources/ress_test_fixture.h"

namespace dali_test {

// One frame of a request: the tag and the two bytes.
struct TFrame {
  uint8_t Tag = 0;
  uint8_t Address = 0;
  uint8_t Data = 0;
};

inline std::vector<TFrame> Frames(const std::string& request) {
  std::vector<TFrame> out;
  for (size_t at = 4; at + 6 <= request.size(); at += 6) {
    out.push_back({uint8_t(request[at + 1]), uint8_t(std::stoi(request.substr(at + 2, 2), nullptr, 16)),
                   uint8_t(std::stoi(request.substr(at + 4, 2), nullptr, 16))});
  }
  return out;
}

// (address, data) pairs, for comparing.
inline std::vector<std::pair<int, int>> Pairs(const std::vector<TFrame>& frames) {
  std::vector<std::pair<int, int>> out;
  for (const TFrame& f : frames) out.emplace_back(f.Address, f.Data);
  return out;
}

class DaliFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterFieldbusKelBusClasses();
    RegisterFieldbusTavelClasses();
    RegisterMetersDaliClasses();
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
    site = NodCast<TNodRessTAVEL507>(KelBusSiteFactory(*bus, KelBusIdentityOf(52, 0x11223344)));
    ASSERT_NE(site, nullptr);
    SetText(site, kTavelIfPropConfig, "16");
    module = NodCast<TNodRessTAVELDali>(site->Place(1));
    ASSERT_NE(module, nullptr);
    Pass();
    ASSERT_EQ(module->SectorCount(), 1) << "a module starts with one sector";
  }

  TNodRessSecteurDali* SectorAt(int n) { return NodCast<TNodRessSecteurDali>(module->Sector(n)); }
  TNodBallastDali* BallastAt(int n) { return NodCast<TNodBallastDali>(module->Ballast(n)); }

  std::string Request() {
    std::string sub;
    module->BuildData(sub, 246);
    return sub;
  }
  void Reply(uint8_t status, const std::string& data = {}) {
    std::string sub = {0, 0, char(kTavelTypeCodeDali), char(status)};
    sub += data;
    sub[0] = char(sub.size());
    module->DecodeData(sub);
  }
  // Answers every frame of the request for which answer gives (code,
  // answer byte); frames it leaves alone stay unanswered.
  using TLine = std::function<std::optional<std::pair<uint8_t, uint8_t>>(const TFrame&)>;
  std::vector<TFrame> Exchange(const TLine& line, uint8_t status = kDaliStatusBusReady) {
    const std::vector<TFrame> frames = Frames(Request());
    std::string data;
    static const char kHex[] = "0123456789ABCDEF";
    for (const TFrame& f : frames) {
      const auto a = line(f);
      if (!a) continue;
      data += '\x02';
      data += char(f.Tag);
      for (uint8_t b : {a->first, a->second}) {
        data += kHex[b >> 4];
        data += kHex[b & 15];
      }
    }
    Reply(status, data);
    return frames;
  }
  // Every frame answered "received" (code 255) with answer 0.
  static std::optional<std::pair<uint8_t, uint8_t>> AllGood(const TFrame&) {
    return std::make_pair(uint8_t(255), uint8_t(0));
  }
  // Ballasts at the addresses, in the first sector, by a search.
  void Search(std::initializer_list<int> addresses) {
    module->StartSearch(false);
    Request();
    Reply(kDaliStatusBusReady | kDaliStatusSearchTaken);
    std::string map(8, '\0');
    for (int a : addresses) map[size_t(a / 8)] = char(map[size_t(a / 8)] | 1 << (a % 8));
    Reply(kDaliStatusBusReady | kDaliStatusSearchResult, map);
    Pass(100);
  }
  // Runs exchanges (and a second's passes between) until every ballast is
  // connected and synchronised.
  void BringUp() {
    for (int i = 0; i < 40; ++i) {
      Exchange(AllGood);
      Seconds(1);
    }
  }

  TNodRessKelBusFolder* bus = nullptr;
  TNodRessTAVEL507* site = nullptr;
  TNodRessTAVELDali* module = nullptr;
};

}  // namespace dali_test
