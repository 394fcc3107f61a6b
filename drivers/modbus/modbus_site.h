// TNodRessIESiteModBus (616): one Modbus unit. On a master connection it is
// the device polled: it prepares one request at a time in its exchange
// record (a pending write first, else the next range due for reading) and
// applies the reply. On a slave connection it is the unit the station
// plays: its ranges and their points are the memory map it serves.
//
// Slave answers. A request is checked before it is served: a quantity or
// byte count outside the Modbus limits gets exception 3, a site not in
// service exception 4, an address no point serves exception 2; a write that
// no point takes (an export-only point, say) gets exception 2 as well, so a
// master is never left waiting for a reply that does not come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/modbus/modbus_frame.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessIEModBusAddRange;
class TNodRessImportExport_;

// One counter for the whole station: 1..65535, never 0.
uint16_t NextModbusTransactionId();

inline constexpr int32_t kModbusSuspendSecs = 30;

class TNodRessIESiteModBus : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteModBus)

 public:
  // Boolean, class id 616, label "Modbus Site".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  const TNodClass& AddressClass() const override;
  void SynchroChanged(TNodRessImportExport_* point, bool flag) override;

  // ---- Page (modbus_pages.cpp) -------------------------------------------------
  // "Parameters" (section 13) for installers; "Ajouter une plage" (action 38)
  // makes a range; the status (10) and communication (13) sections.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  // ---- Master ----------------------------------------------------------------
  bool PrepareRequest();
  bool PrepareWrite();
  bool PrepareRead();
  bool FillWrite(TNodRessImportExport_* point, TNodRessIEModBusAddRange* range);
  // After a master reply was copied into the exchange record.
  void ApplyReply();
  bool ApplyPointValue(TNodRessIEModBusAddRange* range, TNodRessImportExport_* point, size_t i);
  // The request got no reply: state 6, also shown on its range's Status.
  void NoteTimeOut();
  void Suspend();
  bool Suspended() const { return suspended_; }

  // ---- Slave -----------------------------------------------------------------
  // Serves the request in the exchange record and leaves the reply there
  // (state 1 normal reply, 3..5 exception 2..4).
  void ServeRequest();
  // The point at an address for a function (of the class, nil: any); the
  // cursor carries the range across the addresses of one request.
  TNodRessImportExport_* FindPoint(int32_t address, uint8_t function, const TNodClass* cls,
                                   TNodRessIEModBusAddRange*& cursor);

  TModbusExchange& Exchange() { return exchange_; }
  uint8_t Unit() const { return uint8_t(address_); }
  // "(Address of the Slave Equipment: N)" after the site on its
  // connection's page.
  void ExportHook(THTMLBuffer& page) override;
  bool WakeUp() const { return wake_up_; }
  int32_t WakeUpDelay() const { return wake_up_delay_; }
  void SetUnit(uint8_t unit);

 protected:
  TNodRessIESiteModBus() = default;

 private:
  TNodRessIEModBusAddRange* RangeByPath(const std::string& path) const;
  const std::vector<TNodRessIEModBusAddRange*>& Ranges();
  void ReadBits();
  void ReadRegisters();
  void WriteBits();
  void WriteRegisters();

  int16_t address_ = 0;
  bool wake_up_ = false;
  int16_t wake_up_delay_ = 1000;
  bool suspended_ = false;
  int32_t suspend_timer_ = 0;
  bool no_write_pending_ = false;
  std::string last_written_point_;
  std::string last_written_range_;
  std::string last_read_range_;
  TModbusExchange exchange_;
  // The site's ranges, depth first, gathered again only after the tree's
  // structure changed (a node created, removed or moved anywhere).
  std::vector<TNodRessIEModBusAddRange*> ranges_;
  uint32_t ranges_stamp_ = 0;
  bool ranges_known_ = false;

  static const TPropTable<TNodRessIESiteModBus>& Props();
};
