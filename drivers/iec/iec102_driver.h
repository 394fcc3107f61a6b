// IEC 60870-5-102 meter reading: protocol 43, "IEC 60870-5-102", the master
// (primary station) of an unbalanced FT 1.2 link on a serial line or any
// other channel. One session TSocketIEC102 reads the meter site
// (iec102_site.h) its connection serves: each cycle opens a session on the
// meter with its access code, asks for the station's fixed list of data
// objects and closes it; the answers fill the site's values.
//
// States: 1 idle, 2 failure (5 s pause), 3 request status of link, 4 reset
// of remote link, 5..11 the sequence steps (5 session start, 6 session end,
// 7 instantaneous values, 8 configuration, 9 tariff period, 10 table
// period, 11 group RM_2), 12 request class 2 data, 13 waiting for an answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/iec/ft12_frame.h"
#include "links/core/link_objects.h"

class TNodConnexion;
class TNodRessIESiteIEC102;

enum : uint8_t {
  kIec102Idle = 1,
  kIec102Failure = 2,
  kIec102Status = 3,
  kIec102Reset = 4,
  kIec102SessionStart = 5,
  kIec102SessionEnd = 6,
  kIec102Instant = 7,
  kIec102Config = 8,
  kIec102Tariff = 9,
  kIec102Table = 10,
  kIec102GroupRM2 = 11,
  kIec102Class2 = 12,
  kIec102Wait = 13,
};

// Stores the objects of a user-data ASDU (type at the start of asdu, then
// VSQ, cause, ASDU address, record address, objects) into the site.
void Iec102StoreData(TNodRessIESiteIEC102& site, std::string_view asdu, uint8_t asdu_address_size);
// Seconds of a 5-byte time tag (0 when its invalid bit is set).
int32_t Iec102TimeTag5ToSecs(std::string_view bytes);

class TSocketIEC102 : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketIEC102)

 public:
  void Event(TTeleEvent kind) override;
  void Close(TComResult reason) override;
  // A frame read by the protocol instance (body from C on; single: 0xE5).
  void ReceiveFrame(const TFt12Frame& frame);
  const TFt12Options& Options() const { return options_; }
  uint8_t SessionState() const { return state_; }
  void TraceLine(uint8_t kind, std::string_view text);

 protected:
  TSocketIEC102() = default;

 private:
  TNodRessIESiteIEC102* Site() const;
  void Run();
  void LoadSequence();
  void MoveOn();
  void SendFixed(uint8_t function);
  void SendStep(uint8_t step);
  void SendFrame(const std::string& frame, uint8_t step);
  void Error(std::string_view text);
  uint8_t NextControl(uint8_t function, bool repeat);

  TFt12Options options_;
  uint8_t asdu_size_ = 2;
  uint8_t state_ = kIec102Status;
  uint8_t wait_step_ = 0;
  uint8_t seq_step_ = 0;
  std::vector<uint8_t> sequence_;
  size_t position_ = 0;
  int taken_ = 0;
  uint8_t failures_ = 0;
  bool first_cycle_ = true;
  bool fcv_ = false;
  bool fcb_ = false;
  uint8_t last_function_ = 0;
  std::string last_frame_;
  int32_t cycle_timer_ = 0;
  int32_t reply_timer_ = 0;
  int32_t pause_timer_ = 0;
  std::string site_path_;
};

class TMessagerieIEC102 : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieIEC102)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return 0; }
  static void InitProps(TNodConnexion* connection);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;

 protected:
  TMessagerieIEC102() = default;

 private:
  std::string input_;
};
