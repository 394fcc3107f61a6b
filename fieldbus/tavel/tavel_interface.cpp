/*
 * Runs the interface module as a bus site: it keeps one child module per place, builds the site's
 * read requests and hands the answers to the children. Each call of AppendReadRequest makes one
 * kind of request, tried in the order search, serial port, firmware, module cycle, and chosen by
 * flags that earlier calls leave behind. DecodeAnswer sorts an answer by its command, and
 * EnsureModule creates, converts or refuses a module before its reply is decoded. Places count
 * from 1 but places_ is indexed from 0, and its pointers refer to children of this node, so an
 * entry is cleared when its child goes.
 */
#include "fieldbus/tavel/tavel_interface.h"

#include <cstdio>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "fieldbus/tavel/tavel_com.h"
#include "fieldbus/tavel/tavel_firmware.h"
#include "fieldbus/tavel/tavel_module.h"
#include "fieldbus/tavel/tavel_subframe.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

namespace {

// Place 3 gives "TAVEL03". AdoptPlaces finds the modules again by this name, so changing the
// format would lose the link to children already named.
std::string PlaceName(uint8_t place) {
  char name[16];
  std::snprintf(name, sizeof name, "TAVEL%02u", place);
  return name;
}

// The status of the interface module itself: [6][flags][1][status bits]
// [15 V tenths][5 V or supply tenths].
constexpr uint8_t kOwnStatusLength = 6;
constexpr uint8_t kInterfaceTypeCode = 1;

}  // namespace

// Null stands for a code that cannot fill a place: one without a class id, the interface module's
// own code, a class that is not registered, or one that is not a TAVEL module. EnsureModule relies
// on this to tell an empty or unknown code from a usable one.
const TNodClass* TavelModuleClass(uint8_t type_code) {
  const int32_t id = TavelModuleClassId(type_code);
  if (id == 0 || type_code == kInterfaceTypeCode || !NodClassKnown(id)) return nullptr;
  const TNodClass& cls = NodClassByID(id);
  return cls.InheritsFrom(TNodRessTAVEL::StaticClass()) ? &cls : nullptr;
}

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL507, TNodRessKelBusSite)

void TNodRessTAVEL507::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelInterface, kIconRess, kTextTavelInterfaceLabel);
}

const TPropTable<TNodRessTAVEL507>& TNodRessTAVEL507::Props() {
  using T = TNodRessTAVEL507;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      // Carriers reported past 8 are kept as they come, and shown unknown.
      P::Small({kTavelIfPropMotherKind, kVSmall, kPropFlagsStored, 0}, &T::mother_kind_, 0, 15)
          .OnChange([](T& n) { n.ApplyCarrier(); })
          .Named("MotherKind"),
      P::Computed(
          {kTavelIfPropConfig, kVString, kPropFlagsStored, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueString(rec, TavelConfigText(n.Config()));
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            // Goes through EnsureModule with replacement allowed, so writing this property can
            // delete modules: a place whose code is 0 is emptied.
            n.ApplyConfig(TavelConfigFromText(ValueAsText(rec)));
            return true;
          })
          .Named("Config"),
      P::Computed(PropByHand(kTavelIfPropLight),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.light_);
                    return true;
                  }),
      P::Computed(PropByHand(kTavelIfPropPower),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.Power());
                    return true;
                  }),
      P::Computed(PropByHand(kTavelIfPropPower5v),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.Power5v());
                    return true;
                  }),
      P::Computed(PropByHand(kTavelIfPropPower15v),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.Power15v());
                    return true;
                  }),
      P::Long({kTavelIfPropComClass, kVLong, kPropFlagsStored, 0}, &T::com_class_)
          .Named("ComClass"),
      P::Text({kTavelIfPropFileUpd, kVString, kPropFlagsStored, 0}, &T::file_upd_, 255)
          .Named("FileUpd"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVEL507::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessKelBusSite::PropertyName(index);
}

bool TNodRessTAVEL507::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table serves ends here, even when its result is false; the base class sees only
  // the indexes the table does not know.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessKelBusSite::GetProperty(index, rec);
}

bool TNodRessTAVEL507::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessKelBusSite::SetProperty(index, rec);
}

void TNodRessTAVEL507::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodRessKelBusSite::Action(action);
      fw_state_ = fw_result_ = 0;
      // Holds until ToggleSearch is called, so a search started by BuildPoints alone fills empty
      // places but replaces no module of an incompatible type.
      replacement_locked_ = true;
      com_class_ = 96;
      Props().Declare(*this, kTavelIfPropMotherKind, kTavelIfPropConfig);
      NodDeclarePinNamed(this, kTavelIfPropPower5v, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Power5v", false, true, 13);
      NodDeclarePinNamed(this, kTavelIfPropPower15v, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Power15v", false, true, 15);
      Props().Declare(*this, kTavelIfPropComClass, kTavelIfPropFileUpd);
      NodSetPinState(this, kRessPropWitness, false, true, 1);
      NodSetPinState(this, kKelBusSitePropConnected, false, true, 7);
      NodSetPinState(this, kRessPropFault, false, true, 9);
      NodSetPinState(this, kRessPropSynchro, false, false, 14);
      return;
    case kActStart:
      TNodRessKelBusSite::Action(action);
      // The places must be adopted before the carrier is applied, because ApplyCarrier removes
      // surplus modules through places_ and would miss children not yet entered there.
      AdoptPlaces();
      ApplyCarrier();
      return;
    default:
      TNodRessKelBusSite::Action(action);
      return;
  }
}

// Type codes 9 and 10 stand for themselves and any other code, an unknown one included, counts as
// model 8. The pins, the status layout and the file name all depend on this number.
uint8_t TNodRessTAVEL507::Model() const {
  const uint8_t code = Identity().TypeCode();
  return code == 9 || code == 10 ? code : 8;
}

std::string TNodRessTAVEL507::UpToDateName() const {
  switch (Model()) {
    case 9:
      return "TAVEL517";
    case 10:
      return "TAVEL518";
    default:
      return "TAVEL507";
  }
}

std::string TNodRessTAVEL507::ValueText() {
  std::string text = TNodRessKelBusSite::ValueText();
  if (!Running() || !Value()) return text;
  return text + TavelFirmwareValueSuffix(fw_result_, position_, image_.size(), UpToDateName());
}

// Accepts any number and returns null outside 1..kTavelPlaces as well as for an empty place.
TNodRessTAVEL* TNodRessTAVEL507::Place(uint8_t place) const {
  return place >= 1 && place <= kTavelPlaces ? places_[place - 1] : nullptr;
}

TTavelConfig TNodRessTAVEL507::Config() const {
  TTavelConfig codes{};
  for (uint8_t p = 1; p <= kTavelPlaces; ++p) {
    // Places without a module keep the 0 from the initialisation, the same code that ApplyConfig
    // takes as an order to empty the place.
    if (const TNodRessTAVEL* m = Place(p)) codes[p - 1] = m->OwnTypeCode();
  }
  return codes;
}

void TNodRessTAVEL507::ApplyConfig(const TTavelConfig& codes) {
  for (uint8_t p = 1; p <= kTavelPlaces; ++p) EnsureModule(p, codes[p - 1], true);
}

void TNodRessTAVEL507::ChildRemoved(TNod* child) {
  TNodRessKelBusSite::ChildRemoved(child);
  // Covers children deleted by other routes than FreePlace, whose pointers would otherwise dangle
  // in places_.
  for (TNodRessTAVEL*& m : places_) {
    if (m == child) m = nullptr;
  }
}

bool TNodRessTAVEL507::ReplacementAllowed() const {
  // All three must hold: a search was sent, its time has not run out, and ToggleSearch has lifted
  // the lock set at creation.
  return search_window_open_ && !SecTimerDone(search_timer_) && !replacement_locked_;
}

void TNodRessTAVEL507::ToggleSearch() {
  // A second call before the next read request withdraws the search again, but the lock stays
  // lifted either way.
  search_requested_ = !search_requested_;
  replacement_locked_ = false;
}

// ---- The stack ------------------------------------------------------------------

void TNodRessTAVEL507::AdoptPlaces() {
  for (uint8_t p = 1; p <= kTavelPlaces; ++p) {
    // A place already filled is kept, so a repeated start does not change it.
    if (places_[p - 1] != nullptr) continue;
    places_[p - 1] = NodCast<TNodRessTAVEL>(ChildByName(PlaceName(p)));
  }
}

// The place must be within 1..kTavelPlaces, since it is not checked here. The entry is cleared
// before the child is deleted, so code that runs during the deletion already finds the place
// empty.
void TNodRessTAVEL507::FreePlace(uint8_t place) {
  TNodRessTAVEL*& slot = places_[place - 1];
  if (slot == nullptr) return;
  TNodRessTAVEL* old = slot;
  slot = nullptr;
  DeleteChild(old);
}

// Creates the child for a place but leaves places_ to the caller. A temporary module gets a
// trailing underscore, such as "TAVEL03_", so it can exist beside the module it is to replace; it
// is neither started nor switched on here, because ConvertModule first loads the old records into
// it.
TNodRessTAVEL* TNodRessTAVEL507::CreateModule(uint8_t place, uint8_t type_code, bool temporary) {
  const TNodClass* cls = TavelModuleClass(type_code);
  if (cls == nullptr) return nullptr;
  const std::string name = PlaceName(place) + (temporary ? "_" : "");
  const bool start = State() == kNodStarting || State() == kNodRunning;
  if (!temporary) {
    // A child of the right name and class is taken over with its settings instead of being built
    // anew.
    if (auto* existing = NodCast<TNodRessTAVEL>(ChildByNameOfClass(name, *cls))) return existing;
  }
  // What still bears the name here is of another class or a leftover temporary module, and it must
  // go before the name is given again.
  if (TNod* other = ChildByName(name)) DeleteChild(other);
  auto* module = NodCast<TNodRessTAVEL>(AddFixedChild(*cls, name, start && !temporary, place));
  if (module != nullptr && !temporary) module->SetBoolean(true);
  return module;
}

// Replaces a module by one of another type while carrying its records over. The order matters: the
// new module is created first, so a failure leaves the old one untouched; the old one is written
// out before it is deleted; and its name is free before the new module takes it.
void TNodRessTAVEL507::ConvertModule(uint8_t place, uint8_t type_code) {
  TNodRessTAVEL* old = places_[place - 1];
  TNodRessTAVEL* fresh = CreateModule(place, type_code, true);
  if (old == nullptr || fresh == nullptr) {
    if (fresh != nullptr) DeleteChild(fresh);
    return;
  }
  // The old module's saved records (settings, channel points and their
  // links) are read into the new class under the old name.
  TVOD stream(51200, 51200);
  const bool written = old->WriteRecords(stream, true);
  FreePlace(place);
  if (written) fresh->LoadFromStream(stream);
  fresh->Rename(PlaceName(place));
  // Started only now, so that it starts with the loaded records and its final name.
  if (fresh->State() != kNodRunning) fresh->ApplyAction(kActStart);
  fresh->AbsentHook();
  places_[place - 1] = fresh;
}

void TNodRessTAVEL507::OrderPlaces() {
  // Moving each module to position 0 from the last place down leaves the lowest place in front:
  // with places 1 and 3 filled, 3 moves first and 1 then goes ahead of it.
  for (uint8_t p = kTavelPlaces; p >= 1; --p) {
    if (TNodRessTAVEL* m = places_[p - 1]) m->MoveAmongSiblings(0);
  }
}

// Brings a place in line with a reported or configured type code. True means the caller may go on
// with the place, which can still be empty; false means the module there does not match and was
// kept, so DecodeAnswer must not give it the reply.
bool TNodRessTAVEL507::EnsureModule(uint8_t place, uint8_t type_code, bool replacement_allowed) {
  if (place == 0 || place > kTavelPlaces) return true;
  // A reported 0 outside a permitted replacement leaves the module in place, and the true result
  // lets that module decode the reply itself.
  if (type_code == 0 && !replacement_allowed) return true;
  // A reference, so what FreePlace and ConvertModule store in places_ is seen by the tests further
  // down.
  TNodRessTAVEL*& slot = places_[place - 1];
  if (TavelModuleClass(type_code) == nullptr) {
    if (slot == nullptr) return true;
    if (replacement_allowed && type_code == 0) {
      FreePlace(place);
      return true;
    }
    return false;
  }
  bool changed = false;
  if (slot != nullptr && slot->OwnTypeCode() != type_code) {
    const uint8_t old_code = slot->OwnTypeCode();
    // Compatible types are converted even without permission to replace, since the settings
    // survive.
    if (TavelModulesCompatible(old_code, type_code)) {
      ConvertModule(place, type_code);
      changed = true;
    } else if (!replacement_allowed) {
      return false;
    } else if (TavelMBusModelPair(old_code, type_code)) {
      // The line, its settings and the meter sites go to the new model
      // through the module's records, as a compatible module's do.
      ConvertModule(place, type_code);
      changed = true;
    } else {
      // Empties slot, so the block below creates the new module in the same call.
      FreePlace(place);
    }
  }
  if (slot == nullptr) {
    const uint8_t category = TavelModuleCategory(type_code);
    // An input/output module beyond the carrier's places is not created, yet this counts as
    // settled; callers have to test the place for null.
    if (category == kTavelCategoryIO && place > TavelCarrierPlaces(MotherKind())) return true;
    slot = CreateModule(place, type_code, false);
    changed = slot != nullptr;
  }
  if (changed) {
    OrderPlaces();
    NotifyChildChange(kTavelIfPropConfig);
  }
  return true;
}

// Matches the optional pins and the input/output modules to the model and the carrier. It reads
// MotherKind, so the new kind has to be stored before the call.
void TNodRessTAVEL507::ApplyCarrier() {
  auto pin = [&](int32_t index, const char* name, bool wanted) {
    TNod* node = PropertyNode(index);
    if (wanted && node == nullptr) {
      NodDeclarePinNamed(this, index,
                         index == kTavelIfPropLight ? TNodPropIOOutVirtualDigital::StaticClass()
                                                    : TNodPropIOOutVirtualAnalog::StaticClass(),
                         name, false, true, 11);
    } else if (!wanted && node != nullptr) {
      DeleteChild(node);
    }
  };
  const uint8_t model = Model();
  pin(kTavelIfPropLight, "Light", model == 8);
  pin(kTavelIfPropPower, "Power", model != 8 && (MotherKind() == 5 || MotherKind() == 7));
  // Kind 1 removes no modules. For other kinds the loop empties places above the carrier's count,
  // but only of input/output modules: with 4 carrier places it looks at 5 to 9.
  if (MotherKind() == 1) return;
  for (uint8_t p = TavelCarrierPlaces(MotherKind()) + 1; p <= 9; ++p) {
    if (places_[p - 1] != nullptr && places_[p - 1]->OwnCategory() == kTavelCategoryIO) {
      FreePlace(p);
    }
  }
}

void TNodRessTAVEL507::BuildPoints() {
  // The stack's modules are the children of the places; a new identity
  // makes them look again.
  for (TNodRessTAVEL* m : places_) {
    if (m != nullptr) m->SetBoolean(false);
  }
  for (TNodRessTAVEL* m : places_) {
    if (m != nullptr) m->SetBoolean(true);
  }
  // The interface module's own serial port, "COM1".
  if (Port(1) == nullptr) BuildPorts();
  // Only asks for the search; the identify requests go out with the next AppendReadRequest.
  search_requested_ = true;
}

// ---- The exchange ---------------------------------------------------------------

void TNodRessTAVEL507::AppendReadRequest(std::string& request) {
  if (search_requested_) {
    search_requested_ = false;
    // The module cycle after a search therefore starts at the last place, ends there, and the one
    // after it begins again at place 1.
    next_place_ = kTavelPlaces;
    request[0] = static_cast<char>(kKelBusDevice16);
    for (uint8_t p = 1; p <= kTavelPlaces; ++p) {
      TavelAppendSubFrame(request, p, TavelIdentifyRequest(0));
    }
    SecTimerStart(search_timer_, kTavelSearchWindowSecs);
    search_window_open_ = true;
    return;
  }
  if (port_turn_) {
    port_turn_ = false;
    if (TNodKelBUS_COM* port = Port(1)) {
      // A plain read request carrying the port's part (or its settings);
      // the master takes it at once, then goes on with the bus.
      port->EncodeRequest(request, *this);
      SetHold(true);
    } else {
      ClearHold();
    }
    return;
  }
  if (firmware_turn_) {
    firmware_turn_ = false;
    FirmwareStep(request);
    return;
  }
  ModuleCycle(request);
}

// Gives the next request to the serial port, provided it exists and its value is true; otherwise
// the module cycles follow each other without a port turn.
void TNodRessTAVEL507::AskPortTurn() {
  TNodKelBUS_COM* port = Port(1);
  if (port == nullptr || !port->Value()) return;
  port_turn_ = true;
  SetHold(false);
}

// Fills one frame with the requests of as many places as fit, starting at next_place_. When a
// sub-frame finds no room, next_place_ stays on that module, so it comes first in the next frame;
// only a pass that reaches the last place counts in cycles_done_ and can open a firmware turn.
void TNodRessTAVEL507::ModuleCycle(std::string& request) {
  request[0] = static_cast<char>(kKelBusDevice16);
  request.append({0, 3, 8, 6});
  if (next_place_ < 1 || next_place_ > kTavelPlaces) next_place_ = 1;
  std::string sub;
  for (; next_place_ <= kTavelPlaces; ++next_place_) {
    TNodRessTAVEL* m = places_[next_place_ - 1];
    if (m == nullptr) continue;
    // A module that builds no request within the remaining budget is passed over and the next
    // place is tried.
    if (!m->BuildRequest(sub, TavelFrameBudget(request))) continue;
    const bool placed = TavelAppendSubFrame(request, next_place_, sub);
    // The module has built its request but cannot know whether it went into the frame, so it is
    // told either way.
    m->SetRequestPlaced(placed);
    if (!placed) {
      last_frame_bytes_ = request.size();
      AskPortTurn();
      return;
    }
  }
  AskPortTurn();
  last_frame_bytes_ = request.size();
  ++cycles_done_;
  next_place_ = 1;
  // The firmware turn is flagged together with the port turn, and AppendReadRequest serves the
  // port first. An update already under way keeps getting turns after its request is withdrawn,
  // with the result set to interrupted if an image is loaded; a new request moves the state from 0
  // to 1.
  if (fw_state_ != 0) {
    firmware_turn_ = true;
    if (!update_requested_ && !image_.empty()) fw_result_ = kTavelFwInterrupted;
  } else if (update_requested_) {
    firmware_turn_ = true;
    fw_state_ = 1;
  }
}

// The command in the first byte, masked, tells which kind of request is being answered. Every
// branch moves position to end, so the rest of the answer counts as consumed even when parts of it
// were ignored; only an empty frame leaves position alone.
void TNodRessTAVEL507::DecodeAnswer(std::string_view frame, size_t end, size_t& position) {
  if (frame.empty()) return;
  const uint8_t command = static_cast<uint8_t>(frame[0]) & kKelBusCommandMask;
  if (command == kKelBusDevice31) {
    if (position < end) DecodeFirmwareStatus(static_cast<uint8_t>(frame[position]));
    position = end;
    return;
  }
  if (command != kKelBusDevice16) {
    // Anything else answers the serial port's own request.
    if (TNodKelBUS_COM* port = Port(1)) port->DecodeAnswer(frame, end, position);
    position = end;
    return;
  }
  TavelWalkReply(frame, position, end, [&](uint8_t place, std::string_view sub) {
    const uint8_t type_code = static_cast<uint8_t>(sub[2 < sub.size() ? 2 : 0]);
    if (sub.size() < 3) return;
    if (place == 0) {
      if (type_code == kInterfaceTypeCode) DecodeOwnStatus(sub);
      return;
    }
    if (place > kTavelPlaces) return;
    if (EnsureModule(place, type_code, ReplacementAllowed())) {
      // Read again after EnsureModule, which may have just created or converted the module, so the
      // new one decodes this very reply.
      if (TNodRessTAVEL* m = places_[place - 1]) m->DecodeReply(sub);
    }
  });
  position = end;
}

void TNodRessTAVEL507::DecodeOwnStatus(std::string_view sub) {
  const uint8_t flags = static_cast<uint8_t>(sub[1]);
  // An identification reply or one of another length is ignored, which also keeps the reads up to
  // b(5) within the sub-frame.
  if ((flags & kTavelFlagIdentification) != 0 || sub.size() != kOwnStatusLength) return;
  const auto b = [&](size_t i) { return static_cast<uint8_t>(sub[i]); };
  auto store = [&](int16_t& field, int16_t v, int32_t index) {
    // Only a changed value is stored and announced, so a steady status causes no notifications.
    if (field == v) return;
    field = v;
    NotifyChildChange(index);
  };
  if (Model() == 8) {
    const bool light = (b(3) & 0x08) != 0;
    if (light != light_) {
      light_ = light;
      NotifyChildChange(kTavelIfPropLight);
    }
    store(power5v_, b(5), kTavelIfPropPower5v);
  } else {
    store(power_, b(5), kTavelIfPropPower);
  }
  store(power15v_, b(4), kTavelIfPropPower15v);
  // Bits 5 to 7 give 0..7 and bit 4 adds 8: 0xA0 reads as 5 and 0xB0 as 13. The result stays
  // within the 0..15 range of the MotherKind property.
  const uint8_t carrier =
      static_cast<uint8_t>(((b(3) >> 5) & 0x07) + ((b(3) & 0x10) != 0 ? 8 : 0));
  // Zero is taken as no carrier reported, and the kind stored earlier stays.
  if (carrier == 0) return;
  carrier_reported_ = true;
  if (carrier != MotherKind()) {
    // Written straight to the field, past the property's change handler, so the notification and
    // ApplyCarrier have to follow here, after the store.
    mother_kind_ = static_cast<int8_t>(carrier);
    NotifyChildChange(kTavelIfPropMotherKind);
    ApplyCarrier();
  }
}
