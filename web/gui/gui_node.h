// The GUI node: the entry point of the browser interface. Its page is an
// HTML 4.01 frameset (frames WTitle, WLogo, WTopMenu, WMain, WChoice); each
// frame is the same node's page again with another numeric argument (its
// high byte picks the frame). The node also says which page answers the bare
// address "/" (GUIHomePath), owns the web menu folder and the skins folder,
// and gives the script texts that pages use to drive the frameset from
// inside a frame.
//
// One GUI node per station: the process node declares it as "GUI"; the first
// one made is the process-wide GUI node. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/variables.h"

class THTMLBuffer;

// Children of the GUI node.
enum : int32_t {
  kGUIPropMenu = 1,
  kGUIPropSkins = 2,
  kGUIPropPPC = 3,
};

// Frames by the high byte of the page argument.
enum : int32_t {
  kGUIArgFrameset = 0,
  kGUIArgLogo = 256,
  kGUIArgTitle = 512,
  kGUIArgTopMenu = 768,
  kGUIArgChoice = 1024,
  kGUIArgWelcome = 1280,
  kGUIArgNoMenuMain = 1536,
};

inline constexpr uint32_t kFileMakerLogo = 3691517;
inline constexpr uint32_t kFileOEMLogoBadge = 8464;
inline constexpr std::string_view kGUIVersionText = "v10.2.3";

class TNodGUI : public TNodVarString {
  BRIXY_NOD_CLASS(TNodGUI)

 public:
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

  TNod* MenuFolder() const { return menu_folder_; }

 protected:
  TNodGUI() = default;

 private:
  void WriteFrameset(THTMLBuffer& page);
  void WriteMinimalHead(THTMLBuffer& page);
  void WriteNoMenuMain(THTMLBuffer& page);

  TNod* menu_folder_ = nullptr;
};

// The process-wide GUI node; nil when there is none.
TNodGUI* GUINode();

// Web path of the home page (see gui_node.cpp); empty without GUI node.
std::string GUIHomePath();
// The logo panel.
void WriteLogoFrame(THTMLBuffer& page);
// One <frame> tag of the GUI node's page with that argument and the
// request's query.
void WriteGUIFrame(THTMLBuffer& page, std::string_view name, int32_t arg);

// Script texts, whole whatever their length (a cut script is broken
// JavaScript: a deep node's sub-window would not open). Texts given here are
// trusted markup: callers pass URLs and names they made and escaped for a
// script string.
std::string OpenSubWindowScript(std::string_view url, std::string_view frame, int16_t width,
                                int16_t height, bool flag1, bool flag2);
std::string CloseSubWindowScript();
std::string SlideAddGroupScript(std::string_view frame, std::string_view caption,
                                std::string_view text, std::string_view url,
                                std::string_view flag);
std::string SlideOpenScript(std::string_view frame, std::string_view caption,
                            std::string_view text);
// kind 1 WChoice data, 2 WMain data, 3 WTopMenu data; index 0..127.
std::string FrameDataRef(int kind, int index);
// The show/hide script of a parameter part shown in the parent's second
// iframe; sets ParamToggle.
void WriteParamShowHideScript(THTMLBuffer& page, std::string_view open_height,
                              std::string_view closed_height);

// Registers the GUI classes (GUI node, menu, skins) and installs the home
// page source of the toolkit.
void RegisterGUIClasses();
