// SMS in PDU mode (3GPP TS 23.040) with the GSM 7-bit default alphabet
// (TS 23.038): the SMS-SUBMIT the station hands its modem and the
// SMS-DELIVER it reads back from the modem's store.
//
// Both work on the hex text the modem speaks (two upper-case hex digits an
// octet). Reading is bounded: every octet is checked before use, so a short
// or garbled line from the modem gives false, never a read past its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/sms_queue.h"

// Longest originating address the station accepts (digits).
inline constexpr int kSmsAddressDigitsMax = 24;
// Septets of one message.
inline constexpr size_t kSmsSeptetsMax = 160;

// The SMS-SUBMIT of the text to the number as hex text, without service
// centre (the modem uses the one set by AT+CSCA), relative validity of 10
// days. Answers the TPDU length in octets that AT+CMGS wants; 0 (and an
// empty text) when the number holds no digit.
uint16_t BuildSmsPdu(std::string_view number, std::string_view text, std::string& hex);

// Reads an SMS-DELIVER hex line into the record's number and text; the
// record's time is set to the station's UTC time. False when the line is
// empty or the service centre or originating address cannot be read.
bool DecodeSmsPdu(std::string_view hex, TSmsRecord& out);

// The destination address of a number: digits only ("+" or a leading "00"
// makes it international, then every leading "0" goes), as the address
// length, type and swapped digit pairs of TS 23.040.
std::string SmsAddressField(std::string_view number);
