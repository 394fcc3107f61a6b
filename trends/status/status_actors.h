// The status actors of synoptic pages: the list of resource states (545),
// the state of one resource (519) and the count of resource states (681).
// Their requests reach the resource folder, which hands them here
// (GRSActorRequest, installed as the folder's actor answer; other actors go
// on to the folder's resource-list widget).
//
// The actor's parameter node holds its parameters 1..21 (1 the column
// choice, 2 rows per page, ... 20 the entered resource, 21 the site flag);
// render draws a status grid (or, for the counter, the number of rows) for
// a logged-in user, with the user's groups narrowed by the actor's "Group".
//
// Item links (phase 3): 3 acknowledges the row's resource ("NOD"), only for
// a user who may command it and whose command groups the actor allows; 4
// enters the row's resource; 5 goes one level up. The entered resource is a
// parameter of the actor (20 "GridParent"), so a viewer's click moves the
// actor's view for every viewer.
//
// Main thread only.
#pragma once

class TNodFolderRessource;
struct TActCallCtx;

void GRSActorRequest(TNodFolderRessource& folder, TActCallCtx& ctx);
