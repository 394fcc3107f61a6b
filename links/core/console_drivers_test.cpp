/*
 * Feeds the line reader directly, then runs the console, terminal and script drivers against
 * socket peers. A LAN test typically adds a connection, enables it, waits until its port listens,
 * connects a peer and runs the loop until the expected text or end of stream appears. Waiting on
 * conditions matters because accepting, ticking and sending happen in separate turns of that loop.
 * The last test checks the default set of connections and how the HTTP port is changed.
 */
#include "links/core/console_drivers.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "links/core/lan_test_support.h"
#include "links/core/line_reader.h"

namespace links_test {
namespace {

// ---- Line reader -------------------------------------------------------

std::vector<std::string> Lines(std::string_view bytes, TTextLineReader& reader) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    // The line is copied at once, before the next byte can change what the reader returns.
    if (reader.Feed(static_cast<uint8_t>(c))) lines.push_back(reader.Line());
  }
  return lines;
}

TEST(LineReader, EndsBackspaceTelnetCommandsAndLength) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    std::string pending;
  };
  // In the third case "abx" loses its x to the backspace, gains c, then loses c and b to the two
  // DEL bytes, so the final d gives "ad". That literal is split before the d, which would
  // otherwise belong to the hex escape. A doubled 0xFF stands for one data byte, while other
  // TELNET commands vanish. The last case shows that bytes beyond 255 are dropped but the line
  // still ends normally.
  const Case cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c"}, "d"},
      {"\r\n\r\n", {"", ""}, ""},
      {"abx\bc\x7F\x7F" "d\r", {"ad"}, ""},
      {"\xFF\xFB\x01on\xFF\xFD\x03" "e\r", {"one"}, ""},       // WILL ECHO, DO SGA
      {"\xFF\xFA\x18\x01xterm\xFF\xF0ok\n", {"ok"}, ""},       // subnegotiation
      {"\xFF\xFF\xFF\xF1z\n", {std::string("\xFFz")}, ""},     // IAC IAC, IAC NOP
      {"t\x01\x1B\tu\n", {"tu"}, ""},
      {std::string(300, 'q') + "\n", {std::string(255, 'q')}, ""},
  };
  // Each case gets its own reader, so pending text or a half-read command cannot leak into the
  // next one.
  for (const Case& c : cases) {
    TTextLineReader reader;
    EXPECT_EQ(Lines(c.bytes, reader), c.lines) << c.bytes;
    // Text after the last line end must still be held: the first case leaves "d" there.
    EXPECT_EQ(reader.Pending(), c.pending);
  }
}

TEST(LineReader, PiecesAcrossCalls) {
  TTextLineReader reader;
  EXPECT_TRUE(Lines("QU\xFF", reader).empty());
  EXPECT_TRUE(Lines("\xFB", reader).empty());
  // The 0x05 completes the command begun by 0xFF and 0xFB in the two earlier calls, so it is
  // swallowed, and "IT" joins the "QU" kept since the first call.
  EXPECT_EQ(Lines("\x05IT\r", reader), std::vector<std::string>{"QUIT"});
  EXPECT_TRUE(Lines("\n", reader).empty());  // the LF of that CR
}

// ---- Drivers on the LAN --------------------------------------------------

// Keeps every text the terminal handler saw.
struct TSeen {
  std::vector<std::string> texts;
  // The data pointer is the TSeen passed to SetHandler beside this function, so that object must
  // outlive the registration. The attached event is ignored because only ticks carry received
  // text.
  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    if (kind == kCnxEventTerminal && !record.Text.empty()) {
      static_cast<TSeen*>(data)->texts.push_back(record.Text);
      record.Text.clear();  // no answer
    }
  }
};

class DriversTest : public LanFixture {};

TEST_F(DriversTest, TerminalHandsAtMost255BytesPerTick) {
  TSeen seen;
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer);
  server->SetHandler({&TSeen::Handler, &seen});
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  // The accepted session appears some turns after the connect succeeds, so the test waits for it
  // before sending.
  ASSERT_TRUE(RunUntil([&] { return !Listener(server)->Agents().empty(); }));
  ASSERT_TRUE(peer.Send(std::string(600, 'x')));
  ASSERT_TRUE(RunUntil([&] { return seen.texts.size() == 3; }));
  EXPECT_EQ(seen.texts[0].size(), 255u);
  EXPECT_EQ(seen.texts[1].size(), 255u);
  // 600 bytes less two full pieces of 255 leave 90.
  EXPECT_EQ(seen.texts[2].size(), 90u);
  // The handler answered nothing: nothing was sent.
  for (int i = 0; i < 10; ++i) loop->RunOnce(10);
  // The extra loop turns gave a stray reply time to arrive; without them an empty result would
  // prove little.
  peer.Pump();
  EXPECT_TRUE(peer.got.empty());
  // The handler points at a local variable, so it is removed before that goes out of scope.
  server->SetHandler({});
  server->SetBoolean(false);
}

TEST_F(DriversTest, TerminalOnAServerSwitchesProtocolOnAnnouncement) {
  TNodConnexionTCP* server = AddTcp("Term", kProtocolTerminal, kCnxModeMultiServer);
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  ASSERT_TRUE(RunUntil([&] { return !Listener(server)->Agents().empty(); }));
  // Lower-case letters count too. VidUZ has no driver in this library: the
  // switch ends the accepted channel.
  ASSERT_TRUE(peer.Send("\x1bw06"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  // The peer's end of stream may be seen before the server has dropped its session, hence a second
  // wait.
  ASSERT_TRUE(RunUntil([&] { return Listener(server)->Agents().empty(); }));
  // The switch shows in the server connection's own record, not just in the accepted session.
  EXPECT_EQ(server->Record().ProtocolNumber, kProtocolVidUZ);
  server->SetBoolean(false);
}

TEST_F(DriversTest, TerminalOnAClientPassesAnnouncementsAsText) {
  TSeen seen;
  const int listener = HostSocketOpen(false);
  // Port 0 lets the system pick a free port, which is read back below and given to the client.
  ASSERT_TRUE(HostSocketBind(listener, kLoopback, 0));
  ASSERT_TRUE(HostSocketListen(listener, 4));
  THostSockAddr local;
  ASSERT_TRUE(HostSocketLocalAddress(listener, local));
  TNodConnexionTCP* client = AddTcp("Client", kProtocolTerminal, kCnxModeCustomer, local.Port);
  client->SetHandler({&TSeen::Handler, &seen});
  client->SetBoolean(true);
  // Besides being enabled, this client is started explicitly.
  client->SetStatus(kNetStart);
  int accepted = -1;
  ASSERT_TRUE(RunUntil([&] {
    // Accepts only once: after a descriptor is obtained, later turns wait just for the client to
    // reach the running state.
    if (accepted < 0) accepted = HostSocketAccept(listener);
    return accepted >= 0 && client->Status() == kNetRun;
  }));
  TPeer far;
  far.fd = accepted;
  ASSERT_TRUE(far.Send("\x1bW06"));
  ASSERT_TRUE(RunUntil([&] { return !seen.texts.empty(); }));
  // The bytes that switch a server's protocol arrive here unchanged, because the customer mode is
  // not among those in which Receive looks for announcements.
  EXPECT_EQ(seen.texts[0], "\x1bW06");
  client->SetHandler({});
  client->SetBoolean(false);
  HostSocketClose(listener);
}

// A script-driver resource: echoes each received line with a prefix, and
// ends the link when told.
class TEchoResource : public TNodFolder, public TScriptDriverPort {
  BRIXY_NOD_CLASS(TEchoResource)

 public:
  TComResult ReceiveData(TBuffer& buffer) override {
    uint32_t at = 0;
    // Takes complete lines only, leaving an unfinished tail in the buffer until more arrives.
    while (buffer.FindByte('\n', 0, at)) {
      std::string line;
      // The cut includes the newline: for "one\n" at is 3 and four bytes go. The echo therefore
      // ends its line as well.
      buffer.CutStr(0, at + 1, line, false);
      out.AppendStr("echo:" + line);
      ++lines;
    }
    return kComOk;
  }
  bool TransmitData(TBuffer*& buffer) override {
    // Hands out its own buffer without clearing it, since the session's send takes the bytes out.
    // Clearing it here would lose whatever a send had to leave behind.
    buffer = &out;
    return !stop;
  }
  TBuffer out;
  int lines = 0;
  bool stop = false;

 protected:
  TEchoResource() = default;
};
BRIXY_NOD_CLASS_DEFINE(TEchoResource, TNodFolder)

TEST_F(DriversTest, ScriptDriverExchangesWithItsResource) {
  TNodConnexionTCP* server = AddTcp("Script", kProtocolScriptDriver, kCnxModeMultiServer);
  auto* resource =
      static_cast<TEchoResource*>(root->AddChild(TEchoResource::StaticClass(), "R1", true));
  auto* alias = static_cast<TNodAliasConnexion*>(
      resource->AddChild(TNodAliasConnexion::StaticClass(), "Link", true));
  // The alias subscribes the resource's subtree to the connection, which is how the driver finds
  // "R1" one level above it. It is set before the server is enabled, because a session that finds
  // no resource closes at its first tick.
  alias->SetTargetPath(server->FullPath());
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  // The third line is cut on purpose, so that "thr" has to wait in the receive buffer.
  ASSERT_TRUE(peer.Send("one\ntwo\nthr"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    // An exact comparison, so an early echo of the unfinished line would fail the test.
    return peer.got == "echo:one\necho:two\n";
  }));
  // Completes the held "thr" to "three".
  ASSERT_TRUE(peer.Send("ee\n"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.got == "echo:one\necho:two\necho:three\n";
  }));
  // The resource's stop ends the session (3) and so the accepted channel.
  resource->stop = true;
  // The peer sends nothing more: a tick alone asks the resource and learns that the link is over.
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  server->SetBoolean(false);
}

TEST_F(DriversTest, ScriptDriverWithoutResourceEnds) {
  TNodConnexionTCP* server = AddTcp("Script", kProtocolScriptDriver, kCnxModeMultiServer);
  server->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(server)));
  // No alias leads to a resource here, so the first tick closes the session although the peer has
  // sent nothing.
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  server->SetBoolean(false);
}

// A console that reads a password after "LOGIN".
class TSecretConsole final : public TLineConsole {
 public:
  using TLineConsole::TLineConsole;
  // The session asks this again after each receive, so the answer must already reflect the line
  // just handled.
  bool ReadingSecret() const override { return asking_; }
  // Any line may be "LOGIN", which a password follows.
  bool SecretFollowsLine() const override { return !asking_; }

 protected:
  void Line(std::string_view line) override {
    // While asking, whatever line comes is taken as the password and accepted unchecked; even
    // "LOGIN" would be.
    if (asking_) {
      asking_ = false;
      Write("ok\r\n");
    } else if (line == "LOGIN") {
      asking_ = true;
      Write("Password:");
    }
  }

 private:
  bool asking_ = false;
};

TEST_F(DriversTest, ConsoleSecretsNeverReachTheTrace) {
  // Installed before a peer connects, because a session makes its console when it opens.
  SetConsoleFactory([](TConsoleSession::TOutput output) {
    return std::make_unique<TSecretConsole>(std::move(output));
  });
  std::string trace;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    trace += text;
    trace += '\n';
  });
  lan->SetMonitor(true);
  TNodConnexionTCP* telnet = AddTcp("TELNET", kProtocolTelnet, kCnxModeMultiServer);
  telnet->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(telnet) != 0; }));
  TPeer peer;
  ASSERT_TRUE(peer.Connect(ListenPort(telnet)));
  ASSERT_TRUE(peer.Send("LOGIN\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    // Waiting for the prompt ensures that the console is already reading a secret when the
    // password arrives, which tests masking of the whole input.
    return peer.got == "Password:";
  }));
  ASSERT_TRUE(peer.Send("swordfish\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.got == "Password:ok\r\n";
  }));
  // Checked first to show that tracing works at all; an empty trace would let the next check pass
  // without meaning.
  EXPECT_NE(trace.find("LOGIN"), std::string::npos);
  EXPECT_EQ(trace.find("swordfish"), std::string::npos) << trace;
  // The name and the password in one segment, the first thing sent.
  TPeer one;
  ASSERT_TRUE(one.Connect(ListenPort(telnet)));
  // Here the data reaches the channel before the console has seen "LOGIN", so only the mode that
  // masks after the first line can hide the password.
  ASSERT_TRUE(one.Send("LOGIN\r\nmarlin\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    one.Pump();
    return one.got == "Password:ok\r\n";
  }));
  EXPECT_NE(trace.find("LOGIN****"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("marlin"), std::string::npos) << trace;
  // The factory and the hook are set outside the connection, and the hook writes to a local
  // string, so both are reset before the test ends.
  SetConsoleFactory(nullptr);
  SetNetTraceHook(nullptr);
  telnet->SetBoolean(false);
}

TEST_F(DriversTest, DefaultConnectionsAndTheHttpPort) {
  // With the LAN off, the settings can be compared before the connections are put to use.
  lan->SetBoolean(false);
  Pass();
  CreateDefaultLanConnexions(lan, kLanDefaultPresent, kLanDefaultEnabled);
  struct Expect {
    const char* name;
    uint8_t protocol;
    uint8_t kind;
    int32_t host_port;
    int32_t dest_port;
    bool enabled;
  };
  // The rows stand in the order in which the connections are found under the LAN, since the loop
  // below walks siblings and table together.
  const Expect expected[] = {
      {"FTP", 10, 2, 21, 0, true},   {"TELNET", 1, 2, 23, 0, true}, {"HTTP", 8, 2, 80, 0, true},
      {"VOP", 3, 2, 81, 0, true},    {"SMTP", 9, 1, 25, 25, false}, {"DNS", 12, 1, 53, 53, true},
  };
  TNod* child = lan->FirstChildOfClass(TNodConnexionTCP::StaticClass());
  for (const Expect& e : expected) {
    auto* cnx = NodCast<TNodConnexionTCP>(child);
    ASSERT_NE(cnx, nullptr) << e.name;
    EXPECT_EQ(cnx->GetName().Str(), e.name);
    EXPECT_EQ(cnx->Record().ProtocolNumber, e.protocol) << e.name;
    EXPECT_EQ(cnx->Record().ConnectionMode, e.kind) << e.name;
    EXPECT_EQ(cnx->HotePort(), e.host_port) << e.name;
    EXPECT_EQ(cnx->DestPort(), e.dest_port) << e.name;
    EXPECT_EQ(cnx->Value(), e.enabled) << e.name;
    // Only kind 2 starts by itself: FTP, TELNET, HTTP and VOP, but not SMTP or DNS.
    EXPECT_EQ(cnx->AutoStart(), e.kind == 2) << e.name;
    EXPECT_EQ(cnx->TentaTempo(), 4) << e.name;
    EXPECT_EQ(cnx->Domain(), root.get()) << e.name;
    child = child->NextSiblingOfClass(TNodConnexionTCP::StaticClass());
  }
  // Made once: a second call adds nothing.
  CreateDefaultLanConnexions(lan, kLanDefaultPresent, kLanDefaultEnabled);
  // Six matches the table, so this also rules out a further connection that the loop above would
  // not have reached.
  EXPECT_EQ(lan->CountChildrenOfClass(TNodConnexionTCP::StaticClass()), 6);

  // The configured port reaches the "HTTP" connection, which listens there.
  // Nothing else may open: the other servers are switched off first.
  for (const char* name : {"FTP", "TELNET", "VOP", "DNS"}) {
    lan->ChildByName(name)->SetBoolean(false);
  }
  const uint16_t port = ClosedPort();
  // Port 0 is refused, so the setting cannot be cleared this way.
  EXPECT_FALSE(SetHttpPort(lan, 0));
  EXPECT_TRUE(lan->SetHttpPort(port));
  auto* http = NodCast<TNodConnexionTCP>(lan->ChildByName("HTTP"));
  // The new port is stored while the LAN is still off; the wait below shows that it is used once
  // the LAN comes on.
  EXPECT_EQ(http->HotePort(), port);
  lan->SetBoolean(true);
  ASSERT_TRUE(RunUntil([&] { return ListenPort(http) == port; }, 10000));
  // No driver for HTTP here: a client is accepted, then let go.
  TPeer peer;
  ASSERT_TRUE(peer.Connect(port));
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    return peer.eof;
  }));
  http->SetBoolean(false);
}

}  // namespace
}  // namespace links_test
