// Class ids, protocol numbers, property numbers and dictionary texts of the
// IEC 60870-5-104 outstation and the IEC 60870-5-102 meter reading.
#pragma once

#include <cstdint>

// Keeps in one place the numbers the IEC code shares: node class ids, protocol numbers, property
// numbers and dictionary text ids. A property number has a meaning only together with its node
// class or its connection's protocol, and the groups below reuse the same numbers for different
// things. Two groups also hold blocks, where an index is added to a first number: the inputs and
// outputs of a range, and the values of a meter. Text ids follow no regular step, so code has to
// name the constant it wants.
inline constexpr int32_t kClassIdIec104Site = 395;
inline constexpr int32_t kClassIdIec104Range = 396;
inline constexpr int32_t kClassIdIec102Site = 397;

// Sets of protocols are built as 1 shifted left by the protocol number, so a number here is also a
// bit position and must differ from that of other protocols, such as 13 for the connection bridge.
inline constexpr uint8_t kProtocolIec104 = 41;
inline constexpr uint8_t kProtocolIec102 = 43;
inline constexpr uint16_t kIec104DefaultPort = 2404;

// Connection properties of protocol 41.
enum : int32_t {
  // Numbers 40 to 42 exist on protocol 43 too, with other meanings: the ASDU address size is 40
  // here but 41 there, where 40 is the link address size. Know the connection's protocol before
  // reading one by number.
  kIec104PropSizeAsduAdr = 40,
  kIec104PropSizeCauseTx = 41,
  kIec104PropSizeIoa = 42,
  // In the standard, t1 limits the wait for an acknowledgement, while t3 is the quiet time after
  // which a test frame is sent.
  kIec104PropTimeoutT1 = 43,
  kIec104PropTimeoutT3 = 44,
  // w belongs to the receiving side and k to the sending side. A peer whose k is below this w
  // stops sending before w frames have come in to call for an acknowledgement.
  kIec104PropParamW = 45,
  kIec104PropParamK = 46,
  kIec104PropWDDelay = 47,
  kIec104PropClockSyncGMT = 48,
  // The masters whose commands and clock synchronisations are obeyed.
  kIec104PropAllowedMasters = 49,
};

// Connection properties of protocol 43.
enum : int32_t {
  kIec102PropSizeLinkAdr = 40,
  kIec102PropSizeAsduAdr = 41,
  kIec102PropWithChecksum = 42,
};

// Site 395.
enum : int32_t { kIec104SitePropAddress = 46 };

// Range 396.
enum : int32_t {
  kIec104RangePropType = 35,
  kIec104RangePropDate = 36,
  kIec104RangePropAddress = 37,
  kIec104RangePropCount = 38,
  kIec104RangePropThreshold = 39,
  kIec104RangePropRamChgMax = 40,
  kIec104RangePropChgCountMax = 41,
  // Holds an index into a table of periods, not a number of seconds: 0 is no period, 6 is 30
  // seconds, 7 is 1 minute, 13 is 1 hour and 21 is 1 week.
  kIec104RangePropTopPeriod = 42,
  kIec104RangePropChanged = 43,
  // Input n, counted from 1, is property 43 + n. The block fills the numbers right up to the
  // outputs, so a 33rd input would land on Output01.
  kIec104RangePropInFirst = 44,   // InLink01..InLink32: 44..75
  // Output n is property 75 + n, which puts it 32 above the input of the same number: InLink05 is
  // 48 and Output05 is 80.
  kIec104RangePropOutFirst = 76,  // Output01..Output32: 76..107
};

// Site 397.
enum : int32_t {
  // On this site 46 is the link address and the station address follows at 47, whereas 46 is the
  // common address on site 395. The two sites can't share one constant.
  kIec102SitePropAdrLink = 46,
  kIec102SitePropAddress = 47,
  kIec102SitePropCode = 48,
  kIec102SitePropCycleRd = 49,
  // A text with one character per value, in the order of the value numbers: '1' for published, '0'
  // for not. The node of a value exists only while its character is '1', so code that reads a
  // value must accept a missing node.
  kIec102SitePropProfilChoice = 50,
  kIec102SitePropBatLoad = 51,
  // n counts from 0: value 7 is property 59, and value 27, the last one with a text below, is
  // property 79. A new single property must stay out of this block.
  kIec102SitePropValueFirst = 52,  // value n is property 52 + n
};

inline constexpr uint32_t kTextIecAddress = 355001;  // "Address"
inline constexpr uint32_t kTextIecCount = 44261;     // "Count"
inline constexpr uint32_t kTextIecStatusColon = 137365;  // "Status:"
inline constexpr uint32_t kTextIecParameters = 374001;   // "Paramètres"
inline constexpr uint32_t kTextIecQuantity = 375153;     // "Nombre de variables"
inline constexpr uint32_t kIconIecSite = 353173;
inline constexpr uint32_t kIconIecRange = 353173;

// Texts (data/dictionary/drivers.tsv).
inline constexpr uint32_t kTextIec104SizeAsduAdr = 287001;
inline constexpr uint32_t kTextIec104SizeCauseTx = 287033;
inline constexpr uint32_t kTextIec104SizeIoa = 287065;
inline constexpr uint32_t kTextIec104TimeoutT1 = 287097;
inline constexpr uint32_t kTextIec104TimeoutT3 = 287129;
inline constexpr uint32_t kTextIec104ParamW = 287161;
inline constexpr uint32_t kTextIec104ParamK = 287193;
inline constexpr uint32_t kTextIec104WDDelay = 287225;
inline constexpr uint32_t kTextIec104ClockSyncGMT = 287257;
inline constexpr uint32_t kTextIec104AllowedMasters = 287289;
inline constexpr uint32_t kTextIec104LabelSizeAsduAdr = 287321;
inline constexpr uint32_t kTextIec104LabelSizeCauseTx = 287385;
inline constexpr uint32_t kTextIec104LabelSizeIoa = 287449;
inline constexpr uint32_t kTextIec104LabelT1 = 287513;
inline constexpr uint32_t kTextIec104LabelT3 = 287577;
inline constexpr uint32_t kTextIec104LabelW = 287641;
inline constexpr uint32_t kTextIec104LabelK = 287705;
inline constexpr uint32_t kTextIec104LabelWDDelay = 287769;
inline constexpr uint32_t kTextIec104LabelClockSyncGMT = 287833;
inline constexpr uint32_t kTextIec104LabelAllowedMasters = 287897;
inline constexpr uint32_t kTextIec104SiteLabel = 287993;
inline constexpr uint32_t kTextIec104RangeLabel = 288057;
inline constexpr uint32_t kTextIec104Type = 288121;
inline constexpr uint32_t kTextIec104Date = 288153;
inline constexpr uint32_t kTextIec104Threshold = 288185;
inline constexpr uint32_t kTextIec104RamChgMax = 288217;
inline constexpr uint32_t kTextIec104ChgCountMax = 288249;
inline constexpr uint32_t kTextIec104TopPeriod = 288281;
inline constexpr uint32_t kTextIec104Changed = 288313;
// The ids of the ten kinds are not evenly spaced (kind 2 is 108959, between 288345 and 288409), so
// the caption of kind n can't be computed from that of kind 1.
inline constexpr uint32_t kTextIec104Kind1 = 288345;
inline constexpr uint32_t kTextIec104Kind2 = 108959;
inline constexpr uint32_t kTextIec104Kind3 = 288409;
inline constexpr uint32_t kTextIec104Kind4 = 288473;
inline constexpr uint32_t kTextIec104Kind5 = 109003;
inline constexpr uint32_t kTextIec104Kind6 = 288601;
inline constexpr uint32_t kTextIec104Kind7 = 288665;
inline constexpr uint32_t kTextIec104Kind8 = 288697;
inline constexpr uint32_t kTextIec104Kind9 = 288761;
inline constexpr uint32_t kTextIec104Kind10 = 109074;
inline constexpr uint32_t kTextIec104Date0 = 288857;
inline constexpr uint32_t kTextIec104Date1 = 109119;
inline constexpr uint32_t kTextIec104Date2 = 109164;
inline constexpr uint32_t kTextIec104ChangesInMemory = 288953;
inline constexpr uint32_t kTextIec104Octets = 289017;
inline constexpr uint32_t kTextIec104LastAddress = 289049;
inline constexpr uint32_t kTextIec104Waiting = 289081;
inline constexpr uint32_t kTextIec104WitnessFull = 289113;
inline constexpr uint32_t kTextIec104WitnessOutputs = 289177;
inline constexpr uint32_t kTextIec104SlaveAddress = 289241;
inline constexpr uint32_t kTextIec104Connexion = 109207;
inline constexpr uint32_t kTextIec104AddRange = 289337;
inline constexpr uint32_t kTextIec104RangeDefinition = 289369;
inline constexpr uint32_t kTextIec104VarType = 109261;
inline constexpr uint32_t kTextIec104Ioa = 289433;
inline constexpr uint32_t kTextIec104FifoMax = 289465;
inline constexpr uint32_t kTextIec104Broadcast = 289529;
inline constexpr uint32_t kTextIec104OnChange = 289561;
inline constexpr uint32_t kTextIec104ThresholdLabel = 289593;
inline constexpr uint32_t kTextIec104Periodic = 289657;
// Warning on a range's page when another range covers some of the same addresses, as with 100 to
// 107 and 104 to 111.
inline constexpr uint32_t kTextIec104Overlap = 289689;
inline constexpr uint32_t kTextIec102SizeLinkAdr = 289721;
inline constexpr uint32_t kTextIec102WithChecksum = 289753;
inline constexpr uint32_t kTextIec102LabelSizeLinkAdr = 289785;
inline constexpr uint32_t kTextIec102LabelWithChecksum = 289849;
inline constexpr uint32_t kTextIec102MaxWait = 371713;  // "Max. waiting. beginning of answer (S)"
inline constexpr uint32_t kTextIec102SiteLabel = 289881;
inline constexpr uint32_t kTextIec102AdrLink = 289945;
inline constexpr uint32_t kTextIec102Code = 289977;
inline constexpr uint32_t kTextIec102CycleRd = 290009;
inline constexpr uint32_t kTextIec102ProfilChoice = 290041;
inline constexpr uint32_t kTextIec102BatLoad = 290073;
inline constexpr uint32_t kTextIec102LabelAdrLink = 290105;
inline constexpr uint32_t kTextIec102LabelAddress = 290137;
inline constexpr uint32_t kTextIec102LabelCode = 290201;
inline constexpr uint32_t kTextIec102LabelCycleRd = 290233;
inline constexpr uint32_t kTextIec102Connexion = 109298;
inline constexpr uint32_t kTextIec102Temporizing = 290329;
inline constexpr uint32_t kTextIec102Variables = 290361;
inline constexpr uint32_t kTextIec102VariableList = 290393;
inline constexpr uint32_t kTextIec102SelectAll = 290425;
inline constexpr uint32_t kTextIec102UnselectAll = 290489;
// The page adds " ?" after this text and the next one to form the question, so the dictionary
// entry should not end with its own question mark.
inline constexpr uint32_t kTextIec102AskSelectAll = 290553;
inline constexpr uint32_t kTextIec102AskUnselectAll = 290617;
inline constexpr uint32_t kTextIec102Mode = 290681;
inline constexpr uint32_t kTextIec102Mode1 = 290713;
inline constexpr uint32_t kTextIec102Mode2 = 290745;
inline constexpr uint32_t kTextIec102Manufacturer = 290777;
inline constexpr uint32_t kTextIec102Model = 290809;
inline constexpr uint32_t kTextIec102Serial = 290841;
inline constexpr uint32_t kTextIec102Software = 290873;
inline constexpr uint32_t kTextIec102ProtocolDate = 290905;
inline constexpr uint32_t kTextIec102BiggerWindow = 290969;
// The number in the name is the value number n of property 52 + n and of character n in the
// profile choice. Reordering one of the three alone would put wrong captions on values.
inline constexpr uint32_t kTextIec102Value0 = 291033;
inline constexpr uint32_t kTextIec102Value1 = 291097;
inline constexpr uint32_t kTextIec102Value2 = 291161;
inline constexpr uint32_t kTextIec102Value3 = 291225;
inline constexpr uint32_t kTextIec102Value4 = 291289;
inline constexpr uint32_t kTextIec102Value5 = 291353;
inline constexpr uint32_t kTextIec102Value6 = 291417;
inline constexpr uint32_t kTextIec102Value7 = 291481;
inline constexpr uint32_t kTextIec102Value8 = 291513;
inline constexpr uint32_t kTextIec102Value9 = 291577;
inline constexpr uint32_t kTextIec102Value10 = 291609;
inline constexpr uint32_t kTextIec102Value11 = 291641;
inline constexpr uint32_t kTextIec102Value12 = 291673;
inline constexpr uint32_t kTextIec102Value13 = 291705;
inline constexpr uint32_t kTextIec102Value14 = 291737;
inline constexpr uint32_t kTextIec102Value15 = 291769;
inline constexpr uint32_t kTextIec102Value16 = 291801;
inline constexpr uint32_t kTextIec102Value17 = 291833;
inline constexpr uint32_t kTextIec102Value18 = 291865;
inline constexpr uint32_t kTextIec102Value19 = 291897;
inline constexpr uint32_t kTextIec102Value20 = 291929;
inline constexpr uint32_t kTextIec102Value21 = 291993;
inline constexpr uint32_t kTextIec102Value22 = 292057;
inline constexpr uint32_t kTextIec102Value23 = 109352;
inline constexpr uint32_t kTextIec102Value24 = 292153;
inline constexpr uint32_t kTextIec102Value25 = 292185;
inline constexpr uint32_t kTextIec102Value26 = 292217;
inline constexpr uint32_t kTextIec102Value27 = 292249;
