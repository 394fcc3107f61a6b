// The heat resources' small-screen panels (heat_panels.cpp).
#pragma once

void RegisterHeatCommandPanels();
