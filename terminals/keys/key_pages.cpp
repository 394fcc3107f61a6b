// The pages of the key folder "EKey": the key lists by status, the key page,
// and the management page (exports, import, purge, default kind, KeySize).
//
// Sections (the page's argument): 0 the folder's two frames, the lists
// ("FrEKeyMain") beside the slide frame ("FrEKeySlide", 200 pixels); 1
// enabled, 2 disabled, 3 new, 4 obsolete, 5 keys present in a zone (with
// where each one is), 6 enabled duplicates, 7 management, 9 the key named
// by "ID"; 10 the slide frame: the keys' tree (a note above 500 keys) and
// the user groups' tree; 11 and 12 toggle and delete that key, 13 and
// 14 add and remove the group "GROUPID" of it (posts only).
//
// Everything that changes keys is a tokened POST checked in its handler:
// the one access check of the pages, and the key-manager level (2) on top,
// since the folder's own edit level is not what makes a key manager.
// PINs never go back to the browser: the key page's PIN input is always
// empty and an empty one keeps the PIN. Exports carry PINs only when a key
// manager ticks it, and the exports of the keys in a zone need a key
// manager too.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_list.h"
#include "terminals/keys/key_texts.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"

namespace {

// These numbers are the page argument and so appear in the links and form actions built below. 11
// to 14 must stay together, since ApplyPost tests them as a range; 8 has no page and HtmlPage
// turns it into the enabled list.
enum : int32_t {
  kSecFrames = 0,
  kSecEnabled = 1,
  kSecDisabled = 2,
  kSecNew = 3,
  kSecObsolete = 4,
  kSecInZone = 5,
  kSecDuplicates = 6,
  kSecManagement = 7,
  kSecKey = 9,
  kSecTree = 10,
  kSecToggle = 11,
  kSecDelete = 12,
  kSecAddGroup = 13,
  kSecRemoveGroup = 14,
};

// Each number becomes a button's name through ButtonKey and comes back as the posted command. 0
// must stay free: ApplyPost uses it for "no command", which is how an upload is told apart.
enum : int {
  kCmdApplyKind = 1,
  kCmdPurge = 2,
  kCmdClear = 3,
  kCmdLeaveZone = 4,
  kCmdRecord = 5,
  kCmdImport = 6,
  kCmdPreferences = 7,
  kCmdNewKey = 13,
  kCmdExportTxt = 25,
  kCmdExportCsv = 26,
  kCmdExportZoneTxt = 27,
  kCmdExportZoneCsv = 28,
};

constexpr uint8_t kKeyManagerLevel = 2;
constexpr uint32_t kTextSearch = 293701;   // "Rechercher" / "Search"
constexpr uint32_t kTextAddGroup = 87720;  // "Ajouter" / "Add"
// The key list's columns, by their sorting number.
enum : int32_t {
  // The sign of the "Sort" parameter carries the direction: 2 sorts by code upwards, -2 downwards,
  // and 0 leaves the slot order.
  kColSlot = 1,
  kColCode = 2,
  kColLabel = 3,
  kColZone = 4,
  kColLastUse = 5,
  kColUses = 6,
  kColKind = 8,
};
constexpr int kHeadKindFrameset = 2;
constexpr std::string_view kMainFrame = "FrEKeyMain";
constexpr std::string_view kSlideFrame = "FrEKeySlide";
constexpr size_t kImportMax = 4 * 1024 * 1024;
constexpr int kDateFormat = 2;  // DD/MM/YYYY hh:mm:ss

bool KeyManager(const THTMLBuffer& page) { return page.UserLevel >= kKeyManagerLevel; }

// A change asked by a key manager in a genuine post.
bool ManagerPost(THTMLBuffer& page, TNodEKeyFolder& folder) {
  // All three must hold: the user's level, the right to see this folder, and the token check of
  // the post.
  return KeyManager(page) && page_access::MayView(page, folder) &&
         page_access::IsGenuinePost(page);
}

std::string Button(int n, uint32_t caption) {
  return "<input type=\"submit\" name=\"" + THTMLBuffer::ButtonKey(n) + "\" value=\"" +
         HtmlAttrEscapeRaw(Lang(caption)) + "\">";
}

// Pads with zeros to the width of the store's capacity, so slots line up in the list: with a
// five-digit capacity slot 42 reads "00042".
std::string SlotText(int32_t slot) {
  std::string text = std::to_string(slot);
  const size_t digits = std::to_string(kKeyStoreCapacity).size();
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

// 0 means "no date" and shows as an empty text, not as a converted time; LocalRead keeps the same
// rule the other way.
std::string LocalText(int32_t utc) { return utc == 0 ? std::string() : FormatSecs(UTCToLocal(utc), kDateFormat); }
int32_t LocalRead(std::string_view text) {
  const int32_t t = ParseSecs(text, kDateFormat);
  // 0 is kept out of the conversion: shifted by the time zone it would become a real date.
  return t == 0 ? 0 : LocalToUTC(t);
}

// The posted fields by name (the last value of each).
std::map<std::string, std::string> Fields(THTMLBuffer& page) {
  std::map<std::string, std::string> out;
  std::string name, value;
  // Rewound before and after, so the fields are read from the first one and a later reader of the
  // page finds them again.
  page.Seek(0);
  while (page.NextPair(name, value)) out[name] = value;
  page.Seek(0);
  return out;
}

// Mind the order of the flags: this function takes zone_only before pins, while ExportKeys takes
// pins before zone_only. The list is built first, then whatever the page already holds is cleared
// so that the download contains the list alone.
void Download(THTMLBuffer& page, TNodEKeyFolder& folder, bool csv, bool zone_only, bool pins) {
  const std::string text = folder.ExportKeys(csv, pins, zone_only);
  page.Clear();
  page.BeginRaw();
  // The English name: a file name in plain ASCII survives every header.
  page.SetDownloadName(kContentTextPlain, GetLangTextIn(kTextKeysBox, kLangEnglish, true), true,
                       csv ? "csv" : "txt");
  page.AppendStr(text);
  page.EndRaw();
}

// Copies the posted key form into the record. A text or select field that is absent leaves its
// value alone, but the roles are rewritten at each call, because an unticked checkbox is not
// posted at all. Changes of code or kind are noted and the duplicates marked once at the end.
void ApplyKeyFields(const TNodEKeyFolder& folder, TEKeyBox& box, TEKeyRecord& key,
                    const std::map<std::string, std::string>& f) {
  auto field = [&f](const char* name) -> const std::string* {
    const auto it = f.find(name);
    return it == f.end() ? nullptr : &it->second;
  };
  if (const std::string* s = field("KS")) {
    const int32_t status = TextToIntLoose(*s);
    // -1 is the select's extra choice: it resets the use count and leaves the status as it was.
    if (status == -1) {
      key.KeyUseCount = 0;
    } else {
      // The clamp keeps out 0, the status of a free slot, so a posted number cannot free the
      // record behind the store's back.
      const auto wanted = uint8_t(std::clamp<int32_t>(status, kKeyNew, kKeyObsolete));
      // A limit of 0 means unlimited. With limit 10 and count 10 the key is used up, and a request
      // to enable it is ignored while the other statuses are still accepted.
      const bool used_up = key.KeyUseLimit != 0 && key.KeyUseCount >= key.KeyUseLimit;
      if (!(wanted == kKeyEnabled && used_up)) key.KeyStatus = wanted;
    }
  }
  if (const std::string* s = field("KL")) key.Label = s->substr(0, kKeyTextMax);
  bool remark = false;
  if (const std::string* s = field("KC")) {
    // The input holds the code as displayed, so it is turned back into the stored form before it
    // is cleaned and compared. An empty result keeps the old code.
    const std::string code = CleanKeyCode(folder.ParseDisplayCode(*s));
    if (!code.empty() && !KeyTextEqual(code, key.Code)) {
      key.Code = code;
      remark = true;
    }
  }
  // Write-only: an empty input keeps the PIN.
  if (const std::string* s = field("KP"); s != nullptr && !s->empty())
    key.KeyPIN = s->substr(0, kKeyTextMax);
  if (const std::string* s = field("KB")) key.GMTBirthTime = LocalRead(*s);
  if (const std::string* s = field("KD")) {
    key.GMTDeadTime = LocalRead(*s);
    // An end before the start is raised to the start; 0 stays 0, for no end. KB has to be read
    // before KD for this comparison to use the new start.
    if (key.GMTDeadTime != 0 && key.GMTDeadTime < key.GMTBirthTime) key.GMTDeadTime = key.GMTBirthTime;
  }
  // Negative input becomes 0, which means no limit.
  if (const std::string* s = field("KU")) key.KeyUseLimit = uint32_t(std::max(0, TextToIntLoose(*s)));
  if (const std::string* s = field("KK")) {
    const auto kind = uint8_t(std::clamp<int32_t>(TextToIntLoose(*s), 0, 4));
    if (kind != key.KeyKind) remark = true;
    key.KeyKind = kind;
  }
  if (const std::string* s = field("KG")) key.Groups = AttribSetFromString(*s, true);
  uint8_t roles = 0;
  // The position in this array is the role's bit, and WriteKeyPage lists its checkboxes in the
  // same order. KRD and KRA together give 1 + 8 = 9.
  const char* names[] = {"KRD", "KRK", "KRC", "KRA", "KRZ"};
  for (int i = 0; i < 5; ++i)
    if (field(names[i]) != nullptr) roles = uint8_t(roles | (1u << i));
  // A suppression key has no other role.
  key.KeyApplic = (roles & kKeyRoleSuppress) != 0 ? uint8_t(kKeyRoleSuppress) : roles;
  if (remark) box.MarkDuplicates();
}

}  // namespace

// Posted commands; answers true when the answer is written (a download or a
// redirect).
bool TNodEKeyFolder::ApplyPost(THTMLBuffer& page) {
  // Nothing below runs for a plain link, so following or reloading one changes no key.
  if (page.Method != kHttpPost) return false;
  const int32_t id = page.GetQueryParamInt("ID");
  // Null when the post names no existing key; each command that needs a key tests it.
  TEKeyRecord* key = box_->GetKey(id);
  const uint8_t cmd = page.PostValid ? page.LastCommand() : uint8_t{0};
  // The upload first: its body is the file.
  if (page.Arg == kSecManagement && cmd == 0 && KeyManager(page)) {
    std::string name;
    // Taken out before the token is checked, because the upload form sends its token in the same
    // multipart body as the file.
    std::unique_ptr<TBuffer> file = page.ExtractUpload(name);
    // A file above 4 MiB (4194304 bytes) is ignored without a message, and the management page is
    // drawn again.
    if (file != nullptr && page_access::IsGenuinePost(page) && file->Count() <= kImportMax) {
      // The text after the last dot: "keys.2024.csv" gives "csv". A name without a dot gives an
      // empty text, which selects the TAB form.
      std::string ext = name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.') + 1);
      TKeyImportOptions options;
      options.Semicolon = KeyTextEqual(ext, "csv");
      // AllowClear keeps its default of true, so a "[CLEAR]" line in an uploaded file empties the
      // store before the lines after it are read.
      ImportKeyList(*box_, file->View(), options);
    }
    return false;
  }
  // Every command and key link below depends on this check; a new one should be added after it.
  if (!ManagerPost(page, *this)) return false;
  const auto fields = Fields(page);
  const bool pins = fields.count("WithPins") != 0;
  // A post to sections 11 to 14 is decided by its address. The switch then gets 0, so a command
  // number arriving in the same post is not run as well.
  const bool key_link = page.Arg >= kSecToggle && page.Arg <= kSecRemoveGroup;
  switch (key_link ? 0 : cmd) {
    case kCmdExportTxt:
    case kCmdExportCsv:
    case kCmdExportZoneTxt:
    case kCmdExportZoneCsv:
      Download(page, *this, cmd == kCmdExportCsv || cmd == kCmdExportZoneCsv,
               cmd == kCmdExportZoneTxt || cmd == kCmdExportZoneCsv, pins);
      return true;
    case kCmdApplyKind:
      if (const auto it = fields.find("DefKind"); it != fields.end())
        box_->SetDefaultKind(uint8_t(std::clamp<int32_t>(TextToIntLoose(it->second), 1, 4)));
      // Applied even when the post has no "DefKind"; the store's current default is then used.
      box_->ApplyDefaultKind();
      return false;
    case kCmdPurge:
      box_->PurgeObsolete();
      return false;
    case kCmdClear:
      box_->Clear();
      return false;
    case kCmdLeaveZone:
      // The key moves one level up, to the zone that contains the present one. Without a parent,
      // or when the parent is not a zone, the cast gives null and the key ends in zone 0, which is
      // no zone.
      if (key != nullptr) {
        const TNodAttribZone* zone = ZoneOfKey(key->PresenceZone);
        const TNodAttribZone* above = zone != nullptr ? NodCast<TNodAttribZone>(zone->Parent()) : nullptr;
        SetPresence(*key, above != nullptr ? uint32_t(above->NodId()) : 0, 0, kPresenceCancelled);
        key->PresenceExpiry = 0;
      }
      return false;
    case kCmdRecord:
      if (key != nullptr) ApplyKeyFields(*this, *box_, *key, fields);
      return false;
    case kCmdPreferences: {
      // Through the properties: their clamps and their re-marking apply.
      auto value = [&fields](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
      };
      SetChildText(kKeyFolderPropKeySize, value("KSZ"));
      // Written at each post, since an absent checkbox means "off". The four numbers below are
      // different: the page shows them in decimal mode alone, so an absent one keeps its value.
      SetChildBoolean(kKeyFolderPropCodeAsDec, fields.count("DEC") != 0);
      const std::pair<int32_t, const char*> split[] = {{kKeyFolderPropSiteFChar, "SF"},
                                                       {kKeyFolderPropSiteLen, "SL"},
                                                       {kKeyFolderPropCodeFChar, "CF"},
                                                       {kKeyFolderPropCodeLen, "CL"}};
      for (const auto& [index, name] : split)
        if (fields.count(name) != 0) SetChildText(index, value(name));
      return false;
    }
    case kCmdNewKey:
      // Null when the store has no room; the normal page is then drawn again instead of the
      // redirect.
      if (TEKeyRecord* fresh = box_->FindOrAddKey("?", kKeyKindUndefined)) {
        fresh->KeyStatus = kKeyNew;
        fresh->Label = Lang(kTextKeyTab) + " " + std::to_string(fresh->Slot);
        page.Clear();
        // The redirect turns the post into a plain page, so a reload does not create another key.
        // "Refr=1" tells that page to reload the tree frame.
        page.WriteRedirect(this, kSecKey, "ID=" + std::to_string(fresh->Slot) + "&Refr=1");
        return true;
      }
      return false;
    default:
      break;
  }
  // A group added to or removed from the key: the group's number in the
  // query (or posted with the key page's form), 0 to 999.
  if ((page.Arg == kSecAddGroup || page.Arg == kSecRemoveGroup) && key != nullptr) {
    // The query comes first for a reason: the remove buttons share their form with the "GROUPID"
    // select, so removing group 3 posts 3 in the address and, say, 5 from the select. The add
    // button's address has no group, so there the select is used.
    std::string group = page.GetQueryParamStr("GROUPID");
    if (group.empty()) {
      if (const auto it = fields.find("GROUPID"); it != fields.end()) group = it->second;
    }
    // Anything but digits becomes -1, which the range test below refuses; the answer is still the
    // redirect to the key.
    const int32_t number = IsDigitText(group) ? TextToIntLoose(group) : -1;
    if (number >= 0 && number < kAttribMemberCount)
      AttribSetInclude(key->Groups, number, page.Arg == kSecAddGroup);
    page.Clear();
    page.WriteRedirect(this, kSecKey, "ID=" + std::to_string(id) + "&Refr=1");
    return true;
  }
  if (page.Arg == kSecToggle && key != nullptr) {
    // New and disabled keys become enabled, enabled ones disabled. An obsolete key is left as it
    // is.
    if (key->KeyStatus == kKeyNew || key->KeyStatus == kKeyDisabled) {
      key->KeyStatus = kKeyEnabled;
    } else if (key->KeyStatus == kKeyEnabled) {
      key->KeyStatus = kKeyDisabled;
    }
  }
  // The record must not be used through "key" after this; the branch below works from the query
  // alone and leaves the function.
  if (page.Arg == kSecDelete && key != nullptr) box_->DeleteKey(id);
  // Also taken when the key was not found, so a second click on a deleted key still leads back to
  // a list.
  if (page.Arg == kSecToggle || page.Arg == kSecDelete) {
    page.Clear();
    // Back to the resource page whose list the change came from (a key
    // reader's), when the user may see it; else to the enabled keys.
    const int32_t back_id = page.GetQueryParamInt("Back");
    // "Back" and "BackArg" are put in the address by WriteList when another page shows the list.
    // The number comes from the browser, so the node is looked up under the served root and then
    // checked against the user's rights.
    TNod* back =
        back_id > 0 && page.ServedRoot != nullptr ? page.ServedRoot->FindByID(back_id) : nullptr;
    if (back != nullptr && page_access::MayView(page, *back)) {
      page.WriteRedirect(back, page.GetQueryParamInt("BackArg"), {});
    } else {
      page.WriteRedirect(this, kSecEnabled, "Refr=1");
    }
    return true;
  }
  return false;
}

void TNodEKeyFolder::WriteTabs(THTMLBuffer& page, int32_t section, int32_t id) {
  page.WriteMarkup("<div class=\"ekey-tabs\">");
  // Writes one tab, bold when it is the current section. "extra" is the query part, which the key
  // tab needs to keep its "ID".
  auto tab = [&](int32_t arg, std::string caption, const std::string& extra) {
    const bool active = arg == section;
    page.WriteMarkup(std::string(active ? "<b>" : "") + "<a href=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(this, arg, extra)) + "\">");
    page.WriteText(caption);
    page.WriteMarkup(std::string("</a>") + (active ? "</b>" : "") + " | ");
  };
  auto counted = [](uint32_t text, int32_t n) { return Lang(text) + " (" + std::to_string(n) + ")"; };
  tab(kSecEnabled, counted(kTextKeysActivated, box_->CountEnabled()), {});
  tab(kSecDisabled, counted(kTextKeysDisactivated, box_->CountDisabled()), {});
  tab(kSecNew, counted(kTextNewKeys, box_->CountNew()), {});
  tab(kSecObsolete, counted(kTextOldKeys, box_->CountObsolete()), {});
  tab(kSecInZone, counted(kTextKeysInZone, CountInZone()), {});
  // This tab and the next two depend on the state: duplicates exist, the user is a key manager, or
  // a key page is open.
  if (box_->DuplicatesPresent()) tab(kSecDuplicates, Lang(kTextDuplicateKeys), {});
  if (KeyManager(page)) tab(kSecManagement, Lang(kTextKeyManagement), {});
  if (section == kSecKey) tab(kSecKey, Lang(kTextKeyTab), "ID=" + std::to_string(id));
  page.WriteMarkup("</div>");
}

// Draws the keys of one status as a table. The keys are first gathered in slot order and filtered,
// then sorted, then written. With "back" set the list is embedded in that node's page: views
// return there, while key links and changes still go to this folder.
void TNodEKeyFolder::WriteList(THTMLBuffer& page, int32_t section, const TNod* back,
                               int32_t back_arg) {
  const bool manager = KeyManager(page);
  const bool level3 = page.UserLevel >= 3;
  // The list's own page (the folder's section, or the reader's), for the
  // search and the sorting, which are views (plain links).
  const TNod* view = back != nullptr ? back : this;
  const int32_t view_arg = back != nullptr ? back_arg : section;
  const std::string find = page.GetQueryParamStr("Find").substr(0, kKeyTextMax);
  const int32_t sort = page.GetQueryParamInt("Sort");
  // Builds the address of the same list with another order. "Find" is left out when empty, which
  // the search script relies on, as it appends its own.
  auto view_url = [&](int32_t sort_by, std::string_view text) {
    std::string query = "Sort=" + std::to_string(sort_by);
    if (!text.empty()) query += "&Find=" + QueryEncodeValue(text);
    return page.NodURL(view, view_arg, query);
  };
  // The search box: the code, legend and kind columns.
  const std::string hint =
      Lang(kTextKeyListCode) + ", " + Lang(kTextKeyListLabel) + ", " + Lang(kTextKeyKindCaption);
  // Escaped for two layers: the address for the script's quoted string here, then the whole script
  // for the HTML attribute below. The closing "return false" keeps Enter from submitting a form
  // around the list.
  const std::string go =
      "location.href='" + JSQuoteEscape(view_url(sort, {})) +
      "'+'&Find='+encodeURIComponent(document.getElementById('EKeyFind').value);return false;";
  page.WriteMarkup(
      "<div class=\"ekey-search\"><input type=\"text\" id=\"EKeyFind\" size=\"24\" value=\"" +
      HtmlAttrEscapeRaw(find) + "\" placeholder=\"" + HtmlAttrEscapeRaw(hint) +
      "\" onkeydown=\"if(event.keyCode==13){" + HtmlAttrEscapeRaw(go) +
      "}\"> <input type=\"button\" value=\"" + HtmlAttrEscapeRaw(Lang(kTextSearch)) +
      "\" onclick=\"" + HtmlAttrEscapeRaw(go) + "\"></div>");
  // A column header: a link sorting by it, the other way when it already
  // sorts the list.
  auto header = [&](int32_t column, const std::string& caption) {
    // A click on the column already sorted upwards asks for the opposite: at Sort=2 the code
    // column links to -2, and at -2 back to 2. The search text is kept.
    page.WriteMarkup("<th><a href=\"" +
                     HtmlAttrEscapeRaw(view_url(sort == column ? -column : column, find)) + "\">");
    page.WriteText(caption);
    page.WriteMarkup(std::string("</a>") +
                     (std::abs(sort) == column ? (sort > 0 ? " &#9650;" : " &#9660;") : "") +
                     "</th>");
  };
  page.WriteMarkup("<table class=\"ekey-list\" border=\"1\"><tr>");
  header(kColSlot, Lang(kTextKeyIdCaption));
  header(kColCode, Lang(kTextKeyListCode));
  header(kColLabel, Lang(kTextKeyListLabel));
  header(kColKind, Lang(kTextKeyKindCaption));
  // The list of the keys in a zone names where each one is.
  header(kColZone, Lang(section == kSecInZone ? kTextPresenceInZone : kTextLastZone));
  // The cells further down follow the same conditions: five columns for everyone, two more for
  // managers, and two for the buttons from level 3.
  if (manager) {
    header(kColLastUse, Lang(kTextValidationDate));
    header(kColUses, Lang(kTextValidationCount));
  }
  if (level3) page.WriteMarkup("<th></th><th></th>");
  page.WriteMarkup("</tr>");
  // Pointers into the store, not copies: no key may be added or deleted while the table is being
  // written.
  std::vector<const TEKeyRecord*> rows;
  for (int32_t slot = 1; slot <= box_->HighWater(); ++slot) {
    const TEKeyRecord* key = box_->GetKey(slot);
    if (key == nullptr) continue;
    const TNodAttribZone* zone = ZoneOfKey(key->PresenceZone);
    bool shown = false;
    switch (section) {
      case kSecDisabled: shown = key->KeyStatus == kKeyDisabled; break;
      case kSecNew: shown = key->KeyStatus == kKeyNew; break;
      case kSecObsolete: shown = key->KeyStatus == kKeyObsolete; break;
      case kSecInZone: shown = key->KeyStatus == kKeyEnabled && zone != nullptr; break;
      case kSecDuplicates: shown = key->KeyStatus == kKeyEnabled && key->Duplicate; break;
      // The enabled keys are the fallback for a section without a case of its own.
      default: shown = key->KeyStatus == kKeyEnabled; break;
    }
    if (!shown) continue;
    // The searched text is the first argument. A key stays when its code, label or kind name
    // contains it; the code is compared in its displayed form, as the user sees it.
    if (!find.empty() && !StrContainsText(find, DisplayCode(key->Code, false)) &&
        !StrContainsText(find, key->Label) && !StrContainsText(find, KeyKindName(key->KeyKind)))
      continue;
    rows.push_back(key);
  }
  // The rows are already in slot order, so column 1 needs no sort; its descending form comes from
  // the reversal below.
  if (sort != 0 && std::abs(sort) != kColSlot) {
    auto zone_caption = [this](const TEKeyRecord* key) {
      const TNodAttribZone* zone = ZoneOfKey(key->PresenceZone);
      return zone != nullptr ? zone->GetCaption() : std::string();
    };
    auto less = [&](const TEKeyRecord* a, const TEKeyRecord* b) {
      switch (std::abs(sort)) {
        case kColCode:
          // Compares what the store treats as significant in each code, given whether the key is
          // of the Wiegand kind, so the order can differ from that of the full codes shown.
          return CompareTextLocale(box_->SignificantCode(a->Code, a->KeyKind == kKeyKindWiegand),
                                   box_->SignificantCode(b->Code, b->KeyKind == kKeyKindWiegand)) ==
                 kCompareSmaller;
        case kColLabel:
          return CompareTextLocale(a->Label, b->Label) == kCompareSmaller;
        case kColZone:
          return CompareTextLocale(zone_caption(a), zone_caption(b)) == kCompareSmaller;
        case kColLastUse:
          return a->LastUse < b->LastUse;
        case kColUses:
          return a->KeyUseCount < b->KeyUseCount;
        case kColKind:
          return CompareTextLocale(KeyKindName(a->KeyKind), KeyKindName(b->KeyKind)) ==
                 kCompareSmaller;
        default:
          return a->Slot < b->Slot;
      }
    };
    // Stable, so keys that compare equal stay in slot order.
    std::stable_sort(rows.begin(), rows.end(), less);
  }
  // Reverses the finished order, ties included: two equal labels in slots 3 and 9 read 3, 9
  // upwards and 9, 3 downwards.
  if (sort < 0) std::reverse(rows.begin(), rows.end());
  for (const TEKeyRecord* key : rows) {
    const int32_t slot = int32_t(key->Slot);
    const TNodAttribZone* zone = ZoneOfKey(key->PresenceZone);
    const std::string id = "ID=" + std::to_string(slot);
    page.WriteMarkup("<tr><td><a href=\"" + HtmlAttrEscapeRaw(page.NodURL(this, kSecKey, id)) +
                     "\">");
    page.WriteText(SlotText(slot));
    page.WriteMarkup("</a></td><td>");
    // The code passes through DisplayCode, so it follows the folder's display settings and can
    // differ from the stored text.
    page.WriteText("[" + DisplayCode(key->Code, true) + "]");
    page.WriteMarkup("</td><td>");
    page.WriteText(key->Label);
    page.WriteMarkup("</td><td>");
    page.WriteText(KeyKindName(key->KeyKind));
    page.WriteMarkup("</td><td>");
    if (zone != nullptr) page.WriteText(zone->GetCaption());
    page.WriteMarkup("</td>");
    if (manager) {
      page.WriteMarkup("<td>");
      page.WriteText(LocalText(key->LastUse));
      page.WriteMarkup("</td><td>");
      page.WriteText(std::to_string(key->KeyUseCount));
      page.WriteMarkup("</td>");
    }
    if (level3) {
      // Toggling and deleting are posts with the session's token: a form of
      // their own on the folder's page; inside another page's form (a key
      // reader's, which carries the token) a button posting that form here.
      const std::string query = back != nullptr ? id + "&Back=" + std::to_string(back->NodId()) +
                                                      "&BackArg=" + std::to_string(back_arg)
                                                : id;
      for (const auto& [arg, caption] : {std::pair{kSecToggle, kTextToggle},
                                         std::pair{kSecDelete, kTextKeyDelete}}) {
        page.WriteMarkup("<td>");
        // An obsolete key cannot be toggled, but its empty cell is still written, which keeps the
        // delete button in its own column.
        if (arg == kSecDelete || key->KeyStatus != kKeyObsolete) {
          const std::string action = HtmlAttrEscapeRaw(page.NodURL(this, arg, query));
          const std::string label = HtmlAttrEscapeRaw(Lang(caption));
          // HTML forms cannot be nested, so inside an open form the button redirects that form's
          // post with "formaction" instead of opening another.
          if (page.FormOpen) {
            page.WriteMarkup("<input type=\"submit\" name=\"Go\" value=\"" + label +
                             "\" formmethod=\"post\" formaction=\"" + action + "\">");
          } else {
            page.WriteMarkup("<form method=\"post\" style=\"margin:0\" action=\"" + action + "\">");
            page.WriteSessionTokenInput();
            page.WriteMarkup("<input type=\"submit\" name=\"Go\" value=\"" + label + "\"></form>");
          }
        }
        page.WriteMarkup("</td>");
      }
    }
    page.WriteMarkup("</tr>");
  }
  page.WriteMarkup("</table>");
}

// Draws one form whose input names are those ApplyKeyFields reads. Users below the manager level
// get the same fields read-only and no submit buttons; ApplyPost checks the level again, so the
// attributes here are a matter of display.
void TNodEKeyFolder::WriteKeyPage(THTMLBuffer& page, TEKeyRecord& key) {
  const bool manager = KeyManager(page);
  const std::string ro = manager ? "" : " readonly";
  page.WriteMarkup("<form method=\"post\" class=\"ekey-key\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(this, kSecKey, "ID=" + std::to_string(key.Slot))) +
                   "\">");
  page.WriteSessionTokenInput();
  // Enter in a field records the key: the form's first button, out of
  // sight (the group buttons below post elsewhere).
  if (manager) {
    page.WriteMarkup("<input type=\"submit\" name=\"" + THTMLBuffer::ButtonKey(kCmdRecord) +
                     "\" value=\"1\" tabindex=\"-1\" aria-hidden=\"true\" "
                     "style=\"position:absolute;left:-9999px\">");
  }
  page.WriteMarkup("<table>");
  // Leaves the second cell open: the caller writes its content and then closes the cell and the
  // row itself.
  auto row = [&page](uint32_t label) {
    page.WriteMarkup("<tr><td>");
    page.WriteText(Lang(label));
    page.WriteMarkup("</td><td>");
  };
  auto input = [&page, &ro](const char* name, const std::string& value, const char* type) {
    page.WriteMarkup(std::string("<input type=\"") + type + "\" name=\"" + name + "\" value=\"" +
                     HtmlAttrEscapeRaw(value) + "\"" + ro + ">");
  };
  page.WriteMarkup("<tr><td>ID: </td><td>");
  page.WriteText(SlotText(key.Slot));
  page.WriteMarkup("</td></tr>");
  row(kTextKeyStatusCaption);
  page.WriteMarkup("<select name=\"KS\">");
  // The values are the stored statuses themselves. -1 matches none of them, so the reset choice is
  // not preselected.
  for (const auto& [value, caption] : {std::pair{2, kTextKeysActivated}, std::pair{3, kTextKeysDisactivated},
                                       std::pair{1, kTextNewKeys}, std::pair{4, kTextOldKeys},
                                       std::pair{-1, kTextKeyInit}}) {
    page.WriteMarkup("<option value=\"" + std::to_string(value) + "\"" +
                     (value == key.KeyStatus ? " selected" : "") + ">");
    page.WriteText(Lang(caption));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select></td></tr>");
  // The row is missing when the key is in no known zone, and the button to leave the zone with it.
  if (const TNodAttribZone* zone = ZoneOfKey(key.PresenceZone)) {
    row(kTextLastZone);
    page.WriteText(zone->GetCaption() + " ");
    if (manager) page.WriteMarkup(Button(kCmdLeaveZone, kTextLeaveZone));
    page.WriteMarkup("</td></tr>");
  }
  row(kTextKeyListLabel);
  input("KL", key.Label, "text");
  page.WriteMarkup("</td></tr>");
  row(kTextKeyListCode);
  // Shown in the form that ParseDisplayCode reads back in ApplyKeyFields; the two calls must stay
  // a pair.
  input("KC", DisplayCode(key.Code, false), "text");
  page.WriteMarkup("</td></tr>");
  // Write-only: the PIN itself never goes back to the browser.
  row(kTextKeyPin);
  page.WriteMarkup(std::string("<input type=\"password\" name=\"KP\" value=\"\" autocomplete=\"new-password\"") + ro + "> ");
  page.WriteText(Lang(kTextKeyPinKept));
  page.WriteMarkup("</td></tr>");
  row(kTextKeyKindCaption);
  page.WriteMarkup("<select name=\"KK\">");
  for (int kind = 0; kind <= 4; ++kind) {
    page.WriteMarkup("<option value=\"" + std::to_string(kind) + "\"" +
                     (kind == key.KeyKind ? " selected" : "") + ">");
    page.WriteText(KeyKindName(uint8_t(kind)));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select></td></tr>");
  row(kTextKeyRoles);
  const std::pair<const char*, uint32_t> roles[] = {{"KRD", kTextRoleDup}, {"KRK", kTextRoleSup},
                                                    {"KRC", kTextRoleOut}, {"KRA", kTextRolePass},
                                                    {"KRZ", kTextRoleZone}};
  // Row i of the array is bit i of the roles: the fourth, KRA, is 1 << 3 = 8. The order must stay
  // the one used in ApplyKeyFields.
  for (int i = 0; i < 5; ++i) {
    page.WriteMarkup(std::string("<label><input type=\"checkbox\" name=\"") + roles[i].first +
                     "\" value=\"1\"" + (key.Has(uint8_t(1u << i)) ? " checked" : "") +
                     (manager ? "" : " disabled") + ">");
    page.WriteText(Lang(roles[i].second));
    page.WriteMarkup("</label> ");
  }
  page.WriteMarkup("</td></tr>");
  row(kTextBirth);
  input("KB", LocalText(key.GMTBirthTime), "text");
  page.WriteMarkup("</td></tr>");
  row(kTextDead);
  input("KD", LocalText(key.GMTDeadTime), "text");
  page.WriteMarkup("</td></tr>");
  row(kTextUseLimit);
  // No limit shows as an empty input rather than as 0.
  input("KU", key.KeyUseLimit == 0 ? std::string() : std::to_string(key.KeyUseLimit), "text");
  page.WriteMarkup("</td></tr>");
  row(kTextUseCount);
  // Plain text, not an input: the count is reset through the status select's -1 choice.
  page.WriteText(std::to_string(key.KeyUseCount));
  page.WriteMarkup("</td></tr>");
  row(kTextKeyGroups);
  // false writes the ranges with ";", and ApplyKeyFields reads them with true, which is that same
  // form despite the opposite flag.
  input("KG", AttribSetText(key.Groups, kAttribMemberCount, false), "text");
  // The key's groups one by one, each removed by a button, and a group to
  // add: posts of this form to the folder's sections 14 and 13.
  if (TNodAttribFolderGroup* groups = TNodAttribFolderGroup::Instance()) {
    const std::string slot = "ID=" + std::to_string(key.Slot);
    page.WriteMarkup("<table class=\"ekey-groups\">");
    std::string options;
    // One pass does both jobs: groups the key has become rows at once, and the others are gathered
    // as options for the select written after the loop.
    for (int32_t m = 0; m < groups->MemberCount(); ++m) {
      const TNod* member = AttribMemberNode(groups, m);
      // A group number without a node is still listed, under its number, so a key's membership in
      // it can be seen and removed.
      const std::string caption = member != nullptr ? member->GetCaption() : std::to_string(m);
      if (!AttribSetHas(key.Groups, m)) {
        options += "<option value=\"" + std::to_string(m) + "\">" + HtmlAttrEscapeRaw(caption) +
                   "</option>";
        continue;
      }
      page.WriteMarkup("<tr><td>");
      page.WriteText(caption);
      page.WriteMarkup("</td><td>");
      if (manager) {
        // "formaction" sends the form to the removal section instead of its own address; the token
        // goes along because it is an input of the same form.
        page.WriteMarkup("<input type=\"submit\" name=\"Go\" value=\"" +
                         HtmlAttrEscapeRaw(Lang(kTextKeyDelete)) + "\" formaction=\"" +
                         HtmlAttrEscapeRaw(page.NodURL(this, kSecRemoveGroup,
                                                       slot + "&GROUPID=" + std::to_string(m))) +
                         "\">");
      }
      page.WriteMarkup("</td></tr>");
    }
    // Left out when the key already has every group, since the select would be empty.
    if (manager && !options.empty()) {
      page.WriteMarkup("<tr><td><select name=\"GROUPID\">" + options +
                       "</select></td><td><input type=\"submit\" name=\"Go\" value=\"" +
                       HtmlAttrEscapeRaw(Lang(kTextAddGroup)) + "\" formaction=\"" +
                       HtmlAttrEscapeRaw(page.NodURL(this, kSecAddGroup, slot)) + "\"></td></tr>");
    }
    page.WriteMarkup("</table>");
  }
  page.WriteMarkup("</td></tr></table>");
  // The same command as the hidden button at the top of the form, so a click and Enter do the same
  // thing.
  if (manager) page.WriteMarkup(Button(kCmdRecord, kTextKeyRecord));
  page.WriteMarkup("</form>");
}

// The slide frame: the keys by status as a tree whose items open in the
// main frame (above 500 keys a note instead, its slide closed), and the
// tree of the user groups, whose items open in the station's main frame.
void TNodEKeyFolder::WriteTree(THTMLBuffer& page, int32_t selected) {
  // Above the limit both slides start closed and the key tree is not built, which spares the page
  // one item per key.
  const bool many = box_->Count() > kKeyTreeViewLimit;
  page.WriteMarkup("<div class=\"ekey-tree\">");
  page.BeginSlidePanel(0, 0, 0);
  page.BeginSlideText(Lang(kTextListOfKeys), IconID(), true, 0, !many);
  if (many) {
    page.WriteText(Lang(kTextTreeOff) + " " + std::to_string(kKeyTreeViewLimit) +
                   Lang(kTextTreeOffBadges));
  } else {
    // Freed with the page.
    auto* tree = new THTMLTree(&page, this, nullptr, "EKeyTree", kMainFrame, false, false);
    const uint32_t icon = THTMLTree::IconOf(this);
    // Adds one branch for the keys that satisfy "wanted". The top item is created with the first
    // match, so a status without keys leaves no empty branch.
    auto branch = [&](uint32_t caption, auto&& wanted) {
      TTreeItem* top = nullptr;
      for (int32_t slot = 1; slot <= box_->HighWater(); ++slot) {
        const TEKeyRecord* key = box_->GetKey(slot);
        if (key == nullptr || !wanted(*key)) continue;
        if (top == nullptr)
          top = tree->AddItem(nullptr, Lang(caption), {}, icon, false, true, {}, 0);
        // A key without a label is listed by its code in brackets, so each item has some text to
        // click.
        tree->AddItem(top, key->Label.empty() ? "[" + key->Code + "]" : key->Label,
                      page.NodURL(this, kSecKey, "ID=" + std::to_string(slot)), icon,
                      slot == selected, false, "K" + std::to_string(slot), 0);
      }
    };
    const std::pair<uint8_t, uint32_t> branches[] = {{kKeyEnabled, kTextKeysActivated},
                                                     {kKeyDisabled, kTextKeysDisactivated},
                                                     {kKeyNew, kTextNewKeys},
                                                     {kKeyObsolete, kTextOldKeys}};
    for (const auto& entry : branches) {
      const uint8_t status = entry.first;
      branch(entry.second, [status](const TEKeyRecord& key) { return key.KeyStatus == status; });
    }
    // An enabled duplicate appears twice in the tree: under the enabled keys and again here.
    if (box_->DuplicatesPresent())
      branch(kTextDuplicateKeys,
             [](const TEKeyRecord& key) { return key.KeyStatus == kKeyEnabled && key.Duplicate; });
    // Called after the last AddItem, as the tree is written in one go.
    tree->Render();
  }
  page.EndSlide();
  TNodAttribFolderGroup* groups = TNodAttribFolderGroup::Instance();
  // Two levels of checks: the slide needs the right to see the groups' folder, and each member
  // below is checked by itself.
  if (groups != nullptr && page_access::MayView(page, *groups)) {
    page.BeginSlideText(Lang(kTextGroupsSlide), groups->IconID(), true, 0, !many);
    auto* tree = new THTMLTree(&page, groups, nullptr, "EKeyGroups", "WMain", false, false);
    TTreeItem* top = tree->AddItem(nullptr, groups->GetCaption(), page.NodURL(groups, 0, {}),
                                   THTMLTree::IconOf(groups), false, true, groups->FullPath(), 0);
    for (int32_t m = 0; m < groups->MemberCount(); ++m) {
      const TNod* member = AttribMemberNode(groups, m);
      // Unlike on the key page, a number without a node is skipped here, as there would be no page
      // to open.
      if (member == nullptr || !page_access::MayView(page, *member)) continue;
      tree->AddItem(top, member->GetCaption(), page.NodURL(member, 0, {}),
                    THTMLTree::IconOf(member), false, false, member->FullPath(), 0);
    }
    tree->Render();
    page.EndSlide();
  }
  page.EndSlidePanel();
  page.WriteMarkup("</div>");
}

// Section 0: the lists in the main frame, the trees in a 200-pixel frame
// on the right.
void TNodEKeyFolder::WriteFrames(THTMLBuffer& page) {
  // Written without BeginPage and EndPage: a frameset takes the place of the body, so the head and
  // the closing tag are put out by hand.
  page.Clear();
  page.WriteHeadInline(Lang(kTextKeysBox), kHeadKindFrameset);
  page.WriteHeadEnd();
  page.WriteMarkup("<frameset cols=\"*,200\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
  // The names are also used elsewhere: the key tree opens its items in the first frame, and the
  // script in HtmlPage reloads the second one by name.
  const std::pair<std::string_view, int32_t> frames[] = {{kMainFrame, kSecEnabled},
                                                         {kSlideFrame, kSecTree}};
  for (const auto& [name, section] : frames) {
    page.WriteMarkup("<frame name=\"" + std::string(name) + "\" id=\"" + std::string(name) +
                     "\" frameborder=\"0\" noresize marginheight=\"0\" marginwidth=\"0\" "
                     "scrolling=\"auto\" src=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(this, section, {})) + "\">");
  }
  page.WriteMarkup("</frameset></html>");
}

// One form holds the exports, purge, default kind, new key and preferences; the button pressed
// tells ApplyPost which command to run. Sharing the form lets the single "WithPins" box apply to
// all four export buttons.
void TNodEKeyFolder::WriteManagement(THTMLBuffer& page) {
  const std::string action = HtmlAttrEscapeRaw(page.NodURL(this, kSecManagement, {}));
  page.WriteMarkup("<form method=\"post\" class=\"ekey-manage\" action=\"" + action + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<p>");
  page.WriteText(Lang(kTextExportAll) + " (" + std::to_string(box_->Count()) + ") ");
  page.WriteMarkup(Button(kCmdExportTxt, kTextKeyExportTxt) + Button(kCmdExportCsv, kTextKeyExportCsv) +
                   "</p><p>");
  page.WriteText(Lang(kTextExportZone) + " (" + std::to_string(CountInZone()) + ") ");
  page.WriteMarkup(Button(kCmdExportZoneTxt, kTextKeyExportTxt) +
                   Button(kCmdExportZoneCsv, kTextKeyExportCsv) +
                   "</p><p><label><input type=\"checkbox\" name=\"WithPins\" value=\"1\">");
  page.WriteText(Lang(kTextWithPins));
  page.WriteMarkup("</label></p><p>");
  page.WriteText(Lang(kTextPurgeObsolete) + " (" + std::to_string(box_->CountObsolete()) + ") ");
  page.WriteMarkup(Button(kCmdPurge, kTextKeyDelete) + "</p><p>");
  page.WriteText(Lang(kTextDeleteAll) + " (" + std::to_string(box_->Count()) + ") ");
  page.WriteMarkup(Button(kCmdClear, kTextKeyDelete) + "</p><p>");
  page.WriteText(Lang(kTextApplyKind) + " ");
  page.WriteMarkup("<select name=\"DefKind\">");
  // Starts at 1, as ApplyPost clamps the default to 1 to 4: undefined is not offered as a default
  // kind.
  for (int kind = 1; kind <= 4; ++kind) {
    page.WriteMarkup("<option value=\"" + std::to_string(kind) + "\"" +
                     (kind == box_->DefaultKind() ? " selected" : "") + ">");
    page.WriteText(KeyKindName(uint8_t(kind)));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>" + Button(kCmdApplyKind, kTextApply) + "</p><p>" +
                   Button(kCmdNewKey, kTextNewKey) + "</p><fieldset class=\"ekey-prefs\"><p>");
  // Preferences: significant characters (4..12) and the decimal display.
  page.WriteText(Lang(kTextSignificant) + " ");
  page.WriteMarkup("<select name=\"KSZ\">");
  // The posted value is an index, the text the number of characters: 0 to 4 show as 4, 6, 8, 10
  // and 12. key_size_ holds the index.
  for (int size = 0; size <= 4; ++size) {
    page.WriteMarkup("<option value=\"" + std::to_string(size) + "\"" +
                     (size == key_size_ ? " selected" : "") + ">" + std::to_string(2 * size + 4) +
                     "</option>");
  }
  page.WriteMarkup("</select></p><p><label><input type=\"checkbox\" name=\"DEC\" value=\"1\"" +
                   std::string(code_as_dec_ ? " checked" : "") + ">");
  page.WriteText(Lang(kTextShowDecimal));
  page.WriteMarkup("</label></p>");
  // Follows the saved setting, not the box just above: after ticking it the user has to record
  // once before these inputs appear.
  if (code_as_dec_) {
    const std::tuple<const char*, uint32_t, int8_t> split[] = {
        {"SF", kTextSiteFirst, site_first_}, {"SL", kTextSiteLen, site_len_},
        {"CF", kTextBadgeFirst, code_first_}, {"CL", kTextBadgeLen, code_len_}};
    for (const auto& [name, caption, value] : split) {
      page.WriteMarkup("<p>");
      page.WriteText(Lang(caption) + " ");
      page.WriteMarkup(std::string("<input type=\"number\" min=\"0\" max=\"12\" name=\"") + name +
                       "\" value=\"" + std::to_string(value) + "\"></p>");
    }
  }
  page.WriteMarkup(Button(kCmdPreferences, kTextKeyRecord) + "</fieldset></form>");
  // The upload: a form of its own, its body is the file.
  page.WriteMarkup("<form method=\"post\" enctype=\"multipart/form-data\" class=\"ekey-import\" action=\"" +
                   action + "\">");
  page.WriteSessionTokenInput();
  page.WriteText(Lang(kTextImportFile) + " ");
  // The button is named "Up" and not through ButtonKey, so no command number is posted and
  // ApplyPost takes its upload branch.
  page.WriteMarkup("<input type=\"file\" name=\"File\"> <input type=\"submit\" name=\"Up\" value=\"" +
                   HtmlAttrEscapeRaw(Lang(kTextKeyImport)) + "\"></form>");
}

// The order matters: the right to view is checked first, then a post is applied, and the page is
// drawn last, so its counts and lists show the state after the change.
void TNodEKeyFolder::HtmlPage(THTMLBuffer& page) {
  // A user without the right gets an emptied page, and a post from that user is not applied.
  if (!page_access::MayView(page, *this)) {
    page.Clear();
    return;
  }
  // true means a download or a redirect is already in the page; writing more would spoil it.
  if (ApplyPost(page)) return;
  // A post to section 0 goes on instead and ends as the enabled list.
  if (page.Arg == kSecFrames && page.Method != kHttpPost) {
    WriteFrames(page);
    return;
  }
  int32_t section = page.Arg;
  const int32_t id = page.GetQueryParamInt("ID");
  // Looked up after ApplyPost, because the post may have emptied or purged the store.
  TEKeyRecord* key = box_->GetKey(id);
  // These three lines guarantee that the section has a page and that "key" is not null when
  // WriteKeyPage is reached. The action sections 11 to 14 opened by a plain link exceed kSecTree
  // and so become the enabled list.
  if (section == kSecKey && key == nullptr) section = kSecEnabled;
  if (section == kSecManagement && !KeyManager(page)) section = kSecEnabled;
  if (section < kSecEnabled || section > kSecTree || section == 8) section = kSecEnabled;
  page.Clear();
  page.PageNode = this;
  const std::string title = Lang(kTextKeysBox) + " (" + std::to_string(box_->Count()) + "/" +
                            std::to_string(box_->Capacity()) + ")";
  page.BeginPage(title, 18, false, 3);
  // The slide frame holds its trees alone.
  if (section == kSecTree) {
    // Leaves before the reload script below. The tree's own address carries "Refr=1", so with that
    // script the frame would reload itself without end.
    WriteTree(page, id);
    page.EndPage();
    return;
  }
  page.WriteMarkup("<h3 class=\"ekey-title\">");
  page.WriteText(title);
  page.WriteMarkup("</h3>");
  WriteTabs(page, section, id);
  // Keys changed by this post (or by the one that led here): the tree
  // beside shows them, the key of this page selected.
  if (page.Method == kHttpPost || page.GetQueryParamInt("Refr") == 1) {
    // The "ID" lets WriteTree mark the current key; without a key the tree is reloaded with
    // nothing selected.
    const std::string url =
        page.NodURL(this, kSecTree, (key != nullptr ? "ID=" + std::to_string(id) + "&" : "") + "Refr=1");
    // The test skips the reload when the page is open outside the frameset. "replace" adds no
    // entry to the browser's history, so Back still leads to the previous page.
    page.AddOnLoad("if(parent." + std::string(kSlideFrame) + ")parent." + std::string(kSlideFrame) +
                   ".location.replace('" + JSQuoteEscape(url) + "');");
  }
  if (section == kSecKey) {
    WriteKeyPage(page, *key);
  } else if (section == kSecManagement) {
    WriteManagement(page);
  } else {
    WriteList(page, section);
  }
  page.EndPage();
}
