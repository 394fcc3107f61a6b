/*
 * Turns the bytes that a field-bus module sends into point values, and point values into the bytes
 * sent back, for digital and analog inputs and outputs and a display output. DecodeChannel takes
 * one channel's bytes from the frame and moves a position shared with the caller, so a wrong step
 * would shift what is read next. ReadInput later turns the decoded state into the point's input.
 * On the way out ComputeOutput fixes command_, which the encoders send and DecodeChannel compares
 * with the module's echo, asking the site for a write when they differ. Property access tries the
 * class's own table first, then the base class.
 */
#include "fieldbus/kelbus/kelbus_points.h"

#include <algorithm>
#include <cmath>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod_record.h"
#include "resources/points/point_ids.h"
#include "tree/values/conversions.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

constexpr int32_t kMinPulseMax = 1893455999;

// Reading past the end gives 0, so a frame cut short decodes as zero bytes instead of reading
// outside the buffer. The decoders rely on this, as they read position + 1 without a length check.
uint8_t At(std::string_view frame, size_t position) {
  return position < frame.size() ? static_cast<uint8_t>(frame[position]) : 0;
}

// The catalogue name of the point's module.
std::string_view ModuleName(const TNodRessKelBusSite* site) {
  // Without a site the name is empty and matches no module tested in TNodRessKelBus_AI::ReadInput,
  // which then takes the general conversion.
  return site != nullptr ? KelBusKind(site->TypeIndex()).Name : std::string_view();
}

}  // namespace

// Scales 0..100 to 0..255 and drops the fraction: 50 gives 127.5, hence 127, and 40 gives 102.
uint8_t KelBusPercentByte(double percent) {
  // 255 / 100 rather than 2.55, which is not exact in binary: 100 % must
  // give 255, not 254.
  const double v = std::trunc(percent * 255.0 / 100.0);
  // Written as a negated comparison so that NaN also ends up here as 0. Both limits are applied
  // before the cast, because converting an out-of-range double to uint8_t is undefined.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// The site is looked up through the parent at each call rather than kept in the point. The result
// can be null, and callers must test it before raising a write.
TNodRessKelBusSite* TKelBusChannel::SiteOf(TNod* point) const {
  return point != nullptr ? NodCast<TNodRessKelBusSite>(point->Parent()) : nullptr;
}

// ---------------------------------------------------------------------------
// Digital input

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_DI, TNodRessDI_)

void TNodRessKelBus_DI::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusDI, kIconRess, kTextKelBusDILabel);
}

const TPropTable<TNodRessKelBus_DI>& TNodRessKelBus_DI::Props() {
  using T = TNodRessKelBus_DI;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Integration stops at 7 because EncodeChannel shifts it into bits 1 to 3 of a single byte; a
  // larger value would run into the fault flag at 0x10. CountIndex is left out of the range given
  // to Declare, as Action declares it separately as an output pin.
  static constexpr P::Row kRows[] = {
      P::Small({kKelBusDIPropIntegration, kVSmall, kPropFlagsStored, 0}, &T::integration_, 0, 7)
          .Named("Integration"),
      P::Bool({kKelBusDIPropNot, kVBool, kPropFlagsStored, 0}, &T::not_).Named("Not"),
      P::Long({kKelBusDIPropMinPulse, kVLong, kPropFlagsStored, 0}, &T::min_pulse_, 0, kMinPulseMax)
          .Named("MinPulse"),
      P::Bool({kKelBusDIPropFall, kVBool, kPropFlagsStored, 0}, &T::fall_).Named("Fall"),
      P::Long(PropByHand(kKelBusDIPropCountIndex), &T::count_index_, 0, 2147483647),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBus_DI::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessDI_::PropertyName(index);
}

bool TNodRessKelBus_DI::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is optional: once it recognises the index its result is final, even when
  // false. Only an index it doesn't serve goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessDI_::GetProperty(index, rec);
}

bool TNodRessKelBus_DI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessDI_::SetProperty(index, rec);
}

void TNodRessKelBus_DI::Action(int action) {
  TNodRessDI_::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this, kKelBusDIPropIntegration, kKelBusDIPropFall);
      clear_ = NodCast<TNodPropIOInBoolean>(NodDeclarePinNamed(
          this, kKelBusDIPropClear, TNodPropIOInBoolean::StaticClass(), "Clear", false, true, 18));
      NodDeclarePinNamed(this, kKelBusDIPropCountIndex, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "CountIndex", false, true, 18);
      NodSetPinState(this, kDigPropValue, false, true, 9);
      NodSetPinState(this, kDigPropInput, false, true, 15);
      return;
    case kActStart:
      // accepted_ holds the level before inversion, so starting it equal to not_ makes ReadInput
      // store false until a frame brings another level, whether or not the input is inverted.
      accepted_ = not_;
      pulse_timer_ = 0;
      return;
    default:
      return;
  }
}

// Takes two bytes, state then pulse counter. The position is capped at end, so a short frame can't
// carry it beyond the limit set by the caller.
void TNodRessKelBus_DI::DecodeChannel(std::string_view frame, size_t end, size_t& position) {
  const uint8_t state = At(frame, position);
  const uint8_t counter = At(frame, position + 1);
  position = std::min(position + 2, end);
  const bool raw = (state & 0x01) != 0;
  // After an accepted change, further changes are ignored until the min_pulse_ timer has run out.
  // They aren't queued: the next frame after that is compared afresh, so a level that came and
  // went in between leaves no trace here, though the module's counter can still show it.
  if (raw != accepted_ && SecTimerDone(pulse_timer_)) {
    accepted_ = raw;
    SecTimerStart(pulse_timer_, min_pulse_);
  }
  SetFault((state & 0x10) != 0);
  if (counter != last_counter_) {
    const bool clearing = clear_ != nullptr && clear_->Value();
    if (!clearing) {
      // The cast back to uint8_t makes the difference survive the counter's wrap: from 250 to 3
      // the subtraction gives -247, which becomes 9 pulses.
      const int32_t advance = static_cast<uint8_t>(counter - last_counter_);
      // Added in 64 bits, since the sum could overflow int32_t before the limit below is applied.
      const int64_t next = int64_t{count_index_} + advance;
      // The count holds at its top rather than turning negative.
      count_index_ = static_cast<int32_t>(std::min<int64_t>(next, 2147483647));
      NotifyChildChange(kKelBusDIPropCountIndex);
    }
    // Updated even while Clear is held, so pulses arriving during that time are dropped instead of
    // being added in one jump once Clear is released.
    last_counter_ = counter;
  }
}

// Returns the accepted level and the fault to the module beside the integration setting.
// Integration 3 with both flags set gives 0x06 | 0x01 | 0x10 = 0x17.
void TNodRessKelBus_DI::EncodeChannel(std::string& request) {
  uint8_t b = static_cast<uint8_t>(integration_ << 1);
  if (accepted_) b |= 0x01;
  if (Fault()) b |= 0x10;
  request.push_back(static_cast<char>(b));
}

// Inversion is applied only here, which leaves accepted_ comparable with the raw bit of the next
// frame.
void TNodRessKelBus_DI::ReadInput() {
  StoreInput(accepted_ != not_);
}

void TNodRessKelBus_DI::Cycle() {
  TNodRessDI_::Cycle();
  // Clear takes effect here without waiting for a frame. Testing the count first means that a
  // Clear held on notifies once, not at every cycle.
  if (count_index_ != 0 && clear_ != nullptr && clear_->Value()) {
    count_index_ = 0;
    NotifyChildChange(kKelBusDIPropCountIndex);
  }
}

// ---------------------------------------------------------------------------
// Digital output

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_DO, TNodRessDO_)

void TNodRessKelBus_DO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusDO, kIconRess, kTextKelBusDOLabel);
}

const TPropTable<TNodRessKelBus_DO>& TNodRessKelBus_DO::Props() {
  using T = TNodRessKelBus_DO;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // BackValue can't be written through the table; it changes only when DecodeChannel sees a
  // different state from the module.
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kKelBusDOPropBackValue), &T::back_value_).ReadOnly(),
      P::Bool({kKelBusDOPropNotDO, kVBool, kPropFlagsStored, 0}, &T::not_do_).Named("NotDO"),
      P::Bool({kKelBusDOPropDefDO, kVBool, kPropFlagsStored, 0}, &T::def_do_).Named("DefDO"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBus_DO::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessDO_::PropertyName(index);
}

bool TNodRessKelBus_DO::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessDO_::GetProperty(index, rec);
}

bool TNodRessKelBus_DO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessDO_::SetProperty(index, rec);
}

void TNodRessKelBus_DO::Action(int action) {
  TNodRessDO_::Action(action);
  if (action != kActCreate) return;
  NodDeclarePinNamed(this, kKelBusDOPropBackValue, TNodPropIOOutVirtualDigital::StaticClass(),
                     "BackValue", false, true, 7);
  Props().Declare(*this, kKelBusDOPropNotDO, kKelBusDOPropDefDO);
}

// The inversion is already in command_, so it is compared directly with the state read back and
// sent as it stands.
void TNodRessKelBus_DO::ComputeOutput() {
  command_ = Output() != not_do_;
}

// Only bit 0 of the first byte is used, but the channel occupies two bytes and both must be passed
// over.
void TNodRessKelBus_DO::DecodeChannel(std::string_view frame, size_t end, size_t& position) {
  const bool back = (At(frame, position) & 0x01) != 0;
  position = std::min(position + 2, end);
  if (back != back_value_) {
    back_value_ = back;
    NotifyChildChange(kKelBusDOPropBackValue);
  }
  // Checked on every frame, not just when the state read back changes, so the request for a write
  // is raised again for as long as the module disagrees with the command.
  if (command_ != back_value_) {
    if (TNodRessKelBusSite* site = SiteOf(this)) site->RaiseWrite(kKelBusWriteDOChanged);
  }
}

void TNodRessKelBus_DO::EncodeChannel(std::string& request) {
  // Recomputed first so that the request carries the current output. EncodeOutputWrite doesn't do
  // this and sends the command last computed.
  ComputeOutput();
  // Bit 7 carries DefDO as configured, without the NotDO inversion, and bit 0 the command: both
  // set give 0x81.
  request.push_back(static_cast<char>((def_do_ ? 0x80 : 0) | (command_ ? 0x01 : 0)));
}

void TNodRessKelBus_DO::EncodeOutputWrite(std::string& request) {
  request.push_back(command_ ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Analog input

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_AI, TNodRessAI_)

void TNodRessKelBus_AI::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusAI, kIconRess, kTextKelBusAILabel);
}

const TPropTable<TNodRessKelBus_AI>& TNodRessKelBus_AI::Props() {
  using T = TNodRessKelBus_AI;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Bool({kKelBusAIPropFilter, kVBool, kPropFlagsStored, 0}, &T::filter_).Named("Filter"),
      P::Long({kKelBusAIPropOffset, kVLong, kPropFlagsStored, 0}, &T::offset_).Named("Offset"),
      P::Declared({kKelBusAIPropConvert, &TNodPropConvert::StaticClass, kPropFlagsStored, 0})
          .Named("Convert"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBus_AI::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessAI_::PropertyName(index);
}

bool TNodRessKelBus_AI::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessAI_::GetProperty(index, rec);
}

bool TNodRessKelBus_AI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessAI_::SetProperty(index, rec);
}

void TNodRessKelBus_AI::Action(int action) {
  TNodRessAI_::Action(action);
  if (action != kActCreate) return;
  filter_ = false;
  ClearSample5(samples_);
  // Declare comes before the lookup because the converter is one of the declared properties, and
  // convert_ is a shortcut to its node.
  Props().Declare(*this);
  convert_ = NodCast<TNodPropConvert>(PropertyNode(kKelBusAIPropConvert));
}

void TNodRessKelBus_AI::ChildRemoved(TNod* child) {
  TNodRessAI_::ChildRemoved(child);
  // Drops the shortcut when the converter node is removed, so that EncodeChannel and ReadInput
  // don't follow a stale pointer.
  if (child == convert_) convert_ = nullptr;
}

void TNodRessKelBus_AI::DecodeChannel(std::string_view frame, size_t end, size_t& position) {
  const uint8_t high = At(frame, position);
  const uint8_t low = At(frame, position + 1);
  position = std::min(position + 2, end);
  // The value is sign and magnitude, not two's complement: bit 7 of the high byte is the sign and
  // the low six bits extend the low byte. Bytes 0x81 0x02 give 258, then -258. Bit 6 overrides the
  // magnitude with the full scale 16383, and the sign still applies.
  int32_t raw = (high & 0x40) != 0 ? 0x3FFF : (high & 0x3F) * 256 + low;
  if ((high & 0x80) != 0) raw = -raw;
  raw_ = filter_ ? TrimmedMean5(raw, samples_) : raw;
}

void TNodRessKelBus_AI::EncodeChannel(std::string& request) {
  // Without a converter the kind counts as 0, which isn't in the resistive list, so the byte sent
  // is 0x00.
  const uint8_t kind = convert_ != nullptr ? convert_->Kind() : 0;
  const bool resistive = kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 7 || kind == 8;
  request.push_back(static_cast<char>(resistive ? 0x80 : 0x00));
}

void TNodRessKelBus_AI::ReadInput() {
  // The offset is in raw units, added before any scaling. For the two modules named below one unit
  // is a sixteenth: raw 392 with offset 8 gives 400, stored as 25.
  const int32_t x = raw_ + offset_;
  const std::string_view module = ModuleName(SiteOf(this));
  if (module == "IAV" || module == "Zorizu") {
    StoreInput(x * 0.0625);
  } else {
    StoreInput(ConvertRaw(convert_, x));
  }
}

// ---------------------------------------------------------------------------
// Analog output

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_AO, TNodRessAO_)

void TNodRessKelBus_AO::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusAO, kIconRess, kTextKelBusAOLabel);
}

const TPropTable<TNodRessKelBus_AO>& TNodRessKelBus_AO::Props() {
  using T = TNodRessKelBus_AO;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Long({kKelBusAOPropDefAO, kVLong, kPropFlagsStored, 0}, &T::def_ao_, 0, 100)
          .Named("DefAO"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBus_AO::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessAO_::PropertyName(index);
}

bool TNodRessKelBus_AO::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessAO_::GetProperty(index, rec);
}

bool TNodRessKelBus_AO::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessAO_::SetProperty(index, rec);
}

void TNodRessKelBus_AO::Action(int action) {
  TNodRessAO_::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

// command_ is the byte itself, already scaled, so that DecodeChannel can compare it exactly with
// the echo instead of comparing percentages.
void TNodRessKelBus_AO::ComputeOutput() {
  command_ = KelBusPercentByte(Output());
}

void TNodRessKelBus_AO::DecodeChannel(std::string_view frame, size_t end, size_t& position) {
  // The echo is the channel's second byte, the same place where EncodeOutputWrite puts the command
  // after a leading 0.
  const uint8_t echo = At(frame, position + 1);
  position = std::min(position + 2, end);
  if (echo != command_) {
    if (TNodRessKelBusSite* site = SiteOf(this)) site->RaiseWrite(kKelBusWriteAOChanged);
  }
}

void TNodRessKelBus_AO::EncodeChannel(std::string& request) {
  // This request carries the safety value, scaled like an output, and not the command, which goes
  // out through EncodeOutputWrite.
  request.push_back(static_cast<char>(KelBusPercentByte(def_ao_)));
}

void TNodRessKelBus_AO::EncodeOutputWrite(std::string& request) {
  request.push_back(0);
  request.push_back(static_cast<char>(command_));
}

// ---------------------------------------------------------------------------
// Display-mode analog output

namespace {

constexpr double kDisplayOutMin = -99;
constexpr double kDisplayOutMax = 255;

}  // namespace

// Mode 1 sends tenths, so 21.5 becomes 215; mode 2 shifts by 128 so that negative values fit in a
// byte, -20 becoming 108. Other modes send the whole part. Results outside 0..255 are held at the
// limits, and NaN gives 0.
uint8_t KelBusDisplayByte(uint8_t mode, double output) {
  double v = output;
  if (mode == 1) v = output * 10;
  if (mode == 2) v = output + 128;
  v = std::trunc(v);
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

// Limits a value to what the mode can show; in mode 1 the top of 25.5 is the 255 that a byte can
// hold in tenths. Modes other than 1 to 3 leave the value alone, apart from NaN.
double KelBusDisplayInput(uint8_t mode, double value) {
  double low = 0;
  double high = 0;
  switch (mode) {
    case 1:
      low = 0, high = 25.5;
      break;
    case 2:
      low = -99, high = 99;
      break;
    case 3:
      low = 0, high = 99;
      break;
    default:
      return std::isnan(value) ? 0 : value;
  }
  // std::clamp would let NaN through, since its comparisons are all false, so NaN is replaced by
  // the low limit first: -99 in mode 2.
  if (std::isnan(value)) return low;
  return std::clamp(value, low, high);
}

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBus_AOAF, TNodRessKelBus_AO)

void TNodRessKelBus_AOAF::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusAO, kIconRess, kTextKelBusAOLabel);
}

const TPropTable<TNodRessKelBus_AOAF>& TNodRessKelBus_AOAF::Props() {
  using T = TNodRessKelBus_AOAF;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Small({kKelBusAOAFPropScreenMode, kVSmall, kPropFlagsStored, 0}, &T::screen_mode_, 0, 9)
          .Named("ScreenMode"),
      // The AO's safety value, declared by the AO, kept to the display's
      // output range rather than 0..100.
      P::Long({kKelBusAOPropDefAO, kVLong, kPropFlagsStored, 0}, &T::def_ao_, int32_t(kDisplayOutMin),
              int32_t(kDisplayOutMax))
          .Named("DefAO"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBus_AOAF::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessKelBus_AO::PropertyName(index);
}

bool TNodRessKelBus_AOAF::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessKelBus_AO::GetProperty(index, rec);
}

bool TNodRessKelBus_AOAF::SetProperty(int32_t index, const TVODRecord& rec) {
  // This table must be asked before the AO's: both have a DefAO row on the same field, and the
  // AO's would apply 0..100.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessKelBus_AO::SetProperty(index, rec);
}

void TNodRessKelBus_AOAF::Action(int action) {
  TNodRessKelBus_AO::Action(action);
  if (action != kActCreate) return;
  // Only ScreenMode is declared here, because the AO's Action has just declared DefAO.
  Props().Declare(*this, kKelBusAOAFPropScreenMode);
  screen_mode_ = 0;
  SetOutputRange(kDisplayOutMin, kDisplayOutMax);
}

void TNodRessKelBus_AOAF::ReadInput() {
  TNodRessKelBus_AO::ReadInput();
  // The base class has to store its input first; that value is then read back, limited for the
  // current mode and stored again.
  StoreInput(KelBusDisplayInput(ScreenMode(), Input()));
}

void TNodRessKelBus_AOAF::ComputeOutput() {
  command_ = KelBusDisplayByte(ScreenMode(), Output());
}

void TNodRessKelBus_AOAF::DecodeChannel(std::string_view frame, size_t end, size_t& position) {
  const uint8_t echo = At(frame, position + 1);
  // A display channel takes three bytes in the frame against the plain AO's two, which is why the
  // decoder is overridden although the echo sits at the same place.
  position = std::min(position + 3, end);
  if (echo != command_) {
    if (TNodRessKelBusSite* site = SiteOf(this)) site->RaiseWrite(kKelBusWriteAOChanged);
  }
}

// Sends two bytes, the command last computed and the display mode, where the plain AO sends one
// byte with its safety value.
void TNodRessKelBus_AOAF::EncodeChannel(std::string& request) {
  request.push_back(static_cast<char>(command_));
  request.push_back(static_cast<char>(screen_mode_));
}
