// Applying one push text to the pushing station's site (vop_import.h).
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/tele_action.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/quorv_point.h"
#include "remote/core/quorv_site.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_driver.h"
#include "remote/vop/vop_event_point.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication_folder.h"
#include "remote/vop/vop_import_lines.h"
#include "remote/vop/vop_import_texts.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "resources/ress_plugin_classes.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_event.h"
#include "tree/system/process_node.h"

namespace {

constexpr size_t kRessTitleCut = 63;
// The highest number that still fits the four digits of "F%04d"; past it MakeTraceBlock gives up.
constexpr int kTraceNameLast = 9999;

// A mark moves only when asked (not 0); "failed" is never overwritten.
void SetActionMark(TATAction* action, int index, uint8_t value) {
  if (action == nullptr) return;
  const uint8_t now = action->Mark(index);
  // A failure outlives later good lines: one unknown point fails kMarkStatus, and neither the next
  // value line nor BuildEnd changes it.
  if (now == kMarkNone || now == kMarkFailed) return;
  action->SetMark(index, value);
}

// Gates the site-network label twice: whether the reader takes field 6, and whether a new point
// gets it as a property. With no process node it is off.
bool VNetOn() {
  const TNodProcess* process = ProcessNode();
  return process != nullptr && process->Option(kProcOptVumoNet);
}

// One description applied to one site: what the reader's lines need to
// share (the site, the session's action, the site's points by address).
class TVOPImportRun {
 public:
  // Holds the site by reference and the action by bare pointer, so both must outlive the run; a
  // null action only silences the marks. A run serves one push: its address index is not refreshed
  // from the tree, so it must not be kept for the next.
  TVOPImportRun(TNodRessIESiteTeleVOPImport& site, TATAction* action)
      : site_(site), action_(action) {}
  void Apply(const TVOPImportLine& line);

 private:
  void SiteLine(const TVOPImportLine& line);
  void EventLine(const TVOPImportLine& line);
  void TraceLine(const TVOPImportLine& line);
  void ValueLine(const TVOPImportLine& line);
  TNodRessImportExport_* FindPoint(std::string_view name);
  TNodRessImportExport_* CreatePoint(const TVOPImportLine& line);
  TNodRessIEVOPEvent* EventPoint(TNodRessIESiteVOP& site, const TVOPImportLine& line);
  TRessImportTrace* MakeTraceBlock(TNod& fnct, const TVOPImportLine& line);

  TNodRessIESiteTeleVOPImport& site_;
  TATAction* action_;
  // The site's points by address (upper case), made at the first value
  // line: one walk of the site per push, not one per line.
  std::unordered_map<std::string, TNodRessImportExport_*> points_;
  // Separate from points_.empty(), so a site without points is walked once and not again at every
  // value line.
  bool indexed_ = false;
  // The last "F" number tried for a new trace block in this description.
  int trace_names_ = 0;
};

void TVOPImportRun::Apply(const TVOPImportLine& line) {
  // Tested before the letter, so a line named SITE is site status whatever its kind. The
  // comparison is exact, case included.
  if (line.Name == "SITE") {
    SiteLine(line);
    return;
  }
  switch (line.Kind.Letter) {
    case 'E':
    case 'J':
      EventLine(line);
      break;
    case 'T':
      TraceLine(line);
      break;
    case 'V':
      ValueLine(line);
      break;
    default:
      break;
  }
}

void TVOPImportRun::SiteLine(const TVOPImportLine& line) {
  site_.TakeRemoteStatus(line.Label, line.Value, line.Time);
  if (site_.DateSyncro()) site_.ClockSyncDone();
  // The end of the peer's listing ends what the calling action collects
  // (older stations waited for the line to be closing as well, so a call
  // kept its marks open until it dropped).
  if (action_ != nullptr && StrSameText(line.Value, "BuildEnd")) {
    for (int mark = 0; mark < kActionMarkCount; ++mark) SetActionMark(action_, mark, kMarkDone);
  }
}

// Finds the event point for the line's address under the site's events folder, or makes folder and
// point on the way. The search reads the children one by one for each event line, since points_
// leaves event points out. Null means none could be made, and EventLine then records nothing.
TNodRessIEVOPEvent* TVOPImportRun::EventPoint(TNodRessIESiteVOP& site,
                                              const TVOPImportLine& line) {
  TNod* events = site.ChildByNameOfClass(kVOPEventsFolderName, TNodRessFolder::StaticClass());
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (events == nullptr) {
    events = site.AddChild(TNodRessFolder::StaticClass(), kVOPEventsFolderName, true);
    if (events == nullptr) return nullptr;
    TVODRecord caption;
    MakeValueString(caption, Lang(kTextVOPEvents));
    events->SetValue(caption);
  }
  for (TNod* c = events->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* point = NodCast<TNodRessIEVOPEvent>(c);
    if (point != nullptr && StrSameText(point->EventAddress(), line.Name)) return point;
  }
  if (folder == nullptr) return nullptr;
  auto* point = NodCast<TNodRessIEVOPEvent>(
      folder->CreateRessource(TNodRessIEVOPEvent::StaticClass(), events));
  if (point == nullptr) return nullptr;
  point->SetEventAddress(line.Name);
  TVODRecord groups;
  if (site.GetProperty(kRessPropGroupSet, groups)) point->SetProperty(kRessPropGroupSet, groups);
  return point;
}

void TVOPImportRun::EventLine(const TVOPImportLine& line) {
  // date|text|letter|groups
  const std::string_view value = line.Value;
  // StrField counts from 1 here. For "20260101120000|Start|A|258" the four texts are the date,
  // "Start", "A" and "258".
  const std::string date_text = StrField(value, 1, '|');
  const std::string text = StrField(value, 2, '|');
  const std::string letter_field = StrField(value, 3, '|');
  const std::string groups_field = StrField(value, 4, '|');
  // Not empty after this line, which the letter[0] passed to Update below counts on.
  const std::string letter = letter_field.empty() ? "#" : letter_field.substr(0, 1);
  const uint8_t type = JrnlEventTypeFromLetter(letter, false);
  // The clamp keeps a negative parse result from wrapping to a huge unsigned date; it becomes 0.
  const uint32_t date = uint32_t(std::max(0, ParseSecs(date_text.substr(0, 14), kCompactDate)));
  auto* vop_site = NodCast<TNodRessIESiteVOP>(&site_);
  const bool use_groups = vop_site != nullptr && vop_site->GroupsCarried() && !groups_field.empty();
  uint8_t groups[128] = {};
  const uint32_t bits = uint32_t(std::strtoull(groups_field.c_str(), nullptr, 10));
  // Lowest byte first: 258 gives 2, 1, 0, 0, and the other 124 bytes stay 0. Text without digits
  // parses as 0.
  for (int i = 0; i < 4; ++i) groups[i] = uint8_t(bits >> (8 * i));
  if (vop_site != nullptr && vop_site->EventPointsEnabled()) {
    if (TNodRessIEVOPEvent* point = EventPoint(*vop_site, line)) {
      if (use_groups) point->SetFirstGroups(bits);
      // A title is filled in only while it is empty or holds a '?', so a name already set stays
      // whatever label later lines bring.
      if (point->Title().empty() || point->Title().find('?') != std::string::npos)
        point->SetChildText(kRessPropTitle, Cut(line.Label, kRessTitleCut));
      if (!site_.HasPointList()) point->Update(date, letter[0], text);
      if (line.Kind.Letter == 'E' && point->Enabled())
        site_.RecordRemoteEvent(line.Name, point->Title(), nullptr, false, *point, type, text,
                                date);
    }
  } else if (line.Kind.Letter == 'E') {
    site_.RecordRemoteEvent(line.Name, line.Label, groups, use_groups, site_, type, text, date);
  }
  SetActionMark(action_, kMarkLog, kMarkInProgress);
}

// Trace blocks are matched by import address among the direct children of the function folder, and
// are made only while the site has a build requested. With no block the line fails kMarkHistorical
// and its sample is dropped.
void TVOPImportRun::TraceLine(const TVOPImportLine& line) {
  TNod* fnct = site_.FnctFolder();
  TRessImportTrace* block = nullptr;
  if (fnct != nullptr) {
    for (TNod* c = fnct->FirstChild(); c != nullptr && block == nullptr; c = c->NextSibling()) {
      TRessTraceBlock* trace = RessTraceBlockOf(c);
      TRessImportTrace* candidate = trace != nullptr ? trace->ImportTrace() : nullptr;
      if (candidate != nullptr && StrSameText(candidate->ImportAddress(), line.Name))
        block = candidate;
    }
    if (block == nullptr && site_.BuildRequested()) block = MakeTraceBlock(*fnct, line);
  }
  if (block == nullptr) {
    SetActionMark(action_, kMarkHistorical, kMarkFailed);
    return;
  }
  block->TakeImportTitle(line.Label);
  // "time|sample": a sample is stored only when newer than the block's last.
  const std::string_view value = line.Value;
  const size_t bar = value.find('|');
  // "20260101120000|42" has its bar at 14: the first 14 characters are the date and "42" is the
  // sample. Without a bar, or with nothing after it, the line only brings the title.
  if (bar != std::string_view::npos && bar + 1 < value.size()) {
    const int32_t utc = ParseSecs(value.substr(0, std::min<size_t>(bar, 14)), kCompactDate);
    // A date that does not parse to a positive time stores nothing. The text is in UTC, while the
    // block is given local time.
    if (utc > 0) block->AppendImported(value.substr(bar + 1), UTCToLocal(utc));
  }
  SetActionMark(action_, kMarkHistorical, kMarkInProgress);
}

TRessImportTrace* TVOPImportRun::MakeTraceBlock(TNod& fnct, const TVOPImportLine& line) {
  // The station's trace classes, when the trends are there.
  const TNodClass* cls = RessClassById(
      line.Kind.Type == 1 ? kClassIdRessImportTraceDigital : kClassIdRessImportTraceAnalog,
      TRessFunctionBlock::StaticClass());
  if (cls == nullptr) return nullptr;
  // The first free name of "F0001".."F9999", counting on from the last
  // name this description tried.
  while (++trace_names_ <= kTraceNameLast) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d", trace_names_);
    // With F0001 and F0002 taken, the first new block is F0003 and the next search in this push
    // begins at F0004, so taken names are not looked up again.
    if (fnct.ChildByName(name) != nullptr) continue;
    TRessTraceBlock* trace = RessTraceBlockOf(fnct.AddChild(*cls, name, true));
    TRessImportTrace* block = trace != nullptr ? trace->ImportTrace() : nullptr;
    // Without the address the next line of this trace would not match the block and would ask for
    // another.
    if (block != nullptr) block->SetImportAddress(line.Name);
    return block;
  }
  return nullptr;
}

TNodRessImportExport_* TVOPImportRun::FindPoint(std::string_view name) {
  if (!indexed_) {
    indexed_ = true;
    const TNodClass& cls = TNodPropIEAddressVOP::StaticClass();
    for (TNod* n = site_.NextInTreeOfClass(&site_, cls); n != nullptr;
         n = n->NextInTreeOfClass(&site_, cls)) {
      auto* address = NodCast<TNodPropIEAddressVOP>(n);
      // Event points are left out of the map below, so a value line cannot land on one that has
      // the same address.
      auto* point = NodCast<TNodRessImportExport_>(n->Parent());
      // The first of one address keeps it, as a walk in tree order finds it.
      if (point != nullptr && !point->IsA(TNodRessIEVOPEvent::StaticClass()))
        points_.try_emplace(StrUpper(address->VariableAddress()), point);
    }
  }
  const auto it = points_.find(StrUpper(name));
  return it != points_.end() ? it->second : nullptr;
}

TNodRessImportExport_* TVOPImportRun::CreatePoint(const TVOPImportLine& line) {
  const TNodClass* cls = nullptr;
  switch (line.Kind.Type) {
    case 1:
      cls = &TNodRessIEDigital::StaticClass();
      break;
    case 2:
    case 3:
    case 4:
      cls = &TNodRessIEInteger::StaticClass();
      break;
    case 5:
    case 6:
      cls = &TNodRessIEReal::StaticClass();
      break;
    case 7:
      // A QuorV station's status variables are QuorV points.
      cls = site_.IsA(TNodRessIESiteQuorV::StaticClass()) && StrContainsText(".Status", line.Name)
                ? &TNodRessIEQuorV::StaticClass()
                : &TNodRessIEString::StaticClass();
      break;
    default:
      return nullptr;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  auto* point = NodCast<TNodRessImportExport_>(folder->CreateRessource(*cls, &site_));
  if (point == nullptr) return nullptr;
  const bool w = line.Kind.Settable, r = line.Kind.Readable;
  // Readable alone imports, settable alone exports; both flags, or neither, give kIEKindBoth.
  point->SetKind(r && !w ? kIEKindImport : (w && !r ? kIEKindExport : kIEKindBoth));
  auto* address = NodCast<TNodPropIEAddressVOP>(point->AddressProperty());
  if (address == nullptr) {
    // A point without a VOP address could not be found again, and later lines for it would add one
    // more each time, so it is removed.
    point->DeleteLater(true);
    return nullptr;
  }
  address->SetVariableAddress(line.Name);
  point->SetChildText(kRessPropTitle, Cut(line.Label, kRessTitleCut));
  if (VNetOn() && !line.VarLabel.empty()) point->SetChildText(kRessPropVNVarLabel, line.VarLabel);
  // The index is built only once, so a new point is added by hand; a second line for the same
  // address in this push then finds it instead of making a twin.
  points_.try_emplace(StrUpper(line.Name), point);
  return point;
}

void TVOPImportRun::ValueLine(const TVOPImportLine& line) {
  TNodRessImportExport_* point = FindPoint(line.Name);
  // Points are made only while the site has a build requested; at other times an unknown address
  // fails kMarkStatus and its value is dropped.
  if (point == nullptr && site_.BuildRequested()) point = CreatePoint(line);
  if (point == nullptr) {
    SetActionMark(action_, kMarkStatus, kMarkFailed);
    return;
  }
  site_.AddBuiltPoint(point);
  // Outside a build, a network label the point already has is kept: StoreRemoteImport gets an
  // empty text in place of the line's. During a build the line's label goes through.
  const bool keep_label = !site_.BuildRequested() && !point->ChildText(kRessPropVNVarLabel).empty();
  point->StoreRemoteImport(line.Value, keep_label ? std::string_view() : line.VarLabel, line.Label,
                           line.Kind.Flag, line.Kind.Settable);
  SetActionMark(action_, kMarkStatus, kMarkInProgress);
  // Relayed by the publications that route received values, as the value
  // of the point's import pin.
  if (TNodVOPExport* folder = TNodVOPExport::Instance(); folder != nullptr && folder->RouteEnabled()) {
    const bool analog = point->IsA(TNodRessIEAnalog_::StaticClass());
    TNod* pin = point->PropertyNode(analog ? kIEAnaPropImport : kIEDigPropImport);
    folder->Route(pin != nullptr && pin != point ? pin : point, line.Value, line.Time,
                  line.Kind.Type);
  }
}

}  // namespace

uint8_t TNodVOPImport::ReceiveExport(TNod* connection, TNetSocket* session,
                                     const TVODRecord& value) {
  return ApplyExport(connection, session, session != nullptr ? session->TeleAction() : nullptr,
                     value);
}

uint8_t TNodVOPImport::ApplyExport(TNod* connection, TNetSocket* session, TATAction* action,
                                   const TVODRecord& value) {
  // A value that is not a blob, or a text without a header line, is passed over and still answers
  // kVOPOk; nothing is changed.
  if (value.ValueType != kVtBLOB || value.Blob == nullptr) return kVOPOk;
  TVOPImportReader reader;
  TVOPImportHeader header;
  if (!reader.Start(value.Blob->View(), header)) return kVOPOk;
  TNodRessIESiteTeleVOPImport* site = FindSiteByCaption(header.SiteKey);
  // New sites come only from pushes outside an action; a push that belongs to an action must find
  // its site.
  if (action == nullptr) {
    // The count is tested before a site is made: with site_max_ at 10, the tenth site is made and
    // an eleventh is not.
    if (site == nullptr && create_sites_ && SiteCount() < site_max_ && !header.SiteKey.empty()) {
      if (header.Product == "2E") {
        site = CreateQuorVSite(header.SiteKey, connection);
      } else {
        site = CreateVOPSite(header.SiteKey, connection);
      }
      // The session that brought the new station follows its site.
      if (auto* vop = dynamic_cast<TSocketVOP*>(session); vop != nullptr && site != nullptr)
        vop->BindSite(header.SiteKey);
    }
    if (site != nullptr && connection != nullptr && static_cast<TNod*>(site->Connexion()) != connection)
      site->SetConnexion(connection);
  }
  // A mismatch is handled like an unknown station: the three marks fail and the answer is
  // kVOPNotPermiss.
  if (site != nullptr && !site->CredentialsMatch(header.Login)) site = nullptr;
  if (site == nullptr) {
    for (int mark : {kMarkLog, kMarkStatus, kMarkHistorical})
      SetActionMark(action, mark, kMarkFailed);
    return kVOPNotPermiss;
  }
  site->ExchangeDone();
  last_site_ = Cut(site->FullPath(), 127);
  // Has to come before the first Next, which decides line by line whether field 6 is read; while
  // it is off, VarLabel stays empty.
  reader.SetVarLabels(VNetOn());
  TVOPImportRun run(*site, action);
  TVOPImportLine line;
  while (reader.Next(line)) run.Apply(line);
  return kVOPOk;
}
