// The tele-information client: a meter read group by group through a
// field-bus serial port in its tele-information line mode, which answers
// each one-byte group request with the group's value as text
// (tic_client.h).
//
// TNodRessIESiteEuridisTeleInfo (670): the meter type 0..5 (EKind 46) and
// one import point "CPT" + index per chosen variable, a real or, for the
// text variables, a string.
//
// Protocol 33 "Tele-Info Client": TMessagerieEuridisTeleInfo takes answers
// out of the received bytes; TSocketEuridisTeleInfo walks the site's import
// points one after the other. A point is read every second visit: the
// first asks it for a new import, the next sends its group and waits 5 s;
// a group without answer is asked three times, then its import fails
// (status 6). After a lost answer the next one is rejected (it may be the
// late answer to the lost request) and the request goes again 2 s later.
//   0 set the port's line mode (4) and meter code, 1 start the walk,
//   2 quiet pause, 3 next point, 4 request, 5 wait
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/core/link_objects.h"
#include "meters/teleinfo/tic_client.h"
#include "meters/teleinfo/variable_address.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessIESiteEuridisTeleInfo;
class TNodRessImportExport_;

inline constexpr int32_t kClassIdTicClientSite = 670;
inline constexpr uint8_t kProtocolTicClient = 33;
inline constexpr int kTicClientTypeCount = 6;
inline constexpr uint8_t kKelBusLineModeTeleinfo = 4;
inline constexpr int32_t kTicClientPropEKind = 46;

// A variable of the client's tables: the group asked, the ':'-field kept
// (0: the whole answer), whether it reads as text, its description.
struct TTicClientVariable {
  uint8_t group;
  uint8_t variable;
  bool text;
  const char* description;
};
int TicClientVariableCount(int type);
// Nil beyond the table (or for a type beyond 5).
const TTicClientVariable* TicClientVariable(int type, int index);
uint32_t TicClientTypeNameId(int type);
// The port module's meter code of a type: 1 for type 4, 2 for 5, else the type.
uint8_t TicClientMeterCode(int type);

class TNodPropIEAddressEuridisTeleInfo : public TNodPropIEAddressVariable {
  BRIXY_NOD_CLASS(TNodPropIEAddressEuridisTeleInfo)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlAddressSection(TRessPage& page) override;

  int Group() const { return group_; }
  int Field() const { return field_; }
  const std::string& Description() const { return description_; }
  TNodRessIESiteEuridisTeleInfo* Site() const;

 protected:
  TNodPropIEAddressEuridisTeleInfo() = default;
  int VariableCount() const override;
  void VariableChanged() override;

 private:
  int16_t group_ = 0;
  int16_t field_ = 0;
  std::string description_;
};

class TNodRessIESiteEuridisTeleInfo : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteEuridisTeleInfo)

 public:
  // Boolean, class id 670, label "Tele-Info Client Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  const TNodClass& AddressClass() const override { return TNodPropIEAddressEuridisTeleInfo::StaticClass(); }

  // ---- Pages (tic_client_pages.cpp) --------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  int MeterTypeIndex() const { return meter_type_; }
  // The point "CPT" + index: made (or reused), or deleted with remove.
  void SetGroupSelected(int index, bool remove);
  TNodRessImportExport_* VariablePoint(int index) const;
  // The position-th import point (1-based), nil beyond.
  TNodRessImportExport_* ImportPoint(int32_t position) const;
  bool HasPoints() const { return ImportPoint(1) != nullptr; }
  void SelectAll();
  void UnselectAll();

 protected:
  TNodRessIESiteEuridisTeleInfo() = default;

 private:
  int8_t meter_type_ = 0;

  static const TPropTable<TNodRessIESiteEuridisTeleInfo>& Props();
};

class TSocketEuridisTeleInfo : public TSocketMono {
  BRIXY_SOCKET_CLASS(TSocketEuridisTeleInfo)

 public:
  enum : uint8_t { kSetup = 0, kStart = 1, kQuiet = 2, kNext = 3, kRequest = 4, kWait = 5 };
  static constexpr int32_t kAnswerSecs = 5;
  static constexpr uint16_t kPauseMs = 1000;
  static constexpr uint16_t kQuietMs = 2000;
  static constexpr int kTries = 3;
  static constexpr uint8_t kStatusNoAnswer = 6;
  static constexpr uint8_t kStatusRefused = 3;

  void Event(TTeleEvent kind) override;
  // One whole answer (tic_client.h).
  TComResult Receive(TBuffer& buffer) override;
  void Tick();

  uint8_t SessionState() const { return state_; }
  bool QuietWait() const { return quiet_; }
  TNodRessIESiteEuridisTeleInfo* Site() const;

 protected:
  TSocketEuridisTeleInfo() = default;

 private:
  void StoreAnswer(TNodRessImportExport_& point, std::string_view answer);
  void TraceBytes(uint8_t kind, std::string_view prefix, std::string_view bytes);

  bool open_ = false;
  std::string site_path_;
  int32_t point_index_ = 1;
  uint8_t state_ = kSetup;
  uint8_t attempts_ = 0;
  int32_t reply_timer_ = 0;
  uint16_t pause_ = 0xFFFF;
  bool quiet_ = false;
  uint16_t request_number_ = 0;
  friend class TMessagerieEuridisTeleInfo;
};

class TMessagerieEuridisTeleInfo : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TMessagerieEuridisTeleInfo)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  static void Options(TNodConnexion* connection, THTMLBuffer& page);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;
  TSocketEuridisTeleInfo* Session() const;

 protected:
  TMessagerieEuridisTeleInfo() = default;

 private:
  TTicClientReceiver receiver_;
};

void RegisterTicClientProtocol();
