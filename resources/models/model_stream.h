// The record streams of resource models: checks of outside streams, the cut
// before the first sub-resource, and the rewrite of the links of a copy.
#pragma once

#include <string_view>

class TNod;
class TVOD;

// True when the stream reads record by record to its very end (an empty
// stream does too); the position is put back at 0.
bool ModelStreamReadsWhole(TVOD& stream);

// Cuts the stream before the first record after the first one whose class
// is a resource (TNodRess or derived): that sub-resource and everything
// written after it go. True when something was cut.
bool CutModelStreamAtSubResource(TVOD& stream);

// Loads the stream into a temporary tree of its own (never started, so that
// nothing of it registers or runs) and rewrites the aliases of the copy:
// - a braced absolute text "{" + source_path + rest "}" (letters without
//   case; rest empty or beginning with ".") that names the copied source or
//   a node below it becomes the path relative to the alias;
// - unless keep_all_links, an alias whose text is still braced is emptied;
//   with keep_absolute only the braced relative ones ("{." or ".") are.
// The stream then holds the rewritten copy. False (stream unchanged) when
// the stream makes no node.
bool RewriteModelLinks(TVOD& stream, std::string_view source_path, bool keep_absolute,
                       bool keep_all_links);
