// TNodATARTCMess: a telephone alarm agent whose protocol carries a text
// message (pagers, short-message centres). Property 14 (HyperText) is the
// message template (the codes ^1 .. ^8, ^R, ^L, ^T of the journal's
// templates); a new agent gets "^2 <<^8>> Ress: ^4 " + "Status" in the
// language of the station that makes it + ": ^5". Its "Format" tab (4)
// edits the template, shows it applied to the journal's sample event, and
// lists the codes.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/phone/phone_agent.h"

enum : int32_t { kMessAgentPropHyperText = 14 };
inline constexpr int32_t kMessAgentTabFormat = 4;
inline constexpr size_t kMessTemplateMax = 255;

class TNodATARTCMess : public TNodAgentTARTC {
  BRIXY_NOD_CLASS(TNodATARTCMess)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;

  const std::string& MessageTemplate() const { return template_; }

 protected:
  TNodATARTCMess() = default;

 private:
  void WriteFormatSection(THTMLBuffer& page);

  std::string template_;
  static const TPropTable<TNodATARTCMess>& Props();
};
