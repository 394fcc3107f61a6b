// Texts, pictures and form actions of the screen views.
#pragma once

#include <cstdint>

inline constexpr uint32_t kIconSView = 3226208;

inline constexpr uint32_t kTextSVFolderClass = 86800;  // "Dossier de Smartviews"
inline constexpr uint32_t kTextSV6RessClass = 86860;   // "6 Ressources"
inline constexpr uint32_t kTextSVProperties = 86920;   // "Propriétés"
inline constexpr uint32_t kTextSVImage = 86980;        // "Image"
inline constexpr uint32_t kTextSVImageFalse = 87040;   // "Image à l'état faux"
inline constexpr uint32_t kTextSVImageTrue = 87100;    // "Image à l'état vrai"
inline constexpr uint32_t kTextSVFolderImage = 87160;  // "Image du dossier"
inline constexpr uint32_t kTextSVImgName = 87220;      // "Img"
inline constexpr uint32_t kTextSVNone = 87260;         // "Aucune"
inline constexpr uint32_t kTextSVHome = 87300;         // "Accueil de l'brixy-dolmec"
inline constexpr uint32_t kTextSVStandard = 87380;     // "Standard"
inline constexpr uint32_t kTextSVMenuAccess = 87420;   // "Accès au menu principal"
inline constexpr uint32_t kTextSVNavigation = 87500;   // "Navigation"
inline constexpr uint32_t kTextSVButtons = 87560;      // "Boutons"
inline constexpr uint32_t kTextSVLists = 87600;        // "Listes"
inline constexpr uint32_t kTextSVExpand = 87640;       // "Développer les listes"
inline constexpr uint32_t kTextSVAdd = 87720;          // "Ajouter"
inline constexpr uint32_t kTextSVHomeView = 87800;     // "Smartview d'accueil"
inline constexpr uint32_t kTextSVConfiguration = 87880;  // "Configuration"
// Shared with other pages.
inline constexpr uint32_t kTextSVCaption = 86700;        // "Libellé"
inline constexpr uint32_t kTextSVKind = 9458;            // "Type"
inline constexpr uint32_t kTextSVResource = 86660;       // "Ressource"
inline constexpr uint32_t kTextSVLink = 17608;           // "Lien"
inline constexpr uint32_t kTextSVRepresentation = 5312;  // "Représentation"
inline constexpr uint32_t kTextSVText = 93858;           // "Texte"
inline constexpr uint32_t kTextSVPreview = 97906;        // "Aperçu"
inline constexpr uint32_t kTextSVParameters = 86400;     // "Paramètres"
inline constexpr uint32_t kTextSVDuplicate = 16692;      // "Dupliquer"
inline constexpr uint32_t kTextSVDelete = 16749;         // "Supprimer"
inline constexpr uint32_t kTextSVSmartview = 85820;      // "Smartview"
inline constexpr uint32_t kTextSVResources = 8689;       // "Ressources"
inline constexpr uint32_t kTextSVPanel = 88040;          // "Panneau de configuration"

// The terminal resource's section of the screen views, and its actions.
inline constexpr int32_t kD2SecSmartview = 38;
// Action 26 adds a view of the class posted in kSVClassField.
inline constexpr uint8_t kD2ActionAddView = 26;
inline constexpr const char* kSVClassField = "VODClass";
// The panel: its frameset, the tree of views beside their grid
// ("FrSViewMain") and the classes that can be added ("WChoice").
inline constexpr int32_t kD2SecSViewPanel = 39;
inline constexpr int32_t kD2SecSViewMain = 40;
inline constexpr int32_t kD2SecSViewChoice = 41;
// A drop on the tree, posted as field key (7, 0): "<view path>^<target path>".
inline constexpr uint16_t kD2ActionMoveView = 7;
inline constexpr int32_t kD2ActionDuplicateView = 1045;
inline constexpr int32_t kD2ActionDeleteView = 1046;
inline constexpr int32_t kD2ActionViewUp = 1047;
inline constexpr int32_t kD2ActionViewDown = 1048;
