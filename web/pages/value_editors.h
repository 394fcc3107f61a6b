// Editors of typed properties on web pages, by class: the page toolkit's
// value writer (THTMLBuffer::WriteNodValue) asks the node first
// (TNod::HtmlEditValue), and every typed property hands the question to the
// writer installed here, which looks the property's class up, walking to its
// parent classes. A class without an editor keeps the generic one.
//
// Editors given here:
// - number of integers: "---" for 0, else the number; editable, a select of
//   "---" (0) and 1..14 named by the property's path;
// - number of decimals: "---" above its maximum, else the number; editable,
//   a select of "---" (maximum + 1, unless the property forbids it) and
//   0..maximum;
// - secrets (the mail password and every text property or text input pin
//   named like a password): never shown; editable, an empty password field that takes
//   the property's path as its name only once something is typed, so a form
//   posted with the field left empty keeps the stored secret;
// - date variables: the date and time ("dd/mm/yyyy hh:mm:ss", empty for no
//   time); editable, the date input with its calendar, named by the
//   variable's path, whose posted text the variable reads back as a date.
#pragma once

#include "tree/core/node.h"

class THTMLBuffer;

using TValueEditorProc = bool (*)(TNod& node, THTMLBuffer& page, bool editable);

// Gives every node of the class (and of derived classes without an editor of
// their own) the editor; nil removes it.
void RegisterValueEditor(const TNodClass& cls, TValueEditorProc proc);
TValueEditorProc FindValueEditor(const TNodClass& cls);

// The editor of the node's class; false (nothing written) without one.
bool WriteRegisteredValueEditor(TNod& node, THTMLBuffer& page, bool editable);

// True for a text property whose value is a secret.
bool IsSecretValueNode(const TNod& node);

bool WriteIntegerCountEditor(TNod& node, THTMLBuffer& page, bool editable);
bool WriteDecimalCountEditor(TNod& node, THTMLBuffer& page, bool editable);
bool WriteSecretTextEditor(TNod& node, THTMLBuffer& page, bool editable);
bool WriteDateEditor(TNod& node, THTMLBuffer& page, bool editable);

// Registers the editors above and installs the writer (ValueEditorHook).
void RegisterValueEditors();
