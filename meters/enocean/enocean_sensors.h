// The twelve receive-only enOcean device classes: the rocker switch, the
// contact and motion inputs, the temperature sensors (with humidity,
// set point or CO2) and the light sensor. Each takes one telegram type
// (ExpectedOrg), decodes it with the formulas of enocean_decode.h into its
// properties, and on each cycle computes its value from the decoded one,
// the forcing and the fall-back inputs, feeds the witness and names its
// status tags.
#pragma once

#include <cstdint>
#include <string>

#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_point.h"
#include "resources/ress_toolbox.h"

// Rocker switch point, derived straight from the common point class. Unlike the contact,
// temperature and light classes it overrides no StateFlag, so the inherited answer stands for it.
class TNodRessIEEOM_BrixClick : public TNodRessIEEOM {
  BRIXY_NOD_CLASS(TNodRessIEEOM_BrixClick)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanRocker; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  // The site compares this with the type of an incoming telegram and drops a mismatch before
  // DecodeTelegram is called. A teach-in profile is taken earlier, whatever type is named here.
  uint8_t ExpectedOrg() const override { return kEnOceanEsp2Rps; }
  // Returning false leaves the reception uncounted and makes the site's HandleTelegram return
  // false, although its device result already names this point.
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlDeviceParams(TRessPage& page) override;
  // The mask keeps the index within 0 to 3 for any argument: 5 reads button 1 and -1 reads button
  // 3.
  bool Button(int b) const { return rocker_.on[size_t(b & 3)]; }

 protected:
  TNodRessIEEOM_BrixClick() = default;

 private:
  // The parameter is a reference, so the caller needs a copy taken before rocker_ changes. Passing
  // rocker_.on itself would hand over the new states as the old ones.
  void ReportButtons(const std::array<bool, 4>& before);
  void OnModeChanged();

  TEnOceanRocker rocker_;
  int8_t mode_ = 0;
  bool journal_due_ = false;

  static const TPropTable<TNodRessIEEOM_BrixClick>& Props();
};

// Contacts: SRW01 (1BS), SR65DI (4BS with the battery), SRMDS (motion).
class TNodRessIEEOM_SDIxx : public TNodRessIEEOM {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SDIxx)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool Open() const { return open_; }
  // Reports whether manual_ is set, not the contact state: with manual_ at 1 the result is true
  // even while open_ is false.
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }

 protected:
  TNodRessIEEOM_SDIxx() = default;
  // The only field here that derived contact classes can write. open_, not_ and manual_ are
  // private, so the step from the decoded contact to the shown one has to stay in this class.
  bool raw_ = false;

 private:
  bool open_ = false;
  bool not_ = false;
  int8_t manual_ = 0;
  std::string true_str_;
  std::string false_str_;

  static const TPropTable<TNodRessIEEOM_SDIxx>& Props();
};

// Adds a description, a class id, the telegram type and a decoder; properties, cycle and page
// section come from TNodRessIEEOM_SDIxx.
class TNodRessIEEOM_SRW01 : public TNodRessIEEOM_SDIxx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SRW01)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanContact1bs; }
  uint8_t ExpectedOrg() const override { return kEnOceanEsp21bs; }
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;

 protected:
  TNodRessIEEOM_SRW01() = default;
};

// Has neither fields nor a property table of its own, so what its Action and decoder set has to
// live in the base classes.
class TNodRessIEEOM_SR65DI : public TNodRessIEEOM_SDIxx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR65DI)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanContact4bs; }
  void Action(int action) override;
  uint8_t ExpectedOrg() const override { return kEnOceanEsp24bs; }
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;

 protected:
  TNodRessIEEOM_SR65DI() = default;
};

// Expects the same telegram type as TNodRessIEEOM_SR65DI, so the type alone cannot tell the two
// devices apart. The class chosen for the point decides which decoder reads the bytes.
class TNodRessIEEOM_SRMDS : public TNodRessIEEOM_SDIxx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SRMDS)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanMotion; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint8_t ExpectedOrg() const override { return kEnOceanEsp24bs; }
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;

 protected:
  TNodRessIEEOM_SRMDS() = default;

 private:
  double brightness_ = 0;
  double supply_ = 0;

  // Hides the Props() of TNodRessIEEOM_SDIxx, which is private there. The contact rows are reached
  // only by passing a call on to that class's GetProperty or SetProperty.
  static const TPropTable<TNodRessIEEOM_SRMDS>& Props();
};

// Output pins take a written value, so that a point read from a structure
// file shows its saved values until it hears its device.

// Temperature sensors. The decoder of each class sets measured_; the cycle
// makes Temp from it, the forcing and the TempFault input.
class TNodRessIEEOM_SR_Txx : public TNodRessIEEOM {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR_Txx)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  // Holds for all the temperature classes below, since none of them overrides it.
  uint8_t ExpectedOrg() const override { return kEnOceanEsp24bs; }
  // TNodRessIEEOM_SR04, TNodRessIEEOM_SR65 and TNodRessIEEOM_SR65VFG inherit this decoder
  // unchanged. Their measuring ranges therefore have to be told apart by class, for which
  // DeviceClassId is the virtual method they each override.
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }
  // The value as of the last cycle: a telegram decoded since then has changed measured_ but does
  // not show here until Cycle runs again.
  double Temp() const { return temp_; }

 protected:
  TNodRessIEEOM_SR_Txx() = default;
  // The value of a fall-back input while the point is unconnected; false
  // when it is connected or the input is not linked.
  bool FallBack(int32_t index, double& value);
  // Whether the cycle shows values: received since start, or a fall-back.
  bool ShowsValues() const { return Received() || fell_back_; }

 private:
  double temp_ = 0;
  double offset_ = 0;
  int8_t manual_ = 0;
  // The starting value lies between the 18.0 and 28.0 that thresholds_ starts with.
  double manual_val_ = 21.0;
  // Private, so the overriding decoders of the set point, humidity and CO2 classes can fill it
  // only by calling the DecodeTelegram of this class.
  double measured_ = 0;
  // Lets ShowsValues answer true while Received() is still false. Derived classes cannot read the
  // flag itself and have to ask ShowsValues.
  bool fell_back_ = false;
  ThresholdRecord thresholds_{18.0, 28.0, 1.0, kThresholdNormal};

  static const TPropTable<TNodRessIEEOM_SR_Txx>& Props();
};

// Adds only a description and a class id, but is also the base of the set point, humidity and CO2
// classes, so a change made here reaches them too.
class TNodRessIEEOM_SR04 : public TNodRessIEEOM_SR_Txx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR04)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTemp0to40; }

 protected:
  TNodRessIEEOM_SR04() = default;
};

// A sibling of TNodRessIEEOM_SR04, not a child: behaviour added there does not arrive here.
class TNodRessIEEOM_SR65 : public TNodRessIEEOM_SR_Txx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR65)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTempMinus20; }

 protected:
  TNodRessIEEOM_SR65() = default;
};

class TNodRessIEEOM_SR65VFG : public TNodRessIEEOM_SR_Txx {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR65VFG)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTemp10to90; }

 protected:
  TNodRessIEEOM_SR65VFG() = default;
};

// Adds a set point to the temperature but no status tags for it; StatusArgs and SetStatusTags
// remain those of TNodRessIEEOM_SR_Txx.
class TNodRessIEEOM_SR04P : public TNodRessIEEOM_SR04 {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR04P)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTempSetPoint; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void HtmlPageSection(TRessPage& page) override;
  double SetPoint() const { return set_point_; }

 protected:
  TNodRessIEEOM_SR04P() = default;

 private:
  // The limits are two separate fields, so changing one alone can cross them: a minimum of 4.0
  // would lie above the starting maximum of 3.0.
  void KeepLimitsInOrder();

  double set_point_ = 0;
  // The starting range is -3.0 to 3.0, with the initial set_point_ of 0 at its middle.
  double sp_max_ = 3.0;
  double sp_min_ = -3.0;

  static const TPropTable<TNodRessIEEOM_SR04P>& Props();
};

// Keeps humidity in a field of its own. TNodRessIEEOM_SR04CO2rH descends from the CO2 class
// instead and uses the separate rh_ there, so a change to humidity handling here does not carry
// over.
class TNodRessIEEOM_SR04rh : public TNodRessIEEOM_SR04 {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR04rh)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTempHumidity; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  double Humidity() const { return rh_; }

 protected:
  TNodRessIEEOM_SR04rh() = default;
  static const TPropTable<TNodRessIEEOM_SR04rh>& Props();

 private:
  double rh_ = 0;
};

class TNodRessIEEOM_SR04CO2 : public TNodRessIEEOM_SR04 {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR04CO2)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTempCo2; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  int32_t Co2() const { return co2_; }
  // Callable on both CO2 classes. On one without humidity it still returns a number, so a zero
  // here is no proof of a measurement.
  double Humidity() const { return rh_; }

 protected:
  TNodRessIEEOM_SR04CO2() = default;
  // Separates the two CO2 classes at run time. During construction of this base the call still
  // answers false, even for a TNodRessIEEOM_SR04CO2rH, so nothing that depends on it belongs in
  // the constructor.
  virtual bool WithHumidity() const { return false; }
  // One static table serves both CO2 classes, so its rows cannot differ between them; a difference
  // has to come from WithHumidity.
  static const TPropTable<TNodRessIEEOM_SR04CO2>& Props();

 private:
  int32_t co2_ = 0;
  double rh_ = 0;
};

// Differs from its base only in description, class id and the WithHumidity answer; decoding, cycle
// and status tags are shared.
class TNodRessIEEOM_SR04CO2rH : public TNodRessIEEOM_SR04CO2 {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR04CO2rH)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanTempCo2Rh; }

 protected:
  TNodRessIEEOM_SR04CO2rH() = default;
  bool WithHumidity() const override { return true; }
};

// Repeats the manual value and threshold scheme of the temperature classes with whole numbers. It
// does not descend from them, so FallBack and ShowsValues are not available here.
class TNodRessIEEOM_SR65LI : public TNodRessIEEOM {
  BRIXY_NOD_CLASS(TNodRessIEEOM_SR65LI)

 public:
  static void Describe(TNodDescriptor& d);
  uint16_t DeviceClassId() const override { return kEnOceanLight; }
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  uint8_t ExpectedOrg() const override { return kEnOceanEsp24bs; }
  bool DecodeTelegram(const TEnOceanTelegram& telegram) override;
  void StatusArgs(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool StateFlag(bool& out) override {
    out = manual_ != 0;
    return true;
  }
  int32_t Lux() const { return lux_; }

 protected:
  TNodRessIEEOM_SR65LI() = default;

 private:
  int32_t lux_ = 0;
  int8_t manual_ = 0;
  int32_t manual_val_ = 20000;
  // Can hold a fraction, which is lost once the value goes into the integer lux_.
  double measured_ = 0;
  ThresholdRecord thresholds_{5000, 25000, 1000, kThresholdNormal};

  static const TPropTable<TNodRessIEEOM_SR65LI>& Props();
};

// The label text of a device class by its class id; 0 for none.
uint32_t EnOceanClassLabelText(int32_t class_id);
// The site looks classes up by id when it offers or creates a learnt point, so registration has to
// come first.
void RegisterEnOceanSensorClasses();
