// Screen views of a graphic terminal: the nodes below the terminal
// resource's SView folder that the terminal shows as pages of their own.
//
// TNodSView is the base (no class id): a caption ("Libelle", the node's name
// at creation), a type (0 folder, 1 six resources) and a kind that picks the
// pair of terminal pictures of its button. TNodSVFolder (145) groups views
// and may carry a picture of its own; TNodSV6Ress (144) shows up to six
// resources as buttons with their values: a digital set point is toggled,
// an analog one typed, any other resource opens its own page.
//
// A view draws itself on the terminal through TerminalPage, called by the
// display page with key 0 to draw, with a key for a press and with the text
// of an entry; it moves the instruction's operation on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminals/graphic/dolmec2_ress.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodAlias;
class TNodRess;
class TVUIDisplayAbstract;

inline constexpr int32_t kClassIdSV6Ress = 144;
inline constexpr int32_t kClassIdSVFolder = 145;
inline constexpr int kSVSlots = 6;

enum : int32_t {
  kSVPropCaption = 1,
  kSVPropType = 2,
  kSVPropImg = 3,  // folder
  kSVPropLink = 3,  // + slot (1..6)
  kSVPropKind = 9,
  kSVPropImgOff = 15,
  kSVPropImgOn = 21,
  kSVPropText = 27,
};

// The terminal pictures (normal, pressed) of a view kind 0..7.
int16_t SViewKindImage(uint8_t kind, bool pressed);
// The kind whose picture a path "/VIL" + built-in picture number names;
// 0 for any other path.
uint8_t SViewPictureKind(std::string_view path);
// The "/VIL" path of the picture of kind 1..7; empty for others.
std::string SViewKindPicturePath(uint8_t kind);

// What the display page hands a view.
struct TSViewCall {
  TNodRessDolmec2& Terminal;
  TVUIDisplayAbstract& Display;
  TD2Instruction& Instruction;
  uint8_t Key = 0;
  bool HasText = false;
  std::string Text;
  bool FromList = false;
};

class TNodSView : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodSView)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string GetCaption() const override { return caption_; }
  TNod* CaptionNode() const override { return PropertyNode(kSVPropCaption); }
  // The view's page: its title and caption, then the class's own sections
  // (sview_page.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  // Operations 0, 2, 3 and 6 clear the screen and draw the title bar, the
  // home button (when the menu is reachable) and the back button (when
  // opened from the list); other operations do nothing here.
  virtual void TerminalPage(TSViewCall& call);
  // The kind of slot n showing the resource; false when the view has none.
  virtual bool SlotKind(int slot, TNodRess& ress, uint8_t& kind) {
    (void)slot, (void)ress, (void)kind;
    return false;
  }
  virtual uint8_t Kind() { return 0; }
  virtual uint8_t Type() const { return 0; }
  int16_t ListImage() const { return Type() == 0 ? 144 : 145; }
  // The terminal this view belongs to; nil outside one.
  TNodRessDolmec2* Terminal() const;

 protected:
  TNodSView() = default;
  // The class's own sections of the web page.
  virtual void HtmlSections(THTMLBuffer& page, bool edit) { (void)page, (void)edit; }
  // Applies the posted fields that name properties of this view.
  void ApplyPosted(THTMLBuffer& page);

 private:
  std::string caption_;
  static const TPropTable<TNodSView>& Props();
};

class TNodSVFolder : public TNodSView {
  BRIXY_NOD_CLASS(TNodSVFolder)

 public:
  // Boolean, class id 145, "Dossier de Smartviews".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The kind of the picture when there is one, else 6.
  uint8_t Kind() override { return img_.empty() ? 6 : SViewPictureKind(img_); }
  const std::string& Img() const { return img_; }

 protected:
  TNodSVFolder() = default;
  void HtmlSections(THTMLBuffer& page, bool edit) override;

 private:
  std::string img_;
  static const TPropTable<TNodSVFolder>& Props();
};

class TNodSV6Ress : public TNodSView {
  BRIXY_NOD_CLASS(TNodSV6Ress)

 public:
  // Boolean, class id 144, "6 Ressources".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint8_t Kind() override { return 7; }
  uint8_t Type() const override { return 1; }

  // The base, then the six buttons; a press toggles, types or opens.
  void TerminalPage(TSViewCall& call) override;
  // Digital set point or basic digital resource: by its active character
  // the ImgOn or ImgOff picture, empty giving 1 (active) or 2; analog set
  // point: ImgOff, empty giving 3; any other resource: ImgOff, empty 5.
  bool SlotKind(int slot, TNodRess& ress, uint8_t& kind) override;

  // The resource slot n (1..6) shows; nil when its link leads to none.
  TNodRess* SlotRess(int slot);
  TNodAlias* SlotLink(int slot) const;
  // Who changes a set point from this view: the logged-in user's name, or
  // the terminal's caption and the view's in parentheses; 63 characters.
  std::string AuthorText(TNodRessDolmec2& terminal);

  struct TSlot {
    int8_t kind = 0;  // 0 image button, 1 text button
    std::string img_off;
    std::string img_on;
    std::string text;
  };
  const TSlot& Slot(int slot) const { return slots_[size_t(slot - 1)]; }

 protected:
  TNodSV6Ress() = default;
  void HtmlSections(THTMLBuffer& page, bool edit) override;

 private:
  void DrawSlots(TSViewCall& call);
  void Press(TSViewCall& call, int slot);
  void HtmlPreview(THTMLBuffer& page);

  std::array<TNodAlias*, kSVSlots> links_{};
  std::array<TSlot, kSVSlots> slots_;
  // The analog set point waiting for a typed value (its path).
  std::string waiting_;
  static const TPropTable<TNodSV6Ress>& Props();
  template <int N>
  friend struct TSViewSlotRows;
};
