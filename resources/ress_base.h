// TNodRess: the base of every resource (input and output points, computed
// points, remote-site points and sites).
//
// A resource is a node whose own Boolean value is its enabled switch. It
// carries a caption, a group set, an equipment, a zone and a class, a
// witness with delays, an alarm state (StatusID 0..5), fault and synchro
// flags, journal events, an information child "Info", and optionally a
// synoptic sprite, a record table ("VCA") and a point-exchange object
// ("PT"); those three belong to higher layers, reached through the abstract
// classes TRessSprite, TRessRecordTable and TRessPointExchange, and are made
// only when their layer has registered a class (ress_plugin_classes.h).
//
// Properties 1..34 are the base's (ress_ids.h); a class sets its option
// bits in its create action before calling TNodRess::Action, then declares
// its own properties from 35, sets ActivationTextId, and overrides Cycle
// (read inputs, compute values, SetWitnessInput, SetFault), ValueText and
// what else it offers. The virtual properties keep no value: GetProperty
// and SetProperty serve them from the fields below.
//
// Running. The resource folder (ress_folder.h) registers a resource when it
// starts and tells it on each of its passes whether its equipment is in
// service. A resource runs its cycle (every 100 ms, RunCycle) only while it
// is enabled, registered and its equipment is in service (or it has none);
// otherwise its alarm state is 4.
//
// The witness, the alarm state and the journal events are in witness.cpp.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "resources/ress_point_exchange.h"
#include "resources/ress_record_table.h"
#include "resources/ress_sprite.h"
#include "tree/groups/zone_resource.h"
#include "tree/core/prop_table.h"
#include "tree/journal/jrnl_event.h"
#include "tree/users/rights_set.h"
#include "tree/values/variables.h"

class TNodAlias;
class TNodAttribZone;
class TNodPropAttribSet;
class TNodRessInfo;
class TNodUser;
class TVUIDisplay;
struct TTerminalStep;

// The picture and kind of a resource as lists and the schematic editor draw
// it.
struct TRessIconRecord {
  uint32_t Picture = kIconRessNoGraphic;
  uint16_t Word1 = 0;
  uint16_t Word2 = 0;
  uint32_t ClassIcon = 0;
  int16_t Width = 20;
  int16_t Height = 20;
  uint32_t LabelId = 0;
  int32_t ClassId = 0;
  uint32_t KindTextId = 0;  // 0 none; basic points 18305 "Variable"
};

// The default trace a resource offers (kind 1 digital, 2 analog).
struct TRessTraceSettings {
  std::string Label;  // 63
  uint8_t Kind = 2;
  std::string Path;  // 127: full path of the child to record
  uint8_t Sampling = 0;
  uint8_t Mode = 0;
  int32_t PeriodMs = 0;
};

// A choice of the WMode property.
struct TRessWitnessMode {
  int32_t Value = 0;
  uint32_t TextId = 0;
};
inline constexpr uint8_t kRessWitnessModesNone = 255;

class TNodRess : public TZoneResource {
  BRIXY_NOD_CLASS(TNodRess)

 public:
  // Boolean, class id 62, icon 353173, label "Resources", fixed.
  static void Describe(TNodDescriptor& d);

  // ---- Node operations ---------------------------------------------------

  void Action(int action) override;
  // Title when not empty, else the name; 63.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  // Caption, "." and the property's name.
  std::string PropertyCaption(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void AfterCopy(TNod* from) override;
  void Changed(TNod* node) override;
  bool InfoLink(std::string& label, std::string& link) override;
  bool IsCatalogued() const override { return true; }
  void ChildRemoved(TNod* child) override;
  // A node-bound actor (ress_actor.cpp): drawn only for a user who may view
  // the resource, changing it only for one who may command it; then the
  // answer every node gives.
  void ActorControl(TActCallCtx& ctx) override;

  // ---- Class operations (descendants override what they need) -----------

  // Stores Synchro and reports property 23 when it differs.
  virtual void SetSynchro(bool flag);
  // The value as text for lists and events: "---".
  virtual std::string ValueText() { return std::string(kRessNoValueText); }
  // The class's cyclic processing (from RunCycle).
  virtual void Cycle() {}
  virtual void RunStateChanged() {}
  virtual bool IsAvailable() { return true; }
  // Draws the sprite child into the answer being written (a resource list,
  // the sprite tab); called only by page writers.
  virtual void UpdateSprite(THTMLBuffer& /*page*/) {}
  // The resource's own screen on an operator display terminal
  // (ress_terminal.h); nothing here.
  virtual void TerminalPageStep(TTerminalStep& step, TVUIDisplay& display) {
    (void)step, (void)display;
  }
  // The resource as a synoptic element of kind "Resource graph"
  // (ress_actor.cpp): the picture saying that it has none in phase 0, size
  // mode 1 in phase 5, nothing otherwise.
  virtual void HtmlStateIcon(TActCallCtx& ctx);
  // The class of the sprite child; nil for none (the plain sprite). A class
  // that does not derive from TRessSprite gives no child.
  virtual const TNodClass* SpriteClass() const { return nullptr; }
  // Creates or frees the record-table child.
  virtual void LinkVCA();
  // The value of input pin "_" + name (cut to 19) while the record table is
  // on; otherwise an empty record and status 2. Status 0 when given.
  virtual int DeclareVCAInput(std::string_view name, TVODRecord& rec);
  // (Re)configures the point-exchange object after it was made.
  virtual void CreatePTC() {}
  // Pushes the value to a point-exchange object that is not a state image;
  // the seconds until the next push.
  virtual int32_t PTCKind() { return kRessPTCRefreshSecs; }
  virtual uint8_t CommandKind() { return 1; }
  // Whether the class takes the point-exchange class id, and in commandable
  // whether such a resource may be commanded remotely. The state image 725
  // is taken by every class without asking.
  virtual bool AcceptsPTClass(int32_t class_id, bool& commandable) const;
  virtual uint32_t StatePictureId() const;
  virtual uint32_t StateTextId() const;
  virtual void IconRecord(TRessIconRecord& out);
  virtual void AdjustIconRecord(TRessIconRecord& rec) { (void)rec; }
  virtual uint32_t IconId();
  virtual std::string ExtraInfoText() { return {}; }
  virtual void DefaultPageSize(int& width, int& height) {
    width = 650;
    height = 325;
  }
  // False and out false; basic points: true, out = forced.
  virtual bool StateFlag(bool& out) {
    out = false;
    return false;
  }
  // False to refuse another instance (the folder then frees the new node).
  virtual bool CanCreate() { return true; }
  // The editable value text; 0 (and an empty text) when the class has none.
  virtual int EditValueText(std::string& out, size_t length) {
    (void)length;
    out.clear();
    return 0;
  }
  virtual void ApplyEditValueText(std::string_view text) { (void)text; }
  // 'A' while Witness is on, else '.'.
  virtual char ActiveChar() { return witness_ ? 'A' : '.'; }
  // The status value text, accents replaced by their base letters, cut or
  // padded to exactly 16 characters.
  virtual std::string ValueText16();
  // Mode 1: "A" while Witness is on, else "I"; mode 0: ActiveChar, TAB and
  // ValueText16.
  virtual std::string StatusLetter(int mode);
  // Writes an output given as text; nothing here.
  virtual void WriteOutputText(bool raw, std::string_view text) { (void)raw, (void)text; }
  // The point-exchange object forgets what it sent; the record table's
  // transfer restarts.
  virtual void RefreshCommands();
  virtual int PTClassIndex() const { return 0; }
  virtual void SetupVCAFields() {}
  virtual void UpdateVCAInputs() {}
  virtual bool HasPTC() const { return false; }
  // Kind 2, no path, period 0, label empty; false (no trace).
  virtual bool TraceSettings(TRessTraceSettings& out);

  // ---- Page operations (the page: resources/pages) ------------------------
  // A class adds its sections and posted actions here and calls the
  // inherited operation for the base's part (TRessPage).

  // The WMode selector.
  virtual void HtmlItemListSection(TRessPage& page) { page.BaseItemListSection(*this); }
  // The witness settings (editors when editable).
  virtual void HtmlWitnessSection(TRessPage& page, bool editable) {
    page.BaseWitnessSection(*this, editable);
  }
  // The "Event Management" rows.
  virtual void HtmlEventSection(TRessPage& page, bool editable) {
    page.BaseEventSection(*this, editable);
  }
  // A posted "INV" toggle; true when the request was answered.
  virtual bool HandleToggleAction(TRessPage& page) { return page.BaseToggleAction(*this); }
  // A posted action code of the page; true when the request was answered.
  virtual bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
    return page.BaseFormAction(*this, argument, code);
  }
  // A posted field of the page named by its key (a, b) rather than by a
  // node's path: a choice of what the page shows, which the resource checks
  // and takes itself; true when the request was answered.
  virtual bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                              std::string_view value) {
    (void)page, (void)argument, (void)a, (void)b, (void)value;
    return false;
  }
  virtual void HtmlToolButtons(TRessPage& page) { page.BaseToolButtons(*this); }
  // A field posted from the resource's page changed target (a node of the
  // resource's subtree): what the posting session sees may follow. A change
  // from anywhere else reaches no session.
  virtual void HtmlPostedChange(THTMLBuffer& page, const TNod& target) { (void)page, (void)target; }
  // The resource was just made by the page's request (added from the
  // resource tree or from a model); the page hands the request that made
  // it. Nothing in the base.
  virtual void HtmlMadeByRequest(THTMLBuffer& page) { (void)page; }
  // The class's own tabs; the base has none.
  virtual void HtmlPageTabs(TRessPage& page) { (void)page; }
  // The section of the page's section code.
  virtual void HtmlPageSection(TRessPage& page) { page.BaseSection(*this); }
  // A section that is a page of its own (a pop-up dialog): written alone,
  // without the resource's frame and tabs, and never remembered as the
  // section to reopen.
  virtual bool SectionIsOwnPage(int32_t section) const {
    (void)section;
    return false;
  }
  // Called when the information page ends its tab bar; nothing.
  virtual void HtmlExtraHook(TRessPage& page, TNod* node) { (void)page, (void)node; }

  // ---- Witness, alarm state and journal (witness.cpp) ---------------------

  // Recomputes Running and StatusID; forced on start.
  void UpdateRunState(bool forced);
  // From the folder's pass.
  void SetEquipmentInService(bool flag);
  void SetWitnessInput(bool condition) { SetWitnessInputAt(condition, 0); }
  // time: of a remote event (0: the moment of the transition).
  void SetWitnessInputAt(bool condition, uint32_t time);
  void Acknowledge();
  void SetFault(bool flag);
  void AddWitnessMode(int32_t value, uint32_t text_id, bool select);
  void ClearWitnessModes();
  void SetZoneAlarm(bool flag);
  bool TakeZoneNewEvent() override;
  bool ZoneAlarmActive() const override { return (zone_alarm_ || witness_) && running_; }
  // Writes an event under the resource's journal rules (kind 1 pulse, 2
  // appearance, 3 disappearance, 4 system); time 0: the root's local time.
  // True when the journal stored it.
  bool JournalEvent(uint8_t kind, int8_t mode, std::string_view text, uint32_t time,
                    bool forced);
  // Writes an event without the mode, zone, running and option rules; the
  // stored record goes to out when given.
  bool NewJournalEntry(uint8_t kind, std::string_view text, bool diffuse,
                       JrnlEvent* out = nullptr);
  bool JournalEventCoded(uint8_t kind, std::string_view text, int32_t code1, int32_t code2);
  // ValueText, wrapped in "##" while in fault (unless option bit 2).
  std::string StatusValueText();
  // The cyclic routine (every 100 ms while running).
  void RunCycle();

  // ---- Other operations ----------------------------------------------------

  // Level 3 or more; else a user whose viewing (command, at level 2)
  // groups share a member with the Group set.
  bool MayView(int32_t level, TNodUser* user);
  bool MayCommand(int32_t level, TNodUser* user);
  // The Group property's set; empty without it.
  void GetGroupSet(TAttribSet& out) const;
  // Class := the first group member 10..19 present, minus 10; -1 when none.
  void GroupSetToClass();
  TNodAttribZone* Zone() const;
  // The zone's own value; true without zone.
  bool ZoneInService() const;
  std::string ZoneName() const;
  // Creates or frees the sprite child after SpriteEnabled.
  void UpdateSpriteChild();
  // The base icon record, without the class's changes.
  void FillIconRecord(TRessIconRecord& out);
  void SetPTClass(int32_t class_id);
  // A state image is marked changed; any other object is configured again.
  void RefreshPTC();
  void PTCNoteEvent(uint32_t time);
  // The Info child's "Syn" target; nil when none.
  TNod* ResourceSynoptic() const;

  // ---- Fields ----------------------------------------------------------------

  uint16_t Options() const { return options_; }
  bool Enabled() const { return value_; }
  bool Registered() const { return registered_; }
  bool Running() const { return running_; }
  bool EquipmentInService() const { return equipment_in_service_; }
  bool Witness() const { return witness_; }
  bool RawWitness() const { return raw_witness_; }
  bool WAck() const { return wack_; }
  bool WAlarm() const { return walarm_; }
  bool WGroup() const { return wgroup_; }
  bool WZone() const { return wzone_; }
  bool WEquipment() const { return wequipment_; }
  bool WHZone() const { return whzone_; }
  bool Fault() const { return fault_; }
  bool Synchro() const { return synchro_; }
  uint8_t StatusID() const { return status_; }
  int16_t Equipment() const { return equipment_; }
  int16_t ClassNumber() const { return class_; }
  int8_t JrnlMode() const { return jrnl_; }
  int8_t JrnlZone() const { return jrnl_zone_; }
  int32_t WUpDelay() const { return up_delay_; }
  int32_t WDownDelay() const { return down_delay_; }
  int32_t WInterfDelay() const { return interf_delay_; }
  int8_t WMode() const { return wmode_; }
  const std::string& Title() const { return title_; }
  int16_t VNNumber() const { return vn_number_; }
  int32_t PTClass() const { return ptclass_; }
  uint32_t LastAppearance() const { return last_appearance_; }
  uint32_t LastDisappearance() const { return last_disappearance_; }
  int32_t LastAppearanceEventId() const { return last_appearance_event_id_; }
  void SetLastAppearanceEventId(int32_t id) { last_appearance_event_id_ = id; }
  bool ChatterLock() const { return chatter_lock_; }
  uint8_t WitnessModeCount() const { return witness_modes_count_; }
  const TRessWitnessMode& WitnessModeAt(int i) const { return witness_modes_[size_t(i) & 3]; }
  uint32_t ActivationTextId() const { return activation_text_id_; }
  uint32_t ExtraTabText1() const { return extra_tab_text1_; }
  uint32_t ExtraTabText2() const { return extra_tab_text2_; }
  const TNodClass* VCAClass() const { return vca_class_; }

  // Children (nil until made).
  TNod* FnctFolder() const { return fnct_; }
  TNodPropAttribSet* GroupProperty() const { return group_; }
  TNodAlias* ZoneAlias() const { return zone_; }
  TNodRessInfo* Info() const { return info_; }
  TRessSprite* SpriteChild() const { return sprite_; }
  TRessRecordTable* VCAChild() const { return vca_; }
  TRessPointExchange* PTChild() const { return ptc_; }

 protected:
  TNodRess() = default;

  // Only in the create action, before TNodRess::Action.
  void SetOptions(uint16_t options) { options_ = options; }
  void SetActivationTextId(uint32_t id) { activation_text_id_ = id; }
  void SetExtraTabTexts(uint32_t tab1, uint32_t tab2) {
    extra_tab_text1_ = tab1;
    extra_tab_text2_ = tab2;
  }
  void SetVCAClass(const TNodClass* cls) { vca_class_ = cls; }
  // Enabled value without announcing (create actions of outputs).
  void SetEnabledQuietly(bool on) { value_ = on; }
  // The status a descendant's Cycle computed is stored and announced.
  bool StoreStatus(uint8_t state);

 private:
  void DeclareBaseProperties();
  void RewriteClassGroups();
  void SetVNNumber(int32_t number);
  void RebuildPTC();
  void RefreshPTCIfDue();
  void WitnessStep();
  void Transition();
  void FillEvent(JrnlEvent& ev, uint8_t kind, std::string_view text, uint32_t time, bool diffuse);
  bool StoreEvent(JrnlEvent& ev);

  // Hot fields first: the cycle and the folder's pass read these.
  uint16_t options_ = 0;
  bool registered_ = false;
  bool running_ = false;
  bool equipment_in_service_ = true;
  bool witness_ = false;
  bool raw_witness_ = false;
  bool chatter_lock_ = false;
  bool wack_ = true;
  bool walarm_ = false;
  bool wgroup_ = false;
  bool wzone_ = false;
  bool wequipment_ = false;
  bool whzone_ = false;
  bool fault_ = false;
  bool synchro_ = false;
  bool zone_alarm_ = false;
  bool zone_new_event_ = false;
  uint8_t status_ = kRessStateDisabled;
  int8_t jrnl_ = 0;
  int8_t jrnl_zone_ = 0;
  int8_t wmode_ = 0;
  int16_t equipment_ = -1;
  int16_t class_ = -1;
  int16_t vn_number_ = -1;
  int32_t up_delay_ = 0;
  int32_t down_delay_ = 0;
  int32_t interf_delay_ = 0;
  int32_t witness_timer_ = 0;
  int32_t chatter_timer_ = 0;
  uint32_t witness_event_time_ = 0;
  int32_t next_ptc_refresh_ = 0;
  uint32_t last_appearance_ = 0;
  uint32_t last_disappearance_ = 0;
  int32_t last_appearance_event_id_ = 0;
  bool sprite_enabled_ = false;
  bool vca_enabled_ = false;
  int32_t ptclass_ = 0;
  uint32_t activation_text_id_ = 0;
  uint32_t extra_tab_text1_ = 0;
  uint32_t extra_tab_text2_ = 0;
  uint8_t witness_modes_count_ = kRessWitnessModesNone;
  std::array<TRessWitnessMode, 4> witness_modes_{};
  const TNodClass* vca_class_ = nullptr;
  std::string title_;

  TNod* view_ = nullptr;
  TNod* fnct_ = nullptr;
  TNodPropAttribSet* group_ = nullptr;
  TNodAlias* zone_ = nullptr;
  TNodRessInfo* info_ = nullptr;
  TRessSprite* sprite_ = nullptr;
  TRessRecordTable* vca_ = nullptr;
  TRessPointExchange* ptc_ = nullptr;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodRess>& Props();
};

// Hands the page's request to every resource of made's subtree (made
// included) as the one that made them (TNodRess::HtmlMadeByRequest).
void RessMadeByRequest(THTMLBuffer& page, TNod* made);

// ---- Node queries -----------------------------------------------------------

// The node's web address behind the station's prefix, "?", the number and
// "&" and the text, cut to 127; empty for nil.
std::string BuildNodeQuery(TNod* node, int32_t number, std::string_view text);
// The inverse, from under root: the resource of the address part, and the
// number (first "&" field, 0..999) and label (second field, 63) of the
// query; without a query, the resource's VumNet number and caption. False,
// number 999 and an empty label when no resource is found.
bool ParseNodeQuery(TNod* root, std::string_view text, TNodRess*& resource, int32_t& number,
                    std::string& label);
