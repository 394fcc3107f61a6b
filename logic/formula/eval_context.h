// What an evaluation runs with besides its formula: the running script (for
// its variables, current BLOB, table and set, and its event), and flags.
//
// The script language builds TScript on TEvalScript; the functions of the
// BLOB, table, set and event families reach the running script only through
// this interface, so the formula core does not depend on the script code.
// A TEvalScript keeps its selections safe: a node it selected and that goes
// away is dropped from the selection before it is freed.
#pragma once

#include <cstdint>

class TBuffer;
class THTMLBuffer;
class TMathArg;
class TNod;
class TNodVarTableau;

class TEvalScript {
 public:
  virtual ~TEvalScript() = default;

  // The first variable of the script's chain (nil: none).
  virtual TMathArg* FirstVar() const = 0;
  // OnInit: true at the first call after the script was compiled, false
  // afterwards.
  virtual bool TakeOnInit() { return false; }
  // The event code of the run (display scripts: 2..6; task and routine runs
  // 0).
  virtual uint8_t EventCode() const { return 0; }

  // Current BLOB, table and set (nil when none is selected).
  virtual TBuffer* CurrentBLOB() { return nullptr; }
  virtual TNodVarTableau* CurrentTable() { return nullptr; }
  virtual TNod* CurrentSet() { return nullptr; }
  // The set scan position (0 after a selection).
  virtual int32_t SetScanPosition() const { return 0; }
  virtual void SetSetScanPosition(int32_t position) { (void)position; }
  // Selections: node is a TNodVarBLOB or TNodPropBLOB, or var a BLOB
  // variable of this script; both nil releases the selection. True when
  // something is now selected.
  virtual bool SelectBLOB(TNod* node, TMathArg* var) {
    (void)node, (void)var;
    return false;
  }
  virtual bool SelectTable(TNodVarTableau* table) {
    (void)table;
    return false;
  }
  virtual bool SelectSet(TNod* set) {
    (void)set;
    return false;
  }
};

// Evaluation flags.
enum : uint8_t {
  // A trial run of a formula that was just written or loaded: only what
  // cannot change anything runs; every function that acts (function_table.h,
  // TEvalFunction::Acts) and every routine call gives its default value
  // without acting, so writing or loading a formula never changes the tree,
  // the files or the links, nor starts anything.
  kEvalTrial = 0x01,
};

struct TEvalContext {
  TEvalScript* Script = nullptr;  // the running script; nil outside scripts
  uint8_t Flags = 0;
  // The web request the evaluation runs for: a display script run for a page
  // event, and the routines it calls. The session functions read and write
  // its session; nil everywhere else (tasks, formula properties), where no
  // user asked for anything.
  THTMLBuffer* Request = nullptr;

  bool Trial() const { return Flags & kEvalTrial; }
};
