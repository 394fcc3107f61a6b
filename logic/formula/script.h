// TScript: a compiled script of the script language, and its runs.
//
// A script is a line-oriented program (one statement a line, blocks closed
// by END) whose expressions are formulas (TEval). Compile turns the source
// into a pack of instructions (script_pack.h) and the script's variables;
// the runs execute the pack with a stack of blocks:
// - a task (RunTaskStep) runs a slice of about 10 ms per call and resumes
//   where it stopped after a WAIT or a used-up slice;
// - a routine (CallRoutine) runs to completion for a formula call, at most
//   5000 ms, and answers the text of its RESULT;
// - a display script (RunEvent) runs to completion for a page event, at
//   most 5000 ms.
// A run never raises: failures are run states (3 unknown destination,
// 4 evaluation, 5 endless loop, 6 memory error) and instruction statuses.
//
// Time comes from the kernel clock's source (the monotonic milliseconds,
// read after every instruction) and the uptime seconds (WAIT), so tests
// drive a script on a manual clock.
//
// The loop table (which loops are open, for BREAK, UNTIL and the END of a
// WHILE) is kept with the script, not with one run: a task that resumes
// inside a loop still knows the loop it is in.
//
// IN and OUT declarations become pins of the owner node; the script reads
// and writes them as the node paths ".Name".
//
// Main thread only. The running flag keeps a script from running inside
// itself (a routine that calls itself gets the empty record).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "logic/formula/eval_context.h"
#include "logic/formula/math_arg.h"
#include "logic/formula/script_pack.h"

class TBuffer;
class TEvalCall;
class TNod;

// Run states.
enum : uint8_t {
  kScriptWaiting = 0,    // compiled, not run
  kScriptOk = 1,         // the last run ended normally
  kScriptRunning = 2,    // suspended: waiting or out of its slice; continues
  kScriptUnknownDest = 3,
  kScriptEvalError = 4,
  kScriptEndless = 5,    // a run without task used its whole 5000 ms
  kScriptMemory = 6,     // an instruction index outside the pack
};

// Compile error codes.
enum : uint8_t {
  kScriptErrNone = 0,
  kScriptErrIfCondition = 1,  // IF without condition
  kScriptErrBlockEnd = 2,     // IF, ELSE or WHILE not closed by END
  kScriptErrUntilTop = 3,     // UNTIL outside a block
  kScriptErrRepeat = 4,       // REPEAT not closed by UNTIL
  kScriptErrArgName = 5,      // ARG, IN or OUT without a valid name
  kScriptErrVarName = 6,      // VAR without a valid name
};

inline constexpr int kScriptStackMax = 50;
inline constexpr uint32_t kScriptTaskSliceMs = 10;
inline constexpr uint32_t kScriptRunBudgetMs = 5000;

// The node a script runs for, as the script sees it. Its pins: a pin that
// the node's class declares itself is never touched by the script's pin
// synchronisation.
class TScriptHost {
 public:
  virtual ~TScriptHost() = default;
  virtual bool ClassDeclaresPin(const TNod* pin) const {
    (void)pin;
    return false;
  }
  // The property numbers the script's IN and OUT pins start from; each
  // sequence goes on in steps of 2. A host whose class numbers its own
  // properties past 11 moves them clear of those.
  virtual int32_t FirstScriptInPin() const { return 11; }
  virtual int32_t FirstScriptOutPin() const { return 11; }
};

class TScript : public TEvalScript, public TObject {
 public:
  // owner: node paths are resolved from it and IN/OUT pins made under it.
  TScript(TNod* owner, uint8_t context_set, bool no_task, bool routine,
          TScriptHost* host = nullptr);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Replaces the program with the source (nil: an empty script, success).
  // False on a compile error: the source is kept (Source()).
  bool Compile(const std::string_view* source);
  bool Compile(std::string_view source) { return Compile(&source); }

  // One run of a task: see the file comment.
  void RunTaskStep(uint8_t flags = 0);
  // One complete run from the top for a page event (display scripts);
  // request: the request of the event, read by the session functions.
  void RunEvent(uint8_t event_code, uint8_t flags = 0, THTMLBuffer* request = nullptr);
  // A routine run for a formula call: binds call's arguments to the ARG
  // variables and answers a text record with the RESULT in call.Out.
  void CallRoutine(TEvalCall& call);

  // The ARG variables' names joined with ";".
  std::string ArgNames() const;
  // Appends the regenerated listing: HTML or text, with the execution
  // counts per line (HTML only).
  // status_icon_url: the picture that marks a failed line (HTML).
  void WriteSource(TBuffer& out, bool html, bool counters,
                   std::string_view status_icon_url = {}) const;

  // ---- State ------------------------------------------------------------
  TNod* Owner() const { return owner_; }
  uint8_t ContextSet() const { return context_set_; }
  void SetContextSet(uint8_t set) { context_set_ = set; }
  bool NoTask() const { return no_task_; }
  bool IsRoutine() const { return routine_; }
  const TScriptPack& Pack() const { return pack_; }
  uint8_t CompileError() const { return compile_error_; }
  // The source of a failed compilation (empty after a success).
  const std::string& Source() const { return source_; }
  uint8_t RunState() const { return run_state_; }
  uint16_t LastMs() const { return last_ms_; }
  uint16_t LongestMs() const { return longest_ms_; }
  uint16_t ShortestMs() const { return shortest_ms_; }
  uint32_t RunCount() const { return run_count_; }
  bool Running() const { return running_; }
  int32_t WakeTime() const { return wake_time_; }
  const std::string& ResultText() const { return result_; }
  TMathArg* Vars() const { return vars_; }

  // ---- TEvalScript -------------------------------------------------------
  TMathArg* FirstVar() const override { return vars_; }
  bool TakeOnInit() override;
  uint8_t EventCode() const override { return event_code_; }
  TBuffer* CurrentBLOB() override;
  TNodVarTableau* CurrentTable() override { return table_; }
  TNod* CurrentSet() override { return set_; }
  int32_t SetScanPosition() const override { return set_pos_; }
  void SetSetScanPosition(int32_t position) override { set_pos_ = position; }
  bool SelectBLOB(TNod* node, TMathArg* var) override;
  bool SelectTable(TNodVarTableau* table) override;
  bool SelectSet(TNod* set) override;

 private:
  struct TFrame {
    int16_t Current;
    int16_t Last;
  };
  struct TLoop {
    int16_t After;
    int16_t Depth;
  };
  enum TBlockEnd : uint8_t { kEndEof, kEndEnd, kEndElse, kEndUntil, kEndFail };

  // ---- Compilation (script_compile.cpp) ----
  TBlockEnd CompileBlock(int32_t enclosing);
  bool CompileLine(const std::string& line, int32_t enclosing, TBlockEnd& end);
  bool CompileDeclaration(uint8_t keyword, const std::string& line, size_t pos);
  void DeclareVar(uint8_t kind, uint8_t type, std::string_view initial, std::string_view name);
  std::unique_ptr<TEval> MakeEval(std::string_view text);
  void SyncPins();

  // ---- Execution (script_execute.cpp) ----
  void Restart();
  void Execute(uint8_t flags, THTMLBuffer* request);
  void Step(TScriptInstr& in, const TEvalContext& ctx);
  bool Push(int16_t first, int16_t last);
  void AddLoop(int16_t after);
  void DropLoop();
  void Assign(TScriptInstr& in, const TEvalContext& ctx);
  void MarkFailed(TScriptInstr& in, uint8_t state);
  void RecordDuration(int64_t start_ms);

  // Selections: a node that goes away leaves the selection first.
  void Watch(TNod* node, bool on);
  static void SelectionNotice(void* self, TNod* node, int notice);
  void DropSelectionsOf(TNod* node);

  TNod* owner_;
  TScriptHost* host_;
  uint8_t context_set_;
  bool no_task_;
  bool routine_;
  TScriptPack pack_;
  uint8_t compile_error_ = kScriptErrNone;
  std::string source_;
  uint8_t run_state_ = kScriptWaiting;
  uint16_t last_ms_ = 0;
  uint16_t longest_ms_ = 0;
  uint16_t shortest_ms_ = 0;
  uint32_t run_count_ = 0;
  bool on_init_ = false;
  bool running_ = false;
  int32_t wake_time_ = 0;
  std::array<TFrame, kScriptStackMax> stack_{};
  int16_t depth_ = 0;
  std::array<TLoop, kScriptStackMax> loops_{};
  int16_t loop_count_ = 0;
  uint8_t event_code_ = 0;
  std::string result_;
  TMathArg* vars_ = nullptr;
  // Selections of the BLOB, table and set functions.
  TNod* blob_node_ = nullptr;
  TMathArg* blob_var_ = nullptr;
  TNodVarTableau* table_ = nullptr;
  TNod* set_ = nullptr;
  int32_t set_pos_ = 0;
  // Compilation only: the lines and the next one to read.
  std::vector<std::string> lines_;
  size_t line_ = 0;
};

// The dictionary text of a run state.
std::string_view ScriptStateText(uint8_t state);
