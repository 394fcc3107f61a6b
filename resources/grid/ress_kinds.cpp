/*
 * Collects the resource classes a user may add, sorts them once and writes them as a tree grouped
 * by category. Registration fills a process-wide list of class and category pairs, and the first
 * request for the table scans the class ids and looks up each category there. A category
 * registered after that first request shows only once the table has been reset. Filling the tree
 * depends on the sort, because it opens a new category item each time the category id changes.
 */
#include "resources/grid/ress_kinds.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "resources/ress_site_only.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_tree.h"

namespace {

constexpr int32_t kKindClassIdsLast = 1024;
// The folder's own children and the site classes, never offered.
constexpr int32_t kLeftOut[] = {78, 359, 455, 544};

// A function-local static is built on the first call, so a layer may register from a static
// initialiser whatever order those run in.
std::vector<std::pair<const TNodClass*, uint32_t>>& Categories() {
  static std::vector<std::pair<const TNodClass*, uint32_t>> categories;
  return categories;
}

std::unique_ptr<std::vector<TRessKind>>& Table() {
  static std::unique_ptr<std::vector<TRessKind>> table;
  return table;
}

std::string Text(uint32_t id) { return id != 0 ? std::string(GetLangText(id)) : std::string(); }

std::vector<TRessKind> BuildTable() {
  std::vector<TRessKind> kinds;
  std::vector<const TNodClass*> seen;
  // The cap ends the scan itself: once 150 kinds are in, higher ids are left out before any
  // sorting.
  for (int32_t id = 1; id <= kKindClassIdsLast && kinds.size() < kRessKindMax; ++id) {
    if (std::find(std::begin(kLeftOut), std::end(kLeftOut), id) != std::end(kLeftOut)) continue;
    const TNodClass& cls = NodClassByID(id);
    if (!cls.InheritsFrom(TNodRess::StaticClass()) || NodClassIsFixed(cls)) continue;
    // A site's address range is added by the site's own button, under it.
    if (RessClassIsSiteOnly(cls)) continue;
    // A class registered under two ids is one kind.
    if (std::find(seen.begin(), seen.end(), &cls) != seen.end()) continue;
    seen.push_back(&cls);
    kinds.push_back({id, cls.Descriptor().Icon, cls.Descriptor().Label, RessKindCategory(cls)});
  }
  // The sort is stable, so kinds whose category and label texts both compare equal stay in
  // ascending id order.
  std::stable_sort(kinds.begin(), kinds.end(), [](const TRessKind& a, const TRessKind& b) {
    // Compare codes: kCompareSmaller when the first text comes first.
    const int c = CompareTextLocale(Text(a.CategoryId), Text(b.CategoryId));
    if (c != kCompareEqual) return c == kCompareSmaller;
    return CompareTextLocale(Text(a.LabelId), Text(b.LabelId)) == kCompareSmaller;
  });
  return kinds;
}

}  // namespace

void RegisterRessKindCategory(const TNodClass& cls, uint32_t text_id) {
  // Registering a class again replaces its text, which keeps one entry per class.
  for (auto& entry : Categories())
    if (entry.first == &cls) {
      entry.second = text_id;
      return;
    }
  Categories().emplace_back(&cls, text_id);
}

uint32_t RessKindCategory(const TNodClass& cls) {
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent())
    for (const auto& entry : Categories())
      if (entry.first == c) return entry.second;
  return 0;
}

// The reference is valid until ResetRessKindTable destroys the vector, so it must not be held
// across a reset.
const std::vector<TRessKind>& RessKindTable() {
  if (!Table()) Table() = std::make_unique<std::vector<TRessKind>>(BuildTable());
  return *Table();
}

void ResetRessKindTable() { Table().reset(); }

void FillRessKindTree(THTMLTree& tree) {
  TTreeItem* category = nullptr;
  uint32_t current = 0;
  for (const TRessKind& kind : RessKindTable()) {
    // The null test matters because 0 is both the start value and the id of kinds without a
    // category. Without it, a first kind with category 0 would open no category item and would
    // land at the root.
    if (category == nullptr || kind.CategoryId != current) {
      current = kind.CategoryId;
      // Kinds without a category stand under the resources' own word.
      const uint32_t caption = current != 0 ? current : kTextRessResources;
      category = tree.AddItem(nullptr, Text(caption), {}, kRessPicCategory, false, false, {}, 0);
    }
    // A class without a label shows its name rather than an empty item.
    std::string caption = Text(kind.LabelId);
    if (caption.empty()) caption = std::string(NodClassByID(kind.ClassId).Name());
    tree.AddItem(category, caption, {}, kind.Icon, false, false, IntToText(kind.ClassId), 0);
  }
  tree.AddItem(nullptr, Text(kTextRessFolder), {}, kRessPicFolder, false, false,
               IntToText(kClassIdRessFolder), 0);
}
