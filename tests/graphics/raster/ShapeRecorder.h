#pragma once
// A painter for the shape walks that records every pixel it is handed, in
// order, with its coverage (runs and columns at 255), and the grid of the
// last coverage and the visit count per pixel.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

struct Visit {
  int32_t x, y, coverage;
  friend bool operator==(const Visit&, const Visit&) = default;
  friend bool operator<(const Visit& a, const Visit& b) {
    return std::tie(a.y, a.x, a.coverage) < std::tie(b.y, b.x, b.coverage);
  }
};

inline std::ostream& operator<<(std::ostream& out, const Visit& v) {
  return out << "(" << v.x << ", " << v.y << ") " << v.coverage;
}

class ShapeRecorder {
 public:
  void Pixel(int32_t x, int32_t y, uint8_t coverage) const { visits_->push_back({x, y, coverage}); }
  void Run(int32_t first, int32_t last, int32_t y) const {
    for (int32_t x = first; x <= last; ++x) Pixel(x, y, 255);
  }
  void Column(int32_t x, int32_t first, int32_t last) const {
    for (int32_t y = first; y <= last; ++y) Pixel(x, y, 255);
  }

  const std::vector<Visit>& Visits() const { return *visits_; }
  // How often each pixel was handed.
  std::map<std::pair<int32_t, int32_t>, int> Counts() const {
    std::map<std::pair<int32_t, int32_t>, int> counts;
    for (const Visit& v : *visits_) ++counts[{v.x, v.y}];
    return counts;
  }
  // The coverage a pixel was last handed with; -1 when never.
  int32_t CoverageAt(int32_t x, int32_t y) const {
    int32_t c = -1;
    for (const Visit& v : *visits_) {
      if (v.x == x && v.y == y) c = v.coverage;
    }
    return c;
  }
  // Coverages of columns first .. last of row y.
  std::vector<int32_t> Row(int32_t y, int32_t first, int32_t last) const {
    std::vector<int32_t> row;
    for (int32_t x = first; x <= last; ++x) row.push_back(CoverageAt(x, y));
    return row;
  }
  void Clear() { visits_->clear(); }

 private:
  std::shared_ptr<std::vector<Visit>> visits_ = std::make_shared<std::vector<Visit>>();
};
