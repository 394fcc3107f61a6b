// The address of a meter site's point: the index of the variable it reads
// (property 1 "VarNum", what the structure file keeps), clamped to the
// owning site's table of variables once the site is known. The meter sites'
// own address classes say how many variables their site has and load what
// the chosen variable gives (offsets, fields, captions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodPropIEAddressVariable : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressVariable)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override;
  void SetAddressText(std::string_view text) override;

  // The index clamped to the site's variables, then the variable loaded;
  // nothing without a site above (it is clamped again once started).
  void SetVariable(int index);
  int Variable() const { return index_; }

 protected:
  TNodPropIEAddressVariable() = default;
  // How many variables the owning site has; negative without a site.
  virtual int VariableCount() const = 0;
  // The index changed (or was confirmed): load what it gives.
  virtual void VariableChanged() {}

 private:
  int16_t index_ = 0;

  static const TPropTable<TNodPropIEAddressVariable>& Props();
};
