// The pages of the graphic terminal: each draws when its operation asks
// for drawing, or waits for the terminal's answer and then moves the
// instruction (page, operation, back page, back operation) on. The
// terminal resource calls the current page on every tick of its session.
//
// Operations: 0 first entry, 1/2/6 draw again, 4 idle waiting for a key,
// 5 waiting for an entered text, 9..11 session start and update (home),
// 13 the terminal's own menu. Zones: 1 home, 2 back, 3/4 scroll, 8 and up
// the page's own.
//
// Before every page's own handling the alarm overlay runs: a requested
// alarm (not during a text entry or the terminal's menu) draws the alarm
// screen; a key on it clears the alarm and the page draws itself again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/ress_terminal.h"
#include "terminals/graphic/dolmec2_ress.h"
#include "terminals/graphic/vui_display.h"

// What the terminal said since the last tick.
struct TD2Input {
  bool HasKey = false;
  uint8_t Key = 0;
  bool HasText = false;
  std::string Text;
  bool Activity = false;
  bool HasIdent = false;
  TVUIIdent Ident;
};

// What a list page shows: all, a set, a zone or an equipment member
// (written by the selection page and the login, read by the journal and the
// state list).
struct TD2Filter {
  std::string SetPath;
  uint8_t Equipment = 255;  // 255: none
  std::string ZonePath;
  void Clear() { *this = {}; }
};

class TD2Page {
 public:
  virtual ~TD2Page() = default;
  // The overlay, then the page's own handling.
  void Handle(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in);
  TD2Filter& Filter() { return filter_; }

 protected:
  virtual void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) = 0;
  static void GoTo(TD2Instruction& i, int16_t page, int16_t op, int16_t back_page,
                   int16_t back_op) {
    i = {page, op, back_page, back_op};
  }

 private:
  static void DrawAlarm(TVUIDisplaySender& d, TNodRessDolmec2& r);
  TD2Filter filter_;
};

// The caption of a filter: the equipment member, else the set, else the
// zone; 20 characters with "...". Empty for no filter.
std::string D2FilterCaption(const TD2Filter& filter);

// 54: the choice of a filter for the journal or the state list: all, a set,
// a zone or an equipment member.
class TD2PageSelection : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  struct TRow {
    std::string Path;
    int32_t Member = -1;
  };
  void DrawKinds(TVUIDisplaySender& d);
  void DrawList(TVUIDisplaySender& d, int16_t kind);
  int16_t list_kind_ = 0;  // 0 the kind menu, 14 sets, 15 zones, 17 equipment
  int32_t list_page_ = 1;
  std::array<TRow, 8> rows_;
};

// 51: session start (identification, application and image library) and
// the home screen.
class TD2PageHome : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  void Identified(TVUIDisplaySender& d, TNodRessDolmec2& r, const TVUIIdent& ident);
  bool StartScreenViewHome(TNodRessDolmec2& r);
  int32_t timer_ = 0;
};

// 52: login by code.
class TD2PageLogin : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;
};

// 53: the main menu.
class TD2PageMenu : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;
};

// 57: the resources that pass the user's groups, 8 rows a page.
class TD2PageStates : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  void Draw(TVUIDisplaySender& d, TNodRessDolmec2& r);
  int32_t list_page_ = 1;
  std::array<std::string, 8> rows_;
  TD2Instruction saved_;
  bool has_saved_ = false;
};

// 58: one resource, which draws its own panel through the resource layer's
// drawing contract (resources/ress_terminal.h).
class TD2PageRess : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  // Calls the panel until it waits for a key or a text.
  void RunPanel(TVUIDisplaySender& d, TNodRessDolmec2& r, TNodRess& ress);
  void DrawPlain(TVUIDisplaySender& d, TNodRess& ress);
  TTerminalStep step_;
};

class TNodSView;
class TNodJrnl;

// 55: the events of a day (newest first) or the ongoing events, 8 rows a
// page, moving from day to day, and one event's detail, from which its
// resource's own page opens.
class TD2PageJournal : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  struct TRow {
    int32_t Id = 0;
    std::string Path;  // the event's resource; empty for other nodes
  };
  void Select(TNodRessDolmec2& r, TNodJrnl& jrnl);
  void DrawList(TVUIDisplaySender& d, TNodRessDolmec2& r, bool after_detail);
  void DrawEvent(TVUIDisplaySender& d, TNodRessDolmec2& r);

  bool ongoing_ = false;
  bool from_event_ = false;
  int32_t day_ = 0;  // local seconds of the day's start
  int32_t list_page_ = 1;
  int32_t selected_ = 0;
  std::vector<int32_t> ids_;
  std::array<TRow, 8> rows_;
  TD2Instruction saved_;
  bool has_saved_ = false;
};

// 59: the screen views below the terminal's SView folder, as lists (whole
// subtrees when the lists are expanded) or as buttons; folders are entered
// (10 levels at most) and other views opened on page 60.
class TD2PageSViewList : public TD2Page {
 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  struct TPlace {
    int32_t Folder = 0;  // node id
    int32_t First = 1;
  };
  void Draw(TVUIDisplaySender& d, TNodRessDolmec2& r, int16_t op);
  // The node of a folder id: the SView folder or a folder view.
  static TNod* FolderOf(TNodRessDolmec2& r, int32_t id);
  // The views shown from the current folder, in order.
  std::vector<TNodSView*> Listed(TNodRessDolmec2& r, TNod& folder) const;
  int32_t PerPage(TNodRessDolmec2& r, size_t listed) const;

  std::array<TPlace, 10> stack_{};
  int32_t depth_ = 1;
  int32_t first_ = 1;
  int32_t current_ = 0;  // node id of the current folder
  std::array<int32_t, 8> rows_{};
};

// 60: one screen view, which draws itself and takes the keys and texts.
class TD2PageSViewDisp : public TD2Page {
 public:
  // The view to show, whether the list opened it, and seconds to wait
  // before drawing (operation -1).
  void Open(int32_t view_id, bool from_list, int32_t wait_secs);
  int32_t ViewId() const { return view_id_; }

 protected:
  void HandlePage(TVUIDisplaySender& d, TNodRessDolmec2& r, TD2Input& in) override;

 private:
  bool from_list_ = false;
  int32_t timer_ = 0;
  int32_t view_id_ = 0;
};

// The logged-in user; nil for nobody or the screen-view home.
TNodUser* D2User(TNodRessDolmec2& r);
// Whether the terminal's user may see (command) the resource: its groups
// share a member with the user's view (command) groups; commanding needs
// level 2. Without a user, the level decides alone (4 on the screen-view
// home, 0 at home).
bool D2MayView(TNodRessDolmec2& r, TNodRess& ress);
bool D2MayCommand(TNodRessDolmec2& r, TNodRess& ress);

// The reference version of the terminal application for a model.
uint32_t D2ReferenceVersion(uint32_t model);
// The code an entered text gives: its digits, 1..999999; 0 (no login) for
// an empty text, other characters or a longer number.
int32_t D2CodeOfText(std::string_view text);
