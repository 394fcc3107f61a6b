// How the modem-call actions see a modem line: whether it is free to dial,
// the call started on its data connection, the call's progress and its end.
//
// The station's lines are its modem networks (TNodNetU, links/serial); the
// one instance of TModemLines answers for them. Tests put their own in its
// place (SetModemLines) to drive calls on simulated lines.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/link_params.h"

class TNod;
class TNodClass;

class TModemLines {
 public:
  virtual ~TModemLines() = default;
  // The class of the nodes that are modem lines.
  virtual const TNodClass& LineClass() = 0;
  // The two places modems live: the hardware node (its direct children)
  // and the resource folder (its whole subtree); nil when missing.
  virtual TNod* HardwareTree() = 0;
  virtual TNod* ResourceTree() = 0;
  // Enabled, with its Hayes driver present and idle.
  virtual bool IsReady(TNod& line) = 0;
  virtual bool HasDriver(TNod& line) = 0;
  virtual bool HasDataLink(TNod& line) = 0;
  // Clears the line's error and starts its data connection with the
  // request.
  virtual void StartCall(TNod& line, const TCnxRequest& request) = 0;
  // The data connection's status and result code; false without one.
  virtual bool CallState(TNod& line, uint8_t& status, uint8_t& result) = 0;
  // The call is established.
  virtual bool IsConnected(TNod& line) = 0;
  // Hangs up, with the action's result code as the reason.
  virtual void EndCall(TNod& line, uint8_t code) = 0;
};

// Whether the text may be dialled: not empty, at most 47 characters of
// digits, the DTMF letters A to D and the dial characters * # + , & @ and
// P T W (either case), with one ';' (back to command mode) allowed as the
// last character. Nothing else may reach the modem's dial command: a line
// end or another letter there would be read as a command of its own.
bool IsDialString(std::string_view text);

// The station's lines (the modem networks); never nil.
TModemLines& ModemLines();
// Replaces them (nil: the modem networks again).
void SetModemLines(TModemLines* lines);
