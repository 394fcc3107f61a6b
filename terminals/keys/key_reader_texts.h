// Dictionary texts of the reader's pages (data/dictionary/share.tsv and,
// for the parameters, witness and learning texts, terminals_keys.tsv).
#pragma once

#include <cstdint>

// Names the wording of the reader's pages by number, so that page code can refer to a text without
// holding the words. Rewording is done in the dictionary; changing a number here makes the name
// point at another entry. The ids form three rising runs, 82733 to 83661, 83700 to 84120 and
// 205100 to 206776, and three ids from outside them stand among the second. Since the constants
// are inline, several sources can include them without clashing definitions.
inline constexpr uint32_t kReaderTextFallbackTab = 82733;
inline constexpr uint32_t kReaderTextFallbackToAdd = 82763;
inline constexpr uint32_t kReaderTextFallbackToDelete = 82820;
inline constexpr uint32_t kReaderTextFallbackPresent = 82879;
inline constexpr uint32_t kReaderTextFallbackError = 82936;
// The steps between ids are uneven: this one is 15 above 82936 and the next is 70 higher, so an id
// has to be taken from the dictionary and cannot be worked out from its neighbour.
inline constexpr uint32_t kReaderTextReadStart = 82951;
inline constexpr uint32_t kReaderTextReadStop = 83021;
inline constexpr uint32_t kReaderTextLearnStart = 83091;
inline constexpr uint32_t kReaderTextLearnStop = 83174;
inline constexpr uint32_t kReaderTextDeleteOne = 83257;
inline constexpr uint32_t kReaderTextDeleteAll = 83303;
inline constexpr uint32_t kReaderTextDeleteAllAsk = 83393;
inline constexpr uint32_t kReaderTextColCode = 83526;
inline constexpr uint32_t kReaderTextColLegend = 83538;
inline constexpr uint32_t kReaderTextKeyNew = 83555;
inline constexpr uint32_t kReaderTextKeyEnabled = 83578;
inline constexpr uint32_t kReaderTextKeyDisabled = 83605;
inline constexpr uint32_t kReaderTextKeyObsolete = 83638;
inline constexpr uint32_t kReaderTextOffline = 83661;

// The status format tab: its title, the two formats and the tags they take.
inline constexpr uint32_t kReaderTextFormatTab = 126753;
// This run rises by 60 an entry, 83700, 83760, 83820, and resumes at 83880 after the two outside
// ids.
inline constexpr uint32_t kReaderTextFormatAck = 83700;
inline constexpr uint32_t kReaderTextFormatNak = 83760;
inline constexpr uint32_t kReaderTextKeyTags = 83820;
inline constexpr uint32_t kReaderTextTagId = 18637;
// Same number as kTextKeyListLabel in key_texts.h, so rewording entry 6981 changes both uses.
inline constexpr uint32_t kReaderTextTagLegend = 6981;
inline constexpr uint32_t kReaderTextTagAPB = 83880;
inline constexpr uint32_t kReaderTextTagUses = 83940;
inline constexpr uint32_t kReaderTextReaderTags = 84000;
inline constexpr uint32_t kReaderTextTagReads = 84060;
inline constexpr uint32_t kReaderTextTagValidations = 84120;

// The parameters tab, the witness mode and the auto-learning button.
inline constexpr uint32_t kReaderTextReader = 205100;
inline constexpr uint32_t kReaderTextGeneric = 205124;
inline constexpr uint32_t kReaderTextDigiCodes = 205148;
inline constexpr uint32_t kReaderTextPinActif = 205192;
inline constexpr uint32_t kReaderTextZoneMode = 205228;
inline constexpr uint32_t kReaderTextZoneOut = 205316;
inline constexpr uint32_t kReaderTextZoneIn = 205360;
inline constexpr uint32_t kReaderTextZoneBoth = 205400;
// Separate from kTextWaitPin (34080) in key_texts.h; a new wording for one does not reach the
// other.
inline constexpr uint32_t kReaderTextWaitPin = 205460;
inline constexpr uint32_t kReaderTextCmdGroups = 205504;
inline constexpr uint32_t kReaderTextAuthorized = 205568;
inline constexpr uint32_t kReaderTextDoorGroups = 205612;
inline constexpr uint32_t kReaderTextZoneGroups = 205676;
inline constexpr uint32_t kReaderTextDoorKind = 205732;
inline constexpr uint32_t kReaderTextEntryAPB = 205768;
inline constexpr uint32_t kReaderTextExitAPB = 205820;
inline constexpr uint32_t kReaderTextDoorConf = 205868;
inline constexpr uint32_t kReaderTextExitFree = 205932;
inline constexpr uint32_t kReaderTextDOFree = 205984;
inline constexpr uint32_t kReaderTextDoorDI = 206032;
inline constexpr uint32_t kReaderTextDoorTL = 206096;
inline constexpr uint32_t kReaderTextDoControl = 206156;
inline constexpr uint32_t kReaderTextConfTL = 206192;
inline constexpr uint32_t kReaderTextWModeCaption = 206268;
inline constexpr uint32_t kReaderTextOnConfirm = 206304;
inline constexpr uint32_t kReaderTextOnRefusal = 206364;
// The combined choice has an id of its own and is not joined from 206304 and 206364, so a change
// to either of those has to be carried over here by hand.
inline constexpr uint32_t kReaderTextOnConfirmOrRefusal = 206416;
inline constexpr uint32_t kReaderTextOnValidation = 206516;
inline constexpr uint32_t kReaderTextOnValidationOrRefusal = 206576;
inline constexpr uint32_t kReaderTextActivation = 206656;
inline constexpr uint32_t kReaderTextAutoLearnStart = 206704;
// Highest id of this run. The next ones up, 206848 and 206888, are taken in key_texts.h, so an
// added text must not reuse them.
inline constexpr uint32_t kReaderTextAutoLearnStop = 206776;
