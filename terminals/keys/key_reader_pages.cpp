// The reader's key lists (sections 39 to 44, level 3; tabs for the new keys
// and, while the store holds some, the duplicates): the store's lists as
// the key folder shows them, whose changes are the folder's posts.
// The new keys' list starts and stops the auto-learning of new keys (a
// 30-minute window) by an installer's tokened post.
//
// The parameters tab (section 13, level 3) is key_reader_settings_page.cpp.
//
// The reader's status-format tab (section 38, level 3; not for readers of
// the two-block format): the texts the reader's status takes for an allowed
// and a refused key, and the tags they may hold.
//
// The reader's fallback-key tab (section 45, level 3): the read and
// fallback-learning toggles while the module is online, and the module's
// fallback list with its codes as users see them, the store key each one
// matches and its transfer state. Deleting entries, one by one (ticked) or
// all, is a tokened post from the section's form, never a plain link.
// Showing another section of the reader ends a fallback-learning window.
#include <string>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader.h"
#include "terminals/keys/key_reader_site.h"
#include "terminals/keys/key_reader_texts.h"
#include "terminals/keys/key_texts.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecParameters = 13;
constexpr int32_t kSecFormat = 38;
constexpr int32_t kSecFallback = 45;
// The store's lists: enabled, disabled, new, obsolete, enabled duplicates,
// present in a zone (sections 39 to 44), and the folder's list of each.
constexpr int32_t kSecFirstList = 39;
constexpr int32_t kSecNewKeys = 41;
constexpr int32_t kSecDuplicateKeys = 43;
constexpr int32_t kSecLastList = 44;
constexpr int32_t kFolderListOf[] = {1, 2, 3, 4, 6, 5};
constexpr int32_t kFormatWidth = 100;
constexpr int kLevel = 3;
constexpr int32_t kButtonWidth = 320;
constexpr uint32_t kTextParametersTab = 99461;  // "Paramètres" / "Parameters"

// Form buttons (the toolkit's buttons stop at 40).
enum : uint8_t {
  kActAutoLearning = 14,
  kActReadFallback = 25,
  kActDeleteTicked = 26,
  kActDeleteAll = 27,
  kActLearnFallback = 28,
};

constexpr std::string_view kTickField = "FBSEL";

std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

std::string StateText(uint8_t state) {
  switch (state) {
    case kFallbackToAdd: return Text(kReaderTextFallbackToAdd);
    case kFallbackToDelete: return Text(kReaderTextFallbackToDelete);
    case kFallbackPresent: return Text(kReaderTextFallbackPresent);
    case kFallbackError: return Text(kReaderTextFallbackError);
    default: return "---";
  }
}

std::string StoreStatusText(uint8_t status) {
  switch (status) {
    case kKeyNew: return Text(kReaderTextKeyNew);
    case kKeyEnabled: return Text(kReaderTextKeyEnabled);
    case kKeyDisabled: return Text(kReaderTextKeyDisabled);
    case kKeyObsolete: return Text(kReaderTextKeyObsolete);
    default: return "---";
  }
}

}  // namespace

bool TNodRessEBKeyReader::SiteOnline() const {
  auto* site = NodCast<TNodRessKeyReaderSite>(Parent());
  return site != nullptr && site->Connected();
}

std::string TNodRessEBKeyReader::FallbackCodeText(const TFallbackEntry& entry) const {
  TReaderReport shown;
  ReaderKeyValue(entry.Code, uint8_t(encode_), kReaderFormatGeneric, shown);
  std::string code = shown.Value;
  TNodEKeyFolder* folder = CurrentKeyFolder();
  if (folder == nullptr) return code;
  if (format_ == kReaderFormatWiegand) code = folder->Box().SignificantCode(code, true);
  return folder->DisplayCode(code, true);
}

void TNodRessEBKeyReader::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  TNodEKeyFolder* folder = CurrentKeyFolder();
  if (folder == nullptr || page.UserLevel() < kLevel) return;
  constexpr int32_t kFolderHeight = 700;
  constexpr int32_t kFolderWidth = 1150;
  page.Html.AddTitleWindowButton(folder->IconID(), kTextKeysBox, kFolderHeight, kFolderWidth,
                                 "WEKeyBox", folder, 0);
}

bool TNodRessEBKeyReader::HasStatusFormat() const { return format_ != kReaderFormatISO2TwoBlocks; }

void TNodRessEBKeyReader::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() < kLevel) return;
  page.Html.WriteTabId(kTextParametersTab, this, kSecParameters, 0, {});
  if (HasStatusFormat()) page.Html.WriteTabId(kReaderTextFormatTab, this, kSecFormat, 0, {});
  page.Html.WriteTabId(kTextNewKeys, this, kSecNewKeys, 0, {});
  page.Html.WriteTabId(kReaderTextFallbackTab, this, kSecFallback, 0, {});
  TNodEKeyFolder* folder = CurrentKeyFolder();
  if (folder != nullptr && folder->Box().DuplicatesPresent()) {
    page.Html.WriteTabId(kTextDuplicateKeys, this, kSecDuplicateKeys, 0, {});
  }
}

void TNodRessEBKeyReader::HtmlStatusFormat(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  static constexpr std::pair<int32_t, uint32_t> kFormats[] = {{kReaderPropStrAck, kReaderTextFormatAck},
                                                              {kReaderPropStrNak, kReaderTextFormatNak}};
  for (const auto& [index, caption] : kFormats) {
    if (TNod* node = PropertyNode(index)) {
      html.BeginLabelRow(Text(caption), 0);
      html.WriteNodValue(node, page.Editable(), kFormatWidth);
      html.EndLabelRow();
    }
  }
  // The anti-passback flag means something only in the passing modes that
  // keep one.
  const bool apb = door_kind_ == 1 || door_kind_ == 2;
  auto tag = [&html](int n, uint32_t caption) { html.WriteTextRow("^" + IntToText(n), Text(caption)); };
  html.WriteCaptionRow(Text(kReaderTextKeyTags));
  tag(1, kReaderTextTagId);
  tag(2, kReaderTextTagLegend);
  if (apb) tag(3, kReaderTextTagAPB);
  tag(4, kReaderTextTagUses);
  tag(5, kReaderTextColCode);
  html.WriteCaptionRow(Text(kReaderTextReaderTags));
  tag(6, kReaderTextTagReads);
  tag(7, kReaderTextTagValidations);
}

void TNodRessEBKeyReader::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (page.Section() != kSecFallback) {
    fallback_learn_until_ = 0;
    if (page.Section() == kSecFormat && page.UserLevel() >= kLevel && HasStatusFormat()) HtmlStatusFormat(page);
    if (page.Section() == kSecParameters && page.UserLevel() >= kLevel) HtmlParameters(page);
    const int32_t section = page.Section();
    if (section == kSecNewKeys && page.UserLevel() >= kLevel && page.Editable()) {
      // Unknown keys read within the next 30 minutes become new keys.
      page.Html.PageNode = this;
      const bool running = AutoLearning();
      page.Html.BeginLabelRow({}, 0);
      // Highlighted while the window is open.
      if (running) {
        page.Html.WriteMarkup(
            "<div class=\"ekey-learning\" "
            "style=\"display:inline-block;background:#FFD24D;padding:4px\">");
      }
      page.Html.WriteSubmitButtonStr(
          kActAutoLearning, Text(running ? kReaderTextAutoLearnStop : kReaderTextAutoLearnStart),
          {}, kButtonWidth, 1);
      if (running) page.Html.WriteMarkup("</div>");
      page.Html.EndLabelRow();
    }
    if (section >= kSecFirstList && section <= kSecLastList && page.UserLevel() >= kLevel) {
      if (TNodEKeyFolder* folder = CurrentKeyFolder()) {
        page.Html.WriteMarkup("<tr><td colspan=\"2\">");
        folder->WriteList(page.Html, kFolderListOf[section - kSecFirstList], this, section);
        page.Html.WriteMarkup("</td></tr>");
      }
    }
    return;
  }
  if (page.UserLevel() < kLevel) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool online = SiteOnline();
  const bool edit = page.Editable() && online;
  if (!online) html.WriteItalicTextRow(Text(kReaderTextOffline), {});
  if (edit) {
    if (!FallbackLearning() && !fallback_.TransferNeeded()) {
      html.BeginLabelRow({}, 0);
      html.WriteSubmitButtonStr(kActReadFallback,
                                Text(fallback_.ReadRequested() ? kReaderTextReadStop : kReaderTextReadStart),
                                {}, kButtonWidth, 1);
      html.EndLabelRow();
    }
    html.BeginLabelRow({}, 0);
    html.WriteSubmitButtonStr(kActLearnFallback,
                              Text(FallbackLearning() ? kReaderTextLearnStop : kReaderTextLearnStart), {},
                              kButtonWidth, 1);
    html.EndLabelRow();
  }
  html.WriteMarkup("<tr><td colspan=\"2\">");
  static constexpr THTMLBuffer::TGridColumn kColumns[] = {
      {30, 1, 0},
      {40, 1, kTextKeyIdCaption},
      {220, 0, kReaderTextColCode},
      {220, 0, kReaderTextColLegend},
      {220, 0, kTextKeyStatusCaption},
  };
  html.BeginGridTable(kColumns, int(std::size(kColumns)), false, 0, 0, 0);
  TNodEKeyFolder* folder = CurrentKeyFolder();
  for (int i = 0; i < kFallbackCount; ++i) {
    const TFallbackEntry& e = fallback_.Entry(i);
    if (e.State < kFallbackToAdd) continue;
    html.BeginRow(0, 0);
    if (edit) {
      html.WriteMarkup("<td><input type=\"checkbox\" name=\"" + std::string(kTickField) + IntToText(i) +
                       "\" value=\"1\"></td>");
    } else {
      html.WriteEmptyCell();
    }
    html.WriteTextCell(IntToTextPadded(i, 2), true);
    const std::string code = FallbackCodeText(e);
    html.WriteTextCell("[" + code + "]", true);
    std::string legend = "---";
    if (folder != nullptr) {
      TReaderReport shown;
      ReaderKeyValue(e.Code, uint8_t(encode_), kReaderFormatGeneric, shown);
      const int32_t slot = folder->Box().FindKey(shown.Value, true, kKeyKindUndefined);
      if (const TEKeyRecord* key = slot > 0 ? folder->Box().GetKey(slot) : nullptr) {
        legend = key->Label + " (" + StoreStatusText(key->KeyStatus) + ")";
      }
    }
    html.WriteTextCell(legend, true);
    html.WriteTextCell(StateText(e.State), true);
    html.WriteMarkup("</tr>");
  }
  html.EndTable();
  html.WriteMarkup("</td></tr>");
  if (edit) {
    html.BeginLabelRow({}, 0);
    html.WriteSubmitButtonStr(kActDeleteTicked, Text(kReaderTextDeleteOne), {}, kButtonWidth, 1);
    html.EndLabelRow();
    html.BeginLabelRow({}, 0);
    html.WriteSubmitButtonStr(kActDeleteAll, Text(kReaderTextDeleteAll), Text(kReaderTextDeleteAllAsk),
                              kButtonWidth, 1);
    html.EndLabelRow();
  }
}

bool TNodRessEBKeyReader::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (argument == kSecNewKeys && code == kActAutoLearning) {
    if (!page.MayPostSetting(*this, kLevel))
      return TNodRess::HandleFormAction(page, argument, code);
    ToggleAutoLearning();
    page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument,
                            {});
    return true;
  }
  const bool ours = argument == kSecFallback && (code == kActLearnFallback || code == kActReadFallback ||
                                                  code == kActDeleteTicked || code == kActDeleteAll);
  if (!ours || !page.MayPostSetting(*this, kLevel) || !SiteOnline()) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  switch (code) {
    case kActLearnFallback: ToggleFallbackLearning(); break;
    case kActReadFallback: fallback_.ToggleRead(); break;
    case kActDeleteAll: fallback_.DeleteAll(); break;
    case kActDeleteTicked: {
      THTMLBuffer& html = page.Html;
      std::string name, value;
      html.Seek(0);
      while (html.NextPair(name, value)) {
        if (name.starts_with(kTickField) && value == "1") {
          const int index = TextToIntLoose(std::string_view(name).substr(kTickField.size()));
          if (index >= 0 && index < kFallbackCount && fallback_.Entry(index).State != kFallbackFree) {
            fallback_.Delete(index);
          }
        }
      }
      html.Seek(0);
      break;
    }
    default: break;
  }
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
