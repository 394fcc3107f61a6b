// Pages of value nodes: a text block variable answers its content as plain
// text, a JSON variable as JSON (announced as gzip-encoded when its
// "Gzipped" property says so). Both are service answers: the bytes go out
// unchanged, with the cross-origin lines.
#pragma once

class TNod;
class THTMLBuffer;

// The page of a secret text property (the mail password): the generic page,
// but a post writes the secret only when something was typed in.
void WriteSecretPropertyPage(TNod& node, THTMLBuffer& page);

void WriteBlobTextPage(TNod& node, THTMLBuffer& page);
void WriteBlobJsonPage(TNod& node, THTMLBuffer& page);

// Gives the value classes their pages (page registry) and the typed
// properties their editors (value_editors.h).
void RegisterValuePages();
