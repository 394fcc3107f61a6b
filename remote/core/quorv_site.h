// TNodRessIESiteQuorV (656, "QuorV Site"): the site of one QuorV station, a
// small remote unit that pushes to this station over VOP (product code
// "2E") and calls back at agreed times. The VOP import makes it when such a
// station first describes itself (CreateQuorVSite).
//
// It always holds its appointment point, a fixed child named "Appoint"
// (quorv_appointment.h), which no build deletes: the site puts it back on
// every build's list. APTAgent (79) names the QuorV agent that gives the
// station its appointments (quorv_agent.h).
//
// Credentials: the station logs in as "SYSTEM"; its password is not built
// in. It stays empty until an installer sets it on the site's page (the
// password is write-only, as on every telegestion site).
#pragma once

#include <cstdint>
#include <string_view>

#include "remote/core/tele_site.h"

class TNodRessIEQuorVAppointment;

inline constexpr int32_t kQuorVSitePropAPTAgent = 79;
inline constexpr std::string_view kQuorVAppointmentName = "Appoint";
// The creation mark of the appointment point.
inline constexpr int32_t kQuorVAppointmentMark = 80;

class TNodRessIESiteQuorV : public TNodRessIESiteTeleVOPImport {
  BRIXY_NOD_CLASS(TNodRessIESiteQuorV)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  const TNodClass& AddressClass() const override;
  // The inherited reset, then the appointment point back on the list.
  void ResetPointList() override;

  TNodRessIEQuorVAppointment* Appointment() const { return appointment_; }
  // The QuorV agent APTAgent designates; nil when none.
  TNod* AppointmentAgent() const;

 protected:
  TNodRessIESiteQuorV() = default;
  // "Appointment" with the "Agent" row, after the local connection.
  void HtmlCommunicationRows(TRessPage& page) override;

 private:
  static const TPropTable<TNodRessIESiteQuorV>& Props();
  void FindAppointment();

  TNodRessIEQuorVAppointment* appointment_ = nullptr;
};

// A QuorV site in the resource folder under the next free resource name,
// identity and title from the key (trimmed, 63 characters), station kind 5
// and Build on; a connection given becomes its Connexion. Nil without a
// resource folder.
TNodRessIESiteQuorV* CreateQuorVSite(std::string_view identity, TNod* connection);
void RegisterQuorVClasses();
