/*
 * Keeps the table of skin properties and serves their values to the pages. Creating a skin node
 * declares one property for each table row and gives it its default. The free functions read the
 * same table by property number and reach the skin in use through one process-wide pointer.
 * SelectActiveSkin sets that pointer when a skin starts, and the chosen skin clears it when it
 * stops or is released, so readers must cope with nil. Colours are checked at the moment they are
 * read.
 */
#include "web/gui/skins.h"

#include <array>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "web/gui/gui_node.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kClassIdSkin = 81;
constexpr uint8_t kFlagsSkinProperty = kNodDefaultFlags;

struct TSkinProp {
  int32_t n;
  std::string_view name;
  int kind;  // 1 picture, 2 colour, 3 number
  uint32_t picture;
  std::string_view colour;
};

// The first column is the property number, not the position: 30 is left out, so the last of the 30
// rows has number 31. Numbers must stay in step with the constants in the header. Kind 1 uses the
// picture column and kind 2 the colour column; kind 3 uses neither. "Title" has file 0 because its
// built-in picture depends on the language.
constexpr std::array<TSkinProp, 30> kSkinProps = {{
    {1, "Title", 1, 0, ""},
    {2, "TitleBG", 2, 0, "#336dc1"},
    {3, "Welcome", 1, 8758, ""},
    {4, "BGColor", 2, 0, "#FFFFFF"},
    {5, "BGChoice", 1, 2064697, ""},
    {6, "ChoiceBV", 1, 2066090, ""},
    {7, "ChoiceBH", 1, 2065963, ""},
    {8, "MenuBack", 1, 2060196, ""},
    // Darker than the first default (#4176B2, 3.1:1 on the bar): 4.5:1 at least.
    {9, "MenuTColor", 2, 0, "#1F4E85"},
    {10, "MenuTColorOver", 2, 0, "#FFFFFF"},
    {11, "MenuSL", 1, 2057436, ""},
    {12, "MenuSR", 1, 2059263, ""},
    {13, "MenuSM", 1, 2058369, ""},
    {14, "MenuSColor", 2, 0, "#FFFFFF"},
    {15, "SubMenuBack (osbolete)", 1, 2061090, ""},
    // The entries' row: #C0CBD6 on #346EC2 read at 3.1:1; these at 5:1
    // (the selected and pointed entry, white, at 6.5:1).
    {16, "SubMenuBackColor", 2, 0, "#2A5DAA"},
    {17, "SubMenuBorderColor", 2, 0, "#749ADC"},
    {18, "SubMenuSeparatorColor", 2, 0, "#F5F5F5"},
    {19, "SubMenuColor", 2, 0, "#DCE4EE"},
    {20, "SubMenusColor", 2, 0, "#FFFFFF"},
    {21, "SubTitle", 1, 2060196, ""},
    {22, "TreeBack", 1, 2061152, ""},
    {23, "RessTitle", 1, 2062002, ""},
    {24, "ActBar", 1, 2063240, ""},
    {25, "ActBarSep", 1, 2063304, ""},
    {26, "VGris", 1, 2064152, ""},
    {27, "GrisBack", 2, 0, "#C0C0C0"},
    {28, "SlideGroup", 1, 2066217, ""},
    {29, "SlideBack", 1, 2064697, ""},
    {31, "RightPanelWidth", 3, 0, ""},
}};

// Searches by number, since number and row index part after 29. A number without a row, such as 0
// or 30, gives nil.
const TSkinProp* PropOf(int32_t n) {
  for (const TSkinProp& p : kSkinProps)
    if (p.n == n) return &p;
  return nullptr;
}

// A borrowed pointer to a node of the tree. TNodGUISkin::Action has to clear it on stop and
// release, or it would dangle once the node is gone.
TNodGUISkin* g_active_skin = nullptr;

// A language without a case of its own gets the default picture.
uint32_t TitlePictureOfLanguage() {
  switch (CurrentLanguage()) {
    case kLangEnglish: return 2113896;
    case kLangGerman: return 2135914;
    case kLangItalian: return 2157373;
    case kLangSpanish: return 2181169;
    default: return 2091730;
  }
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodVarSkinImg, TNodPropVirtualBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodGUISkin, TNodVarBoolean)

// ---- TNodVarSkinImg -----------------------------------------------------------

void TNodVarSkinImg::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }

void TNodVarSkinImg::Action(int action) {
  TNodPropVirtualBLOB::Action(action);
  if (action == kActRelease) loaded_.reset();
}

bool TNodVarSkinImg::GetValue(TVODRecord& rec) {
  // A default is never written to the structure file: while saving, the
  // value is the loaded picture or nothing.
  const bool saving = Root() != nullptr && Root()->Saving();
  if (loaded_ || saving) {
    // loaded_ can be nil here only while saving, and the value then holds no picture.
    MakeValueBLOB(rec, loaded_.get());
    return true;
  }
  // The default is put together in the shared scratch buffer and not in loaded_, so that reading a
  // value never makes the default look like a loaded picture.
  if (!ResetScratchBuffer()) return false;
  TBuffer* scratch = ScratchBuffer();
  if (default_file_ != 0) EmbeddedFileAppend(default_file_, *scratch);
  scratch->Seek(0);
  MakeValueBLOB(rec, scratch);
  return true;
}

// Keeps its own copy of the bytes. A record of another type, a nil blob or an empty one removes
// the loaded picture, which brings the default back and counts as success.
bool TNodVarSkinImg::SetValue(const TVODRecord& rec) {
  const TBuffer* in = rec.ValueType == kVtBLOB ? rec.Blob : nullptr;
  if (in != nullptr && in->Count() > 0) {
    if (!loaded_) loaded_ = std::make_unique<TBuffer>(in->Count(), 512);
    // Needed when a picture is already loaded, as the new bytes would otherwise be added behind
    // the old ones.
    loaded_->Clear();
    if (!loaded_->AppendBytes(in->Data(), in->Count())) return false;
  } else {
    loaded_.reset();
  }
  NotifyChange();
  return true;
}

void TNodVarSkinImg::HtmlPage(THTMLBuffer& page) {
  BeginRawFileAnswer(page, kWebContentOctetStream);
  if (loaded_) {
    page.AppendBytes(loaded_->Data(), loaded_->Count());
  } else if (default_file_ != 0) {
    EmbeddedFileAppend(default_file_, page);
  }
  // Must come after the bytes are on the page, because the type is read from them. A loaded
  // picture and a default file are thus treated alike.
  const uint8_t code = SniffContentCode(&page);
  page.ContentCode = code != kWebContentNone ? code : uint8_t(kWebContentOctetStream);
  page.SetExpires28Days();
  page.LastModified = ChangeStamp();
}

// ---- TNodGUISkin ----------------------------------------------------------------

void TNodGUISkin::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, kClassIdSkin); }

void TNodGUISkin::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      for (const TSkinProp& p : kSkinProps) {
        if (p.kind == 1) {
          TNod* pic = DeclareProperty(p.n, TNodVarSkinImg::StaticClass(), kFlagsSkinProperty, 0);
          if (auto* img = NodCast<TNodVarSkinImg>(pic)) img->SetDefaultFile(p.picture);
        } else if (p.kind == 2) {
          TNod* c = DeclareProperty(p.n, TNodPropStr15::StaticClass(), kFlagsSkinProperty, 0);
          if (c != nullptr) c->SetText(p.colour);
        } else {
          // Kind 3 has a single row, the right panel's width, so its default is a constant and not
          // a table column.
          TNod* w = DeclareProperty(p.n, TNodPropShort::StaticClass(), kFlagsSkinProperty, 0);
          if (w != nullptr) w->SetShort(kDefaultRightPanelWidth);
        }
      }
      break;
    case kActStart:
      // The search covers the whole folder, so the skin chosen may be another one than the skin
      // that is starting.
      SelectActiveSkin();
      break;
    case kActStop:
    case kActRelease:
      // A skin that is not in use must leave the pointer alone when it stops. No successor is
      // chosen here; until SelectActiveSkin runs again, pages get the values for no skin.
      if (g_active_skin == this) g_active_skin = nullptr;
      break;
    default:
      break;
  }
}

TNodName TNodGUISkin::PropertyName(int32_t index) const {
  if (const TSkinProp* p = PropOf(index)) return TNodName(p->name);
  return TNodVarBoolean::PropertyName(index);
}

// ---- skin services ----------------------------------------------------------------

TNodGUISkin* ActiveSkin() { return g_active_skin; }

// Keeps a skin already chosen. Otherwise the first skin whose boolean is on wins; when all are
// off, the first skin of the folder is taken, and without a skin the pointer stays nil.
void SelectActiveSkin() {
  if (g_active_skin != nullptr) return;
  TNodGUI* gui = GUINode();
  TNod* folder = gui != nullptr ? gui->PropertyNode(kGUIPropSkins) : nullptr;
  if (folder == nullptr) return;
  TNod* first = folder->FirstChildOfClass(TNodGUISkin::StaticClass());
  for (TNod* s = first; s != nullptr; s = s->NextSiblingOfClass(TNodGUISkin::StaticClass())) {
    if (s->AsBoolean()) {
      g_active_skin = static_cast<TNodGUISkin*>(s);
      return;
    }
  }
  g_active_skin = static_cast<TNodGUISkin*>(first);
}

// This function and the next three read the table and not the active skin, so they answer even
// when no skin is chosen.
int SkinPropertyKind(int32_t n) {
  const TSkinProp* p = PropOf(n);
  return p != nullptr ? p->kind : 0;
}

std::string_view SkinPropertyName(int32_t n) {
  const TSkinProp* p = PropOf(n);
  return p != nullptr ? p->name : std::string_view();
}

std::string_view SkinDefaultColor(int32_t n) {
  const TSkinProp* p = PropOf(n);
  return p != nullptr ? p->colour : std::string_view();
}

uint32_t SkinDefaultPicture(int32_t n) {
  const TSkinProp* p = PropOf(n);
  return p != nullptr ? p->picture : 0;
}

bool IsCssColor(std::string_view text) {
  if (text.empty()) return false;
  if (text[0] == '#') {
    // The sizes include the "#": "#abc" has 4 characters and "#336dc1" has 7, while "#12345" with
    // 6 is refused.
    if (text.size() != 4 && text.size() != 7) return false;
    for (size_t i = 1; i < text.size(); ++i)
      if (!IsHex(text[i])) return false;
    return true;
  }
  if (text.size() > 31) return false;
  // Only the form is checked, not whether the colour name exists. Spaces, quotes, brackets and
  // semicolons are what must not get through.
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

std::string SkinValueText(int32_t n) {
  TNodGUISkin* skin = g_active_skin;
  const TSkinProp* p = PropOf(n);
  if (skin == nullptr || p == nullptr) return {};
  TNod* prop = skin->PropertyNode(n);
  if (prop == nullptr) return {};
  if (p->kind == 1) {
    std::string path = prop->WebPath();
    if (auto* img = NodCast<TNodVarSkinImg>(prop); img && img->Loaded())
      path += "-" + CardinalToText(img->Loaded()->Count());
    return path;
  }
  if (p->kind == 2) {
    const std::string text = prop->AsText();
    // The check is made here because the property can hold other texts: a stored "#12345G" is
    // answered as the default colour.
    return IsCssColor(text) ? text : std::string(p->colour);
  }
  return IntToText(prop->AsShort());
}

int32_t SkinRightPanelWidth() {
  TNodGUISkin* skin = g_active_skin;
  TNod* prop = skin != nullptr ? skin->PropertyNode(kSkinRightPanelWidth) : nullptr;
  if (prop == nullptr) return kDefaultRightPanelWidth;
  // A width that would break the frameset's column list is not taken.
  const int32_t w = prop->AsShort();
  // Zero is accepted as a width; a negative one gives 250.
  return w >= 0 ? w : kDefaultRightPanelWidth;
}

std::string SkinTitlePictureURL() {
  TNodGUISkin* skin = g_active_skin;
  auto* img = skin != nullptr ? NodCast<TNodVarSkinImg>(skin->PropertyNode(kSkinTitle)) : nullptr;
  if (img != nullptr && img->Loaded() != nullptr) return SkinValueText(kSkinTitle);
  return LibFileURL(TitlePictureOfLanguage());
}

void WriteTitleFrameBody(THTMLBuffer& page) {
  // The caller must have left the body tag open inside its style attribute. This text continues
  // that style and then closes both the attribute and the tag.
  page.WriteMarkup("background-image:url('" + HtmlAttrEscapeRaw(LibFileURL(kFileTitleBack)) +
                   "'); background-repeat: repeat;\">");
  page.WriteMarkup("<img src=\"" +
                   HtmlAttrEscapeRaw(AddSessionPrefix(page, SkinTitlePictureURL())) + "\" />");
}

void RegisterSkinClasses() {
  // The picture class is described with class id 0 and made by its skin's create action, so only
  // the skin class is entered here.
  RegisterNodClass(TNodGUISkin::StaticClass());
}
