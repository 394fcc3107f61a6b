// The script nodes: a task run step by step by its owner, a routine of the
// "LIB" folder called by name from formulas, and a synoptic script run on
// the events of a page's actors.
//
// Each holds the source of its script in property 1 "Script"
// (TNodScriptSource, a BLOB): reading it gives the listing of the running
// script, writing it compiles a new script, which replaces the running one
// only when it compiles; otherwise it stays pending (the editor shows it in
// red) and the old one keeps running. The source is saved with the tree and
// compiled again when the tree loads.
//
// A task is saved with the routine's class id 6 (its descriptor says so),
// and its owner declares it at creation: the loader finds it again by name
// and id. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "logic/formula/channel_context.h"
#include "logic/formula/script.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

class TBuffer;

inline constexpr uint8_t kScriptCtxTask = 0x06;     // {1, 2}
inline constexpr uint8_t kScriptCtxRoutine = 0x06;  // {1, 2}
inline constexpr uint8_t kScriptCtxSynoptic = 0x0E; // {1, 2, 3}

class TNodScript : public TNodMajor, public TScriptHost {
  BRIXY_NOD_CLASS(TNodScript)

 public:
  void Action(int action) override;
  // Only users of level 3 or more change a script.
  int8_t EditLevel() const override { return 3; }
  // The pins of a script resource's own class are the resource's to keep:
  // asked of the resource when it is a script host itself.
  bool ClassDeclaresPin(const TNod* pin) const override;
  int32_t FirstScriptInPin() const override;
  int32_t FirstScriptOutPin() const override;

  TScript* Script() const { return script_.get(); }
  TScript* PendingScript() const { return pending_.get(); }
  TNod* ContextNode() const { return context_node_; }
  uint8_t ContextSet() const { return context_set_; }
  bool LineCounts() const { return line_counts_; }
  void SetLineCounts(bool on) { line_counts_ = on; }
  // The event the script handles (0 for tasks and routines).
  uint8_t CurrentEvent() const { return script_ != nullptr ? script_->EventCode() : 0; }

  // Compiles text; see the file comment. Always true.
  bool SetSource(std::string_view text);
  // The listing of the running script as text, into out.
  void SourceText(TBuffer& out) const;

 protected:
  TNodScript() = default;
  // A new empty script of this kind.
  virtual bool IsTask() const { return false; }
  virtual bool IsRoutine() const { return false; }
  std::unique_ptr<TScript> NewScript();
  void StartScript(uint8_t context_set);

  uint8_t context_set_ = kScriptCtxTask;

 private:
  std::unique_ptr<TScript> script_;
  std::unique_ptr<TScript> pending_;
  TNod* context_node_ = nullptr;
  bool line_counts_ = false;
};

// Property 1 "Script" of every script node.
class TNodScriptSource : public TNodProperty {
  BRIXY_NOD_CLASS(TNodScriptSource)

 public:
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodScriptSource() = default;

 private:
  std::unique_ptr<TBuffer> text_;
};

class TNodScriptTsk : public TNodScript {
  BRIXY_NOD_CLASS(TNodScriptTsk)

 public:
  // No value, reports class id 6, "Script Task".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override;
  void SetContextSet(uint8_t mask);
  // One step of the task (TScript::RunTaskStep) when it has a script; its
  // channel context is the one the communication functions see during the
  // step, and the step's disconnect request is copied back into it.
  void RunStep(uint8_t flags = 0);
  // The link a script resource gives its task (inactive unless both buffers
  // are given); connected flag and disconnect request cleared.
  void SetChannelContext(uint8_t line_end, TBuffer* rx, TBuffer* tx);
  TChannelContext& Channel() { return channel_; }

 protected:
  TNodScriptTsk() = default;
  bool IsTask() const override { return true; }

 private:
  TChannelContext channel_;
};

class TNodScriptRoutine : public TNodScript {
  BRIXY_NOD_CLASS(TNodScriptRoutine)

 public:
  // String value, class id 6, "Script Routine".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // name(arg;arg), 63 characters.
  std::string GetCaption() const override;
  // The last result's text.
  bool GetValue(TVODRecord& rec) override;
  std::string Library();

 protected:
  TNodScriptRoutine() = default;
  bool IsRoutine() const override { return true; }
};

class TNodScriptSyn : public TNodScript {
  BRIXY_NOD_CLASS(TNodScriptSyn)

 public:
  // No value, class id 11, "Synoptic Script".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // Runs the script for an actor's event of the request: value is the
  // event's value text in and out (cut to max_length), url receives the
  // address the script asks the browser to open. The script's session
  // functions work on the request's session.
  void RunActorEvent(THTMLBuffer* request, uint8_t event_code, int32_t actor_id, int16_t x,
                     int16_t y, std::string& value, size_t max_length, TNod* actor,
                     std::string& url);

 protected:
  TNodScriptSyn() = default;

 private:
  std::string actor_path_;
  std::string actor_label_;
  std::string actor_value_;
  int32_t actor_id_ = 0;
  int16_t actor_x_ = 0;
  int16_t actor_y_ = 0;
  std::string syn_url_;
  static const TPropTable<TNodScriptSyn>& Props();
};

// The routines of the process node's "LIB" folder by name (ASCII letters
// without case): the first in child order; nil when none.
TNodScriptRoutine* EvalFindRoutine(std::string_view name);
// Registers the classes with the class-id factory.
void RegisterScriptNodeClasses();
// Formulas call routines through this (installed at start).
void InstallScriptRoutines();
