// Dictionary texts of the reader's status-format and fallback-key pages (data/dictionary/share.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kReaderTextFallbackTab = 82733;
inline constexpr uint32_t kReaderTextFallbackToAdd = 82763;
inline constexpr uint32_t kReaderTextFallbackToDelete = 82820;
inline constexpr uint32_t kReaderTextFallbackPresent = 82879;
inline constexpr uint32_t kReaderTextFallbackError = 82936;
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
inline constexpr uint32_t kReaderTextFormatAck = 83700;
inline constexpr uint32_t kReaderTextFormatNak = 83760;
inline constexpr uint32_t kReaderTextKeyTags = 83820;
inline constexpr uint32_t kReaderTextTagId = 18637;
inline constexpr uint32_t kReaderTextTagLegend = 6981;
inline constexpr uint32_t kReaderTextTagAPB = 83880;
inline constexpr uint32_t kReaderTextTagUses = 83940;
inline constexpr uint32_t kReaderTextReaderTags = 84000;
inline constexpr uint32_t kReaderTextTagReads = 84060;
inline constexpr uint32_t kReaderTextTagValidations = 84120;
