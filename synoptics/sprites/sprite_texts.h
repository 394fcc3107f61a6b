// Texts of the sprites. Those with a dictionary entry are named by id (the
// page shows them in the user's language); the others are kept as the pages
// show them.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/lang_text.h"

// Dictionary entries.
inline constexpr uint32_t kTxtSpriteAutomatic = 24196;
// The kTxt constants are bare uint32_t ids, while the kSpr constants below wrap theirs in
// TLangText. The two groups therefore have different types, and moving a text from one to the
// other changes what its users must accept.
inline constexpr uint32_t kTxtSpriteForcedManual = 104547;  // "Forced in Manual Mode"
inline constexpr uint32_t kTxtSpriteConnected = 44532;
inline constexpr uint32_t kTxtSpriteUnconnected = 17747;
inline constexpr uint32_t kTxtSpriteDisabledRess = 131816;  // "Disabled ressource"
inline constexpr uint32_t kTxtSpriteRessFault = 131932;     // "Ressource fault"
// The words for the four values of an import/export point are split over both groups: export and
// output are bare ids here, input and import are the TLangText constants kSprInput and kSprImport.
inline constexpr uint32_t kTxtSpriteExport = 22012;
inline constexpr uint32_t kTxtSpriteOutput = 45102;
// Its counterpart kSprNormal is a TLangText, so code that picks between the normal and the fault
// word has to bring the two to one type first.
inline constexpr uint32_t kTxtSpriteFault = 44510;
inline constexpr uint32_t kTxtSpriteUnit = 12262;

// Titles and words of the drawings.
inline constexpr TLangText kSprWork{92124};
// The steps between ids are uneven: 92145 to kSprStop is 15, and on to kSprLowLevel is 12. An id
// must be taken from its constant and can't be reached by adding to a neighbour's.
inline constexpr TLangText kSprNormal{92145};
inline constexpr TLangText kSprStop{92160};
inline constexpr TLangText kSprLowLevel{92172};
inline constexpr TLangText kSprHighLevel{92194};
// A separate entry from kSprNeutral (92779), which stands among the settings captions; changing
// one id leaves the other as it is.
inline constexpr TLangText kSprNeutralLevel{92218};
inline constexpr TLangText kSprInput{92247};
inline constexpr TLangText kSprImport{92261};
inline constexpr TLangText kSprRun{92276};
inline constexpr TLangText kSprClear{92288};
inline constexpr TLangText kSprSet{92309};
inline constexpr TLangText kSprInhibition{92327};
inline constexpr TLangText kSprCountdown{92350};
inline constexpr TLangText kSprCount{92372};
inline constexpr TLangText kSprShot{92388};
inline constexpr TLangText kSprDelta{92399};
inline constexpr TLangText kSprExtensions{92412};
inline constexpr TLangText kSprExpension{92435};
inline constexpr TLangText kSprOpening{92456};
inline constexpr TLangText kSprClosing{92475};
inline constexpr TLangText kSprSleep{92494};
inline constexpr TLangText kSprForcedClosed{92508};
inline constexpr TLangText kSprForcedOpen{92535};
// The measured, set point and ambient temperatures each have their own entry, so a title is one id
// and needs no joining of words.
inline constexpr TLangText kSprMeasuredTemp{92561};
inline constexpr TLangText kSprSetPointTemp{92603};
inline constexpr TLangText kSprAmbientTemp{92649};
inline constexpr TLangText kSprFrozen{92691};
inline constexpr TLangText kSprShiftedSetPoint{92704};
inline constexpr TLangText kSprVentilation{92739};
inline constexpr TLangText kSprSpeed{92764};

// Captions of the settings rows.
inline constexpr TLangText kSprResourceStatus{100414};
// Not the same entry as kSprMode (92830) or kSprFanMode (101797), although all three name a mode.
inline constexpr TLangText kSprWorkingMode{100453};
inline constexpr TLangText kSprStoppedRunning{100491};
inline constexpr TLangText kSprNormalFault{100522};
inline constexpr TLangText kSprBooleanValue{100551};
inline constexpr TLangText kSprPersonalize{100584};
inline constexpr TLangText kSprFalseIcon{100612};
inline constexpr TLangText kSprTrueIcon{100653};
inline constexpr TLangText kSprBreakerStyle{100693};
inline constexpr TLangText kSprTrueColour{100738};
inline constexpr TLangText kSprFalseColour{100782};
inline constexpr TLangText kSprValveStyle{100827};
inline constexpr TLangText kSprStatusName{100856};
inline constexpr TLangText kSprValueToDisplay{100884};
inline constexpr TLangText kSprValueStatus{100921};
// The input has three ids: kSprInput (92247) as a state name, this one as a value caption, and
// kSprInputCaption (103568) for the value choices. They are not interchangeable, because each can
// carry its own wording.
inline constexpr TLangText kSprInputValue{100954};
inline constexpr TLangText kSprExportValue{100984};
inline constexpr TLangText kSprImportValue{101015};
inline constexpr TLangText kSprOutputValue{101046};
inline constexpr TLangText kSprAnalogueValue{101078};
inline constexpr TLangText kSprTypeOfCursor{101113};
inline constexpr TLangText kSprKind{101146};
inline constexpr TLangText kSprLowColour{101158};
// The ids don't follow the order of declaration: this one continues the 92xxx run that kSprSpeed
// (92764) ended above, in the middle of the 100xxx and 101xxx captions. Before adding an id, look
// for duplicates through the whole header and not just beside the new line.
inline constexpr TLangText kSprNeutral{92779};
inline constexpr TLangText kSprTop{92795};
inline constexpr TLangText kSprBackgroundColour{101199};
inline constexpr TLangText kSprTextColour{101235};
inline constexpr TLangText kSprUnit{101266};
inline constexpr TLangText kSprFlow{92805};
inline constexpr TLangText kSprColor{101279};
inline constexpr TLangText kSprCounterValue{101295};
inline constexpr TLangText kSprCountingWay{101330};
inline constexpr TLangText kSprShotValue{101362};
inline constexpr TLangText kSprDeltaValue{101390};
inline constexpr TLangText kSprTextStyle{101423};
inline constexpr TLangText kSprBackground{101451};
inline constexpr TLangText kSprBoard{101469};
inline constexpr TLangText kSprBorderColour{101483};
inline constexpr TLangText kSprIcon{101516};
inline constexpr TLangText kSprStyle{92817};
inline constexpr TLangText kSprIntegers{101529};
inline constexpr TLangText kSprDecimals{101567};
// The font style of the text sprites has four values, but only bold and italic have words here.
// Style 3, bold and italic, has no entry of its own.
inline constexpr TLangText kSprBold{101828};
inline constexpr TLangText kSprItalic{101840};
inline constexpr TLangText kSprPlanningValue{101608};
inline constexpr TLangText kSprBusStatus{101644};
inline constexpr TLangText kSprConnectedExtensions{101675};
inline constexpr TLangText kSprHint{101739};
inline constexpr TLangText kSprResourceValue{101757};
inline constexpr TLangText kSprMode{92830};
inline constexpr TLangText kSprDisconnectedState{92841};
// The value choices' captions "Entrée" and "Sortie" (the state names stay).
inline constexpr TLangText kSprInputCaption{103568};
// This group has no kSprOutput; the state name for the output is the bare id kTxtSpriteOutput.
inline constexpr TLangText kSprOutputCaption{103583};
inline constexpr TLangText kSprExportCaption{101938};
// The two words and their slash are one entry, so a translation can change the order or the
// separator without a change in the code.
inline constexpr TLangText kSprAutoManual{98824};  // "Automatique/Manuel"
inline constexpr TLangText kSprFanMode{101797};

// Choice captions.
inline constexpr TLangText kSprMonochrome{92877};
inline constexpr TLangText kSprTwoColoured{92900};
inline constexpr TLangText kSprVisualizeLabel{92922};
inline constexpr TLangText kSprVisualizeValue{92963};
// Third of three exclusive choices. Label only, value only and both are separate entries, so the
// last one is not put together from the other two.
inline constexpr TLangText kSprVisualizeBoth{93003};
// Style and choice names of the settings.
inline constexpr TLangText kSprCapStyleBargraph{93071};
inline constexpr TLangText kSprCapStyleTank{93091};
inline constexpr TLangText kSprCapStyleThermometer{93102};
inline constexpr TLangText kSprCapStyleGauge{93127};
inline constexpr TLangText kSprCapStyleMeter{93140};
inline constexpr TLangText kSprCapCursorPointer{93154};
inline constexpr TLangText kSprCapCursorBar{93172};
// From here to kSprCapBoolFan run the names of the boolean drawings. Breaker, LED and valve also
// have variants, whose names follow further down.
inline constexpr TLangText kSprCapBoolCheckbox{93183};
inline constexpr TLangText kSprCapBoolSwitch{93207};
inline constexpr TLangText kSprCapBoolBreaker{93228};
inline constexpr TLangText kSprCapBoolLed{93257};
inline constexpr TLangText kSprCapBoolEngine{93269};
inline constexpr TLangText kSprCapBoolPump{93284};
inline constexpr TLangText kSprCapBoolValve{93296};
inline constexpr TLangText kSprCapBoolBlower{93309};
inline constexpr TLangText kSprCapBoolBurner{93328};
inline constexpr TLangText kSprCapBoolFlowController{93344};
inline constexpr TLangText kSprCapBoolFilter{93385};
inline constexpr TLangText kSprCapBoolFloat{93400};
inline constexpr TLangText kSprCapBoolShutter{93416};
inline constexpr TLangText kSprCapBoolFan{93431};
// The two breaker variants differ in the pair of words they name, false and true here, off and on
// in the next.
inline constexpr TLangText kSprCapBreakerFalseTrue{93448};
inline constexpr TLangText kSprCapBreakerOffOn{93470};
// The LED names are three states (off, lit, flashing) by four colours, always in the order blue,
// green, orange, red, which makes twelve. Keep that order in each state if a settings list is
// built from them.
inline constexpr TLangText kSprCapLedOffBlue{93491};
inline constexpr TLangText kSprCapLedOffGreen{93513};
inline constexpr TLangText kSprCapLedOffOrange{93536};
inline constexpr TLangText kSprCapLedOffRed{93562};
inline constexpr TLangText kSprCapLedLitBlue{93584};
inline constexpr TLangText kSprCapLedLitGreen{93606};
inline constexpr TLangText kSprCapLedLitOrange{93629};
inline constexpr TLangText kSprCapLedLitRed{93655};
// The id can't be computed from state and colour: blue to green is 22 for off (93491 to 93513) and
// for lit (93584 to 93606), but 30 for flashing (93677 to 93707).
inline constexpr TLangText kSprCapLedFlashBlue{93677};
inline constexpr TLangText kSprCapLedFlashGreen{93707};
inline constexpr TLangText kSprCapLedFlashOrange{93738};
inline constexpr TLangText kSprCapLedFlashRed{93772};
inline constexpr TLangText kSprCapValveBall{93802};
inline constexpr TLangText kSprCapValveFlap{93831};
inline constexpr TLangText kSprCapSetPointText{93858};
inline constexpr TLangText kSprCapSevenSegments{93870};
// The only text here held as bytes, so it doesn't change with the language. The literal is split
// because C is also a hexadecimal digit: written in one piece, the escape would read on as \xB0C,
// which doesn't fit a char. The result is two bytes, and the first is not valid UTF-8 on its own.
inline constexpr std::string_view kSprDegrees = "\xB0" "C";  // Windows-1252
