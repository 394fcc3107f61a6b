// The pages of the models folder and of one model.
//
// Model, by page argument: 0 the pop-up form "Modification of the model"
// (its label); 1 its submit; 2 the model as a container download.
// Models folder: 1 the pop-up form that makes a model of the resource (or
// resource folder) named by the query "NOD" (a path below the resource
// folder); 2 its submit; 3 the upload form; 4 the import of the uploaded
// file; 5 the whole folder as a container download; otherwise the plain
// folder page.
//
// A change (a label, a new model, an import) is made only for a POST that
// carries the session's token, by a user whose level reaches the edit level
// of the node changed; a model is made only of a source that user may see.
// Downloads are named by the station's identity (the product name when it
// is empty), "-" and the node's path without its leading ":".
#pragma once

#include <string>

class TNod;
class THTMLBuffer;

void WriteRessModelPage(TNod& node, THTMLBuffer& page);
void WriteRessModelFolderPage(TNod& node, THTMLBuffer& page);

// The download name of a node's export ("IDENT-System.RModel.RM1" + ".VZ4"
// is added by the answer).
std::string RessModelExportName(const TNod& node);

// Registers both pages with the page registry.
void RegisterRessModelPages();
