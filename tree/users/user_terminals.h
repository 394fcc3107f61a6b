// TUserTerminals: what a user asks of the operator terminals.
//
// Contract. The terminals register one implementation at start
// (SetUserTerminals); UserTerminals() is nil while none is registered, and a
// user then makes no terminal node.
// - TerminalClass: the class of a user's terminal node "VARAVA2";
// - GiveCode: gives a terminal node (of that class) made from an older
//   terminal code its code.
#pragma once

#include <cstdint>

class TNod;
class TNodClass;

class TUserTerminals {
 public:
  virtual ~TUserTerminals() = default;
  virtual const TNodClass& TerminalClass() = 0;
  virtual void GiveCode(TNod* terminal, int32_t code) = 0;
};

void SetUserTerminals(TUserTerminals* terminals);
TUserTerminals* UserTerminals();
