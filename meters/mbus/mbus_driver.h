// The M-Bus driver: protocol 31 "M-Bus", the protocol instance
// TMessagerieMBus and its one session TSocketMBus, on a serial line (2400
// baud, even parity, 8 data bits, 1 stop bit through a level converter:
// the connection's settings) or any other channel that carries the bytes.
//
// The instance cuts frames out of the received bytes (TMBusDeframer) and
// hands the session each whole one. The session serves the M-Bus sites
// listening on its connection (mbus_site.h) one after the other, taking a
// site whose read request is set, and runs a short dialogue with its meter:
//
//   primary path   SND_NKE (or the preset frame, or an application reset)
//                  -> E5 -> at most one export write, acknowledged by E5
//                  -> REQ_UD2 -> RSP_UD, and while a telegram ends with
//                  0x1F another REQ_UD2 with the frame count bit turned over
//   secondary path selection by identifier (A 253) -> E5 -> application
//                  reset -> E5 -> selection again -> E5 -> REQ_UD2 to 253
//   new address    SND_UD 01 7A nn to the old address (or to 253 after a
//                  selection) -> E5 -> the site takes address nn
//
// States: 1 choose (scan, next site, or start its dialogue), 2 wait for the
// E5 of the initialisation, 3 wait for RSP_UD, 4 wait for the E5 of a
// selection or reset, 5 send REQ_UD2 (primary), 6 next scan request, 7 wait
// for a scan answer (2 s), 8 secondary dialogue step, 9/10 wait for the
// reset's E5, 11 send REQ_UD2 to 253, 12 end of the dialogue, 13 wait for
// the E5 of an address change, 14 radio device list, 15 write an export
// point, 16 wait for the write's E5, 17 select again, 18 wait for its E5.
//
// Time-outs: each wait ends Tempo seconds (the site's) after the request, or
// after the last byte received; three time-outs in a row mark the site
// unconnected and move to the next site. A scan asks addresses 0 to 250 with
// one REQ_UD2 each; a silent address costs 2 s.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "links/core/link_objects.h"
#include "meters/mbus/mbus_frame.h"

class TNodRessIESiteMBus;
class TNodRessImportExport_;

enum : uint8_t {
  kMBusChoose = 1,
  kMBusWaitInit = 2,
  kMBusWaitData = 3,
  kMBusWaitSelect = 4,
  kMBusSendData = 5,
  kMBusScanNext = 6,
  kMBusWaitScan = 7,
  kMBusSecondary = 8,
  kMBusWaitReset = 9,
  kMBusWaitResetLate = 10,
  kMBusSendDataSelected = 11,
  kMBusEnd = 12,
  kMBusWaitNewAddress = 13,
  kMBusRadioList = 14,
  kMBusWrite = 15,
  kMBusWaitWrite = 16,
  kMBusSelectAgain = 17,
  kMBusWaitSelectAgain = 18,
};

inline constexpr int kMBusTimeOutLimit = 3;
inline constexpr uint16_t kMBusScanAnswerMs = 2000;
inline constexpr int kMBusScanLast = 250;

// What a scan found at one primary address.
struct TMBusScanEntry {
  bool found = false;
  uint16_t address = 0;
  uint32_t ident = 0;
  uint16_t manufacturer = 0;
};

// One meter of a radio receiver's device list.
struct TMBusRadioEntry {
  uint16_t manufacturer = 0;
  uint8_t version = 0;
  uint8_t medium = 0;
  uint32_t ident = 0;
};

// Reads a receiver's device list (the list frame's body): 8-byte entries,
// each after one skipped byte in letter form; entries whose identifier is
// FF FF FF FF are left out; at most 255 entries. A list of 9 bytes or less
// changes nothing (false).
bool MBusReadDeviceList(std::span<const uint8_t> list, bool letter_form, std::vector<TMBusRadioEntry>& out);

// The selection data of a site (identifier, manufacturer, version and
// medium, wildcards where unknown; the fabrication-number record for a
// meter behind a radio receiver).
std::vector<uint8_t> MBusSelectionData(const TNodRessIESiteMBus& site, bool radio_list_requested);

class TSocketMBus : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketMBus)

 public:
  void Event(TTeleEvent kind) override;
  void Close(TComResult reason) override;
  // A frame the instance took out of the received bytes.
  void HandleFrame(const TMBusDeframed& frame);
  void Tick();

  void StartScan();
  void StopScan();
  bool Scanning() const { return scanning_; }
  bool ScanRequested() const { return scan_requested_; }
  int32_t ScanStart() const { return scan_start_; }
  uint16_t ScanAddress() const { return scan_address_; }
  const std::array<TMBusScanEntry, 256>& ScanTable() const { return scan_table_; }
  const std::vector<TMBusRadioEntry>& RadioList() const { return radio_list_; }
  bool RadioListLetterForm() const { return list_letter_form_; }
  uint8_t SessionState() const { return state_; }
  // The instance saw bytes of a frame that is not whole yet.
  void NoteArrival();
  void TraceLine(uint8_t kind, std::string_view text);

 protected:
  TSocketMBus() = default;

 private:
  TNodRessIESiteMBus* Site() const;
  void NextSite();
  void SendFrame(const std::vector<uint8_t>& frame, bool arm_deadline);
  void SendShort(uint8_t c, uint8_t a);
  void SendLong(uint8_t c, uint8_t a, uint8_t ci, std::span<const uint8_t> data);
  bool SendAppReset(uint8_t address);
  void SendReqUd2(uint8_t address);
  void SendSelect();
  void SendScanRequest();
  void SendSetPrimaryAddress(bool by_secondary);
  void StartDialogue(TNodRessIESiteMBus* site);
  void SecondaryStep(TNodRessIESiteMBus* site);
  void WriteExportPoint();
  TNodRessImportExport_* NextExportPoint();
  void TimeOut();
  void ContinueScan();
  void TakeResponse(const TMBusDeframed& frame);
  void TakeVariableData(TNodRessIESiteMBus& site, const std::vector<uint8_t>& data);
  void TakeBlock(TNodRessIESiteMBus& site, std::span<const uint8_t> block);
  void EmptyAccumulator();

  uint8_t state_ = 0;
  std::string site_path_;
  int32_t cursor_ = 0;
  int timeouts_ = 0;
  int32_t deadline_ = 0;
  bool frame_buffer_ = false;  // the session is open (its buffers exist)

  uint16_t scan_address_ = 0;
  bool scan_requested_ = false;
  bool scanning_ = false;
  uint16_t scan_timer_ = 0;
  int32_t scan_start_ = 0;
  std::array<TMBusScanEntry, 256> scan_table_{};

  uint8_t last_c_ = 0;
  uint8_t last_a_ = 0;
  uint8_t last_ci_ = 0;
  uint32_t record_counter_ = 0;
  bool more_records_ = false;
  uint8_t last_req_c_ = kMBusReqUd2;
  bool primary_path_ = false;
  bool reset_acknowledged_ = false;
  bool create_points_ = false;
  std::string export_point_path_;
  uint16_t export_number_ = 0;

  std::vector<TMBusRadioEntry> radio_list_;
  bool list_letter_form_ = false;
};

class TMessagerieMBus : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieMBus)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // An enabled connection starts by itself: the session polls.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;

  TMBusDeframer& Deframer() { return deframer_; }
  TSocketMBus* Session() const;

 protected:
  TMessagerieMBus() = default;

 private:
  TMBusDeframer deframer_;
};

// Enters protocol 31 in the protocol registry.
void RegisterMBusProtocol();
// The session of a connection's M-Bus instance; nil when it has none.
TSocketMBus* MBusSessionOf(TNod* connection);
