// Skins: the pictures, colours and right-panel width that draw the frameset,
// the menu bar, title bars, tables and slides. The GUI node keeps them in its
// folder "Skins"; one of them is the active skin, and pages ask for its
// values by property number (1..29 and 31; 30 does not exist).
//
// Every skin value that reaches a page is checked for the place it goes to:
// a colour text is written only when it is a CSS colour ("#" + 3 or 6 hex
// digits, or a colour name of letters only), otherwise the skin's default
// colour is written; picture URLs are node paths or library URLs made here.
// A colour text that a user stored can therefore never close the style
// attribute or the url(...) it is written into.
//
// Main thread only; ActiveSkin is process-wide.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

class TBuffer;
class THTMLBuffer;

// Skin property numbers.
enum : int32_t {
  kSkinTitle = 1,
  kSkinTitleBG = 2,
  kSkinWelcome = 3,
  kSkinBGColor = 4,
  kSkinBGChoice = 5,
  kSkinChoiceBV = 6,
  kSkinChoiceBH = 7,
  kSkinMenuBack = 8,
  kSkinMenuTColor = 9,
  kSkinMenuTColorOver = 10,
  kSkinMenuSL = 11,
  kSkinMenuSR = 12,
  kSkinMenuSM = 13,
  kSkinMenuSColor = 14,
  kSkinSubMenuBackColor = 16,
  kSkinSubMenuBorderColor = 17,
  kSkinSubMenuSeparatorColor = 18,
  kSkinSubMenuColor = 19,
  kSkinSubMenusColor = 20,
  kSkinRightPanelWidth = 31,
};

inline constexpr int16_t kDefaultRightPanelWidth = 250;
// Repeated background of the title frame.
inline constexpr uint32_t kFileTitleBack = 2057251;

// A skin picture: a loaded picture, or else its built-in default file.
class TNodVarSkinImg : public TNodPropVirtualBLOB {
  BRIXY_NOD_CLASS(TNodVarSkinImg)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  void SetDefaultFile(uint32_t file_id) { default_file_ = file_id; }
  uint32_t DefaultFile() const { return default_file_; }
  // The loaded picture; nil when the default applies.
  const TBuffer* Loaded() const { return loaded_.get(); }

 protected:
  TNodVarSkinImg() = default;

 private:
  std::unique_ptr<TBuffer> loaded_;
  uint32_t default_file_ = 0;
};

// A skin; its boolean value says whether it may be the active skin.
class TNodGUISkin : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodGUISkin)

 public:
  // Value type Boolean, class id 81.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  int8_t ViewLevel() const override { return 0; }

 protected:
  TNodGUISkin() = default;
};

// The skin in use; nil when none.
TNodGUISkin* ActiveSkin();
// Chooses the active skin when none is (see skins.cpp).
void SelectActiveSkin();

// Kind of skin property n: 1 picture, 2 colour, 3 number, 0 none.
int SkinPropertyKind(int32_t n);
std::string_view SkinPropertyName(int32_t n);
// The default of a colour property ("#336dc1" ...), empty for others.
std::string_view SkinDefaultColor(int32_t n);
// The default file of a picture property (0 for "Title" and others).
uint32_t SkinDefaultPicture(int32_t n);

// Text of skin property n of the active skin: a picture's web path (with
// "-" + the loaded picture's length when one is loaded), a colour that is a
// valid CSS colour (else the property's default), a number as text; empty
// without active skin or property.
std::string SkinValueText(int32_t n);
// Property 31 of the active skin; 250 without it.
int32_t SkinRightPanelWidth();
// The active skin's "Title" picture when one is loaded, else the library URL
// of the built-in title picture of the current language.
std::string SkinTitlePictureURL();
// Appends the rest of the title frame's body tag and the title picture.
void WriteTitleFrameBody(THTMLBuffer& page);

// True for "#" + 3 or 6 hex digits, or 1..31 ASCII letters (a colour name).
bool IsCssColor(std::string_view text);

// Registers the classes; the toolkit reaches the skins through the GUI's
// look (RegisterGUIClasses).
void RegisterSkinClasses();
