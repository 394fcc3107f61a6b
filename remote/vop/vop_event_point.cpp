/*
 * Keeps the last event of one remote object as a letter, a status text and a date, and turns the
 * letter into the point's alarm input. Values come in together through Update, or one at a time
 * through a property table that SetProperty consults before the base class. Update drives the
 * alarm at once and stamps it with the event's date, while a letter written as a property reaches
 * the alarm at the next Cycle. Creation sets the point's options and declares pins for the same
 * three properties.
 */
#include "remote/vop/vop_event_point.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/remote_ids.h"
#include "remote/vop/vop_import_texts.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/users/rights_set.h"
#include "tree/values/pins.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEVOPEvent, TNodRessIEProcessClass)

namespace {
constexpr int kDateFormat = 8;
constexpr size_t kStatusMax = 255;
}  // namespace

void TNodRessIEVOPEvent::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEVOPEvent, kIconIESite, kTextVOPEventLabel);
}

void RegisterVOPEventPointClass() { RegisterNodClass(TNodRessIEVOPEvent::StaticClass()); }

const TPropTable<TNodRessIEVOPEvent>& TNodRessIEVOPEvent::Props() {
  using T = TNodRessIEVOPEvent;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kVOPEventPropKind),
                  [](T& n, TVODRecord& rec) {
                    return MakeValueString(rec, std::string(1, n.letter_)), true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // An empty text keeps the letter.
                    const std::string text = ValueAsText(rec);
                    // Only the first character counts, so writing "Alarm" stores 'A'. Nothing here
                    // touches the alarm input.
                    if (!text.empty() && text[0] != n.letter_) {
                      n.letter_ = text[0];
                      n.NotifyChildChange(kVOPEventPropKind);
                    }
                    return true;
                  })
          .Named("EventKind"),
      P::Computed(PropByHand(kVOPEventPropStatus),
                  [](T& n, TVODRecord& rec) { return MakeValueString(rec, n.status_), true; },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    n.status_ = Cut(ValueAsText(rec), kStatusMax);
                    n.NotifyChildChange(kVOPEventPropStatus);
                    return true;
                  })
          .Named("EventStatus"),
      P::Computed(PropByHand(kVOPEventPropDate),
                  [](T& n, TVODRecord& rec) {
                    return MakeValueString(rec, FormatSecs(int32_t(n.date_), kDateFormat)), true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // The clamp comes before the unsigned cast: a negative parse result becomes 0,
                    // where -1 would otherwise turn into 4294967295.
                    n.date_ = uint32_t(std::max(0, ParseSecs(ValueAsText(rec), kDateFormat)));
                    n.NotifyChildChange(kVOPEventPropDate);
                    return true;
                  })
          .Named("EventDate"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessIEVOPEvent::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIEProcessClass::PropertyName(index);
}

bool TNodRessIEVOPEvent::GetProperty(int32_t index, TVODRecord& rec) {
  // A result from the table is final even when it is false; the base class is asked only for an
  // index the table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::GetProperty(index, rec);
}

bool TNodRessIEVOPEvent::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEProcessClass::SetProperty(index, rec);
}

void TNodRessIEVOPEvent::Action(int action) {
  // Set ahead of the base call, so the base class's own creation step already runs with these
  // options.
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kRessOptNoJrnl | kRessOptNoWitnessDelays));
    SetPageFlags(uint8_t(PageFlags() | kIEPageNoModeBlock | kIEPageNoStatusFormat));
    SetActivationTextId(kTextVOPEventWitness);
  }
  TNodRessIEProcessClass::Action(action);
  if (action != kActCreate) return;
  // Nothing is exchanged with the remote station: the import writes it.
  SetKind(kIEKindImport);
  const TNodClass& text = TNodPropIOOutVirtualString::StaticClass();
  // The numbers and names repeat those of the property table and must stay in step with it.
  NodDeclarePinNamed(this, kVOPEventPropKind, text, "EventKind", true, true, 2);
  NodDeclarePinNamed(this, kVOPEventPropStatus, text, "EventStatus", true, true, 4);
  NodDeclarePinNamed(this, kVOPEventPropDate, text, "EventDate", true, true, 6);
  NodSetPinState(this, kRessPropFault, false, true, 13);
  NodSetPinState(this, kRessPropSynchro, false, true, 15);
}

void TNodRessIEVOPEvent::Cycle() {
  TNodRessIEProcessClass::Cycle();
  // Works from the stored letter alone and passes no date, unlike Update.
  SetWitnessInput(Raises(letter_));
}

// Stores and announces only what differs. The status is cut before it is compared, so a
// 300-character text whose first 255 characters match the stored ones counts as unchanged. The
// letter goes last: when its change is announced, status and date already belong to the same
// event.
void TNodRessIEVOPEvent::Update(uint32_t date, char letter, std::string_view status) {
  const std::string text = Cut(status, kStatusMax);
  if (text != status_) {
    status_ = text;
    NotifyChildChange(kVOPEventPropStatus);
  }
  if (date != date_) {
    date_ = date;
    NotifyChildChange(kVOPEventPropDate);
  }
  if (letter != letter_) {
    letter_ = letter;
    NotifyChildChange(kVOPEventPropKind);
  }
  // Runs even when no field changed. The stored date is local time, hence the conversion to UTC
  // for the alarm's stamp.
  SetWitnessInputAt(Raises(letter_), uint32_t(LocalToUTC(int32_t(date_))));
}

void TNodRessIEVOPEvent::SetFirstGroups(uint32_t bits) {
  TNodPropAttribSet* groups = GroupProperty();
  if (groups == nullptr) return;
  // Works on a copy and stores the whole set back, which is how the words after the first survive.
  TAttribSet set = groups->RawSet();
  set.Words[0] = bits;
  groups->StoreSet(set);
}

// Empty when the point has no address property or one of another type; SetEventAddress does
// nothing in those cases.
std::string TNodRessIEVOPEvent::EventAddress() const {
  const auto* address = dynamic_cast<const TNodPropIEAddressVOP*>(AddressProperty());
  return address != nullptr ? address->VariableAddress() : std::string();
}

void TNodRessIEVOPEvent::SetEventAddress(std::string_view name) {
  if (auto* address = dynamic_cast<TNodPropIEAddressVOP*>(AddressProperty()))
    address->SetVariableAddress(name);
}
