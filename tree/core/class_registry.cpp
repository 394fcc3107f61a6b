/*
 * Keeps a table of class ids and names, and a registry that records which class object currently
 * answers for each id. Registration starts from a class name, finds each id carrying that name and
 * fills those slots; lookup indexes the slots directly and falls back to TNod when a slot is
 * empty. The registry is a single function-local object, and the first call that reaches it also
 * registers the core classes, so callers need no setup call for those. Other classes resolve only
 * after their own registration has run. Lookups by value type are first turned into an id and then
 * take the same path.
 */
#include "tree/core/class_registry.h"

#include <vector>

#include "tree/core/plain_value.h"
#include "tree/core/root.h"

namespace {

// One row of the id table. The name is the key that RegisterNodClass compares with a class's own
// Name(), so a spelling that differs leaves that class unregistrable by name. Rows must stay in
// ascending id order, because NodClassTableName stops at the first larger id. Two rows may share a
// name but not an id.
struct TClassIdName {
  int32_t id;
  std::string_view name;
};

// The persistent class ids. Ids never change meaning; add, never renumber.
constexpr TClassIdName kClassIds[] = {
    {1, "TNodRoot"}, {2, "TNodFolder"}, {3, "TNodScriptTsk"}, {4, "TNodPropID"}, {5, "TNodSet"},
    {6, "TNodScriptRoutine"}, {7, "TNodHard"}, {8, "TNodFolderWEB"}, {9, "TNodFolderUser"},
    {10, "TNodUser"}, {11, "TNodScriptSyn"}, {12, "TNodProcess"}, {13, "TNodFolderFireWall"},
    {14, "TNodEKeyFolder"}, {15, "TNodPropAddIPDNS"}, {16, "TNodPropFormula"},
    {17, "TNodPropBoolean"}, {18, "TNodPropSmall"}, {19, "TNodPropShort"}, {20, "TNodPropLong"},
    {21, "TNodPropSingle"}, {22, "TNodPropDouble"}, {23, "TNodPropString"}, {24, "TNodPropBLOB"},
    {25, "TNodPropProcedure"}, {26, "TNodPropVirtualPath"}, {27, "TNodPropAddIP"},
    {28, "TNodPropDelay"}, {29, "TNodPropConvert"}, {30, "TNodPropVirtualDataGrid"},
    {31, "TNodPropAttribSetGroupe"}, {33, "TNodVarBoolean"}, {34, "TNodVarSmall"},
    {35, "TNodVarShort"}, {36, "TNodVarLong"}, {37, "TNodVarSingle"}, {38, "TNodVarDouble"},
    {39, "TNodVarString"}, {40, "TNodVarBLOB"}, {41, "TNodVarTableau"}, {42, "TNodFlashFile"},
    {45, "TNodVarStr31"}, {46, "TNodVarStr63"}, {47, "TNodVarStr127"}, {48, "TNodAlias"},
    {49, "TNodAliasBoolean"}, {50, "TNodAliasSmall"}, {51, "TNodAliasShort"},
    {52, "TNodAliasLong"}, {53, "TNodAliasSingle"}, {54, "TNodAliasDouble"},
    {55, "TNodAliasString"}, {56, "TNodAliasBLOB"}, {57, "TNodLinkR"}, {59, "TNodLinkRCpl"},
    {61, "TNodLinkRCplDyn"}, {62, "TNodRess"}, {63, "TNodFnct"}, {66, "TNodRessBShare"}, {67, "TNodWEBFileImg"},
    {68, "TNodWEBFileImg"}, {69, "TNodWEBFile"}, {71, "TNodWEBFileImg"}, {72, "TNodVarBLOBText"},
    {73, "TNodBilanDay"}, {74, "TNodBilanWeek"}, {75, "TNodBilanMonth"},
    {76, "TNodBilanYearMonth"}, {77, "TNodBilanYearDay"}, {78, "TNodVEPCustomerRess"},
    {79, "TNodRessBShareDomain"}, {80, "TNodSystem"}, {81, "TNodGUISkin"}, {82, "TNodGUIMenu"},
    {83, "TNodPropAttribSetClass"}, {84, "TNodPropAttribSetEquipment"}, {85, "TNodPropGridPref"},
    {86, "TNodPropIOInBilanAbsolute"}, {87, "TNodPropIOInBilanRelative"},
    {88, "TNodPropIOInBilanRelCum"}, {89, "TNodPropIOInBilanIntegral"},
    {93, "TNodPropIntegerCount"}, {94, "TNodPropDecimalCount"}, {96, "TNodNetCom"},
    {97, "TNodNetKlBMaster"}, {98, "TNodNetKlBSlave"}, {99, "TNodNetModemLS"},
    {100, "TNodNetDORLELWan"}, {101, "TNodTCPIP"}, {102, "TNodPropVirtualNetStatus"},
    {103, "TNodPropVirtualNetError"}, {104, "TNodConnexionCOM"}, {107, "TNodConnexionTCP"},
    {108, "TNodConnexionTCPNetU"}, {110, "TNodPropNetCnxMode"}, {111, "TNodPropNetProtocol"},
    {112, "TNodFolderTelegestion"}, {113, "TNodAgentTeleAlarmMail"}, {114, "TNodATARTCPC"},
    {115, "TNodAgentTeleSecours"}, {116, "TNodAgentTeleReleve"}, {117, "TNodAgentTeleAlarmSMS"},
    {118, "TNodKelBUS_COM"}, {119, "TNodATARTCMessTAP"}, {121, "TNodATARTCMessEMI_UCP"},
    {122, "TNodAgentTAESPA"}, {123, "TNodAgentRTCPagerDTMF"}, {124, "TNodATARTCLorvane"},
    {125, "TNodAgentTeleQuorV"}, {127, "TNodATTCPIP"}, {130, "TNodAgentTAMultitechSMS"},
    {136, "TNodATTCPIPSIA"}, {144, "TNodSV6Ress"}, {145, "TNodSVFolder"},
    {146, "TNodRessOVBridge"}, {147, "TNodRessOVS_Pelmo3_32"}, {148, "TNodRessNEM"},
    {149, "TNodRessNEMTri"}, {150, "TNodRessOVS_Pelmo3_250"}, {151, "TNodRessOVS_Pelmo3_2000"},
    {152, "TNodRessOVS_Pelmo3_70"}, {153, "TNodRessOVS_Pelmo3_2000_LEM"}, {154, "TNodVisualStd"},
    {155, "TNodRessVarava2"}, {157, "TNodRessPelmo105"}, {158, "TNodRessPelmo106"},
    {159, "TNodRessPelmo107"}, {160, "TNodPropPlanningDay"}, {161, "TNodPlanningPeriod"},
    {162, "TNodPlanningDay"}, {163, "TNodPlanningWeek"}, {164, "TNodPlanningYear"},
    {165, "TNodPlanningDayType"}, {166, "TNodPlanningPlages"}, {167, "TNodPlanningDayPlg"},
    {168, "TNodRessUP"}, {169, "TNodRessAdmin"}, {172, "TNodRessVEPFolder"},
    {173, "TNodRessVEPUTL"}, {176, "TNodPropSet"}, {177, "TNodPropStr15"}, {178, "TNodPropStr31"},
    {179, "TNodPropStr63"}, {180, "TNodPropStr127"}, {184, "TNodPropVirtualBoolean"},
    {185, "TNodPropVirtualSmall"}, {186, "TNodPropVirtualShort"}, {187, "TNodPropVirtualLong"},
    {188, "TNodPropVirtualSingle"}, {189, "TNodPropVirtualDouble"}, {190, "TNodPropVirtualString"},
    {191, "TNodPropVirtualBLOB"}, {193, "TNodRessTAVEL501"}, {194, "TNodRessTAVEL502"},
    {195, "TNodRessTAVEL503"}, {197, "TNodRessTAVEL505"}, {198, "TNodRessTAVEL508S"},
    {199, "TNodRessTAVEL507"}, {200, "TNodRessTAVEL508"}, {201, "TNodRessTAVEL510"},
    {202, "TNodRessTAVEL511"}, {203, "TNodRessTAVEL512"}, {204, "TNodRessTAVEL513"},
    {205, "TNodRessTAVEL514"}, {206, "TNodRessTAVEL515"}, {207, "TNodRessTAVEL516"},
    {208, "TNodRessTAVEL519"}, {209, "TNodRessTAVEL520"}, {210, "TNodRessTAVEL521"},
    {211, "TNodRessTAVEL522"}, {212, "TNodRessTAVEL524"}, {213, "TNodRessTAVEL525"},
    {214, "TNodRessTAVEL523"}, {215, "TNodRessTAVELDali"}, {216, "TNodRessTAVEL528"},
    {217, "TNodRessTAVEL529"}, {218, "TNodRessTAVEL903"}, {219, "TNodRessTAVEL911"},
    {220, "TNodRessTAVEL905"}, {221, "TNodRessTAVEL913"}, {225, "TNodRessTavelDI"},
    {226, "TNodRessTavelDO"}, {227, "TNodRessTavelAI"}, {228, "TNodRessTavelAO"},
    {229, "TNodRessTavelDOCP"}, {230, "TNodRessTavelPID_SVA"}, {231, "TNodRessTavelAVA"},
    {232, "TNodRessTavel_SVA"}, {233, "TNodRessTavelFP"}, {234, "TNodRessTavelFPDirect"},
    {306, "TNodRessScript"}, {307, "TNodRessCptDcpt"}, {308, "TNodRessChrono"},
    {309, "TNodRessScriptSMS"}, {311, "TNodRessPrintJrnl"}, {312, "TNodRessScriptDriver"},
    {318, "TNodRessLT"}, {321, "TNodFnctNil"}, {324, "TNodFnctF2X"}, {325, "TNodFnctGPulse"},
    {326, "TNodRessSetPoint"}, {327, "TNodRessSetPointDigital"}, {328, "TNodRessSetPointAnalog"},
    {329, "TNodRessSetPointString"}, {331, "TNodRessBilan"}, {332, "TNodFnctDelta"},
    {333, "TNodFnctMMM"}, {334, "TNodRessScriptPOP3"}, {335, "TNodRessScriptVCA"},
    {340, "TNodRessPlanningQ"}, {341, "TNodRessPlanningH"}, {342, "TNodRessPlanningAction"},
    {344, "TNodRessEBKeyReader"}, {345, "TNodRessVOPExport"}, {347, "TNodRessAlarm"},
    {350, "TNodRessTavelAlarm"}, {351, "TNodRessPlanningA"}, {352, "TNodRessTeleSecours"},
    {353, "TNodRessFTPFolder"}, {354, "TNodRessFTPSet"}, {355, "TNodWEBFile"},
    {356, "TNodWEBFolder"}, {358, "TNodRessPlanningPA"}, {359, "TNodRessIE_BXSNet"},
    {360, "TNodRessIEEOM_BrixClick"}, {361, "TNodRessIEEOM_SRW01"}, {362, "TNodRessIEEOM_SR04"},
    {363, "TNodRessIEEOM_SR65"}, {364, "TNodRessIEEOM_SR65VFG"}, {365, "TNodRessIEEOM_SR65LI"},
    {366, "TNodRessIEEOM_SR65DI"}, {367, "TNodRessIE_BXSNet"}, {368, "TNodRessIEEOM_SR04rh"},
    {369, "TNodRessIEEOM_SR04P"}, {370, "TNodRessIEEOM_SRMDS"}, {371, "TNodRessIEVOPEvent"},
    {373, "TNodRessIEEOM_SR04CO2"}, {374, "TNodRessIEEOM_SR04CO2rH"}, {375, "TNodRessIEEOM_SAB05"},
    {376, "TNodRessSetPointsPlannedList"}, {384, "TNodRessImportMCEA"},
    {385, "TNodRessImportMCER"}, {386, "TNodRessImportMCEAp"}, {387, "TNodRessImportMIPA"},
    {388, "TNodRessImportMIPR"}, {389, "TNodRessImportMIPAp"}, {390, "TNodRessImportMICourant"},
    {391, "TNodRessImportMITension"}, {392, "TNodRessImportMICosPhi"},
    {393, "TNodRessImportMIFreq"}, {394, "TNodRessPTarifaire"}, {395, "TNodRessIESiteIEC104"},
    {396, "TNodRessIEC104AddRange"}, {397, "TNodRessIESiteIEC102"}, {426, "TNodVOPExport"},
    {427, "TNodVOPImport"}, {432, "TNodGrphPrep"}, {434, "TNodGrphTrackTrace"},
    {435, "TNodGrphTrackSeuil"}, {436, "TNodGrphTrackGrid"}, {437, "TNodRIA_GRPHPrep"},
    {454, "TNodBallastDali"}, {455, "TNodRessSecteurDali"}, {496, "TNodRessVNPA"},
    {507, "TNodRessKelBus_SVA"}, {508, "TNodWebActGraphHtml"}, {509, "TNodRessPID"},
    {510, "TNodRessIESiteSnmp"}, {512, "TNodRessIESiteTrapSnmp"}, {513, "TNodNetTCPEthernet"},
    {514, "TNodNetU"}, {515, "TNodProtocolHayes"}, {516, "TNodProtocolPPP"},
    {518, "TNodFnctTeleBreaker"}, {519, "TNodWebActRessOneEtat"}, {520, "TNodProtocolAutoConf"},
    {522, "TNodNetModemEmbedded"}, {523, "TNodNetModemGSM"}, {524, "TNodNetComVisual"},
    {525, "TNodWebActeur"}, {527, "TNodWebStyle"}, {528, "TNodSynoptique"},
    {529, "TNodWebActInput"}, {530, "TNodWebActInputNote"}, {531, "TNodWebActStatic"},
    {532, "TNodWebActHyperLink"}, {533, "TNodWebActFrame"}, {534, "TNodWebActZoneLink"},
    {535, "TNodWebActSignal"}, {536, "TNodWebActBouton"}, {537, "TNodWebActGrph"},
    {538, "TNodWebActNOD"}, {539, "TNodWebActMenu"}, {540, "TNodWebActMenuItem"},
    {541, "TNodWebActRess"}, {544, "TNodRessIESite"}, {545, "TNodWebActRessListEtat"},
    {546, "TNodFolderExplore"}, {547, "TNodWebActEventCount"}, {548, "TNodVarDate"},
    {550, "TNodAliasBooleanCPL"}, {551, "TNodAttribZone"}, {552, "TNodWebActRessourceList"},
    {553, "TNodWebActEventList"}, {554, "TNodWebActZoneList"}, {555, "TNodRessHVAC_DJU"},
    {556, "TNodRessHVAC_IET"}, {557, "TNodSessionFolder"}, {558, "TNodRessDigital"},
    {559, "TNodRessAnalog"}, {560, "TNodRessString"}, {561, "TNodRessKelBus_SV2DO"},
    {562, "TNodRessKelBusGSMTerra"}, {563, "TNodRessKelBusFolder"}, {564, "TNodRessKelBusSite"},
    {565, "TNodRessKelBus_DI"}, {566, "TNodRessKelBus_DO"}, {567, "TNodRessKelBus_AI"},
    {568, "TNodRessKelBus_AO"}, {569, "TNodRessKelBusGSM"}, {570, "TNodRessKelBus_PID_SVA"},
    {571, "TNodWebActBtnAgenda"}, {572, "TNodRessKelBusPelmo"}, {573, "TNodView"},
    {574, "TNodRessKelBus_AV"}, {575, "TNodRessKelBus_FP"}, {578, "TNodFnctMultiplexeurLogic"},
    {579, "TNodFnctLimiteur"}, {580, "TNodFnctMultiplexeurAnalog"}, {581, "TNodFnctTemporisateur"},
    {582, "TNodFnctAnaMin"}, {583, "TNodFnctAnaMax"}, {584, "TNodFnctAnaMoy"},
    {585, "TNodFnctFormulaBool"}, {586, "TNodFnctFormulaAnalog"}, {587, "TNodFnctFormulaString"},
    {588, "TNodFnctLogicAND"}, {589, "TNodFnctLogicOR"}, {590, "TNodFnctLogicRS"},
    {591, "TNodFnctLogicD"}, {592, "TNodFnctLogicNAND"}, {593, "TNodFnctLogicNOR"},
    {594, "TNodFnctLogicXOR"}, {595, "TNodFnctArithmeticPlus"}, {596, "TNodFnctArithmeticMoins"},
    {597, "TNodFnctArithmeticMul"}, {598, "TNodFnctArithmeticDiv"}, {599, "TNodFnctCompareSup"},
    {600, "TNodFnctCompareEgal"}, {601, "TNodFnctCompareDiff"}, {602, "TNodFnctCompareInf"},
    {603, "TNodFnctCompareInfEgal"}, {604, "TNodFnctCompareSupEgal"}, {605, "TNodFnctLogicNOT"},
    {606, "TNodFnctRampe"}, {607, "TNodFnctIntegrAnalog"}, {608, "TNodFnctTraceDigital"},
    {609, "TNodFnctTraceAnalog"}, {611, "TNodRessModel"}, {612, "TNodRessIEDigital"},
    {613, "TNodRessIEReal"}, {614, "TNodRessIEString"}, {616, "TNodRessIESiteModBus"},
    {617, "TNodRessIEModBusAddRange"}, {618, "TNodRessIEModBusDigital"},
    {619, "TNodRessIEModBusAnalog"}, {620, "TNodRessDIY"}, {621, "TNodRessIESiteVOP"},
    {622, "TNodRessIESiteVN"}, {623, "TNodFnctLinearisation"}, {627, "TNodFnctTraceIEDigital"},
    {628, "TNodFnctTraceIEAnalog"}, {630, "TNodFnctPID"}, {631, "TNodFnctGSinus"},
    {632, "TNodFnctGTriangle"}, {633, "TNodFnctGCarre"}, {634, "TNodFnctConvAnaBin"},
    {635, "TNodFnctConvBinAna"}, {636, "TNodFnctConvGrayAna"}, {637, "TNodFnctConvAnaGray"},
    {638, "TNodFnctDimmer"}, {639, "TNodRessIEInteger"}, {640, "TNodFnctGRampe"},
    {641, "TNodFnctVTendance"}, {642, "TNodFnctDelayDigital"}, {643, "TNodFnctDelayAnalog"},
    {644, "TNodFnctDemultiLogic"}, {645, "TNodFnctDemultiAnalog"}, {646, "TNodFnctComBool"},
    {647, "TNodRessIEModBusMOT"}, {648, "TNodRessIEModBusMOT16B"}, {649, "TNodRessSnapShot"},
    {650, "TNodRessIEVumoNet"}, {651, "TNodRessFolder"}, {652, "TNodFnctMultiplexeurStr"},
    {653, "TNodFnctDemultiStr"}, {654, "TNodRessIESiteMBus"}, {656, "TNodRessIESiteQuorV"},
    {657, "TNodRessIEQuorV"}, {658, "TNodFnctConvDebVol"}, {659, "TNodFnctTriggerDigital"},
    {660, "TNodRessCmdVidUZ"}, {662, "TNodRessKelBusVisual"}, {667, "TNodRessIEDORLELWan"},
    {668, "TNodRessIEQuorVAppointment"}, {669, "TNodFnctChronoProp"},
    {670, "TNodRessIESiteEuridisTeleInfo"}, {671, "TNodRessIESiteEuridisBUS"},
    {675, "TNodFnctGPulseSync"}, {676, "TNodRess_PID_SVA"}, {677, "TNodRessIESiteSMA"},
    {678, "TNodRessSMA_Device"}, {679, "TNodWebActSiteList"}, {681, "TNodWebActRessListEtatCount"},
    {682, "TNodRessIECptEuridisTIC"}, {683, "TNodRessIECptEuridisBUS"}, {685, "TNodRessIEBSelvo"},
    {686, "TNodRessVCA"}, {688, "TNodWebActDropDownList"}, {690, "TNodRessIECptPmePmi"},
    {691, "TNodFnctFlow"}, {692, "TNodRessFlow"}, {695, "TNodRessIESiteMBusTavel"},
    {697, "TNodRessTDB_ME"}, {698, "TNodRessTDB_Rep"}, {699, "TNodDashboard"},
    {700, "TNodFnctChrono"}, {701, "TNodRessKelBusBEO"}, {704, "TNodRessPTS_Digital"},
    {705, "TNodRessPTS_Analog"}, {706, "TNodRessPTS_PlanningQ"}, {707, "TNodRessPTS_ZoneDTFP"},
    {708, "TNodRessPTS_Text"}, {709, "TNodRessPTS_Etat"}, {710, "TNodRessPTS_ZoneDTTOR"},
    {720, "TNodPTC_Digital"}, {721, "TNodPTC_Analog"}, {722, "TNodPTC_Text"},
    {723, "TNodPTC_PlanningQ"}, {725, "TNodPTC_Etat"}, {726, "TNodPTC_UnitOfProd"},
    {727, "TNodPTC_Admin"}, {729, "TNodPTC_AnalogWSeuils"}, {732, "TNodPTC_DigitalWForcage"},
    {733, "TNodPTC_AnalogWForcage"}, {734, "TNodPTC_TavelDOCP"}, {742, "TNodPTC_PID"},
    {744, "TNodPTC_PIDSVA"}, {746, "TNodPTC_CCC"}, {747, "TNodPTC_Pump"}, {748, "TNodPTC_Valve"},
    {749, "TNodPTC_Site"}, {750, "TNodPTC_DC"}, {902, "TNodVarBlobJson"},
    // The station's own ids, for classes whose records had none.
    {3001, "TNodDolmec2"}, {3002, "TNodDolmec2_Page"}, {3003, "TNodRessVNR"},
    {3004, "TNodRessKeyReaderSite"},
};

// Highest id that CanEnter admits. As Enter grows the vector to id + 1 slots, this also bounds it
// to 65536 entries.
constexpr int32_t kClassIdMax = 65535;

// The state of one id. A null cls means the id is free; provisional has a meaning only when cls is
// set, and marks a holder that another class may replace.
struct TEntry {
  const TNodClass* cls = nullptr;
  bool provisional = false;
};

// Maps an id to its class by using the id as a vector index. CanEnter decides and Enter writes
// without checking again, so each Enter must follow a CanEnter that returned true for the same id
// and class. Classes are held by plain pointer and not owned: a registered class object has to
// live as long as lookups can happen.
class TNodClassRegistry {
 public:
  // Slots for ids 0 to 1023 exist from the start, which covers the table up to 902. Registering an
  // id from 3001 on makes Enter grow the vector.
  TNodClassRegistry() : entries_(1024) {}

  const TNodClass* Find(int32_t id) const {
    // The sign test has to come before the cast: a negative id turned into size_t would become a
    // huge number. An id past the end is simply not registered, so reading never grows the vector.
    if (id <= 0 || size_t(id) >= entries_.size()) return nullptr;
    return entries_[size_t(id)].cls;
  }

  // Tells whether Enter may store the class under this id, changing nothing itself. Keeping the
  // test apart from the write lets RegisterNodClass test several ids before it touches one.
  bool CanEnter(int32_t id, const TNodClass& cls) const {
    if (id <= 0 || id > kClassIdMax) return false;
    // An id beyond the current size has never been entered and is therefore free; Enter makes the
    // room.
    if (size_t(id) >= entries_.size()) return true;
    const TEntry& e = entries_[size_t(id)];
    // Three cases pass: a free slot, the same class again, which makes repeated registration
    // harmless, and a slot whose holder is provisional. Classes are compared by address, so a
    // second class object with the same name counts as a different class.
    return e.cls == nullptr || e.cls == &cls || e.provisional;
  }

  void Enter(int32_t id, const TNodClass& cls, bool provisional) {
    // Grows just far enough for this id: 3001 gives 3002 slots, the new ones empty. The reference
    // below must be taken after this step, since a resize may move the entries.
    if (size_t(id) >= entries_.size()) entries_.resize(size_t(id) + 1);
    TEntry& e = entries_[size_t(id)];
    // A class registered for good is not turned provisional again.
    if (e.cls == &cls && !e.provisional) return;
    // Reached for a free slot, for a provisional holder being replaced, and for the same class
    // moving from provisional to permanent. In the last case only the flag below changes.
    e.cls = &cls;
    e.provisional = provisional;
  }

 private:
  // Indexed by id; slot 0 stays empty because CanEnter refuses 0. Lookups hand out the stored
  // class pointer and never a pointer into this vector, so later growth does not disturb results
  // already returned.
  std::vector<TEntry> entries_;
};

// Gives access to the one registry, and on the first call fills in the core classes before
// returning it. The registry object is complete before registration starts, so the nested calls
// made by RegisterNodClass find a usable object. Doing the registration inside the constructor
// would instead re-enter the initialization of the same static, which is undefined behaviour in
// C++.
TNodClassRegistry& Registry() {
  static TNodClassRegistry registry;
  // Set before registering: the registrations come back here.
  static bool core_registered = false;
  // The flag is already true when the nested calls arrive, so they skip this block and get the
  // registry at once. Setting it after the call would recurse without end.
  if (!core_registered) {
    core_registered = true;
    RegisterTreeCoreClasses();
  }
  return registry;
}

}  // namespace

// The result is always a valid reference, so TNod alone does not tell a caller why the lookup fell
// through. NodClassKnown answers whether the id is registered.
const TNodClass& NodClassByID(int32_t id) {
  const TNodClass* cls = Registry().Find(id);
  return cls != nullptr ? *cls : TNod::StaticClass();
}

int32_t NodClassIdForValueType(uint8_t type) {
  // The ids 33 to 40 follow the order of the value types, so an offset is enough: type 1 gives 33,
  // TNodVarBoolean, and type 8 gives 40, TNodVarBLOB. Reordering the value types or these table
  // rows would pair records with the wrong carrier. The sum is computed as int, so it cannot wrap
  // at 255.
  if (type >= kVtBoolean && type <= kVtBLOB) return 32 + type;
  // Id 2 is TNodFolder in the table, so a record without one of these value types becomes a
  // folder.
  return 2;
}

// Depends on what is registered at the time of the call: the same type can give a provisional
// carrier early and the permanent variable class later. Do not keep the result across
// registrations.
const TNodClass& NodClassForValueType(uint8_t type) {
  return NodClassByID(NodClassIdForValueType(type));
}

// Works in two passes over the table so that a refusal leaves the registry untouched.
// TNodWEBFileImg, for example, has ids 67, 68 and 71: if another permanent class held 71, the
// first pass would return false before 67 or 68 was written.
bool RegisterNodClass(const TNodClass& cls) {
  // Fetched before the passes begin, so on the very first use the core classes are already in
  // place when the conflict test runs.
  TNodClassRegistry& registry = Registry();
  bool named = false;
  for (const TClassIdName& e : kClassIds) {
    if (e.name != cls.Name()) continue;
    named = true;
    if (!registry.CanEnter(e.id, cls)) return false;
  }
  // Without this test a class whose name is in no row would pass both loops with no effect and be
  // reported as registered.
  if (!named) return false;
  for (const TClassIdName& e : kClassIds) {
    // Entered as permanent, which replaces a provisional holder and from then on keeps other
    // classes out of the id.
    if (e.name == cls.Name()) registry.Enter(e.id, cls, false);
  }
  return true;
}

// Does not consult the id table: the id may be one the table leaves free, and the class name need
// not match the name listed there. This is also the way to enter a class as provisional, which
// RegisterNodClass never does.
bool RegisterNodClassAs(int32_t id, const TNodClass& cls, bool provisional) {
  TNodClassRegistry& registry = Registry();
  if (!registry.CanEnter(id, cls)) return false;
  registry.Enter(id, cls, provisional);
  return true;
}

// Reads only the constant table, so it neither triggers the core registration nor depends on it; a
// name returned here does not mean the class can be made. The view points at a string literal and
// stays valid for the whole run.
std::string_view NodClassTableName(int32_t id) {
  for (const TClassIdName& e : kClassIds) {
    if (e.id == id) return e.name;
    // The ascending order allows an early stop. For the free id 32 the scan passes 31, meets 33
    // and ends with an empty name; for an id of 0 or below it ends at the first row.
    if (e.id > id) break;
  }
  return {};
}

// Provisional entries count as known too. An id that merely has a name in the table does not.
bool NodClassKnown(int32_t id) { return Registry().Find(id) != nullptr; }

// If this is called before any other use of the factory, the first RegisterNodClass below reaches
// Registry(), which runs this whole function once more inside that call. The outer run then
// repeats entries that already exist, which CanEnter and Enter accept for the same class.
void RegisterTreeCoreClasses() {
  RegisterNodClass(TNodRoot::StaticClass());
  // Fills id 2, the one NodClassIdForValueType falls back to; without it such records would get
  // TNod instead of a folder.
  RegisterNodClass(TNodFolder::StaticClass());
  // A carrier whose id has since been taken by a permanent class is refused by CanEnter, so a late
  // repeat of this call cannot push the real variable class out.
  RegisterPlainValueClasses();
}
