/*
 * Implements the sites of the site network: the resource number of a point, the stored settings of
 * a site, and an index that finds a point by its number. Properties are served from static tables,
 * with the base class asked when a table has no answer. The index is a map rebuilt on demand when
 * the root's structure counter has moved; a changed number is reported up to the site, and a newly
 * made point can join without a new walk. One derived site also builds its port connections and
 * their bridge to the LAN, and a free function creates a configured site in the resource folder.
 */
#include "remote/core/vn_site.h"

#include <algorithm>
#include <initializer_list>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/net_ip.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "remote/core/vn_ids.h"
#include "remote/core/vn_points.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/users/user_levels.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressVN, TNodPropIEAddress)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteVN, TNodRessIESiteTele)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEDORLELWan, TNodRessIESiteVN)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEBSelvo, TNodRessIESiteVN)

namespace {

constexpr size_t kVnIdentityMax = 15;
// Limits JrnlDir as well as Reference.
constexpr size_t kReferenceMax = 15;
constexpr size_t kPasswordMax = 15;
constexpr int32_t kMaxReadRessMax = 1000;
constexpr int32_t kKeyboardTypeMax = 2;
constexpr int32_t kAddressLabelWidth = 300;
// LastEventDate as YYYYMMDDhhmmss.

constexpr uint64_t Protocols(std::initializer_list<int> numbers) {
  // The shift is done on 64 bits, so a protocol number must lie in 0..63.
  uint64_t set = 0;
  for (int n : numbers) set |= uint64_t(1) << n;
  return set;
}

// Packs kind numbers into a 16-bit set, one bit per number: {7} gives 128, and {4, 5, 6, 7, 9, 14}
// gives 16 + 32 + 64 + 128 + 512 + 16384 = 17136. A number from 16 up would be lost in the cast.
constexpr uint16_t Kinds(std::initializer_list<int> numbers) {
  uint16_t set = 0;
  for (int n : numbers) set = uint16_t(set | (1u << n));
  return set;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodPropIEAddressVN

void TNodPropIEAddressVN::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 0);
}

const TPropTable<TNodPropIEAddressVN>& TNodPropIEAddressVN::Props() {
  using T = TNodPropIEAddressVN;
  using P = TProps<T>;
  // One constant table serves the whole class; its rows point at member fields, and the node is
  // passed in at each call. The number row carries the AddressMoved hook, which keeps the site's
  // index in step with edits.
  static constexpr P::Row kRows[] = {
      P::Short({kVNAddressPropAddress, &TNodPropVirtualShort::StaticClass, kPropFlagsStored,
                kTextIEAddress},
               &T::number_, 0, kVNAddressMax)
          .OnChange(&T::AddressMoved),
      P::Bool({kVNAddressPropCmdActif, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored, 0},
              &T::cmd_actif_)
          .Named("CmdActif"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressVN::Action(int action) {
  TNodPropIEAddress::Action(action);
  // The properties are declared after the base class has handled the creation, and on creation
  // alone; other actions just pass through.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodPropIEAddressVN::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodPropIEAddress::PropertyName(index);
}

bool TNodPropIEAddressVN::GetProperty(int32_t index, TVODRecord& rec) {
  // A result that is present is final even when it holds false, so a value refused by the table is
  // not offered to the base class. An empty result means that the index is not in this table.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressVN::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

void TNodPropIEAddressVN::SetNumber(int32_t number) {
  TVODRecord rec;
  // Clamped before it is narrowed to 16 bits: 70000 becomes kVNAddressMax, where a bare cast would
  // wrap it to 4464. A negative number becomes 0.
  MakeValueShort(rec, int16_t(std::clamp(number, 0, kVNAddressMax)));
  // Written through the property and not straight into number_, so that the row with the
  // AddressMoved hook handles it.
  SetProperty(kVNAddressPropAddress, rec);
}

void TNodPropIEAddressVN::SetAddressText(std::string_view text) {
  SetNumber(TextToIntLoose(text));
}

void TNodPropIEAddressVN::AddressMoved() {
  // The site's index is keyed by number, so a changed number leaves the point under its old key
  // until the site is told. The nearest site above is told and the walk ends there; an address
  // outside a site reports to nobody.
  for (TNod* n = Parent(); n != nullptr; n = n->Parent()) {
    if (auto* site = NodCast<TNodRessIESiteVN>(n)) {
      site->AddressesChanged();
      return;
    }
  }
}

void TNodPropIEAddressVN::HtmlAddressSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // A table of its own, as the blocks after it have: rows straight in the
  // section's grid stretched over the page and hid those blocks.
  html.BeginFormTable(kAddressLabelWidth, 0);
  html.WriteSectionRowId(kTextVNAddressSection);
  html.WriteTextRowId(kTextVNResourceNumber, std::to_string(number_));
  html.EndTable();
}

// ---------------------------------------------------------------------------
// TNodRessIESiteVN

void TNodRessIESiteVN::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIESiteVN, kIconIESite, kTextSiteVNLabel);
}

TNodName TNodRessIESiteVN::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessIESiteTele::PropertyName(index);
}

const TPropTable<TNodRessIESiteVN>& TNodRessIESiteVN::Props() {
  using T = TNodRessIESiteVN;
  using P = TProps<T>;
  constexpr auto kString = &TNodPropVirtualString::StaticClass;
  constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;
  constexpr auto kShort = &TNodPropVirtualShort::StaticClass;
  static constexpr P::Row kRows[] = {
      P::Text({kVNSitePropReference, kString, kPropFlagsStored, 0}, &T::reference_, kReferenceMax)
          .Named("Reference"),
      P::Text({kVNSitePropJrnlDir, kString, kPropFlagsStored, 0}, &T::jrnl_dir_, kReferenceMax)
          .Named("JrnlDir"),
      P::Bool({kVNSitePropMultiM, kBool, kPropFlagsStored, 0}, &T::multi_m_).Named("MultiM"),
      P::Short({kVNSitePropMaxReadRess, kShort, kPropFlagsStored, 0}, &T::max_read_ress_, 0,
               kMaxReadRessMax)
          .Named("MaxReadRess"),
      P::Bool({kVNSitePropCorrelation, kBool, kPropFlagsStored, 0}, &T::correlation_)
          .Named("Correlation"),
      P::Computed(
          {kVNSitePropLastEventDate, kString, kPropFlagsStored, 0},
          [](T& site, TVODRecord& rec) {
            MakeValueString(rec, FormatSecsOrEmpty(site.last_event_date_, kCompactDate));
            return true;
          },
          [](T& site, int32_t, const TVODRecord& rec) {
            // Goes through the setter, so that loading the time already held raises no change
            // notice.
            site.SetLastEventDate(ParseSecs(ValueAsText(rec), kCompactDate));
            return true;
          })
          .Named("LastEventDate"),
      P::Short({kVNSitePropKeyboardType, kShort, kPropFlagsStored, 0}, &T::keyboard_type_, 0,
               kKeyboardTypeMax)
          .Named("KeyboardType"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteVN::Action(int action) {
  if (action == kActCreate) {
    // Flags are added to those present, so bits that a derived class set before calling here are
    // kept.
    SetSiteFlags(uint16_t(SiteFlags() | kIESiteDoExport | kIESiteDoImport));
    SetTeleFlags(uint8_t(TeleFlags() | kTeleFlagProcessClasses));
    // Defaults fill in only an empty set. A derived class that chose its own before calling here
    // keeps it: the DORLE site arrives with {7}, 128, and does not get the wider 17136.
    if (KindSet() == 0) SetKindSet(Kinds({4, 5, 6, 7, 9, 14}));
    if (ProtocolSet() == 0) SetProtocolSet(Protocols({kTeleProtocolVidUZ, kTeleProtocolVidUZPlus}));
  }
  TNodRessIESiteTele::Action(action);
  if (action != kActCreate) return;
  reference_ = "?";
  max_read_ress_ = kVNMaxReadRessDefault;
  Props().Declare(*this);
  // Building is on by default; CreateSiteVN overwrites this with its own argument afterwards.
  SetChildLong(kIESitePropBuild, 1);
  NodSetPinState(this, kRessPropFault, false, false, 0);
  NodSetPinState(this, kRessPropSynchro, false, false, 0);
  NodSetPinState(this, kIESitePropConnected, false, true, 16);
  NodSetPinState(this, kIESitePropDateExchange, false, true, 17);
}

bool TNodRessIESiteVN::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESiteTele::GetProperty(index, rec);
}

bool TNodRessIESiteVN::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESiteTele::SetProperty(index, rec);
}

void TNodRessIESiteVN::SetIdentity(std::string_view text) {
  // Trimmed before the cut, so the blanks removed do not use up any of the 15 characters.
  StoreIdentity(Cut(StrTrim(text), kVnIdentityMax), kVnIdentityMax);
}

void TNodRessIESiteVN::SetReference(std::string_view text) {
  SetChildText(kVNSitePropReference, text);
}

void TNodRessIESiteVN::SetLastEventDate(int32_t time) {
  // An unchanged time sends no notice. There is no check of order: an earlier time replaces a
  // later one.
  if (time == last_event_date_) return;
  // Stored before the notice, so that whoever reads the property in response gets the new time.
  last_event_date_ = time;
  NotifyChildChange(kVNSitePropLastEventDate);
}

void TNodRessIESiteVN::RebuildIndex() {
  by_address_.clear();
  // Depth first, the first point of a number wins (as a walk would find);
  // raw command points are never found by address.
  ForEachIEPoint(this, [&](TNodRessImportExport_* point) {
    if (NodCast<TNodRessCmdVidUZ>(point) != nullptr) return;
    // A point whose address is of another class has no number here and is left out of the index.
    auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
    if (address != nullptr) by_address_.emplace(address->Number(), point);
  });
  // Without a root the stamp is 0, and PointByAddress compares with 0 in the same case, so the
  // index of a detached site is not rebuilt at each look-up.
  index_stamp_ = Root() != nullptr ? Root()->StructureChanges() : 0;
  index_valid_ = true;
  ++index_walks_;
}

// Adds a point just made after a failed look-up, sparing the full walk that its creation would
// otherwise cause. The stamp is the structure counter from before the creation. For example, with
// stamp 40 in the index and 40 passed in, the point is added and the index takes the present
// counter, say 43, so the next look-up finds it current. With another stamp, a number already
// present or a raw command point, the index is dropped and rebuilt at the next look-up.
void TNodRessIESiteVN::PointMade(TNodRessImportExport_& point, int32_t number, uint32_t stamp) {
  // The index must be the one the look-up used, and the number new to it.
  if (stamp != index_stamp_ || by_address_.count(number) != 0 ||
      NodCast<TNodRessCmdVidUZ>(&point) != nullptr) {
    index_valid_ = false;
    return;
  }
  by_address_.emplace(number, &point);
  index_stamp_ = Root() != nullptr ? Root()->StructureChanges() : 0;
  index_valid_ = true;
}

TNodRessImportExport_* TNodRessIESiteVN::PointByAddress(int32_t number) {
  const uint32_t stamp = Root() != nullptr ? Root()->StructureChanges() : 0;
  // The map holds plain pointers, so the counter must be compared before the map is used: after a
  // removal an entry could point at a node that is gone. The counter belongs to the root, so a
  // change outside this site also causes a rebuild.
  if (!index_valid_ || stamp != index_stamp_) RebuildIndex();
  const auto found = by_address_.find(number);
  return found != by_address_.end() ? found->second : nullptr;
}

void TNodRessIESiteVN::HtmlSiteRows(TRessPage& page) {
  page.Html.WriteTextRowId(kTextVNRelease, reference_);
}

void TNodRessIESiteVN::HtmlCollectedRows(TRessPage& page) {
  page.Html.WritePropRowId(kTextVNCorrelation, kVNSitePropCorrelation);
}

void TNodRessIESiteVN::HtmlCommunicationRows(TRessPage& page) {
  if (!HasNetworkRows()) return;
  THTMLBuffer& html = page.Html;
  html.WritePropRowId(kTextVNMultiplexed, kVNSitePropMultiM);
  html.WritePropInputRowId(kTextVNJrnlDir, kVNSitePropJrnlDir, 15);
  html.WritePropInputRowId(kTextVNMaxReadRess, kVNSitePropMaxReadRess, 5);
}

// ---------------------------------------------------------------------------
// DORLE devices and concentrators

void TNodRessIEDORLELWan::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEDORLELWan, kIconIESite, kTextVNDorleLabel);
}

void TNodRessIEDORLELWan::Action(int action) {
  if (action == kActCreate) {
    // Set before the base class creates the site, because its defaults fill only empty sets.
    SetTeleFlags(uint8_t(TeleFlags() | kTeleFlagNoPhone));
    SetKindSet(Kinds({7}));
    SetProtocolSet(Protocols({kTeleProtocolVidUZ}));
  }
  TNodRessIESiteVN::Action(action);
  if (action != kActCreate) return;
  NodEnablePin(this, kTeleSitePropCall, false);
  // Comes last, since the ports are added as children of a site that must already be created.
  BuildLinks();
}

namespace {

// The field bus's module port and the connection-to-connection bridge.
constexpr int32_t kClassIdFieldBusPort = 118;
constexpr uint8_t kBridgeProtocol = 13;

// The first connection of a network, made when it has none.
TNodConnexion* FirstConnection(TNodNet& net) {
  for (TNod* c = net.FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* cnx = NodCast<TNodConnexion>(c)) return cnx;
  }
  return net.FindConnexion("");
}

}  // namespace

TNodNet* TNodRessIEDORLELWan::PortNet(std::string_view port) const {
  const TNodClass& cls = NodClassByID(kClassIdFieldBusPort);
  // The plain TNod class stands for an id that is not registered, here a program without the field
  // bus.
  if (&cls == &TNod::StaticClass()) return nullptr;
  TNod* node = ChildByNameOfClass(port, cls);
  return node != nullptr ? NodCast<TNodNet>(node->ChildByName("Net")) : nullptr;
}

// Makes the two ports and switches them on, then connects them: COM1 carries VidUZ for the site
// itself, COM2 is bridged to a TCP connection of the LAN. Missing networks or connections are
// skipped, so the other port is still set up.
void TNodRessIEDORLELWan::BuildLinks() {
  const TNodClass& port_class = NodClassByID(kClassIdFieldBusPort);
  // Without the field bus there are no module ports to make.
  if (&port_class == &TNod::StaticClass()) return;
  // A port switches its network: the port is switched on with it.
  for (const std::string_view name : {"COM1", "COM2"}) {
    TNod* port = ChildByNameOfClass(name, port_class);
    // Added only when not found, so a second run reuses the ports instead of doubling them.
    if (port == nullptr) port = AddFixedChild(port_class, name, false, -1);
    if (port != nullptr) port->SetBoolean(true);
  }
  if (TNodNet* net = PortNet("COM1")) {
    if (TNodConnexion* cnx = FirstConnection(*net)) {
      cnx->Setup(true, 2, "", net->FullPath(), "", kTeleProtocolVidUZ, kCnxModeCustomer);
      cnx->SetBoolean(true);
      if (ConnexionAlias() != nullptr) SetConnexion(cnx);
    }
    net->SetBoolean(true);
  }
  if (TNodNet* net = PortNet("COM2")) {
    if (TNodConnexion* cnx = FirstConnection(*net)) {
      // First set up without a partner, so COM2 has a complete setup even when the LAN has no
      // bridge connection; it is repeated below with the partner's path once that is found.
      cnx->Setup(true, 2, "", net->FullPath(), "", kBridgeProtocol, kCnxModeCustomer);
      cnx->SetBoolean(true);
      TNodRoot* root = Root();
      TNod* lan = root != nullptr ? root->FindByPath(":Net.LAN") : nullptr;
      TNod* found = lan != nullptr ? lan->ChildByName(kDorleBridgeName) : nullptr;
      // A match here also proves that lan is not null, since it was found as a child of it; lan is
      // used below without another test.
      if (auto* tcp = NodCast<TNodConnexionTCP>(found)) {
        cnx->Setup(true, 2, tcp->FullPath(), net->FullPath(), "", kBridgeProtocol,
                   kCnxModeCustomer);
        // The mirror of the call above: both connections name the other's path, so both must exist
        // before either can be given its partner.
        tcp->Setup(true, 2, cnx->FullPath(), lan->FullPath(), "", kBridgeProtocol,
                   kCnxModeMonoServer);
        tcp->SetHotePort(kDorleBridgePort);
        tcp->SetBoolean(true);
      }
    }
    // Switched on after its connection is set up, and also when no connection could be had.
    net->SetBoolean(true);
  }
}

void TNodRessIEBSelvo::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEBSelvo, kIconIESite, kTextVNBSelvoLabel);
}

// ---------------------------------------------------------------------------

TNodRessIESiteVN* CreateSiteVN(std::string_view identity, std::string_view password, int32_t kind,
                               bool build) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // Null is returned when there is no resource folder or the site could not be created, so callers
  // must test the result.
  if (folder == nullptr) return nullptr;
  auto* site =
      NodCast<TNodRessIESiteVN>(folder->CreateRessource(TNodRessIESiteVN::StaticClass(), nullptr));
  if (site == nullptr) return nullptr;
  site->SetIdentity(identity);
  // Takes the stored identity, not the argument, so the title shows the text as trimmed and cut.
  site->SetChildText(kRessPropTitle, site->Identity());
  site->SetPSW(Cut(password, kPasswordMax));
  site->SetKind(kind);
  // Must follow the creation, which has already set this property to 1.
  site->SetChildLong(kIESitePropBuild, build ? 1 : 0);
  return site;
}
