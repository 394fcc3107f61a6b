// Texts of the record tables that have no dictionary id of their own: the
// French texts, in Windows-1252 (an escape is cut where the next letter
// would read as a hex digit).
#pragma once

#include <string_view>

// Period words.
inline constexpr std::string_view kTxtSecond = "Seconde";
inline constexpr std::string_view kTxtSeconds = "Secondes";
inline constexpr std::string_view kTxtMinute = "Minute";
inline constexpr std::string_view kTxtMinutes = "Minutes";
inline constexpr std::string_view kTxtHour = "Heure";
inline constexpr std::string_view kTxtHours = "Heures";
inline constexpr std::string_view kTxtDay = "Jour";
inline constexpr std::string_view kTxtDays = "Jours";
inline constexpr std::string_view kTxtWeek = "Semaine";

// Record table pages.
inline constexpr std::string_view kTxtFlowRecords = "Relev\xE9s du flux";
inline constexpr std::string_view kTxtRecordsInMemory = "Nombre de relev\xE9s en m\xE9moire";
inline constexpr std::string_view kTxtRecordsTotal = "Nombre de relev\xE9s total";
inline constexpr std::string_view kTxtLocalDates = "Dates locales";
inline constexpr std::string_view kTxtClock = "Horloge";
inline constexpr std::string_view kTxtLastRecord = "Dernier relev\xE9";
inline constexpr std::string_view kTxtNextRecord = "Prochain relev\xE9";
inline constexpr std::string_view kTxtClearRecords = "Effacer les relev\xE9s";
inline constexpr std::string_view kTxtClearRecordsAsk =
    "Voulez-vous vraiment supprimer tous les relev\xE9s en m\xE9moire ?";
inline constexpr std::string_view kTxtExport = "Exporter";
inline constexpr std::string_view kTxtCsvSuffix = " (csv)";
inline constexpr std::string_view kTxtExportAsk =
    "Voulez-vous vraiment exporter tous les relev\xE9s en m\xE9moire ?";
inline constexpr std::string_view kTxtDate = "Date";
inline constexpr std::string_view kTxtGmtSuffix = " (GMT)";
inline constexpr std::string_view kTxtType = "Type";
inline constexpr std::string_view kTxtQuality = "Qualit\xE9";
inline constexpr std::string_view kTxtQualityNormal = "Valeur normale";
inline constexpr std::string_view kTxtQualityUnsure = "Valeur non garantie";
inline constexpr std::string_view kTxtQualityPassing = "Valeur ponctuellement mauvaise";
inline constexpr std::string_view kTxtQualityBad = "Valeur mauvaise";
inline constexpr std::string_view kTxtWaitingSend = "En attente d'envoi au Data-Center";
inline constexpr std::string_view kTxtReceived = "Re\xE7u par le Data-Center";
inline constexpr std::string_view kTxtFlowStructure = "Structure du flux";
inline constexpr std::string_view kTxtChannels = "Canaux";
inline constexpr std::string_view kTxtClearStructure = "Effacer la structure";
inline constexpr std::string_view kTxtClear = "Effacer";
inline constexpr std::string_view kTxtExportStructure = "Exporter la structure";
inline constexpr std::string_view kTxtImportStructure = "Importer une structure";
inline constexpr std::string_view kTxtImport = "Importer";
inline constexpr std::string_view kTxtFlowVci = "Identifiant du flux (VCI)";
inline constexpr std::string_view kTxtAutoRecord = "Relev\xE9 automatique";
inline constexpr std::string_view kTxtPeriodicRecord = "Relev\xE9 p\xE9riodique";
inline constexpr std::string_view kTxtRecordsMax = "Nombre de relev\xE9s maximum en m\xE9moire";
inline constexpr std::string_view kTxtNotPersist = "Pas de sauvegarde des donn\xE9" "es du Flux";
inline constexpr std::string_view kTxtClockGmt = "Horloge GMT";
inline constexpr std::string_view kTxtClockOffset = "Offset \xE0 l'horloge (s)";
inline constexpr std::string_view kTxtSeeRecords = "Voir les relev\xE9s du flux";
inline constexpr std::string_view kTxtEditStructure = "Editer la structure du flux";
inline constexpr std::string_view kTxtFlowModel = "Mod\xE8le de flux";
inline constexpr std::string_view kTxtFlowClass = "Flux";
inline constexpr std::string_view kTxtDataStorage = "Stockage de donn\xE9" "es";
inline constexpr std::string_view kTxtOk = "Ok";
inline constexpr std::string_view kTxtUnknownValue = "???";

// Field report and editor.
inline constexpr std::string_view kTxtFieldId = "ID";
inline constexpr std::string_view kTxtFieldName = "Label";
inline constexpr std::string_view kTxtFieldCaption = "Libell\xE9";
inline constexpr std::string_view kTxtFieldUnit = "Etiquette";
inline constexpr std::string_view kTxtFieldFormat = "Format";
inline constexpr std::string_view kTxtFieldValue = "Valeur";
inline constexpr std::string_view kTxtFieldData = "Donn\xE9" "e";
inline constexpr std::string_view kTxtAddSeries = "Ajouter une s\xE9rie";
inline constexpr std::string_view kTxtAddData = "Ajouter une donn\xE9" "e";
inline constexpr std::string_view kTxtCancelChanges = "Annuler les changements";
inline constexpr std::string_view kTxtSaveAndSend = "Enregistrer et envoyer au Data-Center";
inline constexpr std::string_view kTxtSaveChanges = "Enregistrer les changements";
inline constexpr std::string_view kTxtConfirmChanges = "Confirmer les changements";
inline constexpr std::string_view kTxtConfirmWarning =
    "ATTENTION: La confirmation supprime les relev\xE9s en attente";
inline constexpr std::string_view kTxtConfirmHintSeries =
    "si vous avez ajout\xE9/supprim\xE9 des s\xE9ries, modifi\xE9 leur ordre ou leur label";
inline constexpr std::string_view kTxtConfirmHintData =
    "si vous avez ajout\xE9/supprim\xE9 des donn\xE9" "es, modifi\xE9 leur ordre ou leur label";
inline constexpr std::string_view kTxtSeriesParams = "Param\xE8tres de la s\xE9rie";
inline constexpr std::string_view kTxtDataParams = "Param\xE8tres de la donn\xE9" "e";
inline constexpr std::string_view kTxtSeriesEditing = "S\xE9rie en \xE9" "dition";
inline constexpr std::string_view kTxtDataEditing = "Donn\xE9" "e en \xE9" "dition";
inline constexpr std::string_view kTxtEditSeries = "Editer cette serie";
inline constexpr std::string_view kTxtEditData = "Editer cette donn\xE9" "e";
inline constexpr std::string_view kTxtDuplicate = "Dupliquer";
inline constexpr std::string_view kTxtDelete = "Supprimer";
