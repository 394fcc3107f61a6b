// The actions of the TCP/IP and SIA alarm agents (tcpip_agents.h).
//
// TATActionTCPIP, by state:
//   waiting (0)        connect on its path
//   retry due (1)      connect on the other path
//   connect            the path's connection when usable and idle, else the
//                      other path's; started with the action's id in its link
//                      record (mark 0 "?", state 2); none: concluded
//   running (2)        follows mark 0 while the connection is active:
//                      1 or 2 wait, 3 confirmed once the exchange watchdog
//                      elapsed, 4 (refused) fails with 12; a connection back
//                      to idle concludes: mark 3 transmitted, anything else
//                      fails with 9
//   transmitted (3)    confirmed
//   failed (5)         the connection released; a retryable result retries
//
// TATActionTCPIPSIA adds the SIA session's side (TSiaSource): the event (or
// a link test), the path's sequence number, and the recipient's account and
// prefix, parsed from the entry's Param "account|prefix[;account|prefix]"
// and used when the process switch SIATransInUser is on.
#pragma once

#include <cstdint>
#include <string>

#include "alarms/drivers/sia_driver.h"
#include "links/core/tele_action.h"

class TNodATTCPIP;
class TNodATTCPIPSIA;
class TNodConnexionTCP;
class TNodUser;

class TATActionTCPIP : public TATAction {
 public:
  TATActionTCPIP(TNodATTCPIP* agent, TNodPropUserDiffArg* entry, TNodUser* user, uint8_t path);
  ~TATActionTCPIP() override;

  // Once queued: fails with 8 without a user recipient, journal or agent.
  void Prepare();
  void Execute() override;

  uint8_t Path() const { return path_; }
  bool Holding() const { return holding_; }

 protected:
  TNodATTCPIP* TcpipAgent() const;
  TNodConnexionTCP* Held() const;

 private:
  void Connect(bool switch_path);
  void Follow();
  void Conclude();
  void Release();

  uint8_t path_ = 0;
  bool holding_ = false;
};

// The primary and secondary account and prefix of a recipient's Param.
struct TSiaAccounts {
  std::string account[2];
  std::string prefix[2];
};
TSiaAccounts ParseSiaAccounts(std::string_view param);

class TATActionTCPIPSIA : public TATActionTCPIP, public TSiaSource {
 public:
  TATActionTCPIPSIA(TNodATTCPIPSIA* agent, TNodPropUserDiffArg* entry, TNodUser* user,
                    uint8_t path);

  void SiaFetch(TSiaMessage& message) override;
  void SiaSent() override;
  void SiaAcknowledged() override;
  void SiaRefused() override;

  const std::string& Account() const { return accounts_.account[Path()]; }
  const std::string& Prefix() const { return accounts_.prefix[Path()]; }
  int32_t SentEventId() const { return sent_event_id_; }

 private:
  TNodATTCPIPSIA* SiaAgent() const;

  TSiaAccounts accounts_;
  int32_t sent_event_id_ = 0;
};
