// Accuracy of a detected chessboard: every row and column of inner corners is fitted with a
// circle (a lens's radial distortion bends a straight line of corners into a smooth arc, which a
// circle absorbs), and the root-mean-square distance of the corners from their circles measures
// how well the corners were located, in pixels. The calibration accepts a board below 0.5.
//
// Plain functions without state; any thread.
#pragma once

#include <cstddef>

// One corner as the chessboard detector delivers it (single precision, pixels).
struct CalibPoint2f {
    float x = 0.0f;
    float y = 0.0f;
};

// Taubin's algebraic circle fit solved by Newton's method on its characteristic polynomial.
// Failures of the root iteration are written to standard output as diagnostics and fall back to
// the root 0; there is no result code. count 0 leaves the outputs at 0.
void FitCircleTaubin(unsigned count, const double* x, const double* y, double& centreX,
                     double& centreY, double& radius);

// Fits a circle to points first, first + stride, ... below end and returns the root-mean-square
// of (distance from the centre - radius). A line of fewer than 3 points, or one whose fit is
// degenerate (exactly collinear points), is measured against its least-squares straight line
// instead, so a perfectly straight line gives 0 rather than a non-number.
double CircleResidual(const CalibPoint2f* points, int first, int stride, int end);

// The board measure: sqrt(sum of the squared residuals of every row and every column /
// (columns + rows)); columns = corners per row, rows = corners per column, points row by row.
double GridStraightness(int columns, int rows, const CalibPoint2f* points);
