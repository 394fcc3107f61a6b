// TNodVEPCustomerRess: the resource "RVEPCust" that the resource folder
// makes for itself, the station's client of a remote VDC server. It owns
// the customer (vep_customer.h), runs its once-a-second step, and carries
// its requests over the HTTP client connection named by property 41
// (protocol 28 "HTTP Customer").
//
// The HTTP client makes one request per connection: each request of a
// session opens the connection again and identifies with the session key
// of the previous reply.
//
// Only the folder's own customer works; it stays idle (fault code 5) while
// the resource is switched off, which it is when made.
#pragma once

#include <cstdint>
#include <string>

#include "resources/ress_base.h"
#include "services/vep/vep_customer.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodConnexion;
class TNetSocket;
struct TSocketEventRecord;

inline constexpr int32_t kClassIdVEPCustomer = 78;

enum : int32_t {
  kVepCustPropConnected = 35,
  kVepCustPropDateExchange = 36,
  kVepCustPropNextCall = 37,
  kVepCustPropExchanges = 38,
  kVepCustPropErrors = 39,
  kVepCustPropStatus = 40,
  kVepCustPropCnx = 41,
  kVepCustPropTenta = 42,
  kVepCustPropDelayCnxMax = 43,
  kVepCustPropTopPeriod = 44,
  kVepCustPropTopGMT = 45,
  kVepCustPropTopOffset = 46,
  // Kept in the structure file: the station's account at the data centre
  // (a VAC code) and the record tables still to drop there.
  kVepCustPropVAC = 47,
  kVepCustPropCancelList = 48,
  // Period code of the rendezvous polls (0: none).
  kVepCustPropRendezvousPeriod = 49,
};

// Config.ini (section COM) key of the hardware serial an installer gives
// the station; the flash image's header keeps 0 otherwise.
inline constexpr std::string_view kHardSerialKey = "HardSerial";
// Sets the station's hardware serial from the setting when it is not 0.
void ApplyHardwareSerialSetting();

class TNodVEPCustomerRess : public TNodRess {
  BRIXY_NOD_CLASS(TNodVEPCustomerRess)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override { return customer_.StatusText(); }
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  // The big windows of the channel lists (1041, 1042); the rest is the
  // resource's page.
  void HtmlPage(THTMLBuffer& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  int32_t PTCKind() override;

  TVepCustomer& Customer() { return customer_; }
  TNodConnexion* Connexion() const;
  void SetConnexion(TNod* connexion);

 protected:
  TNodVEPCustomerRess() = default;

 private:
  static const TPropTable<TNodVEPCustomerRess>& Props();
  static void HttpEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                        TSocketEventRecord& record, int kind);
  void Second();
  // The window where installers choose the resources that publish a point
  // (1043: those with a reflection, 1044: the others).
  void HtmlEditPage(THTMLBuffer& page);
  // A change of the cancel list is announced, so that it is saved.
  void AnnounceCancelList();
  void Open();
  void Release();

  TVepCustomer customer_;
  int32_t last_second_ = -1;
  bool opened_ = false;  // our request is on the connection
  int8_t tenta_ = 3;
  int32_t delay_cnx_max_ = 180;
  int8_t top_period_ = 13;
  int8_t rendezvous_period_ = 0;
  bool top_gmt_ = false;
  int32_t top_offset_ = 0;
  int32_t vac_ = 0;
  uint32_t cancel_version_ = 0;  // the customer's list as last announced
};

void RegisterVepCustomerClasses();
