// Texts of journal events: templates, the text export, the export line.
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"

namespace {

// Gives the template its values by index, 0 to 7. Real events and the sample event both pass
// through here, so a change of index changes the meaning of both alike.
std::string ExpandEventText(const JrnlEvent& ev, std::string_view tmpl) {
  TCaretArgs args;
  ClearCaretArgs(args);
  args[0] = IntToTextPadded(ev.EventID, 10);
  args[1] = FormatSecs(int32_t(ev.OriginDate), 2);
  args[2] = ev.OriginSite.Str();
  args[3] = ev.SourceLegend.Str();
  args[4] = ev.StatusText.Str();
  const uint32_t type_text = JrnlEventTypeTextId(ev.EventType);
  // An event type without a text id leaves argument 5 as ClearCaretArgs set it.
  if (type_text != 0) args[5] = std::string(GetLangText(type_text));
  args[6] = ev.SourceURL.Str();
  args[7] = JrnlLinks().StationIdentity();
  return ExpandCaretText(tmpl, args);
}

// The heading and the event rows both use this, which keeps their four columns in step.
void AppendExportLine(TBuffer& out, std::string_view a, std::string_view b, std::string_view c,
                      std::string_view d) {
  out.AppendStr(a);
  out.AppendByte('\t');
  out.AppendStr(b);
  out.AppendByte('\t');
  out.AppendStr(c);
  out.AppendByte('\t');
  out.AppendStr(d);
  out.AppendCrLf();
}

}  // namespace

std::string TNodJrnl::FormatEventText(const JrnlEvent& ev, std::string_view tmpl) {
  return ExpandEventText(ev, tmpl);
}

// When FirstEvent finds nothing, the buffer stays untouched, without even a heading. Both ways out
// call EndScan, so a scan is not left open.
bool TNodJrnl::ExportText(TBuffer& out, TNod* node, uint32_t from, uint32_t to) {
  if (!FirstEvent(false, node, from, to, true)) {
    EndScan();
    return false;
  }
  AppendExportLine(out, GetLangText(kTextOriginDate), GetLangText(kTextSite),
                   GetLangText(kTextLegend), GetLangText(kTextStatus));
  // FirstEvent has already put an event into current_, so the body runs once before NextEvent is
  // asked for another.
  for (bool found = true; found; found = NextEvent()) {
    AppendExportLine(out, FormatSecs(int32_t(current_.OriginDate), 2), current_.OriginSite.View(),
                     current_.SourceLegend.View(), current_.StatusText.View());
  }
  EndScan();
  return true;
}

// Runs a made-up event through the same expansion as FormatEventText. Its fields are fixed except
// the date, which is the current local time.
std::string JrnlSampleEventText(std::string_view tmpl) {
  JrnlEvent ev;
  ev.EventID = 54728;
  ev.OriginDate = uint32_t(LocalNow());
  ev.OriginSite = "Site";
  ev.SourceLegend = "Ress0001";
  ev.StatusText = "ON";
  ev.EventType = kJrnlAppear;
  ev.SourceURL = "http://127.0.0.1/brix/RESS/Ress0001";
  return ExpandEventText(ev, tmpl);
}

int JrnlClampColumn(int n) {
  // For example, -3 gives 0 and 25 gives 20.
  return std::clamp(n, 0, 20);
}

// Control characters go before the padding, so they do not count towards the 15.
std::string JrnlSiteLabel15(const JrnlEvent& ev) {
  return StrPadRight(StrRemoveCtrlChars(ev.OriginSite.View()), 15);
}

std::string JrnlExportLine(TNod* node, const JrnlEvent& ev) {
  const std::string path = node->FullPath();
  const std::string legend = ev.SourceLegend.Empty() ? node->GetCaption() : ev.SourceLegend.Str();
  const std::string date = FormatSecs(int32_t(ev.OriginDate), 8);
  const std::string tail = std::string(1, JrnlEventTypeLetter(ev.EventType)) + "|" +
                           CardinalToText(JrnlSetFirstWord(ev.Groups));
  auto build = [&](std::string_view l, std::string_view s) {
    std::string line = path;
    line += '|';
    line += l;
    line += '|';
    line += date;
    line += '|';
    line += s;
    line += '|';
    line += tail;
    return line;
  };
  std::string line = build(legend, ev.StatusText.View());
  if (line.size() > 128) {
    // Legend and status share equally what the path and a fixed allowance of 36 leave of 128: a
    // path of 40 characters gives (128 - 76) / 2 = 26 for each.
    const int n = (128 - (int(path.size()) + 36)) / 2;
    line = build(StrEllipsis(legend, n), StrEllipsis(ev.StatusText.View(), n));
  }
  // The path is not shortened above, so a long one can still exceed the limit; the cut then takes
  // the end of the line first.
  if (line.size() > 255) line.resize(255);
  return line;
}
