/*
 * Draws the screen views of a terminal and turns touches on them into commands. The base view
 * paints the title and navigation buttons, the folder adds a picture name, and the six-slot view
 * puts linked resources below the header. Page 60 passes each call to TerminalPage, where the
 * Operation code selects drawing, key handling or text entry and is then changed to name the next
 * step. A touch toggles a digital set point, opens text entry for an analogue one, or leads to the
 * panel page for another resource. Viewing and command rights are checked again at each touch, not
 * just when drawing.
 */
#include "terminals/graphic/sview.h"

#include <cstdio>

#include "kernel/lib/embedded_files.h"
#include "resources/outputs/setpoint.h"
#include "resources/points/digital_point.h"
#include "resources/ress_base.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/sview_ids.h"
#include "terminals/graphic/vui_draw.h"
#include "tree/core/root.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/users/user.h"

BRIXY_NOD_CLASS_DEFINE(TNodSView, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodSVFolder, TNodSView)
BRIXY_NOD_CLASS_DEFINE(TNodSV6Ress, TNodSView)

namespace {

constexpr uint8_t kSviewBlue[3] = {52, 110, 194};
constexpr uint8_t kSviewGrey[3] = {176, 176, 176};
// Built-in picture numbers of the seven kind pictures (kinds 1..7).
constexpr int kKindPictureFirst = 561;

}  // namespace

int16_t SViewKindImage(uint8_t kind, bool pressed) {
  // Kind 0 also stands for a picture that wasn't recognised, so such slots get image 152 whether
  // pressed or not.
  if (kind == 0 || kind > 7) return 152;
  // Images come in pairs, normal then pressed: kind 1 gives 128 and 129, kind 7 gives 140 and 141.
  return int16_t(126 + 2 * kind + (pressed ? 1 : 0));
}

uint8_t SViewPictureKind(std::string_view path) {
  // The length allows one to four digits after "/VIL", which also keeps the number at 9999 or
  // less, so it can't overflow.
  if (path.size() < 5 || path.size() > 8 || path.substr(0, 4) != "/VIL") return 0;
  int number = 0;
  for (char c : path.substr(4)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  // Pictures are compared by the file behind them, not by number, so another number for the same
  // file is recognised too. Without a file there is nothing to compare and the answer is 0.
  const uint32_t file = ImageTableEntry(number).file_id;
  if (file == 0) return 0;
  for (uint8_t kind = 1; kind <= 7; ++kind) {
    if (TerminalResourceValue(SViewKindImage(kind, false)) == file) return kind;
  }
  return 0;
}

std::string SViewKindPicturePath(uint8_t kind) {
  if (kind < 1 || kind > 7) return {};
  char path[12];
  // Kind 3 gives 561 + 3 - 1 = 563, hence "/VIL0563"; the eight characters and the terminator fit
  // in the buffer.
  std::snprintf(path, sizeof path, "/VIL%04d", kKindPictureFirst + kind - 1);
  return path;
}

// ---------------------------------------------------------------------------
// TNodSView

void TNodSView::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 0, kIconSView, 0); }

const TPropTable<TNodSView>& TNodSView::Props() {
  using P = TProps<TNodSView>;
  using T = TNodSView;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Text({kSVPropCaption, kVString, kPropFlagsStored, 0}, &T::caption_, 63).Named("Libelle"),
      P::Computed({kSVPropType, kVSmall, kPropFlagsShown, 0},
                  [](T& n, TVODRecord& rec) {
                    // Type is worked out at each read and has no stored field behind it.
                    MakeValueLong(rec, n.Type());
                    return true;
                  })
          .Named("Type"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSView::Action(int action) {
  // The base class acts first, so the properties declared here are added to a node it has already
  // set up.
  TNodVarBoolean::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    // A new view is captioned with its node name until someone sets another caption.
    caption_ = std::string(GetName().Str());
    value_ = true;
  }
}

TNodName TNodSView::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodSView::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means the index belongs to this table, and its answer stands even when it is
  // false. Only an index unknown here goes on to the base class; the derived classes use the same
  // chain.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodSView::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

TNodRessDolmec2* TNodSView::Terminal() const {
  // Gives null when the view doesn't sit below a terminal.
  return NodCast<TNodRessDolmec2>(AncestorOfClass(TNodRessDolmec2::StaticClass()));
}

void TNodSView::TerminalPage(TSViewCall& call) {
  const int16_t op = call.Instruction.Operation;
  // Keys and text (4 and 5) must leave the screen alone, so only drawing operations get past here.
  // Operation itself is left unchanged, because the derived view still needs it to choose its own
  // drawing.
  if (op != 0 && op != 2 && op != 3 && op != 6) return;
  TVUIDisplayAbstract& d = call.Display;
  VUINewScreen(d);
  // Operation 3 follows text entry, when Press has put the set point's caption in the title strip;
  // the strip is painted over before the title is drawn again.
  if (op == 3) {
    d.SetColour(16, 16, 16);
    d.ResetDraw();
    d.FillRect(0, 0, 320, 38);
  } else if (op != 6) {
    VUITitleBarClear(d);
  }
  // Operation 6 is a light redraw after a touch: the title and background already on screen are
  // kept.
  if (op != 6) {
    d.SetBackColour(kSviewBlue[0], kSviewBlue[1], kSviewBlue[2]);
    d.DrawImage(125, 0, 38);
    VUITitle(caption_, d);
  }
  // Home is left out only when the terminal is in SVMode without SVAcces.
  if (call.Terminal.SVAcces() || !call.Terminal.SVMode())
    VUIImageButton(277, 0, 40, 40, kVUIImgHome, -1, kVUIZoneImage, kVUIZoneHome, d);
  if (call.FromList) VUIImageButton(5, 0, 40, 40, kVUIImgBack, -1, kVUIZoneImage, kVUIZoneBackKey, d);
  d.SetFont(1);
  d.SendFrame();
}

// ---------------------------------------------------------------------------
// TNodSVFolder

void TNodSVFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSVFolder, kIconSView, kTextSVFolderClass);
}

const TPropTable<TNodSVFolder>& TNodSVFolder::Props() {
  using P = TProps<TNodSVFolder>;
  using T = TNodSVFolder;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::String({kSVPropImg, kVString, kPropFlagsStored, kTextSVImgName}, &T::img_, 127),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSVFolder::Action(int action) {
  TNodSView::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodSVFolder::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSView::GetProperty(index, rec);
}

bool TNodSVFolder::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSView::SetProperty(index, rec);
}

// ---------------------------------------------------------------------------
// TNodSV6Ress

// The four stored rows of slot N (0-based).
template <int N>
struct TSViewSlotRows {
  using T = TNodSV6Ress;
  // The property table takes plain functions, so the slot number has to be a template argument:
  // each slot gets its own accessor, which returns a reference straight into slots_.
  static int8_t& Kind(T& n) { return n.slots_[N].kind; }
  static std::string& Off(T& n) { return n.slots_[N].img_off; }
  static std::string& On(T& n) { return n.slots_[N].img_on; }
  static std::string& Text(T& n) { return n.slots_[N].text; }
};

namespace {

// "Link1", "Kind1", ... "Text6" for properties 3..32.
std::string SlotPropertyName(int32_t index) {
  // The order of the words must follow the order of the property blocks, each kSVSlots long.
  static constexpr std::string_view kWords[] = {"Link", "Kind", "ImgOff", "ImgOn", "Text"};
  if (index < kSVPropLink + 1 || index > kSVPropText + kSVSlots) return {};
  // The quotient picks the word and the remainder the slot: with the first link at 3 and six
  // slots, property 10 gives 7 / 6 = 1 and 7 % 6 + 1 = 2, so "Kind2".
  const int32_t word = (index - kSVPropLink - 1) / kSVSlots;
  const int32_t slot = (index - kSVPropLink - 1) % kSVSlots + 1;
  // A slot is written as one digit, which holds only up to nine slots.
  return std::string(kWords[word]) + char('0' + slot);
}

}  // namespace

void TNodSV6Ress::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSV6Ress, kIconSView, kTextSV6RessClass);
}

const TPropTable<TNodSV6Ress>& TNodSV6Ress::Props() {
  using P = TProps<TNodSV6Ress>;
  using namespace virtual_prop_classes;
// The macros take a slot from 0, while property numbers count from 1, hence n + 1.
#define SV_KIND(n) \
  P::Small({kSVPropKind + n + 1, kVSmall, kPropFlagsStored, 0}, &TSViewSlotRows<n>::Kind, 0, 1)
#define SV_STR(base, n, f, len) \
  P::String({base + n + 1, kVString, kPropFlagsStored, 0}, &TSViewSlotRows<n>::f, len)
  // The links have no rows here, as they are alias nodes declared one by one in Action.
  static constexpr P::Row kRows[] = {
      SV_KIND(0), SV_KIND(1), SV_KIND(2), SV_KIND(3), SV_KIND(4), SV_KIND(5),
      SV_STR(kSVPropImgOff, 0, Off, 127), SV_STR(kSVPropImgOff, 1, Off, 127),
      SV_STR(kSVPropImgOff, 2, Off, 127), SV_STR(kSVPropImgOff, 3, Off, 127),
      SV_STR(kSVPropImgOff, 4, Off, 127), SV_STR(kSVPropImgOff, 5, Off, 127),
      SV_STR(kSVPropImgOn, 0, On, 127), SV_STR(kSVPropImgOn, 1, On, 127),
      SV_STR(kSVPropImgOn, 2, On, 127), SV_STR(kSVPropImgOn, 3, On, 127),
      SV_STR(kSVPropImgOn, 4, On, 127), SV_STR(kSVPropImgOn, 5, On, 127),
      SV_STR(kSVPropText, 0, Text, 15), SV_STR(kSVPropText, 1, Text, 15),
      SV_STR(kSVPropText, 2, Text, 15), SV_STR(kSVPropText, 3, Text, 15),
      SV_STR(kSVPropText, 4, Text, 15), SV_STR(kSVPropText, 5, Text, 15),
  };
#undef SV_KIND
#undef SV_STR
  static constexpr TPropTable<TNodSV6Ress> kTable(kRows);
  return kTable;
}

void TNodSV6Ress::Action(int action) {
  TNodSView::Action(action);
  if (action == kActCreate) {
    // The alias pointers are kept in links_ so that drawing needn't search for the properties each
    // time.
    for (int n = 1; n <= kSVSlots; ++n)
      links_[size_t(n - 1)] = NodCast<TNodAlias>(
          DeclareProperty(kSVPropLink + n, TNodAlias::StaticClass(), kPropFlagsStored, 0));
    Props().Declare(*this);
  }
}

void TNodSV6Ress::ChildRemoved(TNod* child) {
  TNodSView::ChildRemoved(child);
  // Forgets the kept pointer when its alias is removed; otherwise SlotLink would hand out a node
  // that is no longer a child.
  for (TNodAlias*& link : links_) {
    if (link == child) link = nullptr;
  }
}

TNodName TNodSV6Ress::PropertyName(int32_t index) const {
  // Tried first because the slot rows of the table carry no names of their own.
  const std::string name = SlotPropertyName(index);
  if (!name.empty()) return TNodName(name);
  return TNodSView::PropertyName(index);
}

bool TNodSV6Ress::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSView::GetProperty(index, rec);
}

bool TNodSV6Ress::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSView::SetProperty(index, rec);
}

TNodAlias* TNodSV6Ress::SlotLink(int slot) const {
  // Slots count from 1 here and in the methods below; a number out of range gives null, as an
  // undeclared link does.
  return slot >= 1 && slot <= kSVSlots ? links_[size_t(slot - 1)] : nullptr;
}

TNodRess* TNodSV6Ress::SlotRess(int slot) {
  TNodAlias* link = SlotLink(slot);
  if (link == nullptr || link->Target() == nullptr) return nullptr;
  // The link may point to another alias, so it is followed to the real node. A target that isn't a
  // resource counts as an empty slot.
  return NodCast<TNodRess>(NodResolveAlias(link->Target()));
}

bool TNodSV6Ress::SlotKind(int slot, TNodRess& ress, uint8_t& kind) {
  if (slot < 1 || slot > kSVSlots) return false;
  const TSlot& s = Slot(slot);
  // Digital resources choose between two pictures by state, while the others use img_off alone.
  // Without a picture the default is 1 for active, 2 for inactive, 3 for an analogue set point and
  // 5 for the rest. A picture that matches none of the seven kinds gives 0.
  if (NodCast<TNodRessSetPointDigital>(&ress) != nullptr ||
      NodCast<TNodRessBasicDigital_>(&ress) != nullptr) {
    const bool active = ress.ActiveChar() == 'A';
    const std::string& picture = active ? s.img_on : s.img_off;
    kind = picture.empty() ? (active ? 1 : 2) : SViewPictureKind(picture);
  } else if (NodCast<TNodRessSetPointAnalog>(&ress) != nullptr) {
    kind = s.img_off.empty() ? 3 : SViewPictureKind(s.img_off);
  } else {
    kind = s.img_off.empty() ? 5 : SViewPictureKind(s.img_off);
  }
  return true;
}

// Names who gave a command: the terminal's user if there is one, otherwise the terminal with this
// view's caption in brackets. The text is cut to 63 bytes.
std::string TNodSV6Ress::AuthorText(TNodRessDolmec2& terminal) {
  std::string text;
  if (TNodUser* user = D2User(terminal))
    text = std::string(user->GetName().Str());
  else
    text = terminal.GetCaption() + "(" + GetCaption() + ")";
  if (text.size() > 63) text.resize(63);
  return text;
}

void TNodSV6Ress::TerminalPage(TSViewCall& call) {
  // The header must be drawn before the switch, which changes Operation to 4 and would make the
  // base class draw nothing.
  TNodSView::TerminalPage(call);
  TD2Instruction& i = call.Instruction;
  switch (i.Operation) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
      DrawSlots(call);
      i.Operation = 4;
      return;
    case 4:
      // Undoes the zone numbering of DrawSlots, where slot n has zone n + 7: key 10 is slot 3.
      if (call.Key >= 8 && call.Key <= 13) Press(call, call.Key - 7);
      return;
    case 5: {
      // The set point is found again by path and the right to command it checked again, since both
      // may have changed during typing. If either fails, or the text is empty, nothing is set.
      if (!call.HasText) return;
      auto* set_point = waiting_.empty() || Root() == nullptr
                            ? nullptr
                            : NodCast<TNodRessSetPointAnalog>(Root()->FindByPath(waiting_));
      // The set point itself ignores a text equal to its value.
      if (set_point != nullptr && !call.Text.empty() &&
          D2MayCommand(call.Terminal, *set_point))
        set_point->SetFromTerminal(call.Text, AuthorText(call.Terminal));
      // Cleared whether or not the value was accepted, so that a later text can't reach this set
      // point; operation 3 then brings the title back.
      waiting_.clear();
      i.Operation = 3;
      return;
    }
    default:
      return;
  }
}

void TNodSV6Ress::DrawSlots(TSViewCall& call) {
  TVUIDisplayAbstract& d = call.Display;
  const int16_t op = call.Instruction.Operation;
  d.BeginFrame(0);
  // These strips lie behind the two lines of status texts, at y = 137 and 227. Operation 6 doesn't
  // repaint the background, so a new text would be drawn over the old one.
  if (op == 3 || op == 6) {
    d.ResetDraw();
    d.SetColour(32, 32, 32);
    d.FillRect(0, 125, 320, 19);
    d.FillRect(0, 215, 320, 19);
  }
  d.SetColour(kSviewGrey[0], kSviewGrey[1], kSviewGrey[2]);
  d.ResetDraw();
  d.SendFrame();
  for (int n = 1; n <= kSVSlots; ++n) {
    TNodRess* ress = SlotRess(n);
    // A hidden slot leaves a gap, because the positions depend on the slot number alone.
    if (ress == nullptr || !D2MayView(call.Terminal, *ress)) continue;
    const int16_t x = int16_t(100 * ((n - 1) % 3) + 25);
    // n / 4 is 0 for slots 1 to 3 and 1 for slots 4 to 6. Slot 5 thus lands at x = 125, y = 145.
    const int16_t y = int16_t(90 * (n / 4) + 55);
    const uint8_t zone = uint8_t(n + 7);
    const TSlot& s = Slot(n);
    d.BeginFrame(0);
    d.SetColour(kSviewGrey[0], kSviewGrey[1], kSviewGrey[2]);
    const bool may_command = D2MayCommand(call.Terminal, *ress);
    // Here kind is the stored display choice: 1 shows the slot's text in a field instead of a
    // picture that follows the state.
    if (s.kind == 1) {
      VUIAddEditField(x, y, 70, 70, s.text, zone, 142, 143, false, false, d);
    } else {
      uint8_t kind = 0;
      SlotKind(n, *ress, kind);
      VUIImageButton(x, y, 70, 70, SViewKindImage(kind, false), SViewKindImage(kind, true),
                     kVUIZoneImage, zone, d);
    }
    // The slot stays visible to someone who may view but not command it. Press checks the right
    // again, because it can change after the drawing.
    if (!may_command) d.DisableZone(zone);
    if (NodCast<TNodRessSetPointDigital>(ress) != nullptr) {
      d.SetFont(3);
      d.SetTextPos(int16_t(x - 15), int16_t(y + 64));
      d.Text("A");
      d.SetFont(1);
    }
    VUIFitText(int16_t(x + 35), int16_t(y + 82), 100, 1, ress->StatusValueText(), d);
    d.SendFrame();
  }
}

void TNodSV6Ress::Press(TSViewCall& call, int slot) {
  TD2Instruction& i = call.Instruction;
  TNodRess* ress = SlotRess(slot);
  if (ress == nullptr || !D2MayView(call.Terminal, *ress)) return;  // no such zone
  if (!D2MayCommand(call.Terminal, *ress)) {
    // The right was lost after drawing, so the redraw shows the slot disabled.
    i.Operation = 6;
    return;
  }
  if (auto* digital = NodCast<TNodRessSetPointDigital>(ress)) {
    digital->ToggleFromTerminal(AuthorText(call.Terminal));
    // The redraw picks up the picture and status text that follow from the new state.
    i.Operation = 6;
    return;
  }
  if (NodCast<TNodRessSetPointAnalog>(ress) != nullptr) {
    // The path is kept instead of the pointer, as the node may be gone by the time the text
    // arrives in a later call.
    waiting_ = ress->FullPath();
    TVUIDisplayAbstract& d = call.Display;
    d.BeginFrame(0);
    VUITitleBarClear(d);
    d.SetFont(2);
    d.SetColour(kSviewBlue[0], kSviewBlue[1], kSviewBlue[2]);
    VUIFitText(159, 25, 320, 2, ress->GetCaption(), d);
    d.SetColour(kSviewGrey[0], kSviewGrey[1], kSviewGrey[2]);
    d.SetFont(1);
    d.SendFrame();
    std::string edit;
    ress->EditValueText(edit, 31);
    // The '#' characters are taken out before the value is offered for editing.
    std::erase(edit, '#');
    VUISendTextFrame(3, edit, d);
    // The next call to act is the one that brings text; until then the page ignores keys.
    i.Operation = 5;
    return;
  }
  // The path must be set before the move, as page 58 is given no resource in the instruction
  // itself. Its Back leads to page 60 with operation 0, a full redraw of this view.
  call.Terminal.SetPanelPath(ress->FullPath());
  i = {58, 0, 60, 0};
}
