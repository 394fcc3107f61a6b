/*
 * Turns the samples of a trace block into text, as export lines in a TBuffer or as the TRACE
 * element of a web page. Both writers first choose a window with SelectTimeRange and then read it
 * record by record, so they share the single read cursor inside the trace, and one walk must end
 * before another starts. The export takes raw records and formats them itself, while the web
 * document takes ready texts from ReadAsText.
 */
#include "trends/traces/trace_export.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "trends/traces/trace_blocks.h"
#include "web/service/service_tags.h"
#include "web/service/web_service.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Bytes a line takes, reserved before writing.
constexpr uint32_t kLineBytesDigital = 24;
constexpr uint32_t kLineBytesAnalog = 34;
// Field lists of the document.
constexpr uint32_t kTextTraceHeaderFields = 91543;  // TYPE|FORMAT|HEADETAT|NAME|...|CAPTION
constexpr uint32_t kTextTraceTypes = 91617;         // Bool|Real|Str
constexpr size_t kAliasValueMax = 255;

std::string Keyword(uint32_t list, int n) { return WsKeyword(list, n); }

}  // namespace

// Returns 0 for a missing buffer or an empty trace, and also when the space can't be reserved. A
// trace that is neither digital nor analogue leaves read false, so the loop ends with 0 lines.
int32_t TraceExportText(TNodFnctTrace& block, TBuffer* out, uint32_t max_count, int32_t start,
                        int32_t end, int format) {
  TTrace* trace = block.Trace();
  if (out == nullptr || trace == nullptr || trace->Count() == 0) return 0;
  if (end == 0) end = block.LastSampleTime();
  const uint32_t n = trace->Count();
  uint32_t skip = 0;
  uint32_t estimate = n;
  // With 5,000 samples and max_count 2,000, skip is 3,000: the walk runs from oldest to newest, so
  // dropping its first records leaves the newest.
  if (max_count > 0) {
    skip = n > max_count ? n - max_count : 0;
    estimate = max_count;
  }
  const bool digital = trace->IsDigital();
  const uint64_t bytes = uint64_t(estimate) * (digital ? kLineBytesDigital : kLineBytesAnalog);
  if (out->Granule() == 0) out->SetGranule(uint32_t(std::max<uint64_t>(bytes / 10, 1)));
  // The sum is made in 64 bits so that it is compared with INT32_MAX before it is narrowed for
  // Reserve.
  if (uint64_t(out->Count()) + bytes > INT32_MAX ||
      !out->Reserve(int32_t(out->Count() + bytes))) {
    return 0;
  }
  if (!trace->SelectTimeRange(start, end, false, false)) return 0;
  int32_t lines = 0;
  uint8_t rec[kTraceRecordAnalog];
  for (;;) {
    bool read = false;
    std::string value;
    if (digital) {
      read = trace->ReadDigital(rec);
      if (read) value = rec[5] != 0 ? "True" : "False";
    } else if (trace->IsAnalog()) {
      read = trace->ReadAnalog(rec);
      if (read) value = FloatToTextTrim(TraceRecordAnalog(rec));
    }
    if (!read) break;
    if (skip > 0) {
      --skip;
      continue;
    }
    out->AppendStr(FormatSecs(TraceRecordTime(rec), format));
    out->AppendByte('\t');
    out->AppendStr(value);
    out->AppendCrLf();
    ++lines;
  }
  return lines;
}

bool TraceExportValue(TNodFnctTrace& block, TVODRecord& rec) {
  TBuffer* scratch = ScratchBuffer();
  if (scratch == nullptr) return false;
  // The lines are appended, so whatever the scratch buffer held before would end up in front of
  // them.
  scratch->Clear();
  TraceExportText(block, scratch, 0, 0, 0, kTraceExportDMY);
  MakeValueBLOB(rec, scratch);
  return true;
}

void WriteTraceDocument(TNodFnctTrace& block, const TWebServiceRequest& request,
                        THTMLBuffer& page) {
  WriteKeywordTag(page, kTextWsObjects, 2, false);  // TRACE
  if (request.Header) {
    WriteKeywordTag(page, kTextWsTraceParams, 3, false);  // HEADER
    const int type = block.Kind() == kTraceKindDigital ? 1 : block.Kind() == kTraceKindAnalog ? 2 : 3;
    WriteField(page, Keyword(kTextTraceHeaderFields, 1), Keyword(kTextTraceTypes, type));
    WriteField(page, Keyword(kTextTraceHeaderFields, 4), block.GetName().View());
    WriteField(page, Keyword(kTextTraceHeaderFields, 8), block.Title());
    WriteKeywordTag(page, kTextWsTraceParams, 3, true);
  }
  if (!request.TraceAlias.empty()) {
    // The default "\x01" tells a variable that isn't set from one that is set but empty: only the
    // first falls back to the web path.
    std::string value = page.GetSessVarStr(request.TraceAlias, "\x01");
    if (value == "\x01") value = block.WebPath();
    if (value.size() > kAliasValueMax) value.resize(kAliasValueMax);
    WriteField(page, Keyword(kTextWsTraceParams, 6), value);
    WriteKeywordTag(page, kTextWsObjects, 2, true);
    // An alias request ends here without DATA or INFO, so the TRACE element had to be closed just
    // above.
    return;
  }
  int32_t start = request.StartTime;
  int32_t end = request.EndTime;
  // Taken before end is replaced by kTraceNoEnd, since afterwards a missing end could no longer be
  // told from a given one.
  const bool end_given = end != 0 && !request.SeekEnd;
  std::string kept;
  uint32_t lines = 0;
  // A request with a header gets lines only if it names both times; without a header the DATA
  // section is always written.
  if (!request.Header || (request.StartTime != 0 && request.EndTime != 0)) {
    WriteKeywordTag(page, kTextWsSections, 2, false);  // DATA
    if (end == 0) end = kTraceNoEnd;
    if (request.SeekEnd) {
      start = 0;
      end = kTraceNoEnd;
    }
    TTrace* trace = block.Trace();
    if (trace != nullptr && trace->SelectTimeRange(start, end, false, true)) {
      uint32_t limit = request.Samples > 0 ? uint32_t(request.Samples) : kTraceDocumentMaxLines;
      limit = std::min(limit, kTraceDocumentMaxLines);
      // With 8,000 samples in the window and a limit of 6,000, the oldest 2,000 are stepped over.
      if (request.SeekEnd && trace->WindowCount() > limit)
        trace->SkipSamples(trace->WindowCount() - limit);
      std::string value, time;
      while (lines < limit && trace->ReadAsText(value, time)) {
        page.AppendStr(time);
        page.AppendByte('\t');
        page.AppendStr(value);
        page.AppendCrLf();
        if (lines == 0 && start == 0) start = ParseSecs(time, kTraceExportYMDHMS);
        kept = time;
        ++lines;
      }
      // Fewer lines than the limit means the window ran out, so INFO reports the asked end. At the
      // limit, kept stays at the time of the last line written.
      if (lines < limit && end_given) kept = FormatSecs(request.EndTime, kTraceExportYMDHMS);
    }
    WriteKeywordTag(page, kTextWsSections, 2, true);
  }
  if (request.Info) {
    WriteKeywordTag(page, kTextWsSections, 3, false);  // INFO
    WriteField(page, Keyword(kTextWsFlags, 1), Keyword(kTextWsActions, 1));
    if (request.SeekEnd) WriteField(page, Keyword(kTextWsFlags, 2), "");
    WriteField(page, Keyword(kTextWsFlags, 3), FormatSecs(start, kTraceExportYMDHMS));
    WriteField(page, Keyword(kTextWsFlags, 4),
               lines > 0 ? kept : FormatSecs(request.EndTime, kTraceExportYMDHMS));
    WriteField(page, Keyword(kTextWsFlags, 5), IntToText(int32_t(lines)));
    if (request.Header) WriteField(page, Keyword(kTextWsFlags, 6), "");
    WriteKeywordTag(page, kTextWsSections, 3, true);
  }
  WriteKeywordTag(page, kTextWsObjects, 2, true);
}
