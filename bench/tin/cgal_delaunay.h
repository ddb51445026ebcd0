// CGAL's Delaunay triangulation of (north, east) points, as the benchmarks'
// reference: the triangles made, after the whole insertion (spatially
// sorted, as CGAL inserts a range).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace qv::bench {

std::size_t CgalDelaunayTriangles(const std::vector<std::pair<double, double>>& points);

}  // namespace qv::bench
