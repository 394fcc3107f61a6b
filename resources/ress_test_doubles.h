// Test doubles of the resources' plug-in seams: a guard that fills a class
// slot for one test, and recording bases of the abstract node classes that
// a test's own classes derive from (each with its class id).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/ress_function_block.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_point_exchange.h"
#include "resources/ress_sprite.h"

// Registers a class in a slot for the guard's life; the slot is empty again
// afterwards.
class TRessClassSlotGuard {
 public:
  TRessClassSlotGuard(TRessClassSlot slot, const TNodClass& cls) : slot_(slot) {
    registered_ = RegisterRessClass(slot, cls);
  }
  ~TRessClassSlotGuard() { UnregisterRessClass(slot_); }
  TRessClassSlotGuard(const TRessClassSlotGuard&) = delete;
  TRessClassSlotGuard& operator=(const TRessClassSlotGuard&) = delete;
  bool Registered() const { return registered_; }

 private:
  TRessClassSlot slot_;
  bool registered_ = false;
};

// A point-exchange object that records what its resource asks.
class TRecordingPointExchange : public TRessPointExchange {
  BRIXY_NOD_CLASS(TRecordingPointExchange)

 public:
  void MarkChanged() override { ++marks; }
  void ForgetSent() override { ++forgets; }
  void NoteEvent(uint32_t time) override { events.push_back(time); }
  void UpdateState(uint8_t command_kind, bool, bool, std::string_view status_text) override {
    ++updates;
    kind = command_kind;
    status = status_text;
  }
  void ConfigureDigital(std::string_view, std::string_view) override { ++configured; }
  void ConfigureAnalog(int32_t, std::string_view unit_text, int, double, double) override {
    ++configured;
    unit = unit_text;
  }
  void ConfigureText(int32_t) override { ++configured; }
  void PushDigital(uint8_t command_kind, bool value) override {
    kind = command_kind;
    pushed.push_back(value ? 1 : 0);
  }
  void PushAnalog(uint8_t command_kind, double value) override {
    kind = command_kind;
    pushed.push_back(value);
  }
  void PushText(uint8_t command_kind, std::string_view text) override {
    kind = command_kind;
    status = text;
    pushed.push_back(0);
  }

  int marks = 0;
  int forgets = 0;
  int updates = 0;
  int configured = 0;
  uint8_t kind = 0;
  std::string status;
  std::string unit;
  std::vector<double> pushed;
  std::vector<uint32_t> events;

 protected:
  TRecordingPointExchange() = default;
};

inline const TNodClass& TRecordingPointExchange::StaticClass() {
  static const TNodClass cls("TRecordingPointExchange", &TRessPointExchange::StaticClass(),
                             []() -> TNod* { return nullptr; },
                             &TRecordingPointExchange::Describe);
  return cls;
}

// A sprite that records what it was last shown.
class TRecordingSprite : public TRessSprite {
  BRIXY_NOD_CLASS(TRecordingSprite)

 public:
  void ShowDigital(THTMLBuffer& /*page*/, bool value, std::string_view false_text,
                   std::string_view true_text, bool forced) override {
    ++shows;
    text = std::string(value ? true_text : false_text);
    was_forced = forced;
  }
  void ShowAnalog(THTMLBuffer& /*page*/, const TRessAnalogShow& show) override {
    ++shows;
    analog = show.Value;
    was_forced = show.Forced;
  }
  void ShowText(THTMLBuffer& /*page*/, std::string_view shown, bool forced) override {
    ++shows;
    text = shown;
    was_forced = forced;
  }

  int shows = 0;
  std::string text;
  double analog = 0;
  bool was_forced = false;

 protected:
  TRecordingSprite() = default;
};

inline const TNodClass& TRecordingSprite::StaticClass() {
  static const TNodClass cls("TRecordingSprite", &TRessSprite::StaticClass(),
                             []() -> TNod* { return new TRecordingSprite(); },
                             &TRecordingSprite::Describe);
  return cls;
}

// A trace block that counts its saves and keeps its number.
class TRecordingTrace : public TRessFunctionBlock, public TRessTraceBlock {
  BRIXY_NOD_CLASS(TRecordingTrace)

 public:
  void Compute() override { ++computes; }
  TRessTraceBlock* TraceBlock() override { return this; }
  void SaveTrace() override { ++saves; }
  void SetTraceNumber(int16_t n) override { numbers.push_back(n); }

  int computes = 0;
  int saves = 0;
  std::vector<int16_t> numbers;

 protected:
  TRecordingTrace() = default;
};

inline const TNodClass& TRecordingTrace::StaticClass() {
  static const TNodClass cls("TRecordingTrace", &TRessFunctionBlock::StaticClass(),
                             []() -> TNod* { return new TRecordingTrace(); },
                             &TRecordingTrace::Describe);
  return cls;
}
