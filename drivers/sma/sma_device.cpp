/*
 * Builds channel and parameter points from a device definition and exchanges their values with the
 * device. Cycle steps a state machine at most once a second: when idle it loads the definition,
 * reads parameters, writes pending exports or polls the channels, in that order of precedence. One
 * buffer holds the request text while it is queued and later the reply. The reply's values go to
 * the points found by channel name, and the end of a request returns the machine to idle. Commands
 * to read or rebuild only set flags that a later cycle acts on.
 */
#include "drivers/sma/sma_device.h"

#include <algorithm>
#include <climits>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_definition.h"
#include "drivers/sma/sma_ids.h"
#include "drivers/sma/sma_rpc.h"
#include "drivers/sma/sma_site.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_folder.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessSMA_Device, TNodRess)

namespace {

constexpr int32_t kWholeFile = 1 << 20;  // a definition file is a few KB

// The text held by a point's export source (its pin 43); empty without one.
std::string InLinkText(TNodRessImportExport_& point) {
  TNod* pin = point.PropertyNode(kIEPropInLink);
  TVODRecord rec;
  return pin != nullptr && pin->GetValue(rec) ? ValueAsText(rec) : std::string();
}

// Every import/export point among the node's children.
std::vector<TNodRessImportExport_*> PointsOf(TNod* parent) {
  std::vector<TNodRessImportExport_*> out;
  // A null parent gives an empty list, so callers can pass ParamFolder() unchecked. Only direct
  // children are looked at: the device's own list leaves out the points in the parameter folder.
  if (parent == nullptr) return out;
  for (TNod* c = parent->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* p = NodCast<TNodRessImportExport_>(c)) out.push_back(p);
  return out;
}

}  // namespace

// An empty text is compared as text even on a number point, so "" and "0" differ instead of both
// counting as zero.
bool SmaSameValue(TNodRessImportExport_& point, std::string_view a, std::string_view b) {
  // Number points compare numbers: the device writes "12.5", the station
  // shows "12,5".
  if (NodCast<TNodRessIEAnalog_>(&point) != nullptr && !a.empty() && !b.empty())
    return TextToFloatLoose(a) == TextToFloatLoose(b);
  return a == b;
}

// Gives the import in a form that SmaSameValue can compare with a value to write; a point of none
// of the three types gives an empty text.
std::string SmaImportText(TNodRessImportExport_& point) {
  if (auto* s = NodCast<TNodRessIEString>(&point)) return s->ImportValue();
  if (auto* a = NodCast<TNodRessIEAnalog_>(&point)) return FloatToTextTrim(a->ImportValue());
  if (auto* d = NodCast<TNodRessIEDigital>(&point)) return d->ImportValue() ? "1" : "0";
  return {};
}

void TNodRessSMA_Device::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdSmaDevice, kIconSmaDevice, kTextSmaDeviceLabel);
}

const TPropTable<TNodRessSMA_Device>& TNodRessSMA_Device::Props() {
  using P = TProps<TNodRessSMA_Device>;
  using T = TNodRessSMA_Device;
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kSmaDevPropRefresh, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextSmaRefresh},
              &T::period_, 0, INT_MAX),
      P::Text({kSmaDevPropDevKey, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextSmaDevKey},
              &T::device_key_, kSmaKeyMax),
      P::Text({kSmaDevPropDevImg, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextSmaDevImg},
              &T::image_, kSmaTextMax),
      P::Bool(PropByHand(kSmaDevPropConnected), &T::connected_).ReadOnly(),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessSMA_Device::Action(int action) {
  if (action == kActCreate) {
    SetExtraTabTexts(kTextSmaDeviceLabel, 0);
    SetActivationTextId(kTextSmaIfUnconnected);
    device_key_.assign(kSmaDefaultKey);
    state_ = kSmaIdle;
  }
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      // The stored properties are declared from the table; the connected state is declared
      // separately, as an output pin.
      Props().Declare(*this, kSmaDevPropRefresh, kSmaDevPropDevImg);
      NodDeclarePin(this, kSmaDevPropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextSmaConnected, false, true, 10);
      break;
    case kActStart:
      connected_ = false;
      state_ = kSmaIdle;
      // The parameters are read after each start.
      if (ParamFolder() != nullptr) read_params_ = true;
      break;
    case kActStop:
      buffer_.clear();
      // Clearing alone may keep the capacity; this asks for the memory of a large reply to be
      // given back while the device is stopped.
      buffer_.shrink_to_fit();
      if (TNodRessIESiteSMA* site = Site()) site->DeviceGone(this);
      break;
    default:
      break;
  }
}

bool TNodRessSMA_Device::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessSMA_Device::SetProperty(int32_t index, const TVODRecord& rec) {
  if (index == kSmaDevPropRefresh) {
    // At least the site's interval (30 without site), or 0.
    const TNodRessIESiteSMA* site = Site();
    const int32_t least = site != nullptr ? site->Interval() : kSmaMinInterval;
    int32_t value = ValueAsLong(rec);
    // With an interval of 30, a value of 10 becomes 30 and 0 stays 0.
    if (value != 0) value = std::max(value, least);
    value = std::max(value, 0);
    StoreLong(kSmaDevPropRefresh, value, period_);
    // The next poll is counted from now, so a shorter period takes effect without waiting out the
    // old one.
    poll_time_ = UptimeSecs() + period_;
    return true;
  }
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessSMA_Device::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
}

void TNodRessSMA_Device::SetPeriod(int32_t seconds) {
  TVODRecord rec;
  MakeValueLong(rec, seconds);
  SetProperty(kSmaDevPropRefresh, rec);
}

void TNodRessSMA_Device::SetDeviceKey(std::string_view key) {
  TVODRecord rec;
  MakeValueString(rec, key);
  SetProperty(kSmaDevPropDevKey, rec);
}

// Climbs through all ancestors, so the device may also sit in folders below its site; null when
// there is none.
TNodRessIESiteSMA* TNodRessSMA_Device::Site() const {
  for (TNod* p = Parent(); p != nullptr; p = p->Parent())
    if (auto* site = NodCast<TNodRessIESiteSMA>(p)) return site;
  return nullptr;
}

// Looked up by name at each call instead of being kept as a pointer, so a folder not yet made or
// already removed gives null.
TNodRessFolder* TNodRessSMA_Device::ParamFolder() const {
  return NodCast<TNodRessFolder>(ChildByName(kSmaParamFolder));
}

bool TNodRessSMA_Device::SiteEnabled() const {
  const TNodRessIESiteSMA* site = Site();
  const TNodConnexion* cnx = site != nullptr ? site->Connexion() : nullptr;
  return cnx != nullptr && cnx->Value();
}

std::string TNodRessSMA_Device::ValueText() {
  if (!Enabled()) return std::string(GetLangText(kTextSmaDisabled));
  if (!connected_) return std::string(GetLangText(kTextSmaUnconnected));
  std::string text(GetLangText(kTextSmaConnectedState));
  // Only parameter requests show in the text; a poll of the channels leaves it as it is.
  if (state_ == kSmaQueued || state_ == kSmaSent) {
    if (request_kind_ == kSmaGetParameter) {
      text += " (" + std::string(GetLangText(kTextSmaReading)) + ")";
    } else if (request_kind_ == kSmaSetParameter) {
      text += " (" + std::string(GetLangText(kTextSmaWriting)) + ")";
    }
  }
  return text;
}

std::string TNodRessSMA_Device::ExtraInfoText() {
  return image_;
}

void TNodRessSMA_Device::DefaultPageSize(int& width, int& height) {
  TNodRess::DefaultPageSize(width, height);
  width = 835;
}

void TNodRessSMA_Device::SetConnected(bool connected) {
  StoreBoolean(kSmaDevPropConnected, connected, connected_);
}

// The request text must be in buffer_ before this call. The state then stays queued until
// request_pending_ is cleared.
void TNodRessSMA_Device::Queue(uint8_t kind) {
  request_kind_ = kind;
  request_pending_ = true;
  state_ = kSmaQueued;
}

// Ends a request the same way after a reply, a timeout or a cancel. The next poll is counted from
// this moment, so parameter requests and slow replies push it back, and a failed poll waits a full
// period before the next.
void TNodRessSMA_Device::EndRequest(bool connected) {
  busy_ = false;
  reply_ready_ = false;
  request_pending_ = false;
  SetConnected(connected);
  poll_time_ = UptimeSecs() + period_;
  state_ = kSmaIdle;
  buffer_.clear();
}

void TNodRessSMA_Device::ReplyReceived(std::string_view body) {
  // A reply that finds the device idle, for example after a timeout, is dropped. The queued state
  // is accepted too, because Cycle moves on to sent only at its next one-second step and the reply
  // may be faster.
  if (state_ != kSmaSent && state_ != kSmaQueued) return;
  buffer_.assign(body);
  reply_ready_ = true;
}

void TNodRessSMA_Device::Cycle() {
  TNodRess::Cycle();
  // Checked on every pass, ahead of the one-second limit below, so a lost site shows without that
  // delay.
  if (const TNodRessIESiteSMA* site = Site(); site == nullptr || !site->Connected())
    SetConnected(false);
  SetWitnessInput(!connected_);
  const int32_t now = UptimeSecs();
  if (now == last_second_) return;
  last_second_ = now;
  switch (state_) {
    case kSmaIdle:
      // Loading comes first and takes the whole step, so that when Rebuild asks for both, the
      // points exist before the parameter read collects their names. It doesn't need the
      // connection to be on.
      if (load_definition_) {
        load_definition_ = false;
        LoadDefinition();
        return;
      }
      // While the connection is off nothing is queued, and read_params_ stays set, so the read
      // follows once it is on.
      if (!SiteEnabled()) return;
      if (read_params_) {
        read_params_ = false;
        buffer_ = ReadRequest(true);
        if (!buffer_.empty()) {
          Queue(kSmaGetParameter);
          busy_ = true;
        } else {
          busy_ = false;  // nothing to read: the page must not wait for it
        }
      } else if (std::string writes = WriteRequest(); !writes.empty()) {
        buffer_ = std::move(writes);
        Queue(kSmaSetParameter);
        busy_ = true;
      } else if (now >= poll_time_) {
        buffer_ = ReadRequest(false);
        if (!buffer_.empty()) {
          // Unlike the parameter requests, a poll doesn't set busy_, so ReadParameters still
          // accepts a command while it runs.
          Queue(kSmaGetProcessData);
        } else {
          // Without a channel to read, the poll is put off by the period.
          poll_time_ = now + period_;
        }
      }
      return;
    case kSmaQueued:
      if (!request_pending_) {
        // The wait for the reply starts only after request_pending_ was cleared, so time spent in
        // the queue doesn't count towards the timeout.
        reply_time_ = now + kSmaReplySecs;
        state_ = kSmaSent;
      }
      return;
    case kSmaSent:
      // Tested before the deadline, so a reply that came in since the last step still counts even
      // if the time has just run out.
      if (reply_ready_) {
        reply_ready_ = false;
        // ParseReply reads a view into buffer_. As an argument it is finished before EndRequest
        // runs and clears that buffer.
        EndRequest(ParseReply(buffer_, request_kind_));
      } else if (now >= reply_time_) {
        EndRequest(false);
      }
      return;
    default:
      state_ = kSmaIdle;
      return;
  }
}

// Collects the channel names of the enabled points, from the parameter folder or from the device's
// direct children. An empty result means there is nothing to ask for, and Cycle then queues no
// request.
std::string TNodRessSMA_Device::ReadRequest(bool parameters) const {
  std::vector<std::string> names;
  for (TNodRessImportExport_* p : PointsOf(parameters ? ParamFolder() : (TNod*)this)) {
    const TNodPropIEAddressSMA* address = SmaAddressOf(p);
    if (p->Enabled() && address != nullptr && !address->ChannelName().empty())
      names.push_back(address->ChannelName());
  }
  return names.empty() ? std::string() : SmaReadParams(device_key_, names);
}

std::string TNodRessSMA_Device::WriteRequest() {
  std::vector<TSmaWrite> writes;
  for (TNodRessImportExport_* p : PointsOf(ParamFolder())) {
    // Points beyond the limit stay pending and are left for a later request.
    if (writes.size() >= size_t(kSmaWritesPerRequest)) break;
    TNodPropIEAddressSMA* address = SmaAddressOf(p);
    if (!p->Enabled() || address == nullptr || !p->ExportPending()) continue;
    std::string value;
    uint16_t number = 0;
    p->ExportText(value, number);
    // The export number is kept with the address because the reply comes in a later cycle, and
    // ParseReply needs the number to confirm or refuse this very export.
    address->SetExportNumber(number);
    // Keeps the value to write in step with the export. With an older text left here,
    // WriteParameters would take it for a change and send it again.
    address->SetValueToWrite(value);
    writes.push_back({address->ChannelName(), value});
  }
  return writes.empty() ? std::string() : SmaWriteParams(device_key_, writes);
}

// Compares the name exactly, letter case included; the first match wins, and a null parent gives
// null.
TNodRessImportExport_* TNodRessSMA_Device::FindPoint(TNod* parent,
                                                     std::string_view channel_name) const {
  for (TNodRessImportExport_* p : PointsOf(parent)) {
    const TNodPropIEAddressSMA* address = SmaAddressOf(p);
    if (address != nullptr && address->ChannelName() == channel_name) return p;
  }
  return nullptr;
}

bool TNodRessSMA_Device::ParseReply(std::string_view body, uint8_t kind) {
  std::vector<TSmaChannel> channels;
  const bool ok = SmaReadChannels(body, device_key_, channels);
  busy_ = false;
  if (!ok) return false;
  // Poll replies go to the device's own children, parameter replies to the folder, so a channel
  // and a parameter of the same name don't mix.
  TNod* parent = kind == kSmaGetProcessData ? static_cast<TNod*>(this) : ParamFolder();
  for (const TSmaChannel& c : channels) {
    TNodRessImportExport_* point = FindPoint(parent, c.Meta);
    // An entry without an enabled point is skipped and doesn't make the reply fail.
    if (point == nullptr || !point->Enabled()) continue;
    // Not null here, because FindPoint returns only points that have an SMA address.
    TNodPropIEAddressSMA* address = SmaAddressOf(point);
    // The title is replaced only while it still equals the channel name, as AddPoint set it; a
    // title changed since then is kept.
    if (c.HasName && !c.Name.empty() && point->Title() == address->ChannelName())
      SmaSetTitle(*point, c.Name);
    if (c.HasValue) {
      uint16_t number = 0;
      // Called for the number it fills in. Its result is ignored, so the value is passed on
      // whether or not an import was waiting.
      point->ImportPending(number);
      point->StoreImportText(c.Value, number);
    }
    if (auto* analog = NodCast<TNodRessIEAnalog_>(point)) {
      // The unit is taken only when the point has none, so one already set survives later replies.
      if (TNod* unit = analog->PropertyNode(kIEAnaPropUnit);
          unit != nullptr && c.HasUnit && analog->Unit().empty())
        unit->SetText(c.Unit);
      // When the reply has only one of the limits, the other is passed back with its present text
      // and so is kept.
      if (c.HasMin || c.HasMax)
        address->SetLimits(c.HasMin ? c.Min : address->MinText(),
                           c.HasMax ? c.Max : address->MaxText());
    }
    address->SetOptions(c.Options);
    // The first parameter read fills in the value to write; a text already there is not
    // overwritten.
    if (kind == kSmaGetParameter && address->ValueToWrite().empty())
      address->SetValueToWrite(c.Value);
    // The value the device returns decides the export. On a number point whose source is "12,5",
    // an answer of "12.5" confirms it and "12" refuses it.
    if (kind == kSmaSetParameter && point->ExportPending()) {
      if (SmaSameValue(*point, InLinkText(*point), c.Value)) {
        point->ExportDone(address->ExportNumber());
      } else {
        point->ExportRejected(address->ExportNumber());
      }
    }
  }
  return true;
}

TNodRessImportExport_* TNodRessSMA_Device::AddPoint(TNod* parent, std::string_view prefix,
                                                    std::string_view name, int type,
                                                    uint8_t kind) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || parent == nullptr) return nullptr;
  int32_t counter = 0;
  // The number has three digits, as in "PAR012", the form in which SetValueToWrite looks a
  // parameter up.
  const std::string node_name = parent->NumberedChildName(prefix, 3, counter);
  if (node_name.empty()) return nullptr;
  const TNodClass& cls = type == int(TSmaPointType::Digital)  ? TNodRessIEDigital::StaticClass()
                         : type == int(TSmaPointType::Analog) ? TNodRessIEReal::StaticClass()
                                                              : TNodRessIEString::StaticClass();
  auto* point = NodCast<TNodRessImportExport_>(folder->GetOrCreateChild(cls, parent, node_name));
  if (point == nullptr) return nullptr;
  // Address and title start with the same text, by which ParseReply knows that the title may still
  // be replaced.
  if (TNodPropIEAddressSMA* address = SmaAddressOf(point)) address->SetAddressText(name);
  SmaSetTitle(*point, name);
  point->SetKind(kind);
  return point;
}

void TNodRessSMA_Device::LoadDefinition() {
  TBuffer file;
  THard* hard = Hard();
  // A file that can't be read or exceeds the limit leaves the device and its points as they are.
  if (hard == nullptr || !hard->FileRead(kSmaDefinitionFile, &file) || file.Count() > kWholeFile)
    return;
  LoadDefinitionText(file.View());
}

void TNodRessSMA_Device::LoadDefinitionText(std::string_view text) {
  TSmaDefinition def;
  // The key "SENS0500:1234" gives the type "SENS0500"; a key without a colon is taken whole.
  const std::string type = device_key_.substr(0, device_key_.find(':'));
  if (!SmaReadDefinition(text, type, def)) return;
  if (!def.Name.empty()) SmaSetTitle(*this, def.Name);
  if (!def.ImageBig.empty()) StoreString(kSmaDevPropDevImg, def.ImageBig, image_, kSmaTextMax);
  // Points are only added: an existing one keeps its type, title and kind, and one that the
  // definition no longer lists is not removed.
  for (const TSmaPointDef& c : def.Channels) {
    if (FindPoint(this, c.Name) == nullptr) AddPoint(this, "CHN", c.Name, int(c.Type), kIEKindImport);
  }
  if (def.Parameters.empty()) return;
  TNodRessFolder* params = ParamFolder();
  if (params == nullptr) {
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) {
      params = NodCast<TNodRessFolder>(
          folder->GetOrCreateChild(TNodRessFolder::StaticClass(), this, kSmaParamFolder));
    }
    if (params == nullptr) return;
    TVODRecord rec;
    MakeValueString(rec, GetLangText(kTextSmaParameters));
    params->SetValue(rec);
    params->MoveAmongSiblings(0);  // to the front of the children
  }
  for (const TSmaPointDef& p : def.Parameters) {
    if (FindPoint(params, p.Name) == nullptr)
      AddPoint(params, "PAR", p.Name, int(p.Type), p.ReadOnly ? kIEKindImport : kIEKindBoth);
  }
}

void TNodRessSMA_Device::ReadParameters() {
  // busy_ is set at once, before any request exists, so a second call ahead of the next cycle does
  // nothing.
  if (!SiteEnabled() || busy_) return;
  read_params_ = true;
  busy_ = true;
}

// The definition is reloaded even while the connection is off; only the parameter read needs it
// on. busy_ is not tested, so a rebuild asked for during a request waits in its flags until the
// device is idle.
void TNodRessSMA_Device::Rebuild() {
  load_definition_ = true;
  if (SiteEnabled()) {
    read_params_ = true;
    busy_ = true;
  }
}

// Both starts and cancels a write. When nothing is busy, it marks each changed parameter for
// export, and Cycle later builds the request. When a write is still queued, it refuses that write;
// during any other busy time it does nothing.
void TNodRessSMA_Device::WriteParameters() {
  TNodRessFolder* params = ParamFolder();
  if (!SiteEnabled() || params == nullptr) return;
  if (!busy_) {
    for (TNodRessImportExport_* p : PointsOf(params)) {
      TNodPropIEAddressSMA* address = SmaAddressOf(p);
      if (!p->Enabled() || address == nullptr) continue;
      const std::string& to_write = address->ValueToWrite();
      if (to_write.empty() || SmaSameValue(*p, to_write, SmaImportText(*p))) continue;
      // Set only when a parameter really differs; otherwise no request would follow whose end
      // clears it.
      busy_ = true;
      auto* pin = NodCast<TNodPropIOIn>(p->PropertyNode(kIEPropInLink));
      // Only an unlinked source that holds another value is overwritten. A linked source keeps its
      // value, and setting an equal value would be no change, so in both cases the export is asked
      // for directly.
      if (pin != nullptr && !pin->IsLinked() && !SmaSameValue(*p, InLinkText(*p), to_write)) {
        TVODRecord rec;
        MakeValueString(rec, to_write);
        pin->SetValue(rec);  // the new source value makes the export pending
      } else {
        p->RequestExport();
      }
    }
    return;
  }
  // A write already sent can't be cancelled here; its reply or the timeout ends it.
  if (request_kind_ != kSmaSetParameter || state_ != kSmaQueued) return;
  // Cancelled while still queued: the writes are refused on their points.
  for (TNodRessImportExport_* p : PointsOf(params)) {
    if (!p->Synchro()) continue;
    if (TNodPropIEAddressSMA* address = SmaAddressOf(p)) p->ExportRejected(address->ExportNumber());
    p->SetSynchro(false);
  }
  // A cancel tells nothing about the device, so the connected state is passed on unchanged.
  EndRequest(connected_);
}

void TNodRessSMA_Device::SetValueToWrite(int number, std::string_view text) {
  TNodRessFolder* params = ParamFolder();
  // Three digits in the point's name allow the numbers 0 to 999.
  if (params == nullptr || number < 0 || number > 999) return;
  auto* point = NodCast<TNodRessImportExport_>(
      params->ChildByName("PAR" + IntToTextPadded(number, 3)));
  TNodPropIEAddressSMA* address = SmaAddressOf(point);
  // SmaAddressOf takes a null point, so this test also covers a number that has no parameter.
  if (address == nullptr) return;
  std::string value(text.substr(0, kSmaTextMax));
  // The limits apply only when both are known. An empty text stays empty, which WriteParameters
  // takes as nothing to write.
  if (NodCast<TNodRessIEAnalog_>(point) != nullptr && !value.empty() &&
      !address->MinText().empty() && !address->MaxText().empty()) {
    const double min = TextToFloatLoose(address->MinText());
    const double max = TextToFloatLoose(address->MaxText());
    double v = TextToFloatLoose(value);
    // With limits 0 and 100, "120" becomes 100. The test is needed because std::clamp is undefined
    // when the lower bound exceeds the upper.
    if (min <= max) v = std::clamp(v, min, max);
    value = FloatToTextTrim(v);
  }
  address->SetValueToWrite(value);
}
