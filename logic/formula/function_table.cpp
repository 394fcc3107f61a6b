/*
 * Holds the fixed table of formula functions and turns a name into an index, and an index into a
 * call. When a formula is compiled, EvalFindFunction gives the index of a name allowed in the
 * formula's contexts; when it runs, EvalCallFunction takes that index, looks up the row and the
 * implementation, and either calls it or answers with the row's default. The rows are constant,
 * while the implementations sit in a separate, process-wide slot array that the Register functions
 * fill. Registration therefore has to come before evaluation, since a function with an empty slot
 * gives just its default.
 */
#include "logic/formula/function_table.h"

#include <array>

#include "kernel/lib/text_ops.h"
#include "logic/formula/eval_value.h"

namespace {

// The persistent order: a compiled call stores the index, so rows never move.
constexpr TEvalFunction kFunctions[kEvalFunctionCount] = {
    {1, "OnInit", 0, 2, kFamOnEvent, "", kFnDefaultFalse, false},
    {2, "OnDrawBack", 0, 3, kFamOnEvent, "", kFnDefaultFalse, true},
    {3, "OnDrawActor", 0, 3, kFamOnEvent, "", kFnDefaultFalse, true},
    {4, "OnRefreshActor", 0, 3, kFamOnEvent, "", kFnDefaultFalse, true},
    {5, "OnSubmit", 0, 3, kFamOnEvent, "", kFnDefaultFalse, true},
    {6, "OnClick", 0, 3, kFamOnEvent, "", kFnDefaultFalse, true},
    {7, "Boolean", 1, 2, kFamConversion, "Value", kFnDefaultFalse, false},
    {8, "Small", 1, 2, kFamConversion, "Value", kFnDefaultZero, false},
    {9, "Short", 1, 2, kFamConversion, "Value", kFnDefaultZero, false},
    {10, "Long", 1, 2, kFamConversion, "Value", kFnDefaultZero, false},
    {11, "Single", 1, 2, kFamConversion, "Value", kFnDefaultZero, false},
    {12, "Double", 1, 2, kFamConversion, "Value", kFnDefaultZero, false},
    {13, "String", 1, 2, kFamConversion, "Value", kFnDefaultText, false},
    {14, "Not", 1, 2, kFamDigital, "Value", kFnDefaultFalse, false},
    {15, "BitTest", 2, 2, kFamDigital, "Integer;NoBit", kFnDefaultFalse, false},
    {16, "BitSet", 2, 2, kFamDigital, "Integer;NoBit", kFnDefaultZero, false},
    {17, "BitClear", 2, 2, kFamDigital, "Integer;NoBit", kFnDefaultZero, false},
    {18, "BitCpl", 2, 2, kFamDigital, "Integer;NoBit", kFnDefaultZero, false},
    {19, "BitShiftL", 2, 2, kFamDigital, "Integer;NbBit", kFnDefaultZero, false},
    {20, "BitShiftR", 2, 2, kFamDigital, "Integer;NbBit", kFnDefaultZero, false},
    {21, "BAnd", -1, 2, kFamDigital, "Integer1;Integer2~~IntegerX", kFnDefaultZero, false},
    {22, "BOr", -1, 2, kFamDigital, "Integer1;Integer2~~IntegerX", kFnDefaultZero, false},
    {23, "BXOr", -1, 2, kFamDigital, "Integer1;Integer2~~IntegerX", kFnDefaultZero, false},
    {24, "Min", -1, 2, kFamAnalogic, "Value1;Value2~~ValueX", kFnDefaultZero, false},
    {25, "Max", -1, 2, kFamAnalogic, "Value1;Value2~~ValueX", kFnDefaultZero, false},
    {26, "Odd", 1, 2, kFamAnalogic, "Value", kFnDefaultFalse, false},
    {27, "Exp", 2, 2, kFamAnalogic, "Value[;Exponent]", kFnDefaultZero, false},
    {28, "SquareRoot", 1, 2, kFamAnalogic, "Value", kFnDefaultZero, false},
    {29, "Absolute", 1, 2, kFamAnalogic, "Value", kFnDefaultZero, false},
    {30, "Round", 1, 2, kFamAnalogic, "Value", kFnDefaultZero, false},
    {31, "RoundHalfUp", 2, 2, kFamAnalogic, "Value[;Decimal]", kFnDefaultZero, false},
    {32, "StrLower", 1, 2, kFamString, "String", kFnDefaultText, false},
    {33, "StrUpper", 1, 2, kFamString, "String", kFnDefaultText, false},
    {34, "StrFind", 2, 2, kFamString, "SubString;String", kFnDefaultFalse, false},
    {35, "StrPos", 2, 2, kFamString, "SubString;String", kFnDefaultZero, false},
    {36, "StrCopy", 3, 2, kFamString, "String;StartIndex[;NbChar]", kFnDefaultText, false},
    {37, "StrField", 3, 2, kFamString, "String;FieldIndex[;SepChar]", kFnDefaultText, false},
    {38, "StrFieldCount", 2, 2, kFamString, "String[;SepChar]", kFnDefaultZero, false},
    {39, "StrRec", -1, 2, kFamString, "Field1;Field2~~FieldX", kFnDefaultText, false},
    {40, "StrLength", 1, 2, kFamString, "String", kFnDefaultZero, false},
    {41, "StrDecimal", 2, 2, kFamString, "Value[;NbDecimal]", kFnDefaultText, false},
    {42, "StrDigit", 2, 2, kFamString, "Value[;NbDigit]", kFnDefaultText, false},
    {43, "StrVisible", 1, 2, kFamString, "String", kFnDefaultText, false},
    {44, "StrLabel", 1, 2, kFamString, "String", kFnDefaultText, false},
    {45, "StrPatchChar", 3, 2, kFamString, "String;Char;CharPatch", kFnDefaultText, false},
    {46, "StrDeleteChar", 5, 2, kFamString, "String[;Left[;Body[;Right[;Char]]]]", kFnDefaultText, false},
    {47, "StrHexaFromValue", 2, 2, kFamString, "Value;DataType", kFnDefaultText, false},
    {48, "StrHexaToValue", 2, 2, kFamString, "String;DataType", kFnDefaultError, false},
    {49, "Char", 1, 2, kFamString, "NumChar", kFnDefaultText, false},
    {50, "CharNum", 1, 2, kFamString, "Char", kFnDefaultZero, false},
    {51, "Intl", 1, 2, kFamString, "Fra|Eng|Deu|Ita|Span|Pol", kFnDefaultText, false},
    {52, "StrToSQLStr", 1, 2, kFamString, "String", kFnDefaultText, false},
    {53, "StrURIEncoder", 1, 2, kFamString, "String", kFnDefaultText, false},
    {54, "StrJsonEscapeChar", 1, 2, kFamString, "String", kFnDefaultText, false},
    {55, "BLOB", 1, 1, kFamBlob, "\"Object\"", kFnDefaultFalse, true},
    {56, "BLOBLoad", 1, 1, kFamBlob, "\"ObjectSrc\"", kFnDefaultFalse, true},
    {57, "BLOBSave", 1, 1, kFamBlob, "\"ObjectDest\"", kFnDefaultFalse, true},
    {58, "BLOBClear", 0, 1, kFamBlob, "", kFnDefaultFalse, true},
    {59, "BLOBCompact", 0, 1, kFamBlob, "", kFnDefaultFalse, true},
    {60, "BLOBSize", 1, 1, kFamBlob, "[NewSize]", kFnDefaultZero, true},
    {61, "BLOBSwap", 1, 1, kFamBlob, "\"ObjectSwap\"", kFnDefaultFalse, true},
    {62, "BLOBWrite", 3, 1, kFamBlob, "StrValue[;Position[;Len]]", kFnDefaultFalse, true},
    {63, "BLOBWriteFromBlob", 3, 1, kFamBlob, "\"BlobSrc\"[;Position[;Len]]", kFnDefaultFalse, true},
    {64, "BLOBInsert", 3, 1, kFamBlob, "StrValue[;Position[;Len]]", kFnDefaultFalse, true},
    {65, "BLOBInsertFromBlob", 3, 1, kFamBlob, "\"BlobSrc\"[;Position[;Len]]", kFnDefaultFalse, true},
    {66, "BLOBRead", 2, 1, kFamBlob, "[Position[;Len]]", kFnDefaultText, true},
    {67, "BLOBReadToBlob", 3, 1, kFamBlob, "\"BlobDest\"[;Position[;Len]]", kFnDefaultFalse, true},
    {68, "BLOBReadField", 2, 1, kFamBlob, "Index[;SepChar]", kFnDefaultText, true},
    {69, "BLOBReadFieldToBlob", 3, 1, kFamBlob, "\"BlobDest\";Index[;SepChar]", kFnDefaultFalse, true},
    {70, "BLOBExtract", 2, 1, kFamBlob, "StartPosition[;Len]", kFnDefaultFalse, true},
    {71, "BLOBFind", 3, 1, kFamBlob, "StrValue[;StartPosition[;CaseSensitif]]", kFnDefaultMinusOne, true},
    {72, "BLOBFill", 3, 1, kFamBlob, "StrFill[;Count[;StartPosition]]", kFnDefaultFalse, true},
    {73, "BLOBCRC", 1, 1, kFamBlob, "[CRC]", kFnDefaultZero, true},
    {74, "BLOBAddCRC", 1, 1, kFamBlob, "[CRC]", kFnDefaultFalse, true},
    {75, "BLOBTestCRC", 1, 1, kFamBlob, "[CRC]", kFnDefaultFalse, true},
    {76, "TABLE", 1, 1, kFamTable, "\"Object\"", kFnDefaultFalse, true},
    {77, "TABLEDim", 2, 1, kFamTable, "XCount;YCount", kFnDefaultFalse, true},
    {78, "TABLEClear", 0, 1, kFamTable, "", kFnDefaultFalse, true},
    {79, "TABLESize", 0, 1, kFamTable, "", kFnDefaultZero, true},
    {80, "CELLValid", 2, 1, kFamTable, "X;Y", kFnDefaultFalse, true},
    {81, "CELLClear", 4, 1, kFamTable, "X1;Y1[;X2[;Y2]]", kFnDefaultFalse, true},
    {82, "CELLFill", 5, 1, kFamTable, "X1;Y1;X2;Y2;Value", kFnDefaultFalse, true},
    {83, "CELLRead", 3, 1, kFamTable, "X;Y[;Formula]", kFnDefaultText, true},
    {84, "CELLWrite", 3, 1, kFamTable, "X;Y;Value", kFnDefaultFalse, true},
    {85, "WEBFileCreate", 3, 1, kFamWeb, "\"ObjectDir\";\"FileName\"[;GMTExpires]", kFnDefaultText, true},
    {86, "WEBFolderCreate", 2, 1, kFamWeb, "\"ObjectDir\";\"FolderName\"", kFnDefaultText, true},
    {87, "WEBFileFolderExists", 2, 1, kFamWeb, "\"ObjectDir\";\"FileFolderName\"", kFnDefaultFalse, true},
    {88, "WEBFileFolderFind", 2, 1, kFamWeb, "\"ObjectDir\";\"FileFolderName\"", kFnDefaultText, true},
    {89, "WEBFileFolderDelete", 2, 1, kFamWeb, "\"ObjectDir\";\"FileFolderName\"", kFnDefaultFalse, true},
    {90, "WEBFileFolderRename", 3, 1, kFamWeb, "\"ObjectDir\";\"OldName\";\"NewName\"", kFnDefaultFalse, true},
    {91, "RadFromDeg", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {92, "RadToDeg", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {93, "RadFromGrad", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {94, "RadToGrad", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {95, "Sin", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {96, "Cos", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {97, "Tan", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {98, "ArcSin", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {99, "ArcCos", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {100, "ArcTan", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {101, "HSin", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {102, "HCos", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {103, "HTan", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {104, "HArcSin", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {105, "HArcCos", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {106, "HArcTan", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {107, "CoTan", 1, 2, kFamTrigonometry, "Value", kFnDefaultZero, false},
    {108, "Hypot", 2, 2, kFamTrigonometry, "ValueX;ValueY", kFnDefaultZero, false},
    {109, "Log", 2, 2, kFamLogarithmic, "Value[;Base]", kFnDefaultZero, false},
    {110, "Log2", 1, 2, kFamLogarithmic, "Value", kFnDefaultZero, false},
    {111, "Log10", 1, 2, kFamLogarithmic, "Value", kFnDefaultZero, false},
    {112, "Year", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {113, "Month", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {114, "Day", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {115, "Hour", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {116, "Minute", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {117, "Second", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {118, "DayOfYear", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {119, "DayOfWeek", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {120, "WeekOfYear", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {121, "MonthDayCount", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {122, "Date", 2, 2, kFamDate, "VumoTime[;Short]", kFnDefaultText, false},
    {123, "Time", 1, 2, kFamDate, "VumoTime", kFnDefaultText, false},
    {124, "DateTime", 1, 2, kFamDate, "VumoTime", kFnDefaultText, false},
    {125, "Clock", 0, 2, kFamDate, "", kFnDefaultZero, false},
    {126, "ClockGMT", 0, 2, kFamDate, "", kFnDefaultZero, false},
    {127, "ClockSet", 2, 1, kFamDate, "VumoTime[;DeltaSec]", kFnDefaultFalse, true},
    {128, "ClockGMTSet", 2, 1, kFamDate, "VumoTime[;DeltaSec]", kFnDefaultFalse, true},
    {129, "GMTToLocal", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {130, "LocalToGMT", 1, 2, kFamDate, "VumoTime", kFnDefaultZero, false},
    {131, "VumoTimeToYMDHMS", 1, 2, kFamDate, "VumoTime", kFnDefaultText, false},
    {132, "VumoTimeOfYMDHMS", 1, 2, kFamDate, "\"YMDHMS\"", kFnDefaultZero, false},
    {133, "VumoTimeOfDate", 1, 2, kFamDate, "\"DD/MM/YYYY\"", kFnDefaultZero, false},
    {134, "VumoTimeOfTime", 1, 2, kFamDate, "\"HH:MM:SS\"", kFnDefaultZero, false},
    {135, "VumoTimeOfDateTime", 1, 2, kFamDate, "\"DD/MM/YYYY HH:MM:SS\"", kFnDefaultZero, false},
    {136, "Self", 0, 2, kFamObject, "", kFnDefaultText, false},
    {137, "ParentLabel", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {138, "ParentPath", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {139, "ObjectLabel", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {140, "ObjectPath", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {141, "ObjectURL", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {142, "ObjectCaption", 1, 2, kFamObject, "\"Object\"", kFnDefaultText, false},
    {143, "ObjectExist", 1, 2, kFamObject, "\"Object\"", kFnDefaultFalse, false},
    {144, "ObjectClass", 1, 2, kFamObject, "\"Object\"", kFnDefaultZero, false},
    {145, "ObjectChange", 1, 1, kFamObject, "\"Object\"", kFnDefaultFalse, true},
    {146, "ChildCreate", 3, 1, kFamObject, "\"Object\";\"Label\";Class", kFnDefaultFalse, true},
    {147, "ChildCount", 2, 1, kFamObject, "\"Object\";Class", kFnDefaultZero, true},
    {148, "ChildLabel", 2, 2, kFamObject, "\"Object\";Index", kFnDefaultText, false},
    {149, "ChildPath", 2, 2, kFamObject, "\"Object\";Index", kFnDefaultText, false},
    {150, "ChildLabelList", 3, 1, kFamObject, "\"Object\";Class;\"BlobDest\"", kFnDefaultFalse, true},
    {151, "ChildPathList", 3, 1, kFamObject, "\"Object\";Class;\"BlobDest\"", kFnDefaultFalse, true},
    {152, "DescendantPathList", 3, 1, kFamObject, "\"Object\";Class;\"BlobDest\"", kFnDefaultFalse, true},
    {153, "DescendantSetGroupe", 3, 1, kFamObject, "\"Object\";NumGroupe;Value", kFnDefaultFalse, true},
    {154, "ObjectSetGroupe", 3, 1, kFamObject, "\"Object\";NumGroupe;Value", kFnDefaultFalse, true},
    {155, "ObjectGetGroupe", 2, 1, kFamObject, "\"Object\";NumGroupe", kFnDefaultFalse, true},
    {156, "Value", 1, 2, kFamObject, "\"Object\"", kFnDefaultError, false},
    {157, "ObjectIDByPath", 1, 2, kFamObject, "\"Object\"", kFnDefaultZero, false},
    {158, "ObjectPathByID", 1, 2, kFamObject, "\"ID\"", kFnDefaultText, false},
    {159, "SETScanInit", 1, 1, kFamSet, "[\"ObjectSet\"]", kFnDefaultFalse, true},
    {160, "SETScanNext", 0, 1, kFamSet, "", kFnDefaultText, true},
    {161, "SETClear", 0, 1, kFamSet, "", kFnDefaultFalse, true},
    {162, "SETAddObject", 1, 1, kFamSet, "\"Object\"", kFnDefaultFalse, true},
    {163, "SETSubObject", 1, 1, kFamSet, "\"Object\"", kFnDefaultFalse, true},
    {164, "SETExistsObject", 1, 1, kFamSet, "\"Object\"", kFnDefaultFalse, true},
    {165, "SETCountObject", 0, 1, kFamSet, "", kFnDefaultZero, true},
    {166, "RessStatus", 1, 2, kFamRessource, "\"Object\"", kFnDefaultText, false},
    {167, "GetMonthPA", 2, 2, kFamRessource, "\"Object\";\"MMAA\"", kFnDefaultText, false},
    {168, "SetMonthPA", 3, 2, kFamRessource, "\"Object\";\"MMAA\";\"Value\"", kFnDefaultFalse, true},
    {169, "EventNew", 3, 1, kFamEvent, "\"Status\"[;Broadcast[;\"Kind\"]]", kFnDefaultZero, true},
    {170, "EventYoung", 1, 1, kFamEvent, "[\"ObjectOwner\"]", kFnDefaultZero, true},
    {171, "EventPrev", 2, 1, kFamEvent, "EventID[;\"ObjectOwner\"]", kFnDefaultZero, true},
    {172, "EventNext", 2, 1, kFamEvent, "EventID[;\"ObjectOwner\"]", kFnDefaultZero, true},
    {173, "EventOld", 1, 1, kFamEvent, "[\"ObjectOwner\"]", kFnDefaultZero, true},
    {174, "EventExport", 2, 1, kFamEvent, "EventID[;\"Format\"]", kFnDefaultText, true},
    {175, "EventDateRec", 1, 1, kFamEvent, "EventID", kFnDefaultZero, true},
    {176, "EventDateOrg", 1, 1, kFamEvent, "EventID", kFnDefaultZero, true},
    {177, "EventURL", 1, 1, kFamEvent, "EventID", kFnDefaultText, true},
    {178, "EventSite", 1, 1, kFamEvent, "EventID", kFnDefaultText, true},
    {179, "EventCaption", 1, 1, kFamEvent, "EventID", kFnDefaultText, true},
    {180, "EventState", 1, 1, kFamEvent, "EventID", kFnDefaultText, true},
    {181, "EventKind", 1, 1, kFamEvent, "EventID", kFnDefaultText, true},
    {182, "EventBroadcast", 1, 1, kFamEvent, "EventID", kFnDefaultFalse, true},
    {183, "EventKill", 1, 1, kFamEvent, "EventID", kFnDefaultFalse, true},
    {184, "EventExists", 1, 1, kFamEvent, "EventID", kFnDefaultFalse, true},
    {185, "EventAddJointFile", 3, 1, kFamEvent, "EventID;\"FileName\"[;\"Object\"]", kFnDefaultFalse, true},
    {186, "EventKillJointFile", 1, 1, kFamEvent, "EventID", kFnDefaultFalse, true},
    {187, "VODRename", 2, 1, kFamVod, "\"ObjectSrc\";\"NewName\"", kFnDefaultFalse, true},
    {188, "VODExist", 1, 1, kFamVod, "\"ObjectSrc\"", kFnDefaultFalse, true},
    {189, "VODDelete", 1, 1, kFamVod, "\"ObjectSrc\"", kFnDefaultFalse, true},
    {190, "VODDuplicate", 2, 1, kFamVod, "\"ObjectSrc\";\"NewName\"", kFnDefaultFalse, true},
    {191, "VODPublic", 3, 1, kFamVod, "\"ObjectSrc\";#True|#False[;#True]", kFnDefaultFalse, true},
    {192, "VODCopyToBLOB", 2, 1, kFamVod, "\"ObjectSrc\";\"BlobDest\"", kFnDefaultFalse, true},
    {193, "VODCopyValueToBLOB", 2, 1, kFamVod, "\"ObjectSrc\";\"BlobDest\"", kFnDefaultFalse, true},
    {194, "VODPasteFromBLOB", 2, 1, kFamVod, "\"BlobSrc\";\"ObjectDest\"", kFnDefaultFalse, true},
    {195, "VODAppendFromBLOB", 3, 1, kFamVod, "\"BlobSrc\";\"ObjectDest\"[;\"Name\"]", kFnDefaultFalse, true},
    {196, "VODCopyToFile", 2, 1, kFamVod, "\"ObjectSrc\";\"FileNameDest\"", kFnDefaultFalse, true},
    {197, "VODCopyValueToFile", 2, 1, kFamVod, "\"ObjectSrc\";\"FileNameDest\"", kFnDefaultFalse, true},
    {198, "VODPasteFromFile", 2, 1, kFamVod, "\"FileNameSrc\";\"ObjectDest\"", kFnDefaultFalse, true},
    {199, "VODAppendFromFile", 3, 1, kFamVod, "\"FileNameSrc\";\"ObjectDest\"[;\"Name\"]", kFnDefaultFalse, true},
    {200, "FileExist", 1, 2, kFamFile, "\"FileName\"", kFnDefaultFalse, false},
    {201, "FileDate", 1, 2, kFamFile, "\"FileName\"", kFnDefaultZero, false},
    {202, "FileSize", 1, 2, kFamFile, "\"FileName\"", kFnDefaultZero, false},
    {203, "FileCopy", 2, 1, kFamFile, "\"FileNameSrc\";\"FileNameDest\"", kFnDefaultFalse, true},
    {204, "FileAppend", 2, 1, kFamFile, "\"FileNameSrc\";\"FileNameDest\"", kFnDefaultFalse, true},
    {205, "FileClear", 1, 1, kFamFile, "\"FileName\"", kFnDefaultFalse, true},
    {206, "FileDelete", 1, 1, kFamFile, "\"FileName\"", kFnDefaultFalse, true},
    {207, "FileRename", 2, 1, kFamFile, "\"FileNameOld\";\"FileNameNew\"", kFnDefaultFalse, true},
    {208, "FileWrite", 2, 1, kFamFile, "\"FileNameDest\";\"StringValue\"", kFnDefaultFalse, true},
    {209, "FileToObject", 5, 1, kFamFile, "\"FileNameSrc\";\"ObjectDest\"[;Append[;Start[;Size]]]", kFnDefaultFalse, true},
    {210, "FileFromObject", 3, 1, kFamFile, "\"ObjectSrc\";\"FileNameDest\"[;Append]", kFnDefaultFalse, true},
    {211, "DirectoryGet", 0, 2, kFamFile, "", kFnDefaultText, false},
    {212, "DirectorySet", 1, 1, kFamFile, "\"DirectoryPath\"", kFnDefaultText, true},
    {213, "WinExecute", 2, 1, kFamFile, "\"ExeName\";Arguments", kFnDefaultFalse, true},
    {214, "FlashReady", 0, 2, kFamFlashDisk, "", kFnDefaultFalse, false},
    {215, "FlashFree", 0, 2, kFamFlashDisk, "", kFnDefaultZero, false},
    {216, "FlashFileSize", 1, 2, kFamFlashDisk, "\"FileName\"", kFnDefaultMinusOne, false},
    {217, "FlashFileToBLOB", 1, 1, kFamFlashDisk, "\"FileName\"", kFnDefaultFalse, true},
    {218, "FlashFileFromBLOB", 1, 1, kFamFlashDisk, "\"FileName\"", kFnDefaultFalse, true},
    {219, "FlashFileKill", 1, 1, kFamFlashDisk, "\"FileName\"", kFnDefaultFalse, true},
    {220, "FlashFileExist", 1, 1, kFamFlashDisk, "\"FileName\"", kFnDefaultFalse, true},
    {221, "FlashFileRename", 2, 1, kFamFlashDisk, "\"FileNameOld\";\"FileNameNew\"", kFnDefaultFalse, true},
    {222, "FlashFileByIndex", 1, 1, kFamFlashDisk, "Index", kFnDefaultFalse, true},
    {223, "FlashFileConfig", 1, 1, kFamFlashDisk, "FnctID", kFnDefaultFalse, true},
    {224, "TraceFnctExportBlob", 4, 2, kFamHistorical, "\"TraceFnct\"[;VumoTimeStart[;VumoTimeEnd[;YMDHMS]]]", kFnDefaultZero, false},
    {225, "SessStop", 0, 3, kFamSession, "", kFnDefaultError, true},
    {226, "SessStartDate", 0, 3, kFamSession, "", kFnDefaultError, true},
    {227, "SessUserPath", 0, 3, kFamSession, "", kFnDefaultError, true},
    {228, "SessVarExiste", 1, 3, kFamSession, "\"Label\"", kFnDefaultError, true},
    {229, "SessVarWrite", 2, 3, kFamSession, "\"Label\";\"Value\"", kFnDefaultError, true},
    {230, "SessVarRead", 2, 3, kFamSession, "\"Label\"[;\"DefValue\"]", kFnDefaultError, true},
    {231, "SessVarClear", 1, 3, kFamSession, "[\"Label\"]", kFnDefaultError, true},
    {232, "Connected", 0, 4, kFamCommunication, "", kFnDefaultFalse, true},
    {233, "Disconnect", 0, 4, kFamCommunication, "", kFnDefaultFalse, true},
    {234, "RxSize", 0, 4, kFamCommunication, "", kFnDefaultZero, true},
    {235, "RxFree", 0, 4, kFamCommunication, "", kFnDefaultZero, true},
    {236, "RxClear", 0, 4, kFamCommunication, "", kFnDefaultFalse, true},
    {237, "RxChar", 0, 4, kFamCommunication, "", kFnDefaultText, true},
    {238, "RxString", 0, 4, kFamCommunication, "", kFnDefaultText, true},
    {239, "RxLine", 0, 4, kFamCommunication, "", kFnDefaultText, true},
    {240, "RxBLOB", 0, 4, kFamCommunication, "", kFnDefaultFalse, true},
    {241, "TxSize", 0, 4, kFamCommunication, "", kFnDefaultZero, true},
    {242, "TxFree", 0, 4, kFamCommunication, "", kFnDefaultZero, true},
    {243, "TxClear", 0, 4, kFamCommunication, "", kFnDefaultFalse, true},
    {244, "TxString", 1, 4, kFamCommunication, "String", kFnDefaultFalse, true},
    {245, "TxLine", 1, 4, kFamCommunication, "String", kFnDefaultFalse, true},
    {246, "Index", -1, 2, kFamOthers, "Value;Arg0;Arg1~~ArgX", kFnDefaultZero, false},
    {247, "Select", -1, 2, kFamOthers, "Index;Arg0;Arg1~~ArgX", kFnDefaultError, false},
};

// Holds one implementation pointer per function index. The array has one element more than the
// table, so index 27 uses slot 27 directly and slot 0 stays empty. The rows in kFunctions start at
// element 0 instead, so row 27 is kFunctions[26]; mixing the two schemes would call a neighbour.
std::array<TEvalFn, kEvalFunctionCount + 1>& Slots() {
  // The braces set the slots to null, which EvalCallFunction reads as not implemented. Being
  // local, the array is ready at its first use, so a registration made from another file's static
  // initialiser would find it in place.
  static std::array<TEvalFn, kEvalFunctionCount + 1> slots{};
  return slots;
}

}  // namespace

// Gives the row for an index, or null when there is none. The parameter is an int and may be
// unchecked: 0, a negative number or one past the last row gives null. Index 0 is also what
// EvalFindFunction returns for an unknown name, so a failed lookup passed on here gives null as
// well. The row lives as long as the program and must not be freed.
const TEvalFunction* EvalFunction(int index) {
  // Relies on each row's Index being its position plus one: index 206 reads element 205, the
  // FileDelete row. EvalFindFunction returns the Index field while this line goes by position, so
  // if the two disagreed a name would be compiled to one function and run as another.
  return index >= 1 && index <= kEvalFunctionCount ? &kFunctions[index - 1] : nullptr;
}

// A view of the rows in index order, valid for the whole program. An element's position is one
// less than its index, so callers should take the row's Index field and not a loop counter from 0.
std::span<const TEvalFunction> EvalFunctionTable() { return kFunctions; }

// Walks the rows from the first and stops at one that is allowed in context_set and has the name.
// An unknown name and a known name in the wrong context look the same to the caller, both giving
// 0. FileDelete has context 1, so a set that holds only context 2 gives 0 for it, while Exp,
// context 2, gives 27. The result is a uint8_t, so indices have to stay at or below 255; the last
// row is 247.
uint8_t EvalFindFunction(std::string_view name, uint8_t context_set) {
  for (const TEvalFunction& fn : kFunctions) {
    // An eight-bit set can hold the contexts 0 to 7, so a larger number is turned away before its
    // bit is built. The context test comes first, which spares the text comparison for rows the
    // formula may not use. If two rows shared a name, the lower index would win where both are
    // allowed.
    if (fn.Context <= 7 && (context_set & EvalContextBit(fn.Context)) &&
        StrSameText(fn.Name, name)) {
      return fn.Index;
    }
  }
  return 0;
}

// Writes the answer for a function that is not run, chosen by the row and not by the arguments:
// BitTest gives False, Year gives 0, BLOBFind gives -1 and StrCopy gives an empty text.
// EvalCallFunction uses it for an empty slot and for an acting function during a trial. A default
// that is no error lets the rest of the formula go on, so the trial of a formula with FileDelete
// can end with its error flag clear.
void EvalDefaultResult(const TEvalFunction& fn, TEvalArg& out) {
  switch (fn.Default) {
    case kFnDefaultFalse: out.SetBool(false); break;
    case kFnDefaultZero: out.SetNumber(0); break;
    case kFnDefaultMinusOne: out.SetNumber(-1); break;
    case kFnDefaultText: out.SetText({}); break;
    // Takes the rows marked kFnDefaultError, such as Value, Select and the session functions, and
    // also a Default value not listed above. An acting function of this kind, such as SessVarRead,
    // therefore gives an error in a trial.
    default: out.SetError(kEvalErrFault); break;
  }
}

// Runs one function call of a formula. lowest and count describe a run of records in operand stack
// order, with the first argument on top and separators as records of their own: Max(3;4) comes in
// as three records, with 4 at lowest[0], the separator at lowest[1] and 3 at lowest[2]. The count
// is handed on as it is and is not compared with the number of arguments in the row. out must not
// be one of those records, because it is overwritten before the function reads its arguments.
void EvalCallFunction(uint8_t index, const TEvalArg* lowest, int32_t count, TEvalArg& out,
                      const TEvalContext& context, TNod* owner) {
  // Set before the checks, so that a bad index or a null owner leaves a definite error in out and
  // not the result of an earlier call.
  out.SetError(kEvalErrFault);
  const TEvalFunction* fn = EvalFunction(index);
  // Has to stand before the slot lookup: Slots()[index] is not range-checked, and a uint8_t can
  // reach 255 while the last row is 247. A null owner ends the call here, so implementations can
  // rely on having one.
  if (fn == nullptr || owner == nullptr) return;
  const TEvalFn impl = Slots()[index];
  // Decides whether the function runs. An empty slot gives the default, in a trial or not. With a
  // filled slot, FileDelete, row 206, acts, so a trial gets False and the function is not called,
  // while FileExist, row 200, does not act and runs in a trial too. This flag alone holds a
  // function back in a trial, so a new row for a function that changes something needs it set. The
  // context number is no substitute: SetMonthPA has context 2, like Sin, and still acts.
  if (impl == nullptr || (fn->Acts && context.Trial())) {
    EvalDefaultResult(*fn, out);
    return;
  }
  // The call object lives only until this function returns, so an implementation must not keep its
  // address. The index goes along with it; one implementation may stand in several slots, as
  // CountAct does in the tests.
  TEvalCall call(lowest, count, out, context, owner, index);
  impl(call);
}

// Stores the given pairs in order, so the later of two entries for one index wins, within a list
// as well as between calls. The former implementation is not remembered; the tests use this to put
// a counter in place of FileDelete. The list is read during the call only and may be a local
// array. Slots it does not name keep what they had.
void RegisterEvalFunctions(std::span<const TEvalFnImpl> impls) {
  for (const TEvalFnImpl& impl : impls) {
    // An index outside the table is passed over without a sign, while the valid entries around it
    // are still stored. A null Fn is a valid entry: it empties the slot, after which the function
    // gives its default result, even outside a trial.
    if (impl.Index >= 1 && impl.Index <= kEvalFunctionCount) Slots()[impl.Index] = impl.Fn;
  }
}

// Tells which implementation a function has, without calling it. Null has two meanings, an index
// outside the table or an empty slot; EvalFunction tells them apart, since it gives a row for the
// second. The answer holds until the next registration for that index.
TEvalFn EvalFunctionImpl(int index) {
  return index >= 1 && index <= kEvalFunctionCount ? Slots()[size_t(index)] : nullptr;
}

// Runs the registration of each function family in turn. The subsystem's Register calls it once,
// while the test fixture calls it in every SetUp, so it has to bear being repeated. A repeat can
// also undo a replacement made earlier, which is why a test that swaps an implementation does so
// afterwards. A new family needs a line here; without it its rows are still found by name, but
// their slots stay empty and they give their defaults.
void RegisterAllEvalFunctions() {
  RegisterEventConversionFunctions();
  RegisterDigitalAnalogFunctions();
  RegisterStringFunctions();
  RegisterBlobTableSetFunctions();
  RegisterTrigLogFunctions();
  RegisterDateFunctions();
  RegisterObjectJournalFunctions();
  RegisterNodeFileFunctions();
  RegisterSessionChannelFunctions();
  RegisterOtherFunctions();
}
