// TNodRessBilan: the balance as a resource of the tree. It runs one TBilan
// over its own nodes: the five archive folders (properties 63..67) hold the
// table nodes, the columns' input pins (TR01..TR20, properties 103..122)
// carry the inputs, and closing events go to the station's journal with
// the closed table attached. Settings changed while the resource runs are
// applied as the balance applies them (today's tables of a moved start are
// dropped, the last times moved); a structure file being loaded only
// stores them.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "energy/balances/balance.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodBilan;
class TNodFolderWithLibelle;
class TNodPropIOInBilanTrack;

inline constexpr int32_t kBilanPropEnableFirst = 35;  // 35..39, one per period kind
inline constexpr int32_t kBilanPropHour = 40;
inline constexpr int32_t kBilanPropDayOfWeek = 41;
inline constexpr int32_t kBilanPropDay = 42;
inline constexpr int32_t kBilanPropMonth = 43;
inline constexpr int32_t kBilanPropMaxFirst = 44;  // 44, 46 .. 52; the last time follows each
inline constexpr int32_t kBilanPropConfig = 54;
inline constexpr int32_t kBilanPropState = 55;
inline constexpr int32_t kBilanPropArchives = 56;
inline constexpr int32_t kBilanPropColName = 57;
inline constexpr int32_t kBilanPropRowName = 58;
inline constexpr int32_t kBilanPropTextColor = 59;
inline constexpr int32_t kBilanPropBackColor = 60;
inline constexpr int32_t kBilanPropColorLevelMin = 61;
inline constexpr int32_t kBilanPropColorLevelMax = 62;
inline constexpr int32_t kBilanPropFolderFirst = 63;  // 63..67
inline constexpr int32_t kBilanPropEventFirst = 68;   // 68..72
inline constexpr int32_t kBilanPropJoinFirst = 73;    // 73..77
inline constexpr int32_t kBilanPropLabelFirst = 78;   // 78..82
inline constexpr int32_t kBilanPropKindFirst = 83;    // 83..102: TC01..TC20
inline constexpr int32_t kBilanPropPinFirst = 103;    // 103..122: TR01..TR20

inline constexpr int32_t kClassIdRessBilan = 331;
// Sections of the balance's page.
inline constexpr int32_t kBilanSecTable = 38;
inline constexpr int32_t kBilanSecColumns = 39;
inline constexpr int32_t kBilanSecParameters = 13;
inline constexpr int32_t kBilanSecPresentation = 40;

// A column's number in two digits, as in its pin's name (TR01..TR20).
std::string BilanColumnNumber(int column);

class TNodRessBilan : public TNodRess, private TBilanStore, private TBilanJournal {
  BRIXY_NOD_CLASS(TNodRessBilan)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void DefaultPageSize(int& width, int& height) override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  // Pages (balance_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;

  TBilan& Engine() { return bilan_; }
  const TBilan& Engine() const { return bilan_; }
  TNodFolderWithLibelle* ArchiveFolder(int kind) const;
  // The newest table node of the period; nil when none.
  TNodBilan* LastTableNode(int kind) const;
  TNodPropIOInBilanTrack* ColumnPin(int column) const;
  int Config() const { return config_; }
  int State() const { return state_; }
  int Archives() const { return archives_; }

 protected:
  TNodRessBilan();

 private:
  static const TPropTable<TNodRessBilan>& Props();
  // Settings reach the balance at once while it runs (not while a file
  // loads): a change then is the user's.
  bool Applies() const;
  void ApplyStartChange(std::initializer_list<int> kinds);
  void WriteStatusSection(TRessPage& page);
  void WriteArchivesSection(TRessPage& page);
  void WriteParametersSection(TRessPage& page);
  void WriteTableSection(TRessPage& page);
  void WriteColumnsSection(TRessPage& page);
  void WritePresentationSection(TRessPage& page);

  // TBilanStore: the archives as folders of table nodes, the inputs as pins.
  bool ArchiveExists(int kind) const override;
  bool DeclareArchive(int kind) override;
  void DropArchive(int kind) override;
  TBilanTable* FindTable(int kind, std::string_view name) override;
  const TBilanTable* LastTable(int kind) const override;
  TBilanTable* AddTable(int kind, std::string_view name) override;
  int TableCount(int kind) const override;
  void RemoveOldestTable(int kind) override;
  void RemoveTable(int kind, std::string_view name) override;
  TBilanInput* Input(int column) override;
  const TBilanInput* Input(int column) const override;
  void ReplaceInput(int column, int32_t kind) override;
  void RowWritten(int kind, TBilanTable& table) override;
  // TBilanJournal: pulse events of the resource, files attached to them.
  bool WriteEvent(std::string_view text, bool diffusion) override;
  void AttachFile(std::string_view name, std::string_view bytes) override;

  template <int K>
  friend struct TBilanRows;
  friend struct TBilanFixedRows;

  TBilan bilan_;
  int8_t config_ = 1;
  int8_t state_ = 1;
  int8_t archives_ = 1;
  int32_t last_event_id_ = 0;
  std::array<int32_t, kBilanPeriodCount> shown_last_{};
  std::array<std::string, kBilanPeriodCount> shown_name_{};
};
