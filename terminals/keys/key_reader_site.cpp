/*
 * Ties a reader resource to its module's bus frames. For polls and answers the base site handles
 * its points first, then the reader takes up the same request or the same running position, so
 * that order fixes the byte layout. Fallback requests are built apart, and awaiting_ack_ links a
 * sent write to the status that comes back later.
 */
#include "terminals/keys/key_reader_site.h"

#include "fieldbus/kelbus/kelbus_frame.h"
#include "resources/ress_folder.h"
#include "terminals/keys/key_reader.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kReaderName = "Reader";
// The catalogue's key reader entries.
constexpr size_t kFirstReaderEntry = 20;
constexpr size_t kLastReaderEntry = 27;

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodRessKeyReaderSite, TNodRessKelBusSite)

void TNodRessKeyReaderSite::Describe(TNodDescriptor& d) {
  TNodRessKelBusSite::Describe(d);
  d.ClassId = kClassIdKeyReaderSite;
}

TNodRessEBKeyReader* TNodRessKeyReaderSite::Reader() const {
  return NodCast<TNodRessEBKeyReader>(ChildByNameOfClass(kReaderName, TNodRessEBKeyReader::StaticClass()));
}

void TNodRessKeyReaderSite::BuildPoints() {
  TNodRessKelBusSite::BuildPoints();
  if (Reader() != nullptr) return;
  // A child still bearing the name here is of another class, since Reader() matches name and
  // class; it goes so that the name is free.
  if (TNod* old = ChildByName(kReaderName)) DeleteChild(old);
  TNodFolderRessource* ress = TNodFolderRessource::Instance();
  if (ress != nullptr) {
    ress->GetOrCreateChild(TNodRessEBKeyReader::StaticClass(), this, kReaderName);
  } else {
    AddChild(TNodRessEBKeyReader::StaticClass(), kReaderName, State() == kNodRunning);
  }
}

void TNodRessKeyReaderSite::Cycle() {
  TNodRessKelBusSite::Cycle();
  // Runs with the link up or down, so the reader learns of a loss too.
  if (TNodRessEBKeyReader* reader = Reader()) reader->LinkStep(Connected());
}

void TNodRessKeyReaderSite::AppendReadRequest(std::string& request) {
  TNodRessKelBusSite::AppendReadRequest(request);
  if (TNodRessEBKeyReader* reader = Reader()) reader->AppendPollBytes(request);
}

void TNodRessKeyReaderSite::DecodeAnswer(std::string_view frame, size_t end, size_t& position) {
  TNodRessEBKeyReader* reader = Reader();
  const std::string_view body = frame.substr(0, end);
  // Such an answer holds a list entry instead of points, so the base site must not decode it, even
  // when there is no reader.
  if (!frame.empty() && (uint8_t(frame[0]) & kKelBusCommandMask) == kKelBusFallbackRead) {
    if (reader != nullptr) reader->Fallback().DecodeRead(body, position);
    return;
  }
  TNodRessKelBusSite::DecodeAnswer(frame, end, position);
  if (reader != nullptr) reader->DecodeStatus(body, position);
}

void TNodRessKeyReaderSite::BuildSpecialRequest(std::string& request) {
  TNodRessEBKeyReader* reader = Reader();
  if (reader == nullptr) return;
  TFallbackList& list = reader->Fallback();
  // With both flags raised, the write goes out now and the read flag stays untouched for a later
  // call.
  if (list.TakeWriteFlag()) {
    FrameHeader(request, kKelBusFallbackWrite);
    list.AppendWrite(request);
    awaiting_ack_ = true;
  } else if (list.TakeReadFlag()) {
    FrameHeader(request, kKelBusFallbackRead);
    list.AppendRead(request);
  }
}

void TNodRessKeyReaderSite::ApplyStatus(std::string_view frame) {
  TNodRessKelBusSite::ApplyStatus(frame);
  // The status is the first data byte, so a frame ending before it leaves the wait on.
  if (!awaiting_ack_ || frame.size() <= kKelBusDataStart) return;
  awaiting_ack_ = false;
  if (TNodRessEBKeyReader* reader = Reader()) reader->Fallback().WriteResult(uint8_t(frame[kKelBusDataStart]));
}

void RegisterKeyReaderSite() {
  RegisterNodClass(TNodRessKeyReaderSite::StaticClass());
  for (size_t i = kFirstReaderEntry; i <= kLastReaderEntry; ++i) {
    KelBusRegisterSiteClass(i, TNodRessKeyReaderSite::StaticClass());
  }
}
