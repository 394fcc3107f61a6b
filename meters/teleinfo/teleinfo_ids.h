// Class ids, property numbers and dictionary texts of the electricity
// meter sites (data/dictionary/meters_teleinfo.tsv).
#pragma once

#include <cstdint>

inline constexpr int32_t kClassIdEuridisTicSite = 682;
inline constexpr int32_t kClassIdEuridisBusSite = 683;
inline constexpr int32_t kClassIdPmePmiSite = 690;
inline constexpr int32_t kClassIdTariffPeriod = 394;

// Serves as a bit number: the PME-PMI page shifts TProtocolSet(1) left by it to offer connections
// of this protocol, so that set type must be wider than 39 bits.
inline constexpr uint8_t kProtocolPmePmi = 39;
// The first of the Euridis bus meter types of the catalogue (6..11).
inline constexpr int kEuridisFirstBusType = 6;
// The bus site's page labels the frequency property with a reading-frequency text of its own, not
// with this one.
inline constexpr uint32_t kTextFrequence = 246031;  // "Frequence"

// The numbers go to PropertyNode, SetProperty and the page's input rows. Each value is written
// out, so adding a property in between does not shift the others.
enum : int32_t {
  // Holds the meter type as an index, the same number MeterType() takes.
  kEuridisPropEKind = 46,
  // Holds the option number, which is also the bit tested in the type's options mask: option 8 is
  // offered when bit 8 is set.
  kEuridisPropOptTarif = 47,
  kEuridisPropError = 48,
  kEuridisPropClearError = 49,
  // The bus site's page lets this be typed only while the site has no points; after that it is
  // plain text.
  kEuridisPropAddress = 50,
  // Edited as a number of seconds, and unlike the address its row is the same with or without
  // points.
  kEuridisPropFrequence = 51,
};

// The address of a meter point: the variable's index.
inline constexpr int32_t kEuridisAddrPropVarNum = 1;
inline constexpr uint32_t kTextVarNum = 246351;  // "VarNum"

enum : int32_t {
  kPeriodPropKind = 35,
  // A template, not a finished text: tags such as ^1 and ^8 in it are replaced when the status is
  // shown, so "^1 (^8)" can read as an energy followed by the activity in brackets.
  kPeriodPropKeyStrEtat = 36,
  kPeriodPropWhIn = 37,  // 37..43: the seven energies in the meter's order
  // Comes straight after the seven energies, 37 + 7 = 44, so there is no free number for an eighth
  // one.
  kPeriodPropDateExchange = 44,
};

// Texts of the meter types and the tariff options.
inline constexpr uint32_t kTextTypeCJE = 76450;
// The pages reach a type's name through MeterType(type).name_id; this one belongs to type 1.
inline constexpr uint32_t kTextTypeCBEMM = 76504;
inline constexpr uint32_t kTextTypeCBETM = 76577;
inline constexpr uint32_t kTextTypeMAEC = 76649;
inline constexpr uint32_t kTextTypeICE2Q = 76687;
inline constexpr uint32_t kTextTypeICE4Q = 76779;
inline constexpr uint32_t kTextTypeCBE = 76871;
inline constexpr uint32_t kTextTypeEGE = 76922;
inline constexpr uint32_t kTextTypeElec = 76983;
inline constexpr uint32_t kTextTypeGas = 77009;
inline constexpr uint32_t kTextTypeMAECv2 = 77027;
inline constexpr uint32_t kTextTypeMAECv3 = 77054;
inline constexpr uint32_t kTextTypePmePmi = 77089;
inline constexpr uint32_t kTextTypeLinkyMonoHist = 77121;
inline constexpr uint32_t kTextTypeLinkyTriHist = 77201;
inline constexpr uint32_t kTextTypeSaphir = 77280;
inline constexpr uint32_t kTextTypeLinkyMonoStd = 77310;
inline constexpr uint32_t kTextTypeLinkyTriStd = 77388;
// MeterOptionNameId turns an option number into one of these ids; option 8, for example, gives
// kTextOptHC.
inline constexpr uint32_t kTextOptBase = 77465;
inline constexpr uint32_t kTextOptA5Base = 77471;
inline constexpr uint32_t kTextOptA8Base = 77480;
inline constexpr uint32_t kTextOptEJP = 77489;
inline constexpr uint32_t kTextOptA5EJP = 77494;
inline constexpr uint32_t kTextOptA8EJP = 77502;
inline constexpr uint32_t kTextOptA8Mod = 77510;
inline constexpr uint32_t kTextOptInjection = 77538;
inline constexpr uint32_t kTextOptHC = 77549;
inline constexpr uint32_t kTextOptBBR = 77578;
inline constexpr uint32_t kTextOptSoutirage = 77611;
inline constexpr uint32_t kTextOptSoutInj = 77634;
inline constexpr uint32_t kTextOptConsShort = 77681;
inline constexpr uint32_t kTextOptConsLong = 77740;
inline constexpr uint32_t kTextOptProdShort = 77798;
inline constexpr uint32_t kTextOptProdLong = 77855;

// Texts of the sites, their properties and pages.
inline constexpr uint32_t kTextEKind = 77911;
inline constexpr uint32_t kTextOptTarif = 77918;
inline constexpr uint32_t kTextEuridisError = 77928;
inline constexpr uint32_t kTextClearError = 77935;
inline constexpr uint32_t kTextAddressProp = 77947;
inline constexpr uint32_t kTextKeyStrEtat = 77956;
inline constexpr uint32_t kTextWhIn = 77968;
inline constexpr uint32_t kTextVarhPosIn = 77975;
inline constexpr uint32_t kTextVarhNegIn = 77988;
inline constexpr uint32_t kTextWhOut = 78001;
inline constexpr uint32_t kTextVarhPosOut = 78009;
inline constexpr uint32_t kTextVarhNegOut = 78023;
inline constexpr uint32_t kTextContractedPower = 78037;
inline constexpr uint32_t kTextDateExchange = 78055;
inline constexpr uint32_t kTextTicSiteLabel = 78069;
inline constexpr uint32_t kTextPmePmiSiteLabel = 78113;
inline constexpr uint32_t kTextEuridisSiteLabel = 78155;
inline constexpr uint32_t kTextPeriodLabel = 78194;
// PmePmiPeriodTextId picks from these by period number, counted from 1. The text is also what a
// period with an empty title gets as its title.
inline constexpr uint32_t kTextPeriodP = 78227;
inline constexpr uint32_t kTextPeriodHPH = 78256;
inline constexpr uint32_t kTextPeriodHCH = 78296;
inline constexpr uint32_t kTextPeriodHPD = 78340;
inline constexpr uint32_t kTextPeriodHCD = 78393;
inline constexpr uint32_t kTextPeriodHPE = 78450;
inline constexpr uint32_t kTextPeriodHCE = 78488;
inline constexpr uint32_t kTextPeriodJA = 78530;
inline constexpr uint32_t kTextPeriodM = 78576;
inline constexpr uint32_t kTextPeriodHH = 78619;
inline constexpr uint32_t kTextPeriodHP = 78646;
inline constexpr uint32_t kTextPeriodHC = 78673;
// Contracts 1 to 6 have a text; contract 0 has none and appears as a blank choice in the pop-up.
inline constexpr uint32_t kTextContract1 = 78704;
inline constexpr uint32_t kTextContract2 = 78788;
inline constexpr uint32_t kTextContract3 = 78855;
inline constexpr uint32_t kTextContract4 = 78919;
inline constexpr uint32_t kTextContract5 = 78965;
inline constexpr uint32_t kTextContract6 = 79020;
inline constexpr uint32_t kTextMeter = 79075;
// Labels the type row, which the page leaves out for meters of the PME-PMI group.
inline constexpr uint32_t kTextMeterType = 79091;
// Used twice: as the label of the option row for the PME-PMI type and type 15, and as the caption
// of the contract pop-up's submit button.
inline constexpr uint32_t kTextConfiguration = 79120;
inline constexpr uint32_t kTextTariffOption = 79135;
inline constexpr uint32_t kTextVariableList = 79167;
inline constexpr uint32_t kTextLiveVariables = 79210;
inline constexpr uint32_t kTextStoredVariables = 79258;
inline constexpr uint32_t kTextAskSelectAll = 79297;
inline constexpr uint32_t kTextAskUnselectAll = 79355;
inline constexpr uint32_t kTextMeterVariable = 79417;
inline constexpr uint32_t kTextLabelRow = 79454;
// This row appears only when the variable's mask has the timestamp bit and a stamp is there to
// show.
inline constexpr uint32_t kTextStampRow = 79471;
inline constexpr uint32_t kTextCommunication = 79491;
inline constexpr uint32_t kTextPeriods = 79506;
// Both the hint of the help button and the title of the pop-up that it opens.
inline constexpr uint32_t kTextPeriodHelp = 79542;
inline constexpr uint32_t kTextChooseContract = 79610;
inline constexpr uint32_t kTextPeriodActivation = 79692;
inline constexpr uint32_t kTextPeriodActive = 79764;
inline constexpr uint32_t kTextPeriodInactive = 79811;
inline constexpr uint32_t kTextInvalidFrame = 79862;
inline constexpr uint32_t kTextPmePmiProtocol = 79879;
// The eight tag texts explain ^1 to ^8 in this order, so their pairing in the period page's table
// must follow it.
inline constexpr uint32_t kTextTagWhIn = 79888;
inline constexpr uint32_t kTextTagVarhPosIn = 79937;
inline constexpr uint32_t kTextTagVarhNegIn = 80000;
// This text and the next two describe ^4 to ^6, which the page lists only when the meter's tariff
// option is 11.
inline constexpr uint32_t kTextTagWhOut = 80063;
inline constexpr uint32_t kTextTagVarhPosOut = 80111;
inline constexpr uint32_t kTextTagVarhNegOut = 80173;
inline constexpr uint32_t kTextTagPower = 80235;
inline constexpr uint32_t kTextTagActivity = 80273;
// Built-in pictures: the class icons.
inline constexpr uint32_t kIconTicSite = 3701362;
inline constexpr uint32_t kIconPmePmiSite = 3704726;
inline constexpr uint32_t kIconEuridisSite = 3708983;
inline constexpr uint32_t kIconTariffPeriod = 3691356;

// Texts the pages share with the rest of the station.
// (kTextParameters, kTextSelectAll and kTextUnselectAll: kernel/lib/text_ids.h)
inline constexpr uint32_t kTextConnexion = 295513;  // "Connexion" / "Connection"
