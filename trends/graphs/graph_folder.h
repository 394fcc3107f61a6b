// TNodGraphFolder: the process node's standard folder "GRAPH", the entry to
// the station's trends. It holds the graph preparations (graph_prep.h); its
// page lists every trace block with links that show it as a graph or as a
// table (argument 0), lists the preparations (2, and 3 managed), and shows
// the graph of the current graph mode (1): the grapher frame, or the
// built-in HTML graph of one trace block ("MoTRA" = its node id).
//
// The browser viewer controls of the graph modes 1 and 2 have no
// counterpart here: those modes show the grapher (see trend_viewer.h).
//
// Changes from the page (moving, deleting, duplicating preparations, new
// trace ids) are taken from users who may edit the folder; a deletion only
// from a POST with the session's token.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/controls/grid_pref.h"

class TNodFnctTrace;
class TNodGrphPrep;

inline constexpr int32_t kGraphFolderArgTraces = 0;
inline constexpr int32_t kGraphFolderArgGraph = 1;
inline constexpr int32_t kGraphFolderArgPreps = 2;
inline constexpr int32_t kGraphFolderArgPrepsManaged = 3;
inline constexpr uint8_t kGraphFolderButtonNewPrep = 13;

// The graph mode: 1 the ActiveX viewer, 2 the trend viewer, 3 the grapher,
// 4 the built-in HTML graph (the preference's 0 counts as 3).
int GraphMode();
// The mode the pages draw in: the viewer modes 1 and 2 show the grapher.
int GraphPageMode();

// Column kinds of the trace list.
enum : int32_t {
  kGFColIconTrace = 1,
  kGFColIconValues = 2,
  kGFColIconRess = 3,
  kGFColRessource = 4,
  kGFColLegend = 5,
  kGFColNumber = 6,
  kGFColKind = 7,
  kGFColCount = 8,
  kGFColLast = 9,
  kGFColEquipment = 10,
  kGFColZone = 11,
  kGFColumnKinds = 12,
};

class TNodPropGridPrefGraph : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TNodPropGridPrefGraph)

 public:
  static void Describe(TNodDescriptor& d) { TNodPropGridPref::Describe(d); }
  void Action(int action) override;
  std::string PrefColumnKey(int n) const override;
  uint32_t PrefColumnCaption(int n) const override;

 protected:
  TNodPropGridPrefGraph() = default;
};

class TNodGraphFolder : public TNodFolder {
  BRIXY_NOD_CLASS(TNodGraphFolder)

 public:
  enum : int32_t { kPropBrixGraphX = 1, kPropPrefTraces = 2 };

  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void HtmlPage(THTMLBuffer& page) override;

  // A new preparation (named PREP<n>, started, offered in the pickers).
  TNodGrphPrep* NewPrep(std::string_view label);
  // The built-in HTML graph of one trace block into the page.
  void RenderTraceGraph(THTMLBuffer& page, TNod* block, int32_t width, std::string_view extra_query,
                        bool legend, bool navigation, int32_t height);
  // Keeps the "Graph generator" menu entry in step with the graph mode.
  void UpdateGrapherMenu();

  TNodPropGridPref* TracePrefs() const;

 protected:
  TNodGraphFolder() = default;

 private:
  uint16_t grapher_menu_ = 0;

  bool ApplyPrepActions(THTMLBuffer& page);
  void WriteGraphView(THTMLBuffer& page);
  void WritePrepList(THTMLBuffer& page, bool managed);
  void WriteTraceList(THTMLBuffer& page);
  void ApplyTraceIds(THTMLBuffer& page);
};

// The station's graph folder; nil while there is none.
TNodGraphFolder* GraphFolder();

// The grid of the trace list and that of the preparations.
void WriteGraphFolderTraceGrid(THTMLBuffer& page, TNodGraphFolder& folder);
void WriteGraphFolderPrepGrid(THTMLBuffer& page, TNodGraphFolder& folder, bool managed,
                              uint64_t actions);

void RegisterGraphFolderClasses();
