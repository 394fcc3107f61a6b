// The registration points of the services the users reach above them.
#include "tree/users/user_agents.h"
#include "tree/users/user_journal.h"
#include "tree/users/user_key_records.h"
#include "tree/users/user_sessions.h"
#include "tree/users/user_terminals.h"

namespace {

// Null stands for an absent service, so users can exist before the layers above them have started.
// The pointers are borrowed: nothing here deletes them, so an implementation must stay alive while
// it is registered.
TUserJournal* g_journal = nullptr;
TUserSessions* g_sessions = nullptr;
TUserAgents* g_agents = nullptr;
TUserKeyRecords* g_key_records = nullptr;
TUserTerminals* g_terminals = nullptr;

}  // namespace

// Registering again simply replaces the earlier pointer, and nullptr withdraws the service;
// callers must test the getter's result before using it.
void SetUserJournal(TUserJournal* journal) { g_journal = journal; }
TUserJournal* UserJournal() { return g_journal; }
void SetUserSessions(TUserSessions* sessions) { g_sessions = sessions; }
TUserSessions* UserSessions() { return g_sessions; }
void SetUserAgents(TUserAgents* agents) { g_agents = agents; }
TUserAgents* UserAgents() { return g_agents; }
void SetUserKeyRecords(TUserKeyRecords* records) { g_key_records = records; }
TUserKeyRecords* UserKeyRecords() { return g_key_records; }
void SetUserTerminals(TUserTerminals* terminals) { g_terminals = terminals; }
TUserTerminals* UserTerminals() { return g_terminals; }
