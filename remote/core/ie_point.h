// Import/export points: TNodRessImportExport_, the resource that mirrors one
// value of a remote device, and the typed points a driver derives its own
// from: TNodRessIEDigital (612), TNodRessIEInteger (639), TNodRessIEReal
// (613), TNodRessIEString (614).
//
// The exchange state. Each direction has a request number and a completion
// number (16-bit, advanced by NextNumber: 1..60000, then 1 again); a
// direction is pending while they differ. A driver asks (ImportPending,
// ExportPending, the export getters, which give the value and the number
// together), performs the exchange, and reports (the StoreImport* slots,
// which complete the import whose number they carry; ImportFailed;
// ExportDone with the number it sent; ExportFailed). A failure never
// completes: the request stays pending and is tried again. Fault follows
// the last failure of either direction and Synchro the pending state, both
// recomputed on every cycle.
//
// Kind (property 35): 0 import and export, 1 import only, 2 export only. An
// operation of a direction the point does not work in answers false and
// changes nothing.
//
// The typed points carry an export chain (the InLink pin's value becomes
// Export; a change of Export requests an export) and an import chain
// (Import, received from the remote side, becomes Output). This code base
// keeps the chains plain: no forcing, conversion, limits or output delays
// yet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessIESite;
class TNodPropIEAddress;
class TNodPropIOInBoolean;
class TNodPropIOInAnalog;
class TNodPropIOInString;

// Property numbers of the points.
enum : int32_t {
  kIEPropKind = 35,
  kIEPropAddress = 39,
  kIEPropHyperStatus = 40,
  kIEPropInLink = 43,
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

// PointFlags bits, set by a class before its create action.
enum : uint8_t {
  kIEPointNoAddress = 1u << 0,  // no address property, no Kind choice
  kIEPointKeep = 1u << 5,       // never deleted as an invalid point
};

// The resource page's "Status Format" section (installers).
inline constexpr int32_t kIESecStatusFormat = 41;
// The longest address text a point gives a driver.
inline constexpr size_t kIEAddressTextMax = 127;

// 1..60000, then 1 again.
uint16_t IENextNumber(uint16_t number);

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
  void Cycle() override;
  void RunStateChanged() override;
  // The status section ends with the address's own rows; installers get
  // the "Status Format" section (the template and its tags).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // ---- Status text -------------------------------------------------------
  // The value text is the point's status template (HyperStatus, property
  // 40, "^1" on creation) with its tags "^1".."^9" filled by the class's
  // StatusValueText: ^1 the summary value, ^2 the automatic/manual state
  // ("Automatic": points are not forced by hand here), ^3 the output, ^4
  // the export and ^5 the import value; classes may add their own. An
  // empty template reads "^5 ^7".
  std::string ValueText() override;
  std::string ExpandStatus();
  const std::string& HyperStatus() const { return hyper_status_; }
  using TNodRess::StatusValueText;
  // Fills the tags; none here.
  virtual void StatusValueText(TCaretArgs& tags) { (void)tags; }
  // The "Available Tags" rows of the Status Format section.
  virtual void SetStatusTags(TRessPage& page);
  // The value last imported and the value to export, as text; empty here.
  virtual std::string ImportValueText() { return {}; }
  virtual std::string ExportValueText() { return {}; }

  // ---- Class operations --------------------------------------------------

  virtual void ApplyKind() {}
  // Import slots: complete the import of the number; typed points store
  // the value. False when the point does not import.
  virtual bool StoreImportBool(bool value, uint16_t number);
  virtual bool StoreImportInt(int32_t value, uint16_t number);
  virtual bool StoreImportReal(double value, uint16_t number);
  // A text: the number points read it loosely, the digital point as a
  // Boolean word.
  virtual bool StoreImportText(std::string_view text, uint16_t number);
  // Export getters: the value to export and the number of the latest
  // export request; the result is ExportPending.
  virtual bool ExportBool(bool& value, uint16_t& number);
  virtual bool ExportInt(int32_t& value, uint16_t& number);
  virtual bool ExportReal(double& value, uint16_t& number);
  // The value to export as text (the number points' decimal text).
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
  // The last imported value as text, at most max characters (the number
  // points' decimal text).
  virtual bool ImportedText(std::string& value, size_t max, uint16_t& number);
  virtual void RequestImport();
  virtual void RequestExport();
  virtual void ExportDone(uint16_t number);
  // The remote side refused the export of the number: counted as failed
  // and no longer pending (it is not tried again).
  void ExportRejected(uint16_t number);

  // ---- Operations --------------------------------------------------------

  bool Imports() const { return kind_ == kIEKindBoth || kind_ == kIEKindImport; }
  bool Exports() const { return kind_ == kIEKindBoth || kind_ == kIEKindExport; }
  // Gives the current import request number in every case.
  bool ImportPending(uint16_t& number) const;
  bool ExportPending() const;
  bool ImportDone(uint16_t number);
  bool ImportFailed();
  bool ExportFailed();
  void ResetStatus();
  // The import count and import error count := 0.
  void ResetImportStats();
  uint8_t PointFlags() const { return point_flags_; }

  uint8_t Kind() const { return kind_; }
  void SetKind(uint8_t kind);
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
  uint16_t ExportChangeNo() const { return export_change_no_; }

 protected:
  TNodRessImportExport_() = default;
  void SetPointFlags(uint8_t flags) { point_flags_ = flags; }

 private:
  void ApplyKindChange();
  // The address property of the site's address class, made when missing; an
  // address of another class (the point came from another kind of site) is
  // replaced. Under no site, or a site that names no address class, the
  // point keeps what it has: moved out and back, it keeps its settings.
  void AttachAddress();

  int8_t kind_ = kIEKindBoth;
  uint8_t point_flags_ = 0;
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
  // A tree saved before the template existed reads as created.
  std::string hyper_status_ = "^1";
  TNodRessIESite* site_ = nullptr;
  TNodPropIEAddress* address_ = nullptr;

  static const TPropTable<TNodRessImportExport_>& Props();
};

// ---------------------------------------------------------------------------
// Typed points

class TNodRessIEDigital : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEDigital)

 public:
  // Boolean, class id 612, label "Digital Import/Export".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 the summary (the export value of an export-only point, else the
  // import), ^3 output, ^4 export, ^5 import.
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void ApplyKind() override;
  // The import/export sprite: the point's input, export, import and
  // output values, the one shown chosen on the sprite.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  bool StoreImportBool(bool value, uint16_t number) override;
  bool StoreImportInt(int32_t value, uint16_t number) override;
  bool StoreImportReal(double value, uint16_t number) override;
  bool StoreImportText(std::string_view text, uint16_t number) override;
  bool ExportBool(bool& value, uint16_t& number) override;
  bool ExportInt(int32_t& value, uint16_t& number) override;
  bool ExportReal(double& value, uint16_t& number) override;
  bool ImportedBool(bool& value, uint16_t& number) override;
  bool ImportedInt(int32_t& value, uint16_t& number) override;
  bool ImportedReal(double& value, uint16_t& number) override;
  // A Boolean value record.
  bool ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) override;

  bool ExportValue() const { return export_; }
  bool ImportValue() const { return import_; }
  bool OutputValue() const { return output_; }
  TNodPropIOInBoolean* InLink() const { return in_link_; }

 protected:
  TNodRessIEDigital() = default;

 private:
  bool export_ = false;
  bool import_ = false;
  bool output_ = false;
  TNodPropIOInBoolean* in_link_ = nullptr;

  static const TPropTable<TNodRessIEDigital>& Props();
};

// The number points: Export and Import are 32-bit integers
// (TNodRessIEInteger) or doubles (TNodRessIEReal); Output is a double.
class TNodRessIEAnalog_ : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEAnalog_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 the summary (the export value of an export-only point, else the
  // import), ^3 output, ^4 export, ^5 import.
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void ApplyKind() override;
  // The import/export sprite: the point's input, export, import and
  // output values, the one shown chosen on the sprite.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  bool StoreImportBool(bool value, uint16_t number) override;
  bool StoreImportInt(int32_t value, uint16_t number) override;
  bool StoreImportReal(double value, uint16_t number) override;
  bool ExportBool(bool& value, uint16_t& number) override;
  bool ExportInt(int32_t& value, uint16_t& number) override;
  bool ExportReal(double& value, uint16_t& number) override;
  bool ImportedBool(bool& value, uint16_t& number) override;
  bool ImportedInt(int32_t& value, uint16_t& number) override;
  bool ImportedReal(double& value, uint16_t& number) override;
  // A Long value record for an integer point, a Double one for a real.
  bool ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) override;

  double ExportValue() const { return export_; }
  double ImportValue() const { return import_; }
  double OutputValue() const { return output_; }
  TNodPropIOInAnalog* InLink() const { return in_link_; }
  // The unit text (property 46, at most 15 characters).
  const std::string& Unit() const { return unit_; }

 protected:
  TNodRessIEAnalog_() = default;
  // Integer points keep whole values.
  virtual bool Whole() const { return false; }

 private:
  double Keep(double value) const;

  double export_ = 0;
  double import_ = 0;
  double output_ = 0;
  std::string unit_;
  TNodPropIOInAnalog* in_link_ = nullptr;

  static const TPropTable<TNodRessIEAnalog_>& Props();
};

class TNodRessIEInteger : public TNodRessIEAnalog_ {
  BRIXY_NOD_CLASS(TNodRessIEInteger)

 public:
  // Boolean, class id 639, label "Integer Import/Export".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEInteger() = default;
  bool Whole() const override { return true; }
};

class TNodRessIEReal : public TNodRessIEAnalog_ {
  BRIXY_NOD_CLASS(TNodRessIEReal)

 public:
  // Boolean, class id 613, label "Real Import/Export".
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEReal() = default;
};

// The text point: Export, Import and Output are texts of at most 255
// characters.
class TNodRessIEString : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEString)

 public:
  // Boolean, class id 614, label "String Import/Export".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  // ^1 the summary (the export value of an export-only point, else the
  // import), ^3 output, ^4 export, ^5 import.
  using TNodRessImportExport_::StatusValueText;
  void StatusValueText(TCaretArgs& tags) override;
  void ApplyKind() override;
  // The import/export sprite: the point's input, export, import and
  // output values, the one shown chosen on the sprite.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  bool StoreImportBool(bool value, uint16_t number) override;
  bool StoreImportInt(int32_t value, uint16_t number) override;
  bool StoreImportReal(double value, uint16_t number) override;
  bool StoreImportText(std::string_view text, uint16_t number) override;
  bool ExportBool(bool& value, uint16_t& number) override;
  bool ExportInt(int32_t& value, uint16_t& number) override;
  bool ExportReal(double& value, uint16_t& number) override;
  bool ExportText(std::string& value, uint16_t& number) override;
  // A String value record.
  bool ExportRecord(TVODRecord& rec, uint16_t& number, std::string& address) override;
  bool ImportedText(std::string& value, size_t max, uint16_t& number) override;
  // "^2": exporting points only.
  void SetStatusTags(TRessPage& page) override;

  const std::string& ExportValue() const { return export_; }
  const std::string& ImportValue() const { return import_; }
  const std::string& OutputValue() const { return output_; }
  TNodPropIOInString* InLink() const { return in_link_; }

 protected:
  TNodRessIEString() = default;

 private:
  std::string export_;
  std::string import_;
  std::string output_;
  bool in_link_changed_ = true;
  TNodPropIOInString* in_link_ = nullptr;

  static const TPropTable<TNodRessIEString>& Props();
};
