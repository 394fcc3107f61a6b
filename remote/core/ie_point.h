// Import/export points: TNodRessImportExport_, the resource that mirrors one
// value of a remote device or station. Every point of every remote-site
// driver derives from it (the typed points of ie_point_digital.h,
// ie_point_text.h and ie_point_analog.h, and the drivers' own). The class
// owns no protocol: it keeps, per direction, a numbered request and its
// acknowledgement, the counters and error flags, and turns them into the
// resource's Fault and Synchro once per cycle.
//
// ---- The exchange contract (every driver, one shape) -------------------------
//
// Directions. An export carries the local value to the remote side; an
// import brings the remote value into the station. Kind (property 35): 0
// both, 1 import only, 2 export only. Every operation of a direction the
// point does not serve returns false and changes nothing: drivers use that
// answer to skip the point.
//
// Numbers. Each direction has a request number and a completion number
// (ExportChangeNo / ExportAckNo, ImportRequestNo / ImportDoneNo), 16-bit,
// advanced by IENextNumber: 1..60000, then 1 again (0 only after
// ResetStatus). A direction is pending while its two numbers differ; they
// are compared for inequality only, never for order. The counters
// (ImportCpt, ImportErrors, ExportCount, ExportErrors) stop at 999,999,999.
//
// Who calls what, in order:
//
//   Import (remote value into the station)
//     1. someone requests it: RequestImport (the DoImport pin, the site's
//        ImportAll, or the driver itself, e.g. after it has written a value);
//     2. the driver asks ImportPending(number); it gives ImportRequestNo in
//        every case, so a driver that reads cyclically takes the number when
//        it prepares the read;
//     3. on a good answer: StoreImportBool .. StoreImportText (or
//        StoreImportRecord) with the value and that number; the point
//        completes the import (ImportDone) and stores the value;
//        then the site's ExchangeDone;
//     4. on an error answer or a time-out: ImportFailed. The request stays
//        pending and is asked again on the next pass.
//
//   Export (local value to the remote side)
//     1. the point requests it when its export value changes (its cycle),
//        or DoExport, the site's ExportAll, or a driver: RequestExport;
//     2. the driver asks ExportPending, or the export getter of its wire
//        type (ExportBool .. ExportRecord), which gives the pending flag,
//        ExportChangeNo and the value in one call;
//     3. on the remote side's acknowledgement: ExportDone(number) with the
//        number it sent, then the site's ExchangeDone. A change made while
//        the exchange was under way has a newer number and stays pending;
//     4. on a failure: ExportFailed (stays pending, retried), or
//        ExportRejected(number) when the remote side refused this very
//        value for good (counted as an error, no longer pending).
//
//   Link lost: the site's MarkDisconnected (ie_site.h).
//
// What a driver may assume: the point's numbers change only through these
// calls and RequestImport/RequestExport; a stopped point has nothing
// pending (stopping resets numbers, counters, Fault and Synchro); the value
// a getter gives belongs to the number it gives.
//
// What a driver must never do: decide alone that a value travels (it asks
// the point), complete a request it did not carry (ExportDone with a number
// it did not send), or keep a point pointer across a pass (points are
// freed by users, builds and DeleteInvalidPoints).
//
// Single thread: the cycle, the drivers' ticks and the pages run in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/text_ops.h"
#include "remote/core/ie_value.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessIESite;
class TNodPropIEAddress;

// Property numbers of the points.
enum : int32_t {
  kIEPropKind = 35,
  kIEPropMode = 36,
  kIEPropInManual = 37,
  kIEPropOutManual = 38,
  kIEPropAddress = 39,
  kIEPropHyperStatus = 40,
  kIEPropDoExport = 41,
  kIEPropDoImport = 42,
  kIEPropInLink = 43,
  kIEPropInput = 44,
  kIEPropImportCpt = 45,
  kIEAnaPropUnit = 46,
  kIEDigPropExport = 48,
  kIEDigPropImport = 49,
  kIEDigPropOutput = 50,
  kIEAnaPropExport = 57,
  kIEAnaPropImport = 58,
  kIEAnaPropOutput = 66,
};

enum : uint8_t {
  kIEKindBoth = 0,
  kIEKindImport = 1,
  kIEKindExport = 2,
};

// Mode bits (property 36).
enum : int32_t {
  kIEModeRaiseNeedExport = 1 << 1,  // an export request raises the site's NeedExport
  kIEModeClearNeedExport = 1 << 2,  // an acknowledged export clears it
};

// PointFlags bits, set by a class before its create action.
enum : uint8_t {
  kIEPointNoAddress = 1u << 0,  // no address property, no Kind choice
  kIEPointDoExport = 1u << 2,   // declare the DoExport pin
  kIEPointDoImport = 1u << 3,   // declare the DoImport pin
  kIEPointNoInLink = 1u << 4,   // no InLink / Input pins
  kIEPointKeep = 1u << 5,       // never deleted as an invalid point
};

// PageFlags bits, set by a class.
enum : uint8_t {
  kIEPageNoExportKind = 1u << 0,    // the Kind select offers no "Export"
  kIEPageNoModeBlock = 1u << 1,     // no "Operational mode" block
  kIEPageNoAddress = 1u << 2,       // no address rows
  kIEPageNoStatusFormat = 1u << 3,  // no "Status Format" tab
  kIEPageNoStatistics = 1u << 4,    // no "Statistics" tab
};

// The status codes of the last exchange of each direction.
inline constexpr uint8_t kIEStatusOk = 0;
inline constexpr uint8_t kIEStatusFailed = 9;

// The resource page's sections added by the points.
inline constexpr int32_t kIESecStatus = 10;
inline constexpr int32_t kIESecStatistics = 11;
inline constexpr int32_t kIESecParameters = 13;
inline constexpr int32_t kIESecOutputProcessing = 39;
inline constexpr int32_t kIESecChain = 40;
inline constexpr int32_t kIESecStatusFormat = 41;
// The longest address text a point gives a driver.
inline constexpr size_t kIEAddressTextMax = 127;
inline constexpr int32_t kIECountMax = 999999999;

// 1..60000, then 1 again.
uint16_t IENextNumber(uint16_t number);
// +1 up to 999,999,999, then it stays.
int32_t IEIncCounter(int32_t counter);

class TNodRessImportExport_ : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessImportExport_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  // Moved in the tree: the point takes the site it is now under, and that
  // site's address property at once (see AttachAddress).
  void Moved() override;
  // Tells the site when it changes.
  void SetSynchro(bool flag) override;
  // Fault := the last import or export failed; Synchro := one is pending.
  void Cycle() override;
  // Stopped: ResetStatus.
  void RunStateChanged() override;

  // ---- Pages (ie_point_pages.cpp) -------------------------------------------
  // Tabs "Parameters" (13) and "Status Format" (41) for installers; the
  // "Statistics" tab (11) comes from the resource's caption.
  void HtmlPageTabs(TRessPage& page) override;
  // 10: "Status:", the kind and the address rows; 11: the counters; 13:
  // the Kind select and the Mode boxes; 40: the chain drawing; 41: the
  // status template and tags.
  void HtmlPageSection(TRessPage& page) override;
  // Section 13 posts of an installer: the address rows, then the Mode boxes.
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- Status text -------------------------------------------------------
  // The value text is the point's status template (HyperStatus, property
  // 40, "^1" on creation) with its tags "^1".."^9" filled by the class's
  // StatusValueText. An empty template reads "^5 ^7".
  std::string ValueText() override;
  std::string ExpandStatus();
  const std::string& HyperStatus() const { return hyper_status_; }
  using TNodRess::StatusValueText;
  // Fills the tags; none here.
  virtual void StatusValueText(TCaretArgs& tags) { (void)tags; }
  // The "Available Tags" rows of the Status Format section.
  virtual void SetStatusTags(TRessPage& page);
  // One processing chain (direction 0 export, 1 import) drawn as page
  // elements placed from (x, y) in section 40; nothing here.
  virtual void DrawChainDiagram(TRessPage& page, int32_t x, int32_t y, uint8_t direction) {
    (void)page, (void)x, (void)y, (void)direction;
  }
  // The value last imported and the value to export, as text; empty here.
  virtual std::string ImportValueText() { return {}; }
  virtual std::string ExportValueText() { return {}; }
  // The point's picture by Kind: the exchange (0), import (1) or export
  // (2) picture.
  uint32_t IconId() override;
  // 0 here; digital 1, analog 2, text 3 (what an address class offers).
  virtual uint8_t ValueKind() const { return 0; }

  // ---- Class operations --------------------------------------------------

  // Enables the export chain's pins (InLink, Input) unless the point only
  // imports; typed points add their own.
  virtual void ApplyKind();
  // ---- The value in the drivers' wire types ------------------------------
  // A typed point names its value once, in its own type, and the slots and
  // getters below convert by the TIEValue rules (ie_value.h).
  //
  // The value to export (exported) or the last imported value; none here.
  virtual TIEValue WireValue(bool exported) {
    (void)exported;
    return {};
  }
  // An imported value: completes the import of the number (ImportDone)
  // and, in a typed point, stores the value converted to its type. False
  // when the point does not import.
  virtual bool StoreImportValue(const TIEValue& value, uint16_t number);
  // Import slots: StoreImportValue of the value.
  virtual bool StoreImportBool(bool value, uint16_t number);
  virtual bool StoreImportInt(int32_t value, uint16_t number);
  virtual bool StoreImportReal(double value, uint16_t number);
  virtual bool StoreImportText(std::string_view text, uint16_t number);
  // Export getters: the value to export and ExportChangeNo; the result is
  // ExportPending. Without a WireValue the texts follow the real getters,
  // so that a class that gives only numbers still answers in text.
  virtual bool ExportBool(bool& value, uint16_t& number);
  virtual bool ExportInt(int32_t& value, uint16_t& number);
  virtual bool ExportReal(double& value, uint16_t& number);
  virtual bool ExportText(std::string& value, uint16_t& number);
  // The value to export as a value record of the point's own type (cleared
  // here) and the address the remote side knows it by (ExportAddressText,
  // at most kIEAddressTextMax characters).
  virtual bool ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address);
  // The address of the exported value on the remote side; none here (only
  // a site whose addresses are texts names one).
  virtual std::string ExportAddressText() { return {}; }
  // The last imported value, with the export number and result as above.
  virtual bool ImportedBool(bool& value, uint16_t& number);
  virtual bool ImportedInt(int32_t& value, uint16_t& number);
  virtual bool ImportedReal(double& value, uint16_t& number);
  // The last imported value as text, at most max characters.
  virtual bool ImportedText(std::string& value, size_t max, uint16_t& number);
  // Importing points: ImportRequestNo := next number.
  virtual void RequestImport();
  // Exporting points: ExportChangeNo := next number; with Mode bit 1 the
  // site's NeedExport is raised.
  virtual void RequestExport();
  // Exporting points: ExportAckNo := number, error cleared, status 0,
  // ExportCount + 1; with Mode bit 2 the site's NeedExport is cleared.
  virtual bool ExportDone(uint16_t number);
  // The request a site-network driver makes for this point's import or
  // export (vn_points.h: 1 write, 2 read, 4 raw command, 5/6 register
  // read/write, 7/8 yearly planning read/write); false: none.
  virtual bool ImportRequestKind(uint8_t& kind) const {
    (void)kind;
    return false;
  }
  virtual bool ExportRequestKind(uint8_t& kind) const {
    (void)kind;
    return false;
  }

  // ---- Operations --------------------------------------------------------

  bool Imports() const { return kind_ == kIEKindBoth || kind_ == kIEKindImport; }
  bool Exports() const { return kind_ == kIEKindBoth || kind_ == kIEKindExport; }
  // Gives ImportRequestNo in every case.
  bool ImportPending(uint16_t& number) const;
  bool ExportPending() const;
  // Importing points: ImportDoneNo := number, error cleared, status 0,
  // ImportCpt + 1 (reported).
  bool ImportDone(uint16_t number);
  // ImportError, status 9, ImportErrors + 1; the request stays pending.
  bool ImportFailed();
  // ExportError, status 9, ExportErrors + 1; the request stays pending.
  bool ExportFailed();
  // ExportFailed, and the export of the number is closed (not retried).
  bool ExportRejected(uint16_t number);
  // A typed value record into the typed slots: Boolean to the Bool slot,
  // Small, Short, Long, Single and Double to the Real slot, String to the
  // Text slot; false for other types.
  bool StoreImportRecord(const TVODRecord& rec, uint16_t number);
  // A value a remote station announced: unless keep_kind, a point of Kind 0
  // or 2 becomes import-only; a caption fills an empty or "?" title; with
  // the station's site-network option on, a label becomes the variable
  // label; an importing point takes the text as the answer to its current
  // request; ImportError := error.
  void StoreRemoteImport(std::string_view value, std::string_view label,
                         std::string_view caption, bool error, bool keep_kind);
  // Numbers, counters, errors, Fault and Synchro back to 0.
  void ResetStatus();
  // The import count (reported) and import error count := 0.
  void ResetImportStats();
  uint8_t PointFlags() const { return point_flags_; }
  uint8_t PageFlags() const { return page_flags_; }

  uint8_t Kind() const { return uint8_t(kind_); }
  void SetKind(uint8_t kind);
  int32_t Mode() const { return mode_; }
  uint8_t InManual() const { return uint8_t(in_manual_); }
  uint8_t OutManual() const { return uint8_t(out_manual_); }
  TNodRessIESite* Site() const { return site_; }
  TNodPropIEAddress* AddressProperty() const { return address_; }
  // The point's index within what made it (a driver's range); 0 none.
  uint16_t PointIndex() const { return point_index_; }
  void SetPointIndex(uint16_t index) { point_index_ = index; }
  int32_t ImportCount() const { return import_count_; }
  int32_t ImportErrors() const { return import_errors_; }
  int32_t ExportCount() const { return export_count_; }
  int32_t ExportErrors() const { return export_errors_; }
  bool ImportError() const { return import_error_; }
  bool ExportError() const { return export_error_; }
  uint8_t ImportStatus() const { return import_status_; }
  uint8_t ExportStatus() const { return export_status_; }
  // A driver's own protocol status code, stored after it has reported.
  void SetImportStatus(uint8_t status) { import_status_ = status; }
  void SetExportStatus(uint8_t status) { export_status_ = status; }
  uint16_t ExportChangeNo() const { return export_change_no_; }
  uint16_t ExportAckNo() const { return export_ack_no_; }
  uint16_t ImportRequestNo() const { return import_request_no_; }
  uint16_t ImportDoneNo() const { return import_done_no_; }

 protected:
  TNodRessImportExport_() = default;
  void SetPointFlags(uint8_t flags) { point_flags_ = flags; }
  void SetPageFlags(uint8_t flags) { page_flags_ = flags; }
  // The "^2" text: "Automatic", or "Forced in Manual Mode: " + forced.
  static std::string ForcingText(uint8_t manual, std::string_view forced);

 private:
  void ApplyKindChange();
  // The address property of the site's address class, made when missing; an
  // address of another class (the point came from another kind of site) is
  // replaced. Under no site, or a site that names no address class, the
  // point keeps what it has: moved out and back, it keeps its settings.
  void AttachAddress();
  void KindSelect(TRessPage& page);
  void StatisticsSection(TRessPage& page);
  void ParametersSection(TRessPage& page);
  void StatusFormatSection(TRessPage& page);
  // Section 40: the direction blocks, the point's picture between them and
  // the chain of each direction it serves, at the places the layout fixes.
  void ChainSection(TRessPage& page);

  int8_t kind_ = kIEKindBoth;
  int32_t mode_ = 0;
  int8_t in_manual_ = 0;
  int8_t out_manual_ = 0;
  uint8_t point_flags_ = 0;
  uint8_t page_flags_ = 0;
  uint16_t point_index_ = 0;
  uint16_t export_change_no_ = 0;
  uint16_t export_ack_no_ = 0;
  uint16_t import_request_no_ = 0;
  uint16_t import_done_no_ = 0;
  int32_t import_count_ = 0;
  int32_t import_errors_ = 0;
  int32_t export_count_ = 0;
  int32_t export_errors_ = 0;
  bool import_error_ = false;
  bool export_error_ = false;
  uint8_t import_status_ = kIEStatusOk;
  uint8_t export_status_ = kIEStatusOk;
  // A tree saved before the template existed reads as created.
  std::string hyper_status_ = "^1";
  TNodRessIESite* site_ = nullptr;
  TNodPropIEAddress* address_ = nullptr;

  static const TPropTable<TNodRessImportExport_>& Props();
};
