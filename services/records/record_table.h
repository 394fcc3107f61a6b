// TNodVCA: a record table, the "VCA" child (property 28) of a resource. Its
// value is the stored block of record_block.h: a ring of timed records
// whose layout is the node's field table. The owner resource gives the
// value of each field through a callback; the table records on the rising
// edges of the owner's run command and at the ends of its recording period,
// counts every record it made (TopCount), and lists and exports them
// (record_table_pages.cpp).
//
// The block is checked against the field table and DBRecMax before it is
// first used and again after its value was set from outside. A block that
// held records and does not match is rebuilt empty, and that loss is noted
// as a load fault (kernel/lib/load_faults.h) with the table's path, so the
// operator sees it in the journal and on the System page.
//
// Sending to a data centre (Send, the identity VCI, the schema keys and the
// acknowledged time in the block) is kept and stored here; the channel that
// carries the records plugs in through TransferChannelChanged.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "resources/ress_record_table.h"
#include "services/codes/vep_channel.h"
#include "services/records/field_table.h"
#include "services/records/periods.h"
#include "services/records/record_block.h"
#include "tree/core/prop_table.h"

class TBuffer;
class THTMLBuffer;
class TNodRess;
class TVCAFieldsEdite;

// Properties.
enum : int32_t {
  kVCAPropVCI = 1,
  kVCAPropVCIParent = 2,
  kVCAPropClass = 3,
  kVCAPropRecMax = 4,
  kVCAPropFields = 5,
  kVCAPropError = 6,
  kVCAPropSize = 7,
  kVCAPropTopCount = 8,
  kVCAPropTopPeriod = 9,
  kVCAPropTopGMT = 10,
  kVCAPropTopOffset = 11,
  kVCAPropNotPersist = 13,
  kVCAPropSend = 14,
};

// Record kinds.
enum : uint8_t {
  kVCARecFirstPeriodic = 1,
  kVCARecPeriodic = 2,
  kVCARecFirstStart = 3,
  kVCARecStart = 4,
};

inline constexpr int32_t kVCATopCountMax = 2000000000;
// The block never grows past this: DBRecMax is lowered to what fits.
inline constexpr uint32_t kVCABlockMax = 32u << 20;

// Gives the value of field n (4..Count) into rec; answers its quality byte
// (0 normal, 1 unsure, 2 passing fault, above: bad).
using TVCAValueCallback = std::function<uint8_t(const TVCAField& field, int n, TVODRecord& rec)>;

// A record found around a time.
struct TVCASample {
  int32_t Time = 0;
  double Value = 0;
  uint32_t Slot = 0;
};

class TNodVCA : public TRessRecordTable, public TVepChannel {
  BRIXY_NOD_CLASS(TNodVCA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  // ---- What the resource asks (TRessRecordTable) ---------------------------

  // The owner's "_" input pins give the values; option 12: users may edit
  // the fields.
  void Link(TNodRess* resource, bool option12) override;
  void ResetTransfer() override;
  void ResetCounters() override;
  uint32_t StepRecordCount() override { return RecordsInMemory(); }
  uint8_t StepTableError() override { return Error(); }
  int32_t StepLastTime() override { return LastRecordTime(); }
  bool StepAppend(int32_t time, uint8_t kind) override { return StoreRecord(kind, time); }
  void BuildOwnerInputs(TNodRess& owner, int32_t first_index) override;
  void HtmlOwnerSection(THTMLBuffer& page, int section) override {
    HtmlResourceSection(page, section);
  }
  bool HandleOwnerPost(THTMLBuffer& page, int action, std::string_view value) override {
    return HandleFormPost(page, action, value);
  }

  // ---- Owners --------------------------------------------------------------

  void SetValueCallback(bool editable, TVCAValueCallback callback);
  // Stored as least = clamp(least + 3, 3, most), most = clamp(most + 3, 4, 103).
  void SetFieldLimits(int least, int most);
  bool Editable() const { return editable_; }
  TNodRess* Owner() const { return owner_; }
  void SetNoPeriodicRecord(bool on) { no_periodic_ = on; }
  bool NoPeriodicRecord() const { return no_periodic_; }
  void SetAutoRecordText(std::string_view text) { auto_record_text_ = std::string(text); }
  // The captions of the automatic and periodic recording rows where the owner
  // names its own (text ids; 0 keeps the table's).
  void SetRecordCaptions(uint32_t auto_caption, uint32_t periodic_caption) {
    auto_caption_ = auto_caption;
    periodic_caption_ = periodic_caption;
  }

  // ---- Recording -----------------------------------------------------------

  // Called by the owner with its run command; true when a record was stored.
  bool StepRecording(bool run, bool no_start_record) override;
  // One record now (time 0) or at a time; false when none was stored.
  bool StoreRecord(uint8_t kind, int32_t time);
  void ClearRecords();
  void ResetIdentity();
  // Replaces the field table by the class's catalogue.
  bool ApplyClass(int32_t ptclass);
  // A new field table: the records stay when the layout is the same (same
  // count, names and kinds), else the block is rebuilt empty.
  void ApplyEditedTable(const TVCAFieldTable& table);
  bool SetFieldUnit(int n, uint32_t unit, bool kind, bool function, bool key, bool material);

  // ---- Reading ---------------------------------------------------------------

  const TVCAFieldTable& FieldTable() const { return table_; }
  int UserFieldCount() const { return table_.Count - kVCAFixedFields; }
  int FieldIndex(std::string_view name) const { return VCAFieldFind(table_, name, 0); }
  uint32_t RecordsInMemory();
  uint32_t BlobSize() const;
  int32_t LastRecordTime() override;
  int32_t AckTime();
  uint32_t Oldest();
  uint32_t Newest();
  uint32_t Newer(uint32_t slot);
  uint32_t Older(uint32_t slot);
  int32_t RecordTime(uint32_t slot);
  int32_t OldestTime() override;
  // Nil for slot 0 or outside the ring.
  const uint8_t* RecordAddress(uint32_t slot);
  const uint8_t* FieldAddress(const uint8_t* record, int n) const;
  // Binary searches on the time-ordered ring.
  uint32_t LastBefore(int32_t time);
  uint32_t FirstAfter(int32_t time);
  uint32_t FirstAfterScan(int32_t time) { return FirstAfter(time); }
  static double FieldValue(const uint8_t* address, uint8_t kind);
  static std::string FieldText(const uint8_t* address, uint8_t kind);
  TVCASample SampleNear(int32_t time, bool inclusive, int n, bool forward);
  TVCASample SampleNext(uint32_t slot, int n);
  bool FieldDelta(int32_t from, int32_t to, int n, double& delta) override;
  int SeriesPeriodIndex() const override { return top_period_; }
  int32_t SeriesPeriodSeconds() const override { return PeriodIndexToSeconds(top_period_); }
  int SeriesFieldCount() const override { return table_.Count; }
  std::string SeriesFieldLabel(int n) const override;
  std::string SeriesFieldUnit(int n) const override;

  // ---- State -----------------------------------------------------------------

  int32_t RecMax() const { return rec_max_; }
  int32_t TopCount() const { return top_count_; }
  uint8_t Error() const { return error_; }
  bool Sending() const { return send_; }
  int32_t PTClass() const { return class_; }
  int32_t Identity() const { return vci_; }
  const TPeriodState& Period() const { return period_; }
  int PeriodIndex() const { return top_period_; }
  const std::string& AutoRecordText() const { return auto_record_text_; }

  // ---- Texts for the data centre ----------------------------------------------

  // The "[VCAH]" header of the table (full: with station number, parent,
  // the owner's caption, class, period and fields) into the buffer; the
  // schema key of a full header is kept as the key last sent.
  bool WriteHeaderBlock(TBuffer& buffer, bool full, uint32_t station);
  // Appends the "[VCAD]" block: the records newer than after (all when 0),
  // oldest first, until the buffer passes 16,384 bytes; the time of the
  // last record written (0 when none).
  int32_t AppendDataBlock(TBuffer& buffer, int32_t after);
  const std::string& SchemaSent() const { return schema_sent_; }
  const std::string& SchemaAcknowledged() const { return schema_acked_; }
  // The channel of the station's VEP customer (record_table_transfer.cpp):
  // the table asks for an identity, then uploads its layout and its new
  // records, and keeps what the data centre acknowledged.
  bool HandleVepEvent(VepClientEvent& event) override;
  bool ChannelRegistered() const { return registered_; }
  // A table with an identity asks the customer to have the data centre drop
  // it at the next session (a table removed from the running station).
  void CancelIdentity();

  // ---- Pages and exports (record_table_pages.cpp) ----------------------------

  // The CSV export, newest record first; stops once past 1,000,000 bytes.
  void ExportCsv(TBuffer& out);
  // The record list of the node's page: at most 1000 rows, and no row once
  // the page is past 1,000,000 bytes.
  void HtmlRecordTable(THTMLBuffer& page);
  // The part of the owner's page for a section code (10 the summary, 14
  // the structure, 15 the field report, 28 the structure download, 29 the
  // structure upload form). The dashboards' table adds its own.
  virtual void HtmlResourceSection(THTMLBuffer& page, int section);
  void HtmlSettingsSection(THTMLBuffer& page, bool show_periods);
  // The row of the recording period: its choice between the period indexes
  // least..greatest (its text when not editable), and the hint below it
  // while no period is chosen.
  void HtmlPeriodRow(THTMLBuffer& page, int least, int greatest, std::string_view hint,
                     bool edit);
  // Users of the page may edit the table's settings.
  bool SettingsEditable(const THTMLBuffer& page) const;
  // The owner page's title-bar buttons: the records' window and the
  // structure editor's.
  void HtmlToolButtons(THTMLBuffer& page);
  // Posted actions of the owner's page: 2 clear the structure, 3 export it.
  // True when the page was answered (the export's download); clearing lets
  // the section be written again. (An uploaded structure is posted to
  // section 29, which reads it.)
  bool HandleFormPost(THTMLBuffer& page, int action, std::string_view value);
  // An uploaded field-table text, applied as a new table (any class); a
  // text without one field line is refused and the table kept.
  bool ImportFieldsText(std::string_view text);

  // ---- The editor's working copy (field_editor.h) ----------------------------

  TVCAFieldsEdite* WorkingCopy() const { return edit_.get(); }
  // Owners that keep series rather than data items say so on the editor.
  void SetSeriesWording(bool on) { series_wording_ = on; }
  // The name prefix and kind of the fields the editor adds ("F", byte).
  void SetNewFieldStyle(std::string_view prefix, uint8_t kind) {
    new_field_prefix_ = std::string(prefix);
    new_field_kind_ = kind;
  }
  // The unit code of the fields the editor adds, and which parts of it all
  // fields share (kind, function, unit key, material): the editor shows
  // those once, above the grid, and a change there reaches every field.
  void SetNewFieldUnit(uint32_t code) { new_field_unit_ = code; }
  void SetCommonUnitParts(bool kind, bool function, bool unit, bool material) {
    common_unit_mask_ = (kind ? 0xFFu : 0u) | (function ? 0xFF00u : 0u) |
                        (unit ? 0xFF0000u : 0u) | (material ? 0xFF000000u : 0u);
  }
  uint32_t CommonUnitMask() const { return common_unit_mask_; }
  // Section 16 of the owner's page: the structure editor (field_editor_page.cpp).
  void HtmlEditorSection(THTMLBuffer& page);
  // The editor's posted grid buttons ("UP", "DW", "ANNULER", "DUPLIQUER"
  // with a field number), then the fields of its panel on the selected
  // field; the owner's page has checked token and level.
  void ApplyEditorPost(THTMLBuffer& page);
  // Section 1038's posted model (field 0, 1): the table takes that class's
  // fields; false when none was posted or the class has none.
  bool ApplyModelPost(THTMLBuffer& page);
  const TVCAValueCallback& ValueCallback() const { return callback_; }
  bool OpenWorkingCopy();
  void DropWorkingCopy();
  // The owner's own block of the editor, written between the button row and
  // the grid; tables of an owner with choices of its own override it.
  virtual void HtmlExtraSettings(THTMLBuffer& page) { (void)page; }
  // A posted field of the editor page (key numbers part and what), offered
  // to the owner's block before the grid and the panel; true when the block
  // took it.
  virtual bool HandleExtraPost(THTMLBuffer& page, uint16_t part, uint16_t what,
                               std::string_view value) {
    (void)page, (void)part, (void)what, (void)value;
    return false;
  }
  // True once the block changed the working copy: the fields may have
  // moved, so the page's other posted values (grid buttons, the panel, add,
  // cancel and confirm) wait for the editor to be shown again.
  virtual bool ExtraPostHolds() const { return false; }
  bool ConfirmWorkingCopy();
  int LeastFields() const { return least_fields_; }
  int MostFields() const { return most_fields_; }

 protected:
  TNodVCA();
  void HtmlFieldReport(THTMLBuffer& page);
  void HtmlModelSection(THTMLBuffer& page);
  void WriteStructureDownload(THTMLBuffer& page);
  // A posted field of the editor's panel (key numbers part and what) on the
  // selected field of the working copy.
  bool ApplyEditorField(THTMLBuffer& page, int selected, uint16_t part, uint16_t what,
                        std::string_view value, uint8_t& cascade);
  int SelectedField(const THTMLBuffer& page) const;
  void HtmlEditorPanel(THTMLBuffer& page, const TVCAFieldTable& table, int selected);
  ~TNodVCA() override;

 private:
  // The layout check when the block's header is not known yet; false when
  // no valid block could be made.
  bool EnsureHeader();
  void CheckLayout(bool rebuild);
  void FieldsChanged();
  void WriteFieldsText();
  bool SetFieldsText(const TVODRecord& rec);
  void SetRecMax(int32_t value);
  int32_t RecMaxCap() const;
  void StoreFieldValue(uint8_t* record, int n, int32_t time, uint8_t& quality);
  // Registers the table with the customer while it runs and sends, and
  // withdraws it otherwise.
  void TransferChannelChanged();
  bool SomethingToSend(bool layout_only);
  void BuildTransferRequest(VepRecord& record);
  void HandleTransferReply(const VepRecord& record);
  TVCARing Ring() { return TVCARing(*Buffer(), rec_max_); }
  bool Loading() const;
  static const TPropTable<TNodVCA>& Props();

  TNodRess* owner_ = nullptr;
  TVCAValueCallback callback_;
  bool editable_ = false;
  bool first_record_ = true;
  bool apply_catalogue_ = false;
  bool no_periodic_ = false;
  bool last_run_ = false;
  bool header_known_ = false;
  int32_t start_guard_ = 0;
  int32_t previous_rec_max_ = 10;
  int32_t pending_upload_time_ = 0;
  bool registered_ = false;
  bool running_ = false;
  std::string schema_sent_;
  std::string schema_acked_;
  std::string auto_record_text_;
  uint32_t auto_caption_ = 0;
  uint32_t periodic_caption_ = 0;
  bool edit_cancelled_ = false;
  bool series_wording_ = false;
  std::string new_field_prefix_ = "F";
  uint8_t new_field_kind_ = kVCAKindByte;
  uint32_t new_field_unit_ = 0;
  uint32_t common_unit_mask_ = 0;
  int least_fields_ = kVCAFixedFields;
  int most_fields_ = kVCAFieldMax;

  // Properties.
  int32_t vci_ = 0;
  int32_t vci_parent_ = 0;
  int32_t class_ = 0;
  int32_t rec_max_ = 10;
  uint8_t error_ = 2;
  int32_t top_count_ = 0;
  int8_t top_period_ = 0;
  bool top_gmt_ = false;
  int32_t top_offset_ = 0;
  bool not_persist_ = false;
  bool send_ = false;

  TVCAFieldTable table_;
  TPeriodState period_;
  std::unique_ptr<TBuffer> fields_text_;
  std::unique_ptr<TVCAFieldsEdite> edit_;
};

// The owner's "_" + field-name input pins for fields 4..Count of its table,
// numbered from first_index (a Date field named LocalTime gets none): pins
// are made or remade to match, and pins of fields no longer there freed.
void BuildVCAInputs(TNodRess& owner, const TNodVCA& table, int32_t first_index);
