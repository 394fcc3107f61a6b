// The Euridis bus: meters and data concentrators of the distribution network
// read on request over a two-wire bus, through a field-bus serial port in its
// Euridis line mode or a local serial port.
//
// TNodRessIESiteEuridisBUS (671): one meter or concentrator, its meter type
// 0..5 (EKind 46), its 12-character bus address (Address 47), its reading
// period (Frequence 49) and the next reading's uptime second (Timer 48). A
// reading falls due every period and at every change of the "Refresh" input
// (50); a change while one is due cancels it. A failed exchange sets the
// "Error" pulse (51), which the next cycle turns into one more "CountError"
// (52). Points "EUR" + index, integers, import only: each reads Octet bytes
// from byte Offset of the answer data (tables I to N of the catalogue).
//
// Protocol 34 "EURIDIS": TMessagerieEuridisBUS gathers bytes until they hold
// a frame whose CRC checks (TEuridisBusReceiver); TSocketEuridisBUS visits
// the due sites of its connection round robin, sends one request per site
// (CRC start kEuridisBusCrcStart) and spreads the answer over the site's
// points, one point per tick:
//   0 set the module port's line mode (3) when the connection runs on one
//   1 choose the next due site that has points
//   2 next point, else back to 1
//   3 send the request, 4 wait 8 s (three requests, then an error), 5 store
// The session holds its site by path: a deleted site is simply not found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "links/core/link_objects.h"
#include "meters/teleinfo/euridis_frame.h"
#include "meters/teleinfo/variable_address.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessIESiteEuridisBUS;
class TNodRessImportExport_;

inline constexpr int32_t kClassIdEuridisBusLinkSite = 671;
inline constexpr uint8_t kProtocolEuridisBus = 34;
inline constexpr int kEuridisBusTypeCount = 6;
inline constexpr int32_t kEuridisBusAnswerSecs = 8;
inline constexpr int kEuridisBusTries = 3;
inline constexpr uint8_t kKelBusLineModeEuridis = 3;

enum : int32_t {
  kEurBusPropEKind = 46,
  kEurBusPropAddress = 47,
  kEurBusPropTimer = 48,
  kEurBusPropFrequence = 49,
  kEurBusPropRefresh = 50,
  kEurBusPropError = 51,
  kEurBusPropCountError = 52,
};

// The address of a bus point: variable index (property 1, stored), then
// what the site's type gives for it.
class TNodPropIEAddressEuridisBUS : public TNodPropIEAddressVariable {
  BRIXY_NOD_CLASS(TNodPropIEAddressEuridisBUS)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlAddressSection(TRessPage& page) override;

  // Offset, Octet and label of the variable, by the site's type.
  int Offset() const { return offset_; }
  int Octet() const { return octet_; }
  const std::string& Label() const { return label_; }
  TNodRessIESiteEuridisBUS* Site() const;

 protected:
  TNodPropIEAddressEuridisBUS() = default;
  int VariableCount() const override;
  void VariableChanged() override;

 private:
  int16_t offset_ = 0;
  int16_t octet_ = 0;
  std::string label_;
};

// A bus meter type's name text and command byte; rows of its table.
uint32_t EuridisBusTypeNameId(int type);
int EuridisBusVariableCount(int type);
// The label of a row: its description padded to 19 (type 0) or 21
// characters, but for the two rows the meters name otherwise.
std::string EuridisBusLabel(int type, int index);
// Whether the address's characters 5 and 6 read as a code of the type
// (no address: it fits).
bool EuridisBusAddressFits(std::string_view address, int type);

class TNodRessIESiteEuridisBUS : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteEuridisBUS)

 public:
  // Boolean, class id 671, label "EURIDIS Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressEuridisBUS::StaticClass(); }

  // ---- Pages (euridis_bus_pages.cpp) ------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  int BusType() const { return bus_type_; }
  const std::string& Address() const { return address_; }
  int32_t Frequence() const { return frequence_; }
  int32_t NextReading() const { return next_reading_; }
  bool ReadingDue() const { return reading_due_; }
  void ClearReadingDue() { reading_due_ = false; }
  void MarkReadingDue() { reading_due_ = true; }
  void SetErrorPulse();
  bool ErrorPulse() const { return error_pulse_; }
  int32_t ErrorCount() const { return error_count_; }

  // The point "EUR" + index: made (or reused) as an integer import point,
  // or deleted with remove.
  void SetVariableSelected(int index, bool remove);
  TNodRessImportExport_* VariablePoint(int index) const;
  bool HasPoints() const;
  void SelectAll();
  void UnselectAll();

 protected:
  TNodRessIESiteEuridisBUS() = default;

 private:
  void HtmlCommunicationSection(TRessPage& page);
  void HtmlVariablesSection(TRessPage& page);

  int8_t bus_type_ = 0;
  std::string address_;
  int32_t next_reading_ = 0;
  int32_t frequence_ = 10;
  bool reading_due_ = true;
  bool error_pulse_ = false;
  int32_t error_count_ = 0;

  static const TPropTable<TNodRessIESiteEuridisBUS>& Props();
};

class TSocketEuridisBUS : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketEuridisBUS)

 public:
  enum : uint8_t { kSetup = 0, kChoose = 1, kNextPoint = 2, kRequest = 3, kWait = 4, kStore = 5 };

  void Event(TTeleEvent kind) override;
  void Close(TComResult reason) override;
  // The frame after its length byte.
  TComResult Receive(TBuffer& buffer) override;
  void Tick();

  uint8_t SessionState() const { return state_; }
  TNodRessIESiteEuridisBUS* Site() const;

 protected:
  TSocketEuridisBUS() = default;

 private:
  bool FindSite();
  void Bind(TNodRessIESiteEuridisBUS* site);
  TNodRessImportExport_* PointAt(int32_t position) const;
  void SendRequest();
  void StorePoint();
  void TraceBytes(uint8_t kind, std::span<const uint8_t> bytes);

  bool open_ = false;
  uint8_t state_ = kSetup;
  uint8_t attempts_ = 0;
  int32_t reply_timer_ = 0;
  int32_t listener_ = 0;
  int32_t point_index_ = 1;
  bool error_ = false;
  std::vector<uint8_t> data_;
  TEuridisAddress sent_{};
  std::string site_path_;
};

class TMessagerieEuridisBUS : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieEuridisBUS)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  // An enabled connection starts by itself: the session polls.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;
  TSocketEuridisBUS* Session() const;
  void ClearReceived() { receiver_.Clear(); }

 protected:
  TMessagerieEuridisBUS() = default;

 private:
  TEuridisBusReceiver receiver_;
};

void RegisterEuridisBusProtocol();

// The field-bus port two levels above a connection ("COMn" > "Net" >
// connection) gets the driver's line mode and meter code; nothing when
// the connection runs on a local port.
void EuridisSetPortMode(TNod* connection, uint8_t line_mode, uint8_t code);
