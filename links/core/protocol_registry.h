// The protocol registry: protocol numbers, their names and the protocol
// instance classes that run them.
//
// The table is fixed: numbers 0..55 with their names and session classes,
// gaps for numbers without a driver. Every subsystem that writes a driver
// enters its class under its number at start (RegisterProtocolClass, from
// its own registration function), as node classes enter the class-id
// factory; a number of the table whose driver is not entered yet, a gap and
// any number above 55 give the base class TMessagerie, which stands for "no
// driver": no instance is ever made for it and a link that asks for one
// fails with 8 ("Error Param").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/link_params.h"
#include "links/core/link_objects.h"

class TCv;

// Protocol numbers the link layer names.
enum : uint8_t {
  kProtocolNone = 0,
  kProtocolTelnet = 1,
  kProtocolVidUZ = 2,
  kProtocolVOP = 3,
  kProtocolScriptDriver = 5,
  kProtocolTerminal = 7,
  kProtocolHTTP = 8,
  kProtocolSMTP = 9,
  kProtocolFTP = 10,
  kProtocolFTPData = 11,
  kProtocolDNS = 12,
  kProtocolSelvo = 14,
  kProtocolMulticast = 27,  // no driver; the socket channel joins its group
};

// The highest number of the table.
inline constexpr uint8_t kProtocolTableMax = 55;

// The class registered for the number; TMessagerie::StaticClass() (no
// driver) otherwise.
const TMessagerieClass& ProtocolClass(int32_t number);
// True when a driver is registered for the number.
bool ProtocolHasDriver(int32_t number);
// The number's name (at most 31 characters) as the table gives it, in the
// current language for the two dictionary names; "..." for a number the
// table does not hold.
std::string ProtocolName(int32_t number);
// The session class name the table gives ("TNetSocket" for a gap).
std::string_view ProtocolSessionClassName(int32_t number);

// Enters a driver under the number its descriptor gives. False when the
// number is not a row of the table, or another class holds it.
bool RegisterProtocolClass(const TMessagerieClass& cls);
// Removes a registration (tests).
void UnregisterProtocolClass(int32_t number);

// A new protocol instance on the channel for the record's protocol number;
// nil for a nil channel or a number without driver.
TMessagerie* CreateMessagerie(const TCnxRequest& record, TCv* channel);

// The choices of a page's protocol drop-down list, as a choice text of
// "n=name|" entries with "#" before the entry of current (clamped to 0..56):
// the numbers 0..56 of the allowed set (empty: all) that have a driver and a
// name, never 11 (FTPData, opened by FTP only), 48 to 52, 54 or 56.
std::string ProtocolChoices(TProtocolSet allowed, int32_t current);
// The three protocol modes ("Automatic", "Master", "Slave") the same way,
// current clamped to 0..2.
std::string MasterSlaveChoices(int32_t current);

// The link layer's own drivers (console, terminal, script driver).
void RegisterLinksCoreProtocols();
