// TConsoleSession: what a link session that carries the station's text
// console (the TELNET session, links/core/console_drivers.h) needs of the
// console, and the factory slot through which the console installs itself.
//
// The console lives below the links, so it owns this interface and the
// session above fills in the rest: the session makes its console through the
// installed factory (or its own default when none is installed), hands it
// every received byte, and polls it on its ticks; the console writes through
// the output it was made with. Everything runs on the station's one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// What the TELNET session needs of the station's text console. The console
// gets each received byte, writes through the output it was made with, and
// does its periodic work on the session's ticks.
class TConsoleSession {
 public:
  using TOutput = std::function<void(std::string_view text)>;
  virtual ~TConsoleSession() = default;
  // One received byte.
  virtual void KeyIn(uint8_t byte) = 0;
  // The periodic work; false once the console has ended (its QUIT command).
  virtual bool Poll() = 0;
  // True while a listing is paused by the user: its output waits.
  virtual bool Paused() const { return false; }
  // True while the console reads a secret (a password): what the session
  // receives then shows masked in trace lines.
  virtual bool ReadingSecret() const { return false; }
  // True once a user has logged in: the session's link then no longer
  // counts against the limits on connections before log-in.
  virtual bool LoggedIn() const { return false; }
  // The remote IPv4 address of the link (0 when it has none), told once
  // after the console is made: log-ins count their failures by it.
  virtual void SetPeerAddress(uint32_t address) { (void)address; }
  // True while the line being read is followed by a secret (a log-in name,
  // then its password): what the session receives after that line's end in
  // the same segment shows masked in trace lines.
  virtual bool SecretFollowsLine() const { return false; }
};

// Makes the console of a new TELNET session; the kernel console installs
// its own. Nil restores the default, a minimal console that greets with the
// product name and version, answers "HELP" and ends on "QUIT".
using TConsoleFactory = std::function<std::unique_ptr<TConsoleSession>(TConsoleSession::TOutput)>;
void SetConsoleFactory(TConsoleFactory factory);
// The installed factory; nil when none is (the session then makes its
// default console).
const TConsoleFactory& ConsoleFactory();
