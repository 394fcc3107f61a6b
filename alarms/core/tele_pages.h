// The pages of the telegestion folder and its agents, the actions grid, and
// the alarm parts of the user page.
//
// Every change is a tokened POST checked in its handler for the user's
// level on the node it changes (page_access::MayPostChange): adding an
// agent (folder argument 2, "VODClass" posted), aborting or deleting an
// action (folder argument 1, "ID" in the address, posted by the grid's
// button), and an agent's settings. A GET of the same address changes
// nothing.
#pragma once

#include <cstdint>
#include <span>

class THTMLBuffer;
class TNod;
class TNodClass;
class TNodAgentTelegestion;

// The agent classes the folder page offers (non-abstract descendants of
// TNodAgentTelegestion); also enters them in the class-id factory.
void RegisterAgentClass(const TNodClass& cls);
std::span<const TNodClass* const> AgentClasses();

// The actions of the agent (nil: any) for the recipient (nil: any), in
// queue order, with the abort/delete button when tool is set.
void WriteActionsGrid(THTMLBuffer& page, const TNod* agent, const TNod* recipient, bool tool);

// The legend of a message template's codes (^1 .. ^8, ^R, ^L, ^T) as rows
// of the open form table, under its "Available Tags" section row.
void WriteTemplateTagLegend(THTMLBuffer& page);

// The folder's and agents' pages and the user page's alarm parts.
void RegisterTelePages();
