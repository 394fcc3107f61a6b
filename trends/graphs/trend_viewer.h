// The trend viewer's embedding: the OBJECT tag that loads the maker's viewer
// control and the settings text of its "HostAdd" parameter, which tells the
// control where and how to reach the station.
//
// No browser of today runs that control, and the settings text carries the
// number of the web session in clear, so the station's pages do not embed
// it: the graph folder and the synoptic graph actor show the grapher (the
// HTML 5 form) in the viewer modes. These routines write the tag and the
// text for whoever still needs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class THTMLBuffer;

// The in-memory settings the station fills for viewer kind 3.
struct TViewerSettings {
  std::string Host;  // 127
  uint16_t Port = 80;
  std::string User;      // 63
  std::string Password;  // 17
  int32_t Session = 0;
  int8_t ZoneHours = 1;
  uint8_t SummerTime = 1;
  int32_t Span = 31536000;
  std::string Extra;        // 63
  std::string InstallPath;  // 127
};

void ViewerSettingsDefaults(TViewerSettings& s);
// credentials "@" host ":" port "@" zone "|" summer "|" extra "|" path "|",
// cut to 255 characters; the credentials are the Base64 (no padding) of
// "#" + the session number in 10 digits, or of user ":" password.
std::string ViewerSettingsEncode(const TViewerSettings& s);
// The "HostAdd" value for the viewer kind (1..3) and the request; empty for
// another kind.
std::string ViewerSettingsText(const THTMLBuffer& page, int kind);
// The start of the OBJECT tag (the caller writes the parameters and
// "</OBJECT>"); a width or height of -100 gives 100 %.
void WriteViewerObject(THTMLBuffer& page, int kind, int32_t width, int32_t height,
                       bool leave_open, std::string_view extra_attributes, bool forced_update);
