/*
 * Stores script source, compiles it and runs it for three kinds of node: tasks, library routines
 * and synoptic scripts. Text written to the source property passes through TNodScriptSource to
 * TNodScript::SetSource, which compiles a new TScript and swaps it in on success; reading goes
 * back through SourceText. On creation the base Action settles the context node, then the subclass
 * calls StartScript. The script is then run through RunStep, RunActorEvent or the routine service,
 * which looks routines up by name for formulas.
 */
#include "logic/blocks/script_node.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/script_node_texts.h"
#include "logic/formula/eval_call.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/system/process_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_ids.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodScript, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodScriptSource, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodScriptTsk, TNodScript)
BRIXY_NOD_CLASS_DEFINE(TNodScriptRoutine, TNodScript)
BRIXY_NOD_CLASS_DEFINE(TNodScriptSyn, TNodScript)

namespace {

// Ids count per class, so 2 can be the library of a routine and the actor path of a synoptic
// script.
enum : int32_t {
  kPropSource = 1,
  kPropLibrary = 2,
  kPropActorPath = 2,
  kPropActorLabel = 3,
  kPropActorValue = 4,
  kPropActorID = 5,
  kPropActorX = 6,
  kPropActorY = 7,
  kPropSynURL = 8,
};

// A script resource (3.140) runs its task in its own context; it is found
// by its class id, its class living in a higher layer.
inline constexpr int32_t kClassIdScriptResource = 306;

}  // namespace

// ---- TNodScript ---------------------------------------------------------------

bool TNodScript::ClassDeclaresPin(const TNod* pin) const {
  // The node is a TScriptHost itself: without the test for this, the call below would come
  // straight back here and recurse without end.
  if (context_node_ == nullptr || context_node_ == this) return false;
  const auto* host = dynamic_cast<const TScriptHost*>(context_node_);
  return host != nullptr && host->ClassDeclaresPin(pin);
}

namespace {
// Null when the context is absent, is the node itself or is no script host; the pin methods then
// use the TScriptHost defaults.
const TScriptHost* ContextHost(const TNod* context, const TNod* self) {
  if (context == nullptr || context == self) return nullptr;
  return dynamic_cast<const TScriptHost*>(context);
}
}  // namespace

int32_t TNodScript::FirstScriptInPin() const {
  const TScriptHost* host = ContextHost(context_node_, this);
  return host != nullptr ? host->FirstScriptInPin() : TScriptHost::FirstScriptInPin();
}

int32_t TNodScript::FirstScriptOutPin() const {
  const TScriptHost* host = ContextHost(context_node_, this);
  return host != nullptr ? host->FirstScriptOutPin() : TScriptHost::FirstScriptOutPin();
}

void TNodScript::Action(int action) {
  TNodMajor::Action(action);
  if (action == kActCreate) {
    // NewScript hands the context node to the TScript it builds, so it must be settled here,
    // before a subclass calls StartScript.
    context_node_ = this;
    if (Parent() != nullptr && NodIsOfClassId(Parent(), kClassIdScriptResource)) {
      context_node_ = Parent();
    }
    DeclareProperty(kPropSource, TNodScriptSource::StaticClass(), kPropFlagsStored,
                    kTextScriptSource);
  } else if (action == kActRelease) {
    // Both scripts were built with pointers to this node and its context node, so they go when the
    // node is released.
    pending_.reset();
    script_.reset();
  }
}

// IsTask and IsRoutine are virtual: call this from Action, not from a constructor, where the
// subclass's answers would not be reached yet.
std::unique_ptr<TScript> TNodScript::NewScript() {
  return std::make_unique<TScript>(context_node_, context_set_, !IsTask(), IsRoutine(), this);
}

// The set is stored first because NewScript reads it, now and again at each later SetSource.
void TNodScript::StartScript(uint8_t context_set) {
  context_set_ = context_set;
  script_ = NewScript();
}

// Compiles into a separate object, so a failure leaves the running script and its state untouched.
// With "RESULT 1" running, a faulty text goes to pending_ and the routine still answers 1; a
// following "RESULT 3" drops the pending script and takes over. Success destroys the old TScript,
// so a pointer taken from Script() earlier must be fetched again. The result does not tell whether
// the text compiled; PendingScript() does.
bool TNodScript::SetSource(std::string_view text) {
  pending_.reset();
  std::unique_ptr<TScript> fresh = NewScript();
  if (fresh->Compile(text)) {
    script_ = std::move(fresh);
  } else {
    pending_ = std::move(fresh);
  }
  NotifyChange();
  return true;
}

// Lists the running script, not a pending one. Without a script, out is left as it was, so the
// caller clears it first.
void TNodScript::SourceText(TBuffer& out) const {
  if (script_ != nullptr) script_->WriteSource(out, false, false);
}

// ---- TNodScriptSource ---------------------------------------------------------

void TNodScriptSource::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 191, kIconValueBlock, 0);
}

bool TNodScriptSource::GetValue(TVODRecord& rec) {
  auto* owner = NodCast<TNodScript>(Parent());
  if (owner == nullptr) return false;
  // The listing sits in a member, not a local, because the record is given its address and is read
  // after this returns. The next read overwrites it.
  if (text_ == nullptr) text_ = std::make_unique<TBuffer>();
  text_->Clear();
  owner->SourceText(*text_);
  InitValueRecord(rec, kVtBLOB);
  MakeValueBLOB(rec, text_.get());
  return true;
}

bool TNodScriptSource::SetValue(const TVODRecord& rec) {
  auto* owner = NodCast<TNodScript>(Parent());
  if (owner == nullptr) return false;
  if (rec.ValueType == kVtBLOB) {
    // A BLOB record without a buffer counts as empty source; other value types are compiled from
    // their text form.
    return owner->SetSource(rec.Blob != nullptr ? rec.Blob->View() : std::string_view());
  }
  return owner->SetSource(ValueAsText(rec));
}

// ---- TNodScriptTsk ------------------------------------------------------------

void TNodScriptTsk::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 6, kIconScriptTask, kTextScriptTask);
}

void TNodScriptTsk::Action(int action) {
  TNodScript::Action(action);
  if (action == kActCreate) StartScript(kScriptCtxTask);
}

std::string TNodScriptTsk::GetCaption() const {
  return Parent() != nullptr ? Cut(Parent()->GetCaption(), kNodCaptionMax) : TNod::GetCaption();
}

void TNodScriptTsk::SetContextSet(uint8_t mask) {
  // Kept for scripts compiled later as well as passed to the running one; otherwise the next
  // SetSource would bring back the old set.
  context_set_ = mask;
  if (Script() != nullptr) Script()->SetContextSet(mask);
}

void TNodScriptTsk::RunStep(uint8_t flags) {
  if (Script() == nullptr) return;
  // A reference to the shared context, not a copy: the assignment below is what shows this task's
  // channel to the running script.
  TChannelContext& global = ChannelContext();
  global = channel_;
  Script()->RunTaskStep(flags);
  // Must come before the clearing. Of what the step changes in the shared context's own fields,
  // this request alone is carried back to the task.
  channel_.DisconnectRequest = global.DisconnectRequest;
  // Outside a step no script sees this task's buffers.
  ClearChannelContext(global);
}

void TNodScriptTsk::SetChannelContext(uint8_t line_end, TBuffer* rx, TBuffer* tx) {
  MakeChannelContext(line_end, rx, tx, channel_);
}

// ---- TNodScriptRoutine --------------------------------------------------------

void TNodScriptRoutine::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 6, kIconScriptRoutine, kTextScriptRoutine);
}

void TNodScriptRoutine::Action(int action) {
  TNodScript::Action(action);
  if (action == kActCreate) {
    DeclareProperty(kPropLibrary, TNodPropStr31::StaticClass(), kPropFlagsStored,
                    kTextPropLibrary);
    StartScript(kScriptCtxRoutine);
    // The value is the last result: neither set nor saved.
    SetFlags(uint8_t(RawFlags() & ~kNodSettable));
  }
}

// A routine SR1 with arguments TheA and TheB reads "SR1(TheA;TheB)"; one without arguments, or
// without a script, has empty parentheses.
std::string TNodScriptRoutine::GetCaption() const {
  const std::string args = Script() != nullptr ? Script()->ArgNames() : std::string();
  return Cut(GetName().Str() + "(" + args + ")", kNodCaptionMax);
}

// Reading does not run the routine; without a script the value is an empty string.
bool TNodScriptRoutine::GetValue(TVODRecord& rec) {
  MakeValueString(rec, Script() != nullptr ? Script()->ResultText() : std::string());
  return true;
}

std::string TNodScriptRoutine::Library() { return ChildText(kPropLibrary); }

// ---- TNodScriptSyn ------------------------------------------------------------

void TNodScriptSyn::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, 11, kIconSynopticScript, kTextSynopticScript);
}

void TNodScriptSyn::Action(int action) {
  TNodScript::Action(action);
  if (action != kActCreate) return;
  StartScript(kScriptCtxSynoptic);
  Props().Declare(*this);
}

// One table serves declaration, reading and writing, so a new property needs just a row here and
// its id. It is static because callers get a reference. X and Y are int16_t members, read through
// small getters and given no setter.
const TPropTable<TNodScriptSyn>& TNodScriptSyn::Props() {
  using P = TProps<TNodScriptSyn>;
  using T = TNodScriptSyn;
  constexpr auto kText = &TNodPropVirtualString::StaticClass;
  constexpr auto kNumber = &TNodPropVirtualLong::StaticClass;
  constexpr uint8_t kShown = kPropFlagsShownRefresh;
  // What the script's event reads, and the two texts it may give back.
  constexpr uint8_t kAnswer = 0xBF;
  static constexpr P::Row kRows[] = {
      P::String({kPropActorPath, kText, kShown, kTextPropActorPath}, &T::actor_path_, 0).ReadOnly(),
      P::String({kPropActorLabel, kText, kShown, kTextPropActorLabel}, &T::actor_label_, 0)
          .ReadOnly(),
      P::Text({kPropActorValue, kText, kAnswer, kTextPropActorValue}, &T::actor_value_, 255),
      P::Long({kPropActorID, kNumber, kShown, kTextPropActorID}, &T::actor_id_).ReadOnly(),
      P::Computed({kPropActorX, kNumber, kShown, kTextPropActorX},
                  [](T& s, TVODRecord& rec) {
                    MakeValueLong(rec, s.actor_x_);
                    return true;
                  }),
      P::Computed({kPropActorY, kNumber, kShown, kTextPropActorY},
                  [](T& s, TVODRecord& rec) {
                    MakeValueLong(rec, s.actor_y_);
                    return true;
                  }),
      P::Text({kPropSynURL, kText, kAnswer, kTextPropSynURL}, &T::syn_url_, 255),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

std::string TNodScriptSyn::GetCaption() const {
  return Parent() != nullptr ? Cut(Parent()->GetCaption(), kNodCaptionMax) : TNod::GetCaption();
}

bool TNodScriptSyn::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means the table knows the index, and its bool is the answer even when false.
  // Other indexes, such as the source at 1, go to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodScript::GetProperty(index, rec);
}

bool TNodScriptSyn::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodScript::SetProperty(index, rec);
}

// Passes the event through the members behind the properties, which the script reads and writes.
// For label "Pump", value "abcdefghij" and id 1234, a script joining them as label, dash, value,
// id leaves "Pump-abcdefghij1234", and a max_length of 10 returns "Pump-abcde". The members keep
// their contents until the next event.
void TNodScriptSyn::RunActorEvent(THTMLBuffer* request, uint8_t event_code, int32_t actor_id,
                                  int16_t x, int16_t y, std::string& value, size_t max_length,
                                  TNod* actor, std::string& url) {
  actor_path_ = actor != nullptr ? Cut(RelativePathTo(actor), 127) : std::string();
  actor_label_ = actor != nullptr ? actor->GetName().Str() : std::string();
  actor_value_ = Cut(value, 255);
  // Keeps the low 16 bits: 1234 stays 1234, 65537 becomes 1.
  actor_id_ = uint16_t(actor_id);
  actor_x_ = x;
  actor_y_ = y;
  // Cleared before the run, or an event that sets no address would return the previous event's.
  syn_url_.clear();
  if (Script() != nullptr) Script()->RunEvent(event_code, 0, request);
  // If the script leaves the value alone, or there is none, the caller gets its own text back,
  // still cut to the limits.
  value = Cut(actor_value_, max_length);
  url = syn_url_;
}

// ---- Routines -------------------------------------------------------------------

TNodScriptRoutine* EvalFindRoutine(std::string_view name) {
  TNodProcess* process = ProcessNode();
  TNod* lib = process != nullptr ? process->Library() : nullptr;
  if (lib == nullptr) return nullptr;
  // Looks at direct children only and skips other node kinds, so routines in a subfolder are not
  // found.
  for (TNod* c = lib->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* routine = NodCast<TNodScriptRoutine>(c);
    if (routine != nullptr && StrSameText(routine->GetName().View(), name)) return routine;
  }
  return nullptr;
}

namespace {

// What formulas call: the routines of "LIB".
class TLibRoutines final : public TEvalRoutineService {
 public:
  bool FindRoutine(std::string_view name, TShortText& own_name) override {
    TNodScriptRoutine* routine = EvalFindRoutine(name);
    if (routine == nullptr) return false;
    // Gives back the routine's own spelling: "sr1" finds SR1 and returns "SR1".
    own_name.Assign(routine->GetName().View().substr(0, kEvalNameMax));
    return true;
  }
  void CallRoutine(std::string_view name, TEvalCall& call) override {
    // Searched again at each call instead of keeping a node pointer, since the routine may have
    // been deleted after the formula was compiled.
    TNodScriptRoutine* routine = EvalFindRoutine(name.substr(0, kEvalNameMax));
    if (routine == nullptr) return;  // the error record code 1
    // A routine that exists but has no script answers empty, which is not an error.
    if (routine->Script() == nullptr) {
      call.Out.SetEmpty();
      return;
    }
    routine->Script()->CallRoutine(call);
  }
};

}  // namespace

void InstallScriptRoutines() {
  // Static because the evaluator goes on using this address after the function returns.
  static TLibRoutines routines;
  SetEvalRoutineService(&routines);
}

// TNodScriptSource is left out: each script node declares that property itself on creation.
void RegisterScriptNodeClasses() {
  RegisterNodClass(TNodScriptTsk::StaticClass());
  RegisterNodClass(TNodScriptRoutine::StaticClass());
  RegisterNodClass(TNodScriptSyn::StaticClass());
}
