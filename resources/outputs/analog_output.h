// TNodRessXXX_AV: a PID regulation whose output drives an analog output in
// percent, with the controller's Maximum and Minimum and a safety value
// ("DefAO") for the module; its field-bus variant TNodRessKelBus_AV (class
// id 574) exchanges the output byte (0..255 for 0..100 %) with the module.
#pragma once

#include "resources/outputs/pid_point.h"

class TNodRessXXX_AV : public TNodRessPID {
  BRIXY_NOD_CLASS(TNodRessXXX_AV)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The PID cycle, then OutputByte from Output.
  void Cycle() override;
  // 38: the PID page in the left column, the output parameters right.
  void HtmlPageSection(TRessPage& page) override;

  uint8_t OutputByte() const { return output_byte_; }
  int8_t DefAO() const { return def_ao_; }

 protected:
  TNodRessXXX_AV() = default;

 private:
  int8_t def_ao_ = 0;
  uint8_t output_byte_ = 0;

  static const TPropTable<TNodRessXXX_AV>& Props();
};

class TNodRessKelBus_AV : public TNodRessXXX_AV {
  BRIXY_NOD_CLASS(TNodRessKelBus_AV)

 public:
  // Boolean, fixed, class id 574.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

  // ---- frame operations -------------------------------------------------
  // Raises the site's analog-output flag when the byte at position + 1
  // differs from OutputByte; advances 2.
  void DecodeOutput(const TFieldBusFrame& frame, int32_t& position);
  // The safety value as a byte.
  void AppendRequest(TFieldBusFrame& frame);
  // 0 and OutputByte.
  void AppendOutput(TFieldBusFrame& frame);

 protected:
  TNodRessKelBus_AV() = default;
};

// A percentage as the module's byte: x 2.55 cut toward zero, within 0..255.
uint8_t PercentToByte(double percent);
