// The flash store's console commands (INFO, DIR, MAP, REN, DEL, CHK, SC, AC,
// WF and the unlisted AL), reached through the console's device command, and
// the hook through which the store enters its procedure in the console's
// procedure table.
//
// The console (which comes above this library) owns the procedure table and
// installs a registry at start; a store registers in its create action and
// unregisters in its release action, so no entry ever outlives its store.
//
// Replies use the console's forms: OK is CR LF, ACK (6), " OK" and the
// prompt; error t is CR LF, NAK (21), "### ERROR ", t and the prompt; a rule
// is CR LF, a blank and 78 '-'; the prompt is CR LF LF ">>".
//
// Addresses (INFO's base address, SC, WF) are offsets into the image; the
// image's base address shows as $00000000, so WF takes what INFO shows and
// never reaches memory outside the image.
#pragma once

#include <string>
#include <string_view>

class TNodFlashDisk;

// The console's procedure table, as the store sees it.
class TFlashConsoleRegistry {
 public:
  virtual ~TFlashConsoleRegistry() = default;
  virtual void Register(TNodFlashDisk* store) = 0;
  virtual void Unregister(TNodFlashDisk* store) = 0;
};

// Installed by the console (nil: no console). Returns the previous one.
TFlashConsoleRegistry* SetFlashConsoleRegistry(TFlashConsoleRegistry* registry);
TFlashConsoleRegistry* FlashConsoleRegistry();

struct TFlashConsoleReply {
  // What the command printed.
  std::string Printed;
  // False: the command failed and the console prints its error reply with
  // Message.
  bool Ok = true;
  std::string Message;
};

// Runs a store command. command: the command word (any letter case); args:
// the console line from its third word on; hex: the console's number mode
// (a word beginning with "$" is always hexadecimal).
TFlashConsoleReply FlashConsoleCommand(TNodFlashDisk& store, std::string_view command,
                                       std::string_view args, bool hex = true);

// The console's reply pieces.
inline constexpr std::string_view kConsolePrompt = "\r\n\n>>";
std::string ConsoleRule();
std::string ConsoleOk();
std::string ConsoleError(std::string_view text);
