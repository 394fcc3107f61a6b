// TSmallScreenResources: what the small-screen pages ask of the resources,
// which are built above the web pages.
//
// Contract. The resources' small-screen parts register one implementation
// when they are registered (SetSmallScreenResources); SmallScreenResources()
// is nil while none is registered, and the pages then take every resource as
// in service with its plain value text, no small-screen commands and no
// command panel.
// - InService: the resource is in service (enabled, registered, its
//   equipment in service);
// - StatusText: the value text of lists (in fault, wrapped in "##");
// - AllowsCommands: the resource allows commands on small screens (option
//   bit 10);
// - MayCommand: the request's user may command the resource (level 3, or
//   level 2 and a shared command group);
// - WriteCommandPanel: writes the resource's command panel; the page node is
//   the resource meanwhile.
#pragma once

#include <string>

class TNod;
class THTMLBuffer;

class TSmallScreenResources {
 public:
  virtual ~TSmallScreenResources() = default;
  virtual bool InService(TNod* resource) = 0;
  virtual std::string StatusText(TNod* resource) = 0;
  virtual bool AllowsCommands(TNod* resource) = 0;
  virtual bool MayCommand(TNod* resource, THTMLBuffer& page) = 0;
  virtual void WriteCommandPanel(TNod* resource, THTMLBuffer& page) = 0;
};

void SetSmallScreenResources(TSmallScreenResources* resources);
TSmallScreenResources* SmallScreenResources();
