// TNodRessDolmec2: the resource that stands for one graphic operator
// terminal. It is bound through its "Connexion" alias to a VGP connection
// (vgp_driver.h), whose session events it handles:
//  - opened: Connected 0; the first tick with the session's display asks
//    the terminal's status and sends the light delays;
//  - every tick: a running update's progress (pages wait meanwhile), the
//    status request when supervision asks for one, changed light delays,
//    the probe value (into the child point "Sonde"), the status answers,
//    and the identification record;
//  - closed: Connected, the alarm state and StateAlarm 0.
// Supervision: every 15 s a status request goes out; a terminal that
// answered none since the previous expiry is marked disconnected, and the
// resource's witness input is 1 while the terminal is lost.
// Manual update: action 25 toggles the request; the flash-store file named
// by FileUpd is sent when its header names the application of the
// terminal's model. The request stays set while the transfer runs, so its
// status reaches 2 (done) or 3 (transfer error); 4 is a wrong file.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "resources/ress_base.h"
#include "terminals/graphic/vui_display.h"

class TNodAliasConnexion;
class TNodDolmec2_Page;
class TNodUser;
class TD2Page;
class TNodSView;
class TNodConnexion;
class TNetSocket;
class TSocketVGP;
struct TSocketEventRecord;

enum : uint8_t {
  kD2UpdateNone = 0,
  kD2UpdateRunning = 1,
  kD2UpdateDone = 2,
  kD2UpdateError = 3,
  kD2UpdateWrongFile = 4,
};

inline constexpr int32_t kD2SupervisionSecs = 15;
inline constexpr int16_t kD2LightMax = 600;
inline constexpr uint32_t kD2ModelDolmec3 = 18704;

// What the terminal is told to show next (page 51..60, operation).
struct TD2Instruction {
  int16_t Page = 51;
  int16_t Operation = 0;
  int16_t BackPage = 0;
  int16_t BackOperation = 0;
};

class TNodRessDolmec2 : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessDolmec2)

 public:
  // Boolean, class id 155, caption "brixy-dolmec".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void RunStateChanged() override;
  // "Connected"/"Unconnected", and while connected the update's state.
  std::string ValueText() override;
  void IconRecord(TRessIconRecord& out) override;
  // Pages (dolmec2_ress_page.cpp): the status (10) with the update for
  // installers, and the tab "Parameters" (13).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The grid's actions on a view (1045 duplicate, 1046 delete, 1047 up,
  // 1048 down) and a view dropped on the tree (7) (sview_grid.cpp).
  bool HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                      std::string_view value) override;
  // The tab "Smartview": home, navigation and the entry of the panel.
  void HtmlSmartviewSection(TRessPage& page);
  // The screen-view panel (sview_panel.cpp): the frameset and its two
  // frames are pages of their own.
  bool SectionIsOwnPage(int32_t section) const override;
  void HtmlSViewPanel(TRessPage& page);
  // Action 26: a view of the posted class in the SView folder, which
  // becomes the panel's current view; nil when none was made.
  TNod* AddViewOfClass(TRessPage& page, std::string_view class_id);
  // A view dropped on the tree ("<view path>^<target path>") goes under
  // the target, last: the SView folder or a folder of views, never inside
  // itself; it becomes the current view.
  void MoveViewByDrop(TRessPage& page, std::string_view text);

  // The connection's event handler (data: the resource).
  static void OnConnexionEvent(void* data, TNodConnexion* connection, TNetSocket* session,
                               TSocketEventRecord& record, int kind);
  TNodConnexion* Connexion() const;
  void SetConnexion(TNod* connection);
  // Web action 25: the update request on or off (off also ends a running
  // one and clears its status).
  void ToggleUpdate();

  bool Connected() const { return connected_; }
  bool StateAlarm() const { return state_alarm_; }
  uint8_t AlarmState() const { return alarm_state_; }
  uint8_t UpdateStatus() const { return update_status_; }
  bool UpdateRequested() const { return update_requested_; }
  const TVUIIdent& Ident() const { return ident_; }
  const TD2Instruction& Instruction() const { return instruction_; }
  int16_t TempoRetro() const { return tempo_retro_; }
  int16_t TempoExtinc() const { return tempo_extinc_; }

  // ---- What the pages (dolmec2_pages.h) read and change ------------------
  TD2Instruction& MutableInstruction() { return instruction_; }
  void SetAlarmState(uint8_t state) { alarm_state_ = state; }
  void ShowStateAlarm(bool on) { SetStateAlarm(on); }
  std::string MessAlarmText();
  const std::string& MessHome() const { return mess_home_; }
  void SetIdent(const TVUIIdent& ident) { ident_ = ident; }
  // The logged-in user (nil: nobody) and its level (0 nobody).
  void LogIn(TNodUser* user, int level);
  const std::string& UserPath() const { return user_path_; }
  int UserLevel() const { return user_level_; }
  void SetAtHome(bool on) { at_home_ = on; }
  bool AtHome() const { return at_home_; }
  // The terminal's own menu was left: the inactivity delay starts again.
  void MarkActivity() { activity_ = true; }
  // The terminal runs an application older than the reference and the
  // station has none to give it: the session goes on, the resource says so.
  void SetNeedsUpdate(bool on) { needs_update_ = on; }
  bool NeedsUpdate() const { return needs_update_; }
  // The resource page 58 shows (a path).
  const std::string& PanelPath() const { return panel_path_; }
  void SetPanelPath(std::string path) { panel_path_ = std::move(path); }
  bool LibraryConfirmed() const { return library_confirmed_; }
  // The screen-view home: no user, full rights (level 4).
  void LogInScreenViewHome();

  // ---- Screen views (sview.h) -----------------------------------------------
  // The folder of the screen views (property 50).
  TNod* SViewFolder() const { return sview_; }
  // The screen view of that node id below the SView folder; nil when none.
  TNodSView* FindView(int32_t node_id) const;
  bool SVMode() const { return sv_mode_; }
  const std::string& SVPath() const { return sv_path_; }
  bool SVAcces() const { return sv_acces_; }
  bool SVMenu() const { return sv_menu_; }
  bool SVDvlList() const { return sv_dvl_list_; }
  bool PEnCours() const { return pen_cours_; }
  // The stored side of pages 55 (PJrnl), 57 (PEtats) and 59 (PSViewList):
  // whether each is offered and how often it draws itself again.
  TNodDolmec2_Page* PageNode(int n) const;
  // Whether page n is offered: 55, 57 and 59 by their page node (off when
  // the node is gone); the others always.
  bool PageEnabled(int n) const;
  // Seconds between the automatic redraws of page n while it waits for a
  // key (0 never): 55 and 57 their own, 60 that of 57, the others 0.
  int16_t PageRefresh(int n) const;
  // Page n (51..60); nil when not built.
  TD2Page* Page(int n) const {
    return n >= 51 && n <= 60 ? pages_[size_t(n - 51)].get() : nullptr;
  }
  void SetLibraryConfirmed(bool on) { library_confirmed_ = on; }

 protected:
  TNodRessDolmec2();
  ~TNodRessDolmec2() override;

 private:
  void Opened();
  void Closed();
  void Tick(TSocketVGP& session);
  // Step 2 of a tick; false while a transfer runs (the tick ends there).
  bool StepUpdate(TVUIDisplaySender& display);
  void StartUpdate(TVUIDisplaySender& display);
  void TakeStatus(uint8_t status);
  void StoreProbe(float value);
  void SetConnected(bool on);
  void SetStateAlarm(bool on);
  void LightDelaysChanged() { light_changed_ = true; }
  // Tick step: the refresh delay starts while the page draws.
  void ArmRefresh();
  // Cycle step: an idle page whose delay ran out draws itself again.
  void RunRefresh();

  TNodAliasConnexion* connexion_ = nullptr;
  TNod* sview_ = nullptr;
  bool connected_ = false;
  bool state_alarm_ = false;
  bool set_alarm_memo_ = false;
  uint8_t alarm_state_ = 0;
  int16_t time_out_ = 60;
  int16_t tempo_retro_ = 10;
  int16_t tempo_extinc_ = 180;
  std::string file_upd_;
  bool sv_mode_ = false;
  std::string sv_path_;
  bool sv_acces_ = true;
  bool sv_menu_ = false;
  bool sv_dvl_list_ = true;
  std::string mess_home_;
  bool pen_cours_ = true;

  TVUIIdent ident_;
  TD2Instruction instruction_;
  bool opening_ = false;
  int32_t inactivity_timer_ = 0;
  int32_t supervision_timer_ = 0;
  int32_t refresh_timer_ = 0;
  bool probe_due_ = false;
  bool answered_ = false;
  bool light_changed_ = false;
  bool update_requested_ = false;
  bool update_running_ = false;
  uint8_t update_status_ = kD2UpdateNone;
  std::string user_path_;
  std::string panel_path_;  // a path, not a pointer: the user may go away
  int user_level_ = 0;
  bool at_home_ = false;
  bool activity_ = false;
  bool needs_update_ = false;
  bool library_confirmed_ = false;
  // Pages 51 to 60 by number (nil: not built).
  std::array<std::unique_ptr<TD2Page>, 10> pages_;

  static const TPropTable<TNodRessDolmec2>& Props();
};
