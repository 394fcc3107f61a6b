// The page frame: the built-in files every page links, the feature bits that
// pull script files into a page, the title-bar actions, and THTMLControl, the
// base of the controls (grids, trees, graphs) that live in the page buffer
// for one page.
//
// The page operations themselves are THTMLBuffer's (html_buffer.h, section
// "page frame"); they are written in html_frame.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/obj_queue.h"
#include "web/toolkit/html_buffer.h"

class TNod;

// Built-in files of every page.
inline constexpr uint32_t kFileCommonScript = 30249;
inline constexpr uint32_t kFileCommonStyle = 40698;
inline constexpr uint32_t kFileSmallScreenHeader = 2064152;

// Feature bits (THTMLBuffer::Features, NeedScripts): each pulls one built-in
// script file into the page.
enum : uint32_t {
  kFeatureWjsLib = 1u << 0,
  kFeatureMenu = 1u << 1,
  kFeatureMenu2 = 1u << 2,
  kFeatureCalendar = 1u << 3,
  kFeaturePlanning = 1u << 4,
  kFeatureGui = 1u << 5,
  kFeatureTools = 1u << 6,
  kFeatureTree = 1u << 7,
  kFeatureDrag = 1u << 8,
  kFeatureFnctAff = 1u << 9,
  kFeatureTimeToSec = 1u << 10,
  kFeatureGraph = 1u << 11,
  kFeatureColorPicker = 1u << 12,
  kFeatureKeyboard = 1u << 13,
  kFeatureDrawGraph = 1u << 14,
  kFeatureShowImg = 1u << 15,
};

// Title-bar actions (bit n of THTMLBuffer::EnabledActions / TitleActions).
enum : int {
  kActionRefresh = 8,
  kActionCancel = 10,
  kActionEnable = 12,
  kActionAdd = 13,
  kActionDelete = 15,
  kActionPrint = 17,
  kActionBack = 19,
  kActionFirstPage = 20,
  kActionPrevPage = 21,
  kActionNextPage = 23,
  kActionLastPage = 24,
};
constexpr uint64_t ActionBit(int n) { return n >= 0 && n < 48 ? uint64_t(1) << n : 0; }

// Base of the page controls. A control is made for the page it is handed
// and links itself at the end of that page's Controls; the page frees it at
// EndPage, EndRaw or its own end. A control freed earlier by its maker
// unlinks itself. A control made without a page (nil) writes nothing and is
// freed by its owner.
class THTMLControl : public TObjQueue {
 public:
  THTMLControl(THTMLBuffer* page, TNod* node, void* context);
  ~THTMLControl() override;

  // Writes the control into its page.
  virtual void Render() {}

  THTMLBuffer* Buffer() const { return buffer_; }
  TNod* Node() const { return node_; }
  void* Context() const { return context_; }
  // "HC" + the node's identity as 8 hex digits + "_" + the control's number
  // on the page; 15 characters at most.
  const std::string& ControlId() const { return control_id_; }

 private:
  friend class THTMLBuffer;
  THTMLBuffer* buffer_ = nullptr;
  TNod* node_ = nullptr;
  void* context_ = nullptr;
  std::string control_id_;
};

// The page frame asks the active skin for its values 4 (page background
// colour) and 24 (title-bar picture URL) through the GUI's look (TGuiLook);
// without one (or for an empty answer) the skin defaults are used.
std::string FrameSkinValue(int n);
// The auto-refresh meta line of the page node with Arg and the query.
std::string RefreshMetaText(const THTMLBuffer& page);

// "?_=" + program version + "_" + build date in kernel seconds: appended to
// the common script and style sheet so browsers reload them per version.
std::string FrameBuildQuery();
