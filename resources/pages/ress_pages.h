// The resource pages: the configuration page of every resource (its tool
// buttons, its tab bar and one section chosen by the request's argument)
// and the operator page of its "Info" child.
//
// Changes. Only a POST carrying the session's token changes anything, and
// its handler checks the user: the configuration page's editors and
// actions need user level 3 (and the edit level of what they change), the
// operator page's a user who may command the resource (MayCommand); values
// are taken only for nodes of the resource's own subtree. A journal event
// is deleted from the log section only by a user who may delete journal
// events (as on the journal's page).
//
// Main thread only.
#pragma once

class THTMLBuffer;
class TNod;

// The configuration page of a resource.
void WriteRessPage(TNod& node, THTMLBuffer& page);
// The operator page of a resource's Info child.
void WriteRessInfoPage(TNod& node, THTMLBuffer& page);

// Enters both pages in the page registry.
void RegisterRessPages();
