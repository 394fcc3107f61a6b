/*
 * Turns a dotted placement text into four clamped numbers, copies them to and from an actor's
 * properties, and snaps a new actor against its template. PlaceBesideTemplate changes only the
 * struct it is given; ApplyActorPlacement is what stores a placement in an actor.
 */
#include "synoptics/editor/actor_placement.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"

bool ParseActorPlacement(std::string_view text, TActorPlacement& out) {
  if (text.empty()) return false;
  int32_t v[4] = {};
  for (int i = 0; i < 4; ++i)
    v[i] = std::clamp(TextToIntLoose(StrField(text, i + 1, '.')), kPlacementMin, kPlacementMax);
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

TActorPlacement ActorPlacement(const TNodWebActeur& actor) {
  return {actor.Top(), actor.Left(), actor.Height(), actor.Width()};
}

void ApplyActorPlacement(TNodWebActeur& actor, const TActorPlacement& p) {
  actor.SetChildLong(kActPropTop, p.Top);
  actor.SetChildLong(kActPropLeft, p.Left);
  actor.SetChildLong(kActPropHeight, p.Height);
  actor.SetChildLong(kActPropWidth, p.Width);
}

void PlaceBesideTemplate(const TActorPlacement& tmpl, TActorPlacement& actor) {
  actor.Height = tmpl.Height;
  actor.Width = tmpl.Width;
  // Template at top 100, left 50, height 40: an actor dropped at top 130, left 90 is 40 away,
  // under 60, so it lands at left 50, top 140. Equal tops go above.
  if (std::abs(actor.Left - tmpl.Left) < actor.Height + 20) {
    actor.Left = tmpl.Left;
    actor.Top = actor.Top > tmpl.Top ? tmpl.Top + actor.Height : tmpl.Top - actor.Height;
  } else if (std::abs(actor.Top - tmpl.Top) < actor.Width + 20) {
    actor.Top = tmpl.Top;
    actor.Left = actor.Left > tmpl.Left ? tmpl.Left + actor.Width : tmpl.Left - actor.Width;
  }
}
