// Dictionary text ids and built-in picture ids of the value carriers: typed
// properties, variables, aliases and links, I/O pins, the array variable and
// the conversion property. Property names are the first (French) text of
// their entry, so these ids are part of the structure-file format.
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

// ---- Texts ---------------------------------------------------------------

inline constexpr uint32_t kTextIntegerCount = 29322;  // "Number of integers"
inline constexpr uint32_t kTextDecimalCount = 29419;  // "Number of decimals"
inline constexpr uint32_t kTextAlias = 40843;         // "Alias"
inline constexpr uint32_t kTextLinkR = 40859;         // "Bond in reading"
inline constexpr uint32_t kTextLinkRCpl = 40966;      // "Bond in reading inverse"
inline constexpr uint32_t kTextNot = 45077;           // "Not" (dynamic complement)
inline constexpr uint32_t kTextGzipped = 46364;       // "Gzipped"
inline constexpr uint32_t kTextVarDate = 46544;       // "Variable Date"
inline constexpr uint32_t kTextPt100 = 104972;        // "Pt100"
inline constexpr uint32_t kTextPt1000 = 104983;       // "Pt1000"
inline constexpr uint32_t kTextNi1000_5000 = 104995;  // "Ni1000 (5000 ppm/K)"
inline constexpr uint32_t kTextNi1000_6180 = 105020;  // "Ni1000 (6180 ppm/K)"
inline constexpr uint32_t kTextXCount = 305795;       // "XCount"
inline constexpr uint32_t kTextYCount = 305803;       // "YCount"
inline constexpr uint32_t kTextVarTableau = 305811;   // "Variable Tableau"

// Every text id above and the shared ones of kernel/lib/text_ids.h named
// here, for the dictionary check.
inline constexpr uint32_t kValueTextIds[] = {
    kTextNo,           kTextIntegerCount, kTextDecimalCount, kTextAlias,        kTextLinkR,
    kTextLinkRCpl,     kTextPropTitle,    kTextPropLink,     kTextPropSize,     kTextNot,
    kTextGzipped,      kTextVarDate,      kTextPt100,        kTextPt1000,       kTextNi1000_5000,
    kTextNi1000_6180,  kTextXCount,       kTextYCount,       kTextVarTableau,
};

// ---- Pictures ------------------------------------------------------------

inline constexpr uint32_t kIconValueBoolean = 98;
inline constexpr uint32_t kIconValueNumber = 203;
inline constexpr uint32_t kIconValueText = 307;
inline constexpr uint32_t kIconValueBlock = 407;
inline constexpr uint32_t kIconProcedure = 5745;
inline constexpr uint32_t kIconAlias = 4436;
inline constexpr uint32_t kIconLinkR = 4525;
inline constexpr uint32_t kIconLinkRCpl = 4606;
inline constexpr uint32_t kIconBlobJson = 4688;
inline constexpr uint32_t kIconVarDate = 43598;
inline constexpr uint32_t kIconVarTableau = 2618783;
inline constexpr uint32_t kIconPinInBoolean = 280410;
inline constexpr uint32_t kIconPinInNumber = 280527;
inline constexpr uint32_t kIconPinInString = 280645;
inline constexpr uint32_t kIconPinOutDigital = 280049;
inline constexpr uint32_t kIconPinOutNumber = 280166;
inline constexpr uint32_t kIconPinOutString = 280289;
