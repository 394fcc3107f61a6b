/*
 * Reads a meter's variables group by group through a serial-port module and stores the values in
 * import points. Fixed tables give the group and field behind a variable's index; selecting a
 * variable makes a child point whose address keeps a copy of that row. The socket is a state
 * machine moved on by ticks: it sets up the port, walks the import points, sends a group byte and
 * waits. Received bytes come in through the messagerie, which gathers them into an answer and
 * passes it to the socket only while that waits. The answer sets the state from which the next
 * tick goes on.
 */
#include "meters/teleinfo/tic_client_site.h"

#include <algorithm>
#include <span>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "meters/teleinfo/euridis_bus.h"
#include "meters/teleinfo/meters_ports_ids.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressEuridisTeleInfo, TNodPropIEAddressVariable)
BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteEuridisTeleInfo, TNodRessIESite)

namespace {

// Cuts both the address's description and the point's title, so the two stay the same text.
constexpr size_t kDescriptionMax = 63;

// Table 1: the yellow meter's groups and ':'-fields.
constexpr TTicClientVariable kTable1[] = {
    {0, 1, false, "JAUNE.Heure"},
    {0, 2, false, "JAUNE.Minute"},
    {0, 3, false, "JAUNE.Jour"},
    {0, 4, false, "JAUNE.Mois"},
    {0, 5, true, "JAUNE.Poste Tarifaire"},
    {0, 6, true, "JAUNE.Indic. Depassement"},
    {0, 7, false, "JAUNE.Puissance Atteinte"},
    {0, 8, false, "JAUNE.Coefficient KDC"},
    {1, 1, false, "ENERG.HPH Heure Pleine Hiver"},
    {1, 2, false, "ENERG.HCH Heure Creuse Hiver"},
    {1, 3, false, "ENERG.HPE Heure Pleine Et\xE9"},
    {1, 4, false, "ENERG.HCE Heure Creuse Et\xE9"},
    {2, 1, false, "PERCC.Glissem. Jour  /FF"},
    {2, 2, false, "PERCC.Glissem. Mois  /FF"},
    {2, 3, false, "PERCC.Glissem. Heure /FF"},
    {2, 4, false, "PERCC.Glissem. Code  /FF"},
    {3, 1, false, "PMAXC.SB P.Max Atteinte"},
    {3, 2, false, "PMAXC.SH P.Max Atteinte"},
    {4, 1, false, "TDEPA.SB Duree Depassee"},
    {4, 2, false, "TDEPA.SH Duree Depassee"},
    {5, 1, false, "PERCP.Glissem. Jour  /FF (-1)"},
    {5, 2, false, "PERCP.Glissem. Mois  /FF (-1)"},
    {5, 3, false, "PERCP.Glissem. Heure /FF (-1)"},
    {5, 4, false, "PERCP.Glissem. Code  /FF (-1)"},
    {6, 1, false, "PMAXP.SB P.Max Atteinte (-1)"},
    {6, 2, false, "PMAXP.SH P.Max Atteinte (-1)"},
    {7, 1, false, "PSOUSC.SB Puiss. Souscrit"},
    {7, 2, false, "PSOUSC.SH Puiss. Souscrit"},
    {8, 1, false, "PSOUSP.SB Puiss. Souscrit (-1)"},
    {8, 2, false, "PSOUSP.SH Puiss. Souscrit (-1)"},
    {9, 1, false, "FCOU.Heure de Debut"},
    {9, 2, false, "FCOU.Minute de Debut"},
    {9, 3, false, "FCOU.Duree en Minute"},
};
// A row's position is the variable index that goes into a point's name and address. A row put in
// or moved would make points created earlier stand for another variable; the size check catches
// only a changed count.
static_assert(std::size(kTable1) == 33);

// Tables 2 to 4: the group is the index, the whole answer is kept.
#define TIC_ROW(i, text, d) {uint8_t(i), 0, text, d}
// Used by types 1 and 4. The first macro argument is the group sent to the module and is typed by
// hand, so it has to stay equal to the row's position.
constexpr TTicClientVariable kTable2[] = {
    TIC_ROW(0, false, "ADCO.Adresse Identific."),    TIC_ROW(1, true, "OPTARIF.Option Tarifaire"),
    TIC_ROW(2, false, "ISOUSC.Intensite souscrit"),  TIC_ROW(3, false, "BASE.Index option Base"),
    TIC_ROW(4, false, "HCHC.Heures Creuses Opt"),    TIC_ROW(5, false, "HCHP.Heures Pleines Opt"),
    TIC_ROW(6, false, "EJPHN.EJP Hr. Normales"),     TIC_ROW(7, false, "EJPHPM.EJP Hr. Pointe Mob"),
    TIC_ROW(8, false, "BBRHCJB.H.Creuses J.Bleus"),  TIC_ROW(9, false, "BBRHPJB.H.Pleines J.Bleus"),
    TIC_ROW(10, false, "BBRHCJW.H.Creuses J.Blancs"), TIC_ROW(11, false, "BBRHPJW.H.Pleines J.Blancs"),
    TIC_ROW(12, false, "BBRHCJR.H.Creuses J.Rouges"), TIC_ROW(13, false, "BBRHPJR.H.Pleines J.Rouges"),
    TIC_ROW(14, false, "PEJP.Preavis Debut EJP"),    TIC_ROW(15, true, "PTEC.Periode Tarifaire"),
    TIC_ROW(16, true, "DEMAIN.Couleur Lendemain"),   TIC_ROW(17, false, "IINST.Intensite Instant."),
    TIC_ROW(18, false, "ADPS.Depass.Puiss.Sousc"),   TIC_ROW(19, false, "IMAX.Intensite Maxi App"),
    TIC_ROW(20, false, "PAPP.Puissance Apparent"),   TIC_ROW(21, true, "HHPHC.Hor.Hr.Plein.Creus"),
    TIC_ROW(22, false, "MOTDETAT.Mot etat compteur"),
};
static_assert(std::size(kTable2) == 23);

// Used by types 2 and 5. Rows 0 to 16 match table 2; from 17 on the groups differ, as current and
// maximum are given three times, so PAPP is group 24 here and 20 there.
constexpr TTicClientVariable kTable3[] = {
    TIC_ROW(0, false, "ADCO.Adresse Identific."),    TIC_ROW(1, true, "OPTARIF.Option Tarifaire"),
    TIC_ROW(2, false, "ISOUSC.Intensite souscrit"),  TIC_ROW(3, false, "BASE.Index option Base"),
    TIC_ROW(4, false, "HCHC.Heures Creuses Opt"),    TIC_ROW(5, false, "HCHP.Heures Pleines Opt"),
    TIC_ROW(6, false, "EJPHN.EJP Hr. Normales"),     TIC_ROW(7, false, "EJPHPM.EJP Hr. Pointe Mob"),
    TIC_ROW(8, false, "BBRHCJB.H.Creuses J.Bleus"),  TIC_ROW(9, false, "BBRHPJB.H.Pleines J.Bleus"),
    TIC_ROW(10, false, "BBRHCJW.H.Creuses J.Blancs"), TIC_ROW(11, false, "BBRHPJW.H.Pleines J.Blancs"),
    TIC_ROW(12, false, "BBRHCJR.H.Creuses J.Rouges"), TIC_ROW(13, false, "BBRHPJR.H.Pleines J.Rouges"),
    TIC_ROW(14, false, "PEJP.Preavis Debut EJP"),    TIC_ROW(15, true, "PTEC.Periode Tarifaire"),
    TIC_ROW(16, true, "DEMAIN.Couleur Lendemain"),   TIC_ROW(17, false, "IINST1.Intensite Instant1"),
    TIC_ROW(18, false, "IINST2.Intensite Instant2"), TIC_ROW(19, false, "IINST3.Intensite Instant3"),
    TIC_ROW(20, false, "IMAX1.Intensite Maxi App1"), TIC_ROW(21, false, "IMAX2.Intensite Maxi App2"),
    TIC_ROW(22, false, "IMAX3.Intensite Maxi App3"), TIC_ROW(23, false, "PMAX.Puiss.Maxi.Tri-Ph."),
    TIC_ROW(24, false, "PAPP.Puissance Apparent"),   TIC_ROW(25, true, "HHPHC.Hor.Hr.Plein.Creus"),
    TIC_ROW(26, false, "MOTDETAT.Mot etat compteur"), TIC_ROW(27, false, "PPOT.Presence Potentiel"),
    TIC_ROW(28, false, "ADIR1.Depa.Intensite Reg1"), TIC_ROW(29, false, "ADIR2.Depa.Intensite Reg2"),
    TIC_ROW(30, false, "ADIR3.Depa.Intensite Reg3"),
};
static_assert(std::size(kTable3) == 31);

constexpr TTicClientVariable kTable4[] = {
    TIC_ROW(0, false, "ADCO.Adresse Identific."),  TIC_ROW(1, true, "OPTARIF.Option Tarifaire"),
    TIC_ROW(2, false, "BASE.Index option Base"),   TIC_ROW(3, false, "HCHC.Heures Creuses Opt"),
    TIC_ROW(4, false, "HCHP.Heures Pleines Opt"),  TIC_ROW(5, false, "EJPHN.EJP Hr. Normales"),
    TIC_ROW(6, false, "EJPHPM.EJP Hr. Pointe Mob"), TIC_ROW(7, false, "GAZ.Index Gaz"),
    TIC_ROW(8, false, "AUTRE.Index du 3eme Cpt"),  TIC_ROW(9, true, "PTEC.Periode Tarifaire"),
    TIC_ROW(10, false, "MOTDETAT.Mot etat compteur"),
};
static_assert(std::size(kTable4) == 11);
#undef TIC_ROW

struct TTicClientType {
  uint32_t name_id;
  std::span<const TTicClientVariable> table;
};
// Indexed by the meter type, the number held in the EKind property and sent by the type list of
// the page. Reordering the rows would change the meaning of values already set.
constexpr TTicClientType kTicClientTypes[kTicClientTypeCount] = {
    {kTextTypeCJE, kTable1},           {kTextTypeCBEMM, kTable2},         {kTextTypeCBETM, kTable3},
    {kTextTypeMAEC, kTable4},          {kTextTypeLinkyMonoHist, kTable2}, {kTextTypeLinkyTriHist, kTable3},
};

std::string TicClientPointName(int index) { return "CPT" + IntToText(index); }

}  // namespace

// A type out of range counts as a table without rows, which lets callers loop or test bounds
// without checking the type first.
int TicClientVariableCount(int type) {
  return type >= 0 && type < kTicClientTypeCount ? int(kTicClientTypes[type].table.size()) : 0;
}

const TTicClientVariable* TicClientVariable(int type, int index) {
  // This one test covers the type too: for type 6 the count is 0, so index 0 is already refused
  // and kTicClientTypes is not read past its end.
  if (index < 0 || index >= TicClientVariableCount(type)) return nullptr;
  return &kTicClientTypes[type].table[size_t(index)];
}

// Unlike the lookups above, a type out of range takes the nearest name: -1 gives that of type 0, 9
// that of type 5.
uint32_t TicClientTypeNameId(int type) { return kTicClientTypes[std::clamp(type, 0, kTicClientTypeCount - 1)].name_id; }

// Types 4 and 5 read the same tables as types 1 and 2, and the port is given the same codes for
// them.
uint8_t TicClientMeterCode(int type) {
  if (type == 4) return 1;
  if (type == 5) return 2;
  return uint8_t(type);
}

// ---------------------------------------------------------------------------
// TNodPropIEAddressEuridisTeleInfo

void TNodPropIEAddressEuridisTeleInfo::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

// Climbs the parents up to the nearest site; nil while the address hangs under none.
TNodRessIESiteEuridisTeleInfo* TNodPropIEAddressEuridisTeleInfo::Site() const {
  for (TNod* n = Parent(); n != nullptr; n = n->Parent()) {
    if (auto* site = NodCast<TNodRessIESiteEuridisTeleInfo>(n)) return site;
  }
  return nullptr;
}

int TNodPropIEAddressEuridisTeleInfo::VariableCount() const {
  const TNodRessIESiteEuridisTeleInfo* site = Site();
  // -1 tells "no site above" apart from 0, a type without a table.
  return site != nullptr ? TicClientVariableCount(site->MeterTypeIndex()) : -1;
}

// Copies the row of the chosen index into the address, so that the socket and the page need no
// table lookup. With type 0, index 9 gives group 1, field 2 (ENERG.HCH). An index without a row
// gives group 0 and field 0, the same as a whole-answer read of group 0; only the empty
// description tells them apart.
void TNodPropIEAddressEuridisTeleInfo::VariableChanged() {
  const TTicClientVariable* v = TicClientVariable(Site()->MeterTypeIndex(), Variable());
  group_ = v != nullptr ? v->group : 0;
  field_ = v != nullptr ? v->variable : 0;
  description_ = v != nullptr ? std::string(v->description).substr(0, kDescriptionMax) : std::string();
}

// ---------------------------------------------------------------------------
// TNodRessIESiteEuridisTeleInfo

void TNodRessIESiteEuridisTeleInfo::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdTicClientSite, kIconTicClientSite, kTextTicClientSiteLabel);
}

const TPropTable<TNodRessIESiteEuridisTeleInfo>& TNodRessIESiteEuridisTeleInfo::Props() {
  using P = TProps<TNodRessIESiteEuridisTeleInfo>;
  using T = TNodRessIESiteEuridisTeleInfo;
  // The bounds are 0 and the last type, 5, so they follow kTicClientTypeCount when a type is
  // added.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kTicClientPropEKind, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextEKind}, &T::meter_type_, 0,
               kTicClientTypeCount - 1),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteEuridisTeleInfo::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodRessIESiteEuridisTeleInfo::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such property and the base class is asked. A result
  // that is there is final, even when it is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteEuridisTeleInfo::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

TNodRessImportExport_* TNodRessIESiteEuridisTeleInfo::VariablePoint(int index) const {
  return NodCast<TNodRessImportExport_>(ChildByName(TicClientPointName(index)));
}

// Counts only the children that import, in child order, so a position is not the number in "CPT":
// with CPT3 and CPT7 alone, positions 1 and 2 are these two. The walk starts afresh at each call,
// and deleting a point moves the later ones down by one. Position 0 finds nothing.
TNodRessImportExport_* TNodRessIESiteEuridisTeleInfo::ImportPoint(int32_t position) const {
  int32_t n = 0;
  for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    auto* p = NodCast<TNodRessImportExport_>(child);
    if (p != nullptr && p->Imports() && ++n == position) return p;
  }
  return nullptr;
}

void TNodRessIESiteEuridisTeleInfo::SetGroupSelected(int index, bool remove) {
  TNodRessImportExport_* point = VariablePoint(index);
  // Removal comes before the table lookup, so a point whose index has no row in the current table
  // can still be deleted.
  if (remove) {
    if (point != nullptr) DeleteChild(point);
    return;
  }
  const TTicClientVariable* v = TicClientVariable(meter_type_, index);
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (v == nullptr || folder == nullptr) return;
  // The table's text flag settles the point's class when it is created: PTEC becomes a string
  // point, PAPP a real one.
  const TNodClass& cls = v->text ? TNodRessIEString::StaticClass() : TNodRessIEReal::StaticClass();
  // An existing point of that name is reused, and the lines below then write its address, title
  // and kind again.
  point = NodCast<TNodRessImportExport_>(folder->GetOrCreateChild(cls, this, TicClientPointName(index)));
  if (point == nullptr) return;
  auto* address = NodCast<TNodPropIEAddressEuridisTeleInfo>(point->AddressProperty());
  if (address != nullptr) address->SetVariable(index);
  TVODRecord rec;
  MakeValueString(rec, std::string(v->description).substr(0, kDescriptionMax));
  point->SetProperty(kRessPropTitle, rec);
  // ImportPoint passes over points that do not import, so this kind is what brings the point into
  // the socket's walk.
  point->SetKind(kIEKindImport);
}

// Notes the variables already present before creating any, so the child list does not grow while
// it is walked. Those found are left out, because SetGroupSelected would write their titles again.
// They are known by the index in their address, not by their name.
void TNodRessIESiteEuridisTeleInfo::SelectAll() {
  std::vector<int> existing;
  for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    auto* p = NodCast<TNodRessImportExport_>(child);
    auto* a = p != nullptr ? NodCast<TNodPropIEAddressEuridisTeleInfo>(p->AddressProperty()) : nullptr;
    if (a != nullptr) existing.push_back(a->Variable());
  }
  for (int i = 0; i < TicClientVariableCount(meter_type_); ++i) {
    if (std::find(existing.begin(), existing.end(), i) == existing.end()) SetGroupSelected(i, false);
  }
}

void TNodRessIESiteEuridisTeleInfo::UnselectAll() {
  for (TNod* child = FirstChild(); child != nullptr;) {
    // The next sibling is taken before the delete, since the child can't be asked for it
    // afterwards. Children that are not import points stay.
    TNod* next = child->NextSibling();
    if (auto* p = NodCast<TNodRessImportExport_>(child); p != nullptr && p->Imports()) DeleteChild(child);
    child = next;
  }
}

// ---------------------------------------------------------------------------
// TSocketEuridisTeleInfo

void TSocketEuridisTeleInfo::TraceBytes(uint8_t kind, std::string_view prefix, std::string_view bytes) {
  // Tested first so that no hex text is built when nobody records the connexion.
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, std::string(prefix) +
                  MeterTraceHex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

void TSocketEuridisTeleInfo::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      open_ = true;
      auto* site = NodCast<TNodRessIESiteEuridisTeleInfo>(IESite());
      // The path is kept instead of a pointer, because the site can be deleted while the socket is
      // open; Site() looks it up again each time.
      site_path_ = site != nullptr ? site->FullPath() : std::string();
      reply_timer_ = 0;
      attempts_ = 0;
      // Starting at kSetup puts the port in tele-information mode before any group is asked.
      state_ = kSetup;
      point_index_ = 1;
      quiet_ = false;
      break;
    }
    case kTeleClosing:
      open_ = false;
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

TNodRessIESiteEuridisTeleInfo* TSocketEuridisTeleInfo::Site() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessIESiteEuridisTeleInfo>(cnx->FindByPath(site_path_));
}

// Does at most one state's step per tick and never blocks: a wait is a state that returns until
// its timer is done.
void TSocketEuridisTeleInfo::Tick() {
  if (Closed() || !open_) return;
  TNodRessIESiteEuridisTeleInfo* site = Site();
  // The site was deleted or its path no longer leads to it, so there is nothing left to read for
  // and the session ends.
  if (site == nullptr) {
    Close(kComErrorMemory);
    return;
  }
  // Looked up again at each tick, as points may have come or gone since the last one. Nil means
  // the position is now beyond the last import point.
  TNodRessImportExport_* point = site->ImportPoint(point_index_);
  switch (state_) {
    case kSetup:
      attempts_ = 0;
      EuridisSetPortMode(Connexion(), kKelBusLineModeTeleinfo, TicClientMeterCode(site->MeterTypeIndex()));
      state_ = kStart;
      break;
    case kStart:
      attempts_ = 0;
      point_index_ = 1;
      // Without import points the session stays in this state and looks again at the next tick, so
      // a point ticked later is picked up.
      if (site->HasPoints()) {
        MsTimerStart(pause_, kPauseMs);
        state_ = kRequest;
      }
      break;
    case kQuiet:
      if (MsTimerDone(pause_)) {
        // The late answer has had its time to arrive, so the next one counts again. The point is
        // unchanged and its group is sent once more.
        quiet_ = false;
        state_ = kRequest;
      }
      break;
    case kNext:
      // Moves on only if both this point and the following one exist; otherwise the walk starts
      // over at position 1. With three points the positions go 1, 2, 3, 1.
      if (point != nullptr && site->ImportPoint(point_index_ + 1) != nullptr) {
        ++point_index_;
        attempts_ = 0;
        MsTimerStart(pause_, kPauseMs);
        state_ = kRequest;
      } else {
        state_ = kStart;
      }
      break;
    case kRequest: {
      if (point == nullptr) {
        state_ = kStart;
        break;
      }
      uint16_t number = 0;
      // Without a pending import the point is only asked for one, and the walk goes on at once
      // without waiting for the pause. With two points the first round asks both, the second sends
      // both groups.
      if (!point->ImportPending(number)) {
        point->RequestImport();
        state_ = kNext;
        break;
      }
      if (!MsTimerDone(pause_)) break;
      auto* address = NodCast<TNodPropIEAddressEuridisTeleInfo>(point->AddressProperty());
      if (address == nullptr || Instance() == nullptr) {
        state_ = kStart;
        break;
      }
      // Kept for StoreAnswer, which hands it back with the value so that the point can tell which
      // import it belongs to.
      request_number_ = number;
      const std::string request(1, char(uint8_t(address->Group())));
      // The timer starts before sending; kWait measures the answer's delay with it.
      SecTimerStart(reply_timer_, kAnswerSecs);
      TraceBytes(kTraceTx, {}, request);
      TBuffer out;
      out.AppendBytes(reinterpret_cast<const uint8_t*>(request.data()), uint32_t(request.size()));
      Instance()->Send(out);
      state_ = kWait;
      break;
    }
    case kWait:
      if (!SecTimerDone(reply_timer_)) break;
      // From here an answer may belong to the request given up, so the next one is thrown away.
      // The flag also survives the move to another point, where a late answer would otherwise be
      // stored under the wrong variable.
      quiet_ = true;
      if (point == nullptr) {
        // The point went away during the wait: no import is left to fail.
        state_ = kNext;
      } else if (++attempts_ < kTries) {
        state_ = kRequest;
      } else {
        point->ImportFailed();
        point->SetImportStatus(kStatusNoAnswer);
        state_ = kNext;
      }
      break;
  }
}

void TSocketEuridisTeleInfo::StoreAnswer(TNodRessImportExport_& point, std::string_view answer) {
  auto* address = NodCast<TNodPropIEAddressEuridisTeleInfo>(point.AddressProperty());
  // Without an address of this class the field is 0, which keeps the whole text.
  const TTicClientValue value = TicClientValue(answer, address != nullptr ? address->Field() : 0);
  if (!point.Running()) return;
  // The answer's own characters decide, not the table's text flag: "123,4" is stored as the real
  // 123.4, "HP" as text.
  const bool stored = value.is_number ? point.StoreImportReal(value.number, request_number_)
                                      : point.StoreImportText(value.text, request_number_);
  // An earlier error status is cleared only when the point took the value.
  if (stored) point.SetImportStatus(0);
}

TComResult TSocketEuridisTeleInfo::Receive(TBuffer& buffer) {
  // Copied before the buffer is cleared, as everything below reads the copy.
  const std::string answer(reinterpret_cast<const char*>(buffer.Data()), buffer.Count());
  buffer.Clear();
  // Also guarantees that there is a status byte to read further down.
  if (answer.empty()) return kComErrorParam;
  TNodRessIESiteEuridisTeleInfo* site = Site();
  if (site == nullptr) {
    state_ = kNext;
    return kComErrorParam;
  }
  // The first answer after a lost one is dropped whatever it says. Tick then waits 2 s in kQuiet
  // and asks again; attempts_ is untouched, so earlier losses still count.
  if (quiet_) {
    MsTimerStart(pause_, kQuietMs);
    state_ = kQuiet;
    return kComOk;
  }
  TNodRessImportExport_* point = site->ImportPoint(point_index_);
  if (state_ != kWait || point == nullptr) return kComOk;
  const uint8_t status = uint8_t(answer[0]);
  // Only bit 7 is looked at, so 0x85 counts like 0x80. After the setup the walk restarts at
  // position 1; this point's import is neither stored nor failed here.
  if ((status & kTicClientSetupLost) != 0) {
    state_ = kSetup;
  } else if (status == kTicClientValue) {
    site->ExchangeDone();
    attempts_ = 0;
    state_ = kNext;
    StoreAnswer(*point, answer);
  } else if (status == kTicClientNotReady) {
    // The same point is asked again after the 1 s pause. attempts_ stays as it is: "not ready" is
    // no lost answer, and it may be repeated without failing the import.
    site->ExchangeDone();
    SecTimerStart(reply_timer_, kAnswerSecs);
    MsTimerStart(pause_, kPauseMs);
    state_ = kRequest;
  } else if (status == kTicClientRefused) {
    site->ExchangeDone();
    attempts_ = 0;
    point->ImportFailed();
    point->SetImportStatus(kStatusRefused);
    state_ = kNext;
  } else {
    state_ = kNext;
  }
  return kComOk;
}

// ---------------------------------------------------------------------------
// TMessagerieEuridisTeleInfo

void TMessagerieEuridisTeleInfo::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("Tele-Info Client", kProtocolTicClient, TSocketEuridisTeleInfo::StaticClass(), d);
}

void TMessagerieEuridisTeleInfo::Options(TNodConnexion* connection, THTMLBuffer& page) {
  (void)page;
  // Auto start is only ever switched on here; a connexion without a value is left as it is.
  if (connection != nullptr && connection->Value()) connection->SetAutoStart(true);
}

void TMessagerieEuridisTeleInfo::Event(TTeleEvent kind) {
  // Drops a half-gathered answer when the link opens or closes. Otherwise the bytes 00 "12" left
  // from before would be joined to the first answer of the next session.
  if (kind == kTeleOpened || kind == kTeleClosing) receiver_ = TTicClientReceiver{};
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieEuridisTeleInfo::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenOneMaster(*this, TSocketEuridisTeleInfo::StaticClass(), record, connection);
}

// Looks only at the first socket not closed; if that one is of another class the result is nil.
TSocketEuridisTeleInfo* TMessagerieEuridisTeleInfo::Session() const {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) return dynamic_cast<TSocketEuridisTeleInfo*>(s);
  }
  return nullptr;
}

TComResult TMessagerieEuridisTeleInfo::Receive(TBuffer& buffer) {
  const std::span<const uint8_t> chunk(buffer.Data(), buffer.Count());
  TSocketEuridisTeleInfo* session = Session();
  // With no session the bytes do not even reach the receiver, so they can't become the start of a
  // later answer.
  if (session == nullptr) {
    buffer.Clear();
    return kComOk;
  }
  // Bytes are pushed even when no answer is awaited, so that an unasked answer is taken out whole
  // and its tail is not read as a new status byte. The chunk only points into the buffer, which is
  // why the clear comes after.
  std::optional<std::string> answer = receiver_.Push(chunk);
  buffer.Clear();
  // Only an answer awaited reaches the session; any other is dropped.
  if (!answer.has_value() || session->SessionState() != TSocketEuridisTeleInfo::kWait) return kComOk;
  // An answer about to be thrown away by the session is still traced, marked as rejected, so the
  // trace shows why the group is asked again.
  session->TraceBytes(session->QuietWait() ? kTraceError : kTraceRx, session->QuietWait() ? "#Rejected# " : "",
                      *answer);
  TBuffer out;
  out.AppendBytes(reinterpret_cast<const uint8_t*>(answer->data()), uint32_t(answer->size()));
  return session->Receive(out);
}

void RegisterTicClientProtocol() { RegisterProtocolClass(TMessagerieEuridisTeleInfo::StaticClass()); }
