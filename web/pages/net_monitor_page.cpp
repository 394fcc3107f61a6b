/*
 * Writes the trace page of a network or a connection, or its lines as a text download.
 * NetMonitorHtmlPage finds the owner's ring, carries out at most one posted command and then draws
 * the title buttons, a network's own rows and the newest lines. The ring is the state that all
 * steps share: commands change it before anything is drawn, so the answer already shows the
 * result. RegisterNetMonitorPage must be called first, as the page is reached through the writer
 * it sets.
 */
#include "web/pages/net_monitor_page.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "links/core/net_monitor.h"
#include "links/core/net_node.h"
#include "tree/core/node.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_pictures.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

namespace {

constexpr int kTimeFormat = 6;  // hh:mm:ss
constexpr size_t kOwnerNameMax = 30;

constexpr uint32_t kTextExportMonitor = 236679;
constexpr uint32_t kTextClearMonitor = 236819;

constexpr uint32_t kPicRefreshOn = 16153;
constexpr uint32_t kPicRefreshOff = 16653;

// Row colour (palette entry) and picture of each kind; any other kind is
// shown as an error, as the export writes it.
struct TKindLook {
  int Colour;
  uint32_t Picture;
};
constexpr TKindLook kKindLooks[4] = {
    {2, 2390789},   // <Tx
    {8, 2390875},   // Rx>
    {5, 2390963},   // ERR
    {11, 2391039},  // ---
};

// Kinds 0 to 3 index the table directly; a kind of 7, say, takes entry 2, the error look.
const TKindLook& KindLook(uint8_t kind) { return kKindLooks[kind <= 3 ? kind : 2]; }

// The picture of a control code shown as a picture, 0 for the others.
uint32_t ControlPicture(uint8_t c) {
  switch (c) {
    case 0: return 2391677;   // NUL
    case 2: return 2391940;   // STX
    case 3: return 2392008;   // ETX
    case 5: return 2391870;   // ENQ
    case 9: return 2391746;   // TAB
    case 10: return 2391619;  // LF
    case 13: return 2391560;  // CR
    case 27: return 2391803;  // ESC
    default: return 0;
  }
}

// Plain characters gather in a run that is written in one go, either before a picture or at the
// end. For A, CR, code 1, B the cell gets "A", the CR picture, then "\x01B".
void WriteDataCell(THTMLBuffer& page, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  page.WriteMarkup("<td>");
  std::string run;  // plain characters waiting to be written
  for (char raw : text) {
    // Accented letters are shown as they are ("R\xE9seau"); control
    // characters and the codes Windows-1252 leaves undefined are not text.
    const uint8_t c = static_cast<uint8_t>(raw);
    // The unsigned copy matters: where char is signed, 0xE9 would be negative and fail the test
    // for 32 below.
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (c >= 32 && !undefined) {
      run += static_cast<char>(c);
      continue;
    }
    if (const uint32_t picture = c < 32 ? ControlPicture(c) : 0; picture != 0) {
      // What was gathered so far must go out before the picture, or the text would land on the
      // wrong side of it.
      page.WriteText(run);
      run.clear();
      page.WriteLibImage(picture);
    } else {
      // The upper four bits give the first digit and the lower four the second, so 0x8D becomes
      // "\x8D".
      run += "\\x";
      run += kHex[c >> 4];
      run += kHex[c & 15];
    }
  }
  page.WriteText(run);
  page.WriteMarkup("</td>");
}

// Null for a node that is neither a network nor a connection; the page treats that like an owner
// without a ring.
TNetMonitor* RingOf(TNod& owner) {
  if (auto* net = NodCast<TNodNet>(&owner)) return net->TraceRing();
  if (auto* cnx = NodCast<TNodConnexion>(&owner)) return cnx->TraceRing();
  return nullptr;
}

void WriteExport(const TNetMonitor& ring, TNod& owner, THTMLBuffer& page) {
  const std::string name(owner.GetName().View().substr(0, kOwnerNameMax));
  TBuffer text;
  ring.Export(text);
  WriteTextDownload(page, "NetMonitor_" + name, true, "Txt", text.View());
}

}  // namespace

void NetMonitorHtmlLines(const TNetMonitor& ring, THTMLBuffer& page, int32_t count) {
  // With the limit at kSlots no slot is shown twice, and a negative count gives an empty table.
  count = std::clamp<int32_t>(count, 0, TNetMonitor::kSlots);
  page.BeginTable(0, 0, 0, {});
  int index = ring.NextSlot();
  for (int32_t n = 0; n < count; ++n) {
    // Stepping back before reading makes the newest line come first. Starting from next slot 2,
    // the loop visits 1, 0 and then kSlots - 1.
    index = index == 0 ? TNetMonitor::kSlots - 1 : index - 1;
    const TNetMonitor::TSlot& slot = ring.Slot(index);
    // An unused slot still counts towards the lines asked for, so fewer rows may appear.
    if (slot.Used == 0) continue;
    const TKindLook& look = KindLook(slot.Kind);
    page.BeginRow(0, look.Colour);
    page.WriteMarkup("<td>");
    page.WriteLibImage(look.Picture);
    page.WriteMarkup("</td><td>");
    page.WriteText(FormatSecs(slot.Time, kTimeFormat));
    page.WriteMarkup("</td>");
    // The length is passed along because the data may contain NUL, which has a picture of its own
    // and must not end the text.
    WriteDataCell(page, std::string_view(slot.Text, slot.Length));
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
}

void NetMonitorHtmlPage(TNod& owner, THTMLBuffer& page) {
  TNetMonitor* ring = RingOf(owner);
  if (ring == nullptr || ring->Owner() == nullptr) {
    page.Clear();
    page.BeginPage({}, 0, false, 3);
    return;
  }
  const bool may_edit = page_access::MayChange(page, owner);
  const bool tokened = page_access::IsGenuinePost(page);
  // Stays 0 for anything but a valid POST, so opening the page by its address alone runs no
  // command.
  const uint8_t cmd =
      page.Method == kHttpPost && page.PostValid ? page.LastCommand() : uint8_t{0};
  // Exporting only reads the ring, so the right to view is enough. The download takes the place of
  // the page, hence the return.
  if (cmd == kNetMonitorCmdExport && page_access::MayView(page, owner)) {
    WriteExport(*ring, owner, page);
    return;
  }
  if (cmd == kNetMonitorCmdClear && may_edit && tokened) ring->Clear();
  if (cmd == kNetMonitorCmdAutoRefresh && may_edit && tokened)
    ring->SetAutoRefresh(!ring->AutoRefresh());

  auto* net = NodCast<TNodNet>(&owner);
  uint32_t title_id = kTextNetMonitor;
  if (net != nullptr)
    title_id = kTextNetMonitorOfNetwork;
  else if (NodCast<TNodConnexion>(&owner) != nullptr)
    title_id = kTextNetMonitorOfConnexion;

  page.Clear();
  // Read after the command has run, so switching the refresh on or off takes effect in this very
  // answer.
  if (ring->AutoRefresh()) page.RefreshSecs = kNetMonitorRefreshSecs;
  page.AddTitleSubmitButton(kPicExport, Lang(kTextExportMonitor), kNetMonitorCmdExport);
  // The buttons that change the ring only for those who may use them.
  if (may_edit) {
    page.AddTitleSubmitButton(kPicClear, Lang(kTextClearMonitor), kNetMonitorCmdClear);
    // The picture shows the present state, not the one a click would lead to.
    page.AddTitleSubmitButton(ring->AutoRefresh() ? kPicRefreshOn : kPicRefreshOff,
                              Lang(kTextAutoRefresh), kNetMonitorCmdAutoRefresh);
  }
  page.BeginForm(Lang(title_id) + " \"" + owner.GetCaption() + "\"", owner.IconID(), false, true,
                 0, page.Arg, &owner);
  // A network's extra rows, such as the modem's active sub-protocol, stand above the lines; a
  // connection has none.
  if (net != nullptr) NetMonitorPageHook(*net, page);
  NetMonitorHtmlLines(*ring, page, kNetMonitorPageLines);
}

void RegisterNetMonitorPage() { SetNetMonitorPageWriter(&NetMonitorHtmlPage); }
