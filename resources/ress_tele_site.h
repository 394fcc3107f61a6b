// TRessTeleSite: a remote telegestion site, as the resource folder sees it.
//
// Contract. The telegestion layer's site resources derive from
// TRessTeleSite. A status selection of sites (TRessSelection::Sites) lists,
// for each resource chosen, the site it is or lies in; FindSiteByCaption
// compares a peer's identity with SiteCaption (a site may answer another
// text than its caption). Without that layer no resource derives from it:
// selections of sites are empty and sites are compared by caption. The class
// is abstract: no node of it is made as such.
#pragma once

#include <string>

#include "resources/ress_base.h"

class TRessTeleSite : public TNodRess {
  BRIXY_NOD_CLASS(TRessTeleSite)

 public:
  virtual std::string SiteCaption() = 0;

 protected:
  TRessTeleSite() = default;
};
