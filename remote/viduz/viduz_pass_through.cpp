// The terminal pass-through of the answering VidUZ instance (APPLIC!): lines
// to "*" go to the modem line, lines from the modem line come back to the
// peer (viduz_driver.h, "Terminal pass-through").
#include <algorithm>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "remote/viduz/viduz_driver.h"
#include "tree/system/station_texts.h"

namespace {

constexpr uint32_t kPassBufferSize = 4096;
// What the modem line gets first when nothing was queued for it: blanks,
// CR, ETX and the VidUZ announcement.
constexpr std::string_view kFirstWakeUp = "     \r\x03\x1bW06";
// What APPLIC! queues: LF, CR, blanks and the announcement.
constexpr std::string_view kApplicWakeUp = "\n\r     \x1bW06";

void MakeEvenParity(std::string& text) {
  TBuffer b;
  b.SetStr(text);
  b.SetEvenParity();
  text.assign(b.View());
}

}  // namespace

bool TMessagerieVidUZ::StartPassThrough(TNodConnexion* modem) {
  if (modem == nullptr) return false;
  if (pass_cnx_ != nullptr && pass_cnx_ != modem) EndPassThrough();
  // Setting the hook drops another instance's (it is told and forgets).
  modem->SetPassThrough(TNodConnexion::THandler{&PassThroughHook, this});
  pass_cnx_ = modem;
  AppendPassThrough(kApplicWakeUp);
  return true;
}

void TMessagerieVidUZ::EndPassThrough() {
  if (pass_cnx_ != nullptr) pass_cnx_->ReleasePassThrough({&PassThroughHook, this});
  ForgetPassThrough();
}

void TMessagerieVidUZ::ForgetPassThrough() {
  pass_cnx_ = nullptr;
  pass_out_.reset();
  collected_.reset();
}

void TMessagerieVidUZ::AppendPassThrough(std::string_view text) {
  if (!collected_) collected_ = std::make_unique<TBuffer>(kPassBufferSize, kPassBufferSize);
  collected_->AppendStr(text);
}

uint32_t TMessagerieVidUZ::CollectedCount() const {
  return collected_ ? collected_->Count() : 0;
}

uint32_t TMessagerieVidUZ::PassOutputCount() const {
  return pass_out_ ? pass_out_->Count() : 0;
}

void TMessagerieVidUZ::PassThroughHook(void* data, TNodConnexion* connection, TNetSocket* session,
                                       TSocketEventRecord& record, int kind) {
  if (data != nullptr)
    static_cast<TMessagerieVidUZ*>(data)->PassThroughEvent(connection, session, record, kind);
}

void TMessagerieVidUZ::PassThroughEvent(TNodConnexion* connection, TNetSocket* session,
                                        TSocketEventRecord& record, int kind) {
  if (connection != pass_cnx_) return;
  switch (kind) {
    case kCnxEventClosed:
      // The modem call ended (the hook goes with it), or the connection
      // dropped the hook (no session: it is already released).
      if (session != nullptr) {
        EndPassThrough();
      } else {
        ForgetPassThrough();
      }
      return;
    case kCnxEventAttached:
    case kCnxEventTerminal:
      break;
    default:
      return;
  }
  if (record.Raw) return;
  // What the modem line brought waits for the instance's tick; a stream
  // that never ends a line is not kept without bound.
  if (!record.Text.empty()) {
    if (!pass_out_) pass_out_ = std::make_unique<TBuffer>(kPassBufferSize, kPassBufferSize);
    pass_out_->AppendStr(record.Text);
    if (pass_out_->Count() > kVidUZStreamMax) pass_out_->Clear();
    record.Text.clear();
  }
  if (kind != kCnxEventTerminal) return;
  if (!collected_) {
    collected_ = std::make_unique<TBuffer>(kPassBufferSize, kPassBufferSize);
    record.Text.assign(kFirstWakeUp);
  } else if (collected_->Count() > 0) {
    // Whole lines where they fit: a line's keyword and what follows it
    // leave (and are traced, masked) in one piece. A line ends with its end
    // character, followed by the next line's CR or by nothing.
    const uint8_t* data = collected_->Data();
    const uint32_t count = collected_->Count();
    uint32_t n = std::min(count, kVidUZPassThroughChunk);
    for (uint32_t i = n; i > 1; --i) {
      const bool end = data[i - 1] == kVidUZCr || data[i - 1] == kVidUZEtx;
      if (end && (i == count || data[i] == kVidUZCr)) {
        n = i;
        break;
      }
    }
    collected_->CutStr(0, n, record.Text, false);
  }
  if (parity_ != 0 && !record.Text.empty()) MakeEvenParity(record.Text);
}

void TMessagerieVidUZ::CollectLine(TSocketVidUZ& first, std::string_view payload) {
  if (!collected_ || collected_->Count() >= kVidUZCollectMax) return;
  TBuffer line;
  line.SetStr(payload);
  std::string station;
  line.TakeStationField(StationTexts().Identity(), station);
  std::string text(line.View());
  if (!text.empty() && text.back() == '\t') text.pop_back();
  if (text.empty()) return;
  line.SetStr(text);
  if (!line.AppendTextCheck(false, end_)) return;
  collected_->AppendStr("\r");
  collected_->AppendStr(line.View());
  first.ArmWatchdog(kVidUZCollectWatchdogSecs);
}

void TMessagerieVidUZ::SendPassThroughLine() {
  if (!pass_out_ || pass_out_->Count() == 0) return;
  TSocketVidUZ* first = FirstVidUZ();
  if (first == nullptr) return;
  pass_out_->StripParity();
  uint32_t at = 0;
  if (!pass_out_->FindByte(kVidUZCr, 0, at)) return;
  // Cut whole, however long (a J= line of 100 events passes 255 bytes).
  std::unique_ptr<TBuffer> piece = pass_out_->ExtractRange(0, at + 1, false);
  if (!piece || piece->Count() <= 2) return;
  if (!piece->CheckTextFrame()) {
    first->TraceLine(kTraceError, "Rx " + std::string(piece->View().substr(0, piece->Count() - 1)));
    return;
  }
  std::string text(piece->View());
  TBuffer line;
  if (!text.empty() && text.back() == '\t') text.pop_back();
  if (text.empty()) return;
  line.SetStr(text);
  if (!line.AppendTextCheck(false, end_)) return;
  {
    std::string shown(line.View());
    shown.pop_back();  // the end character
    first->TraceLine(kTraceTx, shown);
  }
  SendRaw(line);
}
