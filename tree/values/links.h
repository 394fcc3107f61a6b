// Aliases and links.
//
// An alias refers to another node of the tree, its target, by path. It holds
// the target only while subscribed to it: the subscription's notice 0 sets
// the reference and notice 1 (unsubscribed, or the target going away) clears
// it, so an alias never points at a freed node. A target that does not exist
// yet, or no longer exists, is kept as a pending path. An unresolved alias
// sits in the root's task list and looks its path up again only when the
// root's structure-change count (node creations and deletions) has moved
// since its last attempt: one comparison per scheduler pass otherwise, and a
// path lookup (names along the path, never a walk of the whole tree) when it
// has.
//
// A link is an alias placed as a property child of a node: every change of
// the target's value is delivered to the link's parent through
// TNod::LinkInput (the default takes it as the parent's own value). While a
// link has a target its parent is not settable, so the linked value is
// neither saved nor restored nor written by path. TNodLinkRCpl delivers the
// complement, converted to the parent's value type; TNodLinkRCplDyn does so
// only while its property "Not" is set.
//
// The typed aliases are variables whose property 1 "Link" feeds them.
//
// The alias's value is its target's path (relative to the alias when it was
// given relative), in braces while unresolved; writing the value sets the
// target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodAlias : public TNodMajor {
  BRIXY_NOD_CLASS(TNodAlias)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // The target path text, in braces when unresolved; 255 characters.
  bool GetValue(TVODRecord& rec) override;
  // SetTargetPath with the record as text; always true.
  bool SetValue(const TVODRecord& rec) override;

  // Sets the target from a path: "---" changes nothing; the text is cleaned
  // as a path; the current path (any case) changes nothing; otherwise the old
  // target is dropped without keeping its path, and the new path is looked
  // up (kept pending when no node of the target class is there). A change of
  // target is announced.
  void SetTargetPath(std::string_view path);
  // A target outside the new class is dropped (its path kept pending).
  void SetTargetClass(const TNodClass& cls);
  const TNodClass& TargetClass() const { return *target_class_; }
  // The target after resolving a pending path; nil when none.
  TNod* Target();
  // The target as held, without resolving.
  TNod* HeldTarget() const { return target_; }
  // The target's path (relative when the relative flag is set), else the
  // pending path, else empty. Resolves a pending path first.
  std::string TargetPathText();
  // Looks a pending path up; when found, subscribes to the node and
  // announces the alias.
  void ResolvePending();
  // Unsubscribes from the target and forgets the pending path.
  void DropTarget();
  // The subscription handler: 0 subscribed, 1 dropped, 2 target changed.
  virtual void TargetEvent(TNod* node, int notice);

  const std::string& PendingPath() const { return pending_; }
  bool IsRelative() const { return relative_ != 0; }
  void SetRelative(bool on) { relative_ = on ? 1 : 0; }
  // The alias's property index, copied on each cyclic pass; a link passes it
  // (as the flag of TNod::LinkInput) with every value.
  int32_t LinkIndex() const { return link_index_; }
  // Refresh-on-read flag of the target, noted at subscription.
  bool TargetRefreshes() const { return target_refreshes_ != 0; }

 protected:
  TNodAlias() = default;
  TMethode Method() { return NodNoticeMethod<&TNodAlias::TargetEvent>(this); }
  // Subscribes to the node; false (nothing held) when it refuses.
  bool Attach(TNod* node);

 private:
  TNod* target_ = nullptr;
  std::string pending_;
  const TNodClass* target_class_ = &TNod::StaticClass();
  uint8_t relative_ = 0;
  uint8_t busy_ = 0;
  uint8_t target_refreshes_ = 0;
  int32_t link_index_ = 0;
  uint32_t tree_count_ = 0;
};

// A link: delivers the target's value to its parent.
class TNodLinkR : public TNodAlias {
  BRIXY_NOD_CLASS(TNodLinkR)

 public:
  static void Describe(TNodDescriptor& d);
  void TargetEvent(TNod* node, int notice) override;
  void Changed(TNod* node) override;

 protected:
  TNodLinkR() = default;
  // The target's value as it is.
  void Deliver();
  // The target's value complemented in the parent's value type.
  void DeliverComplement();
};

// A link that delivers the complement.
class TNodLinkRCpl : public TNodLinkR {
  BRIXY_NOD_CLASS(TNodLinkRCpl)

 public:
  static void Describe(TNodDescriptor& d);
  void Changed(TNod* node) override;

 protected:
  TNodLinkRCpl() = default;
};

// A link that delivers the complement while its property 1 "Not" is set; a
// change of "Not" delivers the current value again at once.
class TNodLinkRCplDyn : public TNodLinkRCpl {
  BRIXY_NOD_CLASS(TNodLinkRCplDyn)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  bool Not() const { return not_; }

 protected:
  TNodLinkRCplDyn() = default;

 private:
  bool not_ = false;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodLinkRCplDyn>& Props();
};

// The complement of a value in a value type: Boolean negated, numbers
// negated in the type's width (the lowest value of a signed width gives the
// highest), a numeric text negated, a Boolean word turned to its opposite
// ("True"/"False"), other texts and BLOBs unchanged, an empty record for any
// other type.
void ComplementValue(const TVODRecord& in, uint8_t type, TVODRecord& out);

// Follows aliases to the first node that is no alias; nil when an alias of
// the chain has no target or the chain loops.
TNod* NodResolveAlias(TNod* node);

// In the alias's create action: declares its property 1 "Link" of the class
// (TNodLinkR by default) and gives it; otherwise gives the alias.
TNod* NodDeclareAliasLink(TNod* alias, const TNodClass& link_class = TNodLinkR::StaticClass());

// ---- Typed aliases -------------------------------------------------------

#define BRIXY_ALIAS_CLASS(Name, Base)        \
  class Name : public Base {                 \
    BRIXY_NOD_CLASS(Name)                    \
                                             \
   public:                                   \
    static void Describe(TNodDescriptor& d); \
    void Action(int action) override;        \
    TNodAlias* Link() const;                 \
                                             \
   protected:                                \
    Name() = default;                        \
  };

BRIXY_ALIAS_CLASS(TNodAliasBoolean, TNodVarBoolean)
BRIXY_ALIAS_CLASS(TNodAliasSmall, TNodVarSmall)
BRIXY_ALIAS_CLASS(TNodAliasShort, TNodVarShort)
BRIXY_ALIAS_CLASS(TNodAliasLong, TNodVarLong)
BRIXY_ALIAS_CLASS(TNodAliasSingle, TNodVarSingle)
BRIXY_ALIAS_CLASS(TNodAliasDouble, TNodVarDouble)
BRIXY_ALIAS_CLASS(TNodAliasString, TNodVarString)
BRIXY_ALIAS_CLASS(TNodAliasBLOB, TNodVarBLOB)
// A Boolean alias whose link is a TNodLinkRCplDyn.
BRIXY_ALIAS_CLASS(TNodAliasBooleanCPL, TNodVarBoolean)

#undef BRIXY_ALIAS_CLASS

// Enters the alias and link classes under their class ids.
void RegisterLinkClasses();
