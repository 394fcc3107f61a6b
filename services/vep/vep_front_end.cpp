/*
 * Answers one request body. Each VID record finds or makes the session, the records after it are
 * handled under that session, and their answers are gathered apart because the VID answer leads
 * the reply but is filled by EndExchange after all of them. A malformed record merely ends the
 * loop, so answers gathered before it are still sent. Without a session at the end the function
 * returns false and the reply stays empty.
 */
#include "services/vep/vep_front_end.h"

#include <string>

#include "kernel/lib/number_text.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_commands.h"
#include "services/vep/vep_exchange.h"

namespace {

// Statuses that let the records after a VID be read.
bool GoesOn(uint8_t status) {
  return status == kVepStatusOk || status == kVepStatusNeedSchema || status == kVepStatusNeedData;
}

}  // namespace

bool VepServeExchange(std::string_view body, TVACSessionTable& sessions,
                      TVepUnitDirectory& units, uint32_t uptime, int32_t now, TBuffer& reply) {
  reply.Clear();
  if (body.size() > kVepMaxBody) return false;
  sessions.Expire(uptime);

  TVepBodyReader reader(body);
  VepRecord request;
  TBuffer request_data;
  TBuffer replies;
  TVACSession* session = nullptr;
  std::string vid_id;
  while (reader.Next(request, request_data)) {
    if (request.Cmd == kCmdVID) {
      vid_id = request.ID;
      // A second VID in the same request ends the first one's session.
      if (session != nullptr) {
        sessions.Drop(session->Key);
        session = nullptr;
      }
      // A known key is enough; the birth record in ARG is tried only when the key finds no
      // session.
      session = sessions.Find(VepField(request.St, 2));
      if (session == nullptr) {
        TVepBirth birth;
        if (VepReadBirth(request.Arg, birth)) session = sessions.New(birth.VID, birth.VAC, uptime);
      }
      if (session == nullptr) break;
      sessions.Refresh(*session, uptime);
      const uint8_t status = units.Identify(*session, request);
      if (GoesOn(status)) continue;
      // An inactive unit keeps its session and so still gets the VID answer; other refusals drop
      // it and end without a reply.
      if (status == kVepStatusUnitInactive) break;
      sessions.Drop(session->Key);
      session = nullptr;
      break;
    }
    if (session == nullptr) {
      // Records before any identification: nothing of this request is
      // answered.
      replies.Clear();
      break;
    }
    TBuffer reply_data;
    VepRecord answer;
    answer.ID = request.ID;
    answer.Cmd = request.Cmd;
    answer.Coding = kVepCodingBase64;
    answer.Data = &reply_data;
    const uint8_t status = units.HandleRecord(*session, request, answer);
    answer.St = VepReplySt(status, answer.St);
    answer.Arg = VepAttrText(answer.Arg, kVepArgMax);
    replies.AppendVepTag(answer);
  }
  if (session == nullptr) return false;

  TBuffer vid_data;
  VepRecord vid;
  vid.ID = vid_id;
  vid.Cmd = kCmdVID;
  vid.Coding = kVepCodingBase64;
  vid.Data = &vid_data;
  const uint8_t status = units.EndExchange(*session, vid);
  vid.St = IntToText(status) + "|" + TimeToCompactText(now) + "|" + session->Key + "|";
  if (vid.St.size() > kVepStMax) vid.St.resize(kVepStMax);
  vid.Arg = VepAttrText(vid.Arg, kVepArgMax);
  reply.AppendVepTag(vid);
  reply.AppendBuffer(&replies);
  return true;
}
