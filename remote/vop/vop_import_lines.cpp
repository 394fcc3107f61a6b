/*
 * Cuts a push text into lines and fields, and fills a line's empty fields from the lines before
 * it. Start takes the header and clears what was carried over, so one reader can serve several
 * texts; Next then gives one completed line per call until it returns false. The reader keeps only
 * a view, so the text must stay in place until the last Next.
 */
#include "remote/vop/vop_import_lines.h"

#include "kernel/lib/date_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"

namespace {

constexpr size_t kFields = 6;

// The first n TAB-separated fields of line; missing ones empty.
void SplitFields(std::string_view line, std::string_view (&fields)[kFields]) {
  for (auto& f : fields) f = {};
  for (size_t i = 0; i < kFields; ++i) {
    const size_t tab = line.find('\t');
    fields[i] = line.substr(0, tab);
    // Fields after the last TAB stay empty from the loop above; text past a sixth TAB is ignored.
    if (tab == std::string_view::npos) return;
    line.remove_prefix(tab + 1);
  }
}

std::string Field(std::string_view text, size_t max) { return std::string(text.substr(0, max)); }

}  // namespace

void VOPSplitCredentials(std::string_view text, std::string& user, std::string& password) {
  const size_t colon = text.find(':');
  user = std::string(text.substr(0, colon));
  password = colon == std::string_view::npos ? std::string() : std::string(text.substr(colon + 1));
}

std::string_view TVOPImportReader::NextRawLine() {
  const size_t cr = text_.find('\r', pos_);
  const size_t end = cr == std::string_view::npos ? text_.size() : cr;
  std::string_view line = text_.substr(pos_, end - pos_);
  pos_ = cr == std::string_view::npos ? text_.size() : cr + 1;
  return line.substr(0, kVOPImportLineMax);
}

bool TVOPImportReader::Start(std::string_view text, TVOPImportHeader& header) {
  text_ = text;
  pos_ = 0;
  last_ = TVOPImportLine();
  empty_kind_ = 0;
  empty_name_.clear();
  header = TVOPImportHeader();
  const size_t cr = text.find('\r');
  if (cr == 0 || cr == std::string_view::npos) {
    pos_ = text.size();
    return false;
  }
  const std::string_view line = text.substr(0, std::min(cr, kVOPImportHeaderMax));
  // Steps over the whole header line, even when only its first 255 bytes were kept.
  pos_ = cr + 1;
  std::string_view fields[kFields];
  SplitFields(line, fields);
  header.SiteKey = Cut(StrTrim(fields[0]), kVOPImportKeyMax);
  header.Login = std::string(fields[1]);
  header.Product = Field(fields[2], 2);
  return true;
}

bool TVOPImportReader::Next(TVOPImportLine& out) {
  while (pos_ < text_.size()) {
    const std::string_view line = NextRawLine();
    if (line.empty()) continue;
    std::string_view f[kFields];
    SplitFields(line, f);
    TVOPKindColumn kind;
    if (VOPKindColumnParse(f[3], kind)) last_.Kind = kind;
    if (!f[0].empty()) last_.Time = std::max(0, ParseSecs(f[0].substr(0, 14), kCompactDate));
    if (!f[1].empty()) last_.Name = Field(f[1], kVOPImportNameMax);
    if (!f[2].empty()) last_.Label = Field(f[2], kVOPImportLabelMax);
    if (!f[4].empty()) {
      last_.Value = Field(f[4], kVOPImportValueMax);
    } else if (last_.Kind.Letter != empty_kind_ || last_.Name != empty_name_) {
      // Reached when kind letter or name differs from the remembered pair: after an empty :P.A, an
      // empty :P.B empties the value and is remembered instead.
      last_.Value.clear();
      empty_kind_ = last_.Kind.Letter;
      empty_name_ = last_.Name;
    }
    last_.VarLabel = var_labels_ ? Field(f[5], kVOPImportLabelMax) : std::string();
    // Skipped only after its fields were taken, so a passed-over line still hands its name, label
    // and kind to the next one.
    if (last_.Kind.Type == 0) continue;
    out = last_;
    return true;
  }
  return false;
}
