// Schematic views: every resource and every function block owns a child
// "View" (class 573) that keeps the column and row of its block in the
// schematic drawing of the resource's function blocks; the resource's view
// also serves the schematic page of the resource (schematic_pages.cpp).
//
// The drawing is a grid of 10-pixel cells (100 x 60 on a large screen,
// 70 x 40 on a small one, from the preference "ScSize"). A block shows its
// input pins on the left and its output pins on the right; the page gives
// the browser's schematic script each block as a WAddNewObj call with its
// pin records, and the script posts the whole drawing back ("<SCV>",
// schema_text.h), which ApplySchema applies to the tree.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/ress_view.h"

class THTMLBuffer;
struct TSchemaObject;

inline constexpr int32_t kClassIdView = 573;

// What the drawing shows of a block's class.
struct TViewIconRecord {
  uint32_t Picture = 0;
  uint32_t Picture2 = 0;
  uint32_t Picture3 = 0;
  uint32_t ClassIcon = 0;
  int16_t Width = 0;   // cells
  int16_t Height = 0;  // cells
  uint32_t LabelId = 0;
  int32_t ClassId = 0;  // 0: no block
  uint32_t GroupId = 0;
};

// One pin record of the drawing (7 fields).
struct TPinRecord {
  std::string Id;
  int32_t Position = -1;
  int32_t Type = 0;
  std::string DestObject;
  std::string DestPin;
  bool Public = false;
  std::string Label;
};

class TNodView : public TRessView {
  BRIXY_NOD_CLASS(TNodView)

 public:
  // String value, class id 573, the default icon, no label.
  static void Describe(TNodDescriptor& d);
  // Create centres the block in the grid.
  void Action(int action) override;
  // The owner's caption.
  std::string GetCaption() const override;
  // "X|Y"; writing reads both fields clamped to 0..65535.
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

  virtual void IconRecord(TViewIconRecord& out) const { out = {}; }
  // The onLoad call that draws the block in the page of the view r.
  void WriteAddObjScript(THTMLBuffer& page, const TNodView& r);
  // The same call to the script function call, with the block at (x, y).
  void WriteAddObjScriptAt(THTMLBuffer& page, const TNodView& r, uint16_t x, uint16_t y,
                           std::string_view call);
  // The node's path from the owner (from the view itself without owner).
  std::string RelativePath(const TNod* node) const;
  // The resource or block whose view this is; the view itself otherwise.
  TNod* Owner() const;
  // 0 plain, 1 of a resource, 2 of a block.
  uint8_t Kind() const;
  // The owner's enabled pins, unplaced ones placed (AssignPinPositions);
  // paths of linked inputs relative to r's owner.
  std::vector<TPinRecord> PinRecords(const TNodView& r) const;
  // The pin record text of PinRecords ("|"-separated, labels escaped for a
  // script string).
  std::string IOText(const TNodView& r) const;
  // The live value labels of the owner's pins.
  void WritePinLabels(THTMLBuffer& page, const TNodView& r);

  uint16_t X() const { return x_; }
  uint16_t Y() const { return y_; }
  void SetPlace(uint16_t x, uint16_t y) {
    x_ = x;
    y_ = y;
  }

 protected:
  TNodView() = default;

 private:
  uint16_t x_ = 0;
  uint16_t y_ = 0;
};

class TNodViewRess : public TNodView {
  BRIXY_NOD_CLASS(TNodViewRess)

 public:
  void IconRecord(TViewIconRecord& out) const override;
  void HtmlPage(THTMLBuffer& page) override;

  // Applies a parsed drawing: creates and deletes function blocks, stores
  // places, pin marks, labels and links. selected gets the id of a block
  // made here.
  void ApplySchema(const std::vector<TSchemaObject>& objects, std::string& selected);
  // The resource's block, its function blocks, then the other resources
  // whose pins the blocks' inputs take (in a column on the right).
  void WriteAllObjects(THTMLBuffer& page);
  // The answer to a resource dropped on the editor (argument 0x1001, "NOD"
  // its path): a page that hands the script that resource's block.
  void WriteDroppedResourcePage(THTMLBuffer& page);
  void WriteLabelsPage(THTMLBuffer& page);
  static int16_t GridWidth();
  static int16_t GridHeight();

 protected:
  TNodViewRess() = default;
};

class TNodViewFnct : public TNodView {
  BRIXY_NOD_CLASS(TNodViewFnct)

 public:
  void IconRecord(TViewIconRecord& out) const override;

 protected:
  TNodViewFnct() = default;
};

// Places unplaced pins (position -1): each takes the lowest free position
// of its side from the running position up in steps of 2 (the parity of the
// side's first placed pin) and moves to the end of the list.
void AssignPinPositions(std::vector<TPinRecord>& records);
