// TNodWebActeur: the base of the synoptic actors, web widgets placed at a
// pixel position on a synoptic page (the actor's parent).
//
// The base holds what every kind shares (legend, hint, visibility and
// enabling, position and size, style, legend position, the alarm, fault and
// synchro flags) and writes the actor into the three layers of its page
// (view 0, layout 1, design 2) and into the page's refresh answer, whose
// onLoad lines act on the displayed page. A kind adds its properties and
// overrides the virtual operations below (content, refresh lines, posted
// values, clicks, rows of its property page).
//
// Element ids: every element of an actor has the id and name "C_" + 4 digits
// of the element kind + 4 digits of the actor index (actor_ids.h); the page
// decodes posted keys and its "ITEM" parameter back into both numbers.
//
// Writes. The page checks the request (session token, user level) before it
// hands a posted value or a click to an actor; an actor that writes a node of
// the tree asks the page toolkit's check for that node (page_access::MaySet).
//
// Every writer appends to the answer it is handed, and reads the request
// (user level, session token) from it; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"

// The style attribute of an actor's element (leading blank), empty when the
// style gives no declaration.
inline std::string ActorStyleAttr(const THTMLBuffer& page, const TWebStyleRec& style,
                                  bool frame_back) {
  const std::string css = page.StyleToCSS(style, frame_back);
  return css.empty() ? std::string() : " style=\"" + css + "\"";
}

class TNodWebActeur : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodWebActeur)

 public:
  // Boolean, class id 525, "Component", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // Identity when not empty, else the node's name; 63 characters.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return PropertyNode(1); }
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The actor's property page.
  void HtmlPage(THTMLBuffer& page) override;

  // ---- what a kind overrides ----
  // Every writer below is handed the answer it writes into (and the request
  // it answers: user, level, session); an actor keeps no page, so a value
  // that changes outside a request has nowhere to be drawn.
  virtual int32_t BackgroundColor(const TWebStyleRec& style) { return style.FrameColor; }
  virtual bool DefaultState(int i) { return states_[i & 3]; }
  // 0 automatic, 1 minimum, 2 fixed.
  virtual uint8_t SizeMode() { return (hidden_ & 1) != 0 ? 0 : 2; }
  virtual void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
    (void)page, (void)style;
  }
  virtual void EditOverlay(THTMLBuffer& page);
  virtual void EditRows(THTMLBuffer& page) { (void)page; }
  virtual void HandlePosted(THTMLBuffer& page) { (void)page; }
  virtual void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style);
  // A value posted to the view layer; the request says who posted it.
  virtual void ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) {
    (void)page, (void)kind, (void)text;
  }
  // A script (255) for the next view page; empty for none.
  virtual std::string Clicked(THTMLBuffer& page, uint16_t kind) {
    (void)page, (void)kind;
    return {};
  }
  virtual void ItemAnswer(THTMLBuffer& page) { (void)page; }

  // ---- the common work ----
  void RenderDiv(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& page_style);
  void RenderRefresh(THTMLBuffer& page, const TWebStyleRec& page_style);
  // The page's style merged with the actor's own; the state effect code.
  void EffectiveStyle(const TWebStyleRec& page_style, TWebStyleRec& out, uint8_t& flash);
  // 0 alarm, 1 fault, 2 synchro.
  bool StateFlag(int i);
  // The web style the Style alias names; nil when none.
  TNod* OwnStyle() const;
  std::string IdNameAttr(int kind) const;
  std::string ElementId(int kind) const;
  // The page's URL with argument 7 and "ITEM" naming the element; carries
  // the token of the request's session, without which the page ignores the
  // click.
  std::string ItemURL(const THTMLBuffer& page, int kind) const;
  void OpenItemLink(THTMLBuffer& page, int kind);
  void WriteButton(THTMLBuffer& page, int kind, bool enabled, const TWebStyleRec& style,
                   std::string_view icon, std::string_view text);
  void BeginParentScript(THTMLBuffer& page, int kind);
  void EndParentScript(THTMLBuffer& page);
  void CopyToParent(THTMLBuffer& page);

  // The actor's number on its page (set by the page before it renders).
  uint16_t Index() const { return index_; }
  void SetIndex(uint16_t index) { index_ = index; }
  uint8_t Hidden() const { return hidden_; }
  void ChangeHidden(uint8_t set, uint8_t clear) { hidden_ = uint8_t((hidden_ | set) & ~clear); }
  const std::string& Identity() const { return identity_; }
  const std::string& Hint() const { return hint_; }
  bool Enabled() const { return enabled_; }
  bool PopUpLink() const { return popup_link_; }
  int16_t Left() const { return left_; }
  int16_t Top() const { return top_; }
  int16_t Width() const { return width_; }
  int16_t Height() const { return height_; }
  uint8_t LibAlign() const { return uint8_t(lib_align_); }
  void SetSize(int16_t width, int16_t height);
  // The enclosing synoptic page (the parent); nil when none.
  TNod* Page() const { return Parent(); }

 protected:
  TNodWebActeur() = default;
  // Set by a kind before the base's create action.
  void SetHidden(uint8_t bits) { hidden_ = uint8_t(hidden_ | bits); }

 private:
  std::string identity_;
  std::string hint_;
  bool enabled_ = true;
  bool popup_link_ = false;
  int16_t left_ = 20;
  int16_t top_ = 20;
  int16_t width_ = 30;
  int16_t height_ = 30;
  int8_t lib_align_ = 0;
  bool states_[4] = {};
  uint16_t index_ = 0;
  uint8_t hidden_ = 0;

  static const TPropTable<TNodWebActeur>& Props();
  void DeclareBaseProperties();
  void WriteDivAttributes(THTMLBuffer& page, uint8_t mode, uint8_t flash,
                          const TWebStyleRec& style);
  void WriteDesignContent(THTMLBuffer& page, const TWebStyleRec& style);
};

// The variable a typed alias (a string or Boolean alias of an actor) stands
// for: the target of its link; nil when it has none.
TNod* AliasVariable(TNod* alias);

// The legend table around a kind's content (LibAlign 1..4; nothing else).
void WriteLegendOpen(THTMLBuffer& page, std::string_view caption, const TNodWebActeur& actor,
                     const TWebStyleRec& style);
void WriteLegendClose(THTMLBuffer& page, std::string_view caption, const TNodWebActeur& actor,
                      const TWebStyleRec& style);

// (n mod 10 + 1, n div 10).
void SplitElementKind(uint16_t n, int16_t& x, int16_t& y);

