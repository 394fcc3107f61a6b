// TNodRessInfo: the information child "Info" of every resource (property
// 24): a web link, operating notes, a description and an alias to a
// synoptic page. Its own Boolean value is kept as a stored property's; the
// operator page it renders comes with the resource pages.
#pragma once

#include "tree/values/typed_props.h"

class TNodAlias;

enum : int32_t {
  kRessInfoPropURL = 1,
  kRessInfoPropNote = 2,
  kRessInfoPropDescriptor = 3,
  kRessInfoPropSyn = 4,
};

class TNodRessInfo : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodRessInfo)

 public:
  void Action(int action) override;
  // Every session of level 1 or more may open the operator page.
  int8_t ViewLevel() const override { return 1; }
  // The "Syn" alias; nil when missing.
  TNodAlias* SynAlias() const;
  // Set on create: the resource's link leads here.
  bool LinkEnabled() const { return link_enabled_; }

 protected:
  TNodRessInfo() = default;

 private:
  bool link_enabled_ = false;
};
