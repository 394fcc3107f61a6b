// Class id, property numbers and texts of the graphic terminal resource.
#pragma once

#include <cstdint>

inline constexpr int32_t kClassIdRessDolmec2 = 155;

// The enum is unscoped with an int32_t base, so its values pass as plain property numbers without
// a cast.
enum : int32_t {
  kD2PropConnexion = 35,
  kD2PropConnected = 36,
  kD2PropMessAlarm = 37,
  kD2PropSetAlarm = 38,
  kD2PropStateAlarm = 39,
  kD2PropTimeOut = 40,
  kD2PropTempoRetro = 41,
  kD2PropTempoExtinc = 42,
  kD2PropFileUpd = 43,
  kD2PropSVMode = 44,
  kD2PropSVPath = 45,
  kD2PropSVAcces = 46,
  kD2PropSVMenu = 47,
  kD2PropSVDvlList = 48,
  kD2PropMessHome = 49,
  kD2PropSView = 50,
  // The numbers run without a gap from 35 to 50 and then jump to 56. Code that loops over the
  // properties can't assume that 51 to 55 have a name here.
  kD2PropPEnCours = 56,
};

// From here to kTextD2MessHome the texts follow the properties in steps of 40: property 35 + n has
// text 85000 + 40 * n, so kD2PropFileUpd (43) gives 85320. The rule ends there: property 50 would
// give 85600, which belongs to kTextD2PEnCours, while kTextD2SView is 87920.
inline constexpr uint32_t kTextD2Connexion = 85000;
inline constexpr uint32_t kTextD2Connected = 85040;
inline constexpr uint32_t kTextD2MessAlarm = 85080;
inline constexpr uint32_t kTextD2SetAlarm = 85120;
inline constexpr uint32_t kTextD2StateAlarm = 85160;
inline constexpr uint32_t kTextD2TimeOut = 85200;
inline constexpr uint32_t kTextD2TempoRetro = 85240;
inline constexpr uint32_t kTextD2TempoExtinc = 85280;
inline constexpr uint32_t kTextD2FileUpd = 85320;
inline constexpr uint32_t kTextD2SVMode = 85360;
inline constexpr uint32_t kTextD2SVPath = 85400;
inline constexpr uint32_t kTextD2SVAcces = 85440;
inline constexpr uint32_t kTextD2SVMenu = 85480;
inline constexpr uint32_t kTextD2SVDvlList = 85520;
inline constexpr uint32_t kTextD2MessHome = 85560;
inline constexpr uint32_t kTextD2PEnCours = 85600;
inline constexpr uint32_t kTextD2Caption = 85640;  // "brixy-dolmec"
inline constexpr uint32_t kTextD2Downloading = 85700;
inline constexpr uint32_t kTextD2WrongFormat = 85780;
// Shared with other subsystems.
inline constexpr uint32_t kTextD2Peripheral = 27798;  // "Périphérique"
// Distinct from kTextD2Connected (85040), the text that goes with the property kD2PropConnected.
inline constexpr uint32_t kTextD2ConnectedState = 355641;
inline constexpr uint32_t kTextD2Unconnected = 355705;
inline constexpr uint32_t kTextD2Probe = 75189;  // "Sonde"
inline constexpr uint32_t kTextD2Smartview = 85820;
inline constexpr uint32_t kTextD2MainMenu = 85860;
inline constexpr uint32_t kTextD2Alarm = 408191;    // "Alarme"
inline constexpr uint32_t kTextD2Journal = 166401;  // "Journal"
// Title of the journal page when it lists the ongoing events; the list of one day takes
// kTextD2Journal.
inline constexpr uint32_t kTextD2Ongoing = 15892;   // "En cours"
inline constexpr uint32_t kTextD2States = 8171;     // "Etats"
inline constexpr uint32_t kTextD2Ok = 186101;       // "OK"
inline constexpr uint32_t kTextD2UpdateRow = 85900;
inline constexpr uint32_t kTextD2Start = 85960;
inline constexpr uint32_t kTextD2Communication = 86000;
inline constexpr uint32_t kTextD2Display = 11112;  // "Affichage"
inline constexpr uint32_t kTextD2HomeMessage = 86060;
inline constexpr uint32_t kTextD2Timing = 16382;  // "Temporisation"
inline constexpr uint32_t kTextD2InactivityDelay = 86120;
inline constexpr uint32_t kTextD2Backlight = 86200;
inline constexpr uint32_t kTextD2SwitchOff = 86260;
inline constexpr uint32_t kTextD2Release = 86320;
inline constexpr uint32_t kTextD2Vid = 86360;
inline constexpr uint32_t kTextD2Parameters = 86400;
inline constexpr uint32_t kTextD2NeedsUpdate = 86460;
inline constexpr uint32_t kTextD2StatesRefresh = 88100;
inline constexpr uint32_t kTextD2ConnectionRow = 86600;

// Page sections and the form action of the update.
inline constexpr int32_t kD2SecStatus = 10;
inline constexpr int32_t kD2SecParameters = 13;
// One byte wide, unlike the section numbers above, which are int32_t.
inline constexpr uint8_t kD2ActionUpdate = 25;
inline constexpr uint32_t kTextD2Resource = 86660;
// kTextD2Caption is already taken by the terminal's own name, hence the 2. kTextD2Legend reads the
// same in French but is another entry with its own English text, so don't merge them.
inline constexpr uint32_t kTextD2Caption2 = 86700;  // "Libellé"
inline constexpr uint32_t kTextD2SView = 87920;  // "SView"
// The journal page.
inline constexpr uint32_t kTextD2Today = 274341;      // "Aujourd'hui"
// The journal page uses this for the day before the current one and the text above for the current
// day; other days are shown as a date.
inline constexpr uint32_t kTextD2Yesterday = 24645;   // "Hier"
inline constexpr uint32_t kTextD2Event = 15751;       // "Evènement"
inline constexpr uint32_t kTextD2OriginDate = 57829;  // "Date d'origine"
inline constexpr uint32_t kTextD2Legend = 6981;       // "Libellé" (English "Legend")
inline constexpr uint32_t kTextD2Status = 8132;       // "Etat"
// The text begins with a space, which is part of the caption given to the button of the event
// detail.
inline constexpr uint32_t kTextD2SeeResource = 87960;  // " Voir Ressource"
// The selection page.
inline constexpr uint32_t kTextD2Selection = 62525;  // "Sélection"
inline constexpr uint32_t kTextD2All = 11241;        // "Tous"
inline constexpr uint32_t kTextD2Sets = 22310;       // "Ensembles"
inline constexpr uint32_t kTextD2Zones = 88000;      // "Zones"
inline constexpr uint32_t kTextD2Equipment = 15179;  // "Equipements"
