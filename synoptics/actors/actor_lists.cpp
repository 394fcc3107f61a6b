/*
 * Builds two choosers, each drawn as an HTML select, and takes back the value a page posts for
 * them. Creation declares the property rows and a default size; drawing reads the stored
 * properties and marks the current choice; ApplyPostedValue stores the answer for the next
 * drawing. With AutoValid on, a change in the browser submits the page's form at once. The
 * drop-down's choice lives in the actor, so it is the same for every viewer, while the site list
 * marks its option from a session variable and keeps the last posted number in the actor as well.
 */
#include "synoptics/actors/actor_lists.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_folder.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/groups/attribute_set.h"
#include "tree/groups/groups_resources.h"
#include "tree/users/rights_set.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// Both classes use 14 for AutoValid, but 15 and 16 differ: a number has a meaning only together
// with its class.
enum : int32_t {
  kListAutoValid = 14,
  kListItems = 15,
  kListValue = 16,
  kSitesGroup = 15,
  kSitesId = 16,
};

// A new list is wide enough to read its entries (the base's 30 px is not).
constexpr int16_t kListWidth = 150;
constexpr int16_t kListHeight = 22;

// Posts the view's form with "ITEM" naming the list, so the page hands the
// chosen value to the actor (the form carries the session's token).
std::string AutoValidScript(const THTMLBuffer& page, const TNodWebActeur& actor) {
  // The script sends this.id, so the select must carry an id attribute. The leading blank
  // separates the script from the attribute written before it.
  return " onChange=\"document.WFORM.action='" + JSEscapeUrl(NodPathURL(page, actor.Page(), 5)) +
         "?ITEM='+this.id; document.WFORM.submit();\"";
}

// A width of zero or less gives no rule at all, which leaves the width to the browser.
std::string WidthCss(const TNodWebActeur& actor) {
  return actor.Width() > 0 ? CssWidthText(actor.Width()) : std::string();
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActDropDownList, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActSiteList, TNodWebActeur)

std::vector<TDropDownItem> SplitDropDownItems(std::string_view text) {
  std::vector<TDropDownItem> items;
  // Without this test the loop would run once on an empty text and give one blank item.
  if (text.empty()) return items;
  size_t start = 0;
  // The "<=" keeps the empty item after a closing bar: for "A|" (size 2) the second round starts
  // at 2 and adds a blank item, then start becomes 3 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    // Only the first "=" divides: "On=1=x" gives caption "On" and value "1=x". Captions keep their
    // blanks, values lose them.
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      items.push_back({std::string(item), StrTrim(item)});
    else
      items.push_back({std::string(item.substr(0, eq)), StrTrim(item.substr(eq + 1))});
    start = end + 1;
  }
  return items;
}

// ---- TNodWebActDropDownList ------------------------------------------------------------

void TNodWebActDropDownList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActDropDownList, kIconActor, kTextActDropDownList);
}

// One constant table serves all actors of the class. ItemList has no member behind it: its text
// lives in a declared child node, which WriteSelect reads through PropertyNode.
const TPropTable<TNodWebActDropDownList>& TNodWebActDropDownList::Props() {
  using P = TProps<TNodWebActDropDownList>;
  using T = TNodWebActDropDownList;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kListAutoValid, kVBool, kF, 0}, &T::auto_valid_).Named("AutoValid"),
      P::Declared({kListItems, &TNodVarBLOB::StaticClass, kPropFlagsStored, 0}).Named("ItemList"),
      P::Text({kListValue, kVString, kF, 0}, &T::value_, 255).Named("Value"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// The base runs first, so that the size set here replaces the one it gives.
void TNodWebActDropDownList::Action(int action) {
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  SetSize(kListWidth, kListHeight);
}

TNodName TNodWebActDropDownList::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

// A row of the table has the last word even when its answer is false; only an index the table does
// not know reaches the base.
bool TNodWebActDropDownList::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActDropDownList::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

void TNodWebActDropDownList::WriteSelect(THTMLBuffer& page, const TWebStyleRec& style) {
  page.WriteMarkup("<select");
  const std::string id = ElementId(kActElemContent);
  HtmlNameAttr(page, id);
  HtmlSizeAttr(page, 1);
  HtmlIdAttr(page, id);
  std::string out = auto_valid_ ? AutoValidScript(page, *this) : std::string();
  // One style attribute (a second one would be ignored): the page's current
  // style, then the actor's own, which wins.
  out += " style=\"" +
         HtmlAttrEscapeRaw(page.StyleCss + page.StyleToCSS(style, true) + WidthCss(*this)) + "\"";
  if (!Enabled()) out += " disabled=\"true\" ";
  out += ">";
  page.WriteMarkup(out);
  // A missing ItemList node counts as an empty text and gives a select without options.
  TNod* items = PropertyNode(kListItems);
  const std::string text = items != nullptr ? items->AsText() : std::string();
  // Compared with the trimmed item value. When no item matches, no option is marked and the
  // browser shows the first one.
  const std::string chosen = value_;
  for (const TDropDownItem& item : SplitDropDownItems(text))
    page.WriteOption(item.value, item.caption, {}, chosen == item.value);
  page.EndSelect();
}

void TNodWebActDropDownList::RenderContent(THTMLBuffer& page, uint8_t mode,
                                           const TWebStyleRec& style) {
  (void)mode;
  // Read once, so that the opening and the closing of the legend work from the same caption.
  const std::string caption = GetCaption();
  WriteLegendOpen(page, caption, *this, style);
  WriteSelect(page, style);
  WriteLegendClose(page, caption, *this, style);
}

// Draws the complete select again between the begin and end of the script, so a refresh shows
// changed items as well as a changed choice.
void TNodWebActDropDownList::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  BeginParentScript(page, kActElemDiv);
  RenderContent(page, kActModeView, style);
  EndParentScript(page);
  CopyToParent(page);
}

// Cuts at 255 characters, the limit the Value row also sets. The next WriteSelect marks the item
// whose value equals this text.
void TNodWebActDropDownList::ApplyPostedValue(THTMLBuffer& page, uint16_t kind,
                                              std::string_view text) {
  (void)page, (void)kind;
  // Taken as it is, without a change report.
  value_ = std::string(text.substr(0, 255));
}

// Value has no row here: it is the operator's choice, not part of the setup.
void TNodWebActDropDownList::EditRows(THTMLBuffer& page) {
  page.WritePropRowId(kTextAllowValidation, kListAutoValid);
  page.BeginLabelRow(GetLangText(kTextItems), 0);
  page.WriteNodBlobTextArea(50, 5, {}, page.UserLevel >= 2, PropertyNode(kListItems), 0);
  page.EndLabelRow();
}

// ---- TNodWebActSiteList ----------------------------------------------------------------

void TNodWebActSiteList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActSiteList, kIconActor, kTextActSiteList);
}

// Same numbers as the drop-down's table with other types: 15 is a set of groups and 16 a number.
const TPropTable<TNodWebActSiteList>& TNodWebActSiteList::Props() {
  using P = TProps<TNodWebActSiteList>;
  using T = TNodWebActSiteList;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kListAutoValid, kVBool, kF, 0}, &T::auto_valid_).Named("AutoValid"),
      P::Declared({kSitesGroup, &TNodPropAttribSetGroupe::StaticClass, kPropFlagsStored, 0})
          .Named("Group"),
      P::Long({kSitesId, kVLong, kF, 0}, &T::site_id_).Named("SiteID"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActSiteList::Action(int action) {
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  SetSize(kListWidth, kListHeight);
}

TNodName TNodWebActSiteList::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActSiteList::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActSiteList::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// A SiteID set by the actor's property page is also the choice of the
// session that set it. Only a request has a session: a SiteID set outside
// one (a script, a loaded structure) changes no session's choice.
void TNodWebActSiteList::HandlePosted(THTMLBuffer& page) {
  // Without posted values the request leaves the session's choice alone. The number is written as
  // plain decimal text, the form RenderContent compares with.
  if (page.HasPostedValues()) page.SetSessVar(ChoiceVariable(), IntToText(site_id_));
}

void TNodWebActSiteList::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)mode;
  const std::string variable = ChoiceVariable();
  std::string choice = "0";
  // A session's first view stores "0", the value of the "All" option. A page without a session
  // draws "All" too.
  if (page.HasSessVar(variable))
    choice = page.GetSessVarStr(variable, "0");
  else
    page.SetSessVar(variable, "0");
  const std::string option_css = page.StyleToCSS(style, false);
  // The tag stays open here: name, id and script follow as attributes, and the ">" after them
  // closes it. Nothing else may be written in between.
  std::string out =
      "<select style=\"" + HtmlAttrEscapeRaw(page.StyleCss + option_css + WidthCss(*this)) + "\"";
  page.WriteMarkup(out);
  const std::string id = ElementId(kActElemContent);
  HtmlNameAttr(page, id);
  HtmlIdAttr(page, id);
  out = auto_valid_ ? AutoValidScript(page, *this) : std::string();
  page.WriteMarkup(out + ">");
  page.WriteOption("0", GetLangText(kTextAll), {}, choice == "0");
  // With no group chosen every intersection below is empty, so "All" remains the only option.
  TAttribSet groups;
  AttribPropertySet(NodCast<TNodPropAttribSet>(PropertyNode(kSitesGroup)), groups);
  auto* folder = NodCast<TNodFolderRessource>(GroupsResourcesFolder());
  TObjList* index = folder != nullptr ? folder->Index() : nullptr;
  const TNodClass* site_class = SiteClass();
  if (index != nullptr && site_class != nullptr) {
    for (int32_t i = 0; i < index->Count(); ++i) {
      void* entry = index->Item(i);
      // The list hands out untyped pointers, so the cast goes back to TObject first and only then
      // down to TNod; a direct cast to TNod would skip any pointer adjustment between the two.
      auto* site = entry != nullptr ? static_cast<TNod*>(static_cast<TObject*>(entry)) : nullptr;
      if (site == nullptr || !site->IsA(*site_class)) continue;
      TAttribSet theirs, common;
      ResourceGroups(site, theirs);
      AttribSetIntersect(groups, theirs, common);
      // One shared group is enough: with group 1 chosen, a site in groups 1 and 2 is listed and a
      // site in group 2 alone is not.
      if (AttribSetIsEmpty(common)) continue;
      // The choice is compared as text. If the chosen site is no longer listed, no option is
      // marked and the browser falls back to "All", the first.
      const std::string id_text = IntToText(int32_t(site->NodId()));
      page.WriteOption(id_text, site->GetCaption(), option_css, id_text == choice);
    }
  }
  page.EndSelect();
}

void TNodWebActSiteList::ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) {
  (void)kind;
  // 15 characters hold any 32-bit number, whose longest text, "-2147483648", has 11. Posting "42"
  // sets SiteID to 42 and this session's choice to "42"; other sessions keep their own choice.
  const std::string posted(text.substr(0, 15));
  TVODRecord rec;
  MakeValueLong(rec, TextToIntLoose(posted));
  SetProperty(kSitesId, rec);
  page.SetSessVar(ChoiceVariable(), posted);
}

// The SiteID row is the field whose post HandlePosted turns into the session's choice.
void TNodWebActSiteList::EditRows(THTMLBuffer& page) {
  page.WritePropRowId(kTextAllowValidation, kListAutoValid);
  page.WritePropRowId(kTextValue, kSitesId);
  HtmlAttribSetRow(page, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(PropertyNode(kSitesGroup)), page.UserLevel >= 2,
                   kTextConsultingGroups, kTextConsultingGroups, this);
}
