// TNodAgentTeleAlarmSMS (class 117, "Media Type -> GSM-SMS"): sends each
// journal event of its recipients as a short message through one of the
// station's GSM modems. The message is the event by the template
// (HyperText, 13; "^R" gives a line break), cut at 160 characters; the
// entry's Param is the mobile number.
//
// Each TATActionTeleAlarmSMS carries one event to one user:
//   waiting (0, 1)  the search for a modem starts (state 2), 60 s at most
//   searching (2)   the first modem network that can send a message now,
//                   in the agent's modem set when it has one; the record
//                   goes to its SMS slot (a ticket); none within 60 s: 13
//   sending (3)     the ticket's state: sent confirms and raises the user's
//                   cursors; no answer from the modem: 13; refused: 8; not
//                   sent within 900 s: 13
// The modem is held by a subscription and the ticket, both let go when the
// action ends or goes; a modem network that goes meanwhile fails it with 11.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"
#include "alarms/phone/modem_action.h"
#include "kernel/lib/sms_queue.h"
#include "tree/core/prop_table.h"

class TNodNetU;

inline constexpr int32_t kClassIdAgentGsmSms = 117;
enum : int32_t { kGsmSmsAgentPropHyperText = 13 };
inline constexpr int32_t kGsmSmsTabFormat = 4;
inline constexpr int32_t kGsmSmsSearchSecs = 60;
inline constexpr int32_t kGsmSmsSendSecs = 900;

class TNodAgentTeleAlarmSMS : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodAgentTeleAlarmSMS)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  bool UsesParam() const override { return true; }
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;

  const std::string& MessageTemplate() const { return template_; }

 protected:
  TNodAgentTeleAlarmSMS() = default;

 private:
  std::string template_;
  static const TPropTable<TNodAgentTeleAlarmSMS>& Props();
};

class TATActionTeleAlarmSMS : public TATActionTeleModem {
 public:
  using TATActionTeleModem::TATActionTeleModem;
  ~TATActionTeleAlarmSMS() override;

  // Once queued: the record from the event; fails with 8 when it cannot
  // be made.
  void Prepare(const JrnlEvent& event);
  bool AcceptsModem(TNod* modem, const TNodSet* set) override;
  void Execute() override;
  std::string StatusText() const override;

  const TSmsRecord& Sms() const { return sms_; }
  uint32_t Ticket() const { return ticket_; }
  TNodNetU* ModemNet() const { return modem_; }

 private:
  void ReleaseModem();
  void ModemHeard(TNod* node, int notice);
  void Conclude(uint8_t code);

  int32_t event_id_ = 0;
  TSmsRecord sms_;
  TNodNetU* modem_ = nullptr;
  uint32_t ticket_ = 0;
  int32_t search_until_ = 0;  // uptime seconds
  int32_t send_until_ = 0;
};

void RegisterGsmSmsAgent();
