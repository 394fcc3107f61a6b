// Variables: named nodes that hold a value of their own.
//
// A variable stores its own name (TNodMajor), so it is made, moved and
// deleted by name like any named node; a class may also declare one as a
// numbered property. A written record is converted to the variable's type,
// stored only when it differs, and announced (TNod::NotifyChange); the write
// reports success either way. Texts are cut to the class's length before the
// comparison. A BLOB variable owns its buffer from its create action to its
// release action; a read refers to it (no copy).
//
// The typed variables stand under the value-type fall-back ids 33..40 of the
// class-id factory: a record whose class the factory does not know is made
// as the variable of its value type and keeps its class id, so it survives a
// load and a save unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree/core/node.h"
#include "tree/values/value_store.h"

class TBuffer;

class TNodVar : public TNodMajor {
  BRIXY_NOD_CLASS(TNodVar)

 public:
  // The parent's caption, ".", the own name (the name alone without parent);
  // 63 characters.
  std::string GetCaption() const override;

 protected:
  TNodVar() = default;
};

#define BRIXY_VAR_CLASS(Name, Kind, Type)                                                    \
  class Name : public TNodStoredValue<TNodVar, Type, MakeValue##Kind, &TNod::Assign##Kind> { \
    BRIXY_NOD_CLASS(Name)                                                                    \
                                                                                             \
   public:                                                                                   \
    static void Describe(TNodDescriptor& d);                                                 \
                                                                                             \
   protected:                                                                                \
    Name() = default;                                                                        \
  };

BRIXY_VAR_CLASS(TNodVarBoolean, Boolean, bool)
BRIXY_VAR_CLASS(TNodVarSmall, Small, int8_t)
BRIXY_VAR_CLASS(TNodVarShort, Short, int16_t)
BRIXY_VAR_CLASS(TNodVarLong, Long, int32_t)
BRIXY_VAR_CLASS(TNodVarSingle, Single, float)
BRIXY_VAR_CLASS(TNodVarDouble, Double, double)

#undef BRIXY_VAR_CLASS

// Text variables of 255, 31, 63 and 127 characters (there is none of 15).
// TNodVarText only shares their code: in the class tree each stands directly
// below TNodVar.
using TNodVarText = TNodStoredText<TNodVar>;

#define BRIXY_VAR_TEXT_CLASS(Name, Length)               \
  class Name : public TNodVarText {                      \
    BRIXY_NOD_CLASS(Name)                                \
                                                         \
   public:                                               \
    static void Describe(TNodDescriptor& d);             \
    size_t MaxLength() const override { return Length; } \
                                                         \
   protected:                                            \
    Name() = default;                                    \
  };

BRIXY_VAR_TEXT_CLASS(TNodVarString, 255)
BRIXY_VAR_TEXT_CLASS(TNodVarStr31, 31)
BRIXY_VAR_TEXT_CLASS(TNodVarStr63, 63)
BRIXY_VAR_TEXT_CLASS(TNodVarStr127, 127)

#undef BRIXY_VAR_TEXT_CLASS

// A stored block of bytes (TNodStoredBLOB).
class TNodVarBLOB : public TNodStoredBLOB<TNodVar> {
  BRIXY_NOD_CLASS(TNodVarBLOB)

 public:
  static void Describe(TNodDescriptor& d);
  // Appends the whole content of a non-empty buffer and announces the
  // change; false (nothing changed) for an absent or empty one.
  bool AppendBuffer(const TBuffer* buffer);

 protected:
  TNodVarBLOB() = default;
};

// A block of text served as it is (its page belongs to the web layer).
class TNodVarBLOBText : public TNodVarBLOB {
  BRIXY_NOD_CLASS(TNodVarBLOBText)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodVarBLOBText() = default;
};

// A JSON document; property 1 "Gzipped" tells that the content is
// gzip-compressed JSON.
class TNodVarBlobJson : public TNodVarBLOBText {
  BRIXY_NOD_CLASS(TNodVarBlobJson)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool IsGzipped() { return ChildBoolean(1); }

 protected:
  TNodVarBlobJson() = default;
};

// A time in kernel seconds (signed, since 2000-01-01).
class TNodVarDate : public TNodVarLong {
  BRIXY_NOD_CLASS(TNodVarDate)

 public:
  static void Describe(TNodDescriptor& d);
  // A text record is read as a date (DateVarTextToSecs): a text that names
  // no date is refused (false) and the value stays; a number would otherwise
  // be read loosely from its first field ("15/12/2026" as 15). Records of
  // the other types convert as for a long variable.
  bool SetValue(const TVODRecord& rec) override;
  // The web layer's editor by class (ValueEditorHook): the date input with
  // its calendar in place of the generic number field.
  bool HtmlEditValue(THTMLBuffer& page, bool editable) override;
  // A node-bound actor gets the date control that the web layer installs
  // with SetDateActorControl; until then the answer every node gives.
  void ActorControl(TActCallCtx& ctx) override;

 protected:
  TNodVarDate() = default;
};

// The texts a date variable takes: "dd/mm/yyyy" optionally followed by
// blanks and "hh:mm" or "hh:mm:ss" (day, month, hour, minute and second of
// one or two digits), blanks around the whole allowed; the empty text is 0
// (no time); a whole signed number is kernel seconds, the variable's own
// text, so values moved as text come back. False, secs untouched, for any
// other text, for a day, month, time or year (2000..2059) out of range and
// for a number past 32 bits.
bool DateVarTextToSecs(std::string_view text, int32_t& secs);

// The date variables' answer to node-bound actors (the web layer's date
// control); nil restores the default answer.
void SetDateActorControl(TNodActorControlProc proc);

// Enters the variable classes under their class ids (replacing the minimal
// carriers of the node base under 33..40).
void RegisterVariableClasses();
