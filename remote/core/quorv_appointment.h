// TNodRessIEQuorVAppointment (668, "Appointment QuorV"): the one appointment
// point of a QuorV site (its fixed child "Appoint").
//
// It holds seven appointments (quorv_record.h), each a property and a text
// output pin in the long form: 51 "Schedule" the current appointment, 52
// "ToMake" the one to send, 53..57 "APT0".."APT4" the station's own, read
// back. It counts met (CptAck 48) and missed (CptLost 49) appointments and
// is in fault while the appointment cycle is broken.
//
// The cycle, with the QuorV agent (quorv_agent.h):
//   1. the agent proposes the next appointment (SetNextAppointment): it
//      becomes "ToMake" and is exported to the station's ":Appoint.Cmd" in
//      the short form (or sent by SMS, then AcknowledgeExport);
//   2. the station's acknowledgement (ExportDone) judges the current
//      appointment: met when it comes less than 300 s from its time, either
//      side; "ToMake" becomes current with status 1;
//   3. the point then reads the station's command status (":Appoint.Cmd",
//      exchange index 52) and its five appointments (":Appoint.APT0".."4",
//      indexes 53..57), one import after the other;
//   4. when the station did not call, the agent reports AppointmentLost,
//      which clears both the current and the "ToMake" appointment.
// Broken (the fault and witness): now is at or past the current
// appointment (so also without one), or it was made by SMS, or its status
// is neither 1 nor 2. Recomputed at start, after a status import and a
// reset; cleared by a met appointment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_point.h"
#include "remote/core/quorv_record.h"

enum : int32_t {
  kQuorVAptPropEventOnAck = 46,
  kQuorVAptPropEventOnLost = 47,
  kQuorVAptPropCptAck = 48,
  kQuorVAptPropCptLost = 49,
  kQuorVAptPropHold = 50,
  kQuorVAptPropSchedule = 51,
  kQuorVAptPropToMake = 52,
  kQuorVAptPropAPT0 = 53,  // .. 57 "APT4"
  kQuorVAptPropAPT4 = 57,
};

inline constexpr int32_t kClassIdRessIEQuorVAppointment = 668;
// An acknowledgement this close to the appointment (either side) meets it.
inline constexpr int32_t kQuorVMeetWindowSecs = 300;
// How far ahead an appointment may be proposed (40 days, excluded).
inline constexpr int32_t kQuorVAheadMaxSecs = 3456000;
// The status of an appointment to send, and of one the station took.
inline constexpr uint8_t kQuorVStatusToMake = 6;
inline constexpr uint8_t kQuorVStatusRecorded = 1;
// The reset button of the status and statistics sections.
inline constexpr uint8_t kQuorVCmdReset = 39;

// The station's status text of a status code (00..255), French only in the
// station's own list, as the station writes them.
uint32_t QuorVStatusTextId(int32_t status);

class TNodRessIEQuorVAppointment : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEQuorVAppointment)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string GetCaption() const override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ValueText16() override;
  void DefaultPageSize(int& width, int& height) override;

  // ---- The exchange with the station ---------------------------------------
  // ":Appoint.Cmd" while the status is read (index 52), ":Appoint.APTn"
  // while appointment n is read (53 + n); empty otherwise.
  std::string ImportAddressText() const;
  std::string ExportAddressText() override { return std::string(kCmdAddress); }
  // The short form of "ToMake", as a text.
  TIEValue WireValue(bool exported) override;
  // Exchange index 53, then the import request.
  void RequestImport() override;
  bool StoreImportValue(const TIEValue& value, uint16_t number) override;
  bool ExportDone(uint16_t number) override;

  // ---- The agent's operations ----------------------------------------------
  // Accepted only for a date in the future and less than 3,456,000 s ahead,
  // a label and Hold off: "ToMake" := the appointment (status 6, not yet
  // updated), then an export and an import are requested.
  bool SetNextAppointment(int32_t date, uint8_t priority, bool sms, std::string_view phone,
                          std::string_view label, uint8_t duration);
  // Broken, CptLost + 1, the "Rendez-vous perdu" event (EventOnLost), and
  // the current and "ToMake" appointments cleared.
  void AppointmentLost();
  // As if the station had acknowledged the export (the appointment went
  // by SMS).
  void AcknowledgeExport();
  // Every appointment cleared, the counters and the exchange status reset.
  void ResetAppointments();

  // 0 Schedule, 1 ToMake, 2..6 APT0..APT4.
  const TQuorVAppointment& Record(int n) const { return records_[size_t(n)]; }
  const TQuorVAppointment& Current() const { return records_[0]; }
  const TQuorVAppointment& ToMake() const { return records_[1]; }
  int32_t CptAck() const { return cpt_ack_; }
  int32_t CptLost() const { return cpt_lost_; }
  bool Broken() const { return broken_; }
  bool Hold() const;
  int32_t ExchangeIndex() const { return index_; }

  // ---- Pages (quorv_appointment_pages.cpp) -------------------------------
  // Only the counters' tab: the appointment point has no settings tabs.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlEventSection(TRessPage& page, bool editable) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

 protected:
  TNodRessIEQuorVAppointment() = default;

 private:
  static constexpr std::string_view kCmdAddress = ":Appoint.Cmd";
  static const TPropTable<TNodRessIEQuorVAppointment>& Props();
  static bool WriteRecord(TNodRessIEQuorVAppointment& point, int32_t index, const TVODRecord& rec);
  void RecomputeBroken();
  void SetRecord(int32_t index, const TQuorVAppointment& a);
  void AppointmentEvent(uint32_t text_id, const TQuorVAppointment& a);
  void ScheduleSection(TRessPage& page);
  void RecordRow(TRessPage& page, int32_t index);
  void CountersSection(TRessPage& page);

  std::array<TQuorVAppointment, 7> records_{};
  bool event_on_ack_ = false;
  bool event_on_lost_ = false;
  int32_t cpt_ack_ = 0;
  int32_t cpt_lost_ = 0;
  int32_t index_ = 0;
  bool broken_ = true;
  std::string wire_text_;
};
