// The resource folder's status pages: argument 65 is the status page (the
// status grid with its title-bar tools: copy the listed rows into a set,
// the column preferences, the "ETAT" export, the 30 s refresh), argument 67
// first stores the filter choices the panel's links carry and then shows
// the status page, and the folder's tree page of the Status menu entry is
// the filter panel: small trees whose items link to argument 67.
//
// Filter choices travel as query keys ending in "N" and are kept in
// session variables of the same name (GRSStorePanelKeys); every status page
// copies them into the variables the grid reads (GRSApplyPanelVars).
//
// Rights. Resource-number edits, copying into a set and the
// acknowledgement are made only for a POST carrying the session's token;
// numbers and sets need level 3, the acknowledgement the resource's command
// groups. Reading and the export need only the view.
#pragma once

#include <string>

class TNod;
class THTMLBuffer;
class TNodFolderRessource;

inline constexpr int32_t kGRSArgStatus = 65;
inline constexpr int32_t kGRSArgStore = 67;

void GRSApplyPanelVars(THTMLBuffer& page);
void GRSStorePanelKeys(THTMLBuffer& page);
void GRSStatusPage(TNodFolderRessource& folder, THTMLBuffer& page);
void GRSFilterPanel(TNodFolderRessource& folder, THTMLBuffer& page);

// The folder's page and tree page with the status pieces in front of the
// folder's own pages.
void RegisterStatusPages();
