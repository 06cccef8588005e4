// BEM models: nested closed surfaces (subdivided icosahedra of different
// sizes), each with its own node and triangle counts, and optionally the
// potential solution over all their nodes.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <utility>

#include "recording.h"

namespace fiffgen {

namespace {

using TPoint = std::array<double, 3>;
using TTriangle = std::array<int32_t, 3>;

struct TSurfaceShape {
  int32_t Id;
  float Sigma;
  double Radius;  // metres
  int Subdivisions;
};

// Outermost first, as models list them; fewer surfaces drop the outer ones.
constexpr TSurfaceShape kSurfaces[] = {
    {code::BemHead, 0.3f, 0.090, 2},
    {code::BemSkull, 0.006f, 0.085, 1},
    {code::BemBrain, 0.3f, 0.080, 0},
};

struct TMesh {
  std::vector<TPoint> Nodes;  // on the unit sphere
  std::vector<TTriangle> Triangles;
};

TPoint Normalized(const TPoint& p) {
  const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return {p[0] / n, p[1] / n, p[2] / n};
}

// Turns a triangle so that its corners run counter-clockwise seen from
// outside, the orientation closed surfaces are checked for.
TTriangle Outward(const TMesh& mesh, TTriangle t) {
  const TPoint& a = mesh.Nodes[static_cast<size_t>(t[0])];
  const TPoint& b = mesh.Nodes[static_cast<size_t>(t[1])];
  const TPoint& c = mesh.Nodes[static_cast<size_t>(t[2])];
  const TPoint u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const TPoint v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const TPoint n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  if (n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]) < 0) {
    std::swap(t[1], t[2]);
  }
  return t;
}

TMesh Icosahedron() {
  const double g = (1 + std::sqrt(5.0)) / 2;
  TMesh mesh;
  for (const TPoint& p : {TPoint{-1, g, 0}, TPoint{1, g, 0}, TPoint{-1, -g, 0}, TPoint{1, -g, 0}, TPoint{0, -1, g},
                          TPoint{0, 1, g}, TPoint{0, -1, -g}, TPoint{0, 1, -g}, TPoint{g, 0, -1}, TPoint{g, 0, 1},
                          TPoint{-g, 0, -1}, TPoint{-g, 0, 1}}) {
    mesh.Nodes.push_back(Normalized(p));
  }
  const TTriangle faces[] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},   {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                             {3, 8, 9},  {4, 9, 5},  {2, 4, 11},  {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (const TTriangle& t : faces) mesh.Triangles.push_back(Outward(mesh, t));
  return mesh;
}

// Each triangle into four, the new nodes (shared by the two triangles of an
// edge) pushed out onto the sphere.
TMesh Subdivided(const TMesh& mesh) {
  TMesh finer{mesh.Nodes, {}};
  std::map<std::pair<int32_t, int32_t>, int32_t> middles;
  auto middle = [&](int32_t a, int32_t b) {
    const auto key = std::minmax(a, b);
    auto [it, added] = middles.try_emplace(key, static_cast<int32_t>(finer.Nodes.size()));
    if (added) {
      const TPoint& p = finer.Nodes[static_cast<size_t>(a)];
      const TPoint& q = finer.Nodes[static_cast<size_t>(b)];
      finer.Nodes.push_back(Normalized({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
    }
    return it->second;
  };
  for (const TTriangle& t : mesh.Triangles) {
    const int32_t ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
    for (const TTriangle& n : {TTriangle{t[0], ab, ca}, TTriangle{t[1], bc, ab}, TTriangle{t[2], ca, bc},
                               TTriangle{ab, bc, ca}}) {
      finer.Triangles.push_back(n);
    }
  }
  return finer;
}

TMesh SphereMesh(int subdivisions) {
  TMesh mesh = Icosahedron();
  for (int i = 0; i < subdivisions; ++i) mesh = Subdivided(mesh);
  return mesh;
}

void WriteSurface(TTagWriter& w, const TSurfaceShape& surface, const TMesh& mesh) {
  const auto nodes = static_cast<int32_t>(mesh.Nodes.size());
  const auto triangles = static_cast<int32_t>(mesh.Triangles.size());
  std::vector<float> positions, normals;
  for (const TPoint& p : mesh.Nodes) {
    for (double v : p) {
      positions.push_back(static_cast<float>(surface.Radius * v));
      normals.push_back(static_cast<float>(v));
    }
  }
  std::vector<int32_t> corners;
  for (const TTriangle& t : mesh.Triangles) {
    for (int32_t n : t) corners.push_back(n + 1);  // node numbers start at 1
  }
  w.BeginBlock(block::BemSurf);
  w.WriteInt(kind::BemSurfId, surface.Id);
  w.WriteFloat(kind::BemSigma, surface.Sigma);
  w.WriteInt(kind::BemSurfNNode, nodes);
  w.WriteInt(kind::BemSurfNTri, triangles);
  w.WriteFloatMatrix(kind::BemSurfNodes, nodes, 3, positions);
  w.WriteIntMatrix(kind::BemSurfTriangles, triangles, 3, corners);
  w.WriteFloatMatrix(kind::BemSurfNormals, nodes, 3, normals);
  w.EndBlock(block::BemSurf);
}

// One row and one column per node of all surfaces: the largest values on
// the diagonal, every value different.
void WriteSolution(TTagWriter& w, int32_t nodes) {
  std::vector<float> values;
  values.reserve(static_cast<size_t>(nodes) * static_cast<size_t>(nodes));
  for (int32_t i = 0; i < nodes; ++i) {
    for (int32_t j = 0; j < nodes; ++j) values.push_back(static_cast<float>((i == j ? 1.0 : 0.0) + 1e-4 * (i - j)));
  }
  w.WriteInt(kind::BemApprox, code::BemApproxLinear);
  w.WriteFloatMatrix(kind::BemPotSolution, nodes, nodes, values);
}

}  // namespace

void WriteBemFile(const std::string& path, int surfaces, bool solution) {
  constexpr int kAvailable = static_cast<int>(std::size(kSurfaces));
  TOutputFile file(path);
  TTagWriter w;
  WriteFileStart(w);
  w.BeginBlock(block::Bem);
  w.WriteInt(kind::BemCoordFrame, code::FrameMri);
  int32_t nodes = 0;
  for (int s = kAvailable - surfaces; s < kAvailable; ++s) {
    const TMesh mesh = SphereMesh(kSurfaces[s].Subdivisions);
    WriteSurface(w, kSurfaces[s], mesh);
    nodes += static_cast<int32_t>(mesh.Nodes.size());
  }
  if (solution) WriteSolution(w, nodes);
  w.EndBlock(block::Bem);
  file.Write(w.Take());
  file.Commit();
}

}  // namespace fiffgen
