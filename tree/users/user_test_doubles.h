// Test doubles of the services the users reach above them: each records
// what it was asked and answers what the test set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "tree/core/node.h"
#include "tree/users/user.h"
#include "tree/users/user_agents.h"
#include "tree/users/user_key_records.h"
#include "tree/users/user_sessions.h"
#include "tree/users/user_terminals.h"

// Opens a "session" standing for the user itself.
class TFakeUserSessions : public TUserSessions {
 public:
  TNod* OpenSession(TNodUser* user) override { return user; }
  void KillSessions(TNodUser* user) override { killed.push_back(user); }
  void SessionLogEnded(TNodUser* user, TBuffer& log) override {
    log_user = user;
    log_text = std::string(log.View());
  }

  std::vector<TNodUser*> killed;
  TNodUser* log_user = nullptr;
  std::string log_text;
};

// Agent properties of the class given; an agent is enabled when its text is
// "on".
class TFakeUserAgents : public TUserAgents {
 public:
  explicit TFakeUserAgents(const TNodClass& cls) : cls_(cls) {}
  const TNodClass& AgentPropertyClass() override { return cls_; }
  bool AgentEnabled(TNod* agent_property) override { return agent_property->AsText() == "on"; }
  void UsersFolderGone() override { ++folder_gone; }

  int folder_gone = 0;

 private:
  const TNodClass& cls_;
};

class TFakeUserKeyRecords : public TUserKeyRecords {
 public:
  void KeyRecord(TNodUser* user, const uint8_t* record, uint32_t size) override {
    this->user = user;
    this->record.assign(reinterpret_cast<const char*>(record), size);
  }

  TNodUser* user = nullptr;
  std::string record;
};

// Terminal nodes of the class given; a code given is stored as the node's
// value.
class TFakeUserTerminals : public TUserTerminals {
 public:
  explicit TFakeUserTerminals(const TNodClass& cls) : cls_(cls) {}
  const TNodClass& TerminalClass() override { return cls_; }
  void GiveCode(TNod* terminal, int32_t code) override {
    given = code;
    terminal->SetLong(code);
  }

  int32_t given = 0;

 private:
  const TNodClass& cls_;
};
