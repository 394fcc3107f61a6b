// The VidUZ server's commands: one handler per keyword of the command table
// (viduz_server.cpp), each given the request and the reply it writes.
// Internal to the server; the table's order and access levels are in
// viduz_server.cpp, the file transfer in viduz_files.cpp and the journal,
// modem, key and group services in viduz_services.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/viduz/viduz_frame.h"

class TBuffer;
class TNod;
class TNodRess;
class TItemVidUZServeur;

enum TVidUZAccess : uint8_t {
  kVidUZAccessNone,
  kVidUZAccessUser,
  kVidUZAccessWriter,         // a user of level 2 or more
  kVidUZAccessAdministrator,  // level 3 or more, or the SYSTEM account
};

// One request being served.
struct TVidUZRequest {
  TItemVidUZServeur& Server;
  const TVidUZLine& Line;
  TBuffer& Reply;

  std::string Field(int32_t n) const;
  // Field n read loosely as an integer.
  int32_t Int(int32_t n) const;
  // Appends the status line; true.
  bool Status(uint8_t code);
  // Empties the reply, then the status line.
  bool Empty(uint8_t code);
};

using TVidUZHandler = void (*)(TVidUZRequest& r);

struct TVidUZCommand {
  std::string_view Keyword;
  TVidUZAccess Access;
  TVidUZHandler Handler;
};

struct TVidUZCommands {
  // Log-in, identity, memory, clock (viduz_server.cpp).
  static void Acces(TVidUZRequest& r);
  static void Ident(TVidUZRequest& r);
  static void Memoire(TVidUZRequest& r);
  static void DateTimeRead(TVidUZRequest& r);
  static void DateRead(TVidUZRequest& r);
  static void TimeRead(TVidUZRequest& r);
  static void ClockWrite(TVidUZRequest& r);
  static void Help(TVidUZRequest& r);
  // Resources, values and traces (viduz_server.cpp).
  static TNodRess* Resource(int32_t n);
  // The resource's number ("R" and three digits in VNVarLabel); -1 when none.
  static int32_t NumberOf(TNodRess* res);
  static void Ress(TVidUZRequest& r);
  static void Etat(TVidUZRequest& r);
  static void Actif(TVidUZRequest& r);
  static void ActifWrite(TVidUZRequest& r);
  static void EtatWrite(TVidUZRequest& r);
  static void WriteOutput(TVidUZRequest& r, bool active);
  static bool IsSecret(TNod* node, TNod* top);
  static TNod* ResolvePath(TVidUZRequest& r, const std::string& path);
  static void Var(TVidUZRequest& r);
  static void PropList(TVidUZRequest& r);
  static bool PropField(TVidUZRequest& r, TNodRess* res, const std::string& field, bool write);
  static bool ReadPlanningMonth(TNodRess& res, std::string_view name, std::string& digits);
  static bool WritePlanningMonth(TNodRess& res, std::string_view name, std::string_view value);
  static void PropRead(TVidUZRequest& r);
  static void PropWrite(TVidUZRequest& r);
  static void Trace(TVidUZRequest& r);
  static void TraceList(TVidUZRequest& r);
  // Journal and events (viduz_services.cpp).
  static void Journal(TVidUZRequest& r);
  static void JournalWalk(TVidUZRequest& r);
  static void EventRead(TVidUZRequest& r);
  static void EventAck(TVidUZRequest& r);
  // Modem line, key base, groups, publication (viduz_services.cpp).
  static void DirApp(TVidUZRequest& r);
  static void ModemRead(TVidUZRequest& r);
  static void ModemWrite(TVidUZRequest& r);
  static void ApplicRead(TVidUZRequest& r);
  static void ApplicWrite(TVidUZRequest& r);
  static void Keys(TVidUZRequest& r);
  static void Groups(TVidUZRequest& r);
  static void GroupsWrite(TVidUZRequest& r);
  static void KeyLock(TVidUZRequest& r);
  static void Get(TVidUZRequest& r);
  // Files (viduz_files.cpp).
  static bool SafeFileName(std::string_view name);
  static void FileSave(TVidUZRequest& r);
  static void FileLoad(TVidUZRequest& r);
};
