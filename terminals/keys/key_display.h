// Key codes as users see them: hexadecimal codes may be shown in decimal,
// whole or split into a site code and a badge number, and typed back so.
//
// Shown (DisplayCode): converted only when decimal display is on and the
// code is 1 to 16 hex digits. With a split (both settings of a part above
// 0, positions 1-based): the site part's value, "-" when a badge part
// follows, the badge part's value. Without: the whole value, left-padded
// with "0" to the hex code's length. The marker "(D)" leads when asked.
//
// Typed (ParseDisplayCode): the marker is dropped; with both parts set the
// first "-" splits the text; each decimal part becomes hex of exactly its
// length; without parts, the decimal value becomes hex of as many digits as
// the text has characters. Results are cut to 31 characters.
#pragma once

#include <string>
#include <string_view>

struct TKeyDisplay {
  bool AsDecimal = false;
  int SiteFirst = 0;
  int SiteLen = 0;
  int CodeFirst = 0;
  int CodeLen = 0;
  std::string Marker = "(D)";
};

std::string DisplayKeyCode(const TKeyDisplay& d, std::string_view code, bool marker);
std::string ParseKeyCode(const TKeyDisplay& d, std::string_view text);
