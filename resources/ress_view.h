// TRessView: the synoptic view of a resource ("View", property 1).
//
// Contract. The synoptic layer's resource view derives from TRessView and
// registers its class in the View slot (ress_plugin_classes.h); every
// resource then declares one child of it as property 1. With no class
// registered a resource has no property 1. The resource asks nothing more of
// it. The class is abstract: no node of it is made as such.
#pragma once

#include "tree/core/node.h"

class TRessView : public TNodMajor {
  BRIXY_NOD_CLASS(TRessView)

 protected:
  TRessView() = default;
};
