// The panel's site and its serial line:
// - TNodRessKelBusDolmec (class 662): a field-bus site that owns the
//   panel's home screen (43 "Dolmec", a TNodDolmecStd), the sets its lists
//   of states browse (44 "SetList", nested sets kept as members) and the
//   input that makes the panel beep (45 "ToggleBeep": on, the panels of
//   the screen beep every 2 s until a key is pressed, which sets it back);
// - TNodNetComDolmec (class 524): a COM network whose connection speaks
//   protocol 6 and comes up on its own, placed below the site so that the
//   panel's session finds its home screen there.
// The site's page (dolmec_site_pages.cpp) edits the screen's settings and
// the set list.
#pragma once

#include <cstdint>

#include "fieldbus/kelbus/kelbus_site.h"
#include "links/serial/net_com.h"

class TNodDolmecStd;
class TNodSet;
class TNodScreen;

class TNodRessKelBusDolmec : public TNodRessKelBusSite {
  BRIXY_NOD_CLASS(TNodRessKelBusDolmec)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  void Changed(TNod* node) override;
  // The panel's own picture among the resources.
  void IconRecord(TRessIconRecord& out) override;
  // dolmec_site_pages.cpp
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleToggleAction(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  TNodDolmecStd* Screen() const;
  TNodSet* SetList() const;

 protected:
  TNodRessKelBusDolmec() = default;
};

class TNodNetComDolmec : public TNodNetCom {
  BRIXY_NOD_CLASS(TNodNetComDolmec)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodNetComDolmec() = default;
};
