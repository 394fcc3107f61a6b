// The setpoints' command panels on the small-screen pages: the logical
// setpoint's choice between its two texts, the analog and text setpoints'
// value editor (10 wide). Registered by the outputs subsystem.
#pragma once

void RegisterSetPointCommandPanels();
