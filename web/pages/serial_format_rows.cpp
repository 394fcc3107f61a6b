/*
 * Turns the settings of one serial line into drop-down rows that all post into a single Format
 * property. WriteSerialFormatRows finds that property, has an option builder make the entries for
 * a row, and passes them to WriteListRow, which prints a list or, without the edit right, plain
 * text. The builders vary one part of a copy of the settings and let the shared text functions
 * format it; the settings themselves are not changed here.
 */
#include "web/pages/serial_format_rows.h"

#include "kernel/host/hard.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "links/serial/net_com.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kFormatSelectWidth = 220;

// One entry of a list: Value is what gets posted, Caption is what the user reads.
struct TOption {
  std::string Value;
  std::string Caption;
  bool Selected = false;
};

// One labelled list bound to the property; its chosen caption as text when
// the user may not change the property.
void WriteListRow(THTMLBuffer& page, TNod& prop, uint32_t label_id,
                  const std::vector<TOption>& options) {
  page.BeginLabelRow(GetLangText(label_id), 0);
  if (page.CanEdit && page.UserLevel >= prop.EditLevel()) {
    page.BeginSelect(1, kFormatSelectWidth, false, {}, false, prop.FullPath());
    // The values are link texts and edit codes read back as they are: their
    // blanks stay blanks (the page's text escape would make them NBSP).
    for (const TOption& o : options) {
      page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(o.Value) +
                       (o.Selected ? "\" selected>" : "\">"));
      page.WriteText(o.Caption);
      page.WriteMarkup("</option>");
    }
    page.EndSelect();
  } else {
    for (const TOption& o : options)
      if (o.Selected) page.WriteLabel(o.Caption, false, false);
  }
  page.EndLabelRow();
}

// Entry n (from 0) of a "|"-list text in the page's language.
std::string Caption(uint32_t id, int n) { return StrField(GetLangText(id), n + 1, '|'); }

// Adds the host's device name in brackets when it says more than the port name does: port "A" on
// device "B" gives "A (B)", while an unknown or identical device leaves "A".
std::string PortCaption(const std::string& name) {
  if (name.empty()) return "---";
  THard* hard = Hard();
  const std::string device = hard != nullptr ? hard->SerialDeviceName(name) : std::string();
  return device.empty() || device == name ? name : name + " (" + device + ")";
}

// The first entry stands for no port, posted as "-", and is chosen when the port name is empty.
std::vector<TOption> PortOptions(const TSerialSpec& settings) {
  std::vector<TOption> out;
  out.push_back({SerialSpecWithPort(settings, "-"), "---", settings.PortName.empty()});
  for (const std::string& name : SerialPortChoices(settings))
    out.push_back({SerialSpecWithPort(settings, name), PortCaption(name),
                   StrSameText(name, settings.PortName)});
  return out;
}

std::vector<TOption> SpeedOptions(const TSerialSpec& settings, uint32_t mask) {
  std::vector<TOption> out;
  TSerialSpec line = settings;
  for (uint8_t code = 0; code <= kBaudCodeMax; ++code) {
    // Bit n of the mask stands for baud code n, so a mask of 5 (bits 0 and 2) offers codes 0 and
    // 2. If the current code is masked out, no entry is marked as chosen.
    if (!(mask & (1u << code))) continue;
    line.BaudCode = code;
    const std::string text = BaudText(line);
    out.push_back({"V_" + text, text, code == settings.BaudCode});
  }
  return out;
}

std::vector<TOption> ParityOptions(const TSerialSpec& settings) {
  std::vector<TOption> out;
  TSerialSpec line = settings;
  for (uint8_t parity = kParityNone; parity <= kParitySpace; ++parity) {
    line.Parity = parity;
    out.push_back({"P_" + ParityText(line),
                   Caption(kTextSerialParityNames, parity),
                   parity == settings.Parity});
  }
  return out;
}

// Serves both the data bits and the stop bits, as each is a flag of 0 or 1; "data" picks the flag
// to vary, the prefix and the captions.
std::vector<TOption> BitsOptions(const TSerialSpec& settings, bool data) {
  std::vector<TOption> out;
  TSerialSpec line = settings;
  for (uint8_t n = 0; n <= 1; ++n) {
    (data ? line.EightBits : line.TwoStopBits) = n;
    const uint8_t current = data ? settings.EightBits : settings.TwoStopBits;
    out.push_back({data ? "D_" + DataBitsText(line) : "S_" + StopBitsText(line),
                   Caption(data ? kTextSerialDataBitsNames : kTextSerialStopBitsNames, n),
                   n == current});
  }
  return out;
}

}  // namespace

// Keeps the current port in the list even if the host does not report it, placing it first;
// otherwise the list would show another port as chosen. Without a host object, the current port is
// the one entry, or the list is empty.
std::vector<std::string> SerialPortChoices(const TSerialSpec& settings) {
  std::vector<std::string> names;
  if (THard* hard = Hard()) names = hard->SerialPortNames();
  if (settings.PortName.empty()) return names;
  for (const std::string& n : names)
    if (StrSameText(n, settings.PortName)) return names;
  names.insert(names.begin(), settings.PortName);
  return names;
}

void WriteSerialFormatRows(THTMLBuffer& page, const TSerialSpec& settings,
                           const TSerialFormatRows& rows) {
  TNod* prop = page.PageNode != nullptr ? page.PageNode->PropertyNode(rows.FormatIndex) : nullptr;
  // Without a page node or a Format property there is nothing to post into, so no rows are
  // written.
  if (prop == nullptr) return;
  if (rows.WithPort) WriteListRow(page, *prop, kTextSerialDestPort, PortOptions(settings));
  WriteListRow(page, *prop, kTextSerialSpeed, SpeedOptions(settings, rows.BaudMask));
  WriteListRow(page, *prop, kTextSerialParity, ParityOptions(settings));
  WriteListRow(page, *prop, kTextSerialData, BitsOptions(settings, true));
  WriteListRow(page, *prop, kTextSerialStop, BitsOptions(settings, false));
}
