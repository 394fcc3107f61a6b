/*
 * Builds a list of ready-made statements from fixed texts and two flags describing the script. Add
 * pairs a caption with the text to insert; the texts use CR as line end, as script lines do. The
 * entries are added in the order of the calls, the common blocks first and the VAR declarations
 * last.
 */
#include "logic/formula/structure_tree.h"

#include <string>
#include <string_view>

#include "tree/core/node.h"

namespace {

constexpr std::string_view kPinTypes[] = {"Digital", "Analog", "String"};
constexpr std::string_view kVarTypes[] = {"Digital", "Analog", "String", "Blob"};

// A template: its caption and the text inserted, which starts a new line.
void Add(THTMLTree& tree, std::string_view caption, std::string_view text) {
  tree.AddItem(nullptr, caption, {}, kIconNode, false, false, "\r" + std::string(text), 0);
}

}  // namespace

void FillStructureTree(THTMLTree& tree, bool routine, bool not_a_task) {
  // The doubled CR leaves an empty line for the body: with the CR from Add the text is a new line
  // "if x then", a blank line and "end".
  Add(tree, "if x then ... end", "if x then\r\rend");
  Add(tree, "if x then ... else ... end", "if x then\r\relse\r\rend");
  Add(tree, "repeat ... until x", "repeat\r\runtil x");
  Add(tree, "while x do ... end", "while x do\r\rend");
  Add(tree, "break", "break");
  if (not_a_task) Add(tree, "exit", "exit");
  // Task scripts are the scripts that are neither routines nor run to the
  // end at once.
  const bool task = !not_a_task && !routine;
  if (task) {
    Add(tree, "wait = x", "wait = x");
    Add(tree, "raz", "raz");
    // IN, OUT and ARG have no Blob form; only VAR offers it.
    for (std::string_view type : kPinTypes)
      Add(tree, "in " + std::string(type) + " .$$$$", "in " + std::string(type) + " .Input");
    for (std::string_view type : kPinTypes)
      Add(tree, "out " + std::string(type) + " .$$$$", "out " + std::string(type) + " .Output");
  }
  if (routine) {
    Add(tree, "result = x", "result = x");
    for (std::string_view type : kPinTypes)
      Add(tree, "arg " + std::string(type) + " The$$$", "arg " + std::string(type) + " TheArg");
  }
  for (std::string_view type : kVarTypes)
    Add(tree, "var " + std::string(type) + " $$$$", "var " + std::string(type) + " MyVar");
}
