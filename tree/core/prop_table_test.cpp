/*
 * Checks a table of property rows that declares a node's property children and serves reads and
 * writes by index. A parent and a derived node class each keep a static table: their create action
 * declares children from it, and their property overrides ask it first, passing what it does not
 * serve to the base class. The fixture hangs a fresh derived node under the tree's root, and the
 * tests then compare its children, its members and the answers of its property calls.
 */
#include "tree/core/prop_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "tree/core/core_test_nodes.h"

namespace core_test {
namespace {

// The address of the function, not its result: a constant expression, so the constexpr rows can
// hold it.
constexpr auto kLong = &TTestPropVirtualLong::StaticClass;
constexpr auto kText = &TTestPropVirtualString::StaticClass;

// The parent: serves property 1 from its own table.
class TPropTestBase : public TNodFolder {
  BRIXY_NOD_CLASS(TPropTestBase)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 992); }
  void Action(int action) override {
    TNodFolder::Action(action);
    // With no index given, every row is declared. The base action has already run by then, and the
    // derived class calls this one before its own declarations, which puts property 1 first among
    // the children.
    if (action == kActCreate) BaseProps().Declare(*this);
  }
  bool GetProperty(int32_t index, TVODRecord& rec) override {
    // The answer has three states. Empty means no row here serves the index and the base class is
    // asked; true or false is final and is returned as it stands.
    if (const auto served = BaseProps().Get(*this, index, rec)) return *served;
    return TNodFolder::GetProperty(index, rec);
  }
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (const auto served = BaseProps().Set(*this, index, rec)) return *served;
    return TNodFolder::SetProperty(index, rec);
  }

  int32_t level = 0;

 protected:
  TPropTestBase() = default;

 private:
  static const TPropTable<TPropTestBase>& BaseProps() {
    using P = TProps<TPropTestBase>;
    static constexpr TPropRow<TPropTestBase> kRows[] = {
        P::Long({1, kLong, kPropFlagsStored, kTextValue}, &TPropTestBase::level),
    };
    static constexpr TPropTable<TPropTestBase> kTable{kRows};
    return kTable;
  }
};
BRIXY_NOD_CLASS_DEFINE(TPropTestBase, TNodFolder)

struct TGain {
  // Sits one level down inside the node, where a plain member pointer cannot reach, so rows 6 and
  // 10 get at it through a lambda returning a reference.
  double Value = 0;
};

// One row of each kind; 3 is a row declared by hand between two ranges.
class TPropTestNode : public TPropTestBase {
  BRIXY_NOD_CLASS(TPropTestNode)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 993); }
  void Action(int action) override {
    TPropTestBase::Action(action);
    if (action != kActCreate) return;
    // Children follow declaration order, so the range is split around index 3: row 2, then the
    // hand-made child, then rows 4 to 9. Indexes 10 and 1 of this table lie outside both ranges
    // and get no child here.
    Props().Declare(*this, 2, 2);
    hand = DeclareProperty(3, TTestPropVirtualLong::StaticClass(), kPropFlagsHidden, kTextAddress);
    Props().Declare(*this, 4, 9);
  }
  bool GetProperty(int32_t index, TVODRecord& rec) override {
    // This table goes before the parent's, so its row for index 1 hides the parent's while its
    // condition holds. When the condition fails the result is empty and the parent's row answers.
    if (const auto served = Props().Get(*this, index, rec)) return *served;
    return TPropTestBase::GetProperty(index, rec);
  }
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (const auto served = Props().Set(*this, index, rec)) return *served;
    return TPropTestBase::SetProperty(index, rec);
  }
  static const TPropTable<TPropTestNode>& Props() {
    using P = TProps<TPropTestNode>;
    using T = TPropTestNode;
    // An index may stand in more than one row if the conditions keep them apart: the two rows for
    // 10 test opposite states of one flag, so exactly one serves at a time.
    static constexpr TPropRow<T> kRows[] = {
        P::Text({2, kText, kPropFlagsStored, kTextLabel}, &T::label, 5),
        P::Long(PropByHand(3), &T::hand_value).Named("HandValue"),
        P::Short({4, kLong, kPropFlagsShown, kTextStatus}, &T::status, -5, 50)
            .OnChange(&T::Bump),
        P::Small({5, kLong, kPropFlagsShownRefresh, kTextUser}, &T::mode)
            .Then([](T& n) { ++n.writes; }),
        P::Double({6, kLong, kPropFlagsStored, kTextDate},
                  [](T& n) -> double& { return n.gain.Value; }, -1.5, 1.5)
            .OnlyIf([](const T& n) { return n.with_gain; }),
        P::Computed({7, kText, kPropFlagsShown, kTextComment},
                    [](T& n, TVODRecord& rec) {
                      // The text is built at each read and nothing is stored: with bumps at 4 it
                      // reads "4 bumps".
                      MakeValueString(rec, std::to_string(n.bumps) + " bumps");
                      return true;
                    }),
        P::Declared({8, &TTestPropLong::StaticClass, kPropFlagsHidden, kTextSize}),
        P::Bool({9, kLong, kPropFlagsStored, kTextName}, &T::on).AnswersChange().Named("On"),
        // Index 10 is of the node's kind; index 1 is the parent's except for
        // an analog node.
        P::Double(PropByHand(10), [](T& n) -> double& { return n.gain.Value; })
            .ServedIf([](const T& n) { return n.analog; }),
        P::Bool(PropByHand(10), &T::on).ServedIf([](const T& n) { return !n.analog; }),
        P::Long(PropByHand(1), &T::hand_value).ServedIf([](const T& n) { return n.analog; }),
    };
    static constexpr TPropTable<T> kTable{kRows};
    return kTable;
  }

  void Bump() { ++bumps; }

  std::string label;
  int32_t hand_value = 0;
  int16_t status = 0;
  int8_t mode = 0;
  TGain gain;
  bool on = false;
  bool analog = false;
  int bumps = 0;
  int writes = 0;
  TNod* hand = nullptr;
  // Static because the condition on row 6 is tested while the node is being created, before a
  // caller holds a node whose member it could set. All nodes share it.
  static inline bool with_gain = true;

 protected:
  TPropTestNode() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPropTestNode, TPropTestBase)

class PropTable : public TreeFixture {
 protected:
  TPropTestNode* Make(std::string_view name, bool with_gain) {
    TPropTestNode::with_gain = with_gain;
    auto* node = Add<TPropTestNode>(root.get(), name);
    // Back to the default, so that nodes made later get row 6 again.
    TPropTestNode::with_gain = true;
    return node;
  }
  static TVODRecord Long(int32_t v) {
    TVODRecord rec;
    MakeValueLong(rec, v);
    return rec;
  }
  static TVODRecord Double(double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    return rec;
  }
  static TVODRecord Text(std::string_view v) {
    TVODRecord rec;
    MakeValueString(rec, v);
    return rec;
  }
};

struct TDeclared {
  int32_t Index;
  uint8_t Flags;
  uint32_t TextId;
};

TEST_F(PropTable, DeclaresTheRowsInOrderWithTheHandRowsBetween) {
  const TDeclared expected[] = {
      {1, kPropFlagsStored, kTextValue},  {2, kPropFlagsStored, kTextLabel},
      {3, kPropFlagsHidden, kTextAddress}, {4, kPropFlagsShown, kTextStatus},
      {5, kPropFlagsShownRefresh, kTextUser}, {6, kPropFlagsStored, kTextDate},
      {7, kPropFlagsShown, kTextComment}, {8, kPropFlagsHidden, kTextSize},
      {9, kPropFlagsStored, kTextName},
  };
  TPropTestNode* node = Make("Node", true);
  // Nine: one from the parent and 2 to 9 from this class.
  ASSERT_EQ(node->CountChildren(), int32_t(std::size(expected)));
  TNod* child = node->FirstChild();
  for (const TDeclared& e : expected) {
    SCOPED_TRACE(e.Index);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->PropertyIndex(), e.Index);
    EXPECT_EQ(child->RawFlags(), e.Flags);
    // The expected text goes through TNodName as well, so both sides are held in the same form.
    // Row 9 is named "On" in the table, yet its child carries the dictionary text.
    EXPECT_EQ(child->GetName().View(), TNodName(GetDictText(e.TextId)).View());
    child = child->NextSibling();
  }
  EXPECT_EQ(node->hand, node->PropertyNode(3));
  EXPECT_TRUE(node->PropertyNode(8)->IsA(TTestPropLong::StaticClass()));
}

TEST_F(PropTable, ARowUnderAFailedConditionIsNotDeclared) {
  TPropTestNode* node = Make("Node", false);
  EXPECT_EQ(node->PropertyNode(6), nullptr);
  EXPECT_EQ(node->CountChildren(), 8);
  // The skipped row leaves no gap: 5 is followed directly by 7.
  EXPECT_EQ(node->PropertyNode(5)->NextSibling(), node->PropertyNode(7));
}

TEST_F(PropTable, RangesAndSingleRows) {
  TPropTestNode* node = Make("Node", true);
  const auto& props = TPropTestNode::Props();
  // Declaring again finds the same children.
  EXPECT_EQ(props.Declare(*node, 4), node->PropertyNode(4));
  // A range answers with the node of its last row, here 5 and not 4.
  EXPECT_EQ(props.Declare(*node, 4, 5), node->PropertyNode(5));
  // A hand row alone declares nothing; an unknown index neither.
  EXPECT_EQ(props.Declare(*node, 3), nullptr);
  EXPECT_EQ(props.Declare(*node, 42), nullptr);
  EXPECT_EQ(node->CountChildren(), 9);
}

TEST_F(PropTable, ANamedRowGivesItsNameOthersNone) {
  const auto& props = TPropTestNode::Props();
  EXPECT_EQ(props.Name(3), "HandValue");
  // A name set after other modifiers stays with the row.
  EXPECT_EQ(props.Name(9), "On");
  EXPECT_TRUE(props.Find(9)->AnswerChange);
  EXPECT_EQ(props.Name(2), "");
  EXPECT_EQ(props.Name(42), "");
  // Naming does not change how the row reads and writes.
  TPropTestNode* node = Make("Node", true);
  TVODRecord rec;
  MakeValueLong(rec, 17);
  EXPECT_TRUE(node->SetProperty(3, rec));
  EXPECT_EQ(node->hand_value, 17);
}

TEST_F(PropTable, ReadsEachKindOfRow) {
  TPropTestNode* node = Make("Node", true);
  // The members are set directly, past the rows, so no after-write call runs and bumps keeps the 4
  // given below.
  node->level = 7;
  node->label = "abc";
  node->hand_value = -3;
  node->status = 12;
  node->mode = 2;
  node->gain.Value = 0.25;
  node->on = true;
  node->bumps = 4;
  struct {
    int32_t Index;
    // The value type follows the member and not the declared class: rows 4, 5 and 9 all use kLong
    // but read as short, small and boolean.
    uint8_t Type;
    std::string Text;
  } const cases[] = {
      {1, kVtLong, "7"},     {2, kVtString, "abc"}, {3, kVtLong, "-3"},
      {4, kVtShort, "12"},   {5, kVtSmall, "2"},    {7, kVtString, "4 bumps"},
      {9, kVtBoolean, "True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    TVODRecord rec;
    ASSERT_TRUE(node->GetProperty(c.Index, rec));
    EXPECT_EQ(rec.ValueType, c.Type);
    EXPECT_EQ(ValueAsText(rec), c.Text);
  }
  TVODRecord rec;
  ASSERT_TRUE(node->GetProperty(6, rec));
  EXPECT_EQ(rec.ValueType, kVtDouble);
  EXPECT_DOUBLE_EQ(ValueAsDouble(rec), 0.25);
  // Neither a declaration-only row nor an unknown index is served.
  EXPECT_FALSE(node->GetProperty(8, rec));
  EXPECT_FALSE(node->GetProperty(42, rec));
}

TEST_F(PropTable, WritesClampAndCutAtBothEdges) {
  TPropTestNode* node = Make("Node", true);
  // Row 4 holds -5 to 50, so 51 is stored as 50 and -6 as -5. Row 6 holds -1.5 to 1.5, and row 2
  // keeps five characters. The edge values themselves pass unchanged, and the expected texts use a
  // decimal comma.
  struct {
    int32_t Index;
    TVODRecord Rec;
    std::string Stored;
  } const cases[] = {
      {4, Long(51), "50"},    {4, Long(50), "50"},     {4, Long(-6), "-5"},
      {4, Long(-5), "-5"},    {4, Long(7), "7"},       {6, Double(2), "1,5"},
      {6, Double(-9), "-1,5"}, {6, Double(0.5), "0,5"}, {2, Text("abcdefg"), "abcde"},
      {2, Text("xy"), "xy"},  {1, Long(123456), "123456"}, {3, Long(8), "8"},
      {5, Long(-2), "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    SCOPED_TRACE(c.Stored);
    // A value that had to be clamped or cut still counts as a successful write.
    EXPECT_TRUE(node->SetProperty(c.Index, c.Rec));
    TVODRecord rec;
    ASSERT_TRUE(node->GetProperty(c.Index, rec));
    EXPECT_EQ(ValueAsText(rec), c.Stored);
  }
}

TEST_F(PropTable, ReadOnlyRefusesAndUnservedIndexesGoToTheParent) {
  TPropTestNode* node = Make("Node", true);
  EXPECT_FALSE(node->SetProperty(7, Text("9 bumps")));
  EXPECT_EQ(node->bumps, 0);
  EXPECT_FALSE(node->SetProperty(8, Long(1)));
  EXPECT_FALSE(node->SetProperty(42, Long(1)));
  // Property 1 is the parent's row.
  EXPECT_TRUE(node->SetProperty(1, Long(5)));
  // The node is not analog, so its own row for index 1 stands aside and hand_value is not the
  // target.
  EXPECT_EQ(node->level, 5);
}

TEST_F(PropTable, AfterWriteCallsAndAnswers) {
  TPropTestNode* node = Make("Node", true);
  // OnChange: only when the member changed (the clamped value counts).
  node->SetProperty(4, Long(60));
  node->SetProperty(4, Long(70));
  node->SetProperty(4, Long(1));
  // From 0, writing 60 stores 50 and counts once; 70 clamps to 50 again and does not count; 1
  // counts as the second change.
  EXPECT_EQ(node->bumps, 2);
  // Then: after every write.
  node->SetProperty(5, Long(1));
  node->SetProperty(5, Long(1));
  EXPECT_EQ(node->writes, 2);
  // AnswersChange: the write answers whether the member changed.
  EXPECT_TRUE(node->SetProperty(9, Long(1)));
  // False here means "served, but unchanged". The override returns it without asking the parent.
  EXPECT_FALSE(node->SetProperty(9, Long(1)));
  EXPECT_TRUE(node->on);
}

TEST_F(PropTable, ARowServesOnlyTheNodesItsConditionHolds) {
  TPropTestNode* node = Make("Node", true);
  struct {
    bool Analog;
    int32_t Index;
    TVODRecord Rec;
    uint8_t Type;
    std::string Read;
  } const cases[] = {
      {false, 10, Long(1), kVtBoolean, "True"},
      {true, 10, Double(0.75), kVtDouble, "0,75"},
      {false, 1, Long(4), kVtLong, "4"},
      {true, 1, Long(6), kVtLong, "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Index) + (c.Analog ? " analog" : " digital"));
    // Switched on a node that already exists: the condition is tested at each access, not fixed at
    // declaration.
    node->analog = c.Analog;
    EXPECT_TRUE(node->SetProperty(c.Index, c.Rec));
    TVODRecord rec;
    ASSERT_TRUE(node->GetProperty(c.Index, rec));
    EXPECT_EQ(rec.ValueType, c.Type);
    EXPECT_EQ(ValueAsText(rec), c.Read);
  }
  // Each write went to the member of the row that served it.
  EXPECT_TRUE(node->on);
  EXPECT_DOUBLE_EQ(node->gain.Value, 0.75);
  EXPECT_EQ(node->level, 4);
  // The last case wrote 6 here and left the parent's level at the 4 of the case before.
  EXPECT_EQ(node->hand_value, 6);
}

TEST_F(PropTable, AWriteAnnouncesThePropertyNode) {
  TPropTestNode* node = Make("Node", true);
  // The same action the root's first pass applies to the tree.
  root->ApplyAction(kActStart);
  int notices = 0;
  struct TCount : TObject {
    void OnNotice(TNod*, int notice) {
      if (notice == kNoticeChanged) ++*count;
    }
    // A local struct cannot use the test's local variables, so it reaches the counter through a
    // pointer, set before subscribing.
    int* count;
  } counter;
  counter.count = &notices;
  ASSERT_TRUE(node->PropertyNode(4)->Subscribe(NodNoticeMethod<&TCount::OnNotice>(&counter)));
  node->SetProperty(4, Long(3));
  node->SetProperty(4, Long(3));
  // The first write moves status from 0 to 3 and is announced; the second stores the same 3 and is
  // not.
  EXPECT_EQ(notices, 1);
  // The counter ends with this function while the tree lives on in the fixture, so the
  // subscription has to go first. It is identified by the same method and object.
  node->PropertyNode(4)->Unsubscribe(NodNoticeMethod<&TCount::OnNotice>(&counter));
}

}  // namespace
}  // namespace core_test
