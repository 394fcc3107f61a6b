// Where the page editor puts an actor: the placement text the browser posts
// ("top.left.height.width"), and the stacking of a new actor against the
// template actor it was copied from.
#pragma once

#include <cstdint>
#include <string_view>

class TNodWebActeur;

struct TActorPlacement {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Height = 0;
  int32_t Width = 0;
};

// Positions and sizes the browser may set, in pixels.
inline constexpr int32_t kPlacementMin = -4096;
inline constexpr int32_t kPlacementMax = 4096;

// Reads the first four "."-fields loosely (a field that is no number reads
// 0), each clamped to -4096..4096. False for an empty text.
bool ParseActorPlacement(std::string_view text, TActorPlacement& out);

// The actor's own placement.
TActorPlacement ActorPlacement(const TNodWebActeur& actor);
// Stores the four values in the actor's properties.
void ApplyActorPlacement(TNodWebActeur& actor, const TActorPlacement& p);

// A new actor made from a template takes its size and, when it was dropped
// near it, touches it: stacked below or above when their left edges are
// closer than its height + 20, else side by side when their tops are closer
// than its width + 20.
void PlaceBesideTemplate(const TActorPlacement& tmpl, TActorPlacement& actor);
