// The resource-list widget: what a synoptic widget bound to the resource
// folder shows and does. The widget's parameter node holds the list's mode
// (its own value) and its parameters:
//   1 "Rows" (lines per page), 2 "Title" (headings), 3 "Footer",
//   4 "NoFault" (no faulty resource), 5 "RessInfo" (information button),
//   6 "Group" (the groups shown), 7 "PopupSite", 8 "ShowFilter",
//   9 "SiteLabel" (a site's absolute path: only its resources).
// Phases: render and refresh write the list for a logged-in viewer (the
// groups are those of the parameter and of the viewer); a click
// acknowledges the resource the query's "NOD" names when the request may
// command it; the size mode is 2; create declares the missing parameters;
// the edit rows are the widget's parameter page.
//
// Widgets of the resource status classes (519, 545, 571, 681) belong to the
// status grid's layer and get the default answer.
#pragma once

class TNodFolderRessource;
struct TActCallCtx;

void RessListWidgetControl(TNodFolderRessource& folder, TActCallCtx& ctx);
