// The flash store's file grid (THTMLGridFlashFile), the file-kind filters
// of the file manager, and the form row with which other pages let a user
// pick a stored file (HTMLFlashFileSelect).
//
// The grid writes no changing link: its delete buttons and the delete-all
// button are small forms that post the session's token to the file manager
// page, which acts only for a user reaching the store's edit level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/controls/grid.h"

class TNod;
class TNodFlashDisk;
class TNodFlashFile;
class THTMLBuffer;

// File-kind filters of the file list, index 0 (all) to 10.
inline constexpr int kFlashFilterCount = 11;
// The extension of filter i ("*" for 0); empty outside 0..10.
std::string FlashFilterExt(int i);
// The filter's label: its text, or "File" and the extension.
std::string FlashFilterLabel(int i);
// The label of the first filter 1..10 whose extension the file name has;
// empty when none has.
std::string FlashKindLabel(std::string_view file_name);
// Whether the name's extension is ext (case ignored).
bool FlashFileExtIs(std::string_view file_name, std::string_view ext);

// The structure file in use (the hardware layer's name), and the start
// application (key APP_START of section SYSTEM, with a fixed default).
std::string FlashStructureFileInUse();
std::string FlashStartApplication();
// Neither the structure file in use nor the start application.
bool FlashFileDeletable(const TNodFlashFile& file);
// "dd/mm/yy hh:mm" of a stored date (the store keeps local time).
std::string FlashDateText(uint32_t secs);

// The least user level that changes the store or reads a stored file back
// (files hold the station's settings and credentials); the store's own
// levels apply on top.
inline constexpr uint8_t kFlashInstallerLevel = 3;

// Posted names of the file manager's forms.
inline constexpr std::string_view kFlashKillField = "KillFile";
inline constexpr std::string_view kFlashKillAllField = "FileKillAll";

// A one-button form that posts name=value with the session's token to the
// store's page (face) after the question.
void WriteFlashPostButton(THTMLBuffer& page, const TNodFlashDisk& store, int32_t face,
                          std::string_view name, std::string_view value, uint32_t question_id,
                          std::string_view caption);

class THTMLGridFlashFile : public THTMLGrid {
 public:
  enum : int32_t {
    kFieldState = 1,
    kFieldName = 2,
    kFieldSize = 3,
    kFieldKind = 4,
    kFieldDate = 5,
    kFieldExport = 6,
    kFieldDelete = 7,
  };
  static constexpr int32_t kRowsPerPage = 15;

  // filter: 0..10; editable: the viewer may delete (delete buttons shown).
  THTMLGridFlashFile(THTMLBuffer* page, TNodFlashDisk* store, int filter, bool editable);

  void Fill() override;
  int CompareRows(void* a, void* b, int32_t field_id) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void WriteHeaderCell(int n) override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodFlashDisk* store_;
  int filter_;
  bool editable_;
};

// Options of HTMLFlashFileSelect.
struct TFlashFileSelectOptions {
  uint32_t CaptionId = 0;   // button caption
  uint32_t Caption2Id = 0;  // button caption when UseCaption2
  int Button = 0;           // button number
  bool UseCaption2 = false;
  bool WithButton = false;
  uint32_t Kinds = 0;       // bit n: file kind n (1..28) allowed; 0: every file
  std::string Current;      // the file name now chosen
};

// One form row on the page: the label, a drop-down named by the
// path of property `index` of the page's node (posting stores the chosen
// name there) that posts on change, "---" then the store's files of the
// allowed kinds; with WithButton and a current file that exists, a submit
// button. Nothing without a page node or that property.
void HTMLFlashFileSelect(THTMLBuffer& page, TNodFlashDisk* store, uint32_t label_id, int32_t index,
                         const TFlashFileSelectOptions& options);
// The first flash store in the tree under node (depth first); nil without.
TNodFlashDisk* FlashStoreUnder(TNod* node);
