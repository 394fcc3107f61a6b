// Node-bound actor controls: the answer a node gives a synoptic actor bound
// to it (TNod::ActorControl), picked by the actor's control kind, and the
// small positioned writers of the synoptic pages.
//
// The actor fills a call context (TActCallCtx) for each of its operations
// (phases) and hands it to the bound node; the default answer, installed
// with InstallDefaultActorControl, renders the control, applies a posted
// value or a click, and tells the actor's background colour and size mode,
// its parameters and their edit rows. What the control needs of the actor
// (legend, sizes, element ids, its synoptic page) comes through
// TActorControlHost, implemented by the actor layer.
//
// A control writes into the answer its call context carries (Page), which
// the actor sets in the phases that answer a page (render, refresh, posted
// values, clicks, edit rows); without it a control writes nothing, so a
// call made outside a request (a new control kind) writes nowhere. The
// positioned writers take the answer they write into. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/toolkit/html_buffer.h"

class TNod;

// Phases of a call.
enum : uint8_t {
  kActPhaseRender = 0,
  kActPhaseRefresh = 1,
  kActPhasePosted = 2,
  kActPhaseClick = 3,
  kActPhaseBackColor = 4,
  kActPhaseSizeMode = 5,
  kActPhaseCreate = 6,
  kActPhaseStart = 7,
  kActPhaseEditRows = 8,
  kActPhaseEditPosted = 9,
  // The actor asks its node to draw it reduced from now on (ActorState).
  kActPhaseReduce = 10,
};

// Control kinds.
enum : uint8_t {
  kCtlCheckBox = 0,
  kCtlIcon = 1,
  kCtlTextInput = 2,
  kCtlBar = 3,
  kCtlTank = 4,
  kCtlDigitalInput = 5,
  kCtlPushButton = 6,
  kCtlTextDisplay = 7,
  kCtlHyperText = 8,
  kCtlNameText = 9,
  kCtlNameTextInput = 10,
  kCtlNameDigitalInput = 11,
  kCtlInfoIcon = 12,
  kCtlResourceGraph = 13,
  kCtlKindCount = 14,
};

// Hidden-feature bits of the actor's edit page.
enum : uint32_t {
  kActFeatureSize = 1,
  kActFeatureLegendAlign = 4,
  kActFeatureGauge = 8,
};

// What a control needs of its actor.
class TActorControlHost {
 public:
  virtual ~TActorControlHost() = default;
  virtual TNod* ActorNode() const = 0;
  virtual int32_t Index() const = 0;
  // The legend template ("^1" takes the value).
  virtual std::string Identity() const = 0;
  virtual uint8_t LibAlign() const = 0;
  virtual bool ReturnAutoLine() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual std::string Hint() const = 0;
  // " id=\"…\" name=\"…\"" of the actor's element of that kind.
  virtual std::string IdNameAttr(int kind) const = 0;
  // The element id of that kind.
  virtual std::string ElementId(int kind) const = 0;
  // URL path of the actor's synoptic page with the argument.
  virtual std::string PageURLPath(int32_t arg) const = 0;
  virtual void WriteItemButton(int kind, bool enabled, const TWebStyleRec& style,
                               std::string_view icon, std::string_view text) = 0;
  virtual void EmitCopyToParent() = 0;
  // Opens a link that reports a click on the element; closed by EndLink.
  virtual void HtmlItemLink(int kind) = 0;
  // The control writes the "Modifiable" row itself.
  virtual void SetControlWritesModifiable(bool on) = 0;
  virtual void ChangeHiddenFeatures(uint32_t set, uint32_t clear) = 0;
};

// The call context between a node-bound actor and its bound node.
struct TActCallCtx {
  uint16_t Key = 0;                    // element concerned (3 in phases 0, 1, 5)
  TActorControlHost* Actor = nullptr;  // the actor
  bool Editable = false;               // edit flag: the control may change the bound node
  // Action flag: the actor takes clicks here (view mode, actor enabled).
  bool Action = false;
  TNod* Param = nullptr;               // parameter node; parameters are its children 1..6
  uint8_t Kind = 0;                    // control kind; outside 0..13 counts as 0
  TNod* Bound = nullptr;               // bound node; nothing is written without it
  bool ResMode = false;                // values from the resource's status text
  uint8_t Phase = 0;
  // The actor's state byte, kept by the actor between calls: a planning
  // draws its editor reduced in states 1 and 2, and a Reduce call answers 2.
  // Actors that keep no state leave it 0.
  uint8_t ActorState = 0;
  // Phases 0 and 1.
  uint8_t Mode = 0;  // 0 view, 1 layout, 2 design
  TWebStyleRec Style;
  bool Interactive = false;
  // Drawn without sorting links and header scripts (a copy for another
  // document, a layout view).
  bool NoScripts = false;
  // Phase 2: the posted text (255 characters).
  std::string Posted;
  // Phase 4: the background colour (-1 none); phase 5: the size mode.
  int32_t AnswerColor = -1;
  uint8_t AnswerSizeMode = 0;
  // The answer being written and its request (the user's level and rights);
  // nil outside a page's phases: the control then writes and permits
  // nothing.
  THTMLBuffer* Page = nullptr;
};

// The default answer of every node (TNod::ActorControl) and the date
// variables' control (TNodVarDate::ActorControl); InstallDefaultActorControl
// installs both.
void DefaultActorControl(TNod& node, TActCallCtx& ctx);
void InstallDefaultActorControl();
void DateActorControl(TNod& node, TActCallCtx& ctx);

// The "Representation" drop-down: allowed and recommended are bit sets of
// kinds.
void WriteKindSelect(THTMLBuffer& page, TNod* param, uint32_t allowed, uint32_t recommended,
                     bool with_graph);
// The caption of a control kind.
std::string_view ControlKindCaption(uint8_t kind);

// Legend table around a control.
void WriteControlLegendOpen(TActCallCtx& ctx, int kind, std::string_view value);
void WriteControlLegendClose(TActCallCtx& ctx, std::string_view value);
std::string ControlLegendText(const TActCallCtx& ctx, std::string_view value);
std::string ControlValueText(const TActCallCtx& ctx);
void SetControlText(TActCallCtx& ctx, std::string_view text);

// Bar and tank gauges.
void WriteGauge(THTMLBuffer& page, int32_t width, int32_t height, bool horizontal,
                bool out_of_range, int32_t alarm_colour, int32_t empty_colour, int32_t fill_colour,
                int32_t upper_pct, int32_t lower_pct, int32_t fill_pct, bool tank,
                int32_t frame_colour, int32_t border);
void WriteGaugeMark(THTMLBuffer& page, int32_t top, int32_t left, int32_t width, int32_t height);

// Positioned writers.
void WritePositionedFrame(THTMLBuffer& page, std::string_view url, int32_t z, int32_t top,
                          int32_t width, int32_t height, int32_t left);
void WritePositionedPicture(THTMLBuffer& page, std::string_view url, int32_t z, bool sized,
                            int32_t height, int32_t width, bool drop_target);
void WriteZoneImage(THTMLBuffer& page, int32_t index, int32_t width, int32_t height,
                    std::string_view target, std::string_view url);
// A placeholder box; the text is escaped.
void WriteDottedBox(THTMLBuffer& page, std::string_view text);
// Every "^" becomes a carriage return.
std::string CaretToCR(std::string_view text);
