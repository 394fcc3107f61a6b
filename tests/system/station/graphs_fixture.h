// A station tree for the tests of the trend graphs: the analog point Boiler
// with the trace blocks T1 and T2, whose images (two waves, one sample a
// minute over the 30 h before the UTC time of the preparation: the
// station's window of the newest half day holds samples in its time zone)
// are put into the flash store; the graph preparation :brix.GRAPH.PREP1
// with a trace track on T1 (blue), one on T2 (green), a threshold at 70
// and a grid of step 20; and the built-in HTML graph as the graph mode.
#pragma once

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "resources/points/analog_point.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/trace_image.h"
#include "tree/system/system_children.h"
#include "trends/graphs/graph_prep.h"
#include "trends/traces/trace_blocks.h"

namespace station_system {

inline constexpr uint32_t kGraphSamples = 30 * 60;
inline constexpr uint32_t kGraphCapacity = 4000;
inline constexpr const char* kGraphImageName = "Traces&Boiler_FNCT_T1.BIN";
inline constexpr const char* kGraphImageName2 = "Traces&Boiler_FNCT_T2.BIN";

// second: the second trace's wave (lower and slower) instead of the first's.
inline std::string GraphTraceImage(bool second = false) {
  const int32_t first = int32_t(std::time(nullptr) - 946684800) - 30 * 3600;
  return AnalogTraceImage(kGraphCapacity, kGraphSamples, first, [second](uint32_t i) {
    return second ? 25 + 15 * std::cos(i / 150.0) : 50 + 40 * std::sin(i / 90.0);
  });
}

inline bool AddGraphsTree(TNodRoot& root) {
  TNod* folder = root.FindByPath(":brix.RESS");
  TNod* graphs = root.FindByPath(":brix.GRAPH");
  auto* point = folder != nullptr ? NodCast<TNodRess>(folder->AddChild(
                                        TNodRessAnalog::StaticClass(), "Boiler", true))
                                  : nullptr;
  if (point == nullptr || point->FnctFolder() == nullptr || graphs == nullptr) return false;
  auto* t1 = NodCast<TNodFnctTrace>(
      point->FnctFolder()->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
  auto* t2 = NodCast<TNodFnctTrace>(
      point->FnctFolder()->AddChild(TNodFnctTraceAnalog::StaticClass(), "T2", true));
  if (t1 == nullptr || t2 == nullptr) return false;
  t1->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kGraphCapacity));
  t1->SetChildText(TNodFnctTrace::kPropTitle, "Boiler temp");
  t2->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kGraphCapacity));
  t2->SetChildText(TNodFnctTrace::kPropTitle, "Return temp");
  auto* prep = NodCast<TNodGrphPrep>(graphs->AddChild(TNodGrphPrep::StaticClass(), "PREP1", true));
  if (prep == nullptr) return false;
  prep->SetPublic(true);
  prep->SetChildText(TNodGrphPrep::kPropLabel, "Boiler room");
  auto* trace = NodCast<TNodGrphTrackTrace>(
      prep->AddChild(TNodGrphTrackTrace::StaticClass(), "TRKT1", true));
  auto* trace2 = NodCast<TNodGrphTrackTrace>(
      prep->AddChild(TNodGrphTrackTrace::StaticClass(), "TRKT2", true));
  auto* limit = prep->AddChild(TNodGrphTrackSeuil::StaticClass(), "TRKS1", true);
  auto* grid = prep->AddChild(TNodGrphTrackGrid::StaticClass(), "TRKG1", true);
  if (trace == nullptr || trace2 == nullptr || limit == nullptr || grid == nullptr) return false;
  trace->SetText("Supply <water>");
  trace->PropertyNode(TNodGrphTrackTrace::kPropTracePath)->SetText(t1->FullPath());
  trace->SetChildText(TNodGrphTrack::kPropColor, "#0000FF");
  trace->SetChildLong(TNodGrphTrack::kPropThickness, 2);
  trace->SetChildDouble(TNodGrphTrack::kPropMaximum, 100);
  trace->SetChildDouble(TNodGrphTrack::kPropMinimum, 0);
  trace->SetChildText(TNodGrphTrack::kPropUnit, "\xB0" "C");
  trace2->SetText("Return water");
  trace2->PropertyNode(TNodGrphTrackTrace::kPropTracePath)->SetText(t2->FullPath());
  trace2->SetChildText(TNodGrphTrack::kPropColor, "#00A000");
  trace2->SetChildLong(TNodGrphTrack::kPropThickness, 2);
  trace2->SetChildDouble(TNodGrphTrack::kPropMaximum, 100);
  trace2->SetChildDouble(TNodGrphTrack::kPropMinimum, 0);
  trace2->SetChildText(TNodGrphTrack::kPropUnit, "\xB0" "C");
  limit->SetText("Limit");
  limit->SetChildText(TNodGrphTrack::kPropColor, "#FF0000");
  limit->SetChildDouble(TNodGrphTrack::kPropMaximum, 100);
  limit->SetChildDouble(TNodGrphTrack::kPropMinimum, 0);
  limit->SetChildDouble(TNodGrphTrack::kPropValue, 70);
  grid->SetChildText(TNodGrphTrack::kPropColor, "#D0D0D0");
  grid->SetChildDouble(TNodGrphTrack::kPropMaximum, 100);
  grid->SetChildDouble(TNodGrphTrack::kPropMinimum, 0);
  grid->SetChildDouble(TNodGrphTrack::kPropValue, 20);
  TNodSystemPreferences* pref = PreferencesNode();
  if (pref == nullptr || !pref->SetChildLong(kPrefPropGraph, 4)) return false;
  return t1->ImageFileName() == kGraphImageName && t2->ImageFileName() == kGraphImageName2;
}

// The two trace images the graphs read, into the station's flash store.
inline bool StoreGraphTraces(const TStationDir& dir) {
  bool written = false;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer image, image2;
    image.AppendStr(GraphTraceImage());
    image2.AppendStr(GraphTraceImage(true));
    written = store.WriteFile(kGraphImageName, &image) &&
              store.WriteFile(kGraphImageName2, &image2) && store.DrainAgents();
  });
  return written;
}

inline bool PrepareGraphs(const TStationDir& dir) {
  return EditSavedTree(dir, &AddGraphsTree) && StoreGraphTraces(dir);
}

}  // namespace station_system
