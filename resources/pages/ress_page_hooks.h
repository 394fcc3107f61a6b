// What the resource pages show of the layers above the resources.
//
// Contract. The record tables and point-exchange objects (the server
// services), the synoptic sprites, the unit codes and the resource folder's
// grids and commands are built above this library; each such layer
// registers one implementation of its interface when it is registered, and
// the getters give nil while none is. A page part whose layer is missing is
// left out: its cell or section stays empty (a section that writes nothing
// sends the browser to the folder's view of the resource, as any empty
// section does).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class THTMLBuffer;
class TNod;
class TNodRess;

// Record table ("VCA") and point-exchange object ("PT") of a resource.
class TRessExchangePages {
 public:
  virtual ~TRessExchangePages() = default;
  // The record-table sections 14, 15, 16, 28, 29 and 1038 of the page.
  virtual void RecordTableSection(TNodRess& resource, THTMLBuffer& page, int32_t section) = 0;
  // A posted action in those sections; true when it answered the request.
  virtual bool RecordTableAction(TNodRess& resource, THTMLBuffer& page, int32_t section,
                                 uint8_t code) = 0;
  // The record table's buttons (sections 14 to 16, level 3).
  virtual void RecordTableButtons(TNodRess& resource, THTMLBuffer& page) = 0;
  // A tokened post of an installer in those sections or in section 1038,
  // before its commands: the posted values that are not commands (the
  // structure editor's grid buttons and the fields of its panel, the
  // model chosen).
  virtual void RecordTablePost(TNodRess& resource, THTMLBuffer& page, int32_t section) = 0;
  // Section 17: the planned commands of the point-exchange object.
  virtual void PlannedCommands(TNodRess& resource, THTMLBuffer& page) = 0;
  // The point-exchange object's value cell.
  virtual void PointExchangeValue(TNodRess& resource, THTMLBuffer& page) = 0;
};
void SetRessExchangePages(TRessExchangePages* pages);
TRessExchangePages* RessExchangePages();

// The synoptic sprite child of a resource (section 4, the status cell).
class TRessSpritePages {
 public:
  virtual ~TRessSpritePages() = default;
  virtual void ToolButtons(TNodRess& resource, THTMLBuffer& page) = 0;
  virtual void Settings(TNodRess& resource, THTMLBuffer& page) = 0;
  // A posted field of section 4.
  virtual void FormAction(TNodRess& resource, THTMLBuffer& page, std::string_view value) = 0;
  // The sprite's status drawing.
  virtual void StatusDrawing(TNodRess& resource, THTMLBuffer& page) = 0;
};
void SetRessSpritePages(TRessSpritePages* pages);
TRessSpritePages* RessSpritePages();

// The measurement-unit code of a node as the tag row shows it.
class TRessUnitTags {
 public:
  virtual ~TRessUnitTags() = default;
  // The unit's text (e.g. "kWh").
  virtual std::string UnitText(int32_t code) = 0;
  // The information fields "Unit", "Matière", "Kind" and "Function" of a
  // fields row.
  virtual void InfoFields(THTMLBuffer& page, int32_t code) = 0;
  // The unit has a unit key (then no custom unit is offered).
  virtual bool HasUnitKey(int32_t code) = 0;
  // The code unpacked and packed again (what a node keeps after a load
  // whose code carries bits no field uses).
  virtual int32_t Repacked(int32_t code) { return code; }
};
void SetRessUnitTags(TRessUnitTags* tags);
TRessUnitTags* RessUnitTags();

// The resource folder's grids and commands.
class TRessFolderPages {
 public:
  virtual ~TRessFolderPages() = default;
  // The folder's commands of the page arguments 7 and 32 to 36 (move,
  // copy, free, create) for the node whose page is written; true when the
  // page answered.
  virtual bool HandleNodCommands(TNod& node, THTMLBuffer& page) = 0;
  // The status list of the node's subtree (section 18).
  virtual void StatusList(TNod& node, THTMLBuffer& page) = 0;
  // A one-row resource grid of the resource (the sprite's preview).
  virtual void ResourceRow(TNodRess& resource, THTMLBuffer& page) = 0;
};
void SetRessFolderPages(TRessFolderPages* pages);
TRessFolderPages* RessFolderPages();

// A curve whose points the user drags in the page (the trend graphs'
// control). Each point's moved place comes back in the posted form as the
// field of row RowBase + Cell and column Column, valued "x|y".
struct TRessGraphPoint {
  uint8_t Flags = 0;  // 1 fixed, 2 moves along X, 4 moves along Y
  int32_t Cell = 0;
  double X = 0;
  double Y = 0;
};
struct TRessGraphCurve {
  std::string_view Element;  // the page element's id
  std::string_view Name;
  std::string_view Colour;
  int32_t Width = 0;  // pixels
  int32_t Height = 0;
  double XStart = 0, XEnd = 0, YStart = 0, YEnd = 0;
  int16_t RowBase = 0;
  int16_t Column = 0;
  bool Editable = false;
  uint8_t Precision = 2;  // decimals of a moved point
};
class TRessCurveGraphs {
 public:
  virtual ~TRessCurveGraphs() = default;
  // Writes the curve (a transparent drawing over the whole size) into the
  // page being written.
  virtual void WriteCurve(THTMLBuffer& page, TNod& node, const TRessGraphCurve& curve,
                          std::span<const TRessGraphPoint> points) = 0;
};
void SetRessCurveGraphs(TRessCurveGraphs* graphs);
TRessCurveGraphs* RessCurveGraphs();
