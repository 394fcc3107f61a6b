// TUserJournal: what a user asks of the journal (the alarm diffusion's
// event cursors).
//
// Contract. The journal registers one implementation at start
// (SetUserJournal); UserJournal() is nil while none is registered, and a
// user then behaves as a station without a journal: its cursors stay where
// they are and it has no event to send.
// - LastId: the id of the journal's last event;
// - NextEventForGroups: the next event for the groups after the cursor,
//   only events to broadcast, no older than max_age seconds (0: any age);
//   false when there is none.
#pragma once

#include <cstdint>

#include "tree/users/rights_set.h"

struct JrnlEvent;

class TUserJournal {
 public:
  virtual ~TUserJournal() = default;
  virtual int32_t LastId() = 0;
  virtual bool NextEventForGroups(const TAttribSet& groups, int32_t after_id, int32_t max_age,
                                  JrnlEvent& out) = 0;
};

void SetUserJournal(TUserJournal* journal);
TUserJournal* UserJournal();
