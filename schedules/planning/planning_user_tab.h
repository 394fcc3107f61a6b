// The weekly diffusion planning of a user (the user's DiffPlanning): its
// editor on the user page's planning tab, and its own page, which leads
// there (the planning alone says nothing of the arguments it chooses).
#pragma once

// Registers the user page's planning tab and the node page of a user's
// planning; calling it again changes nothing.
void RegisterUserPlanningPages();
