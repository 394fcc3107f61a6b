/*
 * Turns a posted drawing into a list of objects with their pins, and decodes the form body that
 * carries it. The text is eaten from the front: ParseSchemaText cuts out the drawing and takes one
 * object section after another, and ParseObject takes the header, the pins and the parameters from
 * each, in that fixed order. The first mismatch ends the reading with a reason, and the caller's
 * list is filled only after the last object has passed. UrlDecodeForm has to run before the
 * parsing, since the tags are looked for as plain characters.
 */
#include "synoptics/editor/schema_text.h"

#include <algorithm>

#include "kernel/lib/number_text.h"

namespace {

constexpr size_t kFieldMax = 255;
constexpr size_t kPinFields = 7;
// A drawing holds the resource and at most a few hundred blocks.
constexpr size_t kObjectsMax = 1000;
constexpr size_t kPinsMax = 78;

// An overlong field is cut to 255 bytes, not refused.
std::string Field(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kFieldMax)));
}

// Empty pieces are kept: "a,,b" gives three, and an empty text gives one. The pieces point into
// text and are valid only as long as its characters are.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Takes "<tag>" + content + "</tag>" from the front of rest (blanks before
// it skipped); false when rest does not start so.
bool TakeBlock(std::string_view& rest, std::string_view open, std::string_view close,
               std::string_view& content) {
  rest = TrimBlanks(rest);
  if (rest.substr(0, open.size()) != open) return false;
  // The first closing tag ends the block, so sections of the same kind cannot be nested.
  const size_t end = rest.find(close, open.size());
  if (end == std::string_view::npos) return false;
  content = rest.substr(open.size(), end - open.size());
  rest.remove_prefix(end + close.size());
  return true;
}

bool ParseObject(std::string_view body, TSchemaObject& obj, std::string& why) {
  std::string_view header;
  if (!TakeBlock(body, "<!OHD", ">", header)) {
    why = "an object without its header";
    return false;
  }
  const std::vector<std::string_view> h = Split(TrimBlanks(header), ',');
  if (h.size() != 4 || TrimBlanks(h[0]).empty()) {
    why = "a header without id, left, top and class id";
    return false;
  }
  obj.Id = Field(TrimBlanks(h[0]));
  // Clamped before the narrowing: 40000 becomes 32767 and does not wrap round to a negative place.
  obj.X = int16_t(std::clamp(TextToIntLoose(h[1]), -32768, 32767));
  obj.Y = int16_t(std::clamp(TextToIntLoose(h[2]), -32768, 32767));
  obj.ClassId = TextToIntLoose(h[3]);
  std::string_view io;
  if (!TakeBlock(body, "<IO>", "</IO>", io)) {
    why = "an object without its pin list";
    return false;
  }
  if (!io.empty()) {
    const std::vector<std::string_view> f = Split(io, ',');
    // The browser ends every record with a separator or not; a last empty
    // field past whole records is that separator.
    size_t n = f.size();
    // One record with a separator at its end splits into 8 fields; 8 modulo 7 is 1, so n goes back
    // to 7.
    if (n % kPinFields == 1 && f.back().empty()) --n;
    if (n % kPinFields != 0 || n / kPinFields > kPinsMax) {
      why = "a pin list that is not made of whole records";
      return false;
    }
    for (size_t i = 0; i < n; i += kPinFields) {
      TSchemaPin pin;
      pin.Id = Field(f[i]);
      pin.Position = TextToWordClamp(f[i + 1]);
      pin.Type = TextToWordClamp(f[i + 2]);
      pin.DestObject = Field(f[i + 3]);
      pin.DestPin = Field(f[i + 4]);
      pin.Public = TextToBoolLoose(f[i + 5]);
      pin.Label = Field(f[i + 6]);
      if (pin.Id.empty()) {
        why = "a pin without id";
        return false;
      }
      obj.Pins.push_back(std::move(pin));
    }
  }
  // The section has to be there, but its content is not kept.
  std::string_view params;
  if (!TakeBlock(body, "<PARAMS>", "</PARAMS>", params)) {
    why = "an object without its parameters";
    return false;
  }
  if (!TrimBlanks(body).empty()) {
    why = "bytes after an object's parameters";
    return false;
  }
  return true;
}

}  // namespace

bool ParseSchemaText(std::string_view text, std::vector<TSchemaObject>& out, std::string& why) {
  out.clear();
  why.clear();
  const size_t open = text.find("<SCV>");
  if (open == std::string_view::npos) {
    why = "no drawing";
    return false;
  }
  const size_t close = text.find("</SCV>", open);
  if (close == std::string_view::npos) {
    why = "a drawing without its end";
    return false;
  }
  std::string_view rest = text.substr(open + 5, close - open - 5);
  // Objects gather in a local list, so a failure halfway leaves out empty.
  std::vector<TSchemaObject> objects;
  while (!TrimBlanks(rest).empty()) {
    std::string_view body;
    if (!TakeBlock(rest, "<OBJ>", "</OBJ>", body)) {
      why = "bytes that are no whole object";
      return false;
    }
    if (objects.size() >= kObjectsMax) {
      why = "too many objects";
      return false;
    }
    TSchemaObject obj;
    if (!ParseObject(body, obj, why)) return false;
    objects.push_back(std::move(obj));
  }
  out = std::move(objects);
  return true;
}

std::string UrlDecodeForm(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < body.size() && hex(body[i + 1]) >= 0 &&
               hex(body[i + 2]) >= 0) {
      // "%2B" becomes 2 * 16 + 11 = 43, a plus sign. The two digits are then skipped, so they are
      // not copied as well.
      out += char(hex(body[i + 1]) * 16 + hex(body[i + 2]));
      i += 2;
    } else {
      // A "%" without two hex digits behind it is kept as it stands.
      out += c;
    }
  }
  return out;
}
