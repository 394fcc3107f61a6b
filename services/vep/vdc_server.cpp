/*
 * Answers the requests of calling units, one exchange at a time. Serve passes itself to
 * VepServeExchange as the unit directory; Identify finds or makes the caller's unit and leaves it
 * in FCurrent, which HandleRecord and EndExchange then work on. Units live in FUnits or with the
 * host, and lookups, counts and removals cover both. Switching off stops replies and session
 * expiry but leaves the units reachable.
 */
#include "services/vep/vdc_server.h"

#include <algorithm>

#include "services/vep/vep_exchange.h"

TVdcServer::TVdcServer(size_t max_units, size_t max_sessions)
    : FMaxUnits(max_units), FSessions(max_sessions) {}

bool TVdcServer::Serve(std::string_view body, uint32_t uptime, int32_t now, TBuffer& reply) {
  // Cleared ahead of the switch test, so a false return while off leaves no bytes of an earlier
  // reply.
  reply.Clear();
  if (!FOn) return false;
  FNow = now;
  FCurrent = nullptr;
  const bool sent = VepServeExchange(body, FSessions, *this, uptime, now, reply);
  // An exchange may stop without reaching EndExchange, so the pointer is dropped here as well.
  FCurrent = nullptr;
  return sent;
}

void TVdcServer::Second(uint32_t uptime) {
  if (FOn) FSessions.Expire(uptime);
}

bool TVdcServer::Hosted() const { return FHost != nullptr && FHost->HostsUnits(); }

size_t TVdcServer::UnitCount() const {
  return FUnits.size() + (Hosted() ? FHost->HostedUnitCount() : 0);
}

TVepUnit* TVdcServer::FindUnit(uint32_t vid) {
  if (Hosted()) {
    if (TVepUnit* unit = FHost->FindHostedUnit(vid)) return unit;
  }
  const auto it = FUnits.find(vid);
  return it == FUnits.end() ? nullptr : it->second.Unit.get();
}

TVepUnit* TVdcServer::Add(uint32_t vid, bool by_caller) {
  // Both stores are searched and counted, so an identifier has one unit at most and the cap holds
  // for the sum: with a cap of 4, one own and three hosted units leave no room. The test must come
  // before FUnits[vid], which creates an entry by itself.
  if (vid == 0 || vid == 0xFFFFFFFFu || FindUnit(vid) != nullptr || UnitCount() >= FMaxUnits) {
    return nullptr;
  }
  if (Hosted()) return FHost->MakeHostedUnit(vid, by_caller);
  Entry& e = FUnits[vid];
  e.Unit = std::make_unique<TVepUnit>(vid);
  e.ByCaller = by_caller;
  e.Order = ++FOrder;
  return e.Unit.get();
}

TVepUnit* TVdcServer::AddUnit(uint32_t vid) { return Add(vid, false); }

bool TVdcServer::RemoveUnit(uint32_t vid) {
  // Erasing the entry destroys the unit. If it is the one being served, later records of the
  // exchange must find nil and be refused.
  if (FCurrent != nullptr && FCurrent->VID() == vid) FCurrent = nullptr;
  const auto it = FUnits.find(vid);
  if (it == FUnits.end()) return Hosted() && FHost->RemoveHostedUnit(vid);
  FUnits.erase(it);
  return true;
}

std::vector<TVepUnit*> TVdcServer::UnitsMadeByCallers() const {
  // The hash index has no order, so the creation number in Order restores it. Hosted units follow
  // the server's own.
  std::vector<const Entry*> entries;
  for (const auto& [vid, e] : FUnits) {
    if (e.ByCaller) entries.push_back(&e);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry* a, const Entry* b) { return a->Order < b->Order; });
  std::vector<TVepUnit*> units;
  for (const Entry* e : entries) units.push_back(e->Unit.get());
  if (Hosted()) {
    for (TVepUnit* unit : FHost->HostedUnitsMadeByCallers()) units.push_back(unit);
  }
  return units;
}

uint8_t TVdcServer::Identify(const TVACSession& session, const VepRecord& request) {
  FCurrent = nullptr;
  TVepUnit* unit = FindUnit(session.VID);
  if (unit == nullptr) unit = Add(session.VID, true);
  // Past the cap of units the caller is refused: its session is dropped
  // and the connection closes without a reply.
  if (unit == nullptr) return kVepStatusRefused;
  if (!unit->Active()) return kVepStatusUnitInactive;
  const uint8_t status = unit->Identify(request, FNow);
  // With any other status FCurrent stays nil, and further records of the exchange are refused.
  if (status == kVepStatusOk || status == kVepStatusNeedSchema || status == kVepStatusNeedData) {
    FCurrent = unit;
  }
  return status;
}

uint8_t TVdcServer::HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) {
  if (FCurrent == nullptr) return kVepStatusRefused;
  return FCurrent->HandleRecord(request, reply, FRead);
}

uint8_t TVdcServer::EndExchange(const TVACSession&, VepRecord& reply) {
  const uint8_t status =
      FCurrent == nullptr ? uint8_t(kVepStatusRefused) : FCurrent->EndExchange(reply);
  FCurrent = nullptr;
  return status;
}
