// Alarms by e-mail, side by side in one run:
// - building a mail with a 5 MB journal attachment (base64 in 76-column
//   lines): TMail beside the line loop a program would write over
//   libcrypto's EVP_EncodeBlock; time, and the heap the mail holds at its
//   peak (the attachment's text is reserved once, never grown);
// - sending a mail with a 1 MB attachment to the same aiosmtpd (AUTH LOGIN,
//   tests/peers/smtp_mailbox.py): the station's SMTP session on the LAN,
//   ticked every 10 ms as the station is, beside curl's SMTP client sending
//   the same message bytes; time from start to the server's 250, and the
//   station's cost per scheduler pass while it sends. The session reads one
//   reply line per tick: about ten ticks per dialogue, a floor of ~100 ms.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "alarms/mail/mail.h"
#include "alarms/mail/smtp_client.h"
#include "kernel/host/host_loop.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/mem_hooks.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "logic/scripted/scripted_peer_process.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Attachment(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return bytes;
}

uint64_t LiveHeapBytes() {
  THostMemStats stats;
  HostMemStats(stats);
  return stats.ByteCount;
}

std::unique_ptr<TMail> BuildMail(const std::string& attachment) {
  auto mail = TMail::Create("station@site.test", true, "Level high", "ops@site.test");
  mail->AddPart(kMailPartText, "");
  mail->AppendStr("Tank 3\tHigh level\r\n");
  mail->AddPart(kMailPartBinary, "Jrnl.csv");
  AppendBase64Lines(*mail, attachment);
  mail->Close();
  mail->Status = kMailToSend;
  return mail;
}

void BM_MailBuild5MB_Station(benchmark::State& state) {
  const std::string attachment = Attachment(5u << 20);
  uint64_t peak = 0;
  size_t size = 0;
  for (auto _ : state) {
    const uint64_t before = LiveHeapBytes();
    auto mail = BuildMail(attachment);
    peak = std::max(peak, LiveHeapBytes() - before);
    size = mail->Count();
    benchmark::DoNotOptimize(mail->Data());
  }
  state.counters["mail_MB"] = double(size) / (1 << 20);
  state.counters["peak_heap_MB"] = double(peak) / (1 << 20);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(attachment.size()));
}
BENCHMARK(BM_MailBuild5MB_Station)->Unit(benchmark::kMillisecond);

// What a program would write with libcrypto: 57 bytes a line, encoded and
// followed by CR LF, into a string reserved for the whole text.
void BM_MailBuild5MB_EVP(benchmark::State& state) {
  const std::string attachment = Attachment(5u << 20);
  size_t size = 0;
  for (auto _ : state) {
    std::string mail = "To: ops@site.test\r\nFrom: station@site.test\r\n\r\n";
    mail.reserve(mail.size() + attachment.size() / 57 * 78 + 80);
    unsigned char line[80];
    for (size_t at = 0; at < attachment.size(); at += 57) {
      const int n = int(std::min<size_t>(57, attachment.size() - at));
      const int out = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(
                                                attachment.data() + at), n);
      mail.append(reinterpret_cast<char*>(line), size_t(out));
      mail.append("\r\n");
    }
    size = mail.size();
    benchmark::DoNotOptimize(mail.data());
  }
  state.counters["mail_MB"] = double(size) / (1 << 20);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(attachment.size()));
}
BENCHMARK(BM_MailBuild5MB_EVP)->Unit(benchmark::kMillisecond);

constexpr const char* kUser = "station@site.test";
constexpr const char* kPassword = "bench-pw";

// One aiosmtpd for both senders, serving many sessions.
scripted_test::TPeerProcess& Server() {
  static scripted_test::TPeerProcess server(
      "smtp_mailbox.py",
      std::string("--quiet --sessions 100000 --user ") + kUser + " --password " + kPassword);
  for (int i = 0; i < 400 && server.Port() == 0 && !server.Done(); ++i) usleep(25000);
  return server;
}

// The station: the host loop ticking every 10 ms, a LAN and an SMTP
// connection to the server; the mail handed by the connection's requester.
class TMailStation {
 public:
  explicit TMailStation(uint16_t port) {
    RegisterLinksCoreClasses();
    RegisterSmtpProtocol();
    loop_ = THostLoop::Create();
    SetLinkHostLoop(loop_.get());
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    root_->RunTasks();
    lan_ = static_cast<TNodNetTCPEthernet*>(
        root_->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan_->SetBoolean(true);
    root_->RunTasks();
    cnx_ = static_cast<TNodConnexionTCP*>(
        lan_->AddChild(TNodConnexionTCP::StaticClass(), "Mail", true));
    cnx_->Setup(false, 2, ":", lan_->FullPath(), "", kProtocolSMTP, kCnxModeCustomer);
    cnx_->SetDestIPText("127.0.0.1");
    cnx_->SetDestPort(port);
    cnx_->SetHandler({&TMailStation::Requester, this});
    cnx_->SetBoolean(true);
    loop_->SetTickHandler([this] {
      ClockTick();
      const auto t0 = Clock::now();
      root_->RunTasks();
      pass_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
      ++passes_;
    });
    StationTexts().SetMailPassword(kPassword);
  }
  ~TMailStation() {
    loop_->SetTickHandler(nullptr);
    root_.reset();
    loop_->DrainDeferred();
    SetLinkHostLoop(nullptr);
    StationTexts().SetMailPassword("");
  }
  // Sends the mail; false when it did not go.
  bool Send(TMail* mail) {
    mail_ = mail;
    closed_ = false;
    passes_ = 0;
    pass_ns_ = 0;
    cnx_->SetStatus(1);
    loop_->RunUntil([&] { return mail->Status == kMailSent || closed_; }, 20000);
    const bool sent = mail->Status == kMailSent;
    loop_->RunUntil([&] { return closed_; }, 20000);
    return sent;
  }
  uint64_t Passes() const { return passes_; }
  double PassMicros() const { return passes_ != 0 ? pass_ns_ / 1000.0 / double(passes_) : 0; }

 private:
  static void Requester(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                        int kind) {
    auto* self = static_cast<TMailStation*>(data);
    if (kind == kCnxEventTerminal) record.Mail = self->mail_;
    if (kind == kCnxEventClosed) self->closed_ = true;
  }
  std::unique_ptr<THostLoop> loop_;
  TNodRootPtr root_;
  TNodNetTCPEthernet* lan_ = nullptr;
  TNodConnexionTCP* cnx_ = nullptr;
  TMail* mail_ = nullptr;
  bool closed_ = false;
  uint64_t passes_ = 0;
  double pass_ns_ = 0;
};

void BM_SmtpSend1MB_Station(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  const std::string attachment = Attachment(1u << 20);
  TMailStation station(Server().Port());
  uint64_t passes = 0;
  double pass_us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto mail = BuildMail(attachment);
    state.ResumeTiming();
    if (!station.Send(mail.get())) {
      state.SkipWithError("the mail was not sent");
      return;
    }
    passes += station.Passes();
    pass_us += station.PassMicros();
  }
  state.counters["passes"] = double(passes) / double(state.iterations());
  state.counters["us_per_pass"] = pass_us / double(state.iterations());
}
BENCHMARK(BM_SmtpSend1MB_Station)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmtpSend1MB_Curl(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  auto mail = BuildMail(Attachment(1u << 20));
  const std::string path = "/tmp/mail_bench_" + std::to_string(getpid()) + ".eml";
  std::ofstream(path, std::ios::binary) << mail->View();
  const std::string command = "curl -s -S smtp://127.0.0.1:" + std::to_string(Server().Port()) +
                              " --mail-from " + kUser + " --mail-rcpt ops@site.test" +
                              " --user " + kUser + ":" + kPassword +
                              " --login-options AUTH=LOGIN --upload-file " + path;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SmtpSend1MB_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
