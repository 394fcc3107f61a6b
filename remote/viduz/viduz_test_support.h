// Test support of the VidUZ driver: a network on a fake medium whose channel
// runs the VidUZ protocol of its record and keeps what is sent on it, and a
// connection class for that network. Used by the session tests and the
// request reader's fuzz target.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/net_node.h"
#include "links/core/protocol_registry.h"
#include "remote/viduz/viduz_frame.h"

namespace viduz_test {

// A request line as a peer sends it: framed, with the wake-up byte.
inline std::string Request(std::string_view payload) {
  TBuffer b;
  b.SetStr(payload);
  TVidUZFraming f;
  f.WakeUp = true;
  VidUZFrameLine(b, f);
  return std::string(b.View());
}

// The replies in what was sent, each as its fields joined by "|" (with
// strip_parity, the line's parity bits taken off first).
inline std::vector<std::string> Replies(const std::string& sent, bool strip_parity = false) {
  std::vector<std::string> out;
  TBuffer stream;
  stream.SetStr(sent);
  if (strip_parity) stream.StripParity();
  for (;;) {
    TVidUZLine line;
    const TVidUZCut cut = VidUZCutLine(stream, line);
    if (cut == TVidUZCut::kWait) break;
    if (cut != TVidUZCut::kLine) continue;
    VidUZTakeHeader(line, "");
    std::string text = line.Payload;
    if (!text.empty() && text.back() == '\t') text.pop_back();
    for (char& c : text) {
      if (c == '\t') c = '|';
    }
    out.push_back(text);
  }
  return out;
}

// The fields of a reply line as the tests write it, tabs shown as bars.
inline std::vector<std::string> BarFields(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
    out.push_back(line.substr(from, bar - from));
  out.push_back(line.substr(from));
  return out;
}

// A channel that runs the VidUZ protocol of its record and keeps what is
// sent on it.
class TVidUZTestCv : public TCv {
 public:
  std::string_view ClassName() const override { return "TVidUZTestCv"; }
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override {
    if (FirstInstance() == nullptr && CreateMessagerie(record, this) == nullptr)
      return kComErrorParam;
    const TComResult r = FirstInstance()->OpenSocket(connection, record);
    if (r != kComOk) return r;
    SetState(kTeleRunning);
    return kComOk;
  }
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override {
    (void)instance;
    sent += std::string(buffer.View());
    buffer.Clear();
    return kComOk;
  }
  void Event(TTeleEvent kind) override {
    TCv::Event(kind);
    if (kind == kTeleTick && !Closed()) {
      if (TMessagerie* m = FirstInstance()) m->Event(kTeleTick);
    }
  }
  // Bytes from the peer.
  void Feed(std::string_view bytes) {
    TBuffer b;
    b.SetStr(bytes);
    Receive(b);
  }
  std::string sent;
};

class TVidUZTestNet : public TNodNet {
  BRIXY_NOD_CLASS(TVidUZTestNet)

 public:
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override {
    (void)error;
    status = on ? kNetStart : kNetStop;
  }
  TCv* CreateCv(const TCnxRequest& record) override {
    cv = MakeCv<TVidUZTestCv>(record, this);
    return cv;
  }
  TVidUZTestCv* cv = nullptr;

 protected:
  TVidUZTestNet() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TVidUZTestNet, TNodNet)

    class TVidUZTestConnexion : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TVidUZTestConnexion)

 public:
  const TNodClass& NetClass() const override { return TVidUZTestNet::StaticClass(); }

 protected:
  TVidUZTestConnexion() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TVidUZTestConnexion, TNodConnexionAbstract)

}  // namespace viduz_test
