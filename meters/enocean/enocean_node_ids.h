// Numbers and text ids of the enOcean tree nodes: the device points, their
// classes and the radio network site. Property numbers and class ids are
// stored in structure files: never renumber.
#pragma once

#include <cstdint>

// Classes.
inline constexpr int32_t kClassIdEnOceanSite = 367;
inline constexpr int32_t kClassIdEnOceanSiteOld = 359;

// Device point (every class).
inline constexpr int32_t kEnoPropRxDate = 46;
inline constexpr int32_t kEnoPropRxCount = 47;
inline constexpr int32_t kEnoPropWatchDog = 48;
inline constexpr int32_t kEnoPropTProfile = 49;
inline constexpr int32_t kEnoPropTType = 50;
inline constexpr int32_t kEnoPropTManufacturer = 51;
inline constexpr int32_t kEnoPropRadioLevel = 52;

// Rocker switch.
inline constexpr int32_t kEnoPropButtonA = 53;  // A..D: 53..56
inline constexpr int32_t kEnoPropSwitchMode = 57;

// Contact inputs.
inline constexpr int32_t kEnoPropOpen = 53;
inline constexpr int32_t kEnoPropNot = 54;
inline constexpr int32_t kEnoPropContactManual = 55;
inline constexpr int32_t kEnoPropTrueStr = 56;
inline constexpr int32_t kEnoPropFalseStr = 57;
inline constexpr int32_t kEnoPropBrightnessMds = 58;
inline constexpr int32_t kEnoPropSupplyVolt = 59;

// Temperature sensors.
inline constexpr int32_t kEnoPropTemp = 53;
inline constexpr int32_t kEnoPropOffset = 54;
inline constexpr int32_t kEnoPropTempManual = 55;
inline constexpr int32_t kEnoPropTempManualVal = 56;
inline constexpr int32_t kEnoPropTempFault = 57;
inline constexpr int32_t kEnoPropTempWMax = 58;
inline constexpr int32_t kEnoPropTempWMin = 59;
inline constexpr int32_t kEnoPropTempWHyst = 60;
inline constexpr int32_t kEnoPropRh = 62;
inline constexpr int32_t kEnoPropRhFault = 63;  // of the humidity sensor
inline constexpr int32_t kEnoPropCo2 = 63;
inline constexpr int32_t kEnoPropCo2Fault = 64;
inline constexpr int32_t kEnoPropSetPoint = 63;
inline constexpr int32_t kEnoPropSpFault = 64;
inline constexpr int32_t kEnoPropSpMax = 65;
inline constexpr int32_t kEnoPropSpMin = 66;
// kEnOceanPropRhFaultOfCo2Rh (65, enocean_decode.h) for the CO2 sensor with
// humidity.

// Light sensor.
inline constexpr int32_t kEnoPropLux = 53;
inline constexpr int32_t kEnoPropLuxManual = 54;
inline constexpr int32_t kEnoPropLuxManualVal = 55;
inline constexpr int32_t kEnoPropLuxWMax = 56;
inline constexpr int32_t kEnoPropLuxWMin = 57;
inline constexpr int32_t kEnoPropLuxWHyst = 58;

// Radio network site.
inline constexpr int32_t kEnoPropCnx2 = 46;
inline constexpr int32_t kEnoPropCnx3 = 47;
inline constexpr int32_t kEnoPropCnx4 = 48;
inline constexpr int32_t kEnoPropSearchMode = 49;

// Two-way devices and the valve actuator.
inline constexpr int32_t kClassIdEnOceanValve = 375;
inline constexpr int32_t kEnoPropNumID = 61;
inline constexpr int32_t kEnoPropMeasure = 62;
inline constexpr int32_t kEnoPropValveSetPoint = 63;
inline constexpr int32_t kEnoPropSummerMode = 64;
inline constexpr int32_t kEnoPropChangeOver = 65;
inline constexpr int32_t kEnoPropValveTemp = 66;
inline constexpr int32_t kEnoPropValve = 67;
inline constexpr int32_t kEnoPropLowBatt = 68;
inline constexpr int32_t kEnoPropWindowOpen = 69;
inline constexpr int32_t kEnoPropValveFault = 70;
inline constexpr int32_t kEnoPropValveTempFault = 71;
inline constexpr int32_t kEnoPropSPKind = 72;
inline constexpr int32_t kEnoPropManuPos = 73;
inline constexpr int32_t kEnoPropOneShotLowBatt = 74;
inline constexpr int32_t kEnoPropSaveWatchDog = 75;
inline constexpr int32_t kEnoSummerWatchDogS = 3900;

// Site page sections and form actions.
inline constexpr int32_t kEnoSecLearning = 38;
inline constexpr int32_t kEnoSecSensorList = 39;
inline constexpr int32_t kEnoActResetStats = 38;
inline constexpr int32_t kEnoActCreatePoint = 43;
// The sensor list window's button that turns its reloading on and off.
inline constexpr uint8_t kEnoCmdAutoRefresh = 27;
inline constexpr uint16_t kEnoListRefreshS = 5;

inline constexpr int32_t kEnoSiteSilenceS = 2400;

// Texts.
inline constexpr uint32_t kTextEnoPropRxDate = 263411;  // RxDate
inline constexpr uint32_t kTextEnoPropRxCount = 263441;  // RxCount
inline constexpr uint32_t kTextEnoPropWatchDog = 43349;  // WatchDog
inline constexpr uint32_t kTextEnoPropTProfile = 118501;  // TProfile
inline constexpr uint32_t kTextEnoPropTType = 118511;  // TType
inline constexpr uint32_t kTextEnoPropTManufacturer = 118518;  // TManufacturer
inline constexpr uint32_t kTextEnoPropRadioLevel = 118533;  // RadioLevel
inline constexpr uint32_t kTextEnoPropCnx2 = 124801;  // Cnx2
inline constexpr uint32_t kTextEnoPropCnx3 = 118545;  // Cnx3
inline constexpr uint32_t kTextEnoPropCnx4 = 118551;  // Cnx4
inline constexpr uint32_t kTextEnoPropSearchMode = 118557;  // SearchMode
inline constexpr uint32_t kTextEnoPropTemp = 118569;  // Temp
inline constexpr uint32_t kTextEnoPropOffset = 118575;  // Offset
inline constexpr uint32_t kTextEnoPropManual = 158606;  // Manual
inline constexpr uint32_t kTextEnoPropManualVal = 158635;  // ManualVal
inline constexpr uint32_t kTextEnoPropTempFault = 118583;  // TempFault
inline constexpr uint32_t kTextEnoPropWMin = 158686;  // WMin
inline constexpr uint32_t kTextEnoPropWMax = 158692;  // WMax
inline constexpr uint32_t kTextEnoPropWHysteresis = 43957;  // WHysteresis
inline constexpr uint32_t kTextEnoPropA = 118594;  // A
inline constexpr uint32_t kTextEnoPropB = 118597;  // B
inline constexpr uint32_t kTextEnoPropC = 118600;  // C
inline constexpr uint32_t kTextEnoPropD = 118603;  // D
inline constexpr uint32_t kTextEnoPropSwitchMode = 118606;  // SwitchMode
inline constexpr uint32_t kTextEnoPropOpen = 406501;  // Open
inline constexpr uint32_t kTextEnoPropNot = 45077;  // Not
inline constexpr uint32_t kTextEnoPropTrueStr = 44633;  // TrueStr
inline constexpr uint32_t kTextEnoPropFalseStr = 44642;  // FalseStr
inline constexpr uint32_t kTextEnoPropBrightness = 118618;  // Brightness
inline constexpr uint32_t kTextEnoPropSupplyVolt = 118630;  // SupplyVolt
inline constexpr uint32_t kTextEnoPropSetPoint = 406281;  // SetPoint
inline constexpr uint32_t kTextEnoPropSPFault = 118642;  // SPFault
inline constexpr uint32_t kTextEnoPropSPMax = 118651;  // SPMax
inline constexpr uint32_t kTextEnoPropSPMin = 118658;  // SPMin
inline constexpr uint32_t kTextEnoPropRH = 118665;  // rH
inline constexpr uint32_t kTextEnoPropRHFault = 118669;  // rHFault
inline constexpr uint32_t kTextEnoPropCO2 = 352723;  // CO2
inline constexpr uint32_t kTextEnoPropCO2Fault = 118678;  // CO2Fault
inline constexpr uint32_t kTextEnoLabelRocker = 118688;  // (F6-02-03) Rocker switch
inline constexpr uint32_t kTextEnoLabelSRW01 = 118748;  // (D5-00-01) Single contact input
inline constexpr uint32_t kTextEnoLabelSR65DI = 118814;  // (A5-30-01) Single contact input
inline constexpr uint32_t kTextEnoLabelSRMDS = 118880;  // (A5-08-01) Light and occupancy sensor
inline constexpr uint32_t kTextEnoLabelSR04 = 118962;  // (A5-02-05) Temperature sensor 0...40degC
inline constexpr uint32_t kTextEnoLabelSR04P = 119043;  // (A5-10-01) Temperature sensor & Setpoint
inline constexpr uint32_t kTextEnoLabelSR04rh = 119128;  // (A5-04-01) Temperature sensor 0...40degC and humidity
inline constexpr uint32_t kTextEnoLabelSR04CO2 = 119234;  // (A5-09-04) Temperature and CO2 sensor
inline constexpr uint32_t kTextEnoLabelSR04CO2rH = 119312;  // (A5-09-04) Temperature, humidity and CO2 sensor
inline constexpr uint32_t kTextEnoLabelSR65 = 119410;  // (A5-02-14) Temperature sensor -20...60degC
inline constexpr uint32_t kTextEnoLabelSR65VFG = 119495;  // (A5-02-17) Temperature sensor 10...90degC
inline constexpr uint32_t kTextEnoLabelSR65LI = 119578;  // (A5-06-01) Light sensor 300...60000lx
inline constexpr uint32_t kTextEnoLabelSite = 119662;  // brixy-sens Network
inline constexpr uint32_t kTextEnoKindEnOcean = 119700;  // EnOcean
inline constexpr uint32_t kTextEnoUnconnected = 355705;  // Unconnected
inline constexpr uint32_t kTextEnoDisconnection = 119717;  // Disconnection
inline constexpr uint32_t kTextEnoLowBattery = 119744;  // Low battery
inline constexpr uint32_t kTextEnoRadioReception = 119769;  // Radio reception
inline constexpr uint32_t kTextEnoReceptionLevel = 119802;  // Reception level
inline constexpr uint32_t kTextEnoWatchDogRow = 119839;  // Communication watchdog (s)
inline constexpr uint32_t kTextEnoSensor = 119894;  // Sensor
inline constexpr uint32_t kTextEnoAddressRow = 15659;  // Address
inline constexpr uint32_t kTextEnoButton = 400761;  // Button
inline constexpr uint32_t kTextEnoPulse1s = 119910;  // 1 s pulse
inline constexpr uint32_t kTextEnoPulse5s = 119934;  // 5 s pulse
inline constexpr uint32_t kTextEnoOneOfFour = 119958;  // Toggle 1 of 4
inline constexpr uint32_t kTextEnoPairsAbCd = 119991;  // Toggle A/B and C/D
inline constexpr uint32_t kTextEnoButtonMode = 120030;  // Button handling mode
inline constexpr uint32_t kTextEnoOpened = 120080;  // Open
inline constexpr uint32_t kTextEnoClosed = 120093;  // Closed
inline constexpr uint32_t kTextEnoStatus = 8132;  // Status
inline constexpr uint32_t kTextEnoManualText = 2753;  // Manual
inline constexpr uint32_t kTextEnoContactInvert = 120107;  // Contact inversion
inline constexpr uint32_t kTextEnoContactOpenText = 120147;  // Contact open
inline constexpr uint32_t kTextEnoContactClosedText = 120176;  // Contact closed
inline constexpr uint32_t kTextEnoOperationValue = 96213;  // Operation Value
inline constexpr uint32_t kTextEnoForcing = 120206;  // Forcing
inline constexpr uint32_t kTextEnoTemperature = 248320;  // Temperature
inline constexpr uint32_t kTextEnoProbeOffset = 120223;  // Sensor offset (degC)
inline constexpr uint32_t kTextEnoMinThreshold = 14354;  // Minimum threshold
inline constexpr uint32_t kTextEnoMaxThreshold = 209041;  // Maximum threshold
inline constexpr uint32_t kTextEnoHysteresis = 96568;  // Thresholds Hysteresis
inline constexpr uint32_t kTextEnoMaxAlarm = 96045;  // Max. Threshold Alarm
inline constexpr uint32_t kTextEnoMinAlarm = 96086;  // Min. Threshold Alarm
inline constexpr uint32_t kTextEnoThresholdAlarms = 120267;  // Threshold alarms
inline constexpr uint32_t kTextEnoHumidity = 336498;  // Relative humidity
inline constexpr uint32_t kTextEnoCo2Text = 120304;  // CO2 concentration
inline constexpr uint32_t kTextEnoSetPointTitle = 8266;  // Setpoint
inline constexpr uint32_t kTextEnoMaxValue = 369793;  // Maximum value
inline constexpr uint32_t kTextEnoMinValue = 369665;  // Minimum value
inline constexpr uint32_t kTextEnoBrightnessText = 120344;  // Brightness
inline constexpr uint32_t kTextEnoSupplyText = 120367;  // Supply voltage
inline constexpr uint32_t kTextEnoWitnessButtons = 120404;  // If at least one button is on or in fault
inline constexpr uint32_t kTextEnoWitnessContact = 120484;  // If the contact is open or in fault
inline constexpr uint32_t kTextEnoWitnessMotion = 120548;  // If motion or fault
inline constexpr uint32_t kTextEnoWitnessThresholds = 120591;  // If a threshold is passed or fault
inline constexpr uint32_t kTextEnoWitnessUnconnected = 120662;  // If unconnected
inline constexpr uint32_t kTextEnoNewSensor = 120692;  // New sensor
inline constexpr uint32_t kTextEnoManufacturer = 246381;  // Manufacturer
inline constexpr uint32_t kTextEnoKind = 9458;  // Kind
inline constexpr uint32_t kTextEnoCancel = 16591;  // Cancel
inline constexpr uint32_t kTextEnoWaiting = 120720;  // Waiting for an unknown sensor
inline constexpr uint32_t kTextEnoLearning = 120780;  // Learning
inline constexpr uint32_t kTextEnoSearchRow = 120804;  // Search for new sensors
inline constexpr uint32_t kTextEnoSearchNo = 7451;  // No
inline constexpr uint32_t kTextEnoSearchAny = 5555;  // Unknown
inline constexpr uint32_t kTextEnoSensorBuilding = 120859;  // Sensor building
inline constexpr uint32_t kTextEnoConnection = 17819;  // Connection
inline constexpr uint32_t kTextEnoStatusRow = 256601;  // Status:
inline constexpr uint32_t kTextEnoParameters = 10179;  // Parameters
inline constexpr uint32_t kTextEnoSensorList = 120902;  // Sensor list
inline constexpr uint32_t kTextEnoLegend = 114201;  // Legend
inline constexpr uint32_t kTextEnoValue = 9578;  // Value
inline constexpr uint32_t kTextEnoRSSI = 120934;  // RSSI
inline constexpr uint32_t kTextEnoChooseClass = 120945;  // Choose the sensor's class
inline constexpr uint32_t kTextEnoAutoRefresh = 236532;  // Automatic actualization
inline constexpr uint32_t kTextEnoBackToOrigin = 98740;  // Back to Origin

// Pictures of the site's pages (built-in library).
inline constexpr uint32_t kPicEnoRefreshOn = 16153;
inline constexpr uint32_t kPicEnoRefreshOff = 16653;
inline constexpr uint32_t kPicEnoBackToOrigin = 159066;
inline constexpr uint32_t kPicEnoSensorList = 2610218;
// The device classes' pictures: the n-th class of kEnoPictureOrder has the
// node icon kPicEnoIconFirst + n * kEnoClassImageStep and the page picture
// kPicEnoRecordFirst + n * kEnoClassImageStep; the valve actuator's page
// picture follows its kind of setpoint.
inline constexpr int32_t kEnoPictureOrder[] = {360, 361, 362, 363, 364, 365, 366, 368, 369, 370, 373, 374, 375};
inline constexpr uint32_t kPicEnoIconFirst = 3841000;
inline constexpr uint32_t kPicEnoRecordFirst = 3841500;
inline constexpr uint32_t kEnoClassImageStep = 1000;
inline constexpr uint32_t kPicEnoValvePosition = 3855000;
inline constexpr uint32_t kPicEnoValveTemperature = 3855500;

// The valve actuator.
inline constexpr uint32_t kTextEnoPropNumID = 121001;  // NumID
inline constexpr uint32_t kTextEnoPropSummerMode = 121008;  // SummerMode
inline constexpr uint32_t kTextEnoPropChangeOver = 121020;  // ChangeOver
inline constexpr uint32_t kTextEnoPropValve = 121032;  // Valve
inline constexpr uint32_t kTextEnoPropLowBatt = 121039;  // LowBatt
inline constexpr uint32_t kTextEnoPropWindowOpen = 121048;  // WindowOpen
inline constexpr uint32_t kTextEnoPropValveFault = 121060;  // ValveFault
inline constexpr uint32_t kTextEnoPropSPKind = 121072;  // SPKind
inline constexpr uint32_t kTextEnoPropManuPos = 121080;  // ManuPos
inline constexpr uint32_t kTextEnoPropOneShotLowBatt = 121089;  // OneShotLowBatt
inline constexpr uint32_t kTextEnoPropSaveWatchDog = 121105;  // SaveWatchDog
inline constexpr uint32_t kTextEnoLabelSAB05 = 121119;  // (A5-20-01) Battery actuator
inline constexpr uint32_t kTextEnoNotPaired = 121188;  // Not paired
inline constexpr uint32_t kTextEnoBatteryLow = 121212;  // Battery low
inline constexpr uint32_t kTextEnoValvePosition = 121240;  // Valve position
inline constexpr uint32_t kTextEnoSetPointKind = 121271;  // Setpoint kind
inline constexpr uint32_t kTextEnoSummerOn = 121303;  // Summer mode
inline constexpr uint32_t kTextEnoOnLowBattery = 121334;  // On low battery
inline constexpr uint32_t kTextEnoPropMeasure = 406261;  // Measure
inline constexpr uint32_t kTextEnoForcedOpen = 92535;  // Forced open
inline constexpr uint32_t kTextEnoForcedClosed = 92508;  // Forced closed
