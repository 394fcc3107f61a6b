// The resource pages' draggable curves (TRessCurveGraphs of
// resources/pages/ress_page_hooks.h), drawn by the point-graph control.
#pragma once

// Registers the implementation; idempotent.
void InstallRessCurveGraphs();
