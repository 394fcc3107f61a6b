// A stand-in host for the sensor tests: a resource whose children are the
// sensors, and the test plays the host's part of the exchange (it reads a
// sensor's request and leaves the reply in its buffer). Flash-store files
// live in memory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"
#include "fieldbus/sensors/pelmo_sensor.h"
#include "kernel/lib/buffer.h"
#include "resources/ress_test_fixture.h"
#include "tree/system/files_hard_for_tests.h"

namespace sensor_test {

struct TRequest {
  uint8_t Command = 0xFF;
  std::string Payload;
};

class SensorFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    hard = THard::Create<TFilesHard>();
    RessFixture::SetUp();
    RegisterFieldbusEnergyClasses();
    RegisterFieldbusSensorsClasses();
    host = NewRess();
    host->SetBoolean(true);
  }
  void TearDown() override {
    RessFixture::TearDown();
    hard.reset();
  }

  template <class T>
  T* MakeSensor(int32_t class_id, int channel) {
    auto* s = NodCast<T>(folder->CreateByClassID(class_id, host));
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    s->SetBoolean(true);
    s->SetChannel(uint8_t(channel));
    return s;
  }

  // Runs cycles until the sensor asks for an exchange (at most n seconds).
  TRequest Next(TNodRessPelmoBasic* s, int seconds = 3) {
    for (int i = 0; i < seconds * 10 && !s->RequestPending(); ++i) Pass(100);
    TRequest r;
    if (!s->RequestPending()) return r;
    r.Command = s->ExchangeCommand();
    r.Payload = s->ExchangeBuffer();
    return r;
  }
  static void Reply(TNodRessPelmoBasic* s, uint8_t status, uint32_t serial, std::string_view payload) {
    s->ExchangeBuffer() = PelmoReplyBytes(status, serial, payload);
    s->TakeReply();
  }
  static void Silence(TNodRessPelmoBasic* s) { s->DropRequest(); }
  static std::string Identity(uint32_t serial, uint32_t version, uint8_t type) {
    return PelmoIdentityBytes({serial, version, PelmoKeyOfType(type)});
  }

  THardPtr<TFilesHard> hard;
  ress_test::TTestRess* host = nullptr;
};

}  // namespace sensor_test
