// What the trace blocks give lower layers: the web service's TRACE
// document and list (TWebServiceTraces) and the formula functions' trace
// export (TEvalTraceService). Installed while a tree runs.
#pragma once

class TNod;

// Installs both services (on) or takes them away.
void InstallTraceServices(bool on);
// The node is a trace block.
bool IsTraceBlock(const TNod& node);
