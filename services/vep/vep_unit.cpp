/*
 * Holds the state of one unit and answers the records it sends. Identify takes over the unit's
 * header, HandleRecord passes a record to a file transfer or to the shared point it names, and
 * EndExchange fills the closing reply with pending requests and the next transfer. FPoints owns
 * the points while FByName keeps bare pointers to them, so whatever erases from FPoints must call
 * Reindex before the next lookup.
 */
#include "services/vep/vep_unit.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/vep/vep_exchange.h"

namespace {

constexpr uint8_t kCmdGF = 3, kCmdPF = 4, kCmdPTPAR = 6, kCmdPTVAL = 7;

// Upper case and a cut at 19 characters let "Temp" and "TEMP" find the same point; FByName has to
// be filled and searched with this same key.
std::string IndexKey(std::string_view name) {
  std::string key(name.substr(0, 19));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

// Drops whatever is not an ASCII letter, digit or underscore and stops at 19 kept characters:
// "Temp. 1" gives "Temp1". The result can be empty, which HandlePTPAR refuses.
std::string VepPointName(std::string_view text) {
  std::string name;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_';
    if (ok) name.push_back(c);
    if (name.size() == 19) break;
  }
  return name;
}

TVepUnit::TVepUnit(uint32_t vid) : FVID(vid), FTitle("UTL [" + SerialToText(vid) + "]") {}

// Replaces the title too, even one that Identify took from the unit.
void TVepUnit::SetVID(uint32_t vid) {
  FVID = vid;
  FTitle = "UTL [" + SerialToText(vid) + "]";
}

bool TVepUnit::WitnessActive(int32_t now) const {
  // A zero delay turns the watch off. With the last exchange at 1000 and a delay of 600 this turns
  // true at 1601; the 64-bit sum cannot overflow.
  return FWatchDelay != 0 && int64_t(FDateExchange) + FWatchDelay < now;
}

uint8_t TVepUnit::Identify(const VepRecord& request, int32_t now) {
  FDateExchange = now;
  FCountExchange = std::min<uint32_t>(FCountExchange + 1, 2000000000u);
  if (request.Data != nullptr && request.Data->Count() > 0) {
    TSoftHeader h;
    SoftHeaderFromText(request.Data, h);
    constexpr TSoftKey kKept[] = {kSoftName,   kSoftVersion,  kSoftDate,     kSoftURL,
                                  kSoftGMTOffset, kSoftWinSum, kSoftNextCall, kSoftStartDate};
    for (TSoftKey k : kKept) {
      // A key absent from this header keeps the value of an earlier exchange.
      if (!h.Present[k]) continue;
      const size_t limit = k == kSoftName ? 31 : k == kSoftVersion ? 15 : k == kSoftURL ? 127 : 255;
      FHeader.Set(k, StrLeft(h.Values[k], int(limit)));
    }
    if (h.Present[kSoftMaxFrame]) FMaxFrame = std::clamp(h.Int(kSoftMaxFrame), 4096, 65536);
    if (h.Present[kSoftIdentity] && !h.Values[kSoftIdentity].empty()) {
      FTitle = StrLeft(h.Values[kSoftIdentity], 255);
    }
  }
  return kVepStatusOk;
}

uint8_t TVepUnit::HandleRecord(const VepRecord& request, VepRecord& reply,
                               const TVepFileReader& read) {
  switch (request.Cmd) {
    case kCmdGF: return Offer.Handle(request, reply, read);
    case kCmdPF: return Upload.Handle(request, reply);
    case kCmdPTPAR: return HandlePTPAR(request);
    case kCmdPTVAL: {
      TSharedPoint* point = FindPoint(VepPointName(VepField(request.Arg, 1)));
      // An unknown point is not made here: its kind comes with PTPAR, so the unit is asked for its
      // schema.
      if (point == nullptr) return kVepStatusNeedSchema;
      return point->HandlePTVAL(request, reply);
    }
    default: return kVepStatusRefused;
  }
}

uint8_t TVepUnit::HandlePTPAR(const VepRecord& request) {
  const uint32_t code =
      static_cast<uint32_t>(std::max<int64_t>(TextToInt64Loose(VepField(request.Arg, 2)), 0));
  // The low 16 bits are the kind, the rest flags: 0x010002C0 is kind 704 with bit 24 set.
  const uint16_t kind = static_cast<uint16_t>(code & 0xFFFF);
  if (kind >= kPtsKindLimit) return kVepStatusRefused;
  const std::string name = VepPointName(VepField(request.Arg, 1));
  if (name.empty()) return kVepStatusRefused;
  TSharedPoint* point = FindPoint(name);
  if (point != nullptr && point->PTInfo() != code) {
    // Same kind with other flags: the point is updated in place and not replaced.
    if (point->Kind().Kind == kind) {
      point->SetPTInfo(code);
    } else {
      // Another kind replaces the point under the same name; a zone takes
      // every zone point of the unit with it.
      if (PtsIsZone(point->Kind().Kind)) {
        std::erase_if(FPoints, [](const auto& p) { return PtsIsZone(p->Kind().Kind); });
        Reindex();
      } else {
        RemovePoint(point);
      }
      // The old point is freed by now; null leads to CreatePoint below.
      point = nullptr;
    }
  }
  if (point == nullptr) point = CreatePoint(code, name);
  if (point == nullptr) return kVepStatusRefused;
  return point->HandlePTPAR(request);
}

uint8_t TVepUnit::EndExchange(VepRecord& reply) {
  uint8_t status = kVepStatusOk;
  std::string arg;
  // A rebuild is asked once and starts no transfer in the same reply.
  if (RebuildAsked) {
    RebuildAsked = false;
    InvalidateAll();
    status = kVepStatusNeedSchema;
  } else {
    arg = Upload.Start();
    // An upload goes first; a file is offered only when no upload starts.
    if (arg.empty()) arg = Offer.Start();
  }
  if (reply.Data != nullptr) {
    if (Wink) reply.Data->AppendTabNameValue("Wink", "");
    if (SaveParAsked) {
      reply.Data->AppendTabNameValue("SavePar", "1");
      // Cleared only once written, so a reply without Data leaves the request pending.
      SaveParAsked = false;
    }
  }
  reply.Arg = "|" + arg;
  return status;
}

TSharedPoint* TVepUnit::FindPoint(std::string_view name) {
  const auto it = FByName.find(IndexKey(name));
  return it == FByName.end() ? nullptr : it->second;
}

// Returns null for an unknown kind or a full unit. It does not look for a point of the same name;
// HandlePTPAR does that first.
TSharedPoint* TVepUnit::CreatePoint(uint32_t code, std::string_view name) {
  const TPtsKind* kind = PtsKind(static_cast<uint16_t>(code & 0xFFFF));
  if (kind == nullptr || FPoints.size() >= kMaxPoints) return nullptr;
  FPoints.push_back(std::make_unique<TSharedPoint>(*kind, std::string(name)));
  TSharedPoint* point = FPoints.back().get();
  point->SetPTInfo(code);
  // The zone points keep the last places, in their order.
  for (int z = 1; z <= 5; ++z) {
    const std::string zone = "PT_Z0" + std::to_string(z);
    const auto it = std::find_if(FPoints.begin(), FPoints.end(),
                                 [&](const auto& p) { return p->Name() == zone; });
    if (it == FPoints.end()) break;
    // PT_Z01, PT_Z02, A becomes PT_Z02, A, PT_Z01, then A, PT_Z01, PT_Z02. The owning pointers
    // move, not the points, so `point` stays valid.
    std::rotate(it, it + 1, FPoints.end());
  }
  FByName[IndexKey(name)] = point;
  return point;
}

// Frees the point: the caller's pointer is dead afterwards.
void TVepUnit::RemovePoint(const TSharedPoint* point) {
  std::erase_if(FPoints, [point](const auto& p) { return p.get() == point; });
  Reindex();
}

void TVepUnit::RemoveInvalid() {
  std::erase_if(FPoints, [](const auto& p) { return !p->Valid(); });
  Reindex();
}

void TVepUnit::Reindex() {
  FByName.clear();
  for (const auto& p : FPoints) FByName.emplace(IndexKey(p->Name()), p.get());
}

// The points stay listed and can still be found until RemoveInvalid frees those still invalid.
void TVepUnit::InvalidateAll() {
  for (const auto& p : FPoints) p->SetValid(false);
}

void TVepUnit::SendAll() {
  for (const auto& p : FPoints) p->RequestSend();
}

void TVepUnit::CancelAll() {
  for (const auto& p : FPoints) p->RequestCancel();
}

void TVepUnit::SetAllParLocal(bool local) {
  for (const auto& p : FPoints) p->SetParLocalQuiet(local);
}

// True for a unit without points.
bool TVepUnit::AllParLocal() const {
  return std::all_of(FPoints.begin(), FPoints.end(), [](const auto& p) { return p->ParLocal(); });
}
