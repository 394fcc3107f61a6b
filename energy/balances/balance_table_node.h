// The table nodes of a balance's archives (class ids 73..77): one node per
// day, week, month or year, holding its start ("Date"), its last row
// ("Rows") and its rows ("Data", exactly the period's size). Their own
// value is never saved: the rows travel through "Data".
#pragma once

#include <cstdint>
#include <memory>

#include "energy/balances/balance_table.h"
#include "kernel/lib/buffer.h"
#include "tree/core/prop_table.h"
#include "web/gui/web_folder.h"

enum : int32_t {
  kBilanPropDate = 1,
  kBilanPropRows = 2,
  kBilanPropData = 3,
};

class TNodBilan : public TNodForWEB {
  BRIXY_NOD_CLASS(TNodBilan)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Argument 1: the table's own page, with its TXT and CSV exports
  // (balance_table_page.cpp); the plain node page otherwise.
  void HtmlPage(THTMLBuffer& page) override;

  TBilanTable& Table() { return *table_; }
  const TBilanTable& Table() const { return *table_; }
  int Kind() const { return table_->Kind(); }

 protected:
  explicit TNodBilan(int kind = kBilanDay);

 private:
  static const TPropTable<TNodBilan>& Props();
  std::unique_ptr<TBilanTable> table_;
  TBuffer blob_;  // the copy of the rows handed out by "Data"
};

#define BRIXY_BILAN_TABLE_CLASS(Name, KindValue)      \
  class Name : public TNodBilan {                      \
    BRIXY_NOD_CLASS(Name)                              \
                                                       \
   public:                                             \
    static void Describe(TNodDescriptor& d);           \
                                                       \
   protected:                                          \
    Name() : TNodBilan(KindValue) {}                   \
  };

BRIXY_BILAN_TABLE_CLASS(TNodBilanDay, kBilanDay)
BRIXY_BILAN_TABLE_CLASS(TNodBilanWeek, kBilanWeek)
BRIXY_BILAN_TABLE_CLASS(TNodBilanMonth, kBilanMonth)
BRIXY_BILAN_TABLE_CLASS(TNodBilanYearDay, kBilanYearDay)
BRIXY_BILAN_TABLE_CLASS(TNodBilanYearMonth, kBilanYearMonth)

#undef BRIXY_BILAN_TABLE_CLASS

// The table class of a period kind.
const TNodClass& BilanTableClass(int kind);

// A sliced structure save takes the tables' "Data" from their frozen rows
// (tree/core/structure_save.h): a year of archives is not copied in one pass.
void RegisterBilanFrozenRows();
