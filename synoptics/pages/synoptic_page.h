// TNodSynoptique (528): a synoptic page, a background picture with actors
// (its children, synoptics/actors) placed on it, shown live in browsers.
//
// The page argument selects the answer (argument n of "<path>-n"):
//   0 the viewing page: background picture and an IFRAME with the view layer;
//   5 the view layer: the actors in view mode and the periodic refresh;
//   6 the refresh answer: the actors' refresh lines, then "parent.WVDOk();";
//   7 a click on the "ITEM" actor, answered as 5;
//  13 the "ITEM" actor writes the whole answer.
// The editor's arguments (1-4, 8-12) and its posted commands belong to the
// page editor (synoptics/editor), which registers a TSynopticPageEditor;
// without it they answer nothing.
//
// Requests that change something: values posted to the view layer reach
// the actors only through the dispatcher's token check (posted bodies
// without the session's token are dropped) and each actor checks the edit
// level of the node it writes; a click (argument 7) needs the session's
// token in its query; "KILL" frees nothing unless posted with the token by
// a user who reaches the node's edit level (KillQueryNod).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"

class TNodWebActeur;
class TNodScriptSyn;

// The page kind (THTMLBuffer::BeginPage) of the synoptic pages and of
// their folder's list.
inline constexpr int32_t kSynopticPageHeadKind = 3;

// Property numbers of a synoptic page.
enum : int32_t {
  kSynPropIdentity = 1,
  kSynPropWorkWidth = 2,
  kSynPropWorkHeight = 3,
  kSynPropPictURL = 4,
  kSynPropPictStretch = 5,
  kSynPropRefresh = 6,
  kSynPropStyle = 7,
  kSynPropGroup = 8,
  kSynPropScript = 9,
};

// Events of the page's script.
enum : uint8_t {
  kSynEventViewStart = 2,
  kSynEventViewLayer = 3,
  kSynEventRefresh = 4,
  kSynEventPosted = 5,
  kSynEventClick = 6,
};

class TNodSynoptique : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodSynoptique)

 public:
  // Boolean, class id 528, icon 155643, "Synoptic".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // Identity cut to 63; a plain variable's caption when empty.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return PropertyNode(kSynPropIdentity); }
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  // Level 3 or more; else the page's groups share a member with the user's
  // viewing groups.
  bool CanView(const THTMLBuffer& page) const;
  // The web style the Style alias names; nil when none.
  TNod* StyleNode() const;
  // The style record the actors start from.
  TWebStyleRec PageStyle() const;
  TNodScriptSyn* Script() const;

  const std::string& Identity() const { return identity_; }
  int16_t WorkWidth() const { return work_width_; }
  int16_t WorkHeight() const { return work_height_; }
  int16_t Refresh() const { return refresh_; }

  // Actors: 1, 2, ... in child order.
  void RenumberActors();
  TNodWebActeur* ActorByIndex(uint16_t index) const;
  // The actor "ITEM" names, with the element kind; nil when none.
  TNodWebActeur* ItemActor(const THTMLBuffer& page, uint16_t& kind) const;
  void WriteActors(THTMLBuffer& page, uint8_t mode);
  void WriteActorRefresh(THTMLBuffer& page);
  // The answer of the viewing page's argument 0 with no script argument
  // (the editor's main frame starts the same way).
  void WriteViewingStart(THTMLBuffer& page);
  const std::string& PictURL() const { return pict_url_; }
  bool PictStretch() const { return pict_stretch_; }

 protected:
  TNodSynoptique() = default;

 private:
  std::string identity_;
  int16_t work_width_ = 800;
  int16_t work_height_ = 500;
  std::string pict_url_;
  bool pict_stretch_ = false;
  int16_t refresh_ = 0;

  static const TPropTable<TNodSynoptique>& Props();
  // Runs event code of the page's script for the request (its session
  // functions work on that request's session); the result text (255).
  std::string RunEvent(THTMLBuffer& page, uint8_t code, TNodWebActeur* actor, std::string& text,
                       int16_t x, int16_t y);
  // Applies the posted body; true when a redirect page was written.
  bool ApplyPosted(THTMLBuffer& page, int32_t& arg);
  bool WriteScriptRedirect(THTMLBuffer& page, std::string result);
  // The argument text ("ArgScript") goes to the script's start event.
  void WriteViewingPage(THTMLBuffer& page, std::string arg_text);
  void WriteViewLayer(THTMLBuffer& page, std::string_view command_script);
  void WriteRefreshAnswer(THTMLBuffer& page);
};

// What the page editor does inside a request of the page. Every call
// checks itself that the request's user may edit the page.
class TSynopticPageEditor {
 public:
  virtual ~TSynopticPageEditor() = default;
  // Actions 9 to 12 on the actor "ITEM" names (before the actors are
  // renumbered and the body is read).
  virtual void ItemAction(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) = 0;
  // One posted command of an editor argument (field key code 7 with its
  // numbers a and b, or a button); may change the answer's argument.
  // Answers true when the answer was written (nothing more is done).
  virtual bool PostedCommand(TNodSynoptique& syn, THTMLBuffer& page, uint8_t code, uint16_t a,
                             uint16_t b, std::string_view value, int32_t& arg) = 0;
  // The answer of an editor argument (1-4, 8, 11, 12).
  virtual void WriteAnswer(TNodSynoptique& syn, THTMLBuffer& page, int32_t arg) = 0;
};
// Registered by the editor's subsystem; nil: no editor.
void SetSynopticPageEditor(TSynopticPageEditor* editor);

// Whether a click request carries the session's token (always true for a
// request bound to no session: its credentials come with it).
bool SynopticClickAllowed(const THTMLBuffer& page);
