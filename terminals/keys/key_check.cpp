/*
 * Decides, for a code read at a key reader, whether the door opens, a zone is toggled or an output
 * is pulsed. A reading starts with the door pending, may first be taken as an awaited PIN, and is
 * then looked up in the current key folder. A known key runs through its roles; an unknown one may
 * be copied or learnt. What is still pending is refused, then come the count, the group pulse, the
 * status text and the witness. Deadlines and slots kept in members link successive readings. Cycle
 * must run regularly, since pulses end and door confirmations finish there.
 */
#include "terminals/keys/key_check.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_texts.h"

namespace {

constexpr int32_t kWindowSecs = 10;
constexpr uint16_t kPulseMs = 2000;
constexpr uint16_t kDoorContactMs = 2000;

std::string CheckCut(std::string text) {
  if (text.size() > kKeyTextMax) text.resize(kKeyTextMax);
  return text;
}

}  // namespace

// Lives for one reading: ProcessKey creates it, the role methods fill it and BuildStatus reads it
// to choose the text. Anything that must outlast the reading, such as a PIN wait, goes into
// members instead.
struct TKeyCheck::TCheck {
  bool pin_matched = false;
  bool started_wait = false;
  bool apb_refusal = false;
};

uint8_t TKeyCheck::KindOfFormat() const {
  switch (settings_.Format) {
    case 1: return kKeyKindDallas;
    case 2:
    case 3: return kKeyKindIso2;
    case 4: return kKeyKindWiegand;
    default: return kKeyKindUndefined;
  }
}

void TKeyCheck::Read(std::string_view code) {
  door_ = kDoorPending;
  // The code is cut before anything else sees it. A shorter or empty code is fine, as substr from
  // position 0 cannot throw.
  ProcessKey(std::string(code.substr(0, kKeyTextMax)));
}

TAttribSet TKeyCheck::UsableGroups(const TEKeyRecord& key) const {
  TAttribSet out;
  // A group deleted from the groups folder no longer counts, even if the key still lists it. A key
  // left with no defined group therefore overlaps no door, zone or output group.
  AttribSetIntersect(key.Groups, place_.DefinedGroups(), out);
  return out;
}

bool TKeyCheck::KeyPresentNowhere(const TEKeyRecord& key) const {
  // A recorded zone that has since been deleted counts as nowhere, so a stale id does not lock the
  // key out of an entry.
  return key.PresenceZone == 0 || !place_.ZoneExists(key.PresenceZone);
}

bool TKeyCheck::KeyWithinReaderZone(const TEKeyRecord& key) const {
  const uint32_t zone = place_.ReaderZone();
  // KeyPresentNowhere is tested first, so ZoneWithin is asked about an existing zone.
  return zone != 0 && !KeyPresentNowhere(key) && place_.ZoneWithin(key.PresenceZone, zone);
}

void TKeyCheck::ProcessKey(std::string value) {
  ++count_run_;
  key_search_ = true;
  // door_ is what the module is told, result_ is how the reading as a whole ended. They can
  // differ: a key refused at the door may still toggle a zone, see Succeed.
  result_ = door_;
  TCheck c;
  TNodEKeyFolder* folder = CurrentKeyFolder();
  const TEKeyRecord* shown = nullptr;
  if (folder != nullptr) {
    TEKeyBox& box = folder->Box();
    if (PinBranch(box, value, c)) {
      key_search_ = false;  // a PIN registered: no text, no witness
      return;
    }
    // After a PIN was typed, PinBranch has put the key's own code in value, so this finds the card
    // read before and not the PIN.
    TEKeyRecord* key = box.GetKey(box.FindKey(value, true, KindOfFormat()));
    if (key != nullptr) {
      KnownKey(box, *key, c);
      shown = key;
    } else {
      UnknownKey(box, value);
    }
  }
  // Step 8: whatever is still pending is refused.
  if (door_ == kDoorPending) door_ = kDoorRefused;
  if (result_ == kDoorPending) result_ = kDoorRefused;
  // With door confirmation the count and the group pulse are left to RunConfirmation, once the
  // door contact has answered.
  if (!settings_.DoorConf && result_ == kDoorAccepted) {
    ++count_ack_;
    if (shown != nullptr) {
      TAttribSet common;
      // Reader groups {1, 2} and a key in {2, 3}, both defined, pulse group 2 alone.
      AttribSetIntersect(settings_.ReaderGroups, UsableGroups(*shown), common);
      place_.PulseGroups(common);
    }
  }
  key_search_ = false;
  BuildStatus(shown, value, c);
  // An accepted door under confirmation gets its witness from RunConfirmation; a refusal is final
  // already and is signalled here.
  if (!settings_.DoorConf || door_ != kDoorAccepted) {
    const uint8_t mode = settings_.KeyWMode;
    if ((mode == 0 && result_ == kDoorAccepted) || (mode == 1 && result_ == kDoorRefused) ||
        mode == 2)
      RaiseWitness();
  }
}

// Returns true when the code was used up as a new PIN. On false the check goes on, either with the
// code as read or, after a typed PIN, with the awaited key's code.
bool TKeyCheck::PinBranch(TEKeyBox& box, std::string& value, TCheck& c) {
  // The deadline second itself is too late: a 15-second wait begun at uptime 100 takes a PIN at
  // 114, but at 115 the code is read as a key.
  if (pin_deadline_ == 0 || UptimeSecs() >= pin_deadline_) return false;
  // Cleared before comparing, so one wait allows one attempt; after a wrong PIN the card must be
  // presented again.
  pin_deadline_ = 0;
  TEKeyRecord* key = box.GetKey(pin_target_);
  if (pin_registration_ && key != nullptr) {
    // Stored without leading zeros, so "000975" is kept as "975".
    key->KeyPIN = CheckCut(PinForCompare(value));
    door_ = kDoorAccepted;
    pin_registration_ = false;
    return true;
  }
  if (key == nullptr) return false;
  // Both sides without their leading zeros: a PIN stored as "0042" is the
  // PIN 42 however it was typed.
  if (KeyTextEqual(PinForCompare(value), PinForCompare(key->KeyPIN)) && !key->KeyPIN.empty()) {
    c.pin_matched = true;
  } else {
    // Setting door_ to refused here also keeps Passage, ZoneAction and OutputAction from starting
    // a new wait for the same card while PINs are on.
    door_ = kDoorRefused;
    result_ = kDoorRefused;
  }
  value = key->Code;
  return false;
}

void TKeyCheck::KnownKey(TEKeyBox& box, TEKeyRecord& key, TCheck& c) {
  const int32_t up = UptimeSecs();
  // a. The key after a duplication key, with PINs on: its PIN is registered
  // next.
  if (dup_deadline_ != 0 && settings_.PINActif) {
    // Unlike the PIN wait, the window includes its last second: opened at uptime 100, it still
    // takes a key at 110. With PINs off this block is skipped and a known ordinary key leaves the
    // window open for an unknown card.
    if (up <= dup_deadline_ && settings_.TempoWaitPIN > 0) {
      pin_target_ = key.Slot;
      pin_registration_ = true;
      pin_deadline_ = up + settings_.TempoWaitPIN;
    }
    dup_deadline_ = 0;
  }
  // Comes after the PIN registration, so a key that is not enabled can still be given a PIN.
  // Returning leaves the door pending, which ProcessKey turns into a refusal, and leaves a
  // suppression window open.
  if (key.KeyStatus != kKeyEnabled) return;
  // c. The key after a suppression key is made obsolete.
  if (sup_deadline_ != 0 && !key.Has(kKeyRoleDuplicate) && !key.Has(kKeyRoleSuppress)) {
    if (up <= sup_deadline_) {
      key.KeyStatus = kKeyObsolete;
      key.LastUse = UTCNow();
    }
    sup_deadline_ = 0;
  }
  if (!box.CheckValidity(&key)) return;
  // Opening one window closes the other, so the two are not open together. A key with both roles
  // acts as a duplication key. Neither kind reaches Passage, so the reading ends refused even if
  // the key also has the passage role.
  if (key.Has(kKeyRoleDuplicate)) {
    dup_deadline_ = up + kWindowSecs;
    dup_template_ = key.Slot;
    sup_deadline_ = 0;
  } else if (key.Has(kKeyRoleSuppress)) {
    sup_deadline_ = up + kWindowSecs;
    dup_deadline_ = 0;
  } else {
    // The door goes first, because the two actions below may start a PIN wait while door_ is still
    // pending. Without a door group Passage is skipped and they decide the door themselves.
    if (!AttribSetIsEmpty(settings_.DoorGroup)) Passage(box, key, c);
    ZoneAction(key, c);
    OutputAction(key, c);
  }
  // i. The use is counted once the door is decided (not while confirming).
  if (!settings_.DoorConf && door_ != kDoorPending && door_ != kDoorRefused)
    TEKeyBox::RecordUse(key);
}

void TKeyCheck::Passage(TEKeyBox&, TEKeyRecord& key, TCheck& c) {
  const uint32_t zone = place_.ReaderZone();
  const bool pin_ok = (settings_.PINActif && c.pin_matched) ||
                      (!settings_.PINActif && !pin_registration_);
  if (pin_ok) {
    const bool may_pass = key.Has(kKeyRolePassage) && !settings_.DoorDisable &&
                          AttribSetOverlaps(UsableGroups(key), settings_.DoorGroup);
    if (may_pass) {
      // Standard records the zone without testing presence. Entry wants the key outside the
      // reader's zone: with reader zone 20 inside zone 10, a key in 10 may enter, a key in 20 may
      // not unless APBDisable is set. Exit moves the key to the zone above, here from 20 to 10.
      switch (settings_.DoorKind) {
        case kPassStandard:
          if (zone != 0) SetKeyPresence(key, zone, place_.ReaderId(), kPresenceStd);
          door_ = kDoorAccepted;
          break;
        case kPassEntry:
          if (settings_.DoorConf) {
            StartPassage(key, c);
          } else if ((zone != 0 && (KeyPresentNowhere(key) ||
                                    !place_.ZoneWithin(key.PresenceZone, zone))) ||
                     settings_.APBDisable) {
            // Without a zone there is nothing to record: the presence stays.
            if (zone != 0) SetKeyPresence(key, zone, place_.ReaderId(), kPresenceEntry);
            door_ = kDoorAccepted;
          } else {
            c.apb_refusal = true;
          }
          break;
        case kPassExit:
          if (settings_.DoorConf) {
            StartPassage(key, c);
          } else if (zone == 0 || (KeyPresentNowhere(key) && !settings_.ExitFree &&
                                   !settings_.APBDisable)) {
            c.apb_refusal = true;
          } else if (KeyWithinReaderZone(key)) {
            SetKeyPresence(key, place_.ZoneAbove(zone), place_.ReaderId(), kPresenceExit);
            door_ = kDoorAccepted;
          } else {
            c.apb_refusal = true;
          }
          break;
        default:
          break;
      }
      // Confirmed entries and exits are left out, since RunConfirmation sets their expiry when the
      // door opens. An entry with DoorTL 600 expires 600 seconds from now; a standard passage
      // clears the expiry.
      const bool timed = settings_.DoorKind == kPassStandard ||
                         (!settings_.DoorConf && door_ == kDoorAccepted && zone != 0);
      if (timed) {
        key.PresenceExpiry = settings_.DoorTL != 0 && settings_.DoorKind != kPassStandard
                                 ? UTCNow() + settings_.DoorTL
                                 : 0;
      }
    }
  } else if (settings_.PINActif && door_ == kDoorPending) {
    // Reached with the door still pending, so not after a wrong PIN. The door is refused for this
    // reading, and started_wait makes the text ask for the PIN.
    WaitForPin(key, c);
  }
  // Past this point the door is decided, so the zone and output actions cannot open a PIN wait of
  // their own.
  if (door_ == kDoorPending) door_ = kDoorRefused;
  result_ = door_;
}

void TKeyCheck::ZoneAction(TEKeyRecord& key, TCheck& c) {
  const uint32_t zone = place_.ReaderZone();
  if (AttribSetIsEmpty(settings_.ZoneGroup) || zone == 0 || !key.Has(kKeyRoleZone) ||
      settings_.ZoneDisable || !AttribSetOverlaps(UsableGroups(key), settings_.ZoneGroup))
    return;
  if (c.pin_matched || !settings_.PINActif) {
    place_.ToggleZone(zone);
    Succeed(c);
    return;
  }
  // Here PINs are on and none has matched. A decided door means that Passage ran or the PIN was
  // wrong, and the zone is left alone.
  if (door_ != kDoorPending || pin_registration_) return;
  const bool in_service = place_.ZoneInService(zone);
  bool wait = false;
  // Mode 0 toggles without a PIN, 1 asks for it when the zone is out of service, 2 when it is in
  // service, and other values ask in both cases.
  switch (settings_.ZoneMode) {
    case 0: wait = false; break;
    case 1: wait = !in_service; break;
    case 2: wait = in_service; break;
    default: wait = true; break;
  }
  if (wait) {
    WaitForPin(key, c);
  } else {
    place_.ToggleZone(zone);
    Succeed(c);
  }
}

void TKeyCheck::OutputAction(TEKeyRecord& key, TCheck& c) {
  if (AttribSetIsEmpty(settings_.CmdGroup) || !key.Has(kKeyRoleOutput) ||
      !AttribSetOverlaps(UsableGroups(key), settings_.CmdGroup))
    return;
  if (c.pin_matched || !settings_.PINActif) {
    PulseOutput();
    Succeed(c);
    return;
  }
  const uint32_t zone = place_.ReaderZone();
  if (door_ != kDoorPending || pin_registration_ || zone == 0 || settings_.ZoneMode == 0) return;
  const bool in_service = place_.ZoneInService(zone);
  const bool wait = settings_.ZoneMode == 3 || (settings_.ZoneMode == 1 && !in_service) ||
                    (settings_.ZoneMode == 2 && in_service);
  if (wait) {
    WaitForPin(key, c);
  } else {
    PulseOutput();
    Succeed(c);
  }
}

void TKeyCheck::Succeed(TCheck&) {
  // A door already refused stays refused for the module, while result_ is raised to accepted, so
  // the reading is counted and shown as allowed because the key did achieve something.
  if (door_ == kDoorPending) door_ = kDoorAccepted;
  if (result_ == kDoorPending || result_ == kDoorRefused) result_ = kDoorAccepted;
}

void TKeyCheck::WaitForPin(const TEKeyRecord& key, TCheck& c) {
  pin_awaited_ = true;
  if (settings_.TempoWaitPIN > 0) pin_deadline_ = UptimeSecs() + settings_.TempoWaitPIN;
  // The slot is kept and not a pointer, because the record may be gone when the PIN arrives;
  // PinBranch fetches it again and copes with null.
  pin_target_ = key.Slot;
  c.started_wait = true;
}

bool TKeyCheck::LearningNewKeys() const {
  return learn_until_ != 0 && UTCNow() < learn_until_;
}

void TKeyCheck::UnknownKey(TEKeyBox& box, const std::string& value) {
  pin_awaited_ = false;
  const int32_t up = UptimeSecs();
  // An open duplication window takes precedence over learning. Even an expired one uses up this
  // reading: it is closed and the card is neither copied nor learnt.
  if (dup_deadline_ != 0) {
    // The copy does not open the door now: door_ stays pending and becomes refused, and the new
    // card has to be read again.
    if (up <= dup_deadline_) box.CopyKey(value, dup_template_);
    dup_deadline_ = 0;
    sup_deadline_ = 0;
    return;
  }
  if (LearningNewKeys()) {
    TEKeyRecord* key = box.AddKey(value, KindOfFormat(), true);
    if (key == nullptr) return;  // a full store learns nothing
    key->Label = CheckCut(Lang(kTextSelfLearnt));
    // KnownKey turns away a key that is not enabled, so a learnt card opens nothing until its
    // status is changed.
    key->KeyStatus = kKeyNew;
    key->LastUse = UTCNow();
  }
}

void TKeyCheck::StartPassage(TEKeyRecord& key, TCheck& c) {
  // One passage at a time: a second key leaves door_ pending, which Passage refuses without the
  // anti-passback mark.
  if (awaiting_) return;
  const uint32_t zone = place_.ReaderZone();
  bool allowed = false;
  if (settings_.DoorKind == kPassEntry) {
    // A reader without a zone cannot tell where the key is, so entry then needs APBDisable.
    allowed = settings_.APBDisable || (zone != 0 && !KeyWithinReaderZone(key));
  } else {
    allowed = !(KeyPresentNowhere(key) && !settings_.ExitFree && !settings_.APBDisable);
  }
  if (!allowed) {
    c.apb_refusal = true;
    return;
  }
  awaiting_ = true;
  pending_slot_ = key.Slot;
  place_.SetDoorOutput(true);
  // If the door input is already active when the passage starts, it proves nothing yet and has to
  // be active once 2000 ms have passed. If it is inactive, the first activation confirms at once.
  contact_armed_ = place_.DoorInput();
  if (contact_armed_) {
    MsTimerStart(contact_timer_, kDoorContactMs);
  } else {
    MsTimerStop(contact_timer_);
  }
  conf_deadline_ = UptimeSecs() + settings_.ConfTL;
  // The module is told accepted straight away; presence, use and count wait for the door.
  door_ = kDoorAccepted;
}

void TKeyCheck::RunConfirmation() {
  if (!awaiting_) return;
  // The deadline is tested before the input, so a contact arriving in that same pass comes too
  // late. Nothing is counted and the presence stays as it was.
  if (UptimeSecs() >= conf_deadline_) {
    place_.SetDoorOutput(false);
    awaiting_ = false;
    return;
  }
  if (!place_.DoorInput()) return;
  if (contact_armed_ && !MsTimerDone(contact_timer_)) return;
  // The output is released and the wait ended before the key is looked up, so a key deleted
  // meanwhile cannot leave the door output active.
  place_.SetDoorOutput(false);
  awaiting_ = false;
  TNodEKeyFolder* folder = CurrentKeyFolder();
  TEKeyRecord* key = folder != nullptr ? folder->Box().GetKey(pending_slot_) : nullptr;
  if (key == nullptr) return;
  const uint32_t zone = place_.ReaderZone();
  if (zone != 0) {
    TEKeyBox::RecordUse(*key);
    if (settings_.DoorKind == kPassEntry) {
      if (KeyPresentNowhere(*key) || !place_.ZoneWithin(key->PresenceZone, zone) ||
          settings_.APBDisable) {
        SetKeyPresence(*key, zone, place_.ReaderId(), kPresenceEntry);
        key->PresenceExpiry = settings_.DoorTL != 0 ? key->LastUse + settings_.DoorTL : 0;
      }
    } else {
      SetKeyPresence(*key, place_.ZoneAbove(zone), place_.ReaderId(), kPresenceExit);
      key->PresenceExpiry = 0;
    }
  }
  ++count_ack_;
  TAttribSet common;
  AttribSetIntersect(settings_.ReaderGroups, UsableGroups(*key), common);
  place_.PulseGroups(common);
  if (settings_.KeyWMode != 1) RaiseWitness();
}

void TKeyCheck::PulseOutput() {
  output_ = true;
  MsTimerStart(output_timer_, kPulseMs);
}

void TKeyCheck::RaiseWitness() {
  witness_ = true;
  MsTimerStart(witness_timer_, kPulseMs);
}

// The confirmation runs before the witness test. A witness it raises has just had its timer
// started, so it lasts its 2000 ms.
void TKeyCheck::Cycle() {
  if (output_ && MsTimerDone(output_timer_)) output_ = false;
  RunConfirmation();
  if (witness_ && MsTimerDone(witness_timer_)) witness_ = false;
}

void TKeyCheck::BuildStatus(const TEKeyRecord* key, const std::string& value, const TCheck& c) {
  TCaretArgs args;
  ClearCaretArgs(args);
  TNodEKeyFolder* folder = CurrentKeyFolder();
  // Shown as stored: cleaned.
  std::string code = CleanKeyCode(value);
  if (folder != nullptr && settings_.Format == 4) code = folder->Box().SignificantCode(code, true);
  const std::string apb = c.apb_refusal && settings_.DoorKind != kPassStandard
                              ? "(" + Lang(kTextAntiPassback) + ")"
                              : std::string();
  // args[0] is ^1 in the templates. The counts already include this reading, because ProcessKey
  // builds the text after recording the use and the acknowledgement.
  args[0] = key != nullptr ? std::to_string(key->Slot) : "?";
  args[1] = key != nullptr ? key->Label : "?";
  args[2] = key != nullptr ? apb : "?";
  args[3] = key != nullptr ? std::to_string(key->KeyUseCount) : "?";
  args[4] = folder != nullptr ? folder->DisplayCode(code, true) : code;
  args[5] = std::to_string(count_run_);
  args[6] = std::to_string(count_ack_);
  code = args[4];
  if (result_ == kDoorAccepted) {
    if (c.pin_matched) pin_awaited_ = false;
    status_ = !settings_.KeyStrAck.empty()
                  ? ExpandCaretText(settings_.KeyStrAck, args)
                  : Lang(kTextKeyAllowed) + " \"" + code + "\" !";
  } else if (result_ == kDoorRefused && c.started_wait) {
    // Tested before the plain refusal, since a reading that starts a PIN wait also ends as
    // refused.
    status_ = code + " " + Lang(kTextWaitPin);
  } else if (result_ == kDoorRefused) {
    if (!c.pin_matched) pin_awaited_ = false;
    if (!settings_.KeyStrNak.empty()) {
      status_ = ExpandCaretText(settings_.KeyStrNak, args);
    } else {
      status_ = "### " + Lang(kTextKeyRefused);
      if (!apb.empty()) status_ += " " + apb;
      status_ += " \"" + code + "\" ###";
    }
  } else {
    status_ = "---";
  }
}
