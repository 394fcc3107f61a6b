/*
 * Runs the real station table through the order check, looks up each expected library by name and
 * then registers the whole table twice, where an empty string means success.
 */
#include "station/subsystems.h"

#include <gtest/gtest.h>

#include <set>
#include <string>


namespace {

TEST(StationSubsystems, TheTableIsInOrderWithOneRowPerLibraryAndTheStationLast) {
  EXPECT_EQ(CheckSubsystemOrder(StationSubsystems()), "");
  std::set<std::string_view> names;
  for (const TSubsystem* row : StationSubsystems()) names.insert(row->Name);
  // The list is kept by hand: a new subsystem is looked up here only once its name is added. The
  // streamed name tells which library failed.
  for (std::string_view library :
       {"tree_core", "tree_values", "tree_users", "tree_journal", "tree_system", "tree_groups",
        "kernel_flash", "kernel_console", "links_core", "web_toolkit", "web_server", "web_gui",
        "web_controls", "web_pages", "resources_core", "resources_points",
        "resources_small_screen", "station"}) {
    EXPECT_EQ(names.count(library), 1u) << library;
  }
  EXPECT_EQ(StationSubsystems().back()->Name, "station");
  // Registering again (every test fixture does) is accepted.
  EXPECT_EQ(RegisterStationClasses(), "");
  EXPECT_EQ(RegisterStationClasses(), "");
}

}  // namespace
