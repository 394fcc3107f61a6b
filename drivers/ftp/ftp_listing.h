// What the transfer jobs read of a server's listing: the file mask of a job
// and the entries of a LIST answer.
//
// A listing comes from the remote server, so its names are outside text:
// a name that could leave the folder it is stored into (a separator, "."
// or "..", a control character, a drive colon) is refused as an entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A job's file mask: empty or "*.*" takes every file; otherwise a name part
// and an extension part, each with an optional "*" at its start and/or end
// (case ignored).
class TFtpMask {
 public:
  explicit TFtpMask(std::string_view mask);
  bool TakesAll() const { return all_; }
  bool Matches(std::string_view file_name) const;

 private:
  bool all_ = false;
  std::string name_;
  std::string ext_;
};

struct TFtpListEntry {
  std::string Name;
  bool IsDir = false;
};

// True for a name that may be used as one folder entry on the station's
// side (see the file comment).
bool FtpSafeEntryName(std::string_view name);

// Reads the listing line by line (lines end with LF; an empty line ends
// the listing): the name follows the first eight blank-separated columns
// and loses the line's last character (its CR); a line beginning with "d"
// is a folder. Each safe entry goes to take; the others are skipped.
// Returns the number of entries taken.
int FtpParseListing(std::string_view listing, const std::function<void(const TFtpListEntry&)>& take);
