// The power modules: 508, 508S, 510 and the second generation 522, 523.
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

// Links two families of power modules to the property tree: user inputs go out in each module's
// request, and each accepted reply comes back as readings on output pins. Both classes work alike:
// Action declares the pins at creation, BuildData turns the input pins into request bytes,
// DecodeData parses the reply into reading_ and notifies what changed, and GetProperty serves
// values from that state through the Props table. One index ties together an output's table row,
// its pin declaration and its Store call, so the three must stay in step. The k508 and kPwr ids
// overlap (42 is in both sets), which works because each class uses only its own set.
enum : int32_t {
  k508UserPower = 37,
  k508UserPowerOn = 38,
  k508BattVolt = 39,
  k508BattCharge = 40,
  k508Batt = 41,
  k508Power12v = 42,
  k508Mains = 43,
  kPwrOutEnable = 37,
  kPwrOutRearm = 38,
  kPwrFullPower = 42,
  kPwrStatus = 43,
  kPwrOut = 44,
  kPwrOutStatus = 45,
  kPwrOutPower = 46,
  kPwrBatt = 50,
  kPwrBattStatus = 51,
  kPwrBattVolt = 52,
  kPwrIn12v = 53,
  kPwrMains = 54,
  kPwrV15 = 55,
  kPwrIBatt = 56,
  kPwrIDCOut = 57,
  kPwrIDCOut2 = 58,
  kPwrI5V = 59,
};

// A missing pin reads as false, the same as a pin that is off, so request building needs no null
// check of its own.
bool InputPin(TNod* owner, int32_t index) {
  TNod* pin = owner->PropertyNode(index);
  return pin != nullptr && pin->AsBoolean();
}

// Notifies only on a real change, so a module that repeats the same reply causes no notifications.
// With BattTenths at 137, a reply of 137 returns at once, while 138 is stored and notified.
template <class T, class V>
void Store(TNod& n, T& field, V v, int32_t index) {
  if (field == v) return;
  // The field is written before the notification, so a listener that reads the property back
  // through GetProperty gets the new value.
  field = v;
  n.NotifyChildChange(index);
}

}  // namespace

// ---- 508, 508S, 510 -------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL508x, TNodRessTAVEL)

void TNodRessTAVEL508x::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

// The table holds no node state: each getter receives the node as n and reads its reading_ at the
// moment of the call. One static table therefore serves all nodes of the class, and a value needs
// no second copy in its pin.
const TPropTable<TNodRessTAVEL508x>& TNodRessTAVEL508x::Props() {
  using T = TNodRessTAVEL508x;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(k508UserPowerOn),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.UserPowerOn);
                    return true;
                  }),
      P::Computed(PropByHand(k508BattVolt),
                  [](T& n, TVODRecord& rec) {
                    // The reading is kept in tenths and scaled only here: 137 gives 13.7. Store
                    // thus compares the raw figure, not a rounded double.
                    MakeValueDouble(rec, n.reading_.BattTenths / 10.0);
                    return true;
                  }),
      P::Computed(PropByHand(k508BattCharge),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.BattCharge);
                    return true;
                  }),
      P::Computed(PropByHand(k508Batt),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Batt);
                    return true;
                  }),
      P::Computed(PropByHand(k508Power12v),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Power12v);
                    return true;
                  }),
      P::Computed(PropByHand(k508Mains),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Mains);
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// The rows of this table are given no names; these pins get theirs when Action declares them.
TNodName TNodRessTAVEL508x::PropertyName(int32_t index) const {
  return TNodRessTAVEL::PropertyName(index);
}

bool TNodRessTAVEL508x::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means the table has a row for the index, and its answer is final even when
  // it is false. Only an index without a row, such as UserPower (37), goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

// The base class handles every action first; the pins below are set up only on kActCreate.
void TNodRessTAVEL508x::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action != kActCreate) return;
  // Class 198 still declares its battery and 12 V pins, but with one flag false where the other
  // classes pass true. DecodeData stores and notifies those readings for it all the same.
  const bool secondary = ClassID() == 198;
  NodSetPinState(this, kTavelPropConnected, false, true, 7);
  if (TNod* pin = NodDeclarePinNamed(this, k508UserPower, TNodPropIOInBoolean::StaticClass(),
                                     "UserPower", false, true, 3)) {
    // Starts the input at true, so the first requests already ask for power unless something has
    // changed the pin since. Without this the request would carry whatever state a newly declared
    // pin has.
    pin->SetBoolean(true);
  }
  const TNodClass& digital = TNodPropIOOutVirtualDigital::StaticClass();
  NodDeclarePinNamed(this, k508UserPowerOn, digital, "UserPowerOn", false, true, 9);
  NodDeclarePinNamed(this, k508BattVolt, TNodPropIOOutVirtualAnalog::StaticClass(), "BattVolt",
                     false, !secondary, 11);
  NodDeclarePinNamed(this, k508BattCharge, digital, "BattCharge", false, !secondary, 13);
  NodSetPinState(this, kRessPropFault, false, true, 15);
  NodDeclarePinNamed(this, k508Batt, digital, "Batt", false, !secondary, 16);
  NodDeclarePinNamed(this, k508Power12v, digital, "Power12v", false, !secondary, 17);
  // Only the name depends on the class: 201 shows Power230v, the others Power24v. Index and
  // reading are the same, so the decoding needs no case for it.
  NodDeclarePinNamed(this, k508Mains, digital, ClassID() == 201 ? "Power230v" : "Power24v", false,
                     true, 18);
}

void TNodRessTAVEL508x::BuildData(std::string& sub, size_t budget) {
  (void)budget;
  // The input pin is read afresh for each request, so a change by the user goes out with the next
  // one built.
  sub = Tavel508Request(InputPin(this, k508UserPower));
}

bool TNodRessTAVEL508x::DecodeData(std::string_view sub) {
  // Parsing goes into a local reading, for two reasons: a rejected reply leaves the previous
  // values and the fault state untouched, and Store needs the old values to compare against.
  TTavel508Reading r;
  if (!TavelRead508(sub, r)) return false;
  TTavel508Reading& k = reading_;
  Store(*this, k.UserPowerOn, r.UserPowerOn, k508UserPowerOn);
  Store(*this, k.BattTenths, r.BattTenths, k508BattVolt);
  Store(*this, k.BattCharge, r.BattCharge, k508BattCharge);
  Store(*this, k.Batt, r.Batt, k508Batt);
  Store(*this, k.Power12v, r.Power12v, k508Power12v);
  Store(*this, k.Mains, r.Mains, k508Mains);
  k.Fault = r.Fault;
  // Runs on each accepted reply, not only when the flag differs from the last one. Fault has no
  // row in this class's table, so it is passed on here rather than through Store.
  SetFault(r.Fault);
  return true;
}

// ---- 522, 523 -------------------------------------------------------------------

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELPwr2, TNodRessTAVEL)

void TNodRessTAVELPwr2::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

// Two kinds of rows: the computed ones read reading_ through a getter, while the current rows at
// the end are bound straight to members of the node.
const TPropTable<TNodRessTAVELPwr2>& TNodRessTAVELPwr2::Props() {
  using T = TNodRessTAVELPwr2;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kPwrFullPower),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.reading_.FullPower);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrStatus),
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.reading_.Status);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrOut),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Out);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrOutStatus),
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.reading_.OutStatus);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrOutPower),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.reading_.OutPower);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrBatt),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Batt);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrBattStatus),
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.reading_.BattStatus);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrBattVolt),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.reading_.BattTenths / 10.0);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrIn12v),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.In12v);
                    return true;
                  }),
      P::Computed(PropByHand(kPwrMains),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.reading_.Mains);
                    return true;
                  }),
      // Written values stand until the next reply.
      P::Computed(
          {kPwrV15, kVDouble, kPropFlagsShown, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueDouble(rec, n.reading_.V15Tenths / 10.0);
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            n.reading_.V15Tenths = static_cast<int32_t>(ValueAsDouble(rec));
            return true;
          })
          .Named("V_15V"),
      P::Long({kPwrIBatt, kVLong, kPropFlagsShown, 0}, &T::i_batt_).Named("I_Batt"),
      P::Long({kPwrIDCOut, kVLong, kPropFlagsShown, 0}, &T::i_dcout_).Named("I_DCOut"),
      P::Long({kPwrIDCOut2, kVLong, kPropFlagsShown, 0}, &T::i_dcout2_).Named("I_DCOut2"),
      P::Long({kPwrI5V, kVLong, kPropFlagsShown, 0}, &T::i_5v_).Named("I_5V"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVELPwr2::PropertyName(int32_t index) const {
  // Only rows marked Named, V_15V and the currents, answer here. An empty name means the table has
  // none to give, and the base class is asked.
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessTAVEL::PropertyName(index);
}

bool TNodRessTAVELPwr2::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

bool TNodRessTAVELPwr2::SetProperty(int32_t index, const TVODRecord& rec) {
  // As with reading, the table's verdict is final for an index it serves; the base class sees only
  // the rest.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVEL::SetProperty(index, rec);
}

void TNodRessTAVELPwr2::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action != kActCreate) return;
  NodSetPinState(this, kTavelPropConnected, false, true, 8);
  if (TNod* pin = NodDeclarePinNamed(this, kPwrOutEnable, TNodPropIOInBoolean::StaticClass(),
                                     "OutEnable", false, true, 2)) {
    // Only OutEnable is switched on at creation. OutRearm keeps the state it was declared with, so
    // no rearm is requested from here.
    pin->SetBoolean(true);
  }
  NodDeclarePinNamed(this, kPwrOutRearm, TNodPropIOInBoolean::StaticClass(), "OutRearm", false,
                     true, 4);
  const TNodClass& digital = TNodPropIOOutVirtualDigital::StaticClass();
  const TNodClass& analog = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePinNamed(this, kPwrFullPower, analog, "FullPower", false, true, 10);
  NodDeclarePinNamed(this, kPwrStatus, analog, "Status", false, true, 12);
  NodDeclarePinNamed(this, kPwrOut, digital, "Out", false, true, 16);
  NodDeclarePinNamed(this, kPwrOutStatus, analog, "OutStatus", false, true, 18);
  NodDeclarePinNamed(this, kPwrOutPower, analog, "OutPower", false, true, 20);
  NodDeclarePinNamed(this, kPwrBatt, digital, "Batt", false, true, 24);
  NodDeclarePinNamed(this, kPwrBattStatus, analog, "BattStatus", false, true, 26);
  NodDeclarePinNamed(this, kPwrBattVolt, analog, "BattVolt", false, true, 28);
  NodDeclarePinNamed(this, kPwrIn12v, digital, "In12v", false, true, 32);
  // Class 211 names this pin In230v, the others In24v; the index stays kPwrMains, so table and
  // decoding are shared.
  NodDeclarePinNamed(this, kPwrMains, digital, ClassID() == 211 ? "In230v" : "In24v", false, true,
                     34);
  // The table itself declares its properties 55 to 59, which is why V_15V and the four currents
  // have no pin declaration above.
  Props().Declare(*this, kPwrV15, kPwrI5V);
}

void TNodRessTAVELPwr2::BuildData(std::string& sub, size_t budget) {
  (void)budget;
  // The request depends on the last reply as well as on the two pins: OutStatus is the value
  // DecodeData stored. Until a reply has been accepted, it is the initial value of reading_.
  sub = TavelPwr2Request(InputPin(this, kPwrOutEnable), reading_.OutStatus,
                         InputPin(this, kPwrOutRearm));
}

bool TNodRessTAVELPwr2::DecodeData(std::string_view sub) {
  TTavelPwr2Reading r;
  // A reply that cannot be read ends here with nothing stored, so the next request is still built
  // from the last good OutStatus.
  if (!TavelReadPwr2(sub, r)) return false;
  TTavelPwr2Reading& k = reading_;
  Store(*this, k.FullPower, r.FullPower, kPwrFullPower);
  Store(*this, k.Out, r.Out, kPwrOut);
  Store(*this, k.OutStatus, r.OutStatus, kPwrOutStatus);
  Store(*this, k.OutPower, r.OutPower, kPwrOutPower);
  Store(*this, k.Status, r.Status, kPwrStatus);
  Store(*this, k.Batt, r.Batt, kPwrBatt);
  Store(*this, k.BattStatus, r.BattStatus, kPwrBattStatus);
  Store(*this, k.BattTenths, r.BattTenths, kPwrBattVolt);
  Store(*this, k.V15Tenths, r.V15Tenths, kPwrV15);
  // The currents live in members of the node, not in reading_, because their table rows use
  // pointers to members, and C++ cannot form one to a field inside a nested struct. Store compares
  // with whatever the member holds now, so a reply that differs from a value written by hand
  // replaces it and notifies.
  Store(*this, i_batt_, r.IBatt, kPwrIBatt);
  Store(*this, i_dcout_, r.IDCOut, kPwrIDCOut);
  Store(*this, i_dcout2_, r.IDCOut2, kPwrIDCOut2);
  Store(*this, i_5v_, r.I5V, kPwrI5V);
  Store(*this, k.In12v, r.In12v, kPwrIn12v);
  Store(*this, k.Mains, r.Mains, kPwrMains);
  return true;
}
