/*
 * Ties the balance engine in bilan_ to the node tree: its settings become properties, its archives
 * become folders with one child node per table, and its column inputs become pins. The engine
 * reaches folders, tables and pins through the store calls at the end, which it can use because
 * the constructor registers this node as its store. A property write stores and reports the value,
 * and the enable and start settings are also applied, but only while the node runs and the tree is
 * not loading. Cycle() gives the engine caption, journal and clocks, lets it work and then reports
 * the last times and table names that moved. The engine's local time must be set before period
 * settings are applied.
 */
#include "energy/balances/balance_resource.h"

#include <algorithm>

#include "energy/balances/balance.h"
#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_sprite.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/balance_texts.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessBilan, TNodRess)

namespace {

constexpr uint32_t kIconBilan = 2597893;
constexpr uint32_t kPictureBilan = 2598043;
constexpr uint32_t kTextDataStorage = 27855;
constexpr int kIconHeight = 22;
constexpr int kPageWidth = 835;
// Every action sets "no witness" and "journal pulses"; creation adds the
// group commands.
constexpr uint16_t kOptionsAlways = kRessOptNoWitness | kRessOptJrnlPulses;
// For the rows the engine can change by itself, without a property write: the enable switch, the
// last time and the current table name.
constexpr uint8_t kRefreshed = kPropFlagsStored | kNodRefresh;

using BilanRess = TNodRessBilan;
using BilanRessProps = TProps<BilanRess>;
using namespace virtual_prop_classes;

// This and the following period arrays are indexed by period kind, so their order must stay that
// of BilanPeriodKind: day, week, month, year by day, year by month.
constexpr std::string_view kEnableNames[] = {"EnableBDay", "EnableBWeek", "EnableBMonth",
                                             "EnableBYearD", "EnableBYearM"};
constexpr std::string_view kMaxNames[] = {"BilanDMax", "BilanWMax", "BilanMMax", "BilanYDMax",
                                          "BilanYMMax"};
constexpr std::string_view kLastNames[] = {"BDLastTime", "BWLastTime", "BMLastTime",
                                           "BYDLastTime", "BYMLastTime"};
constexpr std::string_view kFolderNames[] = {"BilanDay", "BilanWeek", "BilanMonth", "BilanYearD",
                                             "BilanYearM"};
constexpr std::string_view kEventNames[] = {"EventDay", "EventWeek", "EventMonth", "EventYearD",
                                            "EventYearM"};
constexpr std::string_view kJoinNames[] = {"JoinDay", "JoinWeek", "JoinMonth", "JoinYearD",
                                           "JoinYearM"};
constexpr std::string_view kLabelNames[] = {"LabelBDay", "LabelBWeek", "LabelBMonth",
                                            "LabelBYearD", "LabelBYearM"};
// Columns count from 1 and this array from 0: column 20 takes entry 19, "TC20".
constexpr std::string_view kKindNames[] = {
    "TC01", "TC02", "TC03", "TC04", "TC05", "TC06", "TC07", "TC08", "TC09", "TC10",
    "TC11", "TC12", "TC13", "TC14", "TC15", "TC16", "TC17", "TC18", "TC19", "TC20"};

// Stores v into the member and reports the change; true when it changed.
template <class V>
bool Store(BilanRess& node, int32_t index, V& member, V v) {
  // The result lets a caller apply a setting only when it moved. V is deduced from both the member
  // and the value, so a caller has to pass exactly the member's type; this is why the setters cast
  // to uint8_t.
  if (member == v) return false;
  member = v;
  node.NotifyChildChange(index);
  return true;
}

// Clamps in 32 bits before the caller narrows the result: an hour of 300 becomes 23, where
// narrowing first would wrap it to 44.
int32_t Clamped(const TVODRecord& rec, int32_t low, int32_t high) {
  return std::clamp(ValueAsLong(rec), low, high);
}

}  // namespace

// Two places for every column from 1 to 20, so the pin names built from it have the same length.
std::string BilanColumnNumber(int column) { return IntToTextPadded(column, 2); }

// The rows of one period kind.
template <int K>
struct TBilanRows {
  static bool GetEnable(BilanRess& n, TVODRecord& rec) {
    MakeValueBoolean(rec, n.bilan_.Period(K).enabled);
    return true;
  }
  static bool SetEnable(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // The value is stored even when Applies() is false: during loading a saved switch is only put
    // back, and no folder is made or dropped for it.
    if (Store(n, index, n.bilan_.MutablePeriod(K).enabled, ValueAsBoolean(rec)) && n.Applies()) {
      // A write can come between two cycles, so the engine gets the present time before it works
      // out the period.
      n.bilan_.SetLocalNow(LocalNow());
      n.bilan_.ApplyPeriodSettings(K, false);
      // A folder that could not be made switches the period off again.
      if (!n.bilan_.Period(K).enabled) n.NotifyChildChange(index);
      // Applying the settings can move the period's last time, which lies at the odd offset behind
      // its table limit.
      n.NotifyChildChange(kBilanPropMaxFirst + 2 * K + 1);
    }
    return true;
  }
  static bool GetMax(BilanRess& n, TVODRecord& rec) {
    MakeValueLong(rec, n.bilan_.Period(K).maxTables);
    return true;
  }
  static bool SetMax(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // At least one table is allowed, so 0 is stored as 1; the upper limit depends on the period
    // kind.
    Store(n, index, n.bilan_.MutablePeriod(K).maxTables, Clamped(rec, 1, kBilanMaxTablesLimit[K]));
    return true;
  }
  static bool GetLast(BilanRess& n, TVODRecord& rec) {
    MakeValueLong(rec, n.bilan_.Period(K).lastTime);
    return true;
  }
  static bool SetLast(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // Stored as given, without a range or a call to the engine, so a saved last time comes back
    // unchanged.
    Store(n, index, n.bilan_.MutablePeriod(K).lastTime, ValueAsLong(rec));
    return true;
  }
  static bool GetEvent(BilanRess& n, TVODRecord& rec) {
    MakeValueSmall(rec, int8_t(n.bilan_.Period(K).event));
    return true;
  }
  static bool SetEvent(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // A value outside 0..5 goes to the nearer end: 9 is stored as 5. The range also keeps the
    // int8_t cast in the getter lossless.
    Store(n, index, n.bilan_.MutablePeriod(K).event, uint8_t(Clamped(rec, 0, 5)));
    return true;
  }
  static bool GetJoin(BilanRess& n, TVODRecord& rec) {
    MakeValueSmall(rec, int8_t(n.bilan_.Period(K).join));
    return true;
  }
  static bool SetJoin(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // Held to 0..3 in the same way, so -1 becomes 0 and 7 becomes 3.
    Store(n, index, n.bilan_.MutablePeriod(K).join, uint8_t(Clamped(rec, 0, 3)));
    return true;
  }
  static bool GetLabel(BilanRess& n, TVODRecord& rec) {
    MakeValueString(rec, n.bilan_.Period(K).currentName);
    return true;
  }
  static bool SetLabel(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // Keeps 19 characters. A day table's name such as "D20230914~txt" has 13, so the names of the
    // periods fit.
    Store(n, index, n.bilan_.MutablePeriod(K).currentName, ValueAsText(rec).substr(0, 19));
    return true;
  }
};

// The rows of one column's input kind.
template <int C>
struct TBilanKindRow {
  static bool Get(BilanRess& n, TVODRecord& rec) {
    MakeValueLong(rec, n.Engine().ColumnKind(C));
    return true;
  }
  static bool Set(BilanRess& n, int32_t index, const TVODRecord& rec) {
    const int32_t kind = ValueAsLong(rec);
    // An equal kind ends here before the engine is called, so writing a column's kind again leaves
    // the column alone.
    if (kind == n.Engine().ColumnKind(C)) return true;
    n.Engine().SetColumnKind(C, kind);
    n.NotifyChildChange(index);
    return true;
  }
};

// The rows of the settings common to the periods.
struct TBilanFixedRows {
  // Any index other than the first three reads the month, so only the four start rows may use this
  // function.
  static bool GetStart(BilanRess& n, int32_t index, TVODRecord& rec) {
    const TBilanStart& s = n.bilan_.Start();
    const uint8_t v = index == kBilanPropHour        ? s.hour
                      : index == kBilanPropDayOfWeek ? s.dayOfWeek
                      : index == kBilanPropDay       ? s.day
                                                     : s.month;
    MakeValueSmall(rec, int8_t(v));
    return true;
  }
  static bool SetStart(BilanRess& n, int32_t index, const TVODRecord& rec) {
    TBilanStart& s = n.bilan_.MutableStart();
    // Each setting restarts only the periods whose start depends on it: the hour all five, the
    // weekday the week, the day the month and both years, the month both years.
    switch (index) {
      case kBilanPropHour:
        // Writing the hour it already has stops at Store, so the periods' last times and tables
        // are not disturbed.
        if (Store(n, index, s.hour, uint8_t(Clamped(rec, 0, 23))))
          n.ApplyStartChange({kBilanDay, kBilanWeek, kBilanMonth, kBilanYearDay, kBilanYearMonth});
        break;
      case kBilanPropDayOfWeek:
        if (Store(n, index, s.dayOfWeek, uint8_t(Clamped(rec, 1, 7))))
          n.ApplyStartChange({kBilanWeek});
        break;
      case kBilanPropDay:
        // The limit of 28 makes the start day exist in every month, February included: 31 is
        // stored as 28.
        if (Store(n, index, s.day, uint8_t(Clamped(rec, 1, 28))))
          n.ApplyStartChange({kBilanMonth, kBilanYearDay, kBilanYearMonth});
        break;
      default:
        if (Store(n, index, s.month, uint8_t(Clamped(rec, 1, 12))))
          n.ApplyStartChange({kBilanYearDay, kBilanYearMonth});
        break;
    }
    return true;
  }
  static bool GetColour(BilanRess& n, int32_t index, TVODRecord& rec) {
    MakeValueString(rec, Colour(n, index));
    return true;
  }
  static bool SetColour(BilanRess& n, int32_t index, const TVODRecord& rec) {
    // The reference from Colour() is the engine's own member, so the store changes the setting
    // directly, cut to 255 characters.
    Store(n, index, Colour(n, index), ValueAsText(rec).substr(0, 255));
    return true;
  }
  // The one place that maps a colour index to its member, shared by getter and setter so that they
  // cannot drift apart. An index that is none of the first three falls to the maximum level's
  // colour.
  static std::string& Colour(BilanRess& n, int32_t index) {
    TBilan& b = n.bilan_;
    return index == kBilanPropTextColor      ? b.textColor
           : index == kBilanPropBackColor    ? b.backColor
           : index == kBilanPropColorLevelMin ? b.colorLevelMin
                                              : b.colorLevelMax;
  }
};

// A row's getter is not told its index, so a lambda binds it; a setter is told, so one function
// can serve all four rows directly.
#define BILAN_START_ROW(Index, Name)                                                          \
  BilanRessProps::Computed(                                                                   \
      {Index, kVSmall, kPropFlagsStored, 0},                                                  \
      [](BilanRess& n, TVODRecord& rec) { return TBilanFixedRows::GetStart(n, Index, rec); }, \
      &TBilanFixedRows::SetStart)                                                             \
      .Named(Name)
#define BILAN_COLOUR_ROW(Index, Name)                                                          \
  BilanRessProps::Computed(                                                                    \
      {Index, kVString, kPropFlagsStored, 0},                                                  \
      [](BilanRess& n, TVODRecord& rec) { return TBilanFixedRows::GetColour(n, Index, rec); }, \
      &TBilanFixedRows::SetColour)                                                             \
      .Named(Name)
#define BILAN_ENABLE_ROW(K)                                                      \
  BilanRessProps::Computed({kBilanPropEnableFirst + K, kVBool, kRefreshed, 0},   \
                           &TBilanRows<K>::GetEnable, &TBilanRows<K>::SetEnable) \
      .Named(kEnableNames[K])
// Gives two rows per period, interleaved: the table limit at offset 2K and the last time at 2K +
// 1. Period 3 takes offsets 6 and 7. The notifications for a last time count on this layout.
#define BILAN_MAX_ROWS(K)                                                               \
  BilanRessProps::Computed({kBilanPropMaxFirst + 2 * K, kVLong, kPropFlagsStored, 0},   \
                           &TBilanRows<K>::GetMax, &TBilanRows<K>::SetMax)              \
      .Named(kMaxNames[K]),                                                             \
      BilanRessProps::Computed({kBilanPropMaxFirst + 2 * K + 1, kVLong, kRefreshed, 0}, \
                               &TBilanRows<K>::GetLast, &TBilanRows<K>::SetLast)        \
          .Named(kLastNames[K])
// The folder is a child node and not a value in the engine, so it is declared by class and has no
// getter or setter here.
#define BILAN_FOLDER_ROW(K)                                                                  \
  BilanRessProps::Declared(                                                                  \
      {kBilanPropFolderFirst + K, &TNodFolderWithLibelle::StaticClass, kPropFlagsStored, 0}) \
      .Named(kFolderNames[K])
#define BILAN_EVENT_ROW(K)                                                           \
  BilanRessProps::Computed({kBilanPropEventFirst + K, kVSmall, kPropFlagsStored, 0}, \
                           &TBilanRows<K>::GetEvent, &TBilanRows<K>::SetEvent)       \
      .Named(kEventNames[K])
#define BILAN_JOIN_ROW(K)                                                           \
  BilanRessProps::Computed({kBilanPropJoinFirst + K, kVSmall, kPropFlagsStored, 0}, \
                           &TBilanRows<K>::GetJoin, &TBilanRows<K>::SetJoin)        \
      .Named(kJoinNames[K])
#define BILAN_LABEL_ROW(K)                                                      \
  BilanRessProps::Computed({kBilanPropLabelFirst + K, kVString, kRefreshed, 0}, \
                           &TBilanRows<K>::GetLabel, &TBilanRows<K>::SetLabel)  \
      .Named(kLabelNames[K])
// C is the column number from 1, so index and name both use C - 1: column 20 lies at offset 19.
#define BILAN_KIND_ROW(C)                                                              \
  BilanRessProps::Computed({kBilanPropKindFirst + C - 1, kVLong, kPropFlagsStored, 0}, \
                           &TBilanKindRow<C>::Get, &TBilanKindRow<C>::Set)             \
      .Named(kKindNames[C - 1])
// Must list as many periods as kBilanPeriodCount, since the loops in Action and Cycle address the
// rows made here by kind.
#define BILAN_FIVE(M) M(0), M(1), M(2), M(3), M(4)

// Shared by all balance nodes; the rows reach the members of the node they are given.
const TPropTable<BilanRess>& TNodRessBilan::Props() {
  static constexpr BilanRessProps::Row kRows[] = {
      BILAN_FIVE(BILAN_ENABLE_ROW),
      BILAN_START_ROW(kBilanPropHour, "Hour"),
      BILAN_START_ROW(kBilanPropDayOfWeek, "DayOfWeek"),
      BILAN_START_ROW(kBilanPropDay, "Day"),
      BILAN_START_ROW(kBilanPropMonth, "Month"),
      BILAN_FIVE(BILAN_MAX_ROWS),
      BilanRessProps::Small({kBilanPropConfig, kVSmall, kPropFlagsStored, 0}, &BilanRess::config_,
                            1, 20)
          .Named("Config"),
      BilanRessProps::Small({kBilanPropState, kVSmall, kPropFlagsStored, 0}, &BilanRess::state_, 0,
                            5)
          .Named("State"),
      BilanRessProps::Small({kBilanPropArchives, kVSmall, kPropFlagsStored, 0},
                            &BilanRess::archives_, 0, 5)
          .Named("Archives"),
      BilanRessProps::Computed(
          {kBilanPropColName, kVBool, kPropFlagsStored, 0},
          [](BilanRess& n, TVODRecord& rec) {
            MakeValueBoolean(rec, n.bilan_.colName);
            return true;
          },
          [](BilanRess& n, int32_t index, const TVODRecord& rec) {
            // Only stored and reported; unlike the enable switch, this setting asks nothing of the
            // engine.
            Store(n, index, n.bilan_.colName, ValueAsBoolean(rec));
            return true;
          })
          .Named("ColName"),
      BilanRessProps::Computed(
          {kBilanPropRowName, kVBool, kPropFlagsStored, 0},
          [](BilanRess& n, TVODRecord& rec) {
            MakeValueBoolean(rec, n.bilan_.rowName);
            return true;
          },
          [](BilanRess& n, int32_t index, const TVODRecord& rec) {
            Store(n, index, n.bilan_.rowName, ValueAsBoolean(rec));
            return true;
          })
          .Named("RowName"),
      BILAN_COLOUR_ROW(kBilanPropTextColor, "TextColor"),
      BILAN_COLOUR_ROW(kBilanPropBackColor, "BackColor"),
      BILAN_COLOUR_ROW(kBilanPropColorLevelMin, "ColorLevelMin"),
      BILAN_COLOUR_ROW(kBilanPropColorLevelMax, "ColorLevelMax"),
      BILAN_FIVE(BILAN_FOLDER_ROW),
      BILAN_FIVE(BILAN_EVENT_ROW),
      BILAN_FIVE(BILAN_JOIN_ROW),
      BILAN_FIVE(BILAN_LABEL_ROW),
      BILAN_KIND_ROW(1), BILAN_KIND_ROW(2), BILAN_KIND_ROW(3), BILAN_KIND_ROW(4),
      BILAN_KIND_ROW(5), BILAN_KIND_ROW(6), BILAN_KIND_ROW(7), BILAN_KIND_ROW(8),
      BILAN_KIND_ROW(9), BILAN_KIND_ROW(10), BILAN_KIND_ROW(11), BILAN_KIND_ROW(12),
      BILAN_KIND_ROW(13), BILAN_KIND_ROW(14), BILAN_KIND_ROW(15), BILAN_KIND_ROW(16),
      BILAN_KIND_ROW(17), BILAN_KIND_ROW(18), BILAN_KIND_ROW(19), BILAN_KIND_ROW(20),
  };
  static constexpr TPropTable<BilanRess> kTable(kRows);
  return kTable;
}

#undef BILAN_START_ROW
#undef BILAN_COLOUR_ROW
#undef BILAN_ENABLE_ROW
#undef BILAN_MAX_ROWS
#undef BILAN_FOLDER_ROW
#undef BILAN_EVENT_ROW
#undef BILAN_JOIN_ROW
#undef BILAN_LABEL_ROW
#undef BILAN_KIND_ROW
#undef BILAN_FIVE

// The engine calls back into this node for folders, tables and pins, so the store is set before
// any property or cycle can reach it.
TNodRessBilan::TNodRessBilan() { bilan_.SetStore(this); }

void TNodRessBilan::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessBilan, kIconBilan, kBilanTextReport);
}

TNodName TNodRessBilan::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

// Options are set before the base class acts, so that it already works with them, and the rows are
// declared after it, on creation only.
void TNodRessBilan::Action(int action) {
  // Added again on every action, so these bits come back even if the options were replaced in
  // between.
  uint16_t options = uint16_t(Options() | kOptionsAlways);
  if (action == kActCreate) {
    options = uint16_t(options | kRessOptGroupCommands);
    SetExtraTabTexts(kBilanTextArchives, 0);
  }
  SetOptions(options);
  TNodRess::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    // The folders exist only after Declare above has run, so their captions cannot be set earlier.
    // A folder that is missing is passed over.
    if (TNodFolderWithLibelle* folder = ArchiveFolder(k))
      folder->SetCaptionTextId(int32_t(BilanFolderTextId(k)));
  }
}

bool TNodRessBilan::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessBilan::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// A node without a root counts as not loading. While a tree loads, its settings arrive one by one,
// and applying one of them would work with a half-read set.
bool TNodRessBilan::Applies() const {
  return Running() && (Root() == nullptr || !Root()->Loading());
}

void TNodRessBilan::ApplyStartChange(std::initializer_list<int> kinds) {
  if (!Applies()) return;
  // Read once before the loop, so all kinds of one change are worked out for the same moment.
  bilan_.SetLocalNow(LocalNow());
  for (int k : kinds) {
    // True marks a changed start setting, unlike the false that SetEnable passes for a switched
    // period.
    bilan_.ApplyPeriodSettings(k, true);
    // Reported without a comparison, as the call above may have moved both the last time and the
    // current table name.
    NotifyChildChange(kBilanPropMaxFirst + 2 * k + 1);
    NotifyChildChange(kBilanPropLabelFirst + k);
  }
}

void TNodRessBilan::Cycle() {
  bilan_.SetCaption(GetCaption());
  // Looked up in each cycle because the journal can come or go. With nullptr the engine has no
  // target for its closing events.
  bilan_.SetJournal(TNodJrnl::Instance() != nullptr ? this : nullptr);
  // Uptime runs on when the wall clock is changed, while the local time decides which period is
  // due; the engine gets both.
  bilan_.Cycle(UptimeSecs(), LocalNow());
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    const TBilanPeriod& p = bilan_.Period(k);
    // The copy holds what was last reported, so a change is announced once and not in every cycle.
    // It also catches a last time that moved outside the engine's cycle.
    if (p.lastTime != shown_last_[k]) {
      shown_last_[k] = p.lastTime;
      NotifyChildChange(kBilanPropMaxFirst + 2 * k + 1);
    }
    if (p.currentName != shown_name_[k]) {
      shown_name_[k] = p.currentName;
      NotifyChildChange(kBilanPropLabelFirst + k);
    }
  }
}

std::string TNodRessBilan::ValueText() {
  // State 0 selects no period and gives an empty text; 1..5 stand for the kinds 0..4, so state 3
  // shows the month's caption.
  if (state_ < 1 || state_ > kBilanPeriodCount) return {};
  return bilan_.LastCaption(state_ - 1);
}

void TNodRessBilan::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureBilan;
  rec.KindTextId = kTextDataStorage;
  rec.Height = kIconHeight;
}

void TNodRessBilan::DefaultPageSize(int& width, int& height) {
  // The base fills in both sizes first; only the width is then replaced, so the height stays the
  // base's.
  TNodRess::DefaultPageSize(width, height);
  width = kPageWidth;
}

const TNodClass* TNodRessBilan::SpriteClass() const { return &TNodSpriteBilan::StaticClass(); }

void TNodRessBilan::UpdateSprite(THTMLBuffer& page) {
  // Without a sprite of this class there is nothing to draw on, and the page is left as it is.
  if (auto* sprite = NodCast<TNodSpriteBilan>(SpriteChild())) sprite->Refresh(page, *this);
}

// ---- the archives as nodes ----------------------------------------------------

TNodFolderWithLibelle* TNodRessBilan::ArchiveFolder(int kind) const {
  // A kind outside 0..4 would address a property that is not a folder. The callers get the same
  // nullptr for a bad kind and for a folder that does not exist.
  if (kind < 0 || kind >= kBilanPeriodCount) return nullptr;
  return NodCast<TNodFolderWithLibelle>(PropertyNode(kBilanPropFolderFirst + kind));
}

TNodBilan* TNodRessBilan::LastTableNode(int kind) const {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  if (folder == nullptr) return nullptr;
  TNod* cursor = nullptr;
  // Holds the last node found, since the cursor is not relied on after the call that ends the
  // walk. It stays nullptr for an empty folder.
  TNod* last = nullptr;
  while (folder->NextChildOfClass(cursor, BilanTableClass(kind))) last = cursor;
  return NodCast<TNodBilan>(last);
}

TNodPropIOInBilanTrack* TNodRessBilan::ColumnPin(int column) const {
  // Columns run from 1 to 20, with column 20 at offset 19; column 0 would reach the property
  // before the first pin.
  if (column < 1 || column > kBilanColumns) return nullptr;
  return NodCast<TNodPropIOInBilanTrack>(PropertyNode(kBilanPropPinFirst + column - 1));
}

bool TNodRessBilan::ArchiveExists(int kind) const { return ArchiveFolder(kind) != nullptr; }

bool TNodRessBilan::DeclareArchive(int kind) {
  // An existing folder is kept with its tables, so the call can be repeated; only the caption is
  // set again.
  if (ArchiveFolder(kind) == nullptr)
    DeclareProperty(kBilanPropFolderFirst + kind, TNodFolderWithLibelle::StaticClass(),
                    kPropFlagsStored, 0);
  // Looked up anew because the declaration may have failed. The false result then tells the engine
  // that the period has no place for its tables.
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  if (folder == nullptr) return false;
  folder->SetCaptionTextId(int32_t(BilanFolderTextId(kind)));
  return true;
}

void TNodRessBilan::DropArchive(int kind) {
  // A folder that is already gone makes this a no-op, so a period can be switched off twice.
  if (TNodFolderWithLibelle* folder = ArchiveFolder(kind)) DeleteChild(folder);
}

TBilanTable* TNodRessBilan::FindTable(int kind, std::string_view name) {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  if (folder == nullptr || name.empty()) return nullptr;
  auto* node = NodCast<TNodBilan>(folder->ChildByNameOfClass(name, BilanTableClass(kind)));
  if (node == nullptr) return nullptr;
  // The node's name is the one that counts: the table's copy is renewed on each access, so it
  // follows the node.
  node->Table().SetName(node->GetName().Str());
  // Points into the node, which keeps ownership: the pointer ends with RemoveTable,
  // RemoveOldestTable or DropArchive on that table.
  return &node->Table();
}

const TBilanTable* TNodRessBilan::LastTable(int kind) const {
  TNodBilan* node = LastTableNode(kind);
  if (node == nullptr) return nullptr;
  // The call is const for the store, yet it renews the name inside the table, which belongs to the
  // child node.
  node->Table().SetName(node->GetName().Str());
  return &node->Table();
}

TBilanTable* TNodRessBilan::AddTable(int kind, std::string_view name) {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  if (folder == nullptr) return nullptr;
  auto* node = NodCast<TNodBilan>(folder->AddChild(BilanTableClass(kind), name, Running()));
  if (node == nullptr) return nullptr;
  // Taken from the node and not from the argument, so the table carries the name the tree really
  // gave it.
  node->Table().SetName(node->GetName().Str());
  return &node->Table();
}

// Counted by walking the folder on every call, so no counter can get out of step with the nodes. A
// missing folder counts as 0.
int TNodRessBilan::TableCount(int kind) const {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  int n = 0;
  TNod* cursor = nullptr;
  while (folder != nullptr && folder->NextChildOfClass(cursor, BilanTableClass(kind))) ++n;
  return n;
}

// Takes the first table in child order as the oldest, just as LastTableNode takes the final one as
// the newest. Both rely on new tables being added at the end of the folder. An empty folder is
// left alone.
void TNodRessBilan::RemoveOldestTable(int kind) {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  TNod* cursor = nullptr;
  if (folder != nullptr && folder->NextChildOfClass(cursor, BilanTableClass(kind)))
    folder->DeleteChild(cursor);
}

void TNodRessBilan::RemoveTable(int kind, std::string_view name) {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  if (folder == nullptr) return;
  // The class is checked along with the name, so another kind of child with the same name is not
  // deleted.
  if (TNod* node = folder->ChildByNameOfClass(name, BilanTableClass(kind)))
    folder->DeleteChild(node);
}

TBilanInput* TNodRessBilan::Input(int column) {
  TNodPropIOInBilanTrack* pin = ColumnPin(column);
  // Goes through the pin's Input(), so the engine gets the present value and decimals. The pointer
  // is valid only until ReplaceInput removes the pin.
  return pin != nullptr ? &pin->Input() : nullptr;
}

// Also refreshes the input: ColumnPin returns a changeable pin even from a const node, so both
// overloads give the same fresh value.
const TBilanInput* TNodRessBilan::Input(int column) const {
  TNodPropIOInBilanTrack* pin = ColumnPin(column);
  return pin != nullptr ? &pin->Input() : nullptr;
}

void TNodRessBilan::ReplaceInput(int column, int32_t kind) {
  if (column < 1 || column > kBilanColumns) return;
  const int32_t index = kBilanPropPinFirst + column - 1;
  // The old pin has to go first, as the new one takes the same index. The test against this keeps
  // the node from deleting itself when the index leads back to it.
  if (TNod* pin = PropertyNode(index); pin != nullptr && pin != this) DeleteChild(pin);
  const TNodClass* cls = BilanPinClass(kind);
  // A kind without a pin class leaves the column empty, the old pin being gone already.
  if (cls == nullptr) return;
  // Column 12 gets the pin "TR12"; the column number is also handed over by itself.
  NodDeclarePinNamed(this, index, *cls, "TR" + BilanColumnNumber(column), true, true,
                     int16_t(column));
}

void TNodRessBilan::RowWritten(int kind, TBilanTable& table) {
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  TNod* cursor = nullptr;
  // Walks from the end, so a row written into the newest table is found at the first step.
  while (folder != nullptr && folder->PrevChildOfClass(cursor, BilanTableClass(kind))) {
    auto* node = NodCast<TNodBilan>(cursor);
    // Compared by address and not by name, so the node that is notified is the very owner of the
    // table written.
    if (node == nullptr || &node->Table() != &table) continue;
    // A new row changes both the row count and the data, so both are reported, on the table's node
    // and not on this one.
    node->NotifyChildChange(kBilanPropRows);
    node->NotifyChildChange(kBilanPropData);
    return;
  }
}

// ---- closing events -------------------------------------------------------------

bool TNodRessBilan::WriteEvent(std::string_view text, bool diffusion) {
  JrnlEvent event;
  // Cleared before the attempt, so that after a failed entry AttachFile finds 0 and does not add
  // its file to an earlier event.
  last_event_id_ = 0;
  if (!NewJournalEntry(kJrnlPulse, text, diffusion, &event)) return false;
  last_event_id_ = event.EventID;
  return true;
}

void TNodRessBilan::AttachFile(std::string_view name, std::string_view bytes) {
  TNodJrnl* journal = TNodJrnl::Instance();
  // WriteEvent must have succeeded first: an id of 0 means there is no event to attach to, and the
  // file is dropped silently.
  if (journal == nullptr || last_event_id_ == 0) return;
  TBuffer content;
  content.AppendStr(bytes);
  journal->AttachFile(last_event_id_, name, content);
}
