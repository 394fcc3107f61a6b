// Dictionary texts, pictures and page sections of the dashboards.
#pragma once

#include <cstdint>

// Text and picture ids are both plain uint32_t values, so the compiler accepts a picture id where
// a text is wanted; the kTDBText and kTDBPic prefixes alone tell them apart.
inline constexpr uint32_t kTDBTextScaleDay = 214500;
inline constexpr uint32_t kTDBTextScaleMonth = 214530;
inline constexpr uint32_t kTDBTextScaleYear = 214560;
inline constexpr uint32_t kTDBTextDashboards = 214590;
inline constexpr uint32_t kTDBTextShowHideMenu = 214630;
inline constexpr uint32_t kTDBTextBackHome = 214690;
inline constexpr uint32_t kTDBTextNewWindow = 214730;
inline constexpr uint32_t kTDBTextNoDashboard = 214800;
inline constexpr uint32_t kTDBTextScaleUnavailable = 214900;
inline constexpr uint32_t kTDBTextNoRecordYet = 214980;
inline constexpr uint32_t kTDBTextPerSquareMetre = 215060;
// The singular, kTDBTextWeek, stands apart from this plural, in the block below, so a change to
// one is easily missed in the other.
inline constexpr uint32_t kTDBTextWeeks = 215120;
inline constexpr uint32_t kTDBTextFlowParameters = 215140;
inline constexpr uint32_t kTDBTextLayout = 215170;
inline constexpr uint32_t kTDBTextDefaultScale = 215210;
inline constexpr uint32_t kTDBTextIncoherence = 215250;
inline constexpr uint32_t kTDBTextTooManySeries = 215370;
inline constexpr uint32_t kTDBTextSeeRecords = 215430;
inline constexpr uint32_t kTDBTextRecordsInMemory = 215470;
inline constexpr uint32_t kTDBTextFlowIdentifier = 215520;
inline constexpr uint32_t kTDBTextSelectPeriod = 215580;
inline constexpr uint32_t kTDBTextCredit = 215680;

inline constexpr uint32_t kTDBTextDashboard = 29567;
inline constexpr uint32_t kTDBTextNoInformation = 412698;
inline constexpr uint32_t kTDBTextMinimum = 415578;
inline constexpr uint32_t kTDBTextAverage = 415616;
inline constexpr uint32_t kTDBTextMaximum = 415597;
// Each unit has a singular and a plural id, since a retention reads "1 Hour" but "21 Hours". For
// minutes, hours and days the plural is the singular plus 50 (341301 and 341351), but weeks break
// the pattern with 341501 and 215120, so name the constant and never compute it.
inline constexpr uint32_t kTDBTextMinute = 341201;
inline constexpr uint32_t kTDBTextMinutes = 341251;
inline constexpr uint32_t kTDBTextHour = 341301;
inline constexpr uint32_t kTDBTextHours = 341351;
inline constexpr uint32_t kTDBTextDay = 341401;
inline constexpr uint32_t kTDBTextDays = 341451;
inline constexpr uint32_t kTDBTextWeek = 341501;
inline constexpr uint32_t kTDBTextParameters = 256401;
inline constexpr uint32_t kTDBTextWarning = 18927;
inline constexpr uint32_t kTDBTextSeriesLabels = 410634;
inline constexpr uint32_t kTDBTextFlowStructure = 134396;
inline constexpr uint32_t kTDBTextEdit = 16802;
inline constexpr uint32_t kTDBTextSeeResource = 228500;

inline constexpr uint32_t kTDBPicDashboards = 4109299;
inline constexpr uint32_t kTDBPicBackHome = 4109508;
inline constexpr uint32_t kTDBPicRecords = 3539164;
inline constexpr uint32_t kTDBPicEditFields = 3539462;
inline constexpr uint32_t kTDBPicSeeResource = 3537958;

// Travels as the request's argument: the dashboard resource's test posts a new default scale to
// the resource's page under this number.
inline constexpr int32_t kTDBSecParameters = 13;
// The record table's field editor in the resource's page.
inline constexpr int32_t kTDBSecFieldEditor = 16;

// The resources folder's customer-service resource, opened on its page
// (argument 31, the folder's frame) at its section 38.
inline constexpr const char* kTDBCustomerResource = "RVEPCust";
inline constexpr int32_t kTDBCustomerArg = 31;
// Argument and section are separate numbers of the same type, so swapping them compiles without a
// warning.
inline constexpr int32_t kTDBCustomerSection = 38;
