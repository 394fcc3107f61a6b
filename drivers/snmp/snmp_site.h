// The tree nodes of the SNMP driver:
// - TNodPropIEAddressSnmp: the address of a point (Kind, the SNMP type code;
//   TextConvention; the OID text), with the unsaved next OID of a table walk;
// - TNodRessIESiteSnmp (510): a polled SNMP device. Once per "Pooling"
//   seconds it raises its poll flag and asks every point for an import; the
//   driver (snmp_driver.h) serves the site when it finds the flag set;
// - TNodRessIESiteTrapSnmp (512): a trap set, the resources of its "SetList"
//   whose journal events go out as SNMPv2 traps, one at a time: the set
//   takes the next member event after its journal cursor and holds it as
//   pending until the driver has sent it.
#pragma once

#include <cstdint>
#include <string>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodSet;
class TRessPage;
class TNodPropIOInBoolean;
class TNodRessImportExport_;

class TNodPropIEAddressSnmp : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressSnmp)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override { return oid_; }
  void SetAddressText(std::string_view text) override;
  // Kind, the text convention of an OctetString, the OID (snmp_pages.cpp).
  void HtmlAddressSection(TRessPage& page) override;

  uint8_t Kind() const { return uint8_t(kind_); }
  void SetKind(uint8_t kind);
  bool DateConvention() const { return text_convention_ == 1; }
  void SetTextConvention(uint8_t convention);
  const std::string& Oid() const { return oid_; }
  // The BER tag of its Kind (0 for a table).
  uint8_t TypeTag() const;
  bool IsTable() const;
  // The next OID of a table walk; empty when no walk is under way.
  const std::string& NextOid() const { return next_oid_; }
  void SetNextOid(std::string_view oid) { next_oid_.assign(oid.substr(0, 255)); }

 protected:
  TNodPropIEAddressSnmp() = default;

 private:
  int8_t kind_ = 0;
  int8_t text_convention_ = 0;
  std::string oid_;
  std::string next_oid_;

  static const TPropTable<TNodPropIEAddressSnmp>& Props();
};

// The SNMP address of a point; nil when it has none.
TNodPropIEAddressSnmp* SnmpAddressOf(const TNodRessImportExport_* point);

class TNodRessIESiteSnmp : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteSnmp)

 public:
  // Boolean, class id 510, label "SNMP Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  const TNodClass& AddressClass() const override;
  // Status; Parameters for installers; "Add a point" (action 38) makes a
  // number point with its SNMP address (snmp_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  const std::string& CommunityR() const { return community_r_; }
  const std::string& CommunityW() const { return community_w_; }
  void SetCommunities(std::string_view read, std::string_view write);
  int32_t Version() const { return version_; }
  void SetVersion(int32_t version);
  int32_t Pooling() const { return pooling_; }
  void SetPooling(int32_t seconds);
  const std::string& PeerAddress() const { return address_; }
  bool PollFlag() const { return poll_flag_; }
  void ClearPollFlag() { poll_flag_ = false; }

 protected:
  TNodRessIESiteSnmp() = default;
  // The trap set has no DoImport.
  virtual bool HasDoImport() const { return true; }
  void HtmlParameters(TRessPage& page, bool communities);

 private:
  std::string address_;
  std::string community_r_;
  std::string community_w_;
  int8_t version_ = 0;
  int32_t pooling_ = 10;
  int32_t next_poll_ = 0;
  bool poll_flag_ = false;
  TNodPropIOInBoolean* do_import_ = nullptr;

  static const TPropTable<TNodRessIESiteSnmp>& Props();
};

class TNodRessIESiteTrapSnmp : public TNodRessIESiteSnmp {
  BRIXY_NOD_CLASS(TNodRessIESiteTrapSnmp)

 public:
  // Boolean, class id 512, label "Trap SNMP Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;

  // Adds the member list and the MIB export (snmp_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // Takes the next journal event of a member (see the file comment).
  void ScanJournal();

  TNodSet* SetList() const { return set_list_; }
  int32_t CountIndex() const { return count_index_; }
  int32_t TrapId() const { return trap_id_; }
  void SetTrapId(int32_t id);
  bool TrapPending() const { return trap_pending_; }
  // The driver takes the pending trap: the member resource it is about
  // (nil when it went meanwhile) and its 1-based place in the set.
  TNod* TakeTrap(int32_t& index);
  // 1-based place of a member; 0 when it is none.
  int32_t MemberIndex(const TNod* node) const;
  int32_t Cursor() const { return cursor_; }

 protected:
  TNodRessIESiteTrapSnmp() = default;
  bool HasDoImport() const override { return false; }

 private:
  int32_t count_index_ = 0;
  int16_t trap_id_ = 1;
  int32_t cursor_ = 0;
  int32_t event_node_ = 0;  // node id of the pending event's resource
  bool trap_pending_ = false;
  bool started_ = false;
  TNodSet* set_list_ = nullptr;
  TNodPropIOInBoolean* hold_ = nullptr;

  static const TPropTable<TNodRessIESiteTrapSnmp>& Props();
};

// The MIB text that describes a trap set (LF line ends), dated now (local
// kernel seconds).
std::string SnmpTrapSetMib(TNodRessIESiteTrapSnmp& set, int32_t now);
// The trap OID of a member: 1.3.6.1.4.1.E.k.i.
std::string SnmpTrapOid(int32_t set_id, int32_t index);
