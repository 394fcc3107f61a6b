// TItemEtat: the states of a site-network site's points (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_point.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"

namespace {

constexpr int32_t kScanSoonSecs = 1;
// Used when the socket's collect cycle is zero or negative.
constexpr int32_t kEtatCycleDefault = 10;
constexpr int kEtatCycleIndex = 1;

// The point's address child, looked up: the point's own pointer to it is
// only kept while it runs.
TNodPropIEAddressVN* VNAddress(TNodRessImportExport_& point) {
  return NodCast<TNodPropIEAddressVN>(point.PropertyNode(kIEPropAddress));
}

// "A" when the text begins with A or reads as true, else "I".
char ActiveLetter(std::string_view text) {
  if (!text.empty() && (text[0] == 'A' || text[0] == 'a')) return 'A';
  return TextToBoolLoose(text) ? 'A' : 'I';
}

// A state pair into a point: site-network points take the letter as their
// code and the value as their state text; others a value text.
void StorePair(TNodRessImportExport_& point, const TVidUZStatePair& pair, uint16_t number) {
  if (auto* vnet = NodCast<TNodRessIEVNet>(&point)) {
    // A missing letter is stored as a blank, so the code left by an earlier state does not remain.
    vnet->SetCode(pair.Letter.empty() ? ' ' : pair.Letter[0]);
    vnet->StoreImportText(pair.Value, number);
    return;
  }
  point.StoreImportText(VidUZPairValue(pair.Letter, pair.Value), number);
}

}  // namespace

std::string TItemEtat::CodeText(int32_t code) {
  switch (code) {
    case kEtatExport:
      return "ETAT Export";
    case kEtatImport:
      return "ETAT Import";
    case kEtatScan:
      return "ETAT Scan";
    case kEtatCommand:
      return "Cmd Ress VidUZ";
    case kEtatRegRead:
      return "R Read";
    case kEtatRegWrite:
      return "R Write";
    case kEtatPlanRead:
      return "PA Read";
    case kEtatPlanWrite:
      return "PA Write";
    default:
      return TVidUZItem::CodeText(code);
  }
}

TNodRessIESiteVN* TItemEtat::VNSite() const {
  return NodCast<TNodRessIESiteVN>(Socket().Site());
}

// The point is remembered by its path and looked up at each use. If it is deleted while a request
// is under way, this gives null instead of a stale pointer.
TNodRessImportExport_* TItemEtat::CurrentPoint() const {
  TNodRessIESite* site = Socket().Site();
  if (site == nullptr || point_path_.empty()) return nullptr;
  return NodCast<TNodRessImportExport_>(site->FindByPath(point_path_));
}

void TItemEtat::Event(uint8_t kind) {
  if (kind == kVidUZItemStart) {
    highest_ = -1;
    lowest_ = 0;
    // The address range is computed once after a start, so points added later come into the scan
    // only after the next start.
    range_known_ = false;
    point_path_.clear();
    busy_ = false;
    export_number_ = 0;
    export_text_.clear();
    scan_pos_ = -1;
    // An end below the position means that no scan is under way. Starting with -2 below -1 makes
    // the first StartScan take the full range.
    scan_end_ = -2;
    Socket().RaiseIdlePeriod(Socket().CollectCycle(kEtatCycleIndex));
    SecTimerStart(scan_timer_, kScanSoonSecs);
    return;
  }
  if (kind == kVidUZItemTick) Step();
}

// One request at a time, marked by busy_. Waiting point exchanges go before the scan, and nothing
// is done while the site's Build is on, which leaves the line to the build item.
void TItemEtat::Step() {
  TNodRessIESiteVN* site = VNSite();
  if (site == nullptr || site->Build() || !Socket().Started()) return;
  if (!busy_) {
    if (TNodRessImportExport_* point = Socket().NextExchangePoint()) StartExchange(*point);
  }
  // Tested a second time because StartExchange may just have queued a request. It may also have
  // settled the point without one, and then the scan can still go.
  if (busy_) return;
  // On a direct serial line the scan does not wait for its timer.
  if (!SecTimerDone(scan_timer_) && !Socket().DirectSerial()) return;
  if (KindBlocked(kVidUZKindStates)) return;
  StartScan();
}

// An export goes before an import of the same point. The point names its request kind, which is
// used as the queue code as it stands. A point without one is reported as done at once, otherwise
// it would stay pending with nothing to send.
void TItemEtat::StartExchange(TNodRessImportExport_& point) {
  uint8_t kind = 0;
  if (point.ExportPending()) {
    if (!point.ExportRequestKind(kind)) {
      point.ExportDone(point.ExportChangeNo());
      return;
    }
    point_path_ = point.FullPath();
    busy_ = true;
    Queue(kind, true);
    // The number filled in here goes back to the point with the reply, so that the result is
    // booked to the change that was sent.
    point.ExportText(export_text_, export_number_);
    return;
  }
  uint16_t number = 0;
  if (!point.ImportPending(number)) return;
  if (!point.ImportRequestKind(kind)) {
    point.ImportDone(number);
    return;
  }
  point_path_ = point.FullPath();
  busy_ = true;
  import_number_ = number;
  Queue(kind, true);
}

// Lowest and highest address among the site's points, false when there are none. Points at 5, 12
// and 40 give 5 to 40, gaps included.
bool TItemEtat::ComputeRange() {
  if (range_known_) return highest_ >= 0;
  lowest_ = kVNAddressMax;
  highest_ = -1;
  ForEachIEPoint(VNSite(), [&](TNodRessImportExport_* point) {
    // Command points are not read by number, so their address must not widen the range.
    if (NodCast<TNodRessCmdVidUZ>(point) != nullptr) return;
    if (TNodPropIEAddressVN* address = VNAddress(*point)) {
      lowest_ = std::min<int32_t>(lowest_, address->Number());
      highest_ = std::max<int32_t>(highest_, address->Number());
    }
  });
  range_known_ = true;
  return highest_ >= 0;
}

void TItemEtat::StartScan() {
  if (!ComputeRange()) return;
  // A scan in progress goes on from its position; the full range is taken again after the last one
  // has run out.
  if (scan_end_ < scan_pos_) {
    scan_pos_ = lowest_;
    scan_end_ = highest_;
  }
  // A scan belongs to no point, and an old path must not let a reply reach the point of the last
  // exchange.
  point_path_.clear();
  busy_ = true;
  Queue(kEtatScan, false);
}

bool TItemEtat::BuildRequest(int32_t& code, TBuffer& buffer) {
  if (code == kEtatScan) {
    TNodRessIESiteVN* site = VNSite();
    // At least 1, because std::clamp needs an upper bound that is not below the lower one.
    const int32_t max = site != nullptr ? std::max<int32_t>(site->MaxReadRess(), 1) : 20;
    // With a range of 5 to 40 and a maximum of 20, the first request asks 20 from 5. After 20
    // pairs the position is 25, and the second asks for the remaining 16.
    const int32_t count = std::clamp(scan_end_ - scan_pos_ + 1, 1, max);
    buffer.AppendStr("ETAT?\t" + std::to_string(scan_pos_) + "\t" + std::to_string(count));
    return true;
  }
  TNodRessImportExport_* point = CurrentPoint();
  if (point == nullptr) return false;
  if (code == kEtatCommand) {
    auto* command = NodCast<TNodRessCmdVidUZ>(point);
    const std::string payload = command != nullptr ? command->CommandPayload() : export_text_;
    if (payload.empty()) return false;
    buffer.AppendStr(payload);
    return true;
  }
  TNodPropIEAddressVN* address = VNAddress(*point);
  if (address == nullptr) return false;
  const std::string n = std::to_string(address->Number());
  switch (code) {
    case kEtatExport:
      // A point with the command flag is switched through ACTIF! with a single letter, the others
      // get their text through ETAT!.
      if (address->CmdActif()) {
        buffer.AppendStr("ACTIF!\t" + n + "\t" + std::string(1, ActiveLetter(export_text_)));
      } else {
        buffer.AppendStr("ETAT!\t" + n + "\t" + export_text_);
      }
      return true;
    case kEtatImport:
      buffer.AppendStr((address->CmdActif() ? "ACTIF?\t" : "ETAT?\t") + n);
      return true;
    case kEtatRegRead:
      buffer.AppendStr("R?\t" + n);
      return true;
    case kEtatRegWrite: {
      std::string text = export_text_;
      // Points hold several values in one text, separated by "|", while the line separates them
      // with TABs. ExportReply turns the reply to a command the other way round.
      std::replace(text.begin(), text.end(), '|', '\t');
      buffer.AppendStr("R!\t" + n + "\t" + text);
      return true;
    }
    case kEtatPlanRead:
      buffer.AppendStr("PA?\t" + n + "\t#0");
      return true;
    case kEtatPlanWrite: {
      auto* plan = dynamic_cast<TVNPlanExchange*>(point);
      if (plan == nullptr) return false;
      std::string text = export_text_;
      std::replace(text.begin(), text.end(), '|', '\t');
      // The offset is read anew for each request, since PlanWriteReply may keep the request to
      // send a further part.
      buffer.AppendStr("PA!\t" + n + "\t#" + std::to_string(plan->PlanOffset()) + "\t" + text);
      return true;
    }
    default:
      return false;
  }
}

void TItemEtat::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
  if (code == kEtatScan) {
    ScanReply(line, keep, result);
    return;
  }
  // Without an exchange under way, the reply belongs to nothing and is ignored.
  if (!busy_) return;
  // Has to come before busy_ is cleared, because a plan is written in parts and stays busy between
  // them.
  if (code == kEtatPlanWrite) {
    PlanWriteReply(keep, result);
    return;
  }
  busy_ = false;
  if (code == kEtatExport || code == kEtatRegWrite || code == kEtatCommand) {
    ExportReply(line, code, result);
  } else {
    ImportReply(line, code, result);
  }
}

void TItemEtat::ExportReply(const TVidUZLine& line, int32_t code, uint8_t result) {
  TNodRessImportExport_* point = CurrentPoint();
  if (point == nullptr) return;
  const uint8_t status = VidUZPointStatus(result);
  if (code == kEtatCommand) {
    if (status == 0) {
      point->ExportDone(export_number_);
      // A command may be answered with data, which becomes the point's import value. Commands
      // return before the read-back below.
      if (!line.Payload.empty()) {
        uint16_t number = 0;
        point->ImportPending(number);
        std::string text = line.Payload;
        std::replace(text.begin(), text.end(), '\t', '|');
        point->StoreImportText(text, number);
      }
    } else if (status == 8 || status == 6) {
      point->ExportRejected(export_number_);
    } else {
      point->ExportFailed();
    }
    point->SetExportStatus(status);
    return;
  }
  if (status == 0 || status == 3) {
    point->ExportDone(export_number_);
  } else if (status == 8) {
    point->ExportRejected(export_number_);
  } else {
    point->ExportFailed();
  }
  point->SetExportStatus(status);
  // The value is read back.
  point->RequestImport();
}

void TItemEtat::ImportReply(const TVidUZLine& line, int32_t code, uint8_t result) {
  TNodRessImportExport_* point = CurrentPoint();
  if (point == nullptr) return;
  const uint8_t status = VidUZPointStatus(result);
  if (code == kEtatImport && result == kVidUZNone) {
    SetKindState(kVidUZKindStates, 2);
    // Field 1 is the keyword, so the letter and the value are the third and fourth fields.
    StorePair(*point, {line.Field(3), line.Field(4)}, import_number_);
    return;
  }
  if (auto* plan = dynamic_cast<TVNPlanExchange*>(point);
      code == kEtatPlanRead && result == kVidUZNone && plan != nullptr) {
    SetKindState(kVidUZKindStates, 2);
    plan->StorePlanReply(line.Payload, import_number_);
    return;
  }
  auto* registers = NodCast<TNodRessVNR>(point);
  if (code == kEtatRegRead && result == kVidUZNone && registers != nullptr) {
    registers->StoreReply(line.Payload, import_number_);
    return;
  }
  // Reached with an error status, and also when data came for a point whose class does not fit the
  // request.
  point->ImportFailed();
  point->SetImportStatus(status);
}

void TItemEtat::PlanWriteReply(bool& keep, uint8_t result) {
  TNodRessImportExport_* point = CurrentPoint();
  auto* plan = dynamic_cast<TVNPlanExchange*>(point);
  if (plan == nullptr || result != kVidUZOk) {
    // The part transfer ends; a time-out keeps the request as the socket
    // decided.
    busy_ = false;
    if (point != nullptr && result != kVidUZNoReply) {
      point->ExportFailed();
      point->SetExportStatus(VidUZPointStatus(result));
    }
    return;
  }
  // Each accepted part is reported with its own number before the next text and number are
  // fetched. While parts remain, busy_ stays set, so no other exchange or scan comes in between.
  point->ExportDone(export_number_);
  if (plan->NextPlanPart()) {
    // The next month goes at once.
    point->ExportText(export_text_, export_number_);
    keep = true;
    return;
  }
  busy_ = false;
  point->SetExportStatus(0);
  point->RequestImport();
}

void TItemEtat::ScanReply(const TVidUZLine& line, bool& keep, uint8_t result) {
  TNodRessIESiteVN* site = VNSite();
  const bool building = site != nullptr && site->Build();
  if (result == kVidUZNone) {
    int32_t first = 0;
    std::vector<TVidUZStatePair> pairs;
    if (VidUZReadScan(line, first, pairs) && site != nullptr) {
      for (size_t i = 0; i < pairs.size(); ++i) {
        // Points are placed from the start number in the reply. Numbers in the gaps of the range
        // have no point and are passed over.
        TNodRessImportExport_* point = site->PointByAddress(first + int32_t(i));
        if (point == nullptr) continue;
        uint16_t number = 0;
        point->ImportPending(number);
        StorePair(*point, pairs[i], number);
      }
      // Past the last number received; a reply without pairs ends the scan
      // (it would otherwise ask the same range for ever).
      scan_pos_ = pairs.empty() ? scan_end_ + 1 : first + int32_t(pairs.size());
    }
    const bool unfinished = scan_end_ >= scan_pos_;
    // State 3 is reported for a complete scan, with neither Build nor Synchro on; otherwise the
    // state stays at 2.
    SetKindState(kVidUZKindStates,
                 building || unfinished || (site != nullptr && site->Synchro()) ? 2 : 3);
    // Each request covers one part of the range. The next part is queued by a later tick, which
    // gives waiting point exchanges their turn in between.
    keep = false;
    EndScanRequest(building);
    return;
  }
  if (result == kVidUZBadParameter) {
    keep = false;
    EndScanRequest(building);
    return;
  }
  if (result == kVidUZNoReply) {
    // keep as the socket decided (three errors drop it)
    if (!keep) EndScanRequest(building);
    return;
  }
  // Any other status leaves busy_ set and the position unchanged, so the same part is asked for
  // again.
  keep = true;
}

// The next part follows after one second, as does a retry while Build is on. After a complete scan
// the pause is the collect cycle, or 10 seconds when that is not positive.
void TItemEtat::EndScanRequest(bool building) {
  busy_ = false;
  int32_t delay = kScanSoonSecs;
  if (scan_end_ < scan_pos_ && !building) {
    const int32_t cycle = Socket().CollectCycle(kEtatCycleIndex);
    delay = cycle > 0 ? cycle : kEtatCycleDefault;
  }
  SecTimerStart(scan_timer_, delay);
}
