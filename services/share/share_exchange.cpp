/*
 * Turns the share's calls and answers into VEP record text and back. Writing goes through one
 * helper that encodes a record and appends it, so a message is its records in a row with the VID
 * first. Reading walks the body with one record and one data buffer reused at each step, so what
 * is kept is copied into the result structs. The software header is a text of its own, carried as
 * the data of the VID record in both directions.
 */
#include "services/share/share_exchange.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/vep_record.h"
#include "kernel/lib/vod_record.h"
#include "services/records/vca_text.h"
#include "services/share/share_text_ops.h"
#include "services/vep/vep_exchange.h"

namespace {

std::string HeaderText(const TSoftHeader& h) {
  TBuffer buffer;
  SoftHeaderToText(&buffer, h);
  return std::string(buffer.View());
}

// The record is encoded into a local buffer first, so a failed encoding returns false with out
// unchanged. Empty data leaves record.Data unset, giving a record without data.
bool AppendRecord(std::string& out, const std::string& id, uint8_t cmd, std::string_view st,
                  std::string_view arg, std::string_view data) {
  TBuffer buffer;
  TBuffer bytes;
  VepRecord record;
  record.ID = id;
  record.Cmd = cmd;
  record.St = VepAttrText(st, kVepStMax);
  record.Arg = VepAttrText(arg, kVepArgMax);
  record.Coding = kVepCodingBase64;
  if (!data.empty()) {
    // The record holds only a pointer to bytes, which must therefore live until AppendVepTag has
    // run.
    bytes.SetStr(data);
    record.Data = &bytes;
  }
  if (!buffer.AppendVepTag(record)) return false;
  out += buffer.View();
  return true;
}

}  // namespace

std::string BSSoftwareHeader(std::string_view label, bool reference, uint32_t next_call) {
  TSoftHeader h;
  h.Set(kSoftName, kBSProduct);
  h.Set(kSoftVersion, kBSVersion);
  h.Set(kSoftDate, TimeToCompactText(kBSBuildDate));
  h.Set(kSoftLabel, CutView(label, 31));
  // The reader compares with 2, so a level other than 2 reads as not a reference.
  h.Set(kSoftDomainLevel, reference ? "2" : "1");
  if (next_call != 0) h.Set(kSoftNextCall, TimeToCompactText(int32_t(next_call)));
  return HeaderText(h);
}

// A text that cannot be parsed gives the defaults with all Has flags false, so callers can tell a
// missing field from one sent empty.
TBSSoftware BSReadSoftwareHeader(std::string_view text) {
  TBSSoftware out;
  TBuffer buffer;
  buffer.SetStr(CutView(text, 4096));
  TSoftHeader h;
  if (!SoftHeaderFromText(&buffer, h)) return out;
  std::string software;
  auto add = [&software](const std::string& part) {
    if (part.empty()) return;
    if (!software.empty()) software += ' ';
    software += part;
  };
  if (h.Present[kSoftName]) add(h.Values[kSoftName]);
  if (h.Present[kSoftVersion]) add(h.Values[kSoftVersion]);
  if (h.Present[kSoftDate]) {
    const int32_t date = CompactTextToTime(h.Values[kSoftDate]);
    // A date that converts to 0 counts as no date and is left out of the software text.
    if (date != 0) add(FormatSecs(date, 4));
  }
  out.Software = std::string(CutView(software, 63));
  if (h.Present[kSoftLabel]) {
    out.HasLabel = true;
    out.Label = h.Values[kSoftLabel];
  }
  if (h.Present[kSoftDomainLevel]) {
    out.HasRole = true;
    out.Reference = h.Int(kSoftDomainLevel) == 2;
  }
  if (h.Present[kSoftNextCall]) {
    out.HasNextCall = true;
    out.NextCall = uint32_t(CompactTextToTime(h.Values[kSoftNextCall]));
  }
  return out;
}

std::string BSOwnSoftwareText() {
  return std::string(kBSProduct) + " " + std::string(kBSVersion) + " " + FormatSecs(kBSBuildDate, 4);
}

bool BSAppendSection(std::string& sections, uint8_t cmd, int counter, std::string_view name,
                     std::string_view text) {
  // With counter 3 a structures record gets "IDS3"; a data or synchronisation record gets "IDD3".
  const std::string id = (cmd == kBSCmdSchema ? "IDS" : "IDD") + IntToText(counter);
  return AppendRecord(sections, id, cmd, {}, std::string(name) + "|", text);
}

std::string BSWriteRequest(TBSRequest& request, std::string_view sections) {
  // The domain sits between the two bars, where BSReadCall takes it as field 2.
  const std::string st = TimeToCompactText(request.Now) + "|" + request.Domain + "|";
  std::string out;
  AppendRecord(out, "ID1", kBSCmdVID, CutView(st, kVepStMax), CutView(VepBirthArg(request.Birth), kVepArgMax),
               request.Software);
  out += sections;
  return out;
}

// The fields are filled only after the size, the first record and the birth text have passed, so
// on false the call holds its defaults.
bool BSReadCall(std::string_view body, TBSCall& call) {
  call = TBSCall{};
  if (body.size() > kBSMaxBody) return false;
  TVepBodyReader reader(body);
  VepRecord record;
  TBuffer data;
  if (!reader.Next(record, data) || record.Cmd != kBSCmdVID) return false;
  TVepBirth birth;
  if (!VepReadBirth(record.Arg, birth)) return false;
  call.Domain = CleanNodName(VepField(record.St, 2));
  call.Account = birth.VAC;
  call.Station = birth.VID;
  call.BirthTime = birth.Time;
  call.Counter = birth.Sequence;
  call.Software = BSReadSoftwareHeader(data.View());
  while (reader.Next(record, data)) {
    // Records with other commands are skipped and do not make the call fail.
    if (record.Cmd != kBSCmdSchema && record.Cmd != kBSCmdData && record.Cmd != kBSCmdSync) continue;
    TBSSection section;
    section.Cmd = record.Cmd;
    section.Id = record.ID;
    // Field 1 is the text before the first bar: "BSEKey|" gives "BSEKey".
    section.Name = std::string(VepField(record.Arg, 1));
    section.Text = std::string(CutView(data.View(), kBSMaxSection));
    call.Sections.push_back(std::move(section));
  }
  return true;
}

std::string BSWriteAnswer(std::string_view software, const std::vector<TBSSection>& records) {
  std::string out;
  AppendRecord(out, "ID1", kBSCmdVID, "1|", {}, software);
  for (const TBSSection& r : records) {
    AppendRecord(out, r.Id.empty() ? std::string("IDD1") : r.Id, r.Cmd, {}, r.Name + "|", r.Text);
  }
  return out;
}

TBSAnswer BSReadAnswer(std::string_view body) {
  TBSAnswer answer;
  if (body.size() > kBSMaxBody) return answer;
  TVepBodyReader reader(body);
  VepRecord record;
  TBuffer data;
  while (reader.Next(record, data)) {
    if (record.Cmd == kBSCmdVID) {
      answer.Status = VepReplyStatus(record.St);
      // Status 0 is kept for an answer without a VID, so a VID whose status reads as 0 is reported
      // as 15. A status other than 1 ends the reading.
      if (answer.Status == 0) answer.Status = 15;
      if (answer.Status != 1) break;
      answer.Software = BSReadSoftwareHeader(data.View());
      continue;
    }
    // Keys count only after a VID with status 1. The prefix test allows for the bar that ends the
    // section name, and a later key record replaces an earlier one.
    if (answer.Status == 1 && record.Cmd == kBSCmdSync && record.Arg.starts_with(kBSSectionKeys)) {
      answer.HasKeys = true;
      answer.Keys = std::string(CutView(data.View(), kBSMaxSection));
    }
  }
  return answer;
}
