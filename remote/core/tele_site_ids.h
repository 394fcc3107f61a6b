// Texts and pictures of the telegestion sites' pages (data/dictionary/
// remote.tsv, ids 309001-310999; the shared ones are named beside them).
#pragma once

#include <cstdint>

// Names the numbers of the dictionary texts shown for telegestion sites. The pages hand them to
// Lang or GetLangText for the text, or straight to row writers that take an id. Each number must
// match its dictionary entry, so changing one here alone would show a different text or none.
inline constexpr uint32_t kTextTeleWaitingForAgent = 309001;
// Label of the row that holds the call button; the button's own caption is the Call or the Stop
// text, depending on whether an action is running.
inline constexpr uint32_t kTextTeleCallSite = 309088;
inline constexpr uint32_t kTextTeleCall = 309127;
inline constexpr uint32_t kTextTeleLastReading = 309149;
inline constexpr uint32_t kTextTeleLogIn = 309211;
inline constexpr uint32_t kTextTeleSelfConfig = 309238;
inline constexpr uint32_t kTextTeleRebuildBySite = 309305;
inline constexpr uint32_t kTextTeleCollected = 309404;
inline constexpr uint32_t kTextTeleWithUndiffused = 309451;
inline constexpr uint32_t kTextTeleDiffVN = 309523;
// One text holding all the captions, separated by '|'. DiffVN n takes field n + 1, so 0 shows the
// first, and the order of the fields must follow the values.
inline constexpr uint32_t kTextTeleDiffVNChoices = 309599;
inline constexpr uint32_t kTextTeleDateSyncro = 309748;
inline constexpr uint32_t kTextTeleMaxWait = 309838;
inline constexpr uint32_t kTextTelePstn = 309940;
inline constexpr uint32_t kTextTelePhone = 309978;
inline constexpr uint32_t kTextTeleLocal = 310026;
// Chosen as the label of the connection list when the site's protocol set contains VOP; otherwise
// the next text is used.
inline constexpr uint32_t kTextTeleVOPConnexion = 310068;
inline constexpr uint32_t kTextTeleVidUZConnexion = 310105;
inline constexpr uint32_t kTextTeleCommunication = 310146;
// Also a '|' list: kind n shows field n + 1, so inserting a caption in the middle would rename the
// kinds after it.
inline constexpr uint32_t kTextTeleStationKinds = 310183;
inline constexpr uint32_t kTextTeleVariableAddress = 310540;
// The VOP import sites' texts (data/dictionary/remote_vop2.tsv).
inline constexpr uint32_t kTextTeleOfferedLogin = 242822;
inline constexpr uint32_t kTextTeleAdoptLogin = 242890;
inline constexpr uint32_t kTextVOPEvtEnable = 242953;
inline constexpr uint32_t kTextVOPEvtGrpPropag = 243021;

// Shared texts.
inline constexpr uint32_t kTextTeleStatus = 8132;          // "Status"
inline constexpr uint32_t kTextTeleStop = 99565;           // "Stop"
inline constexpr uint32_t kTextTeleAttempt = 187401;       // "Attempt"
inline constexpr uint32_t kTextTeleStartingDate = 189201;  // "Starting date"
inline constexpr uint32_t kTextTeleDateOfStatus = 187301;  // "Date of status"
inline constexpr uint32_t kTextTeleSite = 103197;          // "Site"
inline constexpr uint32_t kTextTeleKind = 9458;            // "Kind"
inline constexpr uint32_t kTextTeleIdentity = 6690;        // "Identity"
inline constexpr uint32_t kTextTelePassword = 7385;        // "Password"
inline constexpr uint32_t kTextTeleLog = 15850;            // "Log"
inline constexpr uint32_t kTextTeleHistorical = 9238;      // "Historical"
inline constexpr uint32_t kTextTelePreferences = 10549;    // "Preferences"
inline constexpr uint32_t kTextTeleAgent = 187101;         // "Agent"
inline constexpr uint32_t kTextTeleAutoStart = 44079;      // "AutoStart"
