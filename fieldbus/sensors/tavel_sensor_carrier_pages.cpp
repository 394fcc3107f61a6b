// The sensor carrier's page: the update of all its sensors on the main
// section, the channel table on "Parameters" and the search button. Every
// change is a tokened POST asking the one access check; level 3.
#include <string>

#include "fieldbus/sensors/sensor_texts.h"
#include "fieldbus/sensors/tavel_sensor_carrier.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "web/pages/flash_grid.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kCarrierSectionMain = 1;
constexpr int32_t kCarrierSectionParameters = 38;
constexpr int32_t kCarrierLabelWidth = 300;
constexpr uint32_t kCarrierPicSearch = 15990;
constexpr uint32_t kCarrierFlashKindZR31HEX = 11;

// These codes are given to the buttons and come back in HandleFormAction, so both sides must use
// the same values.
enum : uint8_t {
  kActionSearch = 25,
  kActionUpdateAll = 26,
};

}  // namespace

void TNodRessTAVELxS::HtmlPageTabs(TRessPage& page) {
  TNodRessTAVEL::HtmlPageTabs(page);
  // The section number given here comes back as page.Section() and as the argument of the form
  // handlers.
  if (page.Installer()) page.Html.WriteTabId(kTextPelmoParameters, this, kCarrierSectionParameters, 0, {});
}

void TNodRessTAVELxS::HtmlToolButtons(TRessPage& page) {
  TNodRessTAVEL::HtmlToolButtons(page);
  if (page.Section() != kCarrierSectionParameters || !page.Installer() || !Connected() || !page.Editable()) return;
  // While a search runs the page reloads itself every 4 seconds, so sensors show up in the table
  // as they are found.
  if (search_on_) page.Html.RefreshSecs = 4;
  page.Html.AddTitleSubmitButton(kCarrierPicSearch, Lang(search_on_ ? kTextPelmoStopSearch : kTextPelmoLaunchSearch),
                                 kActionSearch);
}

void TNodRessTAVELxS::HtmlPageSection(TRessPage& page) {
  TNodRessTAVEL::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kCarrierSectionMain && Version() != 0 && page.Installer()) {
    // Without a flash store there is no file to choose, and the whole selector is left out.
    if (TNodFlashDisk* store = PelmoFlashStore(Root())) {
      TFlashFileSelectOptions options;
      options.CaptionId = kTextPelmoStart;
      options.Caption2Id = kTextPelmoCancel;
      // While an update runs the same button shows the cancel text, matching ToggleUpdateAll,
      // which starts or cancels by the same flag.
      options.UseCaption2 = update_all_;
      options.Button = kActionUpdateAll;
      options.WithButton = page.Editable() && Connected();
      // Kinds is a bit mask: kind 11 alone gives 0x800.
      options.Kinds = 1u << kCarrierFlashKindZR31HEX;
      options.Current = file_upd_cpt_;
      HTMLFlashFileSelect(html, store, kTextPelmoUpdateSensors, kCarrierPropFileUpdCpt, options);
    }
  } else if (page.Section() == kCarrierSectionParameters && page.Installer()) {
    // The page can be opened before the first Cycle has filled the slots.
    if (!looked_up_) LookUpChildren();
    html.BeginFormTable(kCarrierLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoSensors);
    PelmoHtmlChannelTable(page, slots_, ChannelCount(), kPelmoTypeCount);
    html.EndTable();
  }
}

bool TNodRessTAVELxS::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessTAVEL::HandleFormAction(page, argument, code)) return true;
  // The access check stands before both toggles, so a refused post changes nothing.
  if (!page.MayPostSetting(*this, 3)) return false;
  if (argument == kCarrierSectionMain && code == kActionUpdateAll) ToggleUpdateAll();
  // The connection is asked again here, because it may have been lost since the page with the
  // button was built.
  if (argument == kCarrierSectionParameters && code == kActionSearch && Connected()) ToggleSearch();
  return false;
}

bool TNodRessTAVELxS::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                     std::string_view value) {
  if (argument != kCarrierSectionParameters || a != 1) return false;
  if (!page.MayPostSetting(*this, 3)) return false;
  // Here b is the channel and the value its sensor type. Clamping comes before the narrowing to
  // eight bits, where 300 would turn into 44 and -1 into 255.
  SetChannelSensor(b, uint8_t(std::clamp(TextToIntLoose(value), 0, int(kPelmoTypeCount))));
  return false;
}
