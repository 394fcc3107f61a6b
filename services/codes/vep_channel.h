// What the station's VEP customer and its channels say to each other.
//
// The customer (services/vep) is the one client of the remote data centre.
// A data producer (a point reflection, a record table) registers a channel
// with it; at each session the customer hands the channel a VepClientEvent
// and the channel answers true or false. The record of kinds 6, 7 and 8 is
// the VEP record being built or answered; its Data buffer is the
// customer's.
//
// The customer installs itself as the channel host when it starts and
// removes itself when it stops; while none is installed, registering does
// nothing (a station without a customer).
#pragma once

#include <cstdint>

struct VepRecord;

// Kinds of channel events.
enum : uint8_t {
  kVepEvCensus = 0,       // only sets ClientClass
  kVepEvResync = 1,       // describe everything again
  kVepEvAllData = 2,      // a session sending all data: take part?
  kVepEvOptimised = 3,    // anything to send?
  kVepEvFollowUp = 4,     // still anything to send, on the same connection?
  kVepEvUrgent = 5,       // the per-minute check: a session needed now?
  kVepEvDeclare = 6,      // structure synchronisation: descriptor into ARG
  kVepEvBuild = 7,        // fill the record
  kVepEvResponse = 8,     // the reply to the channel's record
  kVepEvEnded = 9,        // the session ended
};

// Channel classes.
enum : uint8_t {
  kVepClassAll = 1,
  kVepClassRecordTable = 2,
  kVepClassPoint = 3,
};

struct VepClientEvent {
  uint8_t Kind = 0;
  uint8_t ClientClass = kVepClassAll;
  uint16_t Count = 0;
  VepRecord* Record = nullptr;
};

class TVepChannel {
 public:
  virtual bool HandleVepEvent(VepClientEvent& event) = 0;

 protected:
  ~TVepChannel() = default;
};

class TVepChannelHost {
 public:
  // Adds or removes a channel; false while the customer is inactive.
  virtual bool RegisterChannel(bool add, TVepChannel& channel) = 0;
  // The station's number at the data centre (its hardware serial); 0 when
  // the host has none.
  virtual uint32_t StationNumber() const { return 0; }
  // Asks for a session no later than the time (UTC).
  virtual void RequestCallAt(int32_t time) = 0;
  // Asks for a session of at least that mode (vep_customer.h's modes), so
  // that a result the centre waits for leaves at once; hosts without modes
  // ignore it.
  virtual void RaiseCallLevel(uint8_t mode) { (void)mode; }
  // Asks the data centre, at the next session, to drop the record table of
  // that identity (a table removed from the running station); hosts without
  // record tables ignore it.
  virtual void AddCancel(int32_t identity) { (void)identity; }

 protected:
  ~TVepChannelHost() = default;
};

// The installed host; nil when none.
TVepChannelHost* VepChannelHost();
void SetVepChannelHost(TVepChannelHost* host);
