// The table of the 247 built-in functions of the formula language.
//
// The order of the table is persistent: a compiled call carries the index of
// its function (1..247), so an entry never moves. Each family of functions
// lives in its own file and puts its implementations into the table's slots
// (RegisterEvalFunctions) from its registrar, which RegisterAllEvalFunctions
// calls. A slot without an implementation answers the function's default
// result (false, 0, -1, "" or the error record), as the function does when it
// cannot act.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernel/lib/text_ids.h"
#include "logic/formula/eval_call.h"

inline constexpr int kEvalFunctionCount = 247;

// Function contexts.
enum : uint8_t {
  kFnCtxScript = 1,   // script action (changes something)
  kFnCtxPure = 2,     // only computes or reads
  kFnCtxSession = 3,  // display scripts, the web session of the page being built
  kFnCtxChannel = 4,  // task scripts that drive a link
};

// Family captions (dictionary text ids).
enum : uint32_t {
  kFamOnEvent = 207620,  // "Sur événement" / "OnEvent"
  kFamConversion = kTextFamConversion,
  kFamDigital = kTextFamDigital,
  kFamAnalogic = kTextFamAnalogic,
  kFamString = kTextFamString,
  kFamBlob = kTextFamBlob,
  kFamTable = kTextFamTable,
  kFamWeb = kTextNameWeb,
  kFamTrigonometry = kTextFamTrigonometry,
  kFamLogarithmic = kTextFamLogarithmic,
  kFamDate = kTextDate,
  kFamObject = 207670,  // "Objet" / "Object"
  kFamSet = kTextFamSet,
  kFamRessource = kTextFamRessource,
  kFamEvent = kTextEvent,
  kFamVod = kTextFamVod,
  kFamFile = kTextFile,  // "Fichier" / "File"
  kFamFlashDisk = kTextFamFlashDisk,
  kFamHistorical = kTextFamHistorical,
  kFamSession = kTextFamSession,
  kFamCommunication = kTextFamCommunication,
  kFamOthers = kTextFamOthers,
};

// Context sets: bit n allows the functions of context n.
constexpr uint8_t EvalContextBit(uint8_t context) { return uint8_t(1u << context); }
inline constexpr uint8_t kCtxSetFormula = 0x06;    // {1, 2}: formula properties, tasks, routines
inline constexpr uint8_t kCtxSetCell = 0x04;       // {2}: cell formulas of array variables
inline constexpr uint8_t kCtxSetDisplay = 0x0E;    // {1, 2, 3}: display scripts
inline constexpr uint8_t kCtxSetChannel = 0x10;    // {4}: added for a task that drives a link

// The result of a function whose slot is empty, or that is skipped in a
// trial evaluation.
enum : uint8_t {
  kFnDefaultError = 0,  // the error record code 1
  kFnDefaultFalse = 1,
  kFnDefaultZero = 2,
  kFnDefaultMinusOne = 3,
  kFnDefaultText = 4,   // ""
};

struct TEvalFunction {
  uint8_t Index;     // 1..247, its place in the table
  std::string_view Name;       // at most 23 characters, matched without case
  int8_t ArgCount;   // arguments of the signature, -1 for any number (informative)
  uint8_t Context;   // kFnCtx...
  uint32_t Family;   // dictionary text id of the family caption
  std::string_view Signature;  // shown after the name in parentheses
  uint8_t Default;   // kFnDefault...
  // It changes something outside the formula (the tree, files, links, the
  // session, the clock): a trial evaluation does not run it. Every function
  // outside context 2, and SetMonthPA.
  bool Acts;
};

// Entry 1..247; nil outside.
const TEvalFunction* EvalFunction(int index);
std::span<const TEvalFunction> EvalFunctionTable();

// The index of the first entry allowed by the context set whose name equals
// name (ASCII letters without case); 0 when none.
uint8_t EvalFindFunction(std::string_view name, uint8_t context_set);

// Runs function `index` (called by the evaluation). The result starts as the
// error record code 1; without an owner node that is returned at once. In a
// trial evaluation only pure functions run; the others give their default.
// The arguments: `count` records from `lowest` up, the first on top (see
// TEvalCall).
void EvalCallFunction(uint8_t index, const TEvalArg* lowest, int32_t count, TEvalArg& out,
                      const TEvalContext& context, TNod* owner);

// Writes the function's default result (kFnDefault...) into out.
void EvalDefaultResult(const TEvalFunction& fn, TEvalArg& out);

// ---- Implementations ------------------------------------------------------

struct TEvalFnImpl {
  uint8_t Index;
  TEvalFn Fn;
};
// The implementation of a function of one number that F computes.
template <double (*F)(double)>
void FnUnary(TEvalCall& c) {
  if (c.NextArg()) c.Out.SetNumber(F(ValFloat(c.Arg())));
}
// Puts the implementations into their slots (a later one replaces).
void RegisterEvalFunctions(std::span<const TEvalFnImpl> impls);
// The implementation in a slot; nil when empty.
TEvalFn EvalFunctionImpl(int index);

// The registrars of the families, one per file; RegisterAllEvalFunctions
// calls them all, once (the formula subsystem does at start).
void RegisterEventConversionFunctions();   // 1-13
void RegisterDigitalAnalogFunctions();     // 14-31
void RegisterStringFunctions();            // 32-54
void RegisterBlobTableSetFunctions();      // 55-84, 159-165, 224
void RegisterTrigLogFunctions();           // 91-111
void RegisterDateFunctions();              // 112-135
void RegisterObjectJournalFunctions();     // 136-158, 166-186
void RegisterNodeFileFunctions();          // 85-90, 187-223
void RegisterSessionChannelFunctions();    // 225-245
void RegisterOtherFunctions();             // 246-247
void RegisterAllEvalFunctions();
