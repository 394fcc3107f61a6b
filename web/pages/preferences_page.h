// The Preferences page (the System node's child "Pref"): the graph viewer,
// the compatibility, network and LED options of the process node, the
// browser's work area, the default page, the full-screen synoptic, the width
// of the right-side menu and the banner picture of the skin in use.
//
// Changes come only from a POST carrying the session's request token, by a
// user who reaches the preferences node's edit level, and each field only
// at the edit level of the node it names; only the nodes the page shows
// are taken. An uploaded banner must be a GIF, PNG or JPEG picture.
#pragma once

#include <string_view>

class TNod;
class THTMLBuffer;

inline constexpr int kPrefTabBannerUpload = 9;
inline constexpr int kPrefTabBannerForm = 10;

// True for the first bytes of a GIF, PNG or JPEG picture.
bool LooksLikePicture(std::string_view bytes);

void WritePreferencesPage(TNod& node, THTMLBuffer& page);

// Gives the preferences class its page (page registry).
void RegisterPreferencesPage();
