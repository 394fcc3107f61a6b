/*
 * Gives a resource's script task a byte channel to a connection. Bytes handed to ReceiveData go
 * into the receive buffer the task reads, and TransmitData hands out the buffer the task writes.
 * Both buffers are owned here and made at start, while the task's channel holds bare pointers to
 * them, so they are replaced only through RebuildBuffers and FreeBuffers. Whether the link counts
 * as connected is worked out from the time of the last exchange.
 */
#include "logic/scripted/script_driver_resource.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/lang_text.h"
#include "links/core/connexion.h"
#include "logic/blocks/script_node.h"
#include "kernel/lib/text_ids.h"
#include "logic/scripted/scripted_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessScriptDriver, TNodRessScript)

namespace {

constexpr TLangText kTxtRxSize{103325};
constexpr TLangText kTxtTxSize{103393};
constexpr TLangText kTxtRxStrip{103460};
constexpr std::string_view kTxtStripNone = "---";
constexpr TLangText kTxtStripAscii{103512};

// Keeps tab, CR and every byte from 32 up, 127 and above included: "hel\0lo\r\n" becomes
// "hello\r".
bool PassesStrip(uint8_t b) { return b == 9 || b == 13 || b >= 32; }

}  // namespace

void TNodRessScriptDriver::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessScriptDriver, kIconRessScriptDriver,
                kTextLabelScriptDriver);
}

void TNodRessScriptDriver::Action(int action) {
  TNodRessScript::Action(action);
  switch (action) {
    case kActCreate:
      // The channel bit is added to the set the task already has, so its other contexts stay.
      if (Task() != nullptr) Task()->SetContextSet(uint8_t(Task()->ContextSet() | kScriptCtxChannel));
      rx_size_ = kDrvRxSizeDefault;
      tx_size_ = kDrvTxSizeDefault;
      alias_ = NodCast<TNodAlias>(Props().Declare(*this, kDrvPropConnexion));
      if (alias_ != nullptr) alias_->SetTargetClass(TNodConnexion::StaticClass());
      Props().Declare(*this, kDrvPropRxSize, kDrvPropRxStrip);
      return;
    case kActStart:
      RebuildBuffers();
      return;
    case kActStop:
      FreeBuffers();
      return;
    default:
      return;
  }
}

void TNodRessScriptDriver::ChildRemoved(TNod* child) {
  TNodRessScript::ChildRemoved(child);
  // Connexion and the parameters page test this pointer for null, so it must not outlive the
  // child.
  if (child == alias_) alias_ = nullptr;
}

const TPropTable<TNodRessScriptDriver>& TNodRessScriptDriver::Props() {
  using T = TNodRessScriptDriver;
  using P = TProps<T>;
  constexpr uint8_t kF = kPropFlagsStored;
  static constexpr P::Row kRows[] = {
      P::Declared({kDrvPropConnexion, &TNodAlias::StaticClass, kF, kTextPropConnexion}),
      P::Long({kDrvPropRxSize, &TNodPropVirtualLong::StaticClass, kF, kTextPropRxSize}, &T::rx_size_,
              kDrvBufferMin, kDrvBufferMax),
      P::Long({kDrvPropTxSize, &TNodPropVirtualLong::StaticClass, kF, kTextPropTxSize}, &T::tx_size_,
              kDrvBufferMin, kDrvBufferMax),
      P::Small({kDrvPropRxStrip, &TNodPropVirtualSmall::StaticClass, kF, kTextPropRxStrip},
               &T::rx_strip_, 0, 1),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessScriptDriver::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index and the base class answers; a served false
  // is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessScript::GetProperty(index, rec);
}

bool TNodRessScriptDriver::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessScript::SetProperty(index, rec);
}

void TNodRessScriptDriver::Changed(TNod* node) {
  // The null test matters because a missing property node would compare equal to a null node.
  if (node != nullptr && node != this &&
      (node == PropertyNode(kDrvPropRxSize) || node == PropertyNode(kDrvPropTxSize) ||
       node == PropertyNode(kDrvPropRxStrip))) {
    // A stopped resource has no buffers: its start makes them.
    if (rx_ || tx_) RebuildBuffers();
    return;
  }
  TNodRessScript::Changed(node);
}

TNodConnexion* TNodRessScriptDriver::Connexion() const {
  if (alias_ == nullptr) return nullptr;
  return NodCast<TNodConnexion>(NodResolveAlias(alias_));
}

// The task lets go of the buffers before they are destroyed; in the other order its channel would
// point at freed memory.
void TNodRessScriptDriver::FreeBuffers() {
  if (Task() != nullptr) Task()->SetChannelContext(0, nullptr, nullptr);
  rx_.reset();
  tx_.reset();
}

// Bytes not yet read or sent are dropped, so changing a size or the strip mode on a running
// resource empties both directions.
void TNodRessScriptDriver::RebuildBuffers() {
  FreeBuffers();
  rx_ = std::make_unique<TBuffer>(uint32_t(rx_size_), uint32_t(rx_size_));
  tx_ = std::make_unique<TBuffer>(uint32_t(tx_size_), uint32_t(tx_size_));
  if (Task() != nullptr) Task()->SetChannelContext(LineEnd(), rx_.get(), tx_.get());
}

void TNodRessScriptDriver::StampTransfer() {
  transferred_ = true;
  last_transfer_ = UptimeSecs();
}

// False until a first exchange, and again once exactly kDrvConnectedSecs have passed since the
// last one.
bool TNodRessScriptDriver::LinkActive() const {
  return transferred_ && UptimeSecs() - last_transfer_ < kDrvConnectedSecs;
}

void TNodRessScriptDriver::UpdateConnected() {
  if (Task() != nullptr) Task()->Channel().Connected = LinkActive();
}

// Refreshing on each cycle lets Connected fall back to false by time alone, when no more calls
// come from the link.
void TNodRessScriptDriver::Cycle() {
  TNodRessScript::Cycle();
  UpdateConnected();
}

TComResult TNodRessScriptDriver::ReceiveData(TBuffer& buffer) {
  if (!rx_) return kComErrorMemory;
  if (buffer.Count() == 0) return kComOk;
  StampTransfer();
  const uint32_t room = rx_->FreeSpace();
  // Room is counted before stripping: with 4 bytes free and 6 received, 4 are taken, even if some
  // are then dropped, and 2 stay with the caller.
  const uint32_t n = std::min(room, buffer.Count());
  const uint8_t* data = buffer.Data();
  if (rx_strip_ == 1) {
    for (uint32_t i = 0; i < n; ++i) {
      if (PassesStrip(data[i])) rx_->AppendByte(data[i]);
    }
  } else {
    rx_->AppendBytes(data, n);
  }
  buffer.DeleteRange(0, n, false);
  return kComOk;
}

bool TNodRessScriptDriver::TransmitData(TBuffer*& buffer) {
  // Stamped on each call, even with nothing to send, so a quiet link that is still being polled
  // stays connected.
  StampTransfer();
  buffer = tx_.get();
  if (Task() == nullptr) return false;
  TChannelContext& channel = Task()->Channel();
  if (!channel.DisconnectRequest) return true;
  // What the script wrote before it hung up goes out first.
  if (tx_ && tx_->Count() != 0) return true;
  // Cleared as it is honoured, so one request yields one false. After TxLine('ciao') and
  // Disconnect, calls return true until the text has left the buffer, then false once.
  channel.DisconnectRequest = false;
  return false;
}

void TNodRessScriptDriver::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyCommunication;
  rec.Picture = kPictureRessScript;
  rec.Width = 20;
  rec.Height = 31;
}

void TNodRessScriptDriver::HtmlPageTabs(TRessPage& page) {
  TNodRessScript::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextScriptedParameters, this, kScriptedSecParameters, 0, {});
}

void TNodRessScriptDriver::HtmlPageSection(TRessPage& page) {
  TNodRessScript::HtmlPageSection(page);
  // The installer right is tested again here, independently of the tab being shown.
  if (page.Section() != kScriptedSecParameters || !page.Installer()) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(300, 0);
  html.WriteSectionRowId(kTextScriptedCommunication);
  if (alias_ != nullptr) {
    HtmlConnexionSelect(html, kTextScriptConnexion, alias_,
                        TProtocolSet(1) << kProtocolNumberScriptDriver,
                        TNodConnexion::StaticClass(), 0, false);
  }
  html.WritePropInputRow(kTxtRxSize, kDrvPropRxSize, 10);
  html.WritePropInputRow(kTxtTxSize, kDrvPropTxSize, 10);
  TNod* strip = PropertyNode(kDrvPropRxStrip);
  html.BeginLabelRow(kTxtRxStrip, 0);
  if (page.Editable() && strip != nullptr) {
    // The "#" goes before the current choice: with stripping on, the list reads "0=---|#1=", then
    // the ASCII label and "|".
    std::string choice = rx_strip_ == 1 ? "0=" : "#0=";
    choice += kTxtStripNone;
    choice += rx_strip_ == 1 ? "|#1=" : "|1=";
    choice += kTxtStripAscii;
    choice += "|";
    html.WriteNodChoiceSelect(choice, 300, strip);
  } else {
    html.WriteText(rx_strip_ == 1 ? kTxtStripAscii : kTxtStripNone);
  }
  html.EndLabelRow();
  html.EndTable();
}
