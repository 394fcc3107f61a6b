// Dictionary ids of the texts of the record tables and the flow resource,
// with their French text. They sit in a block of their own; each entry has
// a slot of a multiple of 50 bytes with half its size again to spare, so
// that the languages still missing fit later without moving an id.
#pragma once

#include <cstdint>

// Period words.
inline constexpr uint32_t kTextVCASecond = 341101;   // "Seconde"
inline constexpr uint32_t kTextVCASeconds = 341151;  // "Secondes"
inline constexpr uint32_t kTextVCAMinute = 341201;   // "Minute"
inline constexpr uint32_t kTextVCAMinutes = 341251;  // "Minutes"
inline constexpr uint32_t kTextVCAHour = 341301;     // "Heure"
inline constexpr uint32_t kTextVCAHours = 341351;    // "Heures"
inline constexpr uint32_t kTextVCADay = 341401;      // "Jour"
inline constexpr uint32_t kTextVCADays = 341451;     // "Jours"
inline constexpr uint32_t kTextVCAWeek = 341501;     // "Semaine"

// Record table pages and the flow resource.
inline constexpr uint32_t kTextVCAFlowRecords = 341551;      // "Relevés du flux"
inline constexpr uint32_t kTextVCARecordsInMemory = 341651;  // "Nombre de relevés en mémoire"
inline constexpr uint32_t kTextVCARecordsTotal = 341801;     // "Nombre de relevés total"
inline constexpr uint32_t kTextVCALocalDates = 341951;       // "Dates locales"
inline constexpr uint32_t kTextVCAClock = 342051;            // "Horloge"
inline constexpr uint32_t kTextVCALastRecord = 342101;       // "Dernier relevé"
inline constexpr uint32_t kTextVCANextRecord = 342201;       // "Prochain relevé"
inline constexpr uint32_t kTextVCAClearRecords = 342301;     // "Effacer les relevés"
// "Voulez-vous vraiment supprimer tous les relevés en mémoire ?"
inline constexpr uint32_t kTextVCAClearRecordsAsk = 342401;
inline constexpr uint32_t kTextVCAExport = 342701;  // "Exporter"
// "Voulez-vous vraiment exporter tous les relevés en mémoire ?"
inline constexpr uint32_t kTextVCAExportAsk = 342751;
inline constexpr uint32_t kTextVCADate = 343051;             // "Date"
inline constexpr uint32_t kTextVCAType = 343101;             // "Type"
inline constexpr uint32_t kTextVCAQuality = 343151;          // "Qualité"
inline constexpr uint32_t kTextVCAQualityNormal = 343201;    // "Valeur normale"
inline constexpr uint32_t kTextVCAQualityUnsure = 343301;    // "Valeur non garantie"
inline constexpr uint32_t kTextVCAQualityPassing = 343401;   // "Valeur ponctuellement mauvaise"
inline constexpr uint32_t kTextVCAQualityBad = 343551;       // "Valeur mauvaise"
inline constexpr uint32_t kTextVCAWaitingSend = 343651;      // "En attente d'envoi au Data-Center"
inline constexpr uint32_t kTextVCAReceived = 343851;         // "Reçu par le Data-Center"
inline constexpr uint32_t kTextVCAFlowStructure = 344001;    // "Structure du flux"
inline constexpr uint32_t kTextVCAChannels = 344101;         // "Canaux"
inline constexpr uint32_t kTextVCAClearStructure = 344151;   // "Effacer la structure"
inline constexpr uint32_t kTextVCAClear = 344251;            // "Effacer"
inline constexpr uint32_t kTextVCAExportStructure = 344301;  // "Exporter la structure"
inline constexpr uint32_t kTextVCAImportStructure = 344401;  // "Importer une structure"
inline constexpr uint32_t kTextVCAImport = 344501;           // "Importer"
inline constexpr uint32_t kTextVCAFlowVci = 344551;          // "Identifiant du flux (VCI)"
inline constexpr uint32_t kTextVCAAutoRecord = 344701;       // "Relevé automatique"
inline constexpr uint32_t kTextVCAPeriodicRecord = 344801;   // "Relevé périodique"
inline constexpr uint32_t kTextVCARecordsMax = 344901;   // "Nombre de relevés maximum en mémoire"
inline constexpr uint32_t kTextVCANotPersist = 345101;   // "Pas de sauvegarde des données du Flux"
inline constexpr uint32_t kTextVCAClockGmt = 345301;     // "Horloge GMT"
inline constexpr uint32_t kTextVCAClockOffset = 345351;  // "Offset à l'horloge (s)"
inline constexpr uint32_t kTextVCASeeRecords = 345501;   // "Voir les relevés du flux"
inline constexpr uint32_t kTextVCAEditStructure = 345651;  // "Editer la structure du flux"
inline constexpr uint32_t kTextVCAFlowModel = 345801;      // "Modèle de flux"
inline constexpr uint32_t kTextVCAFlowClass = 345901;      // "Flux"
inline constexpr uint32_t kTextVCADataStorage = 345951;    // "Stockage de données"
inline constexpr uint32_t kTextVCAOk = 346051;             // "Ok"

// Field report and field editor.
inline constexpr uint32_t kTextVCAFieldId = 346101;        // "ID"
inline constexpr uint32_t kTextVCAFieldName = 346151;      // "Label"
inline constexpr uint32_t kTextVCAFieldCaption = 346201;   // "Libellé"
inline constexpr uint32_t kTextVCAFieldUnit = 346251;      // "Etiquette"
inline constexpr uint32_t kTextVCAFieldFormat = 346301;    // "Format"
inline constexpr uint32_t kTextVCAFieldValue = 346351;     // "Valeur"
inline constexpr uint32_t kTextVCAFieldData = 346401;      // "Donnée"
inline constexpr uint32_t kTextVCAAddSeries = 346451;      // "Ajouter une série"
inline constexpr uint32_t kTextVCAAddData = 346551;        // "Ajouter une donnée"
inline constexpr uint32_t kTextVCACancelChanges = 346651;  // "Annuler les changements"
inline constexpr uint32_t kTextVCASaveAndSend = 346751;  // "Enregistrer et envoyer au Data-Center"
inline constexpr uint32_t kTextVCASaveChanges = 346951;  // "Enregistrer les changements"
inline constexpr uint32_t kTextVCAConfirmChanges = 347101;  // "Confirmer les changements"
// "ATTENTION: La confirmation supprime les relevés en attente"
inline constexpr uint32_t kTextVCAConfirmWarning = 347251;
// "si vous avez ajouté/supprimé des séries, modifié leur ordre ou leur label"
inline constexpr uint32_t kTextVCAConfirmHintSeries = 347551;
// "si vous avez ajouté/supprimé des données, modifié leur ordre ou leur label"
inline constexpr uint32_t kTextVCAConfirmHintData = 347951;
inline constexpr uint32_t kTextVCASeriesParams = 348351;   // "Paramètres de la série"
inline constexpr uint32_t kTextVCADataParams = 348451;     // "Paramètres de la donnée"
inline constexpr uint32_t kTextVCASeriesEditing = 348601;  // "Série en édition"
inline constexpr uint32_t kTextVCADataEditing = 348701;    // "Donnée en édition"
inline constexpr uint32_t kTextVCAEditSeries = 348851;     // "Editer cette serie"
inline constexpr uint32_t kTextVCAEditData = 348951;       // "Editer cette donnée"
inline constexpr uint32_t kTextVCADuplicate = 349101;      // "Dupliquer"
inline constexpr uint32_t kTextVCADelete = 349151;         // "Supprimer"
inline constexpr uint32_t kTextVCAModelChoice = 349201;    // "Choix d'un modèle de flux"
