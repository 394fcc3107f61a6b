/*
 * Lets one node follow another by path and passes the followed value on. An alias holds either a
 * subscribed target or a pending path, and moves between the two as nodes appear and vanish; its
 * cycle looks again only after the tree's structure has changed. A link is an alias placed as a
 * property: when it changes, it reads its target and hands the record, complemented or not, to its
 * parent through LinkInput. Typed aliases are plain variables that carry such a link as property
 * 1.
 */
#include "tree/values/links.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodAlias, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodLinkR, TNodAlias)
BRIXY_NOD_CLASS_DEFINE(TNodLinkRCpl, TNodLinkR)
BRIXY_NOD_CLASS_DEFINE(TNodLinkRCplDyn, TNodLinkRCpl)
BRIXY_NOD_CLASS_DEFINE(TNodAliasBoolean, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodAliasSmall, TNodVarSmall)
BRIXY_NOD_CLASS_DEFINE(TNodAliasShort, TNodVarShort)
BRIXY_NOD_CLASS_DEFINE(TNodAliasLong, TNodVarLong)
BRIXY_NOD_CLASS_DEFINE(TNodAliasSingle, TNodVarSingle)
BRIXY_NOD_CLASS_DEFINE(TNodAliasDouble, TNodVarDouble)
BRIXY_NOD_CLASS_DEFINE(TNodAliasString, TNodVarString)
BRIXY_NOD_CLASS_DEFINE(TNodAliasBLOB, TNodVarBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodAliasBooleanCPL, TNodVarBoolean)

namespace {

// The editors' "no choice" value.
constexpr std::string_view kNoChoice = "---";

// Folds only the letters a to z; other bytes, accented letters included, must match exactly.
bool SameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TNodAlias

void TNodAlias::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 48, kIconAlias, kTextAlias);
}

void TNodAlias::Action(int action) {
  TNodMajor::Action(action);
  switch (action) {
    case kActCreate:
      target_ = nullptr;
      pending_.clear();
      relative_ = 0;
      // Until SetTargetClass narrows it, the search accepts any node class.
      target_class_ = &TNod::StaticClass();
      busy_ = 0;
      return;
    case kActStart:
      ResolvePending();
      // Scheduled even if the target was just found, because the first cycle is what announces the
      // value after a start.
      SetScheduled(true);
      return;
    case kActCycle: {
      // Taken again on each pass; the links hand it to their parent as a flag, zero or not.
      link_index_ = PropertyIndex();
      if (target_ != nullptr) {
        // The first pass after a start or a resolution announces the value.
        SetScheduled(false);
        NotifyChange();
        return;
      }
      const uint32_t count = Root()->StructureChanges();
      // A path search is repeated only when the structure count has moved, so an alias waiting for
      // a missing node costs one comparison per cycle.
      if (count != tree_count_) {
        tree_count_ = count;
        ResolvePending();
        if (target_ != nullptr || pending_.empty()) SetScheduled(false);
      } else if (pending_.empty()) {
        // Nothing is held and nothing is awaited, so the cycle has no more work.
        SetScheduled(false);
      }
      return;
    }
    case kActRelease:
      DropTarget();
      return;
    default:
      return;
  }
}

bool TNodAlias::GetValue(TVODRecord& rec) {
  std::string text = TargetPathText();
  // Braces mark a path that is not resolved, such as "{Tab}". The test of target_ has to follow
  // TargetPathText, which may itself resolve the path.
  if (!text.empty() && target_ == nullptr) text = "{" + text + "}";
  MakeValueString(rec, text);  // cut to 255
  return true;
}

bool TNodAlias::SetValue(const TVODRecord& rec) {
  SetTargetPath(ValueAsText(rec));
  return true;
}

bool TNodAlias::Attach(TNod* node) {
  // target_ is not set here but by the subscribed notice that arrives during Subscribe. If the
  // notice did not come, the attachment counts as failed and the caller keeps the path pending.
  if (!node->Subscribe(Method()) || target_ != node) return false;
  target_refreshes_ = (node->RawFlags() & kNodRefresh) ? 1 : 0;
  return true;
}

void TNodAlias::SetTargetPath(std::string_view path) {
  if (path == kNoChoice) return;
  const std::string cleaned = CleanNodPath(path);
  // Writing the path already in use, in any letter case, leaves the subscription alone and
  // announces nothing.
  if (SameTextNoCase(cleaned, TargetPathText())) return;
  TNod* const before = target_;
  if (target_ != nullptr) {
    // The drop must not keep the old path pending.
    busy_ = 1;
    target_->Unsubscribe(Method());
    busy_ = 0;
  }
  pending_.clear();
  if (!cleaned.empty()) {
    // A leading colon means a path from the root; anything else is relative, and the path is later
    // written back in the same form.
    relative_ = cleaned[0] != ':' ? 1 : 0;
    TNod* node = FindByPathOfClass(cleaned, *target_class_);
    if (node == nullptr || !Attach(node)) pending_ = cleaned;
  }
  // Only a change of the target node is announced. Replacing one unresolved path by another is
  // silent.
  if (target_ != before) NotifyChange();
}

void TNodAlias::SetTargetClass(const TNodClass& cls) {
  if (&cls == target_class_) return;
  // busy_ is 0 here, so the notice turns the old target into a pending path. From then on that
  // path resolves only to a node of the new class.
  if (target_ != nullptr && !target_->IsA(cls)) target_->Unsubscribe(Method());
  target_class_ = &cls;
}

TNod* TNodAlias::Target() {
  ResolvePending();
  return target_;
}

std::string TNodAlias::TargetPathText() {
  ResolvePending();
  if (target_ != nullptr) return relative_ ? RelativePathTo(target_) : target_->FullPath();
  return pending_;
}

void TNodAlias::ResolvePending() {
  // This is also what ends re-entry. The announcement at the end can lead back here through
  // Target(), but by then the target is set and the pending path is cleared.
  if (target_ != nullptr || pending_.empty()) return;
  TNod* node = FindByPathOfClass(pending_, *target_class_);
  if (node == nullptr) return;
  relative_ = pending_[0] != ':' ? 1 : 0;
  if (!Attach(node)) return;
  pending_.clear();
  NotifyChange();
}

void TNodAlias::DropTarget() {
  // Has to come before the clear, because the unsubscribed notice writes the target's path into
  // pending_. The other way round, a released alias would still be waiting for its old target.
  if (target_ != nullptr) target_->Unsubscribe(Method());
  pending_.clear();
}

void TNodAlias::TargetEvent(TNod* node, int notice) {
  switch (notice) {
    case kNoticeSubscribed:
      target_ = node;
      return;
    case kNoticeUnsubscribed:
      // A late notice from a node that is no longer the target must not drop the current one.
      if (node != target_) return;
      if (!busy_) {
        // The target's path in the form in use (the target is still linked).
        pending_ = relative_ ? RelativePathTo(target_) : target_->FullPath();
      }
      target_ = nullptr;
      target_refreshes_ = 0;
      // Remembers the structure count at the time of the loss, so that the scheduled cycle waits
      // for a further change before it searches.
      tree_count_ = Root()->StructureChanges();
      SetScheduled(true);
      return;
    case kNoticeChanged:
      // A change of the target counts as a change of the alias, which is how values travel along a
      // chain of them.
      NotifyChange();
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Links

void TNodLinkR::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 57, kIconLinkR, kTextLinkR);
}

void TNodLinkR::TargetEvent(TNod* node, int notice) {
  // The base goes first because it sets or clears the target that HeldTarget() reports below.
  TNodAlias::TargetEvent(node, notice);
  if (notice != kNoticeSubscribed && notice != kNoticeUnsubscribed) return;
  TNod* parent = Parent();
  if (parent == nullptr) return;
  // A linked value comes from the link only: not saved, restored or written.
  const uint8_t flags = parent->RawFlags();
  // The flag follows each subscription: off while a target is held, on again once it is gone. A
  // swap of targets therefore switches it on and off once.
  parent->SetFlags(HeldTarget() != nullptr ? uint8_t(flags & ~kNodSettable)
                                           : uint8_t(flags | kNodSettable));
}

void TNodLinkR::Changed(TNod* node) {
  // Only the link's own change delivers; changes of other nodes take the normal alias route.
  if (node != this) {
    TNodAlias::Changed(node);
    return;
  }
  Deliver();
}

void TNodLinkR::Deliver() {
  TNod* parent = Parent();
  TNod* target = Target();
  if (parent == nullptr || target == nullptr) return;
  TVODRecord rec;
  // An unreadable target delivers nothing, so the parent gets no input rather than an empty
  // record.
  if (!target->GetValueIfReadable(rec)) return;
  parent->LinkInput(LinkIndex() != 0, target, rec);
}

void TNodLinkR::DeliverComplement() {
  TNod* parent = Parent();
  TNod* target = Target();
  if (parent == nullptr || target == nullptr) return;
  TVODRecord rec;
  if (!target->GetValueIfReadable(rec)) return;
  TVODRecord out;
  // The parent's value type decides the complement, not the target's: a number linked to a Boolean
  // parent arrives as a logical not, not as a negated number.
  ComplementValue(rec, parent->Class().Descriptor().ValueType, out);
  parent->LinkInput(LinkIndex() != 0, target, out);
}

void TNodLinkRCpl::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 59, kIconLinkRCpl, kTextLinkRCpl);
}

void TNodLinkRCpl::Changed(TNod* node) {
  if (node != this) {
    TNodAlias::Changed(node);
    return;
  }
  DeliverComplement();
}

void TNodLinkRCplDyn::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 61);
}

void TNodLinkRCplDyn::Action(int action) {
  TNodLinkRCpl::Action(action);
  if (action == kActCreate) {
    // A new link starts by passing values through unchanged.
    not_ = false;
    Props().Declare(*this);
  }
}

const TPropTable<TNodLinkRCplDyn>& TNodLinkRCplDyn::Props() {
  using P = TProps<TNodLinkRCplDyn>;
  static constexpr TPropRow<TNodLinkRCplDyn> kRows[] = {
      P::Bool({1, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored, kTextNot},
              &TNodLinkRCplDyn::not_),
  };
  static constexpr TPropTable<TNodLinkRCplDyn> kTable{kRows};
  return kTable;
}

bool TNodLinkRCplDyn::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no row for this index and the base class is asked. A
  // row that was found decides alone, even when it reports failure.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodLinkRCpl::GetProperty(index, rec);
}

bool TNodLinkRCplDyn::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodLinkRCpl::SetProperty(index, rec);
}

void TNodLinkRCplDyn::Changed(TNod* node) {
  // The link's own property 1 counts as well as the link itself, so switching it sends the value
  // again at once in the new sense.
  const bool own =
      node == this || (node != nullptr && node->Parent() == this && node->PropertyIndex() == 1);
  if (!own) {
    TNodAlias::Changed(node);
    return;
  }
  if (not_) {
    DeliverComplement();
  } else {
    Deliver();
  }
}

// ---------------------------------------------------------------------------
// Complement

namespace {

template <typename T>
T NegateSat(T v) {
  // The lowest value of a signed width has no opposite: it gives the highest.
  return v == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : T(-v);
}

}  // namespace

void ComplementValue(const TVODRecord& in, uint8_t type, TVODRecord& out) {
  switch (type) {
    case kVtBoolean:
      // Each case converts to the wanted type first and complements afterwards, so the result has
      // the parent's type and range.
      MakeValueBoolean(out, !ValueAsBoolean(in));
      return;
    case kVtSmall:
      // The ends are not symmetric: -128 gives 127, since +128 does not fit in a Small.
      MakeValueSmall(out, NegateSat(ValueAsSmall(in)));
      return;
    case kVtShort:
      MakeValueShort(out, NegateSat(ValueAsShort(in)));
      return;
    case kVtLong:
      MakeValueLong(out, NegateSat(ValueAsLong(in)));
      return;
    case kVtSingle:
      // Floating-point ranges are symmetric, so a plain sign change needs no limit.
      MakeValueSingle(out, -ValueAsSingle(in));
      return;
    case kVtDouble:
      MakeValueDouble(out, -ValueAsDouble(in));
      return;
    case kVtString: {
      const std::string text = ValueAsText(in);
      // The number test comes before the word test, so "1" becomes "-1" and is not switched as a
      // truth value. "-5" becomes "5".
      if (!text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
        // + 0.0 so that zero is written without a sign.
        MakeValueString(out, FloatToTextTrim(-TextToFloatLoose(text) + 0.0));
        return;
      }
      bool word = false;
      if (TextToBoolStrict(text, word)) {
        MakeValueString(out, BoolToText(!word));
        return;
      }
      // Text that is neither a number nor a truth word has no complement and goes through as it
      // is, as do the bytes of a BLOB below.
      MakeValueString(out, text);
      return;
    }
    case kVtBLOB:
      MakeValueBLOB(out, ValueAsBLOB(in));
      return;
    default:
      InitValueRecord(out, type);
      return;
  }
}

// ---------------------------------------------------------------------------
// Following aliases

TNod* NodResolveAlias(TNod* node) {
  // The aliases passed so far: meeting one again means a loop.
  std::vector<TNod*> seen;
  // Ends at the first node that is not a TNodAlias. The typed aliases derive from variables, so
  // one of them is an end point and not a further step. With A pointing to B and B back to A,
  // meeting A again gives null.
  while (auto* alias = NodCast<TNodAlias>(node)) {
    if (std::find(seen.begin(), seen.end(), node) != seen.end()) return nullptr;
    seen.push_back(node);
    // Target() also tries a pending path, so the walk can attach an alias on its way; one that
    // stays unresolved ends it with null.
    node = alias->Target();
    if (node == nullptr) return nullptr;
  }
  return node;
}

TNod* NodDeclareAliasLink(TNod* alias, const TNodClass& link_class) {
  // A node in any other state gets no link and is returned unchanged.
  if (alias == nullptr || alias->State() != kNodBuilt) return alias;
  return alias->DeclareProperty(1, link_class, kPropFlagsStored, kTextPropLink);
}

// ---------------------------------------------------------------------------
// Typed aliases

#define BRIXY_ALIAS_DEFINE(Name, Base, Type, Id, LinkClass)                           \
  void Name::Describe(TNodDescriptor& d) {                                            \
    NodDescribe(d, Type, Id);                                                         \
  }                                                                                   \
  void Name::Action(int action) {                                                     \
    Base::Action(action);                                                             \
    if (action == kActCreate) NodDeclareAliasLink(this, LinkClass::StaticClass());    \
  }                                                                                   \
  TNodAlias* Name::Link() const {                                                     \
    return static_cast<TNodAlias*>(PropertyNodeOfClass(1, TNodAlias::StaticClass())); \
  }

// Each line gives a variable class its id and a link as property 1, declared after the base class
// has handled creation. Link() looks up that same index, so the two must stay equal. The last line
// uses the switchable link, which lets its Boolean be inverted.
BRIXY_ALIAS_DEFINE(TNodAliasBoolean, TNodVarBoolean, kVtBoolean, 49, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasSmall, TNodVarSmall, kVtSmall, 50, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasShort, TNodVarShort, kVtShort, 51, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasLong, TNodVarLong, kVtLong, 52, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasSingle, TNodVarSingle, kVtSingle, 53, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasDouble, TNodVarDouble, kVtDouble, 54, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasString, TNodVarString, kVtString, 55, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasBLOB, TNodVarBLOB, kVtBLOB, 56, TNodLinkR)
BRIXY_ALIAS_DEFINE(TNodAliasBooleanCPL, TNodVarBoolean, kVtBoolean, 550, TNodLinkRCplDyn)

#undef BRIXY_ALIAS_DEFINE

// ---------------------------------------------------------------------------
// Registration

void RegisterLinkClasses() {
  // Lists each class defined at the top of the file; a new one needs a line in both places.
  const TNodClass* classes[] = {
      &TNodAlias::StaticClass(),           &TNodLinkR::StaticClass(),
      &TNodLinkRCpl::StaticClass(),        &TNodLinkRCplDyn::StaticClass(),
      &TNodAliasBoolean::StaticClass(),    &TNodAliasSmall::StaticClass(),
      &TNodAliasShort::StaticClass(),      &TNodAliasLong::StaticClass(),
      &TNodAliasSingle::StaticClass(),     &TNodAliasDouble::StaticClass(),
      &TNodAliasString::StaticClass(),     &TNodAliasBLOB::StaticClass(),
      &TNodAliasBooleanCPL::StaticClass(),
  };
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
