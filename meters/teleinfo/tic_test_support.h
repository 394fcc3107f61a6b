// Frames and a meter for the tele-information tests: groups are built with
// their checksums the way a meter sends them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "meters/teleinfo/tic_decode.h"

// Builds groups and frames with valid checksums and offers a meter that records what the decoder
// stores. Tests join the groups with TicFrame, pass the frame and a TFakeTicMeter to
// TicDecodeFrame, then read the meter's public fields. The checksums come from TicChecksum itself,
// so a test of the checksum needs its own sum.
inline std::string TicHistoricGroup(std::string_view label, std::string_view value) {
  std::string covered = std::string(label) + " " + std::string(value);
  return "\n" + covered + " " + TicChecksum(covered) + "\r";
}

// An empty stamp leaves out its field and tab altogether, while an empty value keeps its tab:
// "DATE" with only a stamp ends in two tabs before the checksum.
inline std::string TicStandardGroup(std::string_view label, std::string_view value, std::string_view stamp = {}) {
  std::string covered = std::string(label) + "\t";
  if (!stamp.empty()) covered += std::string(stamp) + "\t";
  covered += std::string(value) + "\t";
  return "\n" + covered + TicChecksum(covered) + "\r";
}

inline std::string TicFrame(const std::vector<std::string>& groups) {
  std::string frame(1, kTicStx);
  for (const auto& g : groups) frame += g;
  frame.push_back(kTicEtx);
  return frame;
}

// A meter whose points are the listed variables, in that order; what is
// stored stays readable as text.
class TFakeTicMeter : public TTicMeter {
 public:
  struct Point {
    int variable = 0;
    bool running = true;
    std::string value;  // empty: never stored
    std::string stamp;
    std::string unit;
    // Counts the stores, so a test can tell a point that was never stored from one stored twice
    // with the same value.
    int stores = 0;
  };
  TFakeTicMeter(int type, std::vector<int> variables, bool pme = false) : type_(type), pme_(pme) {
    for (int v : variables) {
      Point p;
      p.variable = v;
      points.push_back(p);
    }
  }
  int MeterTypeIndex() const override { return type_; }
  bool IsPmePmi() const override { return pme_; }
  bool HasPeriodFolder() const override { return folder; }
  int32_t LocalTime() const override { return now; }
  size_t PointCount() const override { return points.size(); }
  int PointVariable(size_t p) const override { return points[p].variable; }
  bool PointRunning(size_t p) const override { return points[p].running; }
  // The view points into the stored stamp and is good only until the stamp or the list of points
  // changes.
  std::string_view PointTimestamp(size_t p) const override { return points[p].stamp; }
  void SetPointTimestamp(size_t p, std::string_view s) override { points[p].stamp = s; }
  bool PointHasUnit(size_t p) const override { return !points[p].unit.empty(); }
  void SetPointUnit(size_t p, std::string_view u) override { points[p].unit = u; }
  void StoreText(size_t p, std::string_view t) override { Store(p, std::string(t)); }
  void StoreReal(size_t p, double v) override { Store(p, Tagged('r', std::to_string(v))); }
  void StoreInteger(size_t p, int32_t v) override { Store(p, Tagged('i', std::to_string(v))); }
  void StorePeriod(uint8_t p, const TTicEnergies& e) override {
    // Both lists grow together: periods[i] and energies[i] come from the same frame.
    periods.push_back(p);
    energies.push_back(e);
  }

  std::vector<Point> points;
  std::vector<uint8_t> periods;
  std::vector<TTicEnergies> energies;
  bool folder = false;
  // Dates without a year are resolved against this, so a test that reads them sets it first.
  int32_t now = 0;

 private:
  // The kind's letter, then the number (appended: gcc's optimised build
  // misreads a concatenation here).
  static std::string Tagged(char kind, const std::string& number) {
    // The letter shows which store was called: a real 750 reads "r750.000000", with the six
    // decimals of std::to_string, and an integer 36 reads "i36".
    std::string out(1, kind);
    out.append(number);
    return out;
  }
  void Store(size_t p, std::string v) {
    points[p].value = std::move(v);
    ++points[p].stores;
  }
  int type_;
  bool pme_;
};
