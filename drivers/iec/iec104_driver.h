// The IEC 60870-5-104 controlled station (outstation): protocol 41,
// "IEC 60870-5-104", a protocol instance TMessagerieIEC104 with one session
// TSocketIEC104 per master connection.
//
// The session reads the TCP byte stream as APDUs (a frame split over
// several reads is joined again; bytes that are no APDU close the link),
// answers STARTDT, STOPDT and TESTFR, keeps the sequence numbers and the k
// and w windows with the timers t1 and t3, and serves the ASDUs of its
// sites (iec104_site.h): commands, general and counter interrogation, clock
// synchronisation, and the spontaneous changes of its ranges.
//
// States: 0 idle, 1 serving a received ASDU, 3 choosing the next range of
// an interrogation, 4 choosing the next range with an unsent change, 5
// sending an interrogation response, 6 sending a spontaneous change, 7 the
// WDDelay pause after an I-frame.
//
// Commands and clock synchronisations are obeyed only from the masters the
// connection's "AllowedMasters" lists (none by default); others get a
// negative confirmation.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "drivers/iec/iec104_apci.h"
#include "links/core/link_objects.h"

class TNodConnexion;
class TNodRessIESiteIEC104;
class TNodRessIEC104AddRange;

// Session states.
enum : uint8_t {
  kIec104Idle = 0,
  kIec104Serve = 1,
  kIec104GiNext = 3,
  kIec104SpontNext = 4,
  kIec104GiSend = 5,
  kIec104SpontSend = 6,
  kIec104Pause = 7,
};

// The receive and send queues stop at this many bytes.
inline constexpr size_t kIec104QueueMax = 25500;

// The session's parameters (connection properties 40..49), clamped.
struct TIec104Params {
  TIec104Sizes Sizes;
  int32_t T1 = 15;
  int32_t T3 = 20;
  int32_t W = 8;
  int32_t K = 12;
  int32_t WDDelay = 2;
  bool ClockSyncGMT = false;
  std::string AllowedMasters;
};
// Reads, clamps and writes back the connection's parameters.
TIec104Params Iec104ReadParams(TNodConnexion* connection);
// True when the address is among the listed masters ("*" lists every one).
bool Iec104MasterAllowed(std::string_view list, uint32_t address);

class TSocketIEC104 : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketIEC104)

 public:
  void Event(TTeleEvent kind) override;
  void Close(TComResult reason) override;
  // Bytes of the TCP stream.
  TComResult Receive(TBuffer& buffer);

  uint8_t SessionState() const { return state_; }
  bool Started() const { return started_; }
  bool KWait() const { return k_wait_; }
  uint16_t SendSeq() const { return v_s_; }
  uint16_t ReceiveSeq() const { return v_r_; }
  int32_t Unacknowledged() const { return unacked_; }
  const TIec104Params& Parameters() const { return params_; }
  size_t ReceiveQueued() const { return rx_bytes_; }

 protected:
  TSocketIEC104() = default;

 private:
  void TraceLine(uint8_t kind, std::string_view text);
  void HandleFrame(std::string_view frame);
  void Acknowledge(uint16_t receive_seq);
  void Run();
  void RunIdle();
  void Serve();
  void ServeCommand(const TIec104Asdu& asdu);
  void ServeInterrogation(const TIec104Asdu& asdu);
  void ServeClock(const TIec104Asdu& asdu);
  void InterrogationNext();
  void InterrogationSend();
  void SpontaneousNext();
  void SpontaneousSend();
  void Pace();
  bool WaitingForK();
  void SendI(uint8_t type, uint8_t vsq, std::string_view payload, uint16_t ca, uint8_t cause,
             uint8_t originator);
  void SendS();
  void SendU(uint8_t function);
  void SendRaw(const std::string& bytes);
  void FlushQueue();
  // Sites of the connection's listener list.
  TNodRessIESiteIEC104* SiteAt(int32_t position) const;
  TNodRessIESiteIEC104* CurrentSite() const;
  void SetCurrentSite(TNodRessIESiteIEC104* site);
  // The site for the CA of the ASDU being served, from the cursor on.
  TNodRessIESiteIEC104* FindSite();
  bool PeerAllowed() const;
  void Reply(const TIec104Asdu& asdu, uint8_t cause, std::string_view payload, bool negative);

  TIec104Params params_;
  std::string stream_;  // bytes of an APDU not yet whole
  std::deque<std::string> rx_queue_;
  size_t rx_bytes_ = 0;
  std::deque<std::string> tx_queue_;  // ASDUs waiting for STARTDT
  size_t tx_bytes_ = 0;
  std::string data_;  // information objects being sent
  uint16_t v_s_ = 0;
  uint16_t v_r_ = 0;
  uint16_t acked_ = 0;  // oldest unacknowledged send sequence
  int32_t unacked_ = 0;
  int32_t received_ = 0;
  bool k_wait_ = false;
  bool started_ = false;
  bool end_of_init_ = false;
  bool first_start_ = true;
  bool gi_pending_ = false;
  uint8_t state_ = kIec104Idle;
  uint8_t return_state_ = kIec104Idle;
  int32_t t1_ = 0;
  int32_t t3_ = 0;
  int32_t pace_ = 0;
  std::string site_path_;
  int32_t site_cursor_ = 0;   // the spontaneous walk over the listener list
  int32_t find_cursor_ = 0;   // the CA lookup of the frame being served
  std::string apdu_;          // the ASDU being served
  uint16_t ca_ = 0;
  bool broadcast_ = false;
  // The interrogation being answered.
  uint8_t gi_type_ = 0;
  uint8_t gi_qualifier_ = 0;
  uint8_t gi_cause_ = 0;
  uint8_t gi_originator_ = 0;
  uint8_t gi_group_ = 0;
  bool gi_counters_ = false;
  int32_t range_index_ = 1;
  int32_t gi_object_ = 0;
  int32_t gi_time_ = 0;
  std::string gi_data_;
};

class TMessagerieIEC104 : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieIEC104)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return 0; }
  // Mode "Slave", local port 2404 and the properties 40..49.
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TMessagerieIEC104() = default;
};
