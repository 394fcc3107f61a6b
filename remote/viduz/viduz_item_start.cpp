// TItemStart: the start-up of a calling socket (viduz_items.h).
#include <cstdlib>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_ids.h"

namespace {

// Opens a session with a remote station and then keeps its clock close to the local one. Event
// queues identification, access and, if the site asks for it, a clock check; HandleReply marks the
// socket as started once access is granted. The kind found by Identified decides which date
// commands BuildRequest sends and how CheckDate reads the answer, so identification has to come
// first. A clock exchange runs as a chain in which each reply picks the next code, and ticks
// repeat it every hour.
constexpr int32_t kClockCheckSecs = 3600;
constexpr int32_t kClockToleranceSecs = 60;
constexpr size_t kTitleMax = 63;
constexpr size_t kReferenceMax = 15;
// Date and time formats of the remote clock: DD/MM/YYYY, DD/MM/YY,
// hh:mm:ss, DD/MM/YYYY hh:mm:ss.
constexpr int kDateLong = 4;
constexpr int kDateShort = 3;
constexpr int kTime = 6;
constexpr int kDateTime = 2;

// These kinds handle date and time in one D? or D! command; the others need DATE and TIME in turn.
bool LongDateKind(int32_t kind) {
  return kind == 7 || kind == 9 || kind == 14;
}

// hh:mm:ss as seconds of the day; -1 when unreadable.
int32_t SecondsOfDay(std::string_view text) {
  // Only the first eight characters count, so "08:30:05" gives 8 * 3600 + 30 * 60 + 5 = 30605 and
  // any text after it is ignored.
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') return -1;
  const int32_t h = TextToIntLoose(text.substr(0, 2));
  const int32_t m = TextToIntLoose(text.substr(3, 2));
  const int32_t s = TextToIntLoose(text.substr(6, 2));
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
  return h * 3600 + m * 60 + s;
}

// The difference is taken in 64 bits because two distant 32-bit times could overflow. 59 seconds
// apart is accepted, 60 is not.
bool Off(int32_t remote, int32_t local) {
  return std::abs(int64_t(remote) - int64_t(local)) >= kClockToleranceSecs;
}

}  // namespace

std::unique_ptr<TVidUZItem> MakeStartItem(TSocketVidUZ& socket) {
  return std::make_unique<TItemStart>(socket);
}

std::string TItemStart::CodeText(int32_t code) {
  switch (code) {
    case kStartIdent:
      return "IDENT Read";
    case kStartRef:
      return "REF";
    case kStartAcces:
      return "ACCES";
    case kStartDateRead:
      return "DATE Read";
    case kStartDateWrite:
      return "DATE Write";
    case kStartTimeRead:
      return "TIME Read";
    case kStartTimeWrite:
    case kStartBlanks:
    case kStartCancel:
      return "TIME Write";
    default:
      return TVidUZItem::CodeText(code);
  }
}

int32_t TItemStart::SiteKind() const {
  auto* site = NodCast<TNodRessIESiteTele>(Socket().Site());
  return site != nullptr ? site->Kind() : 0;
}

bool TItemStart::RemoteDateSyncro() const {
  auto* site = NodCast<TNodRessIESiteTele>(Socket().Site());
  return site != nullptr && site->DateSyncro();
}

// Sets the next check an hour ahead at the moment of queuing, so a slow or failed exchange does
// not make ticks queue another one.
void TItemStart::PlanClockCheck(bool at_front) {
  next_check_ = UptimeSecs() + kClockCheckSecs;
  Queue(kStartDateRead, at_front);
}

void TItemStart::Event(uint8_t kind) {
  if (kind == kVidUZItemStart) {
    // A repeated start event is ignored, so the opening requests are queued once.
    if (started_) return;
    started_ = true;
    sync_ = RemoteDateSyncro();
    next_check_ = 0;
    // Each request is put at the front, so they are queued in reverse: the date first, then
    // access, then identification, which is therefore sent first.
    if (sync_) PlanClockCheck(true);
    Queue(kStartAcces, true);
    Queue(kStartIdent, true);
    return;
  }
  if (kind != kVidUZItemTick) return;
  // The clock is checked again every hour (on the uptime: a clock set by
  // the check itself moves nothing).
  if (next_check_ == 0) sync_ = RemoteDateSyncro();
  if ((next_check_ != 0 || sync_) && UptimeSecs() >= next_check_ && Socket().Started())
    PlanClockCheck(false);
}

bool TItemStart::BuildRequest(int32_t& code, TBuffer& buffer) {
  const int32_t kind = SiteKind();
  // The time is taken when the request is built, not when it is queued, so waiting in the queue
  // does not make a written clock late.
  const int32_t now = LocalNow();
  switch (code) {
    case kStartIdent:
      buffer.AppendStr("IDENT?");
      return true;
    case kStartRef:
      buffer.AppendStr("REF?");
      return true;
    case kStartAcces: {
      auto* site = NodCast<TNodRessIESiteTele>(Socket().Site());
      if (site == nullptr) return false;
      buffer.AppendStr("ACCES\t" + site->PSW());
      return true;
    }
    case kStartDateRead:
      buffer.AppendStr(LongDateKind(kind) ? "D?" : "DATE?");
      return true;
    case kStartDateWrite:
      buffer.AppendStr(LongDateKind(kind)
                           ? "D!\t" + FormatSecs(now, kDateLong) + "\t" + FormatSecs(now, kTime)
                           : "DATE!\t" + FormatSecs(now, kDateShort));
      return true;
    case kStartTimeRead:
      buffer.AppendStr("TIME?");
      return true;
    case kStartTimeWrite:
      buffer.AppendStr("TIME!\t" + FormatSecs(now, kTime));
      return true;
    case kStartBlanks:
      buffer.AppendStr("   ");
      return true;
    case kStartCancel:
      buffer.AppendStr("\x18");
      return true;
    default:
      return false;
  }
}

void TItemStart::Identified(const TVidUZLine& line) {
  TVidUZIdent ident;
  if (!VidUZReadIdent(line, ident)) return;
  TSocketVidUZ& s = Socket();
  // A socket without a site is bound by the identity just received; if that gives no telephone
  // site, nothing more is done.
  if (s.Site() == nullptr) s.BindSite(ident.Identity);
  auto* site = NodCast<TNodRessIESiteTele>(s.Site());
  if (site == nullptr) return;
  s.CreateItems();
  site->SetIdentity(ident.Identity);
  // A title without '?' is kept; only an empty or provisional one is replaced by the identity.
  if (site->Title().empty() || site->Title().find('?') != std::string::npos)
    site->SetChildText(kRessPropTitle, Cut(StrTrim(ident.Identity), kTitleMax));
  auto* vn = NodCast<TNodRessIESiteVN>(site);
  if (vn == nullptr) return;
  vn->SetReference(Cut(ident.Version, kReferenceMax));
  const TVidUZProduct product = VidUZProductOf(ident.Product, ident.Version);
  vn->SetKind(product.Kind);
  // Numbering starts: the next request goes out as number 0.
  if (product.Numbered && s.Number() == kVidUZNoNumber) s.SetNumber(kVidUZNumberMax);
  // At the front, REF? goes out before the access request that is still waiting in the queue.
  if (product.AsksRef) Queue(kStartRef, true);
}

// For the long kinds one comparison covers date and time. For the others the date is compared as
// text, and the chain goes on either way: DATE! when it differs, TIME? when it matches.
void TItemStart::CheckDate(const TVidUZLine& line, int32_t& code, bool& keep) {
  const int32_t now = LocalNow();
  if (LongDateKind(SiteKind())) {
    const int32_t remote = ParseSecs(line.Field(2) + " " + line.Field(3), kDateTime);
    if (Off(remote, now)) {
      code = kStartDateWrite;
      keep = true;
    }
    return;
  }
  code = line.Field(2) != FormatSecs(now, kDateShort) ? kStartDateWrite : kStartTimeRead;
  keep = true;
}

void TItemStart::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) {
  TSocketVidUZ& s = Socket();
  keep = false;
  if (result == kVidUZNone) {
    switch (code) {
      case kStartIdent:
        Identified(line);
        break;
      case kStartRef:
        if (auto* vn = NodCast<TNodRessIESiteVN>(s.Site());
            vn != nullptr && line.Keyword() == "REF=")
          vn->SetReference(Cut(line.Field(2), kReferenceMax));
        break;
      case kStartDateRead:
        CheckDate(line, code, keep);
        break;
      case kStartTimeRead: {
        const int32_t now = LocalNow();
        const int32_t day = now - now % 86400;
        const int32_t secs = SecondsOfDay(line.Field(2));
        // Both times are put on the same local day. With now = 100000 the day starts at 86400; a
        // remote 03:46:00 is 40 seconds off and is left, 03:45:00 is 100 off and is written. An
        // unreadable time changes nothing.
        if (secs >= 0 && Off(day + secs, now)) {
          code = kStartTimeWrite;
          keep = true;
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  if (code == kStartAcces && result == kVidUZOk) {
    s.SetStarted();
    // Covers a setting that was not available at the start, as when the site was bound only by the
    // identification reply.
    if (next_check_ == 0 && RemoteDateSyncro()) PlanClockCheck(true);
    return;
  }
  // DATE! sets the date alone, so the time is checked next. D! has already carried both and ends
  // the chain.
  if (code == kStartDateWrite && !LongDateKind(SiteKind()) && result == kVidUZOk) {
    code = kStartTimeRead;
    keep = true;
    return;
  }
  // From here on only silence is dealt with; any other result ends the request, since keep is
  // false.
  if (result != kVidUZNoReply) return;
  switch (code) {
    case kStartIdent:
    case kStartAcces:
      s.SendWakeUp(6);
      keep = true;
      break;
    // An unanswered REF? is not repeated. Blanks and the cancel character are sent in turn instead
    // until something comes back, which ends the exchange.
    case kStartRef:
      s.SendWakeUp(1);
      code = kStartBlanks;
      keep = true;
      break;
    case kStartBlanks:
      code = kStartCancel;
      keep = true;
      break;
    case kStartCancel:
      code = kStartBlanks;
      keep = true;
      break;
    default:
      keep = true;
      break;
  }
}
