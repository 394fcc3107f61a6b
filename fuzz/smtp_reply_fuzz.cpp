// The SMTP session's reader of a mail server's replies: any bytes, taken
// line by line until none is left, never past the input, each line within
// its bound; and the AUTH capability reader over each line's text.
#include <cstddef>
#include <cstdint>

#include "alarms/mail/smtp_reply.h"
#include "kernel/lib/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBuffer input;
  if (!input.AppendBytes(data, static_cast<uint32_t>(size))) return 0;
  for (;;) {
    const uint32_t before = input.Count();
    const TSmtpReply reply = TakeSmtpReply(input);
    if (!reply.Got) break;
    if (input.Count() >= before || reply.Line.size() > kSmtpReplyMax) __builtin_trap();
    if (reply.Code != 0 && (reply.Code < 0 || reply.Code > 999)) __builtin_trap();
    uint8_t methods = 0;
    if (ParseSmtpAuthLine(reply.Text, methods) && (methods & ~0x1Eu) != 0) __builtin_trap();
  }
  // What is left is shorter than the longest line and holds no CR.
  if (input.Count() >= kSmtpReplyMax) __builtin_trap();
  return 0;
}
