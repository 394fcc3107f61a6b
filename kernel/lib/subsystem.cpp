/*
 * Checks the table row by row and returns the first fault found, so an earlier row's fault hides
 * later ones.
 */
#include "kernel/lib/subsystem.h"

std::string CheckSubsystemOrder(std::span<const TSubsystem* const> table) {
  for (size_t i = 0; i < table.size(); ++i) {
    const TSubsystem& row = *table[i];
    for (size_t j = 0; j < i; ++j) {
      if (table[j]->Name == row.Name) return std::string(row.Name) + " appears twice";
    }
    for (std::string_view need : row.Needs) {
      // Both flags start anew for each need. The row itself counts as after, since j < i is false,
      // so a row needing itself is refused.
      bool before = false;
      bool after = false;
      for (size_t j = 0; j < table.size(); ++j) {
        if (table[j]->Name != need) continue;
        (j < i ? before : after) = true;
      }
      if (before) continue;
      if (after) {
        return std::string(row.Name) + " needs " + std::string(need) + ", which comes after it";
      }
      return std::string(row.Name) + " needs " + std::string(need) + ", which is not in the table";
    }
  }
  return {};
}
