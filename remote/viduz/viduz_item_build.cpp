// TItemBuildDorle: the local points of a site-network station, built from
// its resource list while the site's Build is on (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_point.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "resources/ress_ids.h"
#include "resources/ress_plugin_classes.h"

namespace {

// Both the count asked for in a RESS? request and the step to the next one. The two must stay
// equal, or resources would be skipped or read twice.
constexpr int32_t kListStep = 10;
// Highest resource number. Numbers are held within it before they are used as an index into
// found_.
constexpr int32_t kNumberMax = 999;
constexpr size_t kItemCaptionMax = 63;
constexpr int kGroupFields = 4;
constexpr int32_t kTraceNumberMaxOther = 99;
// Traces up to this number are digital on the stations that say nothing.
constexpr int32_t kDigitalTracesMax = 16;
constexpr int32_t kTraceNameLast = 9999;
constexpr uint32_t kTextHistorical = 9238;  // "Historical"
// A block's schematic view (its child "View").
constexpr int32_t kFnctPropView = 1;

// The settings of a DORLE resource's type on the point made for it.
void ApplyDorleConfig(TNodRessImportExport_& point, const TVidUZDorleConfig& c) {
  point.SetChildLong(kRessPropClassNo, c.ClassNo);
  if (NodCast<TNodRessIEReal>(&point) != nullptr) {
    // A unit, limit or text the device did not give is left alone, so a point that already existed
    // keeps its own.
    if (c.HasUnit) point.SetChildText(kIEAnaPropUnit, c.Unit);
    if (c.HasLimits) {
      point.SetChildDouble(kIEAnaPropWMin, c.WMin);
      point.SetChildDouble(kIEAnaPropWMax, c.WMax);
    }
  }
  if (NodCast<TNodRessIEDigital>(&point) != nullptr) {
    if (c.HasTrue) point.SetChildText(kIEDigPropTrueStr, c.TrueStr);
    if (c.HasFalse) point.SetChildText(kIEDigPropFalseStr, c.FalseStr);
  }
  // Written for new and existing points alike. It replaces the 1 that MakePoint gives a new point,
  // so it has to run after MakePoint.
  point.SetChildLong(kIEPropKind, c.ImportOnly ? 1 : 0);
}

}  // namespace

// False means the line is no RESS= reply. True with first at -1 and an empty list means it is one,
// but its start number is missing or outside 0 to 999.
bool VidUZReadRessList(const TVidUZLine& line, int32_t& first, std::vector<TVidUZRessEntry>& out) {
  out.clear();
  first = -1;
  if (line.Keyword() != "RESS=") return false;
  std::vector<std::string_view> f;
  std::string_view rest = line.Payload;
  // Room for the keyword, the start number and 1000 groups of four, 4002 fields in all. An
  // overlong reply is not split any further.
  const size_t fields_max = 2 + size_t(kNumberMax + 1) * kGroupFields;
  while (!rest.empty() && f.size() < fields_max) {
    const size_t tab = rest.find('\t');
    f.push_back(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  first = f.size() >= 2 ? TextToIntLoose(f[1]) : -1;
  if (first < 0 || first > kNumberMax) {
    first = -1;
    return true;
  }
  // The last group may lack its fourth field, because the splitting above yields no empty field
  // after a final TAB. "RESS=", "0" and three more fields make 5; with at = 2 the test is 6 <= 6,
  // and resource 0 gets an empty caption.
  for (size_t at = 2; at + kGroupFields <= f.size() + 1; at += kGroupFields) {
    const int32_t n = first + int32_t((at - 2) / kGroupFields);
    // A list that starts at 995 and carries ten groups gives 995 to 999, and the rest is ignored.
    if (n > kNumberMax) break;
    const size_t caption_at = at + kGroupFields - 1;
    const std::string caption = StrTrim(caption_at < f.size() ? f[caption_at] : std::string_view());
    out.push_back({n, Cut(caption, kItemCaptionMax)});
  }
  return true;
}

// Reads either of the two reply forms. TP= carries its own caption and type, whereas TRACE= gives
// neither, so both come from the number that was asked. False means another kind of line, with out
// reset to its defaults.
bool VidUZReadTraceEntry(const TVidUZLine& line, int32_t number, TVidUZTraceEntry& out) {
  out = TVidUZTraceEntry{};
  const std::string keyword = line.Keyword();
  if (keyword == "TP=") {
    out.Exists = !line.Field(3).empty();
    out.Caption = Cut(StrTrim(line.Field(4)), kItemCaptionMax);
    out.Digital = StrTrim(line.Field(10)) == "1";
    return true;
  }
  if (keyword == "TRACE=") {
    const std::string f = line.Field(4);
    // An empty field or one made up of zeros means there is no such trace.
    out.Exists = std::any_of(f.begin(), f.end(), [](char c) { return c != '0'; });
    out.Caption = IntToTextPadded(std::clamp(number, 0, kNumberMax), 3);
    // Trace 16 becomes digital, trace 17 analog.
    out.Digital = number <= kDigitalTracesMax;
    return true;
  }
  return false;
}

std::string TItemBuildDorle::CodeText(int32_t code) {
  switch (code) {
    case kBuildRessRead:
      return "RESS Read";
    case kBuildTraceRead:
      return "TRACE Read";
    case kBuildDetailRead:
      return "R Read";
    default:
      return TVidUZItem::CodeText(code);
  }
}

// Null unless the site is a site-network one, has Build on and is not of kind 4. It is looked up
// at each use, so switching Build off in the middle stops the ticks, the requests and the handling
// of replies.
TNodRessIESiteVN* TItemBuildDorle::Site() const {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  return site != nullptr && site->Build() && site->Kind() != 4 ? site : nullptr;
}

int32_t TItemBuildDorle::TraceNumberMax(const TNodRessIESiteVN& site) const {
  return site.Kind() == 9 || site.Kind() == 14 ? kNumberMax : kTraceNumberMaxOther;
}

// The even steps 0, 2, 4 and 10 are acted on by a tick; 1, 3 and 5 wait for replies to the queued
// request. The list ends in 2 (kind 7, details next) or 4 (traces next), the details end in 4 and
// the traces in 10. Those even steps are set while a request is built or a reply is handled, and
// the next tick then queues the next phase, so the phases never overlap.
void TItemBuildDorle::Event(uint8_t kind) {
  if (kind == kVidUZItemStart) {
    step_ = 0;
    return;
  }
  if (kind != kVidUZItemTick) return;
  TNodRessIESiteVN* site = Site();
  if (site == nullptr) return;
  switch (step_) {
    case 0:
      list_start_ = 0;
      // The marks of an earlier build must go, or the detail phase would ask for resources the new
      // list did not name.
      found_.reset();
      current_ = -1;
      step_ = 1;
      Queue(kBuildRessRead, false);
      break;
    case 2:
      step_ = 3;
      Queue(kBuildDetailRead, false);
      break;
    case 4:
      step_ = 5;
      trace_number_ = 1;
      Queue(kBuildTraceRead, false);
      break;
    case 10:
      SetKindState(kVidUZKindBuild, 3);
      step_ = 0;
      // With Build off, Site() gives null on the following ticks. Without this, step 0 would start
      // the whole build again at once.
      site->SetChildLong(kIESitePropBuild, 0);
      break;
    default:
      break;
  }
}

// False means there is nothing to send, and the buffer is left untouched. The detail and trace
// phases find their end here, when no number is left to ask, and not in the reply handlers.
bool TItemBuildDorle::BuildRequest(int32_t& code, TBuffer& buffer) {
  TNodRessIESiteVN* site = Site();
  if (site == nullptr) return false;
  switch (code) {
    case kBuildRessRead:
      buffer.AppendStr("RESS?\t" + IntToText(list_start_) + "\t" + IntToText(kListStep));
      return true;
    case kBuildDetailRead: {
      if (step_ != 3) return false;
      // Walks to the next marked number. With 3 and 7 marked and current_ at -1, it asks for 003,
      // then 007, then runs to 1000 and moves on to step 4.
      int32_t n = current_ + 1;
      while (n <= kNumberMax && !found_.test(size_t(n))) ++n;
      if (n > kNumberMax) {
        step_ = 4;
        return false;
      }
      current_ = n;
      buffer.AppendStr("R?\t" + IntToTextPadded(n, 3));
      return true;
    }
    case kBuildTraceRead: {
      if (trace_number_ > TraceNumberMax(*site)) {
        step_ = 10;
        return false;
      }
      const int32_t kind = site->Kind();
      // These kinds are asked with TP?, the others with TRACE?. Kinds 5 and 7 use TP? as well but
      // stop at trace 99, see TraceNumberMax.
      const bool tp = kind == 5 || kind == 7 || kind == 9 || kind == 14;
      buffer.AppendStr(std::string(tp ? "TP?\t" : "TRACE?\t") + IntToTextPadded(trace_number_, 3));
      return true;
    }
    default:
      return false;
  }
}

// A handler that leaves keep true has the same code built again, and BuildRequest then writes the
// next number or range. Setting it false drops the request.
void TItemBuildDorle::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep,
                                  uint8_t& result) {
  TNodRessIESiteVN* site = Site();
  if (site == nullptr) {
    keep = false;
    return;
  }
  switch (code) {
    case kBuildRessRead:
      ListReply(*site, line, keep, result);
      break;
    case kBuildDetailRead:
      DetailReply(*site, line, keep, result);
      break;
    case kBuildTraceRead:
      TraceReply(*site, line, keep, result);
      break;
    default:
      keep = false;
      break;
  }
}

void TItemBuildDorle::ListReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep,
                                uint8_t result) {
  // A kind 7 station is asked about each listed resource, since the point's class settings come
  // from that detail. The other kinds get their points straight from the list.
  const int32_t after_list = site.Kind() == 7 ? 2 : 4;
  if (result == kVidUZNone) {
    if (step_ == 10) {
      keep = false;
      return;
    }
    int32_t first = -1;
    std::vector<TVidUZRessEntry> entries;
    if (VidUZReadRessList(line, first, entries)) {
      SetKindState(kVidUZKindBuild, 2);
      for (const TVidUZRessEntry& e : entries) {
        // An empty caption marks a number without a resource. It gets neither a point nor a detail
        // request.
        if (e.Caption.empty()) continue;
        if (site.Kind() != 7) MakePoint(site, e.Number, e.Caption, false);
        found_.set(size_t(e.Number));
      }
    }
    // Moves on by the count asked for, not by the entries received, so a short or unreadable reply
    // can't make the same range come round again. After 990 the start becomes 1000 and the list is
    // over.
    list_start_ += kListStep;
    keep = list_start_ <= kNumberMax;
    // A station that never says "end": the list stops at 999.
    if (!keep) step_ = after_list;
    return;
  }
  if (result == kVidUZEnd || result == kVidUZBadParameter) {
    keep = false;
    step_ = after_list;
    return;
  }
  // A time-out keeps the request as the socket decided; any other status
  // drops it, and the build waits for the next call.
  if (result != kVidUZNoReply) keep = false;
}

void TItemBuildDorle::DetailReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep,
                                  uint8_t result) {
  if (result == kVidUZNone) {
    TVidUZDorleRess ress;
    // The number asked is the one placed, whatever field 2 echoes.
    if (VidUZReadDorleRess(line, ress) && current_ >= 0) {
      SetKindState(kVidUZKindBuild, 2);
      const TVidUZDorleConfig config = VidUZDorleConfigOf(ress);
      // The caption and the command flag go in through MakePoint, which reuses a register point
      // already at this number; the type settings follow.
      TNodRessImportExport_* point = MakePoint(site, current_, ress.Caption, config.CmdActif, true);
      if (point != nullptr) {
        ApplyDorleConfig(*point, config);
        if (auto* registers = NodCast<TNodRessVNR>(point)) {
          uint16_t number = 0;
          registers->ImportPending(number);
          // The detail reply also holds the current register values, so it is stored as the
          // point's first import without a second request.
          registers->StoreReply(line.Payload, number);
        }
      }
    }
    // Kept even when the reply could not be read. BuildRequest goes on from current_ + 1, so the
    // number is not asked twice.
    keep = true;
    return;
  }
  // No such resource: the next number; no reply: as the socket decided.
  if (result == kVidUZBadParameter)
    keep = true;
  else if (result != kVidUZNoReply)
    keep = false;
}

void TItemBuildDorle::TraceReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep,
                                 uint8_t result) {
  if (result == kVidUZNone) {
    TVidUZTraceEntry entry;
    if (VidUZReadTraceEntry(line, trace_number_, entry) && entry.Exists) {
      SetKindState(kVidUZKindBuild, 2);
      MakeTraceBlock(site, entry.Digital, Lang(kTextHistorical) + " " + entry.Caption);
    }
    ++trace_number_;
    keep = true;
    return;
  }
  // Here the end status covers this one number and the next is tried, unlike in ListReply, where
  // it closes the list.
  if (result == kVidUZEnd) {
    ++trace_number_;
    keep = true;
    return;
  }
  if (result == kVidUZBadParameter) {
    // No more traces: the next request ends the build (past the last
    // number, so that a station of 999 traces is not asked 999 for ever).
    trace_number_ = TraceNumberMax(site) + 1;
    keep = true;
    return;
  }
  if (result != kVidUZNoReply) keep = false;
}

// Gives the point for a number: the existing one with a new title and command flag, or a new one
// when there is none or its class does not fit. Null when the resource folder is missing or the
// point can't be created.
TNodRessImportExport_* TItemBuildDorle::MakePoint(TNodRessIESiteVN& site, int32_t number,
                                                  const std::string& caption, bool cmd_actif,
                                                  bool registers) {
  TNodRessImportExport_* point = site.PointByAddress(number);
  // Read before anything is freed or created, so that PointMade receives the state of the index
  // from before this call.
  const uint32_t stamp = site.IndexStamp();
  // Another class is replaced; so is a plain point where a register point
  // is wanted (a file written before register points had their class id).
  const bool other_class = registers ? NodCast<TNodRessVNR>(point) == nullptr
                                     : NodCast<TNodRessIEVNet>(point) == nullptr;
  // Has to be noted before the wrong-class point is freed, because point is null in both cases
  // afterwards.
  const bool point_was_missing = point == nullptr;
  if (point != nullptr && other_class) {
    TNod::Free(point);
    point = nullptr;
  }
  if (point != nullptr) {
    point->SetChildText(kRessPropTitle, caption);
    if (TNod* address = point->AddressProperty())
      address->SetChildLong(kVNAddressPropCmdActif, cmd_actif ? 1 : 0);
    return point;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  // A DORLE device's resources keep their register record.
  const TNodClass& cls = registers ? TNodRessVNR::StaticClass() : TNodRessIEVNet::StaticClass();
  auto* made = NodCast<TNodRessImportExport_>(folder->CreateRessource(cls, &site));
  if (made == nullptr) return nullptr;
  auto* address = NodCast<TNodPropIEAddressVN>(made->AddressProperty());
  if (address == nullptr) return made;
  made->SetChildText(kRessPropTitle, caption);
  address->SetNumber(number);
  address->SetChildLong(kVNAddressPropCmdActif, cmd_actif ? 1 : 0);
  made->SetChildLong(kIEPropKind, 1);
  // A number that had no point: the index takes the new one as it is.
  if (point_was_missing) site.PointMade(*made, number, stamp);
  return made;
}

void TItemBuildDorle::MakeTraceBlock(TNodRessIESiteVN& site, bool digital,
                                     const std::string& caption) {
  TNod* fnct = site.FnctFolder();
  if (fnct == nullptr) return;
  // The same three digits as in the request. They are the block's import address, by which a later
  // build finds the block again and renames it instead of adding a second one.
  const std::string key = IntToTextPadded(trace_number_, 3);
  TRessImportTrace* block = nullptr;
  for (TNod* c = fnct->FirstChild(); c != nullptr && block == nullptr; c = c->NextSibling()) {
    TRessTraceBlock* trace = RessTraceBlockOf(c);
    TRessImportTrace* candidate = trace != nullptr ? trace->ImportTrace() : nullptr;
    if (candidate != nullptr && StrSameText(candidate->ImportAddress(), key)) block = candidate;
  }
  TNod* made = nullptr;
  if (block == nullptr) {
    // The station's import trace classes, when the trends are there.
    const TNodClass* cls =
        RessClassById(digital ? kClassIdRessImportTraceDigital : kClassIdRessImportTraceAnalog,
                      TRessFunctionBlock::StaticClass());
    // Without the trace class no block is made, and the build carries on with the next trace.
    if (cls == nullptr) return;
    // Takes the first free name: with F0001 and F0002 in use, the block becomes F0003.
    for (int32_t i = 1; i <= kTraceNameLast && made == nullptr; ++i) {
      const std::string name = "F" + IntToTextPadded(i, 4);
      if (fnct->ChildByName(name) == nullptr) made = fnct->AddChild(*cls, name, true);
    }
    TRessTraceBlock* trace = RessTraceBlockOf(made);
    block = trace != nullptr ? trace->ImportTrace() : nullptr;
    if (block == nullptr) return;
    block->SetImportAddress(key);
    // Its view: an import trace's curve.
    made->SetChildText(kFnctPropView, "33|6");
  }
  // Cut again because the word in front was added after the caption had been cut to 63.
  block->TakeImportTitle(Cut(caption, kItemCaptionMax));
}
