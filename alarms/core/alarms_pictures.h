// The pictures of action states and results, of the telegestion folder's
// tree and of the agent page: built-in pictures of the station, named here
// for what they stand for in the dial-out pages.
#pragma once

#include <cstdint>

// States 0..5.
inline constexpr uint32_t kPictActionWaitCall = 2263229;   // chronometer
inline constexpr uint32_t kPictActionWaitRetry = 2613713;  // attempts
inline constexpr uint32_t kPictActionInit = 25172;         // session
inline constexpr uint32_t kPictActionTransmitted = 24126;  // sending
inline constexpr uint32_t kPictActionConfirmed = 21434;    // valid
inline constexpr uint32_t kPictActionError = 2390963;      // error
// Results.
inline constexpr uint32_t kPictResultOk = 21434;              // valid
inline constexpr uint32_t kPictResultRefused = 13538;         // cancel
inline constexpr uint32_t kPictResultInProgress = 2614294;    // running time
inline constexpr uint32_t kPictResultEnd = 2611196;           // stopped
inline constexpr uint32_t kPictResultBusy = 22008;            // warning
inline constexpr uint32_t kPictResultNoConnection = 2390963;  // error
inline constexpr uint32_t kPictResultTooLate = 2263229;       // chronometer
inline constexpr uint32_t kPictResultAbort = 13538;           // cancel
inline constexpr uint32_t kPictResultError = 22008;           // warning
