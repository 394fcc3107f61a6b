// TUserTerminalPage: the operator-terminal tab of the user page (tab 8),
// owned by the terminals' layer.
//
// Contract. The terminals register one implementation at start
// (SetUserTerminalPage); UserTerminalPage() is nil while none is
// registered, and tab 8 then links to the user's terminal node.
// - WriteTerminalTab: writes tab 8 of the user.
#pragma once

class THTMLBuffer;
class TNodUser;

class TUserTerminalPage {
 public:
  virtual ~TUserTerminalPage() = default;
  virtual void WriteTerminalTab(THTMLBuffer& page, TNodUser& user, bool editable) = 0;
};

void SetUserTerminalPage(TUserTerminalPage* page);
TUserTerminalPage* UserTerminalPage();
