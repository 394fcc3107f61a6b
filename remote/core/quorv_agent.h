// TNodAgentTeleQuorV (125): the QuorV appointment agent. It gives every
// QuorV station it serves a time to call this station back, spread over a
// repeating cycle and over up to four receiving modems, and tells the
// station by SMS through a GSM modem ("VIP>APT!;" and the appointment in
// its short form, quorv_record.h).
//
// Cycle: starts at APTStart (11) and every APTInterval (12) seconds after;
// the next start is at least 900 s away (else the one after). Slot k of a
// cycle begins (k - 1) x APTDelay (13) after its start. The sites are
// spread first over the usable receiving modems (ModemRx1..4, 15..18: same
// slot, one modem each), then over the slots: with n modems the site at
// position p (from 1) of the round has slot (p - 1) div n + 1 and modem
// (p - 1) mod n + 1.
//
// One site per 100-ms run (Dispatch), walking the sites bound through
// their APTAgent in a round; the modems are collected at the start of each
// round. For the site's appointment point (quorv_appointment.h):
//   - no current appointment: a new one is proposed, with an SMS;
//   - the current one's window (its time + APTDelay) still open: a new one
//     is proposed without SMS when both the current and the proposed one
//     lie before the site's slot;
//   - the window passed: the appointment is lost, a new one proposed with
//     an SMS.
// Nothing is proposed without a receiving modem, without the site's
// telephone number, with an SMS modem missing, off or full when an SMS is
// due, or when the point refuses the date; the site is seen again in the
// next round. An SMS the modem cannot queue leaves the appointment to be
// exported to the station by the normal exchange.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "alarms/core/tele_agent.h"

class TNodNetU;
class TNodNetModemGSM;
class TNodRessIESiteQuorV;
class TNodRessIEQuorVAppointment;

enum : int32_t {
  kQuorVAgentPropStart = 11,
  kQuorVAgentPropInterval = 12,
  kQuorVAgentPropDelay = 13,
  kQuorVAgentPropLabel = 14,
  kQuorVAgentPropModemRx1 = 15,  // .. 18 ModemRx4
  kQuorVAgentPropModemSMS = 19,
};

inline constexpr int32_t kClassIdAgentTeleQuorV = 125;
inline constexpr int32_t kQuorVIntervalMin = 1800;
inline constexpr int32_t kQuorVIntervalMax = 3456000;
inline constexpr int32_t kQuorVDelayMin = 60;
inline constexpr int32_t kQuorVDelayMax = 1800;
// A cycle start closer than this is skipped for the next one.
inline constexpr int32_t kQuorVStartMarginSecs = 900;
inline constexpr int kQuorVModemsMax = 4;
inline constexpr size_t kQuorVModemNumberMax = 15;
inline constexpr std::string_view kQuorVSmsCommand = "VIP>APT!;";
// The page's "Reinitialization of meetings" button.
inline constexpr uint8_t kQuorVAgentCmdReset = 25;

class TNodAgentTeleQuorV : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TNodAgentTeleQuorV)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Dispatch() override;
  void HandleAction(THTMLBuffer& page, uint8_t code) override;
  void HtmlPageSection(THTMLBuffer& page) override;
  uint64_t KindSet() const override;

  // UTC seconds; 0 when the agent is off, in error or has no interval.
  int32_t NextCycleStart() const;
  // The bound QuorV sites x APTDelay.
  int32_t CycleDuration();
  // 0 for k <= 0.
  int32_t SlotStart(int32_t k) const;
  void RestartScan() { cursor_ = 0; }
  // The next QuorV site of the round; nil at its end.
  TNodRessIESiteQuorV* NextSite();
  void CollectModemNumbers();
  TNodNetModemGSM* SmsModem() const;
  bool SmsModemReady() const;
  bool SendAppointmentSms(std::string_view phone, std::string_view appointment);
  // Proposes the site's next appointment in its slot (see the header).
  bool PlanAppointment(TNodRessIESiteQuorV& site, TNodRessIEQuorVAppointment& point, bool sms);
  void RequestReset() { reset_request_ = true; }

  int32_t StartTime() const { return start_; }
  int32_t Interval() const { return interval_; }
  int32_t Delay() const { return delay_; }
  const std::string& Label() const { return label_; }
  int ModemCount() const { return modem_count_; }
  const std::string& ModemNumber(int m) const { return modem_numbers_[size_t(m)]; }
  int32_t Cursor() const { return cursor_; }

 protected:
  TNodAgentTeleQuorV() = default;

 private:
  static const TPropTable<TNodAgentTeleQuorV>& Props();
  static bool WriteStart(TNodAgentTeleQuorV& agent, int32_t index, const TVODRecord& rec);
  void ResetAllAppointments();
  void ServeSite(TNodRessIESiteQuorV& site);
  void ParametersSection(THTMLBuffer& page);
  void SitesGrid(THTMLBuffer& page);

  int32_t start_ = 0;
  int32_t interval_ = 86400;
  int32_t delay_ = 300;
  std::string label_;
  uint8_t priority_ = 1;
  int32_t cursor_ = 0;
  bool reset_request_ = false;
  int modem_count_ = 0;
  std::array<std::string, kQuorVModemsMax> modem_numbers_{};
  // Of the site being served: its slot's start and receiving modem.
  int32_t slot_start_ = 0;
  int modem_ = 0;
};
