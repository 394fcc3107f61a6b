// TNodScreen: a screen that Dolmec panels can show, and TDolmecTerminal,
// what a screen may ask of the panel showing it.
//
// A screen draws and answers keys for every panel that shows it; what one
// panel is doing on it (its page, cursor, entered code) lives in that
// panel's context, which the screen makes in Enter and gets back in every
// later call. The screen keeps no per-panel state of its own.
//
// Panels attach to a screen as their home (Attach/Detach). ShowOnTerminals
// switches every panel attached to the screen or to one of its ancestor
// screens to it; a screen going away detaches its panels first, so no panel
// keeps a pointer to a freed screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodScreen;

// A screen's per-panel record; each screen class derives its own.
class TDolmecScreenContext {
 public:
  virtual ~TDolmecScreenContext() = default;
};

class TDolmecTerminal {
 public:
  virtual ~TDolmecTerminal() = default;
  // Bytes to the panel (sent when the link takes them).
  virtual void SendText(std::string_view text) = 0;
  // A redraw of the current screen, partial or whole, once output is gone.
  virtual void Redraw(bool partial) = 0;
  // Leaves the current screen for its nearest ancestor screen (or home).
  virtual void Back() = 0;
  // Shows the screen (nothing when it refuses the panel).
  virtual void ShowScreen(TNodScreen* screen) = 0;
  // Leaves the screen when it is the current one.
  virtual void LeaveScreen(TNodScreen* screen) = 0;
  // The home screen went away: forget it.
  virtual void HomeGone(TNodScreen* screen) = 0;
  // The access code typed on this panel: it unlocks this panel only, and
  // outlives the screen's context (leaving and showing the home screen
  // again keeps it).
  virtual std::string& AccessCode() = 0;
};

// Property numbers of a screen.
enum : int32_t {
  kScreenPropShow = 1,
  kScreenPropTitle = 2,
};

inline constexpr size_t kScreenTitleMax = 19;

class TNodScreen : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodScreen)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  std::string GetCaption() const override;
  // The screen's own page (dolmec_screen_page.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  // ---- the panel operations (the base refuses every panel) ----------------
  // Accepts the panel and makes its context; false: the panel cannot show it.
  virtual bool Enter(TDolmecTerminal& term, std::unique_ptr<TDolmecScreenContext>& context);
  // Appends the bytes that redraw the panel (the whole screen unless partial).
  virtual void Render(TDolmecTerminal& term, TDolmecScreenContext& context, std::string& out,
                      bool partial);
  virtual void KeyPressed(TDolmecTerminal& term, TDolmecScreenContext& context, uint8_t key,
                          bool lowercase);
  // Every idle tick of the panel.
  virtual void Cycle(TDolmecTerminal& term, TDolmecScreenContext& context);
  virtual void Leave(TDolmecTerminal& term, TDolmecScreenContext& context);

  // ---- panels ---------------------------------------------------------------
  void Attach(TDolmecTerminal* term);
  void Detach(TDolmecTerminal* term);
  const std::vector<TDolmecTerminal*>& Terminals() const { return terminals_; }
  // Every panel of this screen and of its ancestor screens shows it.
  void ShowOnTerminals();
  // Every panel of this screen and of its ancestor screens leaves it.
  void DetachTerminals();
  // The nearest ancestor screen; nil at the top.
  TNodScreen* ParentScreen() const;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string_view title);
  // Set by the panel's site: the screen wants the beeper.
  bool BeepFlag() const { return beep_; }
  void SetBeepFlag(bool on) { beep_ = on; }

 protected:
  TNodScreen() = default;
  ~TNodScreen() override;

 private:
  static const TPropTable<TNodScreen>& Props();

  std::string title_;
  bool beep_ = false;
  std::vector<TDolmecTerminal*> terminals_;
};
