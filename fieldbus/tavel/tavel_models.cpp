/*
 * Lays out the request and reply bytes of the I/O modules and ties a point child to each channel,
 * so that module data becomes point values and back. On creation the layout is taken from the type
 * code, and ApplyChannel then keeps every channel's child in line with the class in Chosen; page
 * choices and the IOKind text end in the same method. DecodeData and BuildData walk the channels
 * in order and hand each point its place in the frame. All of this shares layout_, which must be
 * filled first, as a Count of 0 turns the channel methods into no-ops. A three-point command also
 * uses the channel after it, which therefore has to stay without a point.
 */
#include "fieldbus/tavel/tavel_models.h"

#include <algorithm>
#include <cstdio>

#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_table.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/system/process_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

// ---- Layouts --------------------------------------------------------------------

namespace {

// Fills channels first to last (counted from 1, both included) with evenly spaced offsets. For the
// 501, requests start at 2 with step 5, giving 2, 7, 12 and 17; the last five bytes end at 22, the
// request length.
void Channels(TTavelIOLayout& l, size_t first, size_t last, uint8_t kind,
              std::initializer_list<int32_t> candidates, size_t request_at, size_t request_step,
              size_t reply_at, size_t reply_step) {
  for (size_t n = first; n <= last; ++n) {
    TTavelChannel& c = l.Channels[n - 1];
    c.Kind = kind;
    // Candidates has four places, so a longer list would write past it; unused places stay 0. The
    // first candidate becomes the default class, so the order in the lists matters.
    std::copy(candidates.begin(), candidates.end(), c.Candidates.begin());
    c.Chosen = c.Candidates[0];
    c.RequestAt = request_at + request_step * (n - first);
    c.ReplyAt = reply_at + reply_step * (n - first);
  }
  // Count only grows, so several calls can build up one layout from different kinds of channel.
  l.Count = static_cast<uint8_t>(std::max<size_t>(l.Count, last));
}

constexpr std::initializer_list<int32_t> kDIs = {kClassIdTavelDI, kClassIdTavelAlarm};
constexpr std::initializer_list<int32_t> kDOs = {kClassIdTavelDO, kClassIdTavelDOCP};
// The two added classes are three-point commands, which need a second output. The layouts
// therefore give this list only to channels with another DO channel right after them: 1 and 3 of
// the 502 and 514, and 4 of the 520.
constexpr std::initializer_list<int32_t> kDOsPaired = {kClassIdTavelDO, kClassIdTavelDOCP,
                                                       kClassIdTavelPIDSVA, kClassIdTavelSVA};

}  // namespace

// An unlisted code keeps both lengths at 0, which makes DecodeData refuse replies and BuildData
// leave the request as it was.
TTavelIOLayout TavelIOLayout(uint8_t type_code) {
  TTavelIOLayout l;
  switch (type_code) {
    case 4:   // 501
    case 10:  // 512
      l.RequestLength = 22;
      l.ReplyLength = 23;
      Channels(l, 1, 4, kTavelKindDI, kDIs, 2, 5, 3, 5);
      break;
    case 3:   // 505
    case 27:  // 905
      l.RequestLength = 37;
      l.ReplyLength = 38;
      Channels(l, 1, 7, kTavelKindDI, kDIs, 2, 5, 3, 5);
      break;
    case 5:   // 502
    case 12:  // 514
      l.RequestLength = 14;
      l.ReplyLength = 7;
      // One call per channel because the candidates alternate; the start offsets do the stepping
      // instead: requests at 2, 5, 8 and 11, replies at 3, 4, 5 and 6.
      for (size_t n = 1; n <= 4; ++n) {
        Channels(l, n, n, kTavelKindDO, n % 2 == 1 ? kDOsPaired : kDOs, 2 + 3 * (n - 1), 3,
                 3 + (n - 1), 1);
      }
      break;
    case 11:  // 513
    case 28:  // 913
      l.RequestLength = 23;
      l.ReplyLength = 10;
      Channels(l, 1, 7, kTavelKindDO, kDOs, 2, 3, 3, 1);
      break;
    case 6:   // 503
    case 25:  // 903
      l.RequestLength = 14;
      l.ReplyLength = 23;
      Channels(l, 1, 4, kTavelKindAI, {kClassIdTavelAI}, 2, 3, 3, 5);
      break;
    case 9:   // 511
    case 26:  // 911
      l.RequestLength = 18;
      l.ReplyLength = 15;
      Channels(l, 1, 2, kTavelKindAI, {kClassIdTavelAI}, 2, 3, 3, 5);
      // The outputs follow the two inputs in both frames: requests at 8 and 13 fill the 18 bytes,
      // and the one-byte replies at 13 and 14 fill the 15.
      Channels(l, 3, 4, kTavelKindAO, {kClassIdTavelAO, kClassIdTavelAVA}, 8, 5, 13, 1);
      break;
    case 15:  // 519
      l.RequestLength = 8;
      l.ReplyLength = 9;
      Channels(l, 1, 6, kTavelKindFP, {kClassIdTavelFPDirect, kClassIdTavelFP}, 2, 1, 3, 1);
      break;
    case 16:  // 520
      l.RequestLength = 23;
      l.ReplyLength = 20;
      Channels(l, 1, 3, kTavelKindDI, kDIs, 2, 5, 3, 5);
      Channels(l, 4, 4, kTavelKindDO, kDOsPaired, 17, 3, 18, 1);
      Channels(l, 5, 5, kTavelKindDO, kDOs, 20, 3, 19, 1);
      break;
    default:
      break;
  }
  return l;
}

// A field takes 11 characters with its bar, so seven channels give 77 and stay well below the cut.
std::string TavelIOKindText(const int32_t* ids, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    char field[16];
    std::snprintf(field, sizeof field, "[%08X]|", static_cast<unsigned>(ids[i]));
    text += field;
  }
  if (text.size() > 255) text.resize(255);
  return text;
}

// The index counts from 0. In "[000000E1]|[000000E2]|" index 1 starts at character 11 and gives
// 226; index 2 starts at the end, finds an empty field and gives 0. The last field may lack its
// bar.
int32_t TavelIOKindField(std::string_view text, size_t index) {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    const size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) return 0;
    start = bar + 1;
  }
  std::string_view field = text.substr(start);
  field = field.substr(0, field.find('|'));
  if (field.size() != 10 || field.front() != '[' || field.back() != ']') return 0;
  uint32_t v = 0;
  for (char c : field.substr(1, 8)) {
    const int d = HexDigitOrNegative(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

// ---- I/O modules ----------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELIO, TNodRessTAVEL)

void TNodRessTAVELIO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

const TPropTable<TNodRessTAVELIO>& TNodRessTAVELIO::Props() {
  using T = TNodRessTAVELIO;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // No text is stored in the object: reading builds it from the channels, and writing rebuilds the
  // channels' points from it.
  static constexpr P::Row kRows[] = {
      P::Computed(
          {kTavelIOPropIOKind, kVString, kPropFlagsStored, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueString(rec, n.IOKindText());
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            n.ApplyIOKind(ValueAsText(rec));
            return true;
          })
          .Named("IOKind"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVELIO::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessTAVEL::PropertyName(index);
}

bool TNodRessTAVELIO::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table knows ends here even when the answer is false; the base class sees only the
  // others.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

bool TNodRessTAVELIO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVEL::SetProperty(index, rec);
}

void TNodRessTAVELIO::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action == kActCreate) {
    // The layout has to be in place before the loop, since ApplyChannel ignores channels beyond
    // Count. The loop then makes the default points.
    layout_ = TavelIOLayout(OwnTypeCode());
    Props().Declare(*this);
    for (size_t n = 1; n <= layout_.Count; ++n) ApplyChannel(n);
  } else if (action == kActStart) {
    // Runs before the search by name, because PointName gives the present numbering and would miss
    // the older names. The closing channels are cleared last, once it is known which children
    // belong to a channel.
    AdoptOlderOutputNames();
    // Points loaded with the structure file take their channels again.
    for (size_t n = 1; n <= layout_.Count; ++n) {
      TTavelChannel& c = layout_.Channels[n - 1];
      if (c.Point == nullptr && c.Chosen != 0) {
        c.Point = NodCast<TNodRess>(ChildByName(PointName(n, c.Chosen)));
      }
    }
    FreeClosingChannelPoints();
  }
}

void TNodRessTAVELIO::FreeClosingChannelPoints() {
  // Older trees could keep a point on the channel after a three-point
  // command; that channel is the valve's closing output, so such a point
  // drives nothing now: it goes rather than show a state it does not have.
  static constexpr int32_t kPointClasses[] = {
      kClassIdTavelDI,  kClassIdTavelAlarm,  kClassIdTavelDO,      kClassIdTavelDOCP,
      kClassIdTavelSVA, kClassIdTavelPIDSVA, kClassIdTavelAI,      kClassIdTavelAO,
      kClassIdTavelAVA, kClassIdTavelFP,     kClassIdTavelFPDirect};
  // Starts at 2, as channel 1 has no channel before it that could claim it.
  for (size_t n = 2; n <= layout_.Count; ++n) {
    if (!IsThreePoint(n - 1) || layout_.Channels[n - 1].Point != nullptr) continue;
    // The name depends on the class, and the leftover's class is not known, so each point class is
    // tried in turn.
    for (int32_t class_id : kPointClasses) {
      TNod* left = ChildByNameOfClass(PointName(n, class_id), *TavelPointClass(class_id));
      if (left == nullptr) continue;
      // A child found by name may be the point of another channel; such a child must stay.
      bool taken = false;
      for (const TTavelChannel& c : layout_.Channels) taken = taken || c.Point == left;
      if (!taken) DeleteChild(left);
    }
  }
}

// Gives the outputs on channels 3 and 4 of codes 9 and 26 their present names and takes them as
// channel points. If both an AO and an AV child exist for a channel, the AO is taken.
void TNodRessTAVELIO::AdoptOlderOutputNames() {
  const uint8_t code = OwnTypeCode();
  if (code != 9 && code != 26) return;
  // Older trees named a 511's outputs after their channel (AO3, AO4, AV3,
  // AV4).
  for (size_t n = 3; n <= 4; ++n) {
    int32_t class_id = kClassIdTavelAO;
    std::string prefix = "AO";
    auto* old = NodCast<TNodRess>(
        ChildByNameOfClass(prefix + std::to_string(n), *TavelPointClass(class_id)));
    if (old == nullptr) {
      class_id = kClassIdTavelAVA;
      prefix = "AV";
      old = NodCast<TNodRess>(
          ChildByNameOfClass(prefix + std::to_string(n), *TavelPointClass(class_id)));
    }
    if (old == nullptr) continue;
    TTavelChannel& c = layout_.Channels[n - 1];
    // The point made by default on creation gives way to the saved one, and goes first so that its
    // name is free for the rename.
    if (c.Point != nullptr && c.Point != old) {
      TNodRess* replaced = c.Point;
      c.Point = nullptr;
      DeleteChild(replaced);
    }
    // AO3 becomes AO1 and AV4 becomes AV2. Chosen must follow the adopted class, or the next
    // ApplyChannel would delete the point as one of the wrong class.
    old->Rename(prefix + std::to_string(n - 2));
    c.Point = old;
    c.Chosen = class_id;
  }
}

// Keeps the channels from pointing at a deleted node. Chosen stays, so a later ApplyChannel can
// make the point again.
void TNodRessTAVELIO::ChildRemoved(TNod* child) {
  TNodRessTAVEL::ChildRemoved(child);
  for (TTavelChannel& c : layout_.Channels) {
    if (c.Point == child) c.Point = nullptr;
  }
}

TNodRess* TNodRessTAVELIO::ChannelPoint(size_t n) const {
  return n >= 1 && n <= layout_.Count ? layout_.Channels[n - 1].Point : nullptr;
}

// Derives the child's name from the class and the channel number. Outputs that follow inputs are
// counted from 1 again: channel 4 of a 520 as DO is DO1, channel 3 of a 511 as AO is AO1. Classes
// sharing a prefix, such as DI and alarm, get the same name, which ApplyChannel has to allow for.
std::string TNodRessTAVELIO::PointName(size_t n, int32_t class_id) const {
  size_t number = n;
  const uint8_t code = OwnTypeCode();
  const bool outputs_after_inputs = code == 16 || code == 9 || code == 26;
  std::string base;
  switch (class_id) {
    case kClassIdTavelDI:
    case kClassIdTavelAlarm:
      base = "DI";
      break;
    case kClassIdTavelDO:
    case kClassIdTavelDOCP:
      base = "DO";
      break;
    case kClassIdTavelSVA:
    case kClassIdTavelPIDSVA:
      base = "SV";
      break;
    case kClassIdTavelAI:
      base = "AI";
      break;
    case kClassIdTavelAO:
      base = "AO";
      break;
    case kClassIdTavelAVA:
      base = "AV";
      break;
    case kClassIdTavelFP:
    case kClassIdTavelFPDirect:
      base = "FP";
      break;
    default:
      return {};
  }
  if (outputs_after_inputs && base != "DI" && base != "AI") number -= code == 16 ? 3 : 2;
  return base + std::to_string(number);
}

// Goes by the chosen class, not the child, so it already holds before the point has been made.
bool TNodRessTAVELIO::IsThreePoint(size_t n) const {
  if (n < 1 || n > layout_.Count) return false;
  const int32_t id = layout_.Channels[n - 1].Chosen;
  return id == kClassIdTavelSVA || id == kClassIdTavelPIDSVA;
}

// Choosing SVA on channel 1 of a 502 makes SV1, sets channel 2 to 0 and deletes DO2. Going back to
// DO on channel 1 does not bring DO2 back; channel 2 stays empty until it is chosen again.
void TNodRessTAVELIO::ChooseChannel(size_t n, int32_t class_id) {
  if (n < 1 || n > layout_.Count) return;
  // The channel after a three-point command is its second output.
  if (n >= 2 && IsThreePoint(n - 1)) class_id = 0;
  layout_.Channels[n - 1].Chosen = class_id;
  ApplyChannel(n);
  // A three-point command takes the next channel as its closing output: a
  // point left there would keep the valve from ever closing.
  if (IsThreePoint(n) && n < layout_.Count && layout_.Channels[n].Chosen != 0) {
    layout_.Channels[n].Chosen = 0;
    ApplyChannel(n + 1);
  }
}

// Makes the child match Chosen: a point of another class is deleted, a fitting one is kept, a
// missing one is found or made. Calling it again without a new choice changes no point. A Chosen
// without a class leaves the channel empty.
void TNodRessTAVELIO::ApplyChannel(size_t n) {
  if (n < 1 || n > layout_.Count) return;
  TTavelChannel& c = layout_.Channels[n - 1];
  const TNodClass* cls = TavelPointClass(c.Chosen);
  if (c.Point != nullptr && (cls == nullptr || c.Point->ClassID() != c.Chosen)) {
    TNodRess* old = c.Point;
    c.Point = nullptr;
    DeleteChild(old);
  }
  if (cls == nullptr || c.Point != nullptr) {
    OrderChannels();
    return;
  }
  const std::string name = PointName(n, c.Chosen);
  // A child that already has the right name and class is taken over as it is, without being
  // disabled.
  if (auto* existing = NodCast<TNodRess>(ChildByNameOfClass(name, *cls))) {
    c.Point = existing;
  } else {
    // Frees the name when a child of another class holds it, as when DI1 changes from input to
    // alarm.
    if (TNod* other = ChildByName(name)) DeleteChild(other);
    const bool start = State() == kNodStarting || State() == kNodRunning;
    TNod* made = nullptr;
    if (TNodFolderRessource* ress = TNodFolderRessource::Instance()) {
      made = ress->GetOrCreateChild(*cls, this, name);
    } else {
      made = AddFixedChild(*cls, name, start, static_cast<int32_t>(n));
    }
    c.Point = NodCast<TNodRess>(made);
    if (c.Point != nullptr) c.Point->SetBoolean(false);  // points run once enabled
  }
  OrderChannels();
}

void TNodRessTAVELIO::OrderChannels() {
  // Moves the points to the front from the last channel to the first, so channel 1 ends up
  // foremost. The unsigned counter stops at 0 without wrapping.
  for (size_t n = layout_.Count; n >= 1; --n) {
    if (TNodRess* p = layout_.Channels[n - 1].Point) p->MoveAmongSiblings(0);
  }
}

std::string TNodRessTAVELIO::IOKindText() const {
  int32_t ids[kTavelChannelMax] = {};
  for (size_t n = 1; n <= layout_.Count; ++n) {
    const TTavelChannel& c = layout_.Channels[n - 1];
    // The existing child's class counts first; Chosen stands in where the channel has no point.
    ids[n - 1] = c.Point != nullptr ? c.Point->ClassID() : c.Chosen;
  }
  return TavelIOKindText(ids, layout_.Count);
}

// Works upwards so that the test on channel n - 1 sees the class just set.
// "[000000E8]|[000000E2]|" puts SVA on channel 1 and leaves channel 2 at 0 despite its field. A
// missing or malformed field also empties its channel.
void TNodRessTAVELIO::ApplyIOKind(std::string_view text) {
  for (size_t n = 1; n <= layout_.Count; ++n) {
    // As on the page: the channel after a three-point command is the
    // valve's closing output, whatever the text names for it (a point there
    // would take its request bytes and the valve would never close).
    const int32_t id = n >= 2 && IsThreePoint(n - 1) ? 0 : TavelIOKindField(text, n - 1);
    layout_.Channels[n - 1].Chosen = id;
    ApplyChannel(n);
  }
}

// The exact length check comes first, so the channel offsets below lie within the reply.
bool TNodRessTAVELIO::DecodeData(std::string_view sub) {
  if (layout_.ReplyLength == 0 || sub.size() != layout_.ReplyLength) return false;
  TTavelChannelPoint* previous = nullptr;
  for (size_t n = 1; n <= layout_.Count; ++n) {
    const TTavelChannel& c = layout_.Channels[n - 1];
    auto* point = dynamic_cast<TTavelChannelPoint*>(c.Point);
    if (point != nullptr) {
      // The point gets everything from its offset to the end of the reply, not just its own
      // record.
      point->DecodeRecord(sub.substr(c.ReplyAt), *this);
    } else if (previous != nullptr && previous->DrivesNextChannel()) {
      previous->DecodeSecond(sub.substr(c.ReplyAt));
    }
    // Set to null by an empty channel too, so a second record can only go to the channel directly
    // after its point.
    previous = point;
  }
  return true;
}

void TNodRessTAVELIO::BuildData(std::string& sub, size_t budget) {
  (void)budget;
  if (layout_.RequestLength == 0) return;
  // Zero filling gives channels without a point a defined record. Byte 0 carries the length and
  // byte 1 the command.
  sub.assign(layout_.RequestLength, '\0');
  sub[0] = static_cast<char>(layout_.RequestLength);
  const uint8_t code = OwnTypeCode();
  const bool led = LedOnClosed() && (code == 4 || code == 3 || code == 10 || code == 16);
  sub[1] = static_cast<char>(led ? 24 : 8);
  TTavelChannelPoint* previous = nullptr;
  for (size_t n = 1; n <= layout_.Count; ++n) {
    const TTavelChannel& c = layout_.Channels[n - 1];
    auto* point = dynamic_cast<TTavelChannelPoint*>(c.Point);
    if (point != nullptr) {
      // Points write straight into the buffer and must keep to their record: channel 4 of a 502
      // starts at 11 and has three bytes before the end at 14.
      point->EncodeRecord(sub.data() + c.RequestAt, *this);
    } else if (previous != nullptr && previous->DrivesNextChannel()) {
      previous->EncodeSecond(sub.data() + c.RequestAt);
    }
    previous = point;
  }
}

// Without a process node the answer is false, and the request keeps command 8.
bool TNodRessTAVELIO::LedOnClosed() const {
  const TNodProcess* process = ProcessNode();
  return process != nullptr && process->Option(kProcOptReverseLedDI);
}

// Only the 513 and 913 have their points refreshed here; empty channels fail the cast and are
// passed over.
void TNodRessTAVELIO::AbsentHook() {
  const uint8_t code = OwnTypeCode();
  if (code != 11 && code != 28) return;
  for (size_t n = 1; n <= layout_.Count; ++n) {
    if (auto* point = dynamic_cast<TTavelChannelPoint*>(layout_.Channels[n - 1].Point)) {
      point->Refresh();
    }
  }
}
