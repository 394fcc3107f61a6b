// TActorResources: what the node-bound actor controls ask of the resources
// (the info icon's target, the status text, the "Resource graph" picture).
//
// Contract. The resources register one implementation at start
// (SetActorResources); ActorResources() is nil while none is registered,
// and the controls then see no resource: no info icon, a bound node's own
// value text, no state picture.
// - ResourceOf: the resource the node is or lies below; nil when none;
// - StatusText: the bound resource's status value text; empty when the
//   bound node is no resource;
// - HtmlStateIcon: answers the call for the bound resource's state picture
//   (kind "Resource graph"); nothing when the bound node is no resource.
#pragma once

#include <string>

class TNod;
struct TActCallCtx;

class TActorResources {
 public:
  virtual ~TActorResources() = default;
  virtual TNod* ResourceOf(TNod* node) = 0;
  virtual std::string StatusText(TNod* bound) = 0;
  virtual void HtmlStateIcon(TNod* bound, TActCallCtx& ctx) = 0;
};

void SetActorResources(TActorResources* resources);
TActorResources* ActorResources();
