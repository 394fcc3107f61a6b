/*
 * Takes in JPEG pictures, shows them as web pages and files them as child nodes. A posted body
 * goes from HtmlPage through Receive to SetValue, which stamps the time and notifies; the
 * resource's Changed then records the picture while Record is on, and Cycle does so on a trigger
 * edge. There is no separate list of recordings: they are the children of the receiving property
 * that IsShot accepts, walked afresh when needed, while count_ is the published figure that Trim
 * and the clearing in Cycle bring up to date.
 */
#include "logic/computed/snapshot.h"

#include <algorithm>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/jpeg_check.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodSnapShot, TNodPropVirtualBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodRessSnapShot, TNodRess)

namespace {

constexpr std::string_view kShotPrefix = "Shot_";
constexpr uint16_t kPulseMs = 2000;
// Viewer sections.
enum : int32_t { kViewFrames = 0, kViewPicture = 1, kViewList = 2, kViewReceived = 3, kViewRecorded = 4 };

// Class and name must both match, so a child of another kind is neither counted nor trimmed nor
// cleared.
bool IsShot(TNod* node) {
  return NodCast<TNodWEBFileImg>(node) != nullptr &&
         node->GetName().View().substr(0, kShotPrefix.size()) == kShotPrefix;
}

uint64_t ShotBytes(TNod* shot) {
  auto* file = NodCast<TNodWEBFile>(shot);
  return file != nullptr ? file->FileSize() : 0;
}

// Bytes of every picture recorded in the station.
uint64_t StationShotBytes(const TNod& any) {
  const TNod* top = any.Root();
  if (top == nullptr) top = &any;
  uint64_t total = 0;
  for (TNod* n = top->NextInTreeOfClass(top, TNodSnapShot::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(top, TNodSnapShot::StaticClass())) {
    for (TNod* c = n->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (IsShot(c)) total += ShotBytes(c);
    }
  }
  return total;
}

// A request's body declared as a picture.
bool PostedPicture(const THTMLBuffer& page) {
  // Any image type passes here, so a posted PNG reaches Receive and is answered with an error
  // instead of the viewer.
  return page.Method == kHttpPost && page.Count() > 0 &&
         page.ContentTypeHeader.substr(0, 6) == "image/";
}

}  // namespace

// "Shot_20261215080000" has 5 + 14 characters and gives 2026, 12, 15, 8, 0, 0.
int32_t ShotNameTime(std::string_view name) {
  if (name.size() != kShotPrefix.size() + 14 || name.substr(0, kShotPrefix.size()) != kShotPrefix)
    return 0;
  const std::string_view d = name.substr(kShotPrefix.size());
  // Checked before converting, so that the loose number reading below meets nothing but digits.
  if (!std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  const auto n = [d](size_t at, size_t len) { return TextToIntLoose(d.substr(at, len)); };
  return EncodeSecs(n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2));
}

// ---- the receiving property -------------------------------------------------

void TNodSnapShot::Action(int action) {
  TNodPropVirtualBLOB::Action(action);
  if (action == kActRelease) picture_.reset();
}

bool TNodSnapShot::GetValue(TVODRecord& rec) {
  // The picture is no part of the structure file.
  if (Root() != nullptr && Root()->Saving()) return false;
  MakeValueBLOB(rec, picture_.get());
  return picture_ != nullptr;
}

bool TNodSnapShot::SetValue(const TVODRecord& rec) {
  // The refusals come before any change, so a refused value leaves both the picture and its
  // reception time as they were.
  if (State() != kNodRunning || rec.ValueType != kVtBLOB || rec.Blob == nullptr) return false;
  if (!IsJpegPicture({rec.Blob->Data(), rec.Blob->Count()})) return false;
  if (!picture_) picture_ = std::make_unique<TBuffer>();
  // Emptied before the exchange, so the caller's buffer comes back empty and not with the previous
  // picture.
  picture_->Clear();
  picture_->SwapData(rec.Blob);
  // Must be set before NotifyChange: the recording it can set off builds the picture's name from
  // this time.
  reception_time_ = UTCNow();
  NotifyChange();
  return true;
}

// Checks before copying, so a refused body costs no copy. The local copy is needed because
// SetValue takes the bytes out of the buffer it is given.
bool TNodSnapShot::Receive(std::span<const uint8_t> bytes) {
  if (!IsJpegPicture(bytes)) return false;
  TBuffer copy;
  copy.AppendBytes(bytes.data(), uint32_t(bytes.size()));
  TVODRecord rec;
  MakeValueBLOB(rec, &copy);
  return SetValue(rec);
}

int32_t TNodSnapShot::RecordedCount() const {
  int32_t n = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) n += IsShot(c) ? 1 : 0;
  return n;
}

// Counts n down on recorded pictures alone. A negative n never meets 0, so it gives null just as
// one past the end does; the viewer relies on this.
TNod* TNodSnapShot::Recorded(int32_t n) const {
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (!IsShot(c)) continue;
    if (n-- == 0) return c;
  }
  return nullptr;
}

TNod* TNodSnapShot::Newest() const {
  const int32_t count = RecordedCount();
  return count > 0 ? Recorded(count - 1) : nullptr;
}

void TNodSnapShot::HtmlPage(THTMLBuffer& page) {
  if (PostedPicture(page)) {
    // Taken before page.Clear() empties the body. It only picks between status 413 and 400; the
    // refusal itself comes from Receive.
    const bool too_large = page.Count() > kSnapShotMaxBytes;
    // The level is tested first, so the body of a user below it never reaches Receive.
    const bool ok = page.UserLevel >= EditLevel() &&
                    Receive({page.Data(), page.Count()});
    page.Clear();
    page.BeginRaw();
    page.ContentCode = kContentTextPlain;
    if (page.UserLevel < EditLevel()) {
      page.StatusOverride = 403;
      page.AppendStr("Forbidden");
    } else if (!ok) {
      page.StatusOverride = too_large ? 413 : 400;
      page.AppendStr("Not a JPEG picture");
    } else {
      page.AppendStr("OK");
    }
    page.EndRaw();
    return;
  }
  switch (page.Arg) {
    case kViewPicture: WritePicturePage(page); return;
    case kViewList: WriteListPage(page); return;
    case kViewReceived: WriteRaw(page, picture_.get(), reception_time_); return;
    case kViewRecorded: {
      // Counted back from the newest: 0 is the newest.
      const int32_t id = std::clamp(page.GetQueryParamInt("ID"), 0, 10);
      // With 3 pictures, ID 0 asks for Recorded(2), the newest, and ID 5 for Recorded(-3), which
      // is null and is answered below with an empty image.
      auto* shot = NodCast<TNodWEBFileImg>(Recorded(RecordedCount() - 1 - id));
      page.Clear();
      if (shot == nullptr) {
        page.BeginRaw();
        page.ContentCode = kContentImageJpeg;
        page.EndRaw();
        return;
      }
      shot->HtmlPage(page);
      return;
    }
    default: WriteFrames(page); return;
  }
}

// Without a picture the answer is still an image, with no bytes in it.
void TNodSnapShot::WriteRaw(THTMLBuffer& page, const TBuffer* bytes, int32_t time) {
  page.Clear();
  BeginRawFileAnswer(page, kContentImageJpeg);
  if (bytes != nullptr) page.AppendBuffer(bytes);
  page.EndRaw();
  page.LastModified = time;
}

void TNodSnapShot::WriteFrames(THTMLBuffer& page) {
  TNod* owner = Parent();
  const std::string title =
      "Recorded photo of \"" + (owner != nullptr ? owner->GetCaption() : std::string()) + "\"";
  page.Clear();
  page.BeginRaw();
  page.WriteMarkup("<!DOCTYPE HTML><html><head><title>");
  page.WriteText(title);
  // The list page's links use the frame name FrRCMain as their target, so the two must stay the
  // same.
  page.WriteMarkup("</title></head><frameset cols=\"*,185\"><frame name=\"FrRCMain\" src=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(this, kViewPicture, {})) +
                   "\" scrolling=\"no\"><frame name=\"FrRCList\" src=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(this, kViewList, {})) +
                   "\" scrolling=\"yes\"></frameset></html>");
  page.EndRaw();
}

void TNodSnapShot::WritePicturePage(THTMLBuffer& page) {
  TNod* item = page.ItemNod(TNodWEBFileImg::StaticClass());
  // A node named in the request is shown only if it is a child of this property; otherwise the
  // newest picture takes its place, and with no recordings the table stays empty.
  if (item == nullptr || item->Parent() != this) item = Newest();
  page.Clear();
  page.BeginPage({}, 0, false, 3);
  page.WriteMarkup("<table border=\"0\"><tr><td>");
  if (item != nullptr) {
    page.WriteText(item->GetName().View());
    page.WriteMarkup("</td></tr><tr><td><img src=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(item, 0, {})) + "\" border=\"0\">");
  }
  page.WriteMarkup("</td></tr></table>");
}

void TNodSnapShot::WriteListPage(THTMLBuffer& page) {
  page.Clear();
  page.BeginPage({}, 0, false, 3);
  page.WriteMarkup("<table border=\"0\" width=\"150\">");
  // Runs downwards to put the newest picture on top. Each thumbnail is the full picture scaled by
  // the browser, and its link passes the picture's path on to the picture page.
  for (int32_t n = RecordedCount() - 1; n >= 0; --n) {
    TNod* shot = Recorded(n);
    page.WriteMarkup("<tr><td><a target=\"FrRCMain\" href=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(this, kViewPicture, "ITEM=" +
                                                   UrlEncodeSpaces(shot->FullPath()))) +
                     "\"><img src=\"" + HtmlAttrEscapeRaw(page.NodURL(shot, 0, {})) +
                     "\" width=\"160\" height=\"120\" border=\"0\" title=\"");
    page.WriteText(shot->GetName().View());
    page.WriteMarkup("\"></a></td></tr>");
  }
  page.WriteMarkup("</table>");
}

// ---- the resource ---------------------------------------------------------------

void TNodRessSnapShot::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessSnapShot, kIconRessSnapShot, kCmpTextSnapShotLabel);
}

TNodName TNodRessSnapShot::PropertyName(int32_t index) const {
  // Must keep the order of the kProp enumeration, which starts at 35: index 37 gives entry 2,
  // "Record".
  static constexpr const char* kNames[] = {"SnapShot~jpg", "Trigger", "Record",
                                           "Clear",        "Count",   "MaxCount"};
  if (index >= kPropSnapShot && index <= kPropMaxCount)
    return TNodName(kNames[index - kPropSnapShot]);
  return TNodRess::PropertyName(index);
}

const TPropTable<TNodRessSnapShot>& TNodRessSnapShot::Props() {
  using P = TProps<TNodRessSnapShot>;
  using T = TNodRessSnapShot;
  // MaxCount is held within 1 to 1000, so writing 5000 leaves 1000, and Trim can never be told to
  // keep nothing.
  static constexpr P::Row kRows[] = {
      P::Long(PropByHand(kPropCount), &T::count_),
      P::Long({kPropMaxCount, kVLong, kPropFlagsStored, 0}, &T::max_count_, 1, 1000),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodRessSnapShot::Action(int action) {
  if (action == kActCreate) {
    // The defaults are set before the base class handles the creation; the child properties are
    // declared after it.
    max_count_ = 10;
    MsTimerStop(pulse_timer_);
    SetOptions(uint16_t(Options() | kRessOptJrnlPulses | kRessOptNoWitnessDelays));
    SetActivationTextId(kCmpTextSnapShotPulse);
  }
  TNodRess::Action(action);
  if (action == kActStart) {
    // Applies the limit to the recordings already present and sets count_ from them.
    Trim();
    return;
  }
  if (action != kActCreate) return;
  snapshot_ = NodCast<TNodSnapShot>(
      DeclareProperty(kPropSnapShot, TNodSnapShot::StaticClass(), kPropFlagsStored, 0));
  const TNodClass& in = TNodPropIOInBoolean::StaticClass();
  NodDeclarePinNamed(this, kPropTrigger, in, "Trigger", false, true, 6);
  NodDeclarePinNamed(this, kPropRecord, in, "Record", false, true, 10);
  NodDeclarePinNamed(this, kPropClear, in, "Clear", false, true, 14);
  NodDeclarePinNamed(this, kPropCount, TNodPropIOOutVirtualInteger::StaticClass(), "Count", false,
                     true, 14);
  Props().Declare(*this, kPropMaxCount);
}

void TNodRessSnapShot::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // snapshot_ only points at a child that the tree owns, so it is dropped here when that child
  // goes; its users test it for null.
  if (child == snapshot_) snapshot_ = nullptr;
}

bool TNodRessSnapShot::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessSnapShot::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// A change of the receiving property ends here and is not passed to the base class, whether or not
// it leads to a recording.
void TNodRessSnapShot::Changed(TNod* node) {
  if (node != nullptr && node == snapshot_) {
    if (ChildBoolean(kPropRecord) && Running()) RecordPicture();
    return;
  }
  TNodRess::Changed(node);
}

void TNodRessSnapShot::RecordPicture() {
  if (snapshot_ == nullptr || !snapshot_->HasPicture()) return;
  // This format must give the fourteen digits that ShotNameTime reads back. One name per second
  // also means that a repeated trigger finds the existing child and adds none, though it still
  // gives the pulse.
  const std::string name = std::string(kShotPrefix) + FormatSecs(snapshot_->ReceptionTime(), 8);
  // A second recording of the same picture keeps the one made first.
  if (snapshot_->ChildByName(name) == nullptr) {
    // Room in the station's store: this recorder's oldest pictures go
    // first; when that is not enough the picture is not recorded.
    const uint64_t size = snapshot_->Picture()->Count();
    // Summed over the whole station once, then kept current by subtraction while pictures are
    // dropped.
    uint64_t total = StationShotBytes(*this);
    while (total + size > kSnapShotStoreMaxBytes && snapshot_->RecordedCount() > 0) {
      TNod* oldest = snapshot_->Recorded(0);
      // The size is read before the node is freed, and the minimum keeps the unsigned total from
      // wrapping below 0.
      total -= std::min(total, ShotBytes(oldest));
      TNod::Free(oldest);
    }
    if (total + size > kSnapShotStoreMaxBytes) {
      // Pictures may have been dropped above, so the count is still brought up to date; returning
      // here skips the pulse.
      Trim();
      return;
    }
    TNod* shot = snapshot_->AddChild(TNodWEBFileImg::StaticClass(), name, true);
    if (shot != nullptr) {
      TBuffer copy;
      // The copy leaves the received picture in place, whatever the child does with the buffer it
      // is handed.
      copy.AppendBuffer(snapshot_->Picture());
      TVODRecord rec;
      MakeValueBLOB(rec, &copy);
      shot->SetValue(rec);
    }
  }
  Trim();
  MsTimerStart(pulse_timer_, kPulseMs);
  SetWitnessInput(true);
}

void TNodRessSnapShot::Trim() {
  if (snapshot_ == nullptr) return;
  while (snapshot_->RecordedCount() > max_count_) TNod::Free(snapshot_->Recorded(0));
  // Done even when nothing was removed, since a recording just added has to show in the count too.
  StoreLong(kPropCount, snapshot_->RecordedCount(), count_);
}

void TNodRessSnapShot::Cycle() {
  const bool trigger = ChildBoolean(kPropTrigger);
  // last_trigger_ follows both directions, so a trigger held on records once and must fall before
  // it can record again.
  if (trigger != last_trigger_) {
    last_trigger_ = trigger;
    if (trigger) RecordPicture();
  }
  // Testing count_ first keeps a Clear held on from storing 0 again in every cycle. As this
  // follows the trigger, a picture recorded in the same cycle is deleted as well, while its pulse
  // runs on.
  if (count_ > 0 && ChildBoolean(kPropClear) && snapshot_ != nullptr) {
    while (TNod* shot = snapshot_->Recorded(0)) TNod::Free(shot);
    // Linked readers are told: the count they show is gone.
    StoreLong(kPropCount, 0, count_);
  }
  // Ends the pulse that RecordPicture began: the witness stays on until the 2000 ms have passed,
  // and a new recording starts them again.
  SetWitnessInput(pulse_timer_ != kMsTimerStopped && !MsTimerDone(pulse_timer_));
}

void TNodRessSnapShot::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.KindTextId = kCmpTextSafetyKind;
  out.Picture = kPictureRessSnapShot;
}

void TNodRessSnapShot::DefaultPageSize(int& width, int& height) {
  TNodRess::DefaultPageSize(width, height);
  // Replaces the base class's width only; its height stands.
  width = 835;
}
