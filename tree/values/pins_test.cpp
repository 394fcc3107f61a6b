#include "tree/values/pins.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

// Stand-ins for the resource and function-block bases of the higher layers,
// found by the pins through their class ids. The resource serves property 2
// (a virtual digital output) from a field.
class TFakeRess : public TChangeWatch {
  BRIXY_NOD_CLASS(TFakeRess)

 public:
  bool GetProperty(int32_t index, TVODRecord& rec) override {
    // Refusing other indexes matters: a virtual pin declared under a different index would
    // otherwise read this field.
    if (index != 2) return false;
    MakeValueBoolean(rec, state);
    return true;
  }
  bool SetProperty(int32_t index, const TVODRecord& rec) override {
    if (index != 2) return false;
    // Stores into the field and announces on pin 2, so linked inputs hear of it. Assigning state
    // directly skips that announcement.
    PutBoolean(2, rec, state);
    return true;
  }
  bool state = false;

 protected:
  TFakeRess() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFakeRess, TChangeWatch)

class TFakeFnct : public TChangeWatch {
  BRIXY_NOD_CLASS(TFakeFnct)

 protected:
  TFakeFnct() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFakeFnct, TChangeWatch)

class Pins : public ValuesFixture {
 protected:
  // The base fixture runs first because it provides root. Out and In are stored analog pins and
  // State is served by R, so both kinds of output have a matching input to wire.
  void SetUp() override {
    ValuesFixture::SetUp();
    RegisterNodClassAs(kClassIdResource, TFakeRess::StaticClass());
    RegisterNodClassAs(kClassIdFunctionBlock, TFakeFnct::StaticClass());
    ress = Add<TFakeRess>(root.get(), "R");
    out = NodDeclarePinNamed(ress, 1, TNodPropIOOutAnalog::StaticClass(), "Out", true, true, 3);
    state = NodDeclarePinNamed(ress, 2, TNodPropIOOutVirtualDigital::StaticClass(), "State", true,
                               true, 4);
    block = Add<TFakeFnct>(root.get(), "B");
    in = static_cast<TNodPropIOInAnalog*>(
        NodDeclarePinNamed(block, 1, TNodPropIOInAnalog::StaticClass(), "In", true, true, 1));
    flag = static_cast<TNodPropIOInBoolean*>(
        NodDeclarePinNamed(block, 2, TNodPropIOInBoolean::StaticClass(), "Flag", true, true, 2));
  }
  // Setting the text only gives the link a path; the pass that follows lets it find the node and
  // subscribe. An empty path unwires the input.
  void Wire(TNodPropIOIn* input, std::string_view path) {
    input->Link()->SetText(path);
    Pass();
  }

  TFakeRess* ress = nullptr;
  TFakeFnct* block = nullptr;
  TNodPropIO* out = nullptr;
  TNodPropIO* state = nullptr;
  TNodPropIOInAnalog* in = nullptr;
  TNodPropIOInBoolean* flag = nullptr;
  TNoticeLog log;
};

// Stored and virtual outputs of one value type share a row's id, type and icon, as do their class
// descriptors.
TEST_F(Pins, DescriptorsReportTheStoredPropertyIds) {
  struct Row {
    const TNodClass& cls;
    int32_t id;
    uint8_t type;
    uint32_t icon;
  };
  const Row rows[] = {
      {TNodPropIOInBoolean::StaticClass(), 17, kVtBoolean, 280410},
      {TNodPropIOInInteger::StaticClass(), 20, kVtLong, 280527},
      {TNodPropIOInAnalog::StaticClass(), 22, kVtDouble, 280527},
      {TNodPropIOInString::StaticClass(), 23, kVtString, 280645},
      {TNodPropIOOutVirtualDigital::StaticClass(), 17, kVtBoolean, 280049},
      {TNodPropIOOutDigital::StaticClass(), 17, kVtBoolean, 280049},
      {TNodPropIOOutVirtualInteger::StaticClass(), 20, kVtLong, 280166},
      {TNodPropIOOutVirtualAnalog::StaticClass(), 22, kVtDouble, 280166},
      {TNodPropIOOutAnalog::StaticClass(), 22, kVtDouble, 280166},
      {TNodPropIOOutVirtualString::StaticClass(), 23, kVtString, 280289},
      {TNodPropIOOutString::StaticClass(), 23, kVtString, 280289},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls.Name()));
    EXPECT_EQ(r.cls.Descriptor().ClassId, r.id);
    EXPECT_EQ(r.cls.Descriptor().ValueType, r.type);
    EXPECT_EQ(r.cls.Descriptor().Icon, r.icon);
  }
  EXPECT_EQ(in->ClassID(), 22);
  EXPECT_EQ(in->PropertyIndex(), 1);
  // The published bit is masked out because SetUp declared the pin public; the expected value
  // describes the remaining bits.
  EXPECT_EQ(in->RawFlags() & ~kNodPublished, 0xB7);
  EXPECT_EQ(in->Link()->GetName().View(), "Link");
  EXPECT_EQ(in->PinPath(), ".In");
}

// A text pin named like a password is write-only: whoever reads its value
// gets an empty text, its owner and the structure file the secret.
TEST_F(Pins, PasswordTextPinsReadEmptyExceptToTheirOwnerAndTheStructureFile) {
  struct Row {
    const char* name;
    bool secret;
  };
  // The third row checks that case is ignored and that a part of the name is enough: "pswd"
  // becomes "PSWD", which contains "PSW".
  const Row rows[] = {{"PSW", true}, {"MailPassword", true}, {"pswd", true},
                      {"Login", false}, {"Status", false}};
  int32_t index = 10;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* pin = static_cast<TNodPropIOInString*>(
        NodDeclarePinNamed(block, index, TNodPropIOInString::StaticClass(), r.name, true, true,
                           index));
    ++index;
    ASSERT_NE(pin, nullptr);
    pin->SetText("s3cr3t");
    EXPECT_EQ(NodIsSecretTextPin(*pin), r.secret);
    EXPECT_EQ(pin->AsText(), r.secret ? "" : "s3cr3t");
    EXPECT_EQ(pin->Value(), "s3cr3t");
    root->SetSaving(true);
    EXPECT_EQ(pin->AsText(), "s3cr3t");
    // Reset before the next row, whose first read expects the masked text.
    root->SetSaving(false);
  }
  // Other pins named so are no secrets: only text inputs carry one.
  TNod* out_psw = NodDeclarePinNamed(ress, 20, TNodPropIOOutString::StaticClass(), "OutPSW", true,
                                     true, 20);
  ASSERT_NE(out_psw, nullptr);
  EXPECT_FALSE(NodIsSecretTextPin(*out_psw));
}

TEST_F(Pins, OutputChangeReachesTheInputAndItsOwner) {
  Wire(in, ":R.Out");
  EXPECT_TRUE(in->IsLinked());
  block->changed.clear();
  out->SetDouble(3.5);
  EXPECT_EQ(in->Value(), 3.5);
  ASSERT_FALSE(block->changed.empty());
  EXPECT_EQ(block->changed.back(), in);
  // A value equal to the stored one reaches no further.
  in->Subscribe(log.Method());
  out->SetDouble(1.0);
  // The value goes 3.5, 1.0, 3.5, which is two changes and so two notices. The direct write of 3.5
  // afterwards equals the stored value and adds neither a notice nor an owner call.
  out->SetDouble(3.5);
  const size_t seen = block->changed.size();
  in->SetDouble(3.5);
  EXPECT_EQ(block->changed.size(), seen);
  EXPECT_EQ(log.Count(kNoticeChanged), 2);
  // While linked, the input is not settable (its value comes from the link).
  EXPECT_FALSE(in->IsSettable());
}

TEST_F(Pins, VirtualOutputIsServedByItsOwner) {
  Wire(flag, ":R.State");
  TVODRecord rec;
  MakeValueBoolean(rec, true);
  ress->SetProperty(2, rec);  // the owner announces on the pin
  EXPECT_TRUE(flag->Value());
  EXPECT_TRUE(state->AsBoolean());
  // The write takes the route pin, SetServed, SetProperty of R, field, and the announcement then
  // brings false to the linked input.
  state->SetBoolean(false);  // written through the owner
  EXPECT_FALSE(ress->state);
  EXPECT_FALSE(flag->Value());
}

TEST_F(Pins, NotInvertsABooleanInputAtOnce) {
  Wire(flag, ":R.State");
  EXPECT_FALSE(flag->Value());
  EXPECT_EQ(NodPinDrawKind(flag), 136);
  // Child 1 of the link is its "Not". No pass follows, so the complemented value must be delivered
  // right away: the source is still false and the input turns true.
  flag->Link()->SetChildBoolean(1, true);
  EXPECT_TRUE(flag->Value());
  EXPECT_EQ(NodPinDrawKind(flag), 32904);
  EXPECT_EQ(NodPinDrawKind(out), 258);
  NodEnablePin(block, 2, false);
  EXPECT_EQ(NodPinDrawKind(flag), 0);
}

TEST_F(Pins, ReadPullsASourceThatRefreshesOnRead) {
  Wire(flag, ":R.State");
  ress->state = true;  // changed behind the pin's back, not announced
  // The link was not told and the source is not marked as refreshing, so the input still holds the
  // false delivered earlier.
  EXPECT_FALSE(flag->Value());
  state->SetFlags(uint8_t(state->RawFlags() | kNodRefresh));
  Wire(flag, "");  // noted at subscription: subscribe again
  Wire(flag, ":R.State");
  // Each direct assignment from here on is visible only if the read itself fetches it. Checking
  // false and then true rules out a value left over from the subscription.
  ress->state = false;
  EXPECT_FALSE(flag->Value());
  ress->state = true;
  EXPECT_TRUE(flag->Value());
  EXPECT_TRUE(flag->AsBoolean());
}

TEST_F(Pins, DisconnectingAnInputKeepsItsValue) {
  Wire(in, ":R.Out");
  out->SetDouble(2.0);
  // The link loses its path as well as its target, so the later change to 9.0 has no way back to
  // this input.
  in->Disconnect();
  EXPECT_FALSE(in->IsLinked());
  EXPECT_EQ(in->Link()->AsText(), "");
  EXPECT_EQ(in->Value(), 2.0);
  EXPECT_TRUE(in->IsSettable());
  out->SetDouble(9.0);
  EXPECT_EQ(in->Value(), 2.0);
}

TEST_F(Pins, SwitchingAnOutputOffDisconnectsEnablingDoesNot) {
  Wire(in, ":R.Out");
  EXPECT_EQ(out->SubscriberCount(), 1);
  EXPECT_EQ(NodEnablePin(ress, 1, false), out);
  EXPECT_EQ(out->SubscriberCount(), 1);
  EXPECT_FALSE(NodIsPublic(out));
  // Also restores the enabled state that the next step needs: NodSwitchPin returns 1 only when the
  // state really changes, and 0 for the repeat and for the missing pin 9.
  NodEnablePin(ress, 1, true);
  EXPECT_TRUE(NodIsPublic(out));

  EXPECT_EQ(NodSwitchPin(ress, 1, false), 1);
  EXPECT_EQ(NodSwitchPin(ress, 1, false), 0);
  EXPECT_EQ(NodSwitchPin(ress, 9, true), 0);
  EXPECT_EQ(out->SubscriberCount(), 0);
  EXPECT_FALSE(NodIsPublic(out));
  // The link keeps the output's path pending.
  EXPECT_EQ(in->Link()->HeldTarget(), nullptr);
  EXPECT_EQ(in->Link()->PendingPath(), ":R.Out");
}

TEST_F(Pins, DeclaringOverAChildOfAnotherClassGivesNil) {
  const int32_t before = block->CountChildren();
  // "In" already exists as an analog input, so the integer class is refused before any child is
  // made.
  EXPECT_EQ(NodDeclarePinNamed(block, 5, TNodPropIOInInteger::StaticClass(), "In", true, true, 0),
            nullptr);
  EXPECT_EQ(block->CountChildren(), before);
  // Declaring again with the same class gives the same pin, keeps the public
  // mark and stores the new state.
  TNodPropIO* again =
      NodDeclarePinNamed(block, 1, TNodPropIOInAnalog::StaticClass(), "In", false, false, 7);
  EXPECT_EQ(again, in);
  EXPECT_TRUE(NodIsPublic(in));
  EXPECT_FALSE(in->Enabled());
  EXPECT_EQ(in->Position(), 7);
  // A pin declared while the owner runs is started at once.
  TNodPropIO* late =
      NodDeclarePin(block, 0, TNodPropIOInInteger::StaticClass(), kTextPropSize, false, true, 0);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->State(), kNodRunning);
  // The link is a child made during the pin's creation, so this shows that starting the pin
  // reaches it too.
  EXPECT_EQ(static_cast<TNodPropIOIn*>(late)->Link()->State(), kNodRunning);
  TNodPropIO* analog = NodDeclareAnalogPin(block, 6, TNodPropIOOutAnalog::StaticClass(),
                                           kTextXCount, false, true, 0, 17);
  ASSERT_NE(analog, nullptr);
  EXPECT_EQ(analog->UnitCode(), 17);
}

TEST_F(Pins, InputWiredToItsOwnResourceStaysPrivate) {
  auto* own = static_cast<TNodPropIOInAnalog*>(
      NodDeclarePinNamed(ress, 3, TNodPropIOInAnalog::StaticClass(), "Back", false, true, 0));
  // The target Out lies below R, which also owns this input, so the nearest resource above the
  // target is the owner itself.
  Wire(own, ":R.Out");
  EXPECT_FALSE(NodPinMayBePublic(own, ress));
  NodSetPinState(ress, 3, true, true, 0);
  EXPECT_FALSE(NodIsPublic(own));
  // Disabling comes first because enabling an enabled pin returns early and would not test the
  // rule.
  NodEnablePin(ress, 3, false);
  NodEnablePin(ress, 3, true);
  EXPECT_FALSE(NodIsPublic(own));
  // Wired elsewhere it may be public.
  Wire(own, ":B.In");
  // B is a function block directly below the root, so no resource lies above the target and the
  // rule lets the pin become public.
  NodSetPinState(ress, 3, true, true, 0);
  EXPECT_TRUE(NodIsPublic(own));
}

TEST_F(Pins, LabelsAndCaptions) {
  EXPECT_EQ(in->GetCaption(), "B.In");
  EXPECT_EQ(out->GetCaption(), ress->GetCaption() + ".Out");
  NodSetPinLabel(in, true, "Supply temperature");
  EXPECT_EQ(NodPinLabelText(in), "Supply temperature");
  EXPECT_EQ(in->GetCaption(), "Supply temperature");
  ASSERT_NE(in->CaptionNode(), nullptr);
  EXPECT_EQ(in->CaptionNode()->GetName().View(), "Title");
  // The pin was already running when labelled, so the label has to be started with it.
  EXPECT_EQ(in->CaptionNode()->State(), kNodRunning);
  NodSetPinLabel(in, false, "ignored");
  EXPECT_EQ(in->CaptionNode(), nullptr);
  EXPECT_FALSE(NodIsPublic(in));

  NodSetPinLabel(in, true, "A");
  NodSetPinLabel(out, true, "B");
  // Starts at the root, so one call clears labels below both R and B.
  NodDropPinLabels(root.get());
  EXPECT_EQ(NodPinLabelText(in), "");
  EXPECT_EQ(NodPinLabelText(out), "");
  // A pin under a plain folder is captioned by its path.
  TNod* folder = Add<TNodFolder>(root.get(), "F");
  TNodPropIO* plain =
      NodDeclarePinNamed(folder, 0, TNodPropIOOutDigital::StaticClass(), "P", false, true, 0);
  EXPECT_EQ(plain->GetCaption(), ":F.P");
}

TEST_F(Pins, ToggleLinkFormSwitchesEveryPublicInput) {
  Wire(in, ":R.Out");
  Wire(flag, ":R.State");
  // Both links start out absolute, so whichever comes first in the tree turns the pair relative.
  // The second call finds relative links and restores the original text.
  NodToggleLinkForm(block);
  EXPECT_TRUE(in->Link()->IsRelative());
  EXPECT_EQ(in->Link()->AsText(), "....R.Out");
  EXPECT_EQ(flag->Link()->AsText(), "....R.State");
  EXPECT_TRUE(in->IsLinked());
  NodToggleLinkForm(block);
  EXPECT_EQ(in->Link()->AsText(), ":R.Out");
}

TEST_F(Pins, FreeingTheSourceResourceLeavesInputsSafe) {
  Wire(in, ":R.Out");
  out->SetDouble(4.0);
  // Deletes the source while a link still points at it. The input keeps 4.0, and a new R with an
  // Out is found again by path after a pass, without rewiring.
  root->DeleteChild(ress);
  EXPECT_FALSE(in->IsLinked());
  EXPECT_EQ(in->Value(), 4.0);
  Pass(2);
  auto* again = Add<TFakeRess>(root.get(), "R");
  TNodPropIO* out2 =
      NodDeclarePinNamed(again, 1, TNodPropIOOutAnalog::StaticClass(), "Out", true, true, 0);
  Pass();
  out2->SetDouble(5.0);
  EXPECT_EQ(in->Value(), 5.0);
}

}  // namespace
}  // namespace values_test
