// I/O pins: the named children through which resources and function blocks
// exchange values.
//
// An input pin carries property 1 "Link" (a TNodLinkRCplDyn) to its source,
// normally an output pin of another node, and keeps the last value received.
// The value flows: the output announces a change, the link hears it as a
// subscriber and delivers the value (complemented while its "Not" is set) to
// the input through TNod::LinkInput, the input stores it when it differs and
// announces its own change, and the owner hears of it in TNod::Changed. An
// input whose source refreshes on read pulls the source's value before every
// read.
//
// An output offers a value: a virtual output is served by its owner's
// GetProperty / SetProperty with the pin's property index (the owner
// announces changes on the pin), a stored output keeps the value itself.
//
// Pins also carry what the block and resource views draw: enabled, a
// position, the public mark (flag bit 6) and an optional label child
// "Title". Pins report the class ids of the stored typed properties of their
// value type; the class-id factory makes those properties for them, so pins
// are not registered (their owners declare them before a file is read).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tree/values/links.h"

class TNodPropIO : public TNodMajor {
  BRIXY_NOD_CLASS(TNodPropIO)

 public:
  bool Enabled() const { return enabled_ != 0; }
  void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }
  int16_t Position() const { return position_; }
  void SetPosition(int16_t position) { position_ = position; }

  // Cuts the pin's wiring (nothing here; see the inputs and outputs).
  virtual void Disconnect() {}
  // "." and the pin's name: its path relative to its owner (20 characters).
  virtual std::string PinPath() const;
  // The label's text; else, below a function block, the block's name, "."
  // and the pin's name (39); below a resource, the resource's caption, "."
  // and the pin's name; else the base caption. 63 characters.
  std::string GetCaption() const override;
  // The label child "Title", or nil.
  TNod* CaptionNode() const override;

 protected:
  TNodPropIO() = default;

 private:
  uint8_t enabled_ = 0;
  int16_t position_ = 0;
};

class TNodPropIOIn : public TNodPropIO {
  BRIXY_NOD_CLASS(TNodPropIOIn)

 public:
  // Create: declares property 1 "Link".
  void Action(int action) override;
  // The link forgets its source and its pending path; the value stays.
  void Disconnect() override;
  TNodLinkRCplDyn* Link() const;
  // The link exists and has a target.
  bool IsLinked() const;

 protected:
  TNodPropIOIn() = default;
  // Before a read: a source that refreshes on read delivers its value now.
  void Pull();
};

class TNodPropIOInBoolean : public TNodPropIOIn {
  BRIXY_NOD_CLASS(TNodPropIOInBoolean)

 public:
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  bool Value();

 protected:
  TNodPropIOInBoolean() = default;

 private:
  bool value_ = false;
};

class TNodPropIOInInteger : public TNodPropIOIn {
  BRIXY_NOD_CLASS(TNodPropIOInInteger)

 public:
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  int32_t Value();

 protected:
  TNodPropIOInInteger() = default;

 private:
  int32_t value_ = 0;
};

class TNodPropIOInAnalog : public TNodPropIOIn {
  BRIXY_NOD_CLASS(TNodPropIOInAnalog)

 public:
  static void Describe(TNodDescriptor& d);
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  double Value();

 protected:
  TNodPropIOInAnalog() = default;

 private:
  double value_ = 0.0;
};

class TNodPropIOInString : public TNodPropIOIn {
  BRIXY_NOD_CLASS(TNodPropIOInString)

 public:
  static void Describe(TNodDescriptor& d);
  // Through the web layer's editors (typed_props.h): a text pin named like a
  // password (a mail resource's PSW) is a secret and is never shown.
  bool HtmlEditValue(THTMLBuffer& page, bool editable) override;
  // A secret pin reads as an empty text to everyone (pages, the web service,
  // exports, the console) except the structure file being saved; its owner
  // reads the secret through Value().
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  std::string Value();

 protected:
  TNodPropIOInString() = default;

 private:
  std::string value_;
};

class TNodPropIOOut : public TNodPropIO {
  BRIXY_NOD_CLASS(TNodPropIOOut)

 public:
  // Every subscriber is told that it is dropped (notice 1) and the list is
  // freed; links that pointed here keep the path pending.
  void Disconnect() override;

 protected:
  TNodPropIOOut() = default;
  // The owner's property served under the pin's index.
  bool GetServed(TVODRecord& rec);
  bool SetServed(const TVODRecord& rec);
};

#define BRIXY_PIN_OUT_VIRTUAL_CLASS(Name)          \
  class Name : public TNodPropIOOut {              \
    BRIXY_NOD_CLASS(Name)                          \
                                                   \
   public:                                         \
    static void Describe(TNodDescriptor& d);       \
    bool GetValue(TVODRecord& rec) override;       \
    bool SetValue(const TVODRecord& rec) override; \
                                                   \
   protected:                                      \
    Name() = default;                              \
  };

BRIXY_PIN_OUT_VIRTUAL_CLASS(TNodPropIOOutVirtualDigital)
BRIXY_PIN_OUT_VIRTUAL_CLASS(TNodPropIOOutVirtualInteger)
BRIXY_PIN_OUT_VIRTUAL_CLASS(TNodPropIOOutVirtualAnalog)
BRIXY_PIN_OUT_VIRTUAL_CLASS(TNodPropIOOutVirtualString)

#undef BRIXY_PIN_OUT_VIRTUAL_CLASS

class TNodPropIOOutDigital : public TNodPropIOOutVirtualDigital {
  BRIXY_NOD_CLASS(TNodPropIOOutDigital)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  bool Value() const { return value_; }

 protected:
  TNodPropIOOutDigital() = default;

 private:
  bool value_ = false;
};

class TNodPropIOOutAnalog : public TNodPropIOOutVirtualAnalog {
  BRIXY_NOD_CLASS(TNodPropIOOutAnalog)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  double Value() const { return value_; }

 protected:
  TNodPropIOOutAnalog() = default;

 private:
  double value_ = 0.0;
};

class TNodPropIOOutString : public TNodPropIOOutVirtualString {
  BRIXY_NOD_CLASS(TNodPropIOOutString)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  const std::string& Value() const { return value_; }

 protected:
  TNodPropIOOutString() = default;

 private:
  std::string value_;
};

// ---- Declaring and setting up pins ---------------------------------------

// The owner's child of that name, made when missing (as property index of
// the owner with flags kPropFlagsStored, or as a plain child for index 0, started unless
// the owner is still being created); nil when a child of that name is of
// another class. Sets the public mark when asked (never clears it) and
// stores enabled and position.
TNodPropIO* NodDeclarePinNamed(TNod* owner, int32_t index, const TNodClass& pin_class,
                               std::string_view name, bool is_public, bool enabled,
                               int16_t position);
// One row of a class's table of pins, each declared enabled.
struct TPinDecl {
  int32_t index;
  const TNodClass& (*cls)();
  const char* name;
  int16_t position;
  bool is_public;
};
void NodDeclarePins(TNod* owner, std::span<const TPinDecl> pins);
// The same, named by a dictionary text.
TNodPropIO* NodDeclarePin(TNod* owner, int32_t index, const TNodClass& pin_class,
                          uint32_t name_text_id, bool is_public, bool enabled, int16_t position);
// The same, and the pin's measurement-unit code.
TNodPropIO* NodDeclareAnalogPin(TNod* owner, int32_t index, const TNodClass& pin_class,
                                uint32_t name_text_id, bool is_public, bool enabled,
                                int16_t position, int32_t unit_code);
// Pin N of the owner: the public mark set (when asked and allowed) or
// cleared, enabled and position stored. Nil without pin N.
TNodPropIO* NodSetPinState(TNod* owner, int32_t index, bool is_public, bool enabled,
                           int16_t position);
// Enables or disables pin N: enabling makes it public when allowed,
// disabling makes it private. The pin (unchanged when already so) or nil.
TNodPropIO* NodEnablePin(TNod* owner, int32_t index, bool enabled);
// Switches pin N: public mark equal to enabled, and a disabled pin is
// disconnected. 1 when it switched, 0 otherwise (no pin, no change).
uint8_t NodSwitchPin(TNod* owner, int32_t index, bool enabled);
// False for an input wired to an output of its own resource (the owner is a
// resource and the nearest resource above the link's target); true
// otherwise.
bool NodPinMayBePublic(TNodPropIO* pin, TNod* owner);
// Sets the public mark; a public pin with a text gets the label child
// "Title" holding it, otherwise the label child goes.
void NodSetPinLabel(TNodPropIO* pin, bool is_public, std::string_view text);
// The label's text (63 characters); empty without one.
std::string NodPinLabelText(const TNodPropIO* pin);
// Deletes the label of every pin in the node's subtree.
void NodDropPinLabels(TNod* node);
// Turns the path form (relative or absolute) of every public input of the
// subtree to the opposite of the first one's.
void NodToggleLinkForm(TNod* node);
// Flag bit 6.
bool NodIsPublic(const TNod* node);
// 0 disabled; 258 an output; an input 136, or 32904 with its "Not" set.
int32_t NodPinDrawKind(TNodPropIO* pin);

// True for a text input pin named like a password ("PSW", "Password", case
// ignored): the pin is write-only.
bool NodIsSecretTextPin(const TNod& node);

// ---- Owners of other layers ----------------------------------------------

// The class ids of the resource and function-block base classes, which the
// captions and the public rule look for. Their classes live in higher
// layers and are found through the class-id factory once registered.
inline constexpr int32_t kClassIdResource = 62;       // TNodRess
inline constexpr int32_t kClassIdFunctionBlock = 63;  // TNodFnct
// True when the class registered under the id is known and the node is of it.
bool NodIsOfClassId(const TNod* node, int32_t class_id);
