/*
 * Describes the journal library to the station: its name, the subsystems it needs and its class
 * registration.
 */
#include "tree/journal/tree_journal_subsystem.h"

#include "tree/journal/jrnl_node.h"

namespace {

constexpr std::string_view kNeeds[] = {"tree_core", "tree_values"};

void Register() {
  RegisterTreeJournalClasses();
}

}  // namespace

constinit const TSubsystem kTreeJournalSubsystem{"tree_journal", kNeeds, &Register};
