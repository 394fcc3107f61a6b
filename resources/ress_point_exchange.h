// TRessPointExchange: what a resource asks of its point-exchange object
// ("PT", property 30).
//
// Contract. The server-exchange layer's point-exchange base derives from
// TRessPointExchange. A resource makes its "PT" child of the class that the
// class-id factory gives for its PTClass, and only when that class derives
// from TRessPointExchange; otherwise no child is made (a station without
// the exchange layer). The resource then calls:
// - MarkChanged: its caption or the state image's inputs changed;
// - ForgetSent: its commands are refreshed, the values sent are forgotten;
// - NoteEvent(time): raises the object's last-event mark to the time (never
//   lowers it);
// - UpdateState: the state image (class 725) takes the command kind, the
//   witness, the fault and the status text, every ten seconds;
// - Configure*: a value class describes its value (state texts; unit code,
//   unit, decimals and range; text length) when the object is made or its
//   description changes;
// - Push*: a value class hands its current value, every ten seconds;
// - RemoteCommand: a commandable class (a setpoint) asks, with its command
//   kind and current value, whether a remote command came; true and the
//   commanded value in out when one did;
// - DescribePlanning / ExchangePlanning: a daily planning describes its
//   periods, and every ten seconds hands its current period and its day
//   plan (96 hex digits); true when a remote command came, with the
//   commanded day plan (empty: keep it) and period byte (0..14 forced, 255
//   automatic, anything else: keep).
// The class is abstract: no node of it is made as such.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/variables.h"

class TRessPointExchange : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TRessPointExchange)

 public:
  virtual void MarkChanged() = 0;
  virtual void ForgetSent() = 0;
  virtual void NoteEvent(uint32_t time) = 0;
  virtual void UpdateState(uint8_t command_kind, bool witness, bool fault,
                           std::string_view status) = 0;
  virtual void ConfigureDigital(std::string_view true_text, std::string_view false_text) = 0;
  virtual void ConfigureAnalog(int32_t unit_code, std::string_view unit, int decimals,
                               double max, double min) = 0;
  virtual void ConfigureText(int32_t length) = 0;
  virtual void PushDigital(uint8_t command_kind, bool value) = 0;
  virtual void PushAnalog(uint8_t command_kind, double value) = 0;
  virtual void PushText(uint8_t command_kind, std::string_view text) = 0;
  virtual bool RemoteCommand(uint8_t command_kind, const TVODRecord& current, TVODRecord& out) {
    (void)command_kind, (void)current, (void)out;
    return false;
  }
  virtual void DescribePlanning(std::string_view period_names) { (void)period_names; }
  virtual bool ExchangePlanning(uint8_t command_kind, int32_t period, std::string_view day_text,
                                std::string& day_out, uint8_t& period_out) {
    (void)command_kind, (void)period, (void)day_text, (void)day_out, (void)period_out;
    return false;
  }

 protected:
  TRessPointExchange() = default;
};
