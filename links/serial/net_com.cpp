/*
 * Runs one serial line as a network node, from its settings text to the bytes on the wire.
 * ConfigureLink makes the receive buffer and opens the port; TickHook then polls it, and the
 * port's callback, DataArrived, fills the shared rx_ and passes it to the first open channel.
 * Sends take the other way, from TCvCom::Send straight into the port's transmit ring. A changed
 * Format only raises reopen_pending_, which the next TickHook serves. The two field-bus variants
 * reuse all this with settings put in at creation.
 */
#include "links/serial/net_com.h"

#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/serial/serial_endpoint.h"
#include "links/serial/serial_texts.h"
#include "tree/core/node_props.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodNetCom, TNodNet)
BRIXY_NOD_CLASS_DEFINE(TNodNetModemLS, TNodNetCom)
BRIXY_NOD_CLASS_DEFINE(TNodNetDORLELWan, TNodNetCom)
BRIXY_NOD_CLASS_DEFINE(TNodConnexionCOM, TNodConnexionAbstract)

namespace {


// A node or one of its ancestors suspended (delegated): its port stays shut.
bool UnderSuspended(const TNod* node) {
  for (const TNod* n = node; n != nullptr; n = n->Parent()) {
    if (n->State() == kNodDelegated) return true;
  }
  return false;
}

}  // namespace

// Compares parsed fields, not texts: "com2|9600|N|8|1" equals "COM2|9600|None|8|1", so writing one
// over the other reports no change.
bool SameSerialSpec(const TSerialSpec& a, const TSerialSpec& b) {
  return a.PortName == b.PortName && a.PortNumber == b.PortNumber && a.Pipe == b.Pipe &&
         a.BaudCode == b.BaudCode && a.Parity == b.Parity && a.EightBits == b.EightBits &&
         a.TwoStopBits == b.TwoStopBits && a.Options == b.Options;
}

// Turns the current settings into text fields, replaces one and joins them again; the caller
// parses the result. On COM2|9600|None|8|1, "V_19200 Bauds" finds "V" at 0, plus 1 for the port
// field, so fields[1] becomes "19200 Bauds".
std::string ApplyFormatEdit(const TSerialSpec& current, std::string_view value) {
  // An edit code is one letter and "_": a whole link text may begin with a
  // letter of the codes too ("PIPE1|..."), and is then taken whole.
  if (value.size() < 2 || value[1] != '_') return std::string(value);
  // The new part is the value's second "_" field, and one field of the
  // link text: a "|" in it would spill into the parts after it.
  std::string_view field = value.substr(2);
  // "Even|2|7|2" is cut to "Even"; with neither separator present the search gives npos and the
  // field stays whole.
  field = field.substr(0, field.find_first_of("_|"));
  const bool with_port = !current.PortName.empty();
  std::vector<std::string> fields = {BaudText(current), ParityText(current),
                                     DataBitsText(current), StopBitsText(current)};
  if (with_port) fields.insert(fields.begin(), SerialPortText(current));
  char letter = value[0];
  // 32 is the ASCII distance from upper to lower case. Without a port "V_" and "v_" therefore both
  // match; with a port only capitals do, and "v_19200" is returned whole below.
  if (!with_port && letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter + 32);
  const std::string_view letters = with_port ? "VPDS" : "vpds";
  const size_t at = letters.find(letter);
  if (at == std::string_view::npos) return std::string(value);
  fields[at + (with_port ? 1 : 0)] = std::string(field);
  // Without a port the edited four fields still read as a link text with
  // no port: a bare speed in the first field would read as a port number.
  std::string text = with_port ? "" : "-";
  // Starting from "-", the first field gets a separator before it ("-|19200 Bauds|..."); starting
  // from empty, the port field gets none.
  for (const std::string& f : fields) {
    if (!text.empty()) text.push_back('|');
    text += f;
  }
  // The line options (RS485, RTS-CTS, ...) stay: a new speed keeps them.
  return text + SerialOptionsText(current);
}

// Blanks the port so that the text starts with "-", then swaps that one character for the new
// name: "-|19200|Odd|7|2" on COM9 gives "COM9|19200|Odd|7|2". Speed, format and options pass
// through unchanged.
std::string SerialSpecWithPort(const TSerialSpec& current, std::string_view port) {
  TSerialSpec line = current;
  line.PortName.clear();
  line.PortNumber = 0;
  line.Pipe = 0;
  // The text of settings without port begins with "-".
  const std::string text = SerialSpecToText(line);
  const std::string_view name = port.empty() ? std::string_view("-") : port;
  // A longer name is cut to kSerialPortNameMax characters.
  return std::string(name.substr(0, kSerialPortNameMax)) + text.substr(1);
}

// dynamic_cast of a null parent gives null, so a node without a parent answers the same as one
// whose parent gives no endpoints.
TSerialEndpointOwner* SerialEndpointOwnerOf(const TNod* node) {
  return node != nullptr ? dynamic_cast<TSerialEndpointOwner*>(node->Parent()) : nullptr;
}

TSerialSpec FixedLineSettings() {
  TSerialSpec s;
  s.BaudCode = kBaud9600;
  s.EightBits = 1;
  return s;
}

// ---------------------------------------------------------------------------
// TNodNetCom

void TNodNetCom::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 96, kIconNetCom, kTextNetComLabel);
}

// The port's callback points into this node, so the port is closed before the members go. After a
// release there is nothing left to close.
TNodNetCom::~TNodNetCom() { ClosePort(); }

TNodName TNodNetCom::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodNet::PropertyName(index);
}

// The base class acts first in every case. On release the port goes before rx_, because the port's
// callback reads into that buffer.
void TNodNetCom::Action(int action) {
  TNodNet::Action(action);
  switch (action) {
    case kActCreate:
      // Fixed variants skip this and fill settings_ in their own Action once this one has
      // returned.
      if (HasFormat()) settings_ = TextToSerialSpec(kComDefaultFormat);
      Props().Declare(*this);
      SetConnexionClass(TNodConnexionCOM::StaticClass());
      SetPicture(kPictureNetCom);
      return;
    case kActRelease:
      ClosePort();
      rx_.reset();
      return;
    default:
      return;
  }
}

std::string TNodNetCom::FormatText() const { return SerialSpecToText(settings_); }

const TPropTable<TNodNetCom>& TNodNetCom::Props() {
  using T = TNodNetCom;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Computed({kComPropErrorRx, &TNodPropVirtualLong::StaticClass, kPropFlagsComputed, 0},
                  [](T& net, TVODRecord& rec) {
                    // The count belongs to the port object and goes with it when the port is
                    // replaced; without a port it reads 0.
                    MakeValueLong(rec, net.port_ ? static_cast<int32_t>(net.port_->ErrorCount()) : 0);
                    return true;
                  })
          .Named("ErrorRx"),
      // Variants with fixed settings neither declare nor take a Format.
      P::Computed({kComPropFormat, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
                  [](T& net, TVODRecord& rec) {
                    MakeValueString(rec, net.FormatText());
                    return true;
                  },
                  [](T& net, int32_t, const TVODRecord& rec) {
                    // Answers true, so the write counts as handled although the fixed settings
                    // stay as they are.
                    if (!net.HasFormat()) return true;
                    const TSerialSpec next =
                        TextToSerialSpec(ApplyFormatEdit(net.settings_, ValueAsText(rec)));
                    if (!SameSerialSpec(next, net.settings_)) {
                      net.settings_ = next;
                      // A line that is on (open, or failed to open) takes
                      // the new settings on the next pass, once every part
                      // posted with this one is in.
                      if (net.port_ || net.Value()) net.reopen_pending_ = true;
                      net.NotifyChildChange(kComPropFormat);
                    }
                    return true;
                  })
          .OnlyIf([](const T& net) { return net.HasFormat(); })
          .Named("Format"),
      P::Declared({kComPropCnx, &TNodConnexionCOM::StaticClass, kPropFlagsStored, 0})
          .Named("Cnx"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodNetCom::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result, even false, is the final answer; an empty one means the table does not
  // serve this index and the base class is asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodNet::GetProperty(index, rec);
}

bool TNodNetCom::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodNet::SetProperty(index, rec);
}

// Harmless to repeat: the second call finds port_ null.
void TNodNetCom::ClosePort() {
  if (port_) port_->Close();
  port_.reset();
}

// The old port is closed first so that the same device is free to be opened again. The settings
// are kept even when a suspended ancestor makes this answer false, so a later open can use them.
bool TNodNetCom::OpenPort(const TSerialSpec& settings) {
  ClosePort();
  settings_ = settings;
  if (UnderSuspended(this)) return false;
  if (TSerialEndpointOwner* owner = SerialEndpointOwnerOf(this)) {
    port_ = owner->CreateEndpoint(*this, [this](TSerial& port) { DataArrived(port); });
    return port_ != nullptr && port_->OpenResult() == kComOk;
  }
  port_ = TSerial::Create<TCom>(
      settings_, [this](TSerial& port) { DataArrived(port); }, kComRingSize, kComRingSize);
  // A port object can exist and still have failed to open. It then stays in port_, and the callers
  // in this file drop it with ClosePort.
  return port_ != nullptr && port_->OpenResult() == kComOk;
}

void TNodNetCom::DataArrived(TSerial& port) {
  TCv* cv = FirstCv();
  while (cv != nullptr && cv->Closed()) cv = cv->NextCv();
  if (cv == nullptr || !rx_) {
    // Bytes with no taker are thrown away here, so a channel opened later does not start with old
    // data.
    port.ClearRx();
    return;
  }
  if (port.ReadAll(rx_.get()) == kComOk) cv->Receive(*rx_);
}

// Switching on twice keeps the open port and whatever it holds. On failure only error is written
// and status is left as the caller gave it. Switching off traces a close only when there was a
// port.
void TNodNetCom::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  // Opening or closing takes the present settings: no reopen is left over.
  reopen_pending_ = false;
  const std::string text = "(" + FormatText() + ")";
  if (on) {
    if (!rx_) rx_ = std::make_unique<TBuffer>(kComRingSize, 256);
    if (port_ && port_->OpenResult() == kComOk) {
      status = kNetStart;
      return;
    }
    if (OpenPort(settings_)) {
      status = kNetStart;
      Trace(kTraceEvent, "=> Open  R\xE9seau " + text, nullptr, 0);
    } else {
      // Drops the failed port object, so Port() reads null rather than a port that cannot carry
      // data.
      ClosePort();
      error = kComErrorMedia;
      Trace(kTraceError, "## Error When Open R\xE9seau " + text, nullptr, 0);
    }
    return;
  }
  if (port_) {
    ClosePort();
    Trace(kTraceEvent, "=> Close R\xE9seau " + text, nullptr, 0);
  }
}

// The reopen comes before the poll, so the same pass already polls the port with its new settings.
void TNodNetCom::TickHook() {
  if (reopen_pending_) ReopenWithSettings();
  if (port_ && port_->OpenResult() == kComOk) port_->Poll();
}

void TNodNetCom::ReopenWithSettings() {
  // Cleared before the attempt: one change of Format gives one try, and a failure is not repeated
  // on every pass.
  reopen_pending_ = false;
  if (!port_) {
    // On without a port (it failed to open): opening again sets the
    // network's status and error as switching it on does.
    if (Value()) Configure(true);
    return;
  }
  const std::string text = "(" + FormatText() + ")";
  // The channels are not touched. TCvCom asks the network for its port at each send, so it goes on
  // with the new one.
  if (OpenPort(settings_)) {
    Trace(kTraceEvent, "=> Reset R\xE9seau " + text, nullptr, 0);
    return;
  }
  ClosePort();
  SetErrorValue(kComErrorMedia);
  Trace(kTraceError, "## Error When Open R\xE9seau " + text, nullptr, 0);
}

TCv* TNodNetCom::CreateCv(const TCnxRequest& record) { return MakeCv<TCvCom>(record, this); }

// ---------------------------------------------------------------------------
// Field-bus variants

void TNodNetModemLS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 99, kIconNetModemLS, kTextNetModemLSLabel);
}

// The base must run first: its create step sets the plain COM picture, which would otherwise
// replace the one set here.
void TNodNetModemLS::Action(int action) {
  TNodNetCom::Action(action);
  if (action == kActCreate) {
    settings_ = FixedLineSettings();
    SetPicture(kPictureNetModemLS);
  }
}

void TNodNetDORLELWan::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 100, kIconNetDorle, kTextNetDorleLabel);
}

void TNodNetDORLELWan::Action(int action) {
  TNodNetCom::Action(action);
  if (action == kActCreate) {
    settings_ = FixedLineSettings();
    SetPicture(kPictureNetDorle);
  }
}

// A title set on the node wins. Otherwise the name comes from the parent: under "Module" the
// caption is "DORLE_Module", and without a parent just "DORLE_".
std::string TNodNetDORLELWan::GetCaption() const {
  if (!Title().empty()) return Title();
  return "DORLE_" + (Parent() != nullptr ? std::string(Parent()->GetName().View()) : std::string());
}

// ---------------------------------------------------------------------------
// TCvCom

TComResult OpenSerialSocket(TCv* cv, TNod* connection, const TCnxRequest& record) {
  // The first open makes the channel's protocol instance and later ones reuse it. It is read again
  // below because creation may leave none, which answers kComErrorParam.
  if (cv->FirstInstance() == nullptr) CreateMessagerie(record, cv);
  TMessagerie* instance = cv->FirstInstance();
  if (instance == nullptr) return kComErrorParam;
  // An instance of another protocol holds the channel, so the request is turned away instead of
  // replacing it.
  if (instance->ProtocolNumber() != record.ProtocolNumber) return kComBusy;
  const TComResult r = instance->OpenSocket(connection, record);
  // The channel counts as running only once the session has really opened.
  if (r == kComOk) cv->SetState(kTeleRunning);
  return r;
}

TNodNetCom* TCvCom::ComNet() const { return NodCast<TNodNetCom>(Net()); }

// The base class sees every event first and may close the channel, hence the Closed test after it.
// From here the instance gets ticks alone, and only while its DriverFlags[1] is 0.
void TCvCom::Event(TTeleEvent kind) {
  TCv::Event(kind);
  if (kind != kTeleTick || Closed()) return;
  TMessagerie* m = FirstInstance();
  if (m != nullptr && m->DriverFlags[1] == 0) m->Event(kTeleTick);
}

TComResult TCvCom::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenSerialSocket(this, connection, record);
}

// What is left in the buffer tells the outcome. If the ring takes 100 of 150 bytes, 50 remain and
// kComWait asks the caller to offer them again.
TComResult TCvCom::Send(TBuffer& buffer, TMessagerie* instance) {
  (void)instance;
  TNodNetCom* net = ComNet();
  TSerial* port = net != nullptr ? net->Port() : nullptr;
  if (port == nullptr || port->OpenResult() != kComOk) {
    // Emptied, so the caller does not hold these bytes for a port opened later.
    buffer.Clear();
    return kComNo;
  }
  StampSend();
  port->WriteBuffer(&buffer);
  return buffer.Count() == 0 ? kComOk : kComWait;
}

void TCvCom::Kick() {
  TCv::Kick();
  TNodNetCom* net = ComNet();
  if (net == nullptr || net->Port() == nullptr) return;
  net->Port()->ClearTx();
  net->Port()->ClearRx();
  if (net->ReceiveBuffer() != nullptr) net->ReceiveBuffer()->Reset();
}

// ---------------------------------------------------------------------------
// TNodConnexionCOM

void TNodConnexionCOM::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 104, kIconCnxCom, kTextCnxComLabel);
}
