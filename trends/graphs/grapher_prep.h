// TNodRIA_GRPHPrep: one saved preparation of the graph generator, a child
// "Prep_" + node id of the grapher's "Preps" folder. Its own BLOB holds the
// configuration block (JSON), property 1 "Libelle" its name (63), property 2
// "DataParameters" the data block (JSON).
#pragma once

#include <string>
#include <string_view>

#include "tree/values/variables.h"

class TBuffer;

inline constexpr int32_t kClassIdGrapherPrep = 437;

class TNodRIA_GRPHPrep : public TNodVarBLOB {
  BRIXY_NOD_CLASS(TNodRIA_GRPHPrep)

 public:
  static constexpr int32_t kPropName = 1;
  static constexpr int32_t kPropData = 2;

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;

  const std::string& Label() const { return label_; }
  // Replaces the blocks and the name, and names the node "Prep_" + its id.
  void Store(std::string_view config, std::string_view name, std::string_view data);
  std::string_view ConfigText() const;
  std::string_view DataText() const;
  // The preparation as the grapher reads it (see grapher_service.h).
  std::string Json() const;

 protected:
  TNodRIA_GRPHPrep() = default;

 private:
  std::string label_;
};
