/*
 * Looks up fixed tables to turn a message index, a command code or a server result code into a
 * text, a number or a script of steps. The message index is one range cut into three consecutive
 * blocks, and MessageTextId and AdminMessageCode cut it at the same borders, so a block that grows
 * must change in both. Values outside a table get an empty, zero or fallback answer instead of an
 * out-of-range read.
 */
#include <array>

#include "kernel/lib/dictionary.h"
#include "services/admin/admin_texts.h"

namespace {

constexpr uint32_t kCommandTexts[kAdminCommandCount] = {
    kTextAdminCmd1, kTextAdminCmd2,  kTextAdminCmd3,  kTextAdminCmd4,  kTextAdminCmd5,
    kTextAdminCmd6, kTextAdminCmd7,  kTextAdminCmd8,  kTextAdminCmd9,  kTextAdminCmd10,
    kTextAdminCmd11, kTextAdminCmd12, kTextAdminCmd13, kTextAdminCmd14,
};

// Codes 100..118; 118 says the same as 115.
constexpr uint32_t kResultTexts[19] = {
    kTextAdminMsg100, kTextAdminMsg101, kTextAdminMsg102, kTextAdminMsg103, kTextAdminMsg104,
    kTextAdminMsg105, kTextAdminMsg106, kTextAdminMsg107, kTextAdminMsg108, kTextAdminMsg109,
    kTextAdminMsg110, kTextAdminMsg111, kTextAdminMsg112, kTextAdminMsg113, kTextAdminMsg114,
    kTextAdminMsg115, kTextAdminMsg116, kTextAdminMsg117, kTextAdminMsg115,
};

constexpr uint32_t kProgressTexts[20] = {
    kTextAdminMsg200, kTextAdminMsg201, kTextAdminMsg202, kTextAdminMsg203, kTextAdminMsg204,
    kTextAdminMsg205, kTextAdminMsg206, kTextAdminMsg207, kTextAdminMsg208, kTextAdminMsg209,
    kTextAdminMsg210, kTextAdminMsg211, kTextAdminMsg212, kTextAdminMsg213, kTextAdminMsg214,
    kTextAdminMsg215, kTextAdminMsg216, kTextAdminMsg217, kTextAdminMsg218, kTextAdminMsg219,
};

// Count tells how many entries of Steps are in use; the initializers leave the others zero, and
// AdminScript keeps them out of its span.
struct TScript {
  uint8_t Count;
  std::array<uint8_t, kAdminScriptMax> Steps;
};

constexpr TScript kScripts[kAdminCommandCount] = {
    {7, {2, 10, 12, 16, 34, 19, 38}},
    {7, {4, 10, 13, 16, 34, 20, 38}},
    {5, {6, 10, 16, 18, 38}},
    {4, {9, 10, 15, 38}},
    {5, {8, 10, 14, 22, 38}},
    {4, {24, 26, 29, 38}},
    {5, {22, 25, 26, 29, 38}},
    {2, {31, 38}},
    {3, {27, 29, 38}},
    {2, {32, 38}},
    {2, {22, 38}},
    {1, {41}},
    {1, {41}},
    {1, {41}},
};

constexpr std::string_view kResultNames[17] = {
    "---",       "OK",       "Refused",     "pending",     "End",          "Disabled",
    "Unconnected", "Time out", "Parameter error", "Authentication error", "Need schema",
    "SID error", "Size error", "Memory error", "Abort",      "Error",        "Need data",
};

// Index 33 reads kResultTexts[18], the text of message 115, while AdminMessageCode still gives it
// its own code, 118.
uint32_t MessageTextId(int index) {
  if (index >= 1 && index <= 14) return kCommandTexts[index - 1];
  if (index >= 15 && index <= 33) return kResultTexts[index - 15];
  if (index >= 34 && index <= 53) return kProgressTexts[index - 34];
  return 0;
}

}  // namespace

int32_t AdminMessageCode(int index) {
  if (index >= 1 && index <= 14) return index;
  if (index >= 15 && index <= 33) return 100 + (index - 15);
  if (index >= 34 && index <= 53) return 200 + (index - 34);
  return 0;
}

std::string AdminMessageText(int index) { return Lang(MessageTextId(index)); }

std::string AdminCommandName(int32_t code) {
  if (code < 1 || code > kAdminCommandCount) return {};
  return Lang(kCommandTexts[code - 1]);
}

// The span points into the constexpr table, so it stays valid for the whole run. Code 4 gives the
// four steps 9, 10, 15, 38.
std::span<const uint8_t> AdminScript(int32_t code) {
  if (code < 1 || code > kAdminCommandCount) return {};
  const TScript& s = kScripts[code - 1];
  return {s.Steps.data(), s.Count};
}

// Codes out of range, negative ones included, share entry 15 with code 15 itself.
std::string_view AdminResultText(int32_t code) {
  if (code < 0 || code > 16) return kResultNames[15];
  return kResultNames[code];
}
