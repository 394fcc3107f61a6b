// TNodRessVCA, the flow resource "Flux" (class id 686): records the values
// of its "_" input pins into its record table ("VCA") at the end of each
// period of the table and on each rising edge of its run command "Cmd".
// It shows the count of records, the time of the newest one and a pulse on
// each record, and is in fault while the table's transfer status is not OK.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodVCA;

inline constexpr int32_t kClassIdRessVCA = 686;

enum : int32_t {
  kFlowPropCmd = 35,
  kFlowPropStepCount = 36,
  kFlowPropStepTime = 37,
  kFlowPropLog = 38,
  kFlowPropFirstField = 39,  // the "_" input pins of the fields
};

class TNodRessVCA : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessVCA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;

  void Cycle() override;
  // "???" without table; the transfer status text in fault; else "Ok".
  std::string ValueText() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void UpdateVCAInputs() override;

  TNodVCA* Table() const;
  bool LastLog() const { return log_; }

 protected:
  TNodRessVCA() = default;

 private:
  int32_t last_second_ = -1;
  int32_t shown_time_ = 0;
  int32_t shown_count_ = -1;
  bool log_ = false;
  static const TPropTable<TNodRessVCA>& Props();
};
