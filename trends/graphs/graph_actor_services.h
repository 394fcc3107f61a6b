// The trend drawing the synoptic graph actors ask for (actor_graph.h),
// installed by the graphs subsystem at start.
#pragma once

void InstallGraphActorServices();
