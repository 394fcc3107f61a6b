/*
 * Drives a DALI lighting bus through the module's request and reply sub-frames. While no search or
 * wink is on, BuildData lets the sectors fill the queue and writes queued commands with tags;
 * DecodeData matches the answers to those commands by tag and passes them to the ballast
 * addressed. A search is held by two flags, one until the module takes the request and one until
 * the result, a stop or the timeout, and commands wait for both. Changes to sectors and ballasts
 * only raise a recount flag, which Cycle works off later. The create action must come before the
 * rest, since it declares the folder that holds the ballasts.
 */
#include "fieldbus/tavel/tavel_dali.h"

#include <algorithm>
#include <cstdio>

#include "fieldbus/tavel/tavel_dali_nodes.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELDali, TNodRessTAVEL)

void TNodRessTAVELDali::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdTavelDali, kIconRess,
                   kTextTavelModelLabel[kTavelTypeCodeDali]);
}

namespace {

bool GetCount(TNodRessTAVELDali& m, TVODRecord& rec) {
  MakeValueDouble(rec, m.Count());
  return true;
}
bool GetCountOk(TNodRessTAVELDali& m, TVODRecord& rec) {
  MakeValueDouble(rec, m.CountOk());
  return true;
}

}  // namespace

const TPropTable<TNodRessTAVELDali>& TNodRessTAVELDali::Props() {
  using T = TNodRessTAVELDali;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The short-circuit row reads the member directly and refuses writes, since only a reply may
  // change it. The ballast folder has no row here: it is a child node declared by the create
  // action.
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kDaliModPropCount), &GetCount),
      P::Computed(PropByHand(kDaliModPropCountOk), &GetCountOk),
      P::Bool({kDaliModPropDetectedCC, kVBool, kPropFlagsHidden, kTextDaliModDetectedCC},
              &T::detected_cc_)
          .ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVELDali::PropertyName(int32_t index) const {
  return TNodRessTAVEL::PropertyName(index);
}

bool TNodRessTAVELDali::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

bool TNodRessTAVELDali::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVEL::SetProperty(index, rec);
}

void TNodRessTAVELDali::Action(int action) {
  TNodRessTAVEL::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePin(this, kDaliModPropCount, TNodPropIOOutVirtualAnalog::StaticClass(),
                    kTextDaliModCount, false, true, 10);
      NodDeclarePin(this, kDaliModPropCountOk, TNodPropIOOutVirtualAnalog::StaticClass(),
                    kTextDaliModCountOk, false, true, 12);
      Props().Declare(*this, kDaliModPropDetectedCC, kDaliModPropDetectedCC);
      DeclareProperty(kDaliModPropBallasts, TNodFolder::StaticClass(), kPropFlagsStored,
                      kTextDaliModBallasts);
      released_ = false;
      return;
    // The bus is taken as ready until a reply says otherwise, so commands can go out with the
    // first request. A wink left from an earlier run is dropped, and a module without sectors gets
    // one, because FillQueue does nothing without a sector.
    case kActStart:
      bus_ready_ = true;
      recount_ = true;
      next_tag_ = kDaliTagFirst;
      wink_address_ = kDaliNoAddress;
      if (SectorCount() == 0) AddSector();
      return;
    // Release empties the queue and closes BuildData, so no request is written until a new create
    // action clears the flag.
    case kActRelease:
      queue_.Clear();
      released_ = true;
      return;
    default:
      return;
  }
}

// ---- The tree under the module ------------------------------------------------

TNodFolder* TNodRessTAVELDali::BallastFolder() const {
  // Null until the create action has declared the folder, so the callers test the result.
  return NodCast<TNodFolder>(PropertyNode(kDaliModPropBallasts));
}

TNodDaliBallastBase* TNodRessTAVELDali::Ballast(int32_t n) const {
  TNodFolder* folder = BallastFolder();
  if (folder == nullptr) return nullptr;
  return NodCast<TNodDaliBallastBase>(
      folder->NthChildOfClass(n, TNodDaliBallastBase::StaticClass()));
}

int32_t TNodRessTAVELDali::BallastCount() const {
  TNodFolder* folder = BallastFolder();
  return folder == nullptr ? 0 : folder->CountChildrenOfClass(TNodDaliBallastBase::StaticClass());
}

TNodDaliBallastBase* TNodRessTAVELDali::BallastByAddress(uint8_t address) const {
  // The scan follows folder order and the first match wins. Asked for kDaliNoAddress, it returns
  // the first ballast still without an address, which is how ApplySearchMap deals out addresses.
  for (int32_t n = 1;; ++n) {
    TNodDaliBallastBase* b = Ballast(n);
    if (b == nullptr) return nullptr;
    if (b->Address() == address) return b;
  }
}

TNodDaliSectorBase* TNodRessTAVELDali::Sector(int32_t n) const {
  return NodCast<TNodDaliSectorBase>(NthChildOfClass(n, TNodDaliSectorBase::StaticClass()));
}

int32_t TNodRessTAVELDali::SectorCount() const {
  return CountChildrenOfClass(TNodDaliSectorBase::StaticClass());
}

void TNodRessTAVELDali::RecountSectors() {
  for (int32_t n = 1; TNodDaliSectorBase* s = Sector(n); ++n) s->CountBallasts();
}

void TNodRessTAVELDali::ChildRemoved(TNod* child) {
  TNodRessTAVEL::ChildRemoved(child);
  // Only the flag is raised here. The count itself waits for the next cycle, when the removal is
  // over.
  if (NodCast<TNodDaliSectorBase>(child) != nullptr) recount_ = true;
}

TNodDaliSectorBase* TNodRessTAVELDali::AddSector() {
  // Null comes back at the limit of 64 sectors, without the resource folder, or when the sector
  // class is not registered. Callers must accept that no sector was added.
  if (static_cast<size_t>(SectorCount()) >= kDaliSectorsMax) return nullptr;
  TNodFolderRessource* resources = TNodFolderRessource::Instance();
  if (resources == nullptr || !NodClassKnown(kClassIdDaliSector)) return nullptr;
  auto* sector =
      NodCast<TNodDaliSectorBase>(resources->CreateByClassID(kClassIdDaliSector, this));
  if (sector == nullptr) return nullptr;
  sector->SetBoolean(true);
  TVODRecord title;
  // The title starts as a copy of the name the node was given on creation.
  MakeValueString(title, sector->GetName().View());
  sector->SetProperty(kRessPropTitle, title);
  recount_ = true;
  return sector;
}

// Gives the lowest free number: with B01 and B03 taken, the result is B02. The width of two is a
// minimum, so B99 is followed by B100.
std::string TNodRessTAVELDali::NewBallastName() const {
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "B%02d", n);
    bool taken = false;
    // The whole tree under the module is searched, not just the ballast folder, so a node of
    // another class with the same name also makes the number taken.
    for (const TNod* node = NextInTree(this, false); node != nullptr;
         node = node->NextInTree(this, false)) {
      if (node->GetName().View() == name) {
        taken = true;
        break;
      }
    }
    if (!taken) return name;
  }
}

TNodDaliBallastBase* TNodRessTAVELDali::AddBallast(uint8_t address) {
  TNodFolder* folder = BallastFolder();
  if (folder == nullptr || !NodClassKnown(kClassIdDaliBallast)) return nullptr;
  // A ballast added while the module is starting or running is started with it. Otherwise it is
  // only created.
  const bool start = State() == kNodStarting || State() == kNodRunning;
  auto* ballast = NodCast<TNodDaliBallastBase>(
      folder->AddChild(NodClassByID(kClassIdDaliBallast), NewBallastName(), start));
  if (ballast == nullptr) return nullptr;
  ballast->SetBoolean(true);
  ballast->SetAddress(address);
  // Without a sector the ballast is still added and simply gets no sector path.
  if (TNodDaliSectorBase* first = FirstSector()) ballast->SetSectorPath(first->FullPath());
  recount_ = true;
  return ballast;
}

// ---- Search ---------------------------------------------------------------------

void TNodRessTAVELDali::StartSearch(bool readdress) {
  // The pending flag sets the mode byte and falls once the module reports the request taken. The
  // progress flag lasts until the result, a stop or the timeout, and keeps commands back in the
  // meantime.
  search_in_progress_ = true;
  search_pending_ = true;
  readdress_ = readdress;
  SecTimerStart(search_timer_, kDaliSearchSecs);
}

void TNodRessTAVELDali::StopSearch() {
  search_in_progress_ = false;
  // A request the module never took would hold the mode byte at 1 or 3,
  // and so every command, for good.
  search_pending_ = false;
}

void TNodRessTAVELDali::Rebuild() {
  // The addresses must be gone before the search result arrives, because re-addressing gives the
  // found addresses to ballasts that have none.
  for (int32_t n = 1; TNodDaliBallastBase* b = Ballast(n); ++n) {
    b->SetAddress(kDaliNoAddress);
    b->SetConnected(false);
  }
  StartSearch(true);
}

void TNodRessTAVELDali::ApplySearchMap(uint64_t map) {
  // Bit a of the map stands for short address a. Take a map of 5, so addresses 0 and 2, and one
  // ballast. When re-addressing, that ballast gets 0 and a new one is added for 2. Otherwise a
  // ballast already at 0 is left alone and only 2 is added.
  for (uint8_t a = 0; a <= kDaliAddressMax; ++a) {
    if ((map >> a & 1) == 0) continue;
    TNodDaliBallastBase* ballast = nullptr;
    if (readdress_) {
      ballast = BallastByAddress(kDaliNoAddress);
      if (ballast != nullptr) ballast->SetAddress(a);
    } else {
      ballast = BallastByAddress(a);
    }
    if (ballast == nullptr) AddBallast(a);
  }
  recount_ = true;
}

// ---- Frames ---------------------------------------------------------------------

uint8_t TNodRessTAVELDali::Mode() const {
  // The order matters: a pending search hides a wink, and the wink shows again once the module has
  // taken the request.
  if (search_pending_) return readdress_ ? kDaliModeReaddress : kDaliModeSearch;
  if (wink_address_ != kDaliNoAddress) return kDaliModeWink;
  return kDaliModeCommands;
}

void TNodRessTAVELDali::FillQueue() {
  // With 19 entries the queue is still filled, with 20 it is not. During a search or a wink
  // BuildData writes no commands, so filling would only let old ones pile up.
  if (BallastFolder() == nullptr || queue_.Count() > kDaliQueueFillMax || search_in_progress_ ||
      wink_address_ != kDaliNoAddress) {
    return;
  }
  const int32_t sectors = SectorCount();
  if (sectors == 0) return;
  // Sectors may have been removed since the last call, which can leave next_sector_ past the end.
  if (next_sector_ < 1 || next_sector_ > sectors) next_sector_ = 1;
  // Each sector gets one turn, starting where the last pass stopped: with 3 sectors and
  // next_sector_ at 2 the order is 2, 3, 1. When BuildCommands returns false the pass ends without
  // moving on, so the same sector is first next time.
  for (int32_t served = 0; served < sectors; ++served) {
    TNodDaliSectorBase* sector = Sector(next_sector_);
    if (sector != nullptr && sector->Running() && !sector->BuildCommands(queue_)) return;
    next_sector_ = next_sector_ >= sectors ? 1 : static_cast<uint8_t>(next_sector_ + 1);
  }
}

void TNodRessTAVELDali::BuildData(std::string& sub, size_t budget) {
  // When the module is off or released, or there is no room for the 4 header bytes, sub is left as
  // it came.
  if (!Value() || released_) return;
  budget = std::min(budget, kDaliBudgetMax);
  if (budget < 4) return;
  const uint8_t mode = Mode();
  ++request_counter_;
  sub = {4, static_cast<char>(kTavelCmdData), static_cast<char>(mode),
         static_cast<char>(request_counter_)};
  FillQueue();
  // Only the part after the header depends on this. The header goes out even when the bus is not
  // ready or is shorted, so the module keeps being polled and a later reply can lift the block.
  const bool open = bus_ready_ && !detected_cc_ && budget >= kDaliRoomPerWrite;
  if (open && mode == kDaliModeWink) {
    sub.push_back(static_cast<char>(wink_address_));
  } else if (open && mode == kDaliModeCommands && !search_in_progress_) {
    queue_.Write(sub, budget, next_tag_);
  }
  // The first byte was only a placeholder. It now takes the full size, itself included: 4 for a
  // bare header, 5 with a wink address.
  sub[0] = static_cast<char>(sub.size());
}

void TNodRessTAVELDali::ApplyAnswer(const TDaliAnswer& answer) {
  const std::optional<TDaliCommand> sent = queue_.TakeAnswer(answer.Tag);
  // An answer whose tag matches no sent command is dropped. Address bytes with the top bit set do
  // not name a single ballast, so they have none to update. Otherwise the short address sits above
  // the lowest bit: 0x0B gives 5.
  if (!sent || (sent->Address & 0x80) != 0) return;
  if (TNodDaliBallastBase* b = BallastByAddress((sent->Address >> 1) & 0x3F)) {
    b->ApplyAnswer(sent->Address, sent->Data, answer.Code, answer.Answer);
  }
}

bool TNodRessTAVELDali::DecodeData(std::string_view sub) {
  // A reply too short to hold the status byte changes nothing but is still accepted.
  if (sub.size() < 4) return true;
  const uint8_t status = static_cast<uint8_t>(sub[3]);
  bus_ready_ = (status & kDaliStatusBusReady) != 0;
  const bool cc = (status & kDaliStatusShortCircuit) != 0;
  // Only a change is reported. When a short circuit appears, each ballast is told to query its
  // status; when it clears, just the property is notified.
  if (cc != detected_cc_) {
    detected_cc_ = cc;
    NotifyChildChange(kDaliModPropDetectedCC);
    if (cc) {
      for (int32_t n = 1; TNodDaliBallastBase* b = Ballast(n); ++n) b->QueryStatusNow();
    }
  }
  // A reply of exactly 4 bytes gives an empty view here, not an exception, because the start may
  // equal the size.
  const std::string_view data = sub.substr(4);
  // The result bit decides how the data is read: as tagged answers or as an address map. A map
  // that arrives after the search was stopped or timed out is ignored, so it cannot add ballasts.
  if (!data.empty() && (status & kDaliStatusSearchResult) == 0) {
    DaliReadAnswers(data, [this](const TDaliAnswer& a) { ApplyAnswer(a); });
  } else if (!data.empty() && search_in_progress_) {
    uint64_t map = 0;
    if (DaliReadSearchMap(data, map)) ApplySearchMap(map);
    // The search ends even when the map could not be read, in which case the ballasts stay as they
    // were.
    search_in_progress_ = false;
  }
  // The taken bit is looked at only in a reply without data. It ends the search mode of the
  // requests, but commands still wait for the progress flag.
  if (data.empty() && (status & kDaliStatusSearchTaken) != 0) search_pending_ = false;
  return true;
}

// ---- Cycle ----------------------------------------------------------------------

void TNodRessTAVELDali::EverySecond() {
  queue_.Expire();
  if (search_in_progress_ && SecTimerDone(search_timer_)) StopSearch();
}

void TNodRessTAVELDali::Cycle() {
  TNodRessTAVEL::Cycle();
  // Without a root the clock's uptime stands in, so queue expiry and the search timeout still run.
  const int32_t second = Root() != nullptr ? Root()->CurrentSecond() : KernelClock().UptimeSecs();
  if (second != last_second_) {
    last_second_ = second;
    EverySecond();
  }
  // Without the folder the flag stays set, and the count is made in the first cycle that finds it.
  if (!recount_ || BallastFolder() == nullptr) return;
  // Cleared before the counting, so a recount asked for during the work below is kept for the next
  // cycle.
  recount_ = false;
  uint8_t count = 0;
  uint8_t ok = 0;
  for (int32_t n = 1; TNodDaliBallastBase* b = Ballast(n); ++n) {
    ++count;
    if (b->IsConnected()) ++ok;
  }
  if (count != count_) {
    count_ = count;
    NotifyChildChange(kDaliModPropCount);
  }
  if (ok != count_ok_) {
    count_ok_ = ok;
    NotifyChildChange(kDaliModPropCountOk);
  }
  RecountSectors();
}

std::string TNodRessTAVELDali::ValueText() {
  std::string text = TNodRessTAVEL::ValueText();
  // The short-circuit note appears only while the module is on; the flag may still hold the state
  // of the last reply when it is off.
  if (Value() && detected_cc_) text += " (" + Lang(kTextDaliShortCircuit) + ")";
  return text;
}

void RegisterTavelDaliClasses() {
  // Registers the module class alone. AddSector and AddBallast check for the sector and ballast
  // classes themselves and return null when these are not known.
  RegisterNodClass(TNodRessTAVELDali::StaticClass());
}
