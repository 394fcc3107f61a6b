// The page pieces the protocol drivers' import-export sites and their
// address ranges share: the status section, the preamble of a section
// after the base's part, and the site's "add a range" button with its
// posted action.
#pragma once

#include <cstdint>

class TNodRess;
class TNodRessIESite;
class TRessPage;

// The sections and the posted action of the sites' and ranges' pages.
inline constexpr int32_t kIeSecStatus = 10;
inline constexpr int32_t kIeSecParameters = 13;
inline constexpr uint8_t kIeCmdAddRange = 38;

class TNod;

// An installer's genuine post (the page's token) that may change the node:
// the check of every button and posted form of the sites and points.
bool IePostAllowed(TRessPage& page, const TNod& node);

// The status section: "Status:" and the status text in a form table.
void IeStatusSection(TRessPage& page, TNodRess& r);

// Called after the base's part of a site's or range's section: makes r the
// page's node and writes the status section. True when the caller writes
// its parameters section (that section, for an installer).
bool IeSectionPreamble(TRessPage& page, TNodRess& r);

// The site's "add a range" button, for an installer.
void IeAddRangeButton(TRessPage& page, uint32_t icon, uint32_t caption_id);

// The "add a range" action posted by an installer: a new range of class
// range_class under the site. Never answers the request itself.
void IeAddRangeAction(TRessPage& page, TNodRessIESite& site, uint8_t code, int32_t range_class);
