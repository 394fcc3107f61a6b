// Class ids, dictionary texts and pictures of the trace blocks. Class ids
// and property numbers are part of the structure-file format.
#pragma once

#include <cstdint>

inline constexpr int32_t kClassIdFnctTraceDigital = 608;
inline constexpr int32_t kClassIdFnctTraceAnalog = 609;
inline constexpr int32_t kClassIdFnctTraceIEDigital = 627;
inline constexpr int32_t kClassIdFnctTraceIEAnalog = 628;

// Format of the time texts (yyyymmddhhmmss).
inline constexpr int kTraceTimeFormat = 8;

// Labels of the four classes.
inline constexpr uint32_t kTextTraceDigital = 384101;    // "Digital historical"
inline constexpr uint32_t kTextTraceAnalog = 384165;     // "Analogue historical"
inline constexpr uint32_t kTextTraceIEDigital = 384229;  // "Digital imported historical"
inline constexpr uint32_t kTextTraceIEAnalog = 384293;   // "Analogue imported historical"
// The caption of the block and of its export.
inline constexpr uint32_t kTextHistorical = 9238;        // "Historical"
inline constexpr uint32_t kTextTraceExportHint = 384357;  // "Historical export"
// The options of "Top": 14 texts from here, 96 bytes apart.
inline constexpr uint32_t kTextTracePeriodFirst = 384421;
inline constexpr uint32_t kTextTracePeriodStep = 96;

// Class icons and block pictures, in the order of the class ids above.
inline constexpr uint32_t kIconTraceDigital = 2214128;
inline constexpr uint32_t kIconTraceAnalog = 2214420;
inline constexpr uint32_t kIconTraceIEDigital = 2214704;
inline constexpr uint32_t kIconTraceIEAnalog = 2215004;
inline constexpr uint32_t kPictureTraceDigital = 2214237;
inline constexpr uint32_t kPictureTraceAnalog = 2214522;
inline constexpr uint32_t kPictureTraceIEDigital = 2214814;
inline constexpr uint32_t kPictureTraceIEAnalog = 2215112;
// The export button of the "Export" page.
inline constexpr uint32_t kPictureTraceExport = 20470;
