// The block base: dynamic pins, the Nil block, when blocks compute, the
// class catalogue, and saving and loading every block class.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod.h"
#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_flow.h"
#include "logic/blocks/fnct_logic.h"
#include "logic/blocks/fnct_timing.h"
#include "tree/core/class_registry.h"

namespace {

using blocks_test::BlocksFixture;

class FnctBase : public BlocksFixture {};

TEST_F(FnctBase, NewDynamicBlockHasItsMinimumPins) {
  auto* add = Add<TNodFnctArithmeticPlus>();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->DynCount(), 2);
  TNodPropIO* in1 = add->InputByIndex(1);
  TNodPropIO* in2 = add->InputByIndex(2);
  ASSERT_NE(in1, nullptr);
  ASSERT_NE(in2, nullptr);
  EXPECT_EQ(in1->GetName().View(), "In1");
  EXPECT_EQ(in2->GetName().View(), "In2");
  // The expected numbers follow from a first index of 4 and a row base of 2: pin i gets index 3 +
  // i and row 2i.
  EXPECT_EQ(in1->PropertyIndex(), 4);
  EXPECT_EQ(in2->PropertyIndex(), 5);
  EXPECT_EQ(in1->Position(), 2);
  EXPECT_EQ(in2->Position(), 4);
  EXPECT_EQ(add->InputByIndex(3), nullptr);
  EXPECT_EQ(Text(add, TNodFnctDynIO::kPropInCount), "2");
}

TEST_F(FnctBase, InCountIsClampedAndLoweringFreesTheHighestPinsWithTheirLinks) {
  auto* add = Add<TNodFnctArithmeticPlus>();
  Set(add, TNodFnctDynIO::kPropInCount, 20);
  EXPECT_EQ(add->DynCount(), 8);
  EXPECT_NE(add->ChildByName("In8"), nullptr);
  EXPECT_EQ(add->InputByIndex(8)->PropertyIndex(), 11);
  // The link of a pin that goes goes with it.
  auto* in8 = NodCast<TNodPropIOIn>(add->InputByIndex(8));
  // The test has linked nothing: the pin already has its link when it is declared.
  ASSERT_NE(in8->Link(), nullptr);
  Set(add, TNodFnctDynIO::kPropInCount, 3);
  EXPECT_EQ(add->DynCount(), 3);
  // ChildByName looks in the tree and InputByIndex in the block's own slots; both have to lose the
  // pin.
  EXPECT_EQ(add->ChildByName("In4"), nullptr);
  EXPECT_EQ(add->InputByIndex(4), nullptr);
  // Zero is raised to the minimum of 2, so In3 goes while In1 and In2 stay.
  Set(add, TNodFnctDynIO::kPropInCount, 0);
  EXPECT_EQ(add->DynCount(), 2);
  EXPECT_EQ(add->ChildByName("In3"), nullptr);
}

TEST_F(FnctBase, FreeingAPinFromOutsideLeavesNoSlotBehind) {
  auto* add = Add<TNodFnctArithmeticPlus>();
  Set(add, TNodFnctDynIO::kPropInCount, 3);
  TNod::Free(add->InputByIndex(3));
  // The count is still 3 here; the null comes from the slot that ChildRemoved cleared.
  EXPECT_EQ(add->InputByIndex(3), nullptr);
  Cycle();  // the scan stops at the missing pin
  // Setting the same count brings the pin back, because SetInputCount looks at empty slots and not
  // at the change in count.
  Set(add, TNodFnctDynIO::kPropInCount, 3);
  EXPECT_NE(add->ChildByName("In3"), nullptr);
}

// Global because the callback is a plain function given a null context; a test must zero it before
// subscribing.
int g_notices = 0;
void CountNotice(void*, TNod*, int notice) {
  if (notice == kNoticeChanged) ++g_notices;
}

TEST_F(FnctBase, NilAnnouncesOnlyAChangedText) {
  auto* nil = Add<TNodFnctNil>();
  TNod* out = nil->PropertyNode(TNodFnctNil::kPropOut);
  ASSERT_NE(out, nullptr);
  g_notices = 0;
  ASSERT_TRUE(out->Subscribe(NodNoticeProc(&CountNotice, nullptr)));
  SetS(nil, TNodFnctNil::kPropIn, "abc");
  Cycle();
  // The second cycle computes the same text again and must not raise the count of notices.
  Cycle();
  EXPECT_EQ(g_notices, 1);
  EXPECT_EQ(out->AsText(), "abc");
  SetS(nil, TNodFnctNil::kPropIn, "abd");
  Cycle();
  EXPECT_EQ(g_notices, 2);
  out->Unsubscribe(NodNoticeProc(&CountNotice, nullptr));
}

TEST_F(FnctBase, BlocksComputeOnlyInTheCycleOfARunningResource) {
  auto* add = Add<TNodFnctArithmeticPlus>();
  SetD(add, 4, 2);
  SetD(add, 5, 3);
  // An input change alone computes nothing.
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 0);
  Cycle();
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 5);
  ress->SetBoolean(false);  // disabled: no longer running
  // One cycle lets the resource act on the disabling; the assertion below keeps the rest from
  // passing for the wrong reason.
  Cycle();
  ASSERT_FALSE(ress->Running());
  SetD(add, 5, 4);
  Run(1000);
  // Had the block computed, the output would be 2 + 4 = 6.
  EXPECT_EQ(D(add, TNodFnctArithmetic::kPropOut), 5);
}

TEST_F(FnctBase, EveryCatalogueClassIsRegisteredWithItsLabel) {
  for (const TFnctCatalogueRow& row : kFnctCatalogue) {
    SCOPED_TRACE(row.ClassId);
    ASSERT_TRUE(NodClassKnown(row.ClassId));
    const TNodClass& cls = NodClassByID(row.ClassId);
    EXPECT_TRUE(cls.InheritsFrom(TNodFnct::StaticClass()));
    EXPECT_EQ(cls.Descriptor().ClassId, row.ClassId);
    EXPECT_EQ(cls.Descriptor().Label, row.Label);
    EXPECT_FALSE(GetDictText(row.Label).empty());
    EXPECT_FALSE(GetDictText(row.Family).empty());
    // A block of every class is made, computes and shows its record.
    TNodFnct* block = Add(cls);
    ASSERT_NE(block, nullptr);
    // Called directly, with no cycle before it and no input set by the test, so Compute has to
    // cope with a block just made.
    block->Compute();
    TFnctIconRecord rec;
    block->IconRecord(rec);
    EXPECT_EQ(rec.ClassId, row.ClassId);
    EXPECT_EQ(rec.Width, 4);
    EXPECT_EQ(rec.Height, 3);
    EXPECT_EQ(rec.FramePicture, 358367u);
  }
  EXPECT_TRUE(NodClassKnown(kClassIdFnct));
  // Holds only while the dictionary answers in French.
  EXPECT_EQ(GetDictText(kTextFnctLabelFunctions), "Fonctions");
}

// name=value of every settable child of every block, outputs left out (a
// started block computes them again).
std::map<std::string, std::string> Parameters(TNod* fnct) {
  std::map<std::string, std::string> out;
  for (TNod* b = fnct->FirstChild(); b != nullptr; b = b->NextSibling()) {
    for (TNod* c = b->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (c->IsA(TNodPropIOOut::StaticClass()) || !c->IsSettable()) continue;
      // Block names must differ within the folder, or a later block would overwrite the entries of
      // an earlier one.
      out[std::string(b->GetName().View()) + "." + std::string(c->GetName().View())] = c->AsText();
    }
  }
  return out;
}

TEST_F(FnctBase, EveryBlockClassSavesAndLoadsItsParameters) {
  for (const TFnctCatalogueRow& row : kFnctCatalogue) Add(NodClassByID(row.ClassId));
  // Values away from the defaults.
  TNod* fnct = ress->FnctFolder();
  for (TNod* b = fnct->FirstChild(); b != nullptr; b = b->NextSibling()) {
    // The count is raised before the children are walked, so that the added pins get a value too.
    if (NodCast<TNodFnctDynIO>(b) != nullptr) Set(b, TNodFnctDynIO::kPropInCount, 3);
    for (TNod* c = b->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (c->IsA(TNodPropIOOut::StaticClass()) || !c->IsSettable()) continue;
      // Index 2 is InCount in a dynamic block alone; in TNodFnctNil it is the In pin, hence the
      // class test.
      if (c->PropertyIndex() == TNodFnctDynIO::kPropInCount && NodCast<TNodFnctDynIO>(b)) continue;
      TVODRecord rec;
      // 3 can lie outside a parameter's range, as with the 0 to 2 of TNodFnctConvDebVol's Unit;
      // the comparison rests on the values read back afterwards, not on 3.
      MakeValueLong(rec, 3);
      c->SetValue(rec);
    }
  }
  auto* sync = NodCast<TNodFnctGPulseSync>(fnct->FirstChildOfClass(TNodFnctGPulseSync::StaticClass()));
  ASSERT_NE(sync, nullptr);
  Set(sync, TNodFnctGPulseSync::kPropTopUnit, 2);
  Set(sync, TNodFnctGPulseSync::kPropTopValue, 9);  // 15 minutes
  Set(sync, TNodFnctGPulseSync::kPropPeriod, 100);
  auto* chrono = NodCast<TNodFnctChrono>(fnct->FirstChildOfClass(TNodFnctChrono::StaticClass()));
  SetB(chrono, TNodFnctChrono::kPropClear, false);
  Set(chrono, TNodFnctChrono::kPropValue, 1234);
  // Outputs a started block recomputes from its parameters stay apart.
  TNod* ramp = fnct->FirstChildOfClass(NodClassByID(640));
  SetD(ramp, 4, 10);  // Maximum above Minimum
  const auto before = Parameters(fnct);
  // Guards against a comparison that passes because nothing was collected.
  ASSERT_GT(before.size(), 100u);

  // The FNCT folder saved as the structure file holds it, and read into
  // the FNCT folder of another resource.
  TVOD stream(0, 1 << 22);
  root->SetSaving(true);
  ASSERT_TRUE(fnct->WriteRecords(stream, true));
  root->SetSaving(false);
  // A second resource gets its own blocks under the same names, so the originals cannot lend their
  // values to the check.
  ress_test::TTestRess* other = NewRess();
  root->SetLoading(true);
  ASSERT_TRUE(other->FnctFolder()->LoadFromStream(stream));
  root->SetLoading(false);
  TNod* loaded = other->FnctFolder();
  const auto after = Parameters(loaded);
  // Going key by key reports each lost or altered parameter; the equal sizes checked below rule
  // out extra ones.
  for (const auto& [key, value] : before) {
    const auto it = after.find(key);
    EXPECT_TRUE(it != after.end() && it->second == value)
        << key << ": " << value << " became " << (it == after.end() ? "(none)" : it->second);
  }
  EXPECT_EQ(after.size(), before.size());
  for (TNod* b = fnct->FirstChild(); b != nullptr; b = b->NextSibling()) {
    TNod* copy = loaded->ChildByName(b->GetName().View());
    ASSERT_NE(copy, nullptr);
    // Parameters compares names and texts, so a block loaded as another class with like children
    // would pass without this.
    EXPECT_EQ(copy->Class().Name(), b->Class().Name());
  }
  // A period longer than the unit's default top period survives the load.
  EXPECT_EQ(loaded->ChildByName(sync->GetName().View())->ChildLong(TNodFnctGPulseSync::kPropPeriod), 100);
  EXPECT_EQ(loaded->ChildByName(chrono->GetName().View())->ChildLong(TNodFnctChrono::kPropValue), 1234);
}

}  // namespace
