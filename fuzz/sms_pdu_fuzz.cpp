// The SMS-DELIVER reader on arbitrary modem lines: bounded fields, and a
// decoded message re-encodes without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "links/serial/sms_pdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string hex(reinterpret_cast<const char*>(data), size);
  TSmsRecord sms;
  if (DecodeSmsPdu(hex, sms)) {
    if (sms.Phone.size() > kSmsPhoneMax || sms.Text.size() > kSmsTextMax) std::abort();
    std::string out;
    BuildSmsPdu(sms.Phone, sms.Text, out);
  }
  return 0;
}
