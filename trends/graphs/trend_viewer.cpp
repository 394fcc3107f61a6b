/*
 * Builds the settings text and the opening OBJECT tag for three kinds of viewer control. The text
 * starts from the request: its Host header gives host and port, its session number the
 * credentials. Kinds 1 and 2 get a short form, while kind 3 fills a settings record that the
 * encoder turns into text. The tag is written separately, from a table indexed by kind.
 */
#include "trends/graphs/trend_viewer.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "kernel/lib/text_ops.h"

namespace {

struct TViewerKind {
  const char* ClassId;
  uint32_t Codebase;  // built-in cabinet file; 0 for none
  const char* Version;
};
// The class ids are the controls' own; fixed per kind.
constexpr TViewerKind kKinds[3] = {
    {"4E2B1C53-9A7D-4F4B-8C1E-2B6D3A5F7C01", 606518, "4,0,3,0"},
    {"4E2B1C53-9A7D-4F4B-8C1E-2B6D3A5F7C02", 0, "4,0,3,0"},
    {"4E2B1C53-9A7D-4F4B-8C1E-2B6D3A5F7C03", 1217228, "1,0,9,0"},
};
constexpr int kCabinetKind = 7;

// Host and port of the request's Host header (port 80 when none is named).
void HostAndPort(const THTMLBuffer& page, std::string& host, uint16_t& port) {
  std::string_view h = page.HostHeader;
  port = 80;
  const size_t colon = h.rfind(':');
  // A colon inside square brackets belongs to an IPv6 address: "[::1]" keeps port 80, "[::1]:8080"
  // gives 8080.
  if (colon != std::string_view::npos && h.find(']', colon) == std::string_view::npos) {
    port = uint16_t(TextToIntLoose(h.substr(colon + 1)));
    h = h.substr(0, colon);
  }
  host = Cut(h, 127);
}

}  // namespace

void ViewerSettingsDefaults(TViewerSettings& s) {
  s = TViewerSettings{};
  s.InstallPath = "c:\\VUMO\\BrixGraphX";
}

std::string ViewerSettingsEncode(const TViewerSettings& s) {
  // A session number other than 0 takes the place of user and password.
  const std::string credentials = s.Session != 0 ? "#" + IntToTextPadded(s.Session, 10)
                                                 : Cut(s.User, 63) + ":" + Cut(s.Password, 17);
  std::string text = Base64BlankFill(credentials) + "@" + Cut(s.Host, 127) + ":" +
                     IntToText(s.Port) + "@" + IntToText(s.ZoneHours) + "|" +
                     IntToText(s.SummerTime) + "|" + Cut(s.Extra, 63) + "|" +
                     Cut(s.InstallPath, 127) + "|";
  // The cut falls on the end, so a long host costs characters of the install path first.
  return Cut(text, 255);
}

std::string ViewerSettingsText(const THTMLBuffer& page, int kind) {
  std::string host;
  uint16_t port = 80;
  HostAndPort(page, host, port);
  // The session number is not padded here and is followed by a colon: session 42 encodes "#42:",
  // where kind 3 encodes "#0000000042".
  if (kind == 1 || kind == 2)
    return Cut(Base64BlankFill("#" + IntToText(int32_t(page.SessionId)) + ":") + "@" + host +
                   ":" + IntToText(port),
               255);
  if (kind != 3) return {};
  TViewerSettings s;
  ViewerSettingsDefaults(s);
  s.Host = host;
  s.Port = port;
  s.Session = int32_t(page.SessionId);
  s.ZoneHours = int8_t(TimeZoneSecs() / 3600);
  s.SummerTime = KernelClock().SummerTime() ? 1 : 0;
  return ViewerSettingsEncode(s);
}

void WriteViewerObject(THTMLBuffer& page, int kind, int32_t width, int32_t height,
                       bool leave_open, std::string_view extra_attributes, bool forced_update) {
  if (kind < 1 || kind > 3) return;
  const TViewerKind& k = kKinds[kind - 1];
  // Without a cabinet file the attribute is still written, holding only the "#Version=" part.
  const std::string codebase = k.Codebase != 0 ? LibFileURLOfKind(k.Codebase, kCabinetKind) : "";
  std::string tag = std::string("<OBJECT classid=\"clsid:") + k.ClassId +
                    "\" \r align=center\r space=0\r codebase=\"" + HtmlAttrEscapeRaw(codebase) +
                    "#Version=" + (forced_update ? "-1,-1,-1,-1" : k.Version) + "\"\r";
  if (width != 0) tag += HtmlWidthAttrText(width);
  if (height != 0) tag += HtmlHeightAttrText(height);
  page.WriteMarkup(tag);
  page.WriteMarkup(extra_attributes);
  // With leave_open the caller can add more attributes and must close the tag itself.
  if (!leave_open) page.WriteMarkup(">");
}
