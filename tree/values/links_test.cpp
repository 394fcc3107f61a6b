/*
 * Checks on a live tree how aliases find, hold and lose their targets, and how links carry the
 * target's value into their parent variable. The tests build nodes under root, write a path as the
 * alias's text, run scheduler passes with Pass, and then read back values, path texts and
 * subscriber counts. A path whose node exists is taken by the write itself, while one whose node
 * appears later waits for a pass, so the order of creation, path write and Pass matters in each
 * test. Once a link is attached, later changes reach the parent inside the setter call, without a
 * pass.
 */
#include "tree/values/links.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod.h"
#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

class Links : public ValuesFixture {
 protected:
  // A variable of class T with a link of class L as property 1, started.
  template <class T, class L>
  T* LinkedVar(TNod* parent, std::string_view name, std::string_view path) {
    // The variable is added unstarted so that the link is already declared when the start action
    // is applied. The path is written last, on a started variable.
    TNod* var = parent->AddChild(T::StaticClass(), name, false);
    // 0xB7 is the same flag value that a typed alias gives its own link, which
    // DescriptorsAndFactory checks; keep the two equal so that both kinds of link behave alike
    // here.
    TNod* link = var->DeclareProperty(1, L::StaticClass(), 0xB7, kTextPropLink);
    var->ApplyAction(kActStart);
    link->SetText(path);
    return static_cast<T*>(var);
  }
  static TNodAlias* LinkOf(TNod* var) {
    // Asking for TNodAlias lets one helper serve plain, complementing and dynamic links, since
    // they all derive from it.
    return static_cast<TNodAlias*>(var->PropertyNodeOfClass(1, TNodAlias::StaticClass()));
  }

  TNoticeLog log;  // outlives the tree
};

TEST_F(Links, DescriptorsAndFactory) {
  // The first four rows have a text value because an alias's own value is its target's path,
  // whatever type the target has. The typed aliases carry the value type of the variable they
  // derive from.
  const TDescriptorRow rows[] = {
      {TNodAlias::StaticClass(), 48, kVtString, 4436, 40843},
      {TNodLinkR::StaticClass(), 57, kVtString, 4525, 40859},
      {TNodLinkRCpl::StaticClass(), 59, kVtString, 4606, 40966},
      {TNodLinkRCplDyn::StaticClass(), 61, kVtString, 4201, 0},
      {TNodAliasBoolean::StaticClass(), 49, kVtBoolean, 4201, 0},
      {TNodAliasSmall::StaticClass(), 50, kVtSmall, 4201, 0},
      {TNodAliasShort::StaticClass(), 51, kVtShort, 4201, 0},
      {TNodAliasLong::StaticClass(), 52, kVtLong, 4201, 0},
      {TNodAliasSingle::StaticClass(), 53, kVtSingle, 4201, 0},
      {TNodAliasDouble::StaticClass(), 54, kVtDouble, 4201, 0},
      {TNodAliasString::StaticClass(), 55, kVtString, 4201, 0},
      {TNodAliasBLOB::StaticClass(), 56, kVtBLOB, 4201, 0},
      {TNodAliasBooleanCPL::StaticClass(), 550, kVtBoolean, 4201, 0},
  };
  ExpectDescriptorsAndFactory(rows);
  // Typed aliases declare their link: "Link" of class TNodLinkR, or the
  // dynamic complement for the complementing Boolean alias.
  auto* a = Add<TNodAliasLong>(root.get(), "A");
  TNod* link = a->PropertyNode(1);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(&link->Class(), &TNodLinkR::StaticClass());
  EXPECT_EQ(link->GetName().View(), "Link");
  EXPECT_EQ(link->RawFlags(), 0xB7);
  auto* c = Add<TNodAliasBooleanCPL>(root.get(), "C");
  EXPECT_EQ(&c->PropertyNode(1)->Class(), &TNodLinkRCplDyn::StaticClass());
  // The link is itself a node with properties, so "Not" is property 1 of property 1 of the alias.
  EXPECT_EQ(c->PropertyNode(1)->PropertyNode(1)->GetName().View(), "Not");
  EXPECT_EQ(NodDeclareAliasLink(a), a);  // only while being created
}

TEST_F(Links, DeliveryConvertsAndComplementsIntoTheParentType) {
  auto* d = Add<TNodVarDouble>(root.get(), "D");
  d->SetDouble(2.7);
  auto* plain = LinkedVar<TNodVarLong, TNodLinkR>(root.get(), "Plain", ":D");
  auto* cpl = LinkedVar<TNodVarLong, TNodLinkRCpl>(root.get(), "Cpl", ":D");
  Pass();
  // The Double is cut toward zero on its way into a Long parent: 2.7 gives 2. The complement is
  // then -2, not the -3 that rounding first would give.
  EXPECT_EQ(plain->Value(), 2);
  EXPECT_EQ(cpl->Value(), -2);
  // Every later change of the target is delivered at once.
  d->SetDouble(-7.5);
  // Cutting toward zero holds below zero too: -7.5 becomes -7, and its complement 7. No Pass
  // stands between the setter and these checks, so the delivery must happen inside SetDouble.
  EXPECT_EQ(plain->Value(), -7);
  EXPECT_EQ(cpl->Value(), 7);
}

TEST_F(Links, ComplementTable) {
  struct Case {
    TVODRecord in;
    uint8_t type;
    std::string out;
  };
  auto text = [](std::string_view t) {
    TVODRecord r;
    MakeValueString(r, t);
    return r;
  };
  auto number = [](double v) {
    TVODRecord r;
    MakeValueDouble(r, v);
    return r;
  };
  auto boolean = [](bool v) {
    TVODRecord r;
    MakeValueBoolean(r, v);
    return r;
  };
  // Texts use a comma as the decimal sign, and a text zero stays "0" without a minus. Any nonzero
  // number counts as true, so 0.4 as Boolean gives "False". Integers are cut to the type before
  // the sign turns. The lowest value of a signed type has no positive partner, so -128 gives 127
  // in a Small, and -200, below that range, gives 127 as well.
  const Case cases[] = {
      {text("12,5"), kVtString, "-12,5"},
      {text("-3"), kVtString, "3"},
      {text("inactive"), kVtString, "True"},
      {text("TRUE"), kVtString, "False"},
      {text("hello"), kVtString, "hello"},
      {text(""), kVtString, "True"},
      {text("0"), kVtString, "0"},
      {boolean(true), kVtBoolean, "False"},
      {number(0.4), kVtBoolean, "False"},
      {number(0), kVtBoolean, "True"},
      {number(2.7), kVtLong, "-2"},
      {number(-200), kVtSmall, "127"},
      {number(-128), kVtSmall, "127"},
      {number(-32768), kVtShort, "32767"},
      {number(-2147483648.0), kVtLong, "2147483647"},
      {number(1.5), kVtSingle, "-1,5"},
      {text("2,25"), kVtDouble, "-2,25"},
  };
  for (const Case& c : cases) {
    TVODRecord out;
    ComplementValue(c.in, c.type, out);
    EXPECT_EQ(out.ValueType, c.type);
    EXPECT_EQ(ValueAsText(out), c.out) << ValueAsText(c.in) << " as type " << int(c.type);
  }
  // A BLOB passes unchanged; a type without value gives an empty record.
  TBuffer b;
  b.AppendStr("xy");
  TVODRecord in, out;
  MakeValueBLOB(in, &b);
  ComplementValue(in, kVtBLOB, out);
  // Comparing addresses shows that the record still refers to the caller's buffer and not to a
  // copy, so the buffer has to outlive the record.
  EXPECT_EQ(out.Blob, &b);
  // The same output record is used again on purpose: it still holds the BLOB from the call before,
  // and must come back empty.
  ComplementValue(in, kVtNone, out);
  EXPECT_EQ(out.ValueType, kVtNone);
}

TEST_F(Links, TextParentGetsTheComplementedText) {
  auto* src = Add<TNodVarString>(root.get(), "Src");
  auto* dst = LinkedVar<TNodVarString, TNodLinkRCpl>(root.get(), "Dst", ":Src");
  Pass();
  EXPECT_EQ(dst->Value(), "True");  // the empty text counts as false
  src->SetText("12,5");
  EXPECT_EQ(dst->Value(), "-12,5");
  src->SetText("inactive");
  EXPECT_EQ(dst->Value(), "True");
  src->SetText("hello");
  EXPECT_EQ(dst->Value(), "hello");
}

TEST_F(Links, LinkedParentIsNotSettableWhileTheLinkHasATarget) {
  auto* src = Add<TNodVarLong>(root.get(), "Src");
  auto* dst = LinkedVar<TNodVarLong, TNodLinkR>(root.get(), "Dst", ":Src");
  EXPECT_FALSE(dst->IsSettable());
  TVODRecord rec;
  MakeValueLong(rec, 9);
  // The refused write must also leave the value alone, which is why 0 and not 9 is expected next.
  EXPECT_FALSE(dst->SetValueIfSettable(rec));
  EXPECT_EQ(dst->Value(), 0);
  // Clearing the path drops the target, and the parent becomes settable again in the same call,
  // without a pass.
  LinkOf(dst)->SetText("");
  EXPECT_TRUE(dst->IsSettable());
  (void)src;
}

TEST_F(Links, PathWritesAndReadsBack) {
  auto* target = Add<TNodVarLong>(root.get(), "Target");
  auto* alias = Add<TNodAlias>(root.get(), "Al");
  // Subscribed before the first path is written, so the counts below cover every announcement from
  // the start.
  alias->Subscribe(log.Method());

  alias->SetText(":target");
  EXPECT_EQ(alias->Target(), target);
  // The lookup ignores case, but the text read back is built from the node found, so ":target"
  // comes back as ":Target".
  EXPECT_EQ(alias->AsText(), ":Target");
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  // The editors' no-choice value and the same path in other letters change
  // nothing.
  alias->SetText("---");
  alias->SetText(":TARGET");
  EXPECT_EQ(alias->Target(), target);
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  // Braces of a saved unresolved path are cleaned away.
  alias->SetText("{:Target}");
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  // The empty text drops the target and leaves nothing pending.
  alias->SetText("");
  EXPECT_EQ(alias->Target(), nullptr);
  EXPECT_EQ(alias->AsText(), "");
  EXPECT_TRUE(alias->PendingPath().empty());
  EXPECT_EQ(log.Count(kNoticeChanged), 2);
  // Dropping the target must also end the subscription, or the target would keep calling an alias
  // that no longer refers to it.
  EXPECT_EQ(target->SubscriberCount(), 0);
}

TEST_F(Links, RelativePathsAreLookedUpFromTheAliasAndShownRelative) {
  TNod* folder = Add<TNodFolder>(root.get(), "F");
  auto* target = Add<TNodVarLong>(folder, "T");
  auto* alias = Add<TNodAlias>(folder, "A");
  // A relative path starts at the alias itself: "..T" goes up to F and down to T. The relative
  // flag follows the form of the path last written, so the absolute path below clears it and
  // changes the text shown, though the target is the same node.
  alias->SetText("..T");
  EXPECT_EQ(alias->Target(), target);
  EXPECT_TRUE(alias->IsRelative());
  EXPECT_EQ(alias->AsText(), "..T");
  alias->SetText(":F.T");
  EXPECT_FALSE(alias->IsRelative());
  EXPECT_EQ(alias->AsText(), ":F.T");
}

TEST_F(Links, PendingPathResolvesOnThePassAfterTheNodeAppears) {
  auto* var = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "V", ":LATER");
  TNodAlias* link = LinkOf(var);
  EXPECT_EQ(link->AsText(), "{:LATER}");
  EXPECT_TRUE(var->IsSettable());
  Pass(3);
  // Unresolved, it stays in the task list, waiting for a change of the tree.
  EXPECT_TRUE(link->IsScheduled());
  EXPECT_EQ(link->HeldTarget(), nullptr);

  link->Subscribe(log.Method());
  auto* later = root->AddChild(TNodVarLong::StaticClass(), "Later", false);
  later->SetLong(5);  // not running yet: announces nothing
  later->ApplyAction(kActStart);
  // HeldTarget is used because Target would look the path up itself and hide that the link waits
  // for the next pass.
  EXPECT_EQ(link->HeldTarget(), nullptr);
  Pass();
  EXPECT_EQ(link->HeldTarget(), later);
  // The 5 was set without any notice, so it can only have arrived because resolving the path
  // delivers the target's current value.
  EXPECT_EQ(var->Value(), 5);
  EXPECT_EQ(log.Count(kNoticeChanged), 1);
  EXPECT_FALSE(link->IsScheduled());
  EXPECT_EQ(link->AsText(), ":Later");
  EXPECT_FALSE(var->IsSettable());
}

TEST_F(Links, AnAliasWithNothingPendingLeavesTheTaskList) {
  auto* alias = Add<TNodAlias>(root.get(), "A");
  EXPECT_TRUE(alias->IsScheduled());  // entered at start
  Pass();
  EXPECT_FALSE(alias->IsScheduled());
}

TEST_F(Links, TargetOfAnotherClassStaysPending) {
  Add<TNodVarString>(root.get(), "S");
  auto* alias = Add<TNodAlias>(root.get(), "A");
  alias->SetTargetClass(TNodVarLong::StaticClass());
  // A node exists at this path, but it is a String and the alias accepts only Long, so the path is
  // kept as if nothing were there.
  alias->SetText(":S");
  EXPECT_EQ(alias->Target(), nullptr);
  EXPECT_EQ(alias->AsText(), "{:S}");
  // Narrowing the class drops a target outside it and keeps its path.
  auto* l = Add<TNodVarLong>(root.get(), "L");
  auto* other = Add<TNodAlias>(root.get(), "B");
  other->SetText(":L");
  other->SetTargetClass(TNodVarString::StaticClass());
  EXPECT_EQ(other->HeldTarget(), nullptr);
  // PendingPath gives the bare path; the braces belong only to the text form.
  EXPECT_EQ(other->PendingPath(), ":L");
  EXPECT_EQ(l->SubscriberCount(), 0);
}

TEST_F(Links, DeletedTargetLeavesThePathPendingAndANewNodeIsTaken) {
  auto* src = Add<TNodVarLong>(root.get(), "Src");
  src->SetLong(4);
  auto* dst = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "Dst", ":Src");
  TNodAlias* link = LinkOf(dst);
  Pass();
  EXPECT_EQ(dst->Value(), 4);

  // Deleting the target clears the reference at once through the subscription, keeps the path, and
  // puts the link back into the task list.
  root->DeleteChild(src);
  EXPECT_EQ(link->HeldTarget(), nullptr);
  EXPECT_EQ(link->AsText(), "{:Src}");
  EXPECT_TRUE(dst->IsSettable());
  EXPECT_TRUE(link->IsScheduled());
  Pass(2);
  EXPECT_EQ(dst->Value(), 4);  // keeps the last value delivered

  auto* again = Add<TNodVarLong>(root.get(), "Src");
  // The link is not attached to the new node yet, so 11 reaches it through the resolving pass,
  // while the 12 below comes through the subscription.
  again->SetLong(11);
  Pass();
  EXPECT_EQ(link->HeldTarget(), again);
  EXPECT_EQ(dst->Value(), 11);
  // Deliver once more through the new subscription.
  again->SetLong(12);
  EXPECT_EQ(dst->Value(), 12);
}

TEST_F(Links, DeletedLinkOwnerIsNoLongerCalled) {
  auto* src = Add<TNodVarLong>(root.get(), "Src");
  auto* a = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "A", ":Src");
  auto* b = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "B", ":Src");
  Pass();
  EXPECT_EQ(src->SubscriberCount(), 2);
  root->DeleteChild(a);
  // Freeing A frees its link, which must take itself off the target's subscriber list; only B's
  // link stays.
  EXPECT_EQ(src->SubscriberCount(), 1);
  src->SetLong(3);  // must not reach the freed link
  EXPECT_EQ(b->Value(), 3);
}

TEST_F(Links, SubscriberFreeingALinkDuringDeliveryIsSafe) {
  auto* src = Add<TNodVarLong>(root.get(), "Src");
  // The killer is notified before the link of B, and frees B.
  struct TKiller : TObject {
    TNod* victim = nullptr;
    void OnNotice(TNod*, int notice) {
      if (notice == kNoticeChanged && victim != nullptr) {
        TNod* v = victim;
        // Cleared before the delete, so that a further notice, such as the one from SetLong(9),
        // cannot delete the same node twice.
        victim = nullptr;
        v->Parent()->DeleteChild(v);
      }
    }
  } killer;
  src->Subscribe(NodNoticeMethod<&TKiller::OnNotice>(&killer));
  auto* b = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "B", ":Src");
  auto* c = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "C", ":Src");
  Pass();
  killer.victim = b;
  // B's link disappears while src is going through its subscribers. C's link comes after it and
  // must still get the 8, and the second write shows that the list is intact afterwards.
  src->SetLong(8);
  EXPECT_EQ(root->ChildByName("B"), nullptr);
  EXPECT_EQ(c->Value(), 8);
  src->SetLong(9);
  EXPECT_EQ(c->Value(), 9);
  // The killer lives on this function's stack while src lives on in the tree, so the subscription
  // has to end before the function returns.
  src->Unsubscribe(NodNoticeMethod<&TKiller::OnNotice>(&killer));
}

TEST_F(Links, TargetFreedFromItsOwnDeliveryGoesAtTheNextPass) {
  auto* src = Add<TNodVarLong>(root.get(), "Src");
  auto* dst = LinkedVar<TChangeWatch, TNodLinkR>(root.get(), "Dst", ":Src");
  Pass();
  struct TFreer : TObject {
    TNod* target = nullptr;
    void OnNotice(TNod*, int notice) {
      if (notice == kNoticeChanged && target != nullptr) {
        target->Parent()->DeleteChild(target);
        target = nullptr;
      }
    }
  } freer;
  TNodAlias* link = LinkOf(dst);
  // The freer listens to the link, not to src. Its delete therefore runs nested: src notifies the
  // link, the link announces its change, and the freer deletes src while src is still notifying.
  link->Subscribe(NodNoticeMethod<&TFreer::OnNotice>(&freer));
  freer.target = src;
  src->SetLong(1);
  // Its notices were running: the target is marked, not freed.
  EXPECT_EQ(root->ChildByName("Src"), src);
  Pass();
  EXPECT_EQ(root->ChildByName("Src"), nullptr);
  EXPECT_EQ(link->HeldTarget(), nullptr);
  EXPECT_EQ(link->PendingPath(), ":Src");
  link->Unsubscribe(NodNoticeMethod<&TFreer::OnNotice>(&freer));
}

TEST_F(Links, FreeingAFolderThatHoldsLinkAndTarget) {
  // Both creation orders are run, so that the result does not depend on whether the link or its
  // target comes first among the folder's children.
  for (bool target_first : {true, false}) {
    TNod* folder = Add<TNodFolder>(root.get(), "F");
    TNod* src = nullptr;
    if (target_first) src = Add<TNodVarLong>(folder, "Src");
    // The path starts at the link, which lies one level below Dst, so it takes one dot more than
    // the sibling path "..T": up to Dst, up to F, then down to Src.
    auto* dst = LinkedVar<TNodAliasLong, TNodLinkR>(folder, "Dst", "...Src");
    if (!target_first) src = Add<TNodVarLong>(folder, "Src");
    Pass(2);
    src->SetLong(6);
    EXPECT_EQ(dst->Value(), 6);
    root->DeleteChild(folder);
    // These passes run the scheduler after the delete, where a task entry left behind by the freed
    // link would be reached.
    Pass(2);
  }
}

TEST_F(Links, DynamicComplementFlipsAtOnce) {
  auto* src = Add<TNodVarBoolean>(root.get(), "Src");
  src->SetBoolean(true);
  auto* a = root->AddChild(TNodAliasBooleanCPL::StaticClass(), "A", true);
  auto* link = static_cast<TNodLinkRCplDyn*>(a->PropertyNode(1));
  link->SetText(":Src");
  Pass();
  EXPECT_TRUE(a->AsBoolean());
  link->SetChildBoolean(1, true);  // "Not"
  EXPECT_TRUE(link->Not());
  // Src has not changed and no pass has run: setting "Not" alone turns the delivered true into
  // false. With Src false the parent becomes true, and clearing "Not" gives false again.
  EXPECT_FALSE(a->AsBoolean());
  src->SetBoolean(false);
  EXPECT_TRUE(a->AsBoolean());
  link->SetChildBoolean(1, false);
  EXPECT_FALSE(a->AsBoolean());
}

TEST_F(Links, ChainOfAliasesCarriesTheValue) {
  auto* head = Add<TNodVarLong>(root.get(), "N0");
  TNod* last = head;
  for (int i = 1; i <= 5; ++i) {
    last = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "N" + std::to_string(i),
                                               ":N" + std::to_string(i - 1));
  }
  Pass(2);
  // One setter call carries 42 through all five links, since each variable's change drives the
  // next link in turn.
  head->SetLong(42);
  EXPECT_EQ(last->AsLong(), 42);
}

TEST_F(Links, LinkLoopsEndThroughTheNotifyingGuard) {
  // A and B feed each other; a change stops after going round once.
  auto* a = LinkedVar<TNodAliasLong, TNodLinkRCpl>(root.get(), "A", ":B");
  auto* b = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "B", ":A");
  Pass(2);
  // A is linked and so not settable, but that bars only SetValueIfSettable, writes by path and
  // restoring; a direct setter still works and starts the round.
  a->SetLong(5);
  EXPECT_EQ(b->Value(), 5);
}

TEST_F(Links, ResolveAliasFollowsChainsAndStopsAtLoops) {
  auto* x = Add<TNodVarLong>(root.get(), "X");
  auto* a = Add<TNodAlias>(root.get(), "A");
  auto* b = Add<TNodAlias>(root.get(), "B");
  auto* c = Add<TNodAlias>(root.get(), "C");
  a->SetText(":B");
  b->SetText(":X");
  EXPECT_EQ(NodResolveAlias(a), x);
  EXPECT_EQ(NodResolveAlias(x), x);
  b->SetText(":A");
  EXPECT_EQ(NodResolveAlias(a), nullptr);
  // A loop that does not come back to the start: A to B to C to B.
  b->SetText(":C");
  c->SetText(":B");
  // The chain never returns to A, so comparing each node with the starting one would not end it; a
  // repeat anywhere in the chain has to be noticed.
  EXPECT_EQ(NodResolveAlias(a), nullptr);
  c->SetText(":Nowhere");
  EXPECT_EQ(NodResolveAlias(a), nullptr);
}

TEST_F(Links, UnresolvedLinkValueSurvivesASaveAndLoadsBack) {
  auto* var = LinkedVar<TNodAliasLong, TNodLinkR>(root.get(), "V", ":Missing");
  TVOD stream;
  ASSERT_TRUE(var->WriteRecords(stream, true));
  root->DeleteChild(var);
  TNod* copy = root->InsertFromStream(stream, "", 0, false);
  ASSERT_NE(copy, nullptr);
  TNodAlias* link = LinkOf(copy);
  ASSERT_NE(link, nullptr);
  // The saved text carries the braces of an unresolved path. They are cleaned off when the value
  // is written back, so one pair is shown here and not two.
  EXPECT_EQ(link->AsText(), "{:Missing}");
  auto* missing = Add<TNodVarLong>(root.get(), "Missing");
  missing->SetLong(77);
  Pass();
  // The loaded link has to be a working one: it finds the new node on the pass and delivers its
  // value to the copy.
  EXPECT_EQ(copy->AsLong(), 77);
}

}  // namespace
}  // namespace values_test
