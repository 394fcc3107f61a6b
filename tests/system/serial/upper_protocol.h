// A protocol of the tests in place of VidUZ (number 2): it answers every
// block in capitals, so a test sees its session run on the line.
#pragma once

#include <cctype>
#include <string>

#include "kernel/lib/buffer.h"
#include "links/core/link_objects.h"

namespace serial_test {

class TUpperSocket : public TSocketMono {
  BRIXY_SOCKET_CLASS(TUpperSocket)

 public:
  TComResult Receive(TBuffer& buffer) override {
    std::string text(buffer.View());
    buffer.Clear();
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    TBuffer out;
    out.AppendStr(text);
    if (Instance() != nullptr) Instance()->Send(out);
    return kComOk;
  }

 protected:
  TUpperSocket() = default;
};

class TUpperMessagerie : public TMessagerieMono {
  BRIXY_MESSAGERIE_CLASS(TUpperMessagerie)

 public:
  static void Descriptor(TProtocolDescriptor& d) {
    SetMessagerieDescriptor("Upper", 2, TUpperSocket::StaticClass(), d);
  }

 protected:
  TUpperMessagerie() = default;
};

}  // namespace serial_test
