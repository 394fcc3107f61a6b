// Reading a peer's push text on the receiving side (the import): the header
// line, then one line at a time with the carry-over rules older stations
// rely on to keep their texts short:
// - lines end with CR; an LF left at the start of the next line belongs to
//   it; a last line without its CR is read too;
// - fields are TAB-separated: 1 date (14 digits, UTC), 2 name, 3 label,
//   4 kind column, 5 value, 6 the site-network variable label;
// - an empty date, name or label keeps the previous line's; a kind column
//   of 4 characters or fewer keeps the previous kind, type and flags (type
//   0 before the first one); an empty value keeps the previous value only
//   for the same kind letter and name, else it is empty;
// - a line whose value type is 0 (or whose type digit lies outside 1..7)
//   is passed over; empty lines too.
//
// Bounded: the header keeps 255 bytes, a line 1023, each field its own
// length; a text of any size is read in one pass without copying it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/vop/vop_push_text.h"

inline constexpr size_t kVOPImportHeaderMax = 255;
inline constexpr size_t kVOPImportLineMax = 1023;
inline constexpr size_t kVOPImportKeyMax = 63;
inline constexpr size_t kVOPImportNameMax = 127;
inline constexpr size_t kVOPImportLabelMax = 127;
inline constexpr size_t kVOPImportValueMax = 255;

struct TVOPImportHeader {
  std::string SiteKey;   // field 1, trimmed, 63 characters
  std::string Login;     // field 2: user, ":", password
  std::string Product;   // the first two characters of field 3
};

struct TVOPImportLine {
  TVOPKindColumn Kind;
  int32_t Time = 0;  // UTC seconds; 0 when no line so far gave a date
  std::string Name;
  std::string Label;
  std::string Value;
  std::string VarLabel;
};

class TVOPImportReader {
 public:
  // False when the text has no header line (nothing before the first CR,
  // or no CR at all).
  bool Start(std::string_view text, TVOPImportHeader& header);
  // The next line to apply; false at the end of the text.
  bool Next(TVOPImportLine& line);
  // Read the site-network label (field 6) of each line.
  void SetVarLabels(bool on) { var_labels_ = on; }

 private:
  std::string_view NextRawLine();

  std::string_view text_;
  size_t pos_ = 0;
  bool var_labels_ = false;
  TVOPImportLine last_;
  // The kind and name remembered at the last line whose value was empty.
  char empty_kind_ = 0;
  std::string empty_name_;
};

// "user:password" apart at the first ":"; no ":" gives the whole as user.
void VOPSplitCredentials(std::string_view text, std::string& user, std::string& password);
