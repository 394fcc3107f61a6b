/*
 * Draws the current tables of a balance as picture and caption cells in one row, with one stored
 * boolean per period kind choosing which of them appear. Property reads and writes go to the
 * class's own table first and fall back to TNodSprite for indexes that table does not serve. The
 * settings page looks up the balance among the sprite's ancestors, while drawing gets it from the
 * caller. A period is drawn when its switch is set, the balance has it enabled and a table node
 * exists.
 */
#include "energy/balances/balance_sprite.h"

#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/balance_texts.h"
#include "kernel/lib/dictionary.h"
#include "tree/users/user_levels.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteBilan, TNodSprite)

namespace {

constexpr uint32_t kPictures[kBilanPeriodCount] = {2610322, 2610495, 2610670, 2610846, 2611021};
constexpr uint32_t kTextDisplayCurrent = 305656;
// Links to the tables are for users from this level.
constexpr uint8_t kLinkLevel = 2;

using BilanSprite = TNodSpriteBilan;
using BilanSpriteProps = TProps<BilanSprite>;
using namespace virtual_prop_classes;

}  // namespace

// K is fixed at compile time, so each property row can hold plain function pointers and still
// reach its own element of shown_.
template <int K>
struct TSpriteBilanRow {
  static bool Get(BilanSprite& n, TVODRecord& rec) {
    MakeValueBoolean(rec, n.shown_[K]);
    return true;
  }
  static bool Set(BilanSprite& n, int32_t index, const TVODRecord& rec) {
    const bool v = ValueAsBoolean(rec);
    // Only a real change notifies the tree; writing the value already held still returns true, as
    // handled.
    if (v != n.shown_[K]) {
      n.shown_[K] = v;
      n.NotifyChildChange(index);
    }
    return true;
  }
};

// The property index and the shown_ element both follow from K: K = 3 gives property 2 + 3 = 5 and
// shown_[3]. Changing kSprBilanFirst or the order of the kinds therefore changes what a stored
// index means.
#define SPRITE_BILAN_ROW(K, Name)                                                \
  BilanSpriteProps::Computed({kSprBilanFirst + K, kVBool, kPropFlagsStored, 0},  \
                             &TSpriteBilanRow<K>::Get, &TSpriteBilanRow<K>::Set) \
      .Named(Name)

const TPropTable<BilanSprite>& TNodSpriteBilan::Props() {
  static constexpr BilanSpriteProps::Row kRows[] = {
      SPRITE_BILAN_ROW(0, "BilanDay"),   SPRITE_BILAN_ROW(1, "BilanWeek"),
      SPRITE_BILAN_ROW(2, "BilanMonth"), SPRITE_BILAN_ROW(3, "BilanYearD"),
      SPRITE_BILAN_ROW(4, "BilanYearM"),
  };
  static constexpr TPropTable<BilanSprite> kTable(kRows);
  return kTable;
}

#undef SPRITE_BILAN_ROW

void TNodSpriteBilan::Action(int action) {
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteBilan::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

bool TNodSpriteBilan::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table. A served false is returned as it is,
  // without asking the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteBilan::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

namespace {

TNodRessBilan* BalanceAbove(const TNod& node) {
  // The search starts at the parent, and the nearest balance wins.
  for (TNod* n = node.Parent(); n != nullptr; n = n->Parent())
    if (auto* b = NodCast<TNodRessBilan>(n)) return b;
  return nullptr;
}

}  // namespace

void TNodSpriteBilan::HtmlSettings(THTMLBuffer& page) {
  TNodRessBilan* balance = BalanceAbove(*this);
  // The highest enabled period has to be known before the loop below, because its field is written
  // with k == last. With periods 0 and 2 enabled, last is 2 and period 1 is skipped. Without a
  // balance it stays -1.
  int last = -1;
  for (int k = 0; k < kBilanPeriodCount; ++k)
    if (balance != nullptr && balance->Engine().Period(k).enabled) last = k;
  page.BeginFieldsRowId(kTextDisplayCurrent, 0);
  if (last < 0) {
    page.EndFieldsRow();
    return;
  }
  // Reaching this loop means last was set, so balance is not null here.
  for (int k = 0; k <= last; ++k) {
    if (!balance->Engine().Period(k).enabled) continue;
    page.WritePropFieldId(kBilanTextPeriodNames[k], kSprBilanFirst + k, page.CanEdit, k == last);
  }
}

void TNodSpriteBilan::Refresh(THTMLBuffer& page, TNodRessBilan& balance) {
  BeginRow(page);
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    // A disabled period draws nothing but leaves its switch as it was, so the choice applies again
    // once the period is enabled.
    if (!shown_[k] || !balance.Engine().Period(k).enabled) continue;
    TNodBilan* table = balance.LastTableNode(k);
    if (table == nullptr) continue;
    const int32_t start = table->Table().Start();
    const std::string caption = BilanPeriodCaption(k, start);
    const std::string text = BilanPeriodText(k, start);
    if (page.UserLevel >= kLinkLevel)
      ImagePopupLabelCells(page, kPictures[k], page.NodURL(table, 1, {}), caption, text);
    else
      ImageHintLabelCells(page, kPictures[k], caption, text);
  }
  EndRow(page);
}
