// The VDC server: the operator's on/off switch, the sessions of calling
// units and the units themselves, found by their identifier in a hash index.
// A caller with valid birth parameters and an unknown identifier gets a new
// unit, as units in the field expect, but only up to a cap; units made that
// way are marked so that an operator can find and remove them.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/lib/buffer.h"
#include "services/vep/vdc_sessions.h"
#include "services/vep/vep_file_transfer.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_unit.h"

// Where the station keeps its units as resources (the unit folder). While a
// host hosts units, the server makes and finds units there; units it made
// before a host was there stay its own and are still found.
class TVepUnitHost {
 public:
  virtual bool HostsUnits() const = 0;
  virtual TVepUnit* FindHostedUnit(uint32_t vid) = 0;
  // A new unit resource for the identifier; nil when none can be made.
  virtual TVepUnit* MakeHostedUnit(uint32_t vid, bool by_caller) = 0;
  virtual bool RemoveHostedUnit(uint32_t vid) = 0;
  virtual size_t HostedUnitCount() const = 0;
  // The units that callers made, in the order they came.
  virtual std::vector<TVepUnit*> HostedUnitsMadeByCallers() const = 0;

 protected:
  ~TVepUnitHost() = default;
};

class TVdcServer : private TVepUnitDirectory {
 public:
  static constexpr size_t kDefaultMaxUnits = 2000;

  explicit TVdcServer(size_t max_units = kDefaultMaxUnits,
                      size_t max_sessions = TVACSessionTable::kDefaultMax);

  // Off until an operator switches it on; while off nothing is answered
  // and the sessions do not expire.
  bool On() const { return FOn; }
  void SetOn(bool on) { FOn = on; }
  void SetUnitHost(TVepUnitHost* host) { FHost = host; }
  // Where GF reads the files an operator offers.
  void SetFileReader(TVepFileReader read) { FRead = std::move(read); }

  // One request: true with the reply body, false when nothing is answered.
  bool Serve(std::string_view body, uint32_t uptime, int32_t now, TBuffer& reply);
  // The per-second step: drops expired sessions.
  void Second(uint32_t uptime);

  TVepUnit* FindUnit(uint32_t vid);
  // A unit made by an operator; nil when the identifier is 0, all ones or
  // taken, or the cap is reached.
  TVepUnit* AddUnit(uint32_t vid);
  bool RemoveUnit(uint32_t vid);
  size_t UnitCount() const;
  // The units that callers made, in the order they came.
  std::vector<TVepUnit*> UnitsMadeByCallers() const;
  TVACSessionTable& Sessions() { return FSessions; }

 private:
  struct Entry {
    std::unique_ptr<TVepUnit> Unit;
    bool ByCaller = false;
    uint64_t Order = 0;
  };
  TVepUnit* Add(uint32_t vid, bool by_caller);
  bool Hosted() const;
  uint8_t Identify(const TVACSession& session, const VepRecord& request) override;
  uint8_t HandleRecord(const TVACSession& session, const VepRecord& request,
                       VepRecord& reply) override;
  uint8_t EndExchange(const TVACSession& session, VepRecord& reply) override;

  bool FOn = false;
  size_t FMaxUnits;
  TVACSessionTable FSessions;
  std::unordered_map<uint32_t, Entry> FUnits;
  uint64_t FOrder = 0;
  TVepUnit* FCurrent = nullptr;  // the unit of the request being served
  int32_t FNow = 0;
  TVepFileReader FRead;
  TVepUnitHost* FHost = nullptr;
};
