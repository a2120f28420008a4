/*
 * Measures how far chessboard corners lie from smooth arcs. GridStraightness passes each row and
 * column to CircleResidual as a start, stride and end in one flat array; that fits a circle
 * through FitCircleTaubin and averages the squared distances. Lines that a circle cannot describe
 * go to StraightLineResidual instead. The fit reports no failure, so the finite checks in
 * CircleResidual are what keep non-numbers out of the board measure.
 */
#include "vantor3/devices/circlefit.h"

#include <cmath>
#include <cstdio>
#include <vector>

// Works on moments of the points taken about their mean, finds a root of a cubic built from them,
// and gets the centre from that root by solving a 2 by 2 linear system. The outputs may be
// infinite or not a number for collinear points, so a caller has to test them.
void FitCircleTaubin(unsigned count, const double* x, const double* y, double& centreX,
                     double& centreY, double& radius)
{
    centreX = centreY = radius = 0.0;
    if (count == 0)
        return;
    const double n = static_cast<double>(count);
    double meanX = 0.0, meanY = 0.0;
    for (unsigned i = 0; i < count; ++i) {
        meanX += x[i];
        meanY += y[i];
    }
    meanX /= n;
    meanY /= n;

    double mxx = 0, myy = 0, mxy = 0, mxz = 0, myz = 0, mzz = 0;
    for (unsigned i = 0; i < count; ++i) {
        const double xi = x[i] - meanX;
        const double yi = y[i] - meanY;
        const double zi = xi * xi + yi * yi;
        mxy += xi * yi;
        mxx += xi * xi;
        myy += yi * yi;
        mxz += xi * zi;
        myz += yi * zi;
        mzz += zi * zi;
    }
    mxx /= n;
    myy /= n;
    mxy /= n;
    mxz /= n;
    myz /= n;
    mzz /= n;

    const double mz = mxx + myy;
    const double covXY = mxx * myy - mxy * mxy;
    const double varZ = mzz - mz * mz;
    const double a3 = 4.0 * mz;
    const double a2 = -3.0 * mz * mz - mzz;
    const double a1 = varZ * mz + 4.0 * covXY * mz - mxz * mxz - myz * myz;
    const double a0 = mxz * (mxz * myy - myz * mxy) + myz * (myz * mxx - mxz * mxy) - varZ * covXY;
    // Twice a2 and three times a3 are the coefficients of the cubic's derivative, used for the
    // slope in each Newton step.
    const double a22 = a2 + a2;
    const double a33 = a3 + a3 + a3;

    // Newton's method from x = 0 towards the smallest non-negative root.
    double root = 0.0;
    // The huge start value lets the first step pass the divergence test.
    double yOld = 1e20;
    for (int iter = 1; iter <= 20; ++iter) {
        const double value = a0 + root * (a1 + root * (a2 + root * a3));
        // A polynomial value that grows between steps means the iteration is moving away from the
        // root.
        if (std::fabs(value) > std::fabs(yOld)) {
            std::printf("Newton-Taubin goes wrong direction: |ynew| > |yold|\n");
            root = 0.0;
            break;
        }
        const double slope = a1 + root * (a22 + root * a33);
        double next = root - value / slope;
        if (std::fabs((next - root) / next) < 1e-12) {
            root = next;
            break;
        }
        if (iter >= 20) {
            std::printf("Newton-Taubin will not converge\n");
            next = 0.0;
        } else if (next < 0.0) {
            std::printf("Newton-Taubin negative root:  x=%f\n", next);
            next = 0.0;
        }
        root = next;
        yOld = value;
    }

    // Collinear points have covXY 0, and with root 0 this determinant is 0 too, so the divisions
    // below give no finite centre.
    const double det = root * root - root * mz + covXY;
    const double xc = (mxz * (myy - root) - myz * mxy) / det / 2.0;
    const double yc = (myz * (mxx - root) - mxz * mxy) / det / 2.0;
    centreX = xc + meanX;
    centreY = yc + meanY;
    // As the points were centred, this is their root-mean-square distance from the fitted centre.
    // For (1,0), (-1,0), (0,1) and (0,-1), mz is 1 and the centre is 0, so the radius is 1.
    radius = std::sqrt(xc * xc + yc * yc + mz);
}

namespace {

// Root-mean-square distance of the points from their total-least-squares straight line.
double StraightLineResidual(const std::vector<double>& xs, const std::vector<double>& ys)
{
    const double n = static_cast<double>(xs.size());
    if (xs.size() < 2)
        return 0.0;
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double dx = xs[i] - mx, dy = ys[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // The smallest eigenvalue of the scatter matrix is the sum of squared distances.
    const double tr = sxx + syy;
    const double diff = sxx - syy;
    // The corners (2,1), (2,-1), (-2,1) and (-2,-1) give sxx 16, syy 4 and sxy 0, so smallest is 4
    // and the result is sqrt(4 / 4) = 1. Rounding can push a perfect line slightly below 0, hence
    // the clamp before the square root.
    double smallest = 0.5 * (tr - std::sqrt(diff * diff + 4.0 * sxy * sxy));
    if (smallest < 0.0)
        smallest = 0.0;
    return std::sqrt(smallest / n);
}

} // namespace

double CircleResidual(const CalibPoint2f* points, int first, int stride, int end)
{
    std::vector<double> xs, ys;
    // A stride of 0 or less would never reach end.
    if (stride <= 0)
        return 0.0;
    for (int i = first; i < end; i += stride) {
        xs.push_back(points[i].x);
        ys.push_back(points[i].y);
    }
    if (xs.empty())
        return 0.0;
    if (xs.size() < 3)
        return StraightLineResidual(xs, ys);
    double cx = 0, cy = 0, r = 0;
    FitCircleTaubin(static_cast<unsigned>(xs.size()), xs.data(), ys.data(), cx, cy, r);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return StraightLineResidual(xs, ys);
    double sum = 0.0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double d = std::sqrt((xs[i] - cx) * (xs[i] - cx) + (ys[i] - cy) * (ys[i] - cy)) - r;
        sum += d * d;
    }
    const double result = std::sqrt(sum / static_cast<double>(xs.size()));
    return std::isfinite(result) ? result : StraightLineResidual(xs, ys);
}

double GridStraightness(int columns, int rows, const CalibPoint2f* points)
{
    if (columns <= 0 || rows <= 0)
        return 0.0;
    double sum = 0.0;
    for (int r = 0; r < rows; ++r) {
        // With 4 columns and 3 rows, row 1 covers indexes 4 to 7 and column 1 covers 1, 5 and 9.
        // The array must hold columns * rows points.
        const double d = CircleResidual(points, r * columns, 1, r * columns + columns);
        sum += d * d;
    }
    for (int c = 0; c < columns; ++c) {
        const double d = CircleResidual(points, c, columns, columns * rows);
        sum += d * d;
    }
    // Every line has the same weight, whatever its number of corners.
    return std::sqrt(sum / static_cast<double>(columns + rows));
}
