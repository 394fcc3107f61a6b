// TSubsystem: how one library of the station plugs into the assembly.
//
// Every library that brings node classes, pages or services gives one
// descriptor, and station/ keeps the one ordered table of them
// (station/subsystems.cpp). Adding a subsystem is adding its row there; no
// free registration call is written in the assembly.
//
// The contract:
// - Name. Unique, lower-case, the library's name ("tree_core", "web_pages").
// - Needs. The names of the subsystems that must come before this one in the
//   table: those whose classes, pages or services this one uses while it
//   registers or starts. The table is checked before anything runs: a need
//   missing from the table or placed after its user refuses the start-up
//   (CheckSubsystemOrder says which).
// - Register. Called once per process, in table order, before the first
//   tree is built: makes the library's classes known to the class-id
//   factory and the standard-class registry, and registers the services it
//   gives to lower layers (their typed interfaces). Calling it again must
//   change nothing.
// - RegisterPages. Called once per process right after every Register, in
//   table order: the pages, page parts and menu entries the library gives to
//   the web. Separate from Register so that the page registry, which is
//   filled in class-lookup order, sees every class first.
// - Start. Called with the running tree's root after it was built and
//   loaded, in table order.
// - Stop. Called before that tree is freed, in reverse table order: undoes
//   what Start did.
// Every operation may be nil: nothing to do at that step.
//
// Main thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>

class TNodRoot;

struct TSubsystem {
  std::string_view Name;
  std::span<const std::string_view> Needs;
  void (*Register)() = nullptr;
  void (*RegisterPages)() = nullptr;
  void (*Start)(TNodRoot* root) = nullptr;
  void (*Stop)() = nullptr;
};

// Empty when every need of every row names an earlier row of the table;
// otherwise the first fault, as a sentence ("web_pages needs web_server,
// which comes after it").
std::string CheckSubsystemOrder(std::span<const TSubsystem* const> table);
