// The exchange record of the HTTP client: what the requesting code (the
// connection's event handler) fills in and reads back at each stage of one
// request and its answer.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/lib/buffer.h"

// Driver steps (THttpExchange::Step).
enum : uint8_t {
  kHttpStepCompose = 0,
  kHttpStepSend = 1,
  kHttpStepWait = 2,
  kHttpStepEnd = 3,
};

// Stages told to the handler (THttpExchange::Stage).
enum : uint8_t {
  kHttpStageRequestHeader = 1,  // write the request line and header lines
  kHttpStageRequestBody = 2,    // write the body (may stay empty)
  kHttpStageReceiving = 3,      // more of the answer's body arrived
  kHttpStageAnswer = 4,         // the answer is complete: read it now
};

// Phases of the answer (THttpExchange::Phase).
enum : uint8_t {
  kHttpPhaseNotSent = 0,
  kHttpPhaseHeader = 1,
  kHttpPhaseBody = 2,
  kHttpPhaseDone = 3,
};

inline constexpr uint32_t kHttpRequestHeaderSize = 4096;
inline constexpr uint32_t kHttpRequestBodySize = 65536;
inline constexpr uint32_t kHttpAnswerHeaderSize = 4096;
inline constexpr uint32_t kHttpAnswerBodySize = 65536;

struct THttpExchange {
  uint8_t Step = kHttpStepCompose;
  uint8_t Stage = 0;
  // Request line and header lines, each ending CR LF (the driver adds Host,
  // Content-Length and the blank line).
  std::unique_ptr<TBuffer> RequestHeader;
  std::unique_ptr<TBuffer> RequestBody;
  // The answer's header as received, and its body (chunks already joined).
  std::unique_ptr<TBuffer> AnswerHeader;
  std::unique_ptr<TBuffer> AnswerBody;
  int32_t HttpStatus = 0;
  // "Content-Length" of the answer, 0 when it has none.
  int32_t AnswerLength = 0;
  // Body bytes received so far.
  int32_t ReceivedLength = 0;
  uint8_t Phase = kHttpPhaseNotSent;
  // Stage 4: the server keeps the connection for another request (it said
  // "Connection: Keep-Alive" and framed its answer). The handler sets Again
  // to send one more request on it: the stages start over at 1.
  bool KeepAlive = false;
  bool Again = false;

  // The state of a freshly opened session: both request buffers made, the
  // answer side cleared.
  void Open();
  // Every buffer freed.
  void Free();
};
