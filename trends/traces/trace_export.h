// The text forms of a trace: export lines and the TRACE document of the web
// service.
//
// An export line is the sample's time in the asked date format (2:
// dd/mm/yyyy hh:mm:ss, 8: yyyymmddhhmmss), a TAB, the value ("True"/"False"
// or the number with ',') and CR LF.
//
// The TRACE document (web service, TRACE=path): an optional HEADER (TYPE,
// NAME, CAPTION), then either the alias field, or a DATA section of at most
// 6,000 lines "yyyymmddhhmmss" TAB value over the widened window of the
// asked dates (SEEK_END: the newest lines of the whole trace), and an
// optional INFO section telling what was sent.
#pragma once

#include <cstdint>

class TBuffer;
class THTMLBuffer;
class TNodFnctTrace;
struct TVODRecord;
struct TWebServiceRequest;

inline constexpr int kTraceExportDMY = 2;
inline constexpr int kTraceExportYMDHMS = 8;
// Lines of one TRACE document at most.
inline constexpr uint32_t kTraceDocumentMaxLines = 6000;
// The end time that stands for no end (2059-12-31 23:59:59).
inline constexpr int32_t kTraceNoEnd = 1893455999;

// Appends the samples of (start, end] (end 0: up to the newest), at most
// max_count of the newest (0: all), oldest first; the lines written.
int32_t TraceExportText(TNodFnctTrace& block, TBuffer* out, uint32_t max_count, int32_t start,
                        int32_t end, int format);
// The "Export" property's value: every sample in format 2, in the shared
// scratch buffer.
bool TraceExportValue(TNodFnctTrace& block, TVODRecord& rec);
// Appends the TRACE element of the block for the request.
void WriteTraceDocument(TNodFnctTrace& block, const TWebServiceRequest& request,
                        THTMLBuffer& page);
