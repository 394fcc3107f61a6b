// A request body posted to the VEP front end comes from anyone on the
// network. The front end must read it within its bytes, stop at the first
// malformed record, answer only after an identification, and hand the units
// records whose fields keep their widths. The tab records inside the data
// (CR-ended lines of TAB-ended or CAN-marked fields) are read as the shared
// points read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_front_end.h"
#include "services/vep/vep_unit.h"

namespace {

// Bytes 1..17 stand for pieces of a request so that whole records come
// quickly; every other byte stands for itself.
constexpr std::string_view kPieces[] = {
    "",       "\r<VEP", " CMD=\"", " ID=\"",  " ST=\"", " ARG=\"", " DATA=\"", "\"",
    "/>",     "|B|\"/>", "|H|\"/>", "|N|\"/>", "VID",   "PTVAL",   "PF",       "\t",
    "\x18",   "|",
};

std::string Expand(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] > 0 && data[i] < 18) {
      text += kPieces[data[i]];
    } else {
      text.push_back(static_cast<char>(data[i]));
    }
  }
  return text;
}

class CheckingUnits : public TVepUnitDirectory {
 public:
  uint8_t Identify(const TVACSession& session, const VepRecord& request) override {
    Check(request);
    return session.VID % 3 == 0 ? 3 : 1;
  }
  uint8_t HandleRecord(const TVACSession&, const VepRecord& request, VepRecord& reply) override {
    Check(request);
    // Walk the data as a tab record, field by field, as the points do.
    TBuffer copy;
    copy.AppendStr(request.Data->View());
    bool ended_by_tab = false;
    std::string field;
    int guard = 0;
    while (copy.ReadTabField(ended_by_tab, field)) {
      if (field.size() > request.Data->Count() || ++guard > 1 << 20) std::abort();
    }
    reply.St = request.St;
    reply.Arg = request.Arg;
    return 1;
  }
  uint8_t EndExchange(const TVACSession&, VepRecord& reply) override {
    reply.Arg = "|";
    return 1;
  }

 private:
  static void Check(const VepRecord& r) {
    if (r.ID.size() > kVepIdMax || r.St.size() > kVepStMax || r.Arg.size() > kVepArgMax ||
        r.Cmd > kVepCmdMax || r.Coding == kVepCodingR || r.Data == nullptr) {
      std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string body = Expand(data, size);

  // The reader alone: bounded in records and bytes. Each record also goes to
  // a unit as it is (points made by its PTPAR records, values and commands
  // of its PTVAL records, transfers), and its data to a point of every kind.
  static TVepUnit unit(42);
  TVepBodyReader reader(body);
  VepRecord record;
  TBuffer record_data;
  int count = 0;
  while (reader.Next(record, record_data)) {
    if (++count > TVepBodyReader::kMaxRecords || record_data.Count() > body.size()) std::abort();
    TBuffer reply_data;
    VepRecord reply;
    reply.Data = &reply_data;
    const uint8_t status =
        unit.HandleRecord(record, reply, [](std::string_view) { return std::string(100, 'f'); });
    if (status > 16 || unit.Points().size() > TVepUnit::kMaxPoints) std::abort();
    for (uint16_t kind : {1, 2, 3, 4, 5, 6, 9}) {
      TSharedPoint point(*PtsKind(kind), "P");
      point.SetPTInfo(kind | kPtsCommandableBit);
      point.HandlePTPAR(record);
      point.RequestSend();
      point.HandlePTVAL(record, reply);
      if (point.Status() > 99 || point.CmdState() > 5) std::abort();
    }
  }
  if (unit.Points().size() > 512) unit.InvalidateAll(), unit.RemoveInvalid();

  // The whole exchange, with a session key taken from the body when it has
  // one, so that known-key requests are reached too.
  static TVACSessionTable sessions(64);
  static CheckingUnits units;
  static uint32_t uptime = 0;
  uptime += 7;
  TBuffer reply;
  const bool sent = VepServeExchange(body, sessions, units, uptime, 0, reply);
  if (!sent && reply.Count() != 0) std::abort();
  if (sent && reply.View().find("<VEP") == std::string_view::npos) std::abort();
  return 0;
}
