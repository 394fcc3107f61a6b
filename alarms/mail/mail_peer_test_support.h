// Test support of alarms/mail: a LAN on the real event loop with an SMTP
// connection to a peer of tests/peers, the mail handed to the session by a
// requester bound to the connection (event 3).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "alarms/mail/mail.h"
#include "alarms/mail/smtp_client.h"
#include "kernel/lib/vod_record.h"
#include "links/core/lan_test_support.h"
#include "links/core/link_runtime.h"
#include "logic/scripted/scripted_peer_process.h"
#include "tree/system/station_texts.h"

namespace mail_test {

using scripted_test::TPeerProcess;

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class MailPeerFixture : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterSmtpProtocol();
    // Every trace line of the LAN (the traffic monitor's view, the
    // channel's bytes included) is kept for the secrets checks.
    lan->SetMonitor(true);
    SetNetTraceHook([this](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
      traffic.append(text);
      traffic.push_back('\n');
    });
    StationTexts().SetIdentity("Pump Station #1");
    StationTexts().SetMailPassword("");
  }
  void TearDown() override {
    StationTexts().SetMailPassword("");
    StationTexts().SetIdentity("");
    mail.reset();
    LanFixture::TearDown();
  }

  // A mail of two text lines, the second one a lone ".".
  void MakeMail(std::string_view sender = "station@site.test",
                std::string_view recipient = "ops@site.test") {
    mail = TMail::Create(sender, true, "Level high", recipient);
    mail->AddPart(kMailPartText, "");
    mail->AppendStr("Tank 3\tHigh level\r\n.\r\n.end\r\n");
    mail->Close();
    mail->Status = kMailToSend;
  }

  // Sends the mail to the peer's port and waits until the session closed.
  void Send(TPeerProcess& peer, int64_t wait_ms = 20000) {
    ASSERT_TRUE(RunUntil([&] { return peer.Port() != 0 || peer.Done(); }, 20000));
    ASSERT_NE(peer.Port(), 0) << peer.Output();
    cnx = AddTcp("Mail", kProtocolSMTP, kCnxModeCustomer, peer.Port(), false);
    TVODRecord on;
    MakeValueBoolean(on, true);
    cnx->PropertyNode(kCnxPropMonitor)->SetValue(on);
    cnx->SetHandler({&MailPeerFixture::Requester, this});
    cnx->SetBoolean(true);
    cnx->SetStatus(1);
    ASSERT_TRUE(RunUntil([&] { return closed; }, wait_ms)) << peer.Output();
    RunUntil([&] { return peer.Done(); }, 20000);
  }

  static void Requester(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                        int kind) {
    auto* self = static_cast<MailPeerFixture*>(data);
    if (kind == kCnxEventTerminal) record.Mail = self->mail.get();
    if (kind == kCnxEventClosed) {
      self->closed = true;
      self->reason = record.ResultCode;
    }
  }

  std::string Ring() const {
    TBuffer out;
    if (cnx != nullptr && cnx->TraceRing() != nullptr) cnx->TraceRing()->Export(out);
    return std::string(out.View());
  }

  // A script file for smtp_scripted.py.
  static std::string Script(const std::string& name, const std::string& lines) {
    const std::string path = testing::TempDir() + name + ".smtp";
    std::ofstream(path, std::ios::binary) << lines;
    return path;
  }

  std::unique_ptr<TMail> mail;
  TNodConnexionTCP* cnx = nullptr;
  bool closed = false;
  TComResult reason = kComOk;
  std::string traffic;
};

}  // namespace mail_test
