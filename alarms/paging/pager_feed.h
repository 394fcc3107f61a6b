// What a paging session asks of the action it serves: the recipient's next
// message, and where a delivered one goes. The ESPA, TAP and UCP sessions
// find it on their action (TNetSocket::TeleAction); a session whose action
// is not a feed has nothing to send.
#pragma once

#include <cstdint>
#include <string>

struct TPagerMessage {
  std::string address;  // pager id, call address or mobile number
  std::string text;     // the event text, formatted by the agent's template
  int32_t event_id = 0;
};

// The four ESPA codes sent with a page (records 3 to 6).
struct TEspaCodes {
  int32_t beep = 1;
  int32_t call = 1;
  int32_t count = 1;
  int32_t priority = 1;
};

// The settings of a TAP log-on.
struct TTapLogon {
  bool eight_bits = false;  // false: 7 data bits with even parity
  std::string password;     // at most 15 characters are sent
};

class TPagerFeed {
 public:
  virtual ~TPagerFeed() = default;
  // The recipient's next message; false when there is none.
  virtual bool NextMessage(TPagerMessage& message) = 0;
  // The far end took the message.
  virtual void MessageDelivered(const TPagerMessage& message) = 0;
  virtual TEspaCodes EspaCodes() const { return {}; }
  virtual TTapLogon TapLogon() const { return {}; }
  // The originator address of a UCP submission (the modem's own number).
  virtual std::string UcpOriginator() const { return {}; }
};
