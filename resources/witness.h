// The witness, the alarm state and the journal events of resources.
//
// The operations are TNodRess members (ress_base.h), written in
// witness.cpp; this header gives the texts and pictures of the alarm
// states and the journal-mode rules, which pages and lists share.
//
// Witness. A resource's class feeds a condition (SetWitnessInput); the
// witness follows it after WUpDelay (appearance) or WDownDelay
// (disappearance), counted in whole seconds of uptime, and, with
// WInterfDelay, holds against chatter: an appearance within WInterfDelay of
// the previous one still appears, but the witness then stays on until the
// condition has been off for WInterfDelay seconds. While WHZone is set and
// the zone is out of service the witness keeps its state.
//
// Alarm state (StatusID): 4 not running, 5 fault, else with WAlarm 1/2 for
// a witness on (not acknowledged / acknowledged) and 0/3 for a witness off
// (acknowledged / not); without WAlarm 0.
//
// Journal events. Witness changes become appearance and disappearance
// events filtered by the journal mode (Jrnl 0..5), the zone filter
// (JrnlZone) and the option bits; the journal stores them.
#pragma once

#include <cstdint>

// The text id and picture of an alarm state (0..5) with or without alarm
// management; text 0 for states 0..3 without it.
uint32_t RessStateTextId(uint8_t state, bool walarm);
uint32_t RessStatePictureId(uint8_t state, bool walarm);
// The alarm state of the flags (step 3 of UpdateRunState).
uint8_t RessAlarmState(bool running, bool fault, bool walarm, bool witness, bool wack);

// The event kind that the journal rules make of a kind (0: dropped), and
// its diffusion flag, for a journal mode and the option bit "pulses only".
uint8_t RessJournalKind(uint8_t kind, int8_t mode, bool pulses_only);
bool RessJournalDiffuse(uint8_t kind, int8_t mode);
