// The schematic drawing as the browser posts it: between "<SCV>" and
// "</SCV>", one section per drawn object
//
//   <OBJ>\n
//   <!OHD id,left,top,class id>\n        (left and top carry the unit "px")
//   <IO>pin records</IO>\n               (7 ","-fields per pin)
//   <PARAMS>the owner's page URL</PARAMS>\n
//   </OBJ>\n
//
// A pin record: id ("." + name), position, type, destination object,
// destination pin, Public mark, label.
//
// The text is read whole or not at all: applying a drawing deletes the
// blocks it does not name, so a text that was cut or damaged on its way
// (no closing tag, an object without its end, a header or pin list of the
// wrong shape, bytes between sections) must not be taken for a drawing
// without those blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSchemaPin {
  std::string Id;  // 255
  uint16_t Position = 0;
  uint16_t Type = 0;
  std::string DestObject;  // 255
  std::string DestPin;     // 255
  bool Public = false;
  std::string Label;  // 255
};

struct TSchemaObject {
  std::string Id;  // 255
  int16_t X = 0;
  int16_t Y = 0;
  int32_t ClassId = 0;
  std::vector<TSchemaPin> Pins;
};

// Reads the drawing in text (the "<SCV>" block is looked for in it).
// False, with why set and out empty, when there is no whole drawing.
bool ParseSchemaText(std::string_view text, std::vector<TSchemaObject>& out, std::string& why);

// "%XX" to the byte and "+" to a blank (a posted form body).
std::string UrlDecodeForm(std::string_view body);
