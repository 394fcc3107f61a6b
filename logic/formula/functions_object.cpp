// Object (136-158) and resource (166) functions: names, paths, classes and
// children of nodes, attribute groups and node values.
//
// The planning functions (167, 168) reach the planning-action resources
// through the service that the schedules install; without it they answer ""
// and false.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/eval.h"
#include "logic/formula/eval_services.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "resources/ress_base.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/users/rights_set.h"

namespace {

// Longest path, in bytes, that the BLOB lists take. Names are not cut.
constexpr size_t kListPathMax = 127;

// Shared body of functions 137 to 142. The text function is a template argument, so each of them
// needs only the few lines below, and a node that is not found gives an empty text for all of
// them.
template <std::string (*Text)(const TNod&)>
void FnNodeText(TEvalCall& c) {
  const TNod* node = c.NextArgNode();
  c.Out.SetText(node != nullptr ? Text(*node) : std::string());
}
std::string NameOf(const TNod& n) {
  return n.GetName().Str();
}
std::string PathOf(const TNod& n) {
  return n.FullPath();
}
std::string URLOf(const TNod& n) {
  return n.WebPath();
}
std::string CaptionOf(const TNod& n) {
  return n.GetCaption();
}
// A node without a parent gives an empty text, the same answer as a node that is not found.
std::string ParentNameOf(const TNod& n) {
  return n.Parent() ? n.Parent()->GetName().Str() : "";
}
std::string ParentPathOf(const TNod& n) {
  return n.Parent() ? n.Parent()->FullPath() : "";
}

void FnSelf(TEvalCall& c) {
  c.Out.SetText(c.Owner->FullPath());
}

void FnObjectExist(TEvalCall& c) {
  c.Out.SetBool(c.NextArgNodePlain() != nullptr);
}

// Answers the id of the persistent class, the same id that FnList compares for functions 150 and
// 151. 0 means that there is no such node.
void FnObjectClass(TEvalCall& c) {
  const TNod* node = c.NextArgNode();
  c.Out.SetNumber(node != nullptr ? node->PersistentClass().Descriptor().ClassId : 0);
}

void FnObjectChange(TEvalCall& c) {
  TNod* node = c.NextArgNodePlain();
  c.Out.SetBool(node != nullptr);
  if (node != nullptr) node->NotifyChange();
}

// Makes sure that a child of the given name and class exists. Calling it again with the same
// arguments answers true and adds nothing.
void FnChildCreate(TEvalCall& c) {
  TNod* node = c.NextArgNodePlain();
  TShortText s;
  // Cleaned first and then cut to 19 characters, so the search for an existing child and the
  // creation use the same final name.
  const std::string name = CleanNodName(c.NextText(s)).substr(0, 19);
  const int32_t id = c.NextLong();
  c.Out.SetBool(false);
  // Both TNod itself and classes that do not derive from TNodMajor are refused. Formulas can
  // create only the kinds below TNodMajor.
  const TNodClass& cls = NodClassByID(id);
  if (node == nullptr || name.empty() || &cls == &TNod::StaticClass() ||
      !cls.InheritsFrom(TNodMajor::StaticClass())) {
    return;
  }
  // A child that has the name already is left as it is. The answer is true only if its class is
  // exactly the one asked for; a derived class gives false.
  if (TNod* child = node->ChildByName(name)) {
    c.Out.SetBool(&child->Class() == &cls);
    return;
  }
  c.Out.SetBool(node->AddChild(cls, name, true) != nullptr);
}

void FnChildCount(TEvalCall& c) {
  const TNod* node = c.NextArgNodePlain();
  const TNodClass& cls = NodClassByID(c.NextLong());
  c.Out.SetNumber(node != nullptr ? node->CountChildrenOfClass(cls) : 0);
}

template <bool Path>
void FnChildText(TEvalCall& c) {
  const TNod* node = c.NextArgNode();
  const int32_t index = c.NextLong();
  const TNod* child = node != nullptr ? node->ChildAt(index) : nullptr;
  c.Out.SetText(child == nullptr ? std::string()
                : Path           ? child->FullPath()
                                 : child->GetName().Str());
}

// 150-152: "Object";Class;"BlobDest".
enum class TListKind { kNames, kPaths, kDescendants };
// Fills a BLOB with one line per node. The result tells only whether the BLOB was found: with a
// missing node it is true and the BLOB is empty.
template <TListKind Kind>
void FnList(TEvalCall& c) {
  const TNod* node = c.NextArgNode();
  const int32_t id = c.NextLong();
  TBuffer* dest = c.NextArgBLOB();
  c.Out.SetBool(dest != nullptr);
  if (dest == nullptr) return;
  // Cleared before the node is checked, so an earlier list does not remain when the object is
  // missing.
  dest->Clear();
  if (node == nullptr) return;
  bool first = true;
  auto add = [&](const TNod* n) {
    // The break goes before each entry except the first, so the list has no empty line at its end.
    if (!first) dest->AppendCr();
    first = false;
    if (Kind == TListKind::kNames) {
      dest->AppendStr(n->GetName().View());
    } else {
      // The view points into the temporary string from FullPath, which lives until the end of this
      // statement. It must not be stored for later use.
      dest->AppendStr(std::string_view(n->FullPath()).substr(0, kListPathMax));
    }
  };
  // Descendants match by IsA, so derived classes are included. The children listed below must have
  // exactly the given class id.
  if (Kind == TListKind::kDescendants) {
    const TNodClass& cls = NodClassByID(id);
    // The walk starts with the node after the given one and stays within its subtree, so the node
    // itself is not listed.
    for (TNod* n = node->NextInTree(node, false); n != nullptr; n = n->NextInTree(node, false)) {
      if (n->IsA(cls)) add(n);
    }
    return;
  }
  for (const TNod* n = node->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (n->PersistentClass().Descriptor().ClassId == id) add(n);
  }
}

// Includes or excludes a member of an attribute-group property.
void SetGroupMember(TNodPropAttribSet* prop, int32_t member, bool on) {
  // Members run from 0 to 999. Others are ignored without a sign, as is a null property, which
  // lets callers pass the result of a failed cast.
  if (prop == nullptr || member < 0 || member > 999) return;
  // The change is made on a local copy and handed back whole through StoreSet, so the property's
  // own store step is not bypassed.
  TAttribSet set = prop->RawSet();
  AttribSetInclude(set, member, on);
  prop->StoreSet(set);
}

void FnDescendantSetGroupe(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  const int32_t member = c.NextLong();
  const bool on = c.NextBool();
  c.Out.SetBool(false);  // always, as stored formulas expect
  if (node == nullptr) return;
  // Unlike the walk in FnList, this one begins with the node itself. Nodes that are no resources
  // are passed over, but the walk still goes on below them.
  for (TNod* n = node; n != nullptr; n = n->NextInTree(node, false)) {
    if (TNodRess* ress = NodCast<TNodRess>(n)) SetGroupMember(ress->GroupProperty(), member, on);
  }
}

// The argument must name the group property itself, not the resource that owns it. For another
// kind of node the cast gives null and nothing changes.
void FnObjectSetGroupe(TEvalCall& c) {
  auto* prop = NodCast<TNodPropAttribSetGroupe>(c.NextArgNode());
  const int32_t member = c.NextLong();
  const bool on = c.NextBool();
  SetGroupMember(prop, member, on);
  c.Out.SetBool(false);  // always
}

void FnObjectGetGroupe(TEvalCall& c) {
  auto* prop = NodCast<TNodPropAttribSetGroupe>(c.NextArgNode());
  const int32_t member = c.NextLong();
  // The range is checked here as well, because this reads the set directly and does not go through
  // SetGroupMember.
  c.Out.SetBool(prop != nullptr && member >= 0 && member <= 999 &&
                AttribSetHas(prop->RawSet(), member));
}

void FnValue(TEvalCall& c) {
  if (!c.NextArg()) return;  // no argument: error
  TShortText s;
  // The text is resolved with the formula's owner as the starting point, and the value goes
  // straight into the result.
  EvalReadNodeValue(ValText(c.Arg(), s), c.Owner, c.Out);
}

// The argument may lead to a node or to a script variable. Only a node has an id, so a variable
// answers 0.
void FnObjectIDByPath(TEvalCall& c) {
  TNod* node = nullptr;
  TMathArg* var = nullptr;
  c.NextArgTarget(node, var);
  c.Out.SetNumber(node != nullptr ? node->NodId() : 0);
}

void FnObjectPathByID(TEvalCall& c) {
  const int32_t id = c.NextLong();
  // Id 0 is what FnObjectIDByPath answers for no node, so it is not searched for. An owner that is
  // not in a tree has no root to search.
  const TNod* node =
      id != 0 && c.Owner->Root() != nullptr ? c.Owner->Root()->FindByID(id) : nullptr;
  c.Out.SetText(node != nullptr ? node->FullPath() : std::string());
}

void FnRessStatus(TEvalCall& c) {
  TNodRess* ress = NodCast<TNodRess>(c.NextArgNode());
  c.Out.SetText(ress != nullptr ? ress->StatusValueText() : std::string());
}

void FnGetMonthPA(TEvalCall& c) {
  // The empty text is set first and stands for each failure: a bad month code, a missing node, no
  // planning service, or a service that gives no text.
  c.Out.SetText(std::string());
  TNod* node = c.NextArgNode();
  TShortText scratch;
  int month = 0, year = 0;
  TEvalPlanningService* plannings = EvalPlanningService();
  if (!ParseMonthCode(c.NextText(scratch), month, year) || node == nullptr ||
      plannings == nullptr) {
    return;
  }
  std::string text;
  if (plannings->MonthText(*node, month, year, text)) c.Out.SetText(text);
}

// One hexadecimal character per day from day 1; a value of 15 or a
// character that is no hexadecimal digit leaves its day unchanged.
void FnSetMonthPA(TEvalCall& c) {
  c.Out.SetBool(false);
  TNod* node = c.NextArgNode();
  TShortText scratch;
  int month = 0, year = 0;
  if (!ParseMonthCode(c.NextText(scratch), month, year)) return;
  TShortText value_scratch;
  const std::string_view value = c.NextText(value_scratch);
  TEvalPlanningService* plannings = EvalPlanningService();
  if (node == nullptr || plannings == nullptr) return;
  int8_t days[31];
  // Characters after the 31st are dropped. A shorter text covers only the first days of the month.
  const size_t n = std::min<size_t>(value.size(), std::size(days));
  for (size_t i = 0; i < n; ++i) {
    // The cast matters because isxdigit is undefined for negative values, which a plain char above
    // 127 can have.
    const bool hex = std::isxdigit(static_cast<unsigned char>(value[i])) != 0;
    const int v = hex ? HexDigitValue(value[i]) : 15;
    // Values 0 to 14 are handed on and the rest becomes -1, the mark for an unchanged day. "2Fx0"
    // gives 2, -1, -1, 0 for days 1 to 4.
    days[i] = v <= 14 ? int8_t(v) : int8_t(-1);
  }
  // The span ends at n because the array beyond it was never filled.
  c.Out.SetBool(plannings->SetMonth(*node, month, year, std::span<const int8_t>(days, n)));
}

// Numbers 159 to 165 are not in this table, so the gap before 166 is no slip in the counting.
constexpr TEvalFnImpl kObjectImpls[] = {
    {136, FnSelf},
    {137, FnNodeText<ParentNameOf>},
    {138, FnNodeText<ParentPathOf>},
    {139, FnNodeText<NameOf>},
    {140, FnNodeText<PathOf>},
    {141, FnNodeText<URLOf>},
    {142, FnNodeText<CaptionOf>},
    {143, FnObjectExist},
    {144, FnObjectClass},
    {145, FnObjectChange},
    {146, FnChildCreate},
    {147, FnChildCount},
    {148, FnChildText<false>},
    {149, FnChildText<true>},
    {150, FnList<TListKind::kNames>},
    {151, FnList<TListKind::kPaths>},
    {152, FnList<TListKind::kDescendants>},
    {153, FnDescendantSetGroupe},
    {154, FnObjectSetGroupe},
    {155, FnObjectGetGroupe},
    {156, FnValue},
    {157, FnObjectIDByPath},
    {158, FnObjectPathByID},
    {166, FnRessStatus},
    {167, FnGetMonthPA},
    {168, FnSetMonthPA},
};

}  // namespace

void RegisterObjectFunctions() {
  RegisterEvalFunctions(kObjectImpls);
}
