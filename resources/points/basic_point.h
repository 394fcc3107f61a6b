// TNodRessBasic: the base of the plain points, whose structure is input,
// value, output. Three branches derive from it: digital
// (digital_point.h), analog (analog_point.h) and text (text_point.h). Each
// branch has a local-variable class whose input comes from its "InLink"
// pin, and the digital and analog branches have abstract input and output
// bases for the points of field devices, which acquire their input in
// ReadInput and drive their hardware in ComputeOutput.
#pragma once

#include "resources/ress_base.h"

class TNodRessBasic : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessBasic)

 public:
  // Acquires the input; nothing here.
  virtual void ReadInput() {}
  // Drives the hardware from the output; nothing here.
  virtual void ComputeOutput() {}
  // True while forced in manual mode.
  virtual bool Forced() const { return false; }
  // The first part of the "Input processing" section; nothing here.
  virtual void HtmlInputSection(TRessPage& page) { (void)page; }
  // The last part of the "Output processing" section; nothing here.
  virtual void HtmlOutputSection(TRessPage& page) { (void)page; }
  // Level 3: the tabs "Input processing" (38) and "Output processing" (39).
  void HtmlPageTabs(TRessPage& page) override;

  // Kind text "Variable".
  void IconRecord(TRessIconRecord& out) override;
  bool StateFlag(bool& out) override {
    out = Forced();
    return true;
  }

 protected:
  TNodRessBasic() = default;
  // After a branch's create action: commands for users whose command
  // groups meet the resource's groups.
  void FinishCreate(uint32_t activation_text_id);
  // The picture of a local variable's icon record (0 keeps the base's).
  virtual uint32_t RecordPicture() const { return 0; }
};

// "(Manual)" after the text while forced.
void AppendManualMark(std::string& text, bool forced);
