// The station's own files as formulas name them, the formulas' virtual
// present directory, and the settings that let formulas start host
// programs or move that directory.
//
// A formula's file name stays inside the station's directories: relative
// names only (no absolute path, no drive, no ".." part), taken in the
// virtual present directory, which is itself a relative directory below
// the host's parameter directory (empty: the parameter directory). The
// process's own present directory never changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file name for the host layer (relative to its parameter directory);
// false for an empty or refused name.
bool StationFileName(std::string_view name, std::string& out);
// The same check for a directory ("" allowed: the parameter directory).
bool StationDirName(std::string_view name, std::string& out);

// The virtual present directory, relative, "/"-ended when not empty.
const std::string& FormulaDirectory();
void SetFormulaDirectory(std::string_view dir);

// Settings of the configuration store's section "SYSTEM" (which only
// administrators edit):
//   FORMULA_HOST_EXECUTE  1 lets WinExecute start a program of the list
//   FORMULA_HOST_PROGRAMS the programs it may start: absolute paths, "|"-separated
//   FORMULA_DIRECTORY_SET 1 lets DirectorySet move the virtual directory
// Both actions are refused besides while a page is built for a user below
// level 4.
inline constexpr std::string_view kSettingsSection = "SYSTEM";
inline constexpr std::string_view kSettingHostExecute = "FORMULA_HOST_EXECUTE";
inline constexpr std::string_view kSettingHostPrograms = "FORMULA_HOST_PROGRAMS";
inline constexpr std::string_view kSettingDirectorySet = "FORMULA_DIRECTORY_SET";
