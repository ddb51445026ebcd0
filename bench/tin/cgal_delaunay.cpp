/*
 * Builds a CGAL Delaunay triangulation of the given (north, east) pairs, inserted as one range,
 * and returns its count of finite triangles as the benchmarks' reference.
 */
#include "cgal_delaunay.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

namespace qv::bench {

std::size_t CgalDelaunayTriangles(const std::vector<std::pair<double, double>>& points) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  std::vector<Kernel::Point_2> pts;
  pts.reserve(points.size());
  for (const auto& [n, e] : points) pts.emplace_back(n, e);
  CGAL::Delaunay_triangulation_2<Kernel> dt;
  dt.insert(pts.begin(), pts.end());
  return dt.number_of_faces();
}

}  // namespace qv::bench
