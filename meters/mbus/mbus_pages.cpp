// The M-Bus site's pages: its state (the meter's identity), its parameters
// for installers, the window that gives the meter a new primary address,
// the list of what a primary-address scan found and the list of the meters
// a radio receiver heard; and the "M-Bus Site Variable" rows of a point.
//
// Every button is a tokened post checked in its handler (IePostAllowed);
// the new-address select posts property 59 as any other field.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "meters/mbus/mbus_device_grid.h"
#include "meters/mbus/mbus_driver.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "meters/mbus/mbus_texts.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_page.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kLabelWidth = 300;
constexpr int32_t kButtonWidth = 100;
// Applied by ListSection only while a scan or a radio list is running.
constexpr uint16_t kListRefreshSecs = 2;
constexpr int kDateFormat = 1;
constexpr uint32_t kIconList = 15990;

void StateSection(TRessPage& page, TNodRessIESiteMBus& site) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteTextRowId(kTextMBusManufacturer, MBusManufacturerName(site.Manufacturer()));
  // Both conditions must hold for the medium and release rows to be left out; any other meter
  // shows them.
  const bool letter = site.LetterForm() && site.Manufacturer() == kMBusLetterFormManufacturer;
  if (!letter) {
    html.WriteTextRowId(kTextMBusMedium, MBusMediumCaption(site.Medium()));
    html.WriteTextRowId(kTextMBusRelease, IntToText(site.Version()));
  }
  // One record serves all the reads below. Each row converts it only after GetProperty has
  // returned true and stays empty otherwise, so a value left from an earlier read is never shown
  // under another caption.
  TVODRecord rec;
  html.WriteTextRowId(kTextMBusAccesses, site.GetProperty(kMBusPropCountAccess, rec) ? ValueAsText(rec) : "");
  html.WriteTextRowId(kTextMBusIdentity, site.GetProperty(kMBusPropId, rec) ? ValueAsText(rec) : "");
  html.WriteTextRowId(kTextMBusPrimaryAddress, IntToText(site.LastAddress()));
  html.WriteTextRowId(kTextMBusStatus, site.GetProperty(kMBusPropStatusMB, rec) ? ValueAsText(rec) : "");
  if (site.IsRadio()) {
    html.WriteSectionRowId(kTextMBusReceiver);
    html.WriteTextRowId(kTextMBusManufacturer, MBusManufacturerName(site.RadioConstr()));
    // The property holds the medium as a number, which is cut to a byte before its caption is
    // looked up.
    html.WriteTextRowId(kTextMBusMedium, site.GetProperty(kMBusPropRadioMedium, rec)
                                             ? MBusMediumCaption(uint8_t(ValueAsLong(rec)))
                                             : "");
    html.WriteTextRowId(kTextMBusRelease, site.GetProperty(kMBusPropRadioVersion, rec) ? ValueAsText(rec) : "");
  }
  html.EndTable();
}

void ParametersSection(TRessPage& page, TNodRessIESiteMBus& site) {
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  html.WriteSectionRowId(kTextMBusParameters);
  html.WritePropInputRowId(kTextMBusPrimaryAddress, kMBusPropPrimAddress, 3);
  html.WritePropRowId(kTextMBusRadioMeter, kMBusPropIsRadio);
  if (site.IsRadio()) {
    // Shown and typed in the meter's form (letters or 8 digits).
    TNod* address = site.PropertyNode(kMBusPropReceiverAddr);
    // The node is tested before FullPath is called on it. If it is missing, or the page is not
    // editable, the address appears as plain text.
    if (page.Editable() && address != nullptr) {
      html.WriteInputRow(Lang(kTextMBusRadioMeterAddress), address->FullPath(), false, 16, site.ReceiverAddrText());
    } else {
      html.WriteTextRowId(kTextMBusRadioMeterAddress, site.ReceiverAddrText());
    }
    // Write-only: the key's property never reads back.
    html.WriteNodValueRowId(kTextMBusKey, 16, "new-password", 0, !page.Editable(),
                            site.PropertyNode(kMBusPropKeyEncode), true, true);
  }
  html.WritePropInputRowId(kTextMBusSecondaryAddress, kMBusPropSecAddress, 8);
  html.WritePropSecondsRowId(kTextMBusTemporizing, kMBusPropTempo);
  html.WritePropRowId(kTextMBusReset, kMBusPropReset);
  html.WritePropRowId(kTextMBusForceSecondary, kMBusPropForceSecMode);
  // These two settings are offered only when the meter is not read by radio.
  if (!site.IsRadio()) {
    html.WritePropRowId(kTextMBusPreparing, kMBusPropPresetValues);
    html.WritePropRowId(kTextMBusSendReset, kMBusPropSendRst);
  }
  html.WritePropSecondsRowId(kTextMBusReadingFrequency, kMBusPropFrequence);
  // Without an alias there is nothing for the select to change, so the row is left out.
  if (TNodAlias* alias = site.ConnexionAlias()) {
    // The 1 is converted to TProtocolSet before the shift, so the bit is formed in the set's own
    // type and not in int. The set then holds the M-Bus protocol alone.
    HtmlConnexionSelect(html, kTextMBusConnexion, alias, TProtocolSet(1) << kProtocolMBus,
                        TNodConnexion::StaticClass(), 0, false);
  }
  html.EndTable();
}

// The select lists the addresses no other site of the connection uses.
void NewAddressSection(TRessPage& page, TNodRessIESiteMBus& site) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextMBusChangeAddress);
  html.WriteTextRowId(kTextMBusCurrentAddress, IntToText(site.PrimAddress()));
  html.BeginLabelRow(Lang(kTextMBusNewAddress), 0);
  TNod* prop = site.PropertyNode(kMBusPropNewPrimAddress);
  // The select is drawn disabled unless the page is editable, the user is an installer and the
  // property exists. A missing property also gives it an empty path, so FullPath is never called
  // on null.
  const bool editable = page.Editable() && page.Installer() && prop != nullptr;
  html.BeginSelect(1, 0, !editable, {}, false, prop != nullptr ? prop->FullPath() : std::string());
  // Covers the primary addresses 0 to 250; 251 and up have other uses and are not offered.
  for (int a = 0; a <= kMBusLastPrimaryAddress; ++a) {
    if (!MBusPrimaryAddressFree(site, a)) continue;
    // The site's present address is preselected, provided the test above let it into the list.
    html.WriteOption(IntToText(a), IntToText(a), {}, a == site.PrimAddress());
  }
  html.EndSelect();
  html.EndLabelRow();
  html.EndTable();
}

// Draws either list, as the radio flag says: a heading, one row to start or cancel, then the grid.
// The session may be null, so each use of it here is tested first and the grid gets the pointer as
// it is.
void ListSection(TRessPage& page, TNodRessIESiteMBus& site, bool radio) {
  THTMLBuffer& html = page.Html;
  TSocketMBus* session = site.Session();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(radio ? kTextMBusRadioList : kTextMBusDeviceList);
  bool running = false;
  if (radio) {
    // A request counts as running even before the session has entered the list state, and even
    // when there is no session. The scan branch below treats its own request likewise, but needs a
    // session.
    running = site.RadioListRequested() || (session != nullptr && session->SessionState() == kMBusRadioList);
  } else {
    running = session != nullptr && (session->Scanning() || session->ScanRequested());
    if (session != nullptr)
      html.WriteTextRowId(kTextMBusLastScan, FormatSecsOrEmpty(session->ScanStart(), kDateFormat));
  }
  if (session != nullptr && page.Installer()) {
    if (running) {
      // The same row offers Cancel while running and Update otherwise. Both codes come back
      // through HandleFormAction, where the page argument tells which list they are for.
      html.WriteButtonRow(Lang(kTextMBusScanning), Lang(kTextMBusCancel), kButtonWidth, kMBusButtonCancel);
    } else {
      html.WriteButtonRow({}, Lang(kTextMBusUpdate), kButtonWidth, kMBusButtonUpdate);
    }
  } else if (running) {
    // HtmlPageSection calls this function for installers only, so this row is reached when there
    // is no session, which happens just for a radio list that has been requested.
    html.WriteTextRowId(kTextMBusScanning, {});
  }
  // An idle list sets no refresh here, so the page reloads only as long as new entries may arrive.
  if (running) html.RefreshSecs = kListRefreshSecs;
  html.EndTable();
  THTMLGridMBusDevice grid(&html, &site, session, radio);
  grid.Prepare();
  grid.Render();
}

// A field of the posted body, the read position of the commands kept.
std::string PostedValue(THTMLBuffer& html, std::string_view key) {
  // NextPair moves the shared read position, so it is saved here and put back before returning;
  // otherwise the caller would carry on from the end of the body.
  const uint32_t at = html.Position();
  html.Seek(0);
  std::string name;
  std::string value;
  std::string found;
  while (html.NextPair(name, value)) {
    // The scan runs to the end, so the last field of that name wins. A missing field and an empty
    // one both give an empty string.
    if (name == key) found = value;
  }
  html.Seek(at);
  return found;
}

}  // namespace

// Callers test the result for null before using it.
TSocketMBus* TNodRessIESiteMBus::Session() const { return MBusSessionOf(Connexion()); }

void TNodRessIESiteMBus::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  // The base class tabs are there for everyone; those added below are for installers, and the
  // radio list only for a radio meter.
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextMBusParameters, this, kIeSecParameters, 0, {});
  page.Html.WriteTabId(kTextMBusChangeAddress, this, kMBusArgNewAddress, 0, {});
  page.Html.WriteTabId(kTextMBusDeviceList, this, kMBusArgScanList, 0, {});
  if (is_radio_) page.Html.WriteTabId(kTextMBusRadioList, this, kMBusArgRadioList, 0, {});
}

void TNodRessIESiteMBus::HtmlToolButtons(TRessPage& page) {
  TNodRessIESite::HtmlToolButtons(page);
  if (page.Installer()) page.Html.AddTitleSubmitButton(kIconList, Lang(kTextMBusInitialization), kMBusButtonInit);
}

bool TNodRessIESiteMBus::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class goes first, and an action it has handled ends here.
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  // Must stay ahead of everything below, since each branch starts a scan, sets a request or
  // changes the meter the site reads.
  if (!IePostAllowed(page, *this)) return false;
  TSocketMBus* session = Session();
  if (argument == kMBusArgScanList) {
    // Update and Cancel have the same codes on both list pages, so the argument has to be compared
    // before the code. Without a session the buttons do nothing here.
    if (session != nullptr && code == kMBusButtonUpdate) session->StartScan();
    if (session != nullptr && code == kMBusButtonCancel) session->StopScan();
  } else if (argument == kMBusArgRadioList) {
    // Only the request flag changes, so this works without a session, unlike the scan above.
    if (code == kMBusButtonUpdate) radio_list_request_ = true;
    if (code == kMBusButtonCancel) radio_list_request_ = false;
    if (code == kMBusButtonChoose && session != nullptr) {
      // The choose button posts the row's index as its value, under the key that ButtonKey builds.
      const std::string posted = PostedValue(page.Html, THTMLBuffer::ButtonKey(kMBusButtonChoose));
      const auto& list = session->RadioList();
      // Negative numbers become 0 before the conversion to size_t, which would otherwise turn them
      // into huge indexes.
      const size_t index = size_t(std::max<int64_t>(0, std::atoll(posted.c_str())));
      // An empty text would read as 0 and choose the first meter, hence the test. The index is
      // checked against the list as it is now, which may differ from the one the page showed:
      // index 7 is ignored if only five meters are listed.
      if (!posted.empty() && index < list.size()) ChooseRadioMeter(list[index]);
    }
  } else if (code == kMBusButtonInit) {
    // Notes the request only; nothing is sent to the meter from this handler.
    init_request_ = true;
  }
  return false;
}

void TNodRessIESiteMBus::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  // Set before the switch, as many of the property rows drawn below are given only a property id
  // and not the site.
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kIeSecStatus:
      IeStatusSection(page, *this);
      StateSection(page, *this);
      return;
    case kIeSecParameters:
      // The tabs are hidden from other users, but the section is chosen by the request, so the
      // installer check is repeated here and in each case below. The status section has no such
      // check.
      if (page.Installer()) ParametersSection(page, *this);
      return;
    case kMBusArgNewAddress:
      if (page.Installer()) NewAddressSection(page, *this);
      return;
    case kMBusArgScanList:
      if (page.Installer()) ListSection(page, *this, false);
      return;
    case kMBusArgRadioList:
      if (page.Installer()) ListSection(page, *this, true);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// A point's address

void TNodPropIEAddressMBus::HtmlAddressSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.WriteSectionRowId(kTextMBusPointSection);
  // The mode is itself the id of the text to show. Zero or less means there is none, and the row
  // stays empty.
  html.WriteTextRowId(kTextMBusAddrMode, mode_ > 0 ? Lang(uint32_t(mode_)) : std::string());
  html.WriteTextRowId(kTextMBusTariff, IntToText(tarif_));
  html.WriteTextRowId(kTextMBusStorage, IntToText(num_stock_));
  html.WriteTextRowId(kTextMBusMeter, IntToText(unit_));
  html.WriteTextRowId(kTextMBusNumber, IntToText(var_num_));
}
