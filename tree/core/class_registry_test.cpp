/*
 * Checks how ids, table names and value types lead to node classes, and which registrations are
 * accepted or refused. Results are compared by address, because each class is represented by one
 * object that StaticClass returns. The registration functions take no registry argument, so what
 * one test registers stays visible to tests that run later in the same process. The two classes
 * declared first serve as the material for the registration tests.
 */
#include "tree/core/class_registry.h"

#include <gtest/gtest.h>

#include "tree/core/core_test_nodes.h"
#include "tree/core/plain_value.h"

namespace core_test {
namespace {

// Stand-ins for classes of later subsystems, named as the id table names
// them.
class TNodWEBFileImg : public TNodMajor {
  BRIXY_NOD_CLASS(TNodWEBFileImg)

 public:
  // The descriptor says 71 while the table lists this name at 68, so registration has to cope with
  // a class reached by more than one id.
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 71); }

 protected:
  TNodWEBFileImg() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TNodWEBFileImg, TNodMajor)

class TNodVarLong : public TNodPlainValue {
  BRIXY_NOD_CLASS(TNodVarLong)

 public:
  // Id 36 is the one TNodPlainLong holds after the core registration, which sets up the
  // replacement test.
  static void Describe(TNodDescriptor& d) { NodDescribe(d, kVtLong, 36); }

 protected:
  TNodVarLong() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TNodVarLong, TNodPlainValue)

TEST(ClassRegistry, TableAndCoreClasses) {
  const TNodClass& none = TNod::StaticClass();
  for (int32_t id : {0, 32, 903, -1, 70000}) EXPECT_EQ(&NodClassByID(id), &none) << id;
  EXPECT_EQ(&NodClassByID(1), &TNodRoot::StaticClass());
  EXPECT_EQ(&NodClassByID(2), &TNodFolder::StaticClass());
  EXPECT_EQ(NodClassTableName(902), "TNodVarBlobJson");
  EXPECT_EQ(NodClassTableName(68), "TNodWEBFileImg");
  EXPECT_EQ(NodClassTableName(32), "");
  EXPECT_EQ(NodClassTableName(750), "TNodPTC_DC");
  // Until its subsystem registers it, a listed id gives TNod.
  EXPECT_EQ(&NodClassByID(902), &none);
  EXPECT_FALSE(NodClassKnown(902));
}

TEST(ClassRegistry, ValueTypeFallBack) {
  // Indexed by value type: types 1 to 8 give 33 to 40, while 0 and 9 to 16 fall back to 2, the
  // folder.
  const int32_t expected[] = {2, 33, 34, 35, 36, 37, 38, 39, 40, 2, 2, 2, 2, 2, 2, 2, 2};
  for (uint8_t type = 0; type <= 16; ++type) {
    EXPECT_EQ(NodClassIdForValueType(type), expected[type]) << int(type);
  }
  EXPECT_EQ(&NodClassForValueType(kVtNone), &TNodFolder::StaticClass());
  EXPECT_EQ(NodClassID(NodClassForValueType(kVtDouble)), 38);
  EXPECT_EQ(NodClassForValueType(kVtBLOB).Descriptor().ValueType, kVtBLOB);
}

TEST(ClassRegistry, RegistrationByTableName) {
  ASSERT_TRUE(RegisterNodClass(TNodWEBFileImg::StaticClass()));
  for (int32_t id : {67, 68, 71}) EXPECT_EQ(&NodClassByID(id), &TNodWEBFileImg::StaticClass());
  EXPECT_TRUE(RegisterNodClass(TNodWEBFileImg::StaticClass()));  // again: no change
  // A name the table does not hold is refused; so is a taken id.
  EXPECT_FALSE(RegisterNodClass(TTestNode::StaticClass()));
  EXPECT_FALSE(RegisterNodClassAs(2, TTestNode::StaticClass()));
  EXPECT_FALSE(RegisterNodClassAs(70000, TTestNode::StaticClass()));
  EXPECT_EQ(&NodClassByID(2), &TNodFolder::StaticClass());
}

TEST(ClassRegistry, VariablesReplaceTheProvisionalCarriers) {
  RegisterTreeCoreClasses();
  // Holds only while nothing in this process has registered TNodVarLong yet.
  EXPECT_EQ(&NodClassByID(36), &TNodPlainLong::StaticClass());
  ASSERT_TRUE(RegisterNodClass(TNodVarLong::StaticClass()));
  EXPECT_EQ(&NodClassByID(36), &TNodVarLong::StaticClass());
  // Registering the core again leaves the variables in place.
  RegisterTreeCoreClasses();
  EXPECT_EQ(&NodClassByID(36), &TNodVarLong::StaticClass());
  // Replacing the carrier of 36 must leave its neighbour 35 alone.
  EXPECT_EQ(&NodClassByID(35), &TNodPlainShort::StaticClass());
}

TEST(ClassRegistry, ClassesKnowTheirAncestry) {
  EXPECT_TRUE(TNodRoot::StaticClass().InheritsFrom(TNodFolder::StaticClass()));
  EXPECT_TRUE(TNodRoot::StaticClass().InheritsFrom(TNod::StaticClass()));
  EXPECT_FALSE(TNodFolder::StaticClass().InheritsFrom(TNodRoot::StaticClass()));
  EXPECT_EQ(TNodFolder::StaticClass().Name(), "TNodFolder");
  // A class without its own descriptor inherits its parent's.
  EXPECT_EQ(NodClassID(TNodMajor::StaticClass()), 0);
  EXPECT_EQ(TNodPlainDouble::StaticClass().Descriptor().Icon, 203u);
  EXPECT_EQ(NodClassValueKind(TNodPlainDouble::StaticClass()), kVkAnalog);
  EXPECT_FALSE(NodClassIsFixed(TNodFolder::StaticClass()));
}

}  // namespace
}  // namespace core_test
