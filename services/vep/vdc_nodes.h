// The two nodes of the process node that make the station a VDC server:
// "VDCServer", whose value is the operator's on/off switch and which keeps
// the sessions and units, and "VEPServer", the front end whose page is the
// address units post their exchanges to.
#pragma once

#include <cstdint>

#include "services/vep/vdc_server.h"
#include "tree/values/variables.h"

class TNodVDC_Server : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodVDC_Server)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // Its switch and the units callers created, to remove
  // (vdc_server_page.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  // Running: switched on and registered as the station's server.
  bool Ready() const { return ready_; }
  TVdcServer& Server() { return server_; }

 protected:
  TNodVDC_Server() = default;

 private:
  void Start();
  void Stop();

  bool ready_ = false;
  uint16_t menu_id_ = 0;
  int32_t last_second_ = -1;
  TVdcServer server_;
};

// The station's running VDC server; nil when none is registered.
TNodVDC_Server* RegisteredVdcServer();

class TNodVDC_VEPFrontal : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodVDC_VEPFrontal)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // Any caller reaches the page: the exchange checks who it is.
  int8_t ViewLevel() const override { return 0; }
  // One exchange: the posted body in, the reply (or nothing, the
  // connection then closes) out.
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodVDC_VEPFrontal() = default;
};

void RegisterVdcNodeClasses();
