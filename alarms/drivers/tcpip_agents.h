// The alarm agents that deliver journal events over TCP connections of the
// station, each with a primary and a secondary connection:
//
// TNodATTCPIP (class 127, "Media Type -> TCP/IP") hands each event to a
// VidUZ or VidUZ+ connection (protocols 2 and 29), whose protocol
// transmits it. An event is sent only once it is more than 60 s old.
//
// TNodATTCPIPSIA (class 136) sends events to an alarm receiving centre in
// SIA DC-09 (protocol 40, sia_driver.h). Only the events of the resources of
// its SIA set go out, each with its member's codes and zone; the others are
// passed over. Each path has its own sequence number (1..9999, in memory
// only) and a link test: a path silent for WDDelay seconds gets a "NULL"
// message when a recipient has nothing to send.
//
// The road of an event: the agent's 100 ms run finds a recipient with an
// event (TNodAgentTeleAlarm) and queues an action (tcpip_actions.h) on the
// primary path; the action starts the path's connection with its id in the
// link record; the session reports in the action's progress mark 0 (2
// sending, 3 confirmed, 4 refused) and the action concludes. A failure is
// retried on the other path.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/core/alarm_agent.h"

class TNodAlias;
class TNodConnexionTCP;
class TNodSetSIA;

inline constexpr int32_t kClassIdAgentTcpip = 127;
inline constexpr int32_t kClassIdAgentSia = 136;

enum : int32_t {
  kTcpipAgentPropCnx1 = 13,
  kTcpipAgentPropCnx2 = 14,
  kSiaAgentPropWDDelay = 15,
  kSiaAgentPropSetList = 16,
};

inline constexpr int32_t kTcpipEventMinAgeSecs = 60;
inline constexpr int32_t kSiaWDDelayLeast = 10;
inline constexpr int32_t kSiaWDDelayMost = 3888000;
inline constexpr int32_t kSiaRetrySecs = 10;

class TNodATTCPIP : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TNodATTCPIP)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  uint64_t KindSet() const override { return (uint64_t{1} << 2) | (uint64_t{1} << 29); }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;

  // The connection of a path (0 primary, 1 secondary) when it is usable:
  // a TCP connection that is enabled; nil otherwise.
  TNodConnexionTCP* UsableConnexion(uint8_t path) const;
  TNodAlias* ConnexionAlias(uint8_t path) const;

 protected:
  TNodATTCPIP() = default;
  // Queues an action of the agent's kind on a path.
  virtual void QueueAction(TNodUser& user, TNodPropUserDiffArg& entry, uint8_t path);
};

class TNodATTCPIPSIA : public TNodATTCPIP {
  BRIXY_NOD_CLASS(TNodATTCPIPSIA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint64_t KindSet() const override { return uint64_t{1} << 40; }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  void NoEvent(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  bool UsesParam() const override;

  TNodSetSIA* Set() const;
  int32_t WDDelay() const { return wd_delay_; }
  void RearmLinkTest(uint8_t path);
  bool LinkTestDue(uint8_t path) const;
  uint16_t SequenceOf(uint8_t path) const { return sequence_[path & 1]; }
  void AdvanceSequence(uint8_t path);

  // Pages (sia_pages.cpp): the "Resources list" tab and the link-test
  // interval among the parameters.
  void HtmlTabs(THTMLBuffer& page) override;
  void HtmlPageSection(THTMLBuffer& page) override;
  void HtmlSettingsSection(THTMLBuffer& page) override;
  void HtmlExtraSection(THTMLBuffer& page) override;

 protected:
  TNodATTCPIPSIA() = default;
  void QueueAction(TNodUser& user, TNodPropUserDiffArg& entry, uint8_t path) override;

 private:
  void RearmBoth();

  int32_t wd_delay_ = 60;
  uint16_t sequence_[2] = {1, 1};
  int32_t link_test_due_[2] = {0, 0};  // uptime seconds
  // May the viewer of the resources list change the set (decided before the
  // agent page takes its edit flag down).
  bool list_editable_ = false;

  static const TPropTable<TNodATTCPIPSIA>& Props();
};

// Registers the agent classes with the telegestion folder's list.
void RegisterTcpipAgents();
