/*
 * Runs one graphic terminal: its session, its current page, its timers and the update of its
 * application. Cycle has no display at hand, so it leaves its wishes in shared state (probe_due_,
 * alarm_state_, instruction_), and Tick, called from the session's events, sends the frames and
 * hands the input to the current page. A page is served only once a status answer has set
 * connected_. Supervision, a closed session or a stop of the resource clears that flag again, and
 * the next answer starts over at the home page.
 */
#include "terminals/graphic/dolmec2_ress.h"

#include <algorithm>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "remote/core/ie_point_analog.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_page_node.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/vgp_driver.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessDolmec2, TNodRess)

namespace {


// The pages that keep a stored node: offered from the start.
struct TPageNodeDecl {
  int32_t Number;
  const char* Name;
};
// The number is both the page's number and the property number its node is declared under, which
// is how PageNode finds it. PageEnabled tests for the same three numbers.
constexpr TPageNodeDecl kPageNodes[] = {{55, "PJrnl"}, {57, "PEtats"}, {59, "PSViewList"}};

// The first flash store of the tree, depth first.
TNodFlashDisk* FindFlashStore(TNod* node) {
  if (node == nullptr) return nullptr;
  if (auto* store = NodCast<TNodFlashDisk>(node)) return store;
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (TNodFlashDisk* store = FindFlashStore(child)) return store;
  }
  return nullptr;
}

}  // namespace

// A page sits at its number less 51: page 51 in slot 0, page 60 in slot 9. Slot 5, for page 56,
// stays empty, so Tick tests the pointer before it calls a page.
TNodRessDolmec2::TNodRessDolmec2() {
  pages_[0] = std::make_unique<TD2PageHome>();
  pages_[1] = std::make_unique<TD2PageLogin>();
  pages_[2] = std::make_unique<TD2PageMenu>();
  pages_[3] = std::make_unique<TD2PageSelection>();
  pages_[4] = std::make_unique<TD2PageJournal>();
  pages_[6] = std::make_unique<TD2PageStates>();
  pages_[7] = std::make_unique<TD2PageRess>();
  pages_[8] = std::make_unique<TD2PageSViewList>();
  pages_[9] = std::make_unique<TD2PageSViewDisp>();
}

TNodRessDolmec2::~TNodRessDolmec2() = default;

void TNodRessDolmec2::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessDolmec2, kIconRess, kTextD2Caption);
}

const TPropTable<TNodRessDolmec2>& TNodRessDolmec2::Props() {
  using P = TProps<TNodRessDolmec2>;
  using T = TNodRessDolmec2;
  constexpr auto kShort = &TNodPropVirtualShort::StaticClass;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  constexpr auto kString = &TNodPropVirtualString::StaticClass;
  // The rows for the connected and alarm states are read-only here, and their nodes are declared
  // as pins in Action. The other rows are declared from this table.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kD2PropConnected), &T::connected_).ReadOnly(),
      P::Bool(PropByHand(kD2PropStateAlarm), &T::state_alarm_).ReadOnly(),
      P::Short({kD2PropTimeOut, kShort, kPropFlagsStored, kTextD2TimeOut}, &T::time_out_, 0, 32767),
      P::Short({kD2PropTempoRetro, kShort, kPropFlagsStored, kTextD2TempoRetro}, &T::tempo_retro_, 0,
               kD2LightMax)
          .Then(&T::LightDelaysChanged),
      P::Short({kD2PropTempoExtinc, kShort, kPropFlagsStored, kTextD2TempoExtinc}, &T::tempo_extinc_, 0,
               kD2LightMax)
          .Then(&T::LightDelaysChanged),
      P::String({kD2PropFileUpd, kString, kPropFlagsStored, kTextD2FileUpd}, &T::file_upd_, 255),
      P::Bool({kD2PropSVMode, kBool, kPropFlagsStored, kTextD2SVMode}, &T::sv_mode_),
      P::String({kD2PropSVPath, kString, kPropFlagsStored, kTextD2SVPath}, &T::sv_path_, 127),
      P::Bool({kD2PropSVAcces, kBool, kPropFlagsStored, kTextD2SVAcces}, &T::sv_acces_),
      P::Bool({kD2PropSVMenu, kBool, kPropFlagsStored, kTextD2SVMenu}, &T::sv_menu_),
      P::Bool({kD2PropSVDvlList, kBool, kPropFlagsStored, kTextD2SVDvlList}, &T::sv_dvl_list_),
      P::String({kD2PropMessHome, kString, kPropFlagsStored, kTextD2MessHome}, &T::mess_home_, 63),
      P::Bool({kD2PropPEnCours, kBool, kPropFlagsStored, kTextD2PEnCours}, &T::pen_cours_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessDolmec2::Action(int action) {
  TNodRess::Action(action);
  if (action == kActCreate) {
    connexion_ = NodCast<TNodAliasConnexion>(
        DeclareProperty(kD2PropConnexion, TNodAliasConnexion::StaticClass(), kPropFlagsStored,
                        kTextD2Connexion));
    if (connexion_ != nullptr) connexion_->SetEventHandler({&TNodRessDolmec2::OnConnexionEvent, this});
    const TNodClass& digital = TNodPropIOOutVirtualDigital::StaticClass();
    NodDeclarePin(this, kD2PropConnected, digital, kTextD2Connected, false, true, 6);
    NodDeclarePin(this, kD2PropMessAlarm, TNodPropIOInString::StaticClass(), kTextD2MessAlarm,
                  false, true, 9);
    NodDeclarePin(this, kD2PropSetAlarm, TNodPropIOInBoolean::StaticClass(), kTextD2SetAlarm,
                  false, true, 12);
    NodDeclarePin(this, kD2PropStateAlarm, digital, kTextD2StateAlarm, false, true, 15);
    // The table is declared in two parts so that the SView folder comes between the home message
    // and the last option.
    Props().Declare(*this, kD2PropTimeOut, kD2PropMessHome);
    sview_ = DeclareProperty(kD2PropSView, TNodFolder::StaticClass(), kPropFlagsStored, kTextD2SView);
    Props().Declare(*this, kD2PropPEnCours, kD2PropPEnCours);
    for (const TPageNodeDecl& decl : kPageNodes) {
      // On by default; a stored record read after this gives its own value.
      TNod* page = DeclareNamedChild(decl.Number, TNodDolmec2_Page::StaticClass(), kPropFlagsStored, decl.Name);
      if (page != nullptr) page->SetBoolean(true);
    }
  } else if (action == kActStart) {
    // A timeout of 0 means no inactivity limit, so that timer is not started; supervision starts
    // regardless.
    if (time_out_ != 0) SecTimerStart(inactivity_timer_, time_out_);
    SecTimerStart(supervision_timer_, kD2SupervisionSecs);
  }
}

bool TNodRessDolmec2::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessDolmec2::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessDolmec2::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The two cached child pointers are dropped with their nodes; Connexion, SetConnexion and
  // FindView test them for null.
  if (child == connexion_) connexion_ = nullptr;
  if (child == sview_) sview_ = nullptr;
}

TNodDolmec2_Page* TNodRessDolmec2::PageNode(int n) const {
  return NodCast<TNodDolmec2_Page>(PropertyNode(n));
}

bool TNodRessDolmec2::PageEnabled(int n) const {
  // Pages without a stored node cannot be switched off. For the three that have one, a missing
  // node counts as disabled.
  if (n != 55 && n != 57 && n != 59) return true;
  const TNodDolmec2_Page* page = PageNode(n);
  return page != nullptr && page->Enabled();
}

int16_t TNodRessDolmec2::PageRefresh(int n) const {
  // Page 60 has no node of its own and borrows the refresh period of page 57. A result of 0 means
  // no periodic redraw.
  if (n == 60) n = 57;
  if (n != 55 && n != 57) return 0;
  const TNodDolmec2_Page* page = PageNode(n);
  return page != nullptr ? page->Refresh() : int16_t(0);
}

TNodSView* TNodRessDolmec2::FindView(int32_t node_id) const {
  if (sview_ == nullptr || node_id == 0) return nullptr;
  // Walks the whole subtree below the SView folder. An id that belongs to a node of another class
  // gives null, as does an id not found there, so a caller holding an old id must expect null.
  for (TNod* n = sview_->NextInTree(sview_, false); n != nullptr; n = n->NextInTree(sview_, false)) {
    if (n->NodId() == node_id) return NodCast<TNodSView>(n);
  }
  return nullptr;
}

void TNodRessDolmec2::LogInScreenViewHome() {
  // Level 4 with an empty path: the screen-view home has rights of its own without a named user.
  user_path_.clear();
  user_level_ = 4;
}

TNodConnexion* TNodRessDolmec2::Connexion() const {
  return connexion_ != nullptr ? connexion_->Connexion() : nullptr;
}

void TNodRessDolmec2::SetConnexion(TNod* connection) {
  if (connexion_ != nullptr && connection != nullptr) connexion_->SetTargetPath(connection->FullPath());
}

void TNodRessDolmec2::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kTextD2Peripheral;
}

std::string TNodRessDolmec2::ValueText() {
  std::string text(GetLangText(connected_ ? kTextD2ConnectedState : kTextD2Unconnected));
  // The update note is added only while the terminal is connected; a finished or failed transfer
  // adds nothing.
  if (connected_ && update_status_ == kD2UpdateRunning)
    text += " (" + std::string(GetLangText(kTextD2Downloading)) + ")";
  else if (connected_ && update_status_ == kD2UpdateWrongFile)
    text += " (" + std::string(GetLangText(kTextD2WrongFormat)) + ")";
  return text;
}

std::string TNodRessDolmec2::MessAlarmText() {
  auto* pin = NodCast<TNodPropIOInString>(PropertyNode(kD2PropMessAlarm));
  return pin != nullptr ? std::string(pin->Value()) : std::string();
}

void TNodRessDolmec2::LogIn(TNodUser* user, int level) {
  // The user is kept as a path, not as a pointer. A null user logs out, and the level passed with
  // it is ignored.
  user_path_ = user != nullptr ? user->FullPath() : std::string();
  user_level_ = user != nullptr ? level : 0;
}

void TNodRessDolmec2::SetConnected(bool on) { StoreBoolean(kD2PropConnected, on, connected_); }

void TNodRessDolmec2::SetStateAlarm(bool on) { StoreBoolean(kD2PropStateAlarm, on, state_alarm_); }

void TNodRessDolmec2::RunStateChanged() {
  TNodRess::RunStateChanged();
  // A stopped resource must not go on showing a terminal as connected.
  if (!Running()) SetConnected(false);
}

// ---------------------------------------------------------------------------
// Cycle: activity, inactivity, supervision, the alarm request, the witness

void TNodRessDolmec2::Cycle() {
  // Activity noted since the last cycle restarts the countdown before it is tested below, so a key
  // pressed just in time prevents the logout.
  if (activity_) {
    activity_ = false;
    if (time_out_ != 0) SecTimerStart(inactivity_timer_, time_out_);
  }
  // The terminal's own menu (operation 13) holds the logout back until it is left. On the home
  // screen there is nothing to leave, so only the countdown restarts.
  if (time_out_ != 0 && SecTimerDone(inactivity_timer_) && instruction_.Operation != 13) {
    if (!at_home_) {
      LogIn(nullptr, 0);
      instruction_ = {51, 1, 0, 0};
    }
    SecTimerStart(inactivity_timer_, time_out_);
  }
  // The answer to the previous request is judged before the flag is cleared and a new request is
  // asked for; in the other order each period would look unanswered. Tick sends the request, and
  // the status it brings back sets answered_ in time for the next expiry.
  if (SecTimerDone(supervision_timer_)) {
    if (!answered_) {
      SetConnected(false);
      alarm_state_ = 0;
      SetStateAlarm(false);
    }
    answered_ = false;
    probe_due_ = true;
    SecTimerStart(supervision_timer_, kD2SupervisionSecs);
  }
  RunRefresh();
  // A rising SetAlarm while connected asks for the alarm screen.
  auto* set_alarm = NodCast<TNodPropIOInBoolean>(PropertyNode(kD2PropSetAlarm));
  const bool set = set_alarm != nullptr && set_alarm->Value();
  // State 1 asks for the alarm screen. An input that stays on after the alarm was cleared does not
  // ask again until it has dropped and risen. The memo follows the input even while disconnected,
  // so a rise in that time is not made up for later.
  if (set && !set_alarm_memo_ && connected_ && alarm_state_ == 0) alarm_state_ = 1;
  set_alarm_memo_ = set;
  SetWitnessInput(!connected_);
}

// ---------------------------------------------------------------------------
// Session events

void TNodRessDolmec2::OnConnexionEvent(void* data, TNodConnexion*, TNetSocket* session,
                                       TSocketEventRecord&, int kind) {
  // The handler is static, so the resource comes back through the data pointer given at
  // registration. Sessions of another kind are ignored, and a tick needs a session that already
  // has its display.
  auto* self = static_cast<TNodRessDolmec2*>(data);
  auto* vgp = dynamic_cast<TSocketVGP*>(session);
  if (vgp == nullptr) return;
  if (kind == kCnxEventAttached) self->Opened();
  if (kind == kCnxEventClosed) self->Closed();
  if (kind == kCnxEventTerminal && vgp->Display() != nullptr) self->Tick(*vgp);
}

void TNodRessDolmec2::Opened() {
  SetConnected(false);
  // The display is made just after the session attached: the first tick
  // sends the opening frame.
  opening_ = true;
}

void TNodRessDolmec2::Closed() {
  // The instruction is left as it is: the first status of the next session finds connected_ false
  // and sends the terminal to the home page.
  alarm_state_ = 0;
  SetStateAlarm(false);
  SetConnected(false);
  opening_ = false;
}

void TNodRessDolmec2::Tick(TSocketVGP& session) {
  TVUIDisplaySender& display = *session.Display();
  if (opening_) {
    opening_ = false;
    display.BeginFrame(0);
    display.StatusRequest();
    display.SetLightDelays(tempo_retro_, tempo_extinc_);
    display.SendFrame();
    // The opening frame has just carried the light delays, so the block below need not send them
    // again.
    light_changed_ = false;
  }
  // Taken before the status and the page can change the instruction, so that the test at the end
  // sees either kind of page change.
  const int16_t page_before = instruction_.Page;
  // While the application is being transferred the tick ends here: no other frame is sent and no
  // page runs.
  if (!StepUpdate(display)) return;
  if (probe_due_) {
    display.BeginFrame(0);
    display.StatusRequest();
    display.SendFrame();
    probe_due_ = false;
  }
  if (light_changed_) {
    display.BeginFrame(0);
    display.SetLightDelays(tempo_retro_, tempo_extinc_);
    display.SendFrame();
    light_changed_ = false;
  }
  float probe = 0;
  if (display.TakeProbe(probe)) StoreProbe(probe);
  uint8_t status = 0;
  // The status comes before the page call, since it decides whether the terminal counts as
  // connected and may send it back to the home page.
  if (display.TakeStatus(status)) TakeStatus(status);
  // Must come before the page runs: a page about to draw is not yet in operation 4, so its refresh
  // period starts with the drawing. Once the page idles, RunRefresh takes over the timer.
  ArmRefresh();
  // Keeps the index used below within 0 to 9, whatever page number was left in the instruction.
  if (instruction_.Page < 51 || instruction_.Page > 60) instruction_ = {51, 0, 0, 0};
  TD2Input input;
  input.HasKey = display.TakeKey(input.Key);
  input.HasText = display.TakeText(input.Text);
  input.HasIdent = display.TakeIdent(input.Ident);
  input.Activity = display.TakeActivity();
  // Kept beyond this tick because StartUpdate chooses the expected file by the model.
  if (input.HasIdent) ident_ = input.Ident;
  if (connected_) {
    if (TD2Page* page = pages_[size_t(instruction_.Page - 51)].get()) page->Handle(display, *this, input);
  }
  // A new page gets full supervision and inactivity periods, whether a key or a status brought it
  // up.
  if (instruction_.Page != page_before) {
    SecTimerStart(supervision_timer_, kD2SupervisionSecs);
    if (time_out_ != 0) SecTimerStart(inactivity_timer_, time_out_);
  }
}

void TNodRessDolmec2::ArmRefresh() {
  const int16_t page = instruction_.Page;
  if (page != 55 && page != 57 && page != 60) return;
  const int16_t secs = PageRefresh(page);
  if (secs != 0 && instruction_.Operation != 4) SecTimerStart(refresh_timer_, secs);
}

void TNodRessDolmec2::RunRefresh() {
  // Only an idle page is redrawn; one that is drawing or waiting for a text is left alone, so an
  // entry is not wiped.
  if (instruction_.Operation != 4 || !SecTimerDone(refresh_timer_)) return;
  const int16_t page = instruction_.Page;
  if (page != 55 && page != 57 && page != 60) return;
  const int16_t secs = PageRefresh(page);
  if (secs == 0) return;
  // The alarm screen stays until its key; the page draws itself after it.
  if (alarm_state_ != 2) {
    // Operations 1 and 6 both mean drawing again; the journal gets 1, pages 57 and 60 get 6. The
    // timer restarts below even when the alarm screen held the redraw back.
    instruction_.Operation = page == 55 ? 1 : 6;
  }
  SecTimerStart(refresh_timer_, secs);
}

void TNodRessDolmec2::TakeStatus(uint8_t status) {
  answered_ = true;
  if (status == 2) {
    // The terminal has (re)started; not during its own update.
    if (instruction_.Operation < 9 || instruction_.Operation > 11) {
      instruction_ = {51, 0, 0, 0};
      alarm_state_ = 0;
      SetStateAlarm(false);
    }
    SetConnected(true);
  } else if (!connected_) {
    SetConnected(true);
    instruction_ = {51, 0, 0, 0};
  }
}

void TNodRessDolmec2::StoreProbe(float value) {
  // The node is created with the first value received; later values find it by the same name and
  // class.
  auto* probe = NodCast<TNodRessIEReal>(
      ChildByNameOfClass(GetLangTextIn(kTextD2Probe, 0, false), TNodRessIEReal::StaticClass()));
  if (probe == nullptr)
    probe = NodCast<TNodRessIEReal>(
        AddChild(TNodRessIEReal::StaticClass(), GetLangTextIn(kTextD2Probe, 0, false), true));
  if (probe != nullptr) probe->StoreImportReal(value, 0);
}

// ---------------------------------------------------------------------------
// Manual update

void TNodRessDolmec2::ToggleUpdate() {
  // A second call withdraws the request and clears the running flag and status, so StepUpdate lets
  // the ticks through again.
  update_requested_ = !update_requested_;
  if (!update_requested_) {
    update_running_ = false;
    update_status_ = kD2UpdateNone;
  }
}

// Returns false only while the transfer is under way. The tick that starts it still runs to its
// end, as does the one that sees it done or failed.
bool TNodRessDolmec2::StepUpdate(TVUIDisplaySender& display) {
  if (!update_requested_) return true;
  if (!update_running_) {
    StartUpdate(display);
    return true;
  }
  // The request stays set while the transfer runs, so that its end is seen.
  const uint8_t state = display.FileState();
  if (state != kVUIFileDone && state != kVUIFileFailed) return false;
  update_status_ = state == kVUIFileDone ? kD2UpdateDone : kD2UpdateError;
  update_requested_ = update_running_ = false;
  return true;
}

void TNodRessDolmec2::StartUpdate(TVUIDisplaySender& display) {
  TBuffer file;
  TNodFlashDisk* store = FindFlashStore(Root());
  // The tests run left to right, so the read is tried only with a store found and a file name set.
  const bool read = store != nullptr && !file_upd_.empty() && store->ReadFile(file_upd_, &file);
  const std::string_view expected =
      ident_.Model == kD2ModelDolmec3 ? "DOLMEC3.Z7APP" : "DOLMEC2.Z7APP";
  // The file must begin with its own name, 13 characters in either case, matching the terminal's
  // model; a model other than Dolmec3 expects the Dolmec2 name. The size is tested first, so the
  // comparison is made only on a file with a full header.
  if (!read || file.Count() < kVUIAppHeaderSize ||
      StrUpper(std::string_view(reinterpret_cast<const char*>(file.Data()), 13)) != expected) {
    update_status_ = kD2UpdateWrongFile;
    update_requested_ = false;
    return;
  }
  display.SendApplication({file.Data(), file.Count()});
  // A transfer can fail at once. Dropping the request here keeps the next tick from starting it
  // over.
  if (display.FileState() == kVUIFileFailed) {
    update_status_ = kD2UpdateError;
    update_requested_ = false;
    return;
  }
  // From here StepUpdate watches the transfer instead of starting one.
  update_running_ = true;
  update_status_ = kD2UpdateRunning;
}
