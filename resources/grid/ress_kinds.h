// The kinds of resource the add panel offers: every persistent class id
// 1..1024 whose class is a resource class, not fixed, and none of the
// folder's own children or site classes (78, 359, 455, 544). At most 150,
// sorted by category text then label text in the locale's order without
// case. Built at first use, kept until the program ends (or
// ResetRessKindTable, when classes were registered since).
//
// A kind's category is the kind text of its icon record. The record is an
// operation of a resource, not of its class, so each resource layer tells
// the category of its classes here (RegisterRessKindCategory); a class
// takes the category of its nearest registered ancestor, none (0) when
// there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TNodClass;
class THTMLTree;

inline constexpr size_t kRessKindMax = 150;

struct TRessKind {
  int32_t ClassId = 0;
  uint32_t Icon = 0;
  uint32_t LabelId = 0;
  uint32_t CategoryId = 0;
};

void RegisterRessKindCategory(const TNodClass& cls, uint32_t text_id);
uint32_t RessKindCategory(const TNodClass& cls);

const std::vector<TRessKind>& RessKindTable();
void ResetRessKindTable();

// One root item per category with an item per kind (key: the class id in
// decimal), then the root item "Resource folder" (key "651").
void FillRessKindTree(THTMLTree& tree);
