// Gridding of scattered values onto a regular grid over the current world limits: thin-plate
// spline, local quadratic fit and a global least-squares polynomial.
#include "platform/draw/Kit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plat::agx {

using namespace detail;

namespace {

struct Points {
    std::vector<double> x, y, v;
    // Coordinates are centred and scaled to about unit size: the solves stay well conditioned.
    double cx = 0, cy = 0, scale = 1;
    double nx(double px) const { return (px - cx) / scale; }
    double ny(double py) const { return (py - cy) / scale; }
};

struct GridShape {
    int columns, rows;
    double x0, dx, y0, dy;
    double nodeX(int i) const { return x0 + (i + 0.5) * dx; }
    double nodeY(int j) const { return y0 + (j + 0.5) * dy; }
};

// Checks every size before anything is read or written.
int checkGridding(const char* what, const float* x, const float* y, const float* v, int n, float* grid,
                  int columns, int rows) {
    if (!validCount(n, 1, kMaxGriddingPoints, what)) return kAgxBadArgument;
    if (!validCount(columns, 1, kMaxGridNodes, "grid columns") || !validCount(rows, 1, kMaxGridNodes, "grid rows"))
        return kAgxBadArgument;
    if (static_cast<std::int64_t>(columns) * rows > kMaxGridNodes)
        return fail(kAgxBadArgument, "grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " nodes is too large");
    if (!x || !y || !v || !grid) return fail(kAgxBadArgument, std::string(what) + ": missing array");
    return kAgxOk;
}

Points takePoints(const float* x, const float* y, const float* v, int n) {
    Points p;
    for (int i = 0; i < n; ++i) {
        if (isMissing(x[i]) || isMissing(y[i]) || isMissing(v[i])) continue;
        p.x.push_back(x[i]);
        p.y.push_back(y[i]);
        p.v.push_back(v[i]);
    }
    if (p.x.empty()) return p;
    auto [xmin, xmax] = std::minmax_element(p.x.begin(), p.x.end());
    auto [ymin, ymax] = std::minmax_element(p.y.begin(), p.y.end());
    p.cx = (*xmin + *xmax) / 2;
    p.cy = (*ymin + *ymax) / 2;
    p.scale = std::max({*xmax - *xmin, *ymax - *ymin, 1e-12}) / 2;
    return p;
}

GridShape shapeOf(int columns, int rows) {
    const View& v = kit().view;
    return GridShape{columns, rows, v.world[0], (v.world[1] - v.world[0]) / columns, v.world[2],
                     (v.world[3] - v.world[2]) / rows};
}

template <typename F>
int fillGrid(float* grid, const GridShape& g, F value) {
    for (int j = 0; j < g.rows; ++j)
        for (int i = 0; i < g.columns; ++i) {
            double z = value(g.nodeX(i), g.nodeY(j));
            if (!std::isfinite(z)) return fail(kAgxNumeric, "gridding gave no finite value");
            grid[static_cast<size_t>(j) * g.columns + i] = static_cast<float>(z);
        }
    return kAgxOk;
}

double tps(double r2) { return r2 > 0 ? 0.5 * r2 * std::log(r2) : 0.0; }   // r^2 log r

}  // namespace

int XuGriddingThinPlateSplineCalc(const float* x, const float* y, const float* v, int n, float* grid, int columns,
                                  int rows) {
    record("XuGriddingThinPlateSplineCalc", n, columns, rows);
    if (int s = checkGridding("thin-plate spline", x, y, v, n, grid, columns, rows)) return s;
    Points p = takePoints(x, y, v, n);
    const int m = static_cast<int>(p.x.size());
    if (m < 3) return fail(kAgxNumeric, "a thin-plate spline needs three points");
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m + 3, m + 3);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(m + 3);
    for (int i = 0; i < m; ++i) {
        double xi = p.nx(p.x[i]), yi = p.ny(p.y[i]);
        for (int j = 0; j < m; ++j) {
            double dx = xi - p.nx(p.x[j]), dy = yi - p.ny(p.y[j]);
            a(i, j) = tps(dx * dx + dy * dy);
        }
        a(i, m) = a(m, i) = 1;
        a(i, m + 1) = a(m + 1, i) = xi;
        a(i, m + 2) = a(m + 2, i) = yi;
        b(i) = p.v[i];
    }
    Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
    if (lu.rank() < m + 3) return fail(kAgxNumeric, "thin-plate spline: points repeated or all on one line");
    Eigen::VectorXd w = lu.solve(b);
    return fillGrid(grid, shapeOf(columns, rows), [&](double gx, double gy) {
        double px = p.nx(gx), py = p.ny(gy);
        double z = w(m) + w(m + 1) * px + w(m + 2) * py;
        for (int i = 0; i < m; ++i) {
            double dx = px - p.nx(p.x[i]), dy = py - p.ny(p.y[i]);
            z += w(i) * tps(dx * dx + dy * dy);
        }
        return z;
    });
}

int XuGriddingLocalFitCalc(const float* x, const float* y, const float* v, int n, float* grid, int columns, int rows) {
    record("XuGriddingLocalFitCalc", n, columns, rows);
    if (int s = checkGridding("local fit", x, y, v, n, grid, columns, rows)) return s;
    Points p = takePoints(x, y, v, n);
    const int m = static_cast<int>(p.x.size());
    if (m < 1) return fail(kAgxNumeric, "local fit: no defined points");
    // Each node takes a quadratic (else a plane, else a weighted mean) fitted by weighted least
    // squares to its nearest points; a point on the node gives its own value.
    const int neighbours = std::min(m, 16);
    std::vector<std::pair<double, int>> order(static_cast<size_t>(m));
    return fillGrid(grid, shapeOf(columns, rows), [&](double gx, double gy) {
        double px = p.nx(gx), py = p.ny(gy);
        for (int i = 0; i < m; ++i) {
            double dx = p.nx(p.x[i]) - px, dy = p.ny(p.y[i]) - py;
            order[i] = {dx * dx + dy * dy, i};
        }
        std::partial_sort(order.begin(), order.begin() + neighbours, order.end());
        if (order[0].first < 1e-20) return p.v[order[0].second];
        double reach = order[neighbours - 1].first;
        for (int terms : {6, 3}) {
            if (neighbours < terms + (terms == 6 ? 2 : 0)) continue;
            Eigen::MatrixXd a(neighbours, terms);
            Eigen::VectorXd b(neighbours);
            for (int k = 0; k < neighbours; ++k) {
                int i = order[k].second;
                double dx = p.nx(p.x[i]) - px, dy = p.ny(p.y[i]) - py;
                double w = 1.0 / std::sqrt(order[k].first / reach + 1e-3);
                double row[6] = {1, dx, dy, dx * dx, dx * dy, dy * dy};
                for (int t = 0; t < terms; ++t) a(k, t) = w * row[t];
                b(k) = w * p.v[i];
            }
            Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
            qr.setThreshold(1e-10);
            if (qr.rank() < terms) continue;
            return qr.solve(b)(0);   // the value at the node (dx = dy = 0)
        }
        double sw = 0, sv = 0;
        for (int k = 0; k < neighbours; ++k) {
            double w = 1.0 / order[k].first;
            sw += w;
            sv += w * p.v[order[k].second];
        }
        return sv / sw;
    });
}

int XuGriddingLeastSquaresCalc(const float* x, const float* y, const float* v, int n, float* grid, int columns,
                               int rows, double smoothing, int degreeX, int degreeY) {
    record("XuGriddingLeastSquaresCalc", n, columns, rows, smoothing, degreeX, degreeY);
    if (int s = checkGridding("least squares", x, y, v, n, grid, columns, rows)) return s;
    if (!validCount(degreeX, 0, 10, "degree in x") || !validCount(degreeY, 0, 10, "degree in y")) return kAgxBadArgument;
    if (!std::isfinite(smoothing) || smoothing < 1) smoothing = 1;
    Points p = takePoints(x, y, v, n);
    const int m = static_cast<int>(p.x.size());
    if (m < 1) return fail(kAgxNumeric, "least squares: no defined points");
    // Terms come in order of total degree (1; x, y; x^2, xy, y^2; ...), each power bounded by
    // the degree asked for in its direction. The smoothing factor is the least number of points
    // per coefficient: the total degree comes down until the polynomial is that well
    // determined, but never below a plane while three points can carry one, so that a trend
    // in either direction survives a handful of points.
    auto termsOf = [&](int total) {
        std::vector<std::pair<int, int>> powers;
        for (int d = 0; d <= total; ++d)
            for (int j = 0; j <= d; ++j)
                if (d - j <= degreeX && j <= degreeY) powers.push_back({d - j, j});
        return powers;
    };
    int total = degreeX + degreeY;
    while (total > 1 && static_cast<double>(termsOf(total).size()) * smoothing > m) --total;
    if (total == 1 && m < 3) total = 0;
    std::vector<std::pair<int, int>> powers = termsOf(total);
    auto basis = [&](double px, double py, double* out) {
        for (size_t t = 0; t < powers.size(); ++t)
            out[t] = std::pow(px, powers[t].first) * std::pow(py, powers[t].second);
    };
    auto design = [&](Eigen::MatrixXd& a) {
        std::vector<double> row(powers.size());
        for (int k = 0; k < m; ++k) {
            basis(p.nx(p.x[k]), p.ny(p.y[k]), row.data());
            for (size_t t = 0; t < powers.size(); ++t) a(k, static_cast<int>(t)) = row[t];
        }
    };
    // Points that cannot tell the terms apart (all on one line, say) take a lower degree.
    Eigen::MatrixXd a;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr;
    for (;;) {
        a.resize(m, static_cast<int>(powers.size()));
        design(a);
        qr.compute(a);
        qr.setThreshold(1e-10);
        if (qr.rank() == static_cast<int>(powers.size()) || total == 0) break;
        powers = termsOf(--total);
    }
    const int terms = static_cast<int>(powers.size());
    Eigen::VectorXd b(m);
    std::vector<double> row(static_cast<size_t>(terms));
    for (int k = 0; k < m; ++k) b(k) = p.v[k];
    Eigen::VectorXd c = qr.solve(b);
    return fillGrid(grid, shapeOf(columns, rows), [&](double gx, double gy) {
        basis(p.nx(gx), p.ny(gy), row.data());
        double z = 0;
        for (int t = 0; t < terms; ++t) z += c(t) * row[t];
        return z;
    });
}

}  // namespace plat::agx
