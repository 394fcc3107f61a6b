// The faults found while the station's stored files were loaded: a damaged
// flash image or structure file, the copy loaded in its place, the name the
// damaged file was kept under, or a start with nothing stored. A damaged
// file never turns silently into a blank station: whoever finds one notes
// it here, and the station tells every note where an operator looks
// (standard error and the journal once the tree is built, the System page
// and the console's INFO for as long as the process runs).
//
// A normal first start (nothing stored yet) is no fault and is not noted.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A fault's words in any language: a dictionary text whose "%s" marks take
// the words of Args in turn; with Id 0, Literal itself (a path, a number, a
// host error's text) or, when Args are given, their words joined by Literal.
struct TFaultWords {
  uint32_t Id = 0;
  std::string Literal;
  std::vector<TFaultWords> Args;

  std::string In(uint8_t lang) const;
};
TFaultWords FaultText(uint32_t id, std::vector<TFaultWords> args = {});
TFaultWords FaultLiteral(std::string text);
// The words of each part joined by "; ".
TFaultWords FaultSentences(std::vector<TFaultWords> parts);

struct TLoadFault {
  int32_t UtcSecs = 0;  // kernel seconds, UTC
  // In English: standard error, the journal and the console's INFO.
  std::string Text;
  // For the pages, in the reader's language.
  TFaultWords Words;
};

// The caption of the faults' box on the System page.
inline constexpr uint32_t kTextLoadFaultsCaption = 176001;

// Notes at most this many (the oldest go first).
inline constexpr size_t kLoadFaultsKept = 32;

void NoteLoadFault(std::string_view text);
void NoteLoadFault(TFaultWords words);
// Every note kept, oldest first.
const std::vector<TLoadFault>& LoadFaults();
// The notes made since the last call, each given once (for the reports
// made when a tree is built).
std::vector<TLoadFault> TakeNewLoadFaults();
// How many notes were made since the process started.
uint32_t LoadFaultCount();
// Forgets every note (tests).
void ClearLoadFaults();
