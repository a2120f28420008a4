// Plausibility checks for values read from files and from other programs.
//
// Every reader that takes one of these kinds of value asks the one check for its kind, so a
// damaged or hostile value is refused the same way wherever it comes from, before it reaches
// arithmetic that would overflow or a conversion to an integer that is undefined. The bounds are
// wide: every value a writer of this system produces for any frame the cameras and video files
// deliver lies well inside them.
#pragma once

#include <cstdint>
#include <span>

namespace plausible {

// Shape coordinates, sizes and angles; polygon points; calibration bar ends. A frame is at
// most kMaxFrameSide pixels wide, and a shape may reach well beyond its frame, but never by
// this much.
inline constexpr double kMaxCoordinate = 1.0e6;
// Frame sides the cameras and the recorded files allow. No camera of the program delivers a
// frame side below 16 pixels, and no file it writes has one; a scene made for a camera frame
// would be rescaled 40-fold and more to fit such a frame. Above 16384 no camera or codec goes.
inline constexpr int kMinFrameSide = 16;
inline constexpr int kMaxFrameSide = 16384;
// Frame rates the sources run at (frames per second).
inline constexpr int kMinFrameRate = 1;
inline constexpr int kMaxFrameRate = 1000;
// A stored index (zone, dynamic zone, sequence, event, connection number): far above the
// program's own limits (100 zones, events and sequences), far below a count whose "+ 1"
// overflows.
inline constexpr int kMaxIndex = 100000;

// A finite value inside the coordinate bound.
bool Coordinate(double v);
// Both coordinates of a point.
bool Point(double x, double y);
// Every value of a shape: centre, half sizes and angle.
bool Shape(double cx, double cy, double halfWidth, double halfHeight, double angle);
// Every entry finite (a camera matrix, distortion coefficients, a rotation or translation).
bool FiniteMatrix(std::span<const double> values);
bool FiniteMatrix(std::span<const float> values);
// The two ends of a calibration bar: finite points inside the coordinate bound, so that the
// bar's length and its rounding to pixels stay inside int.
bool BarEnds(double x1, double y1, double x2, double y2);
// 0 <= index < count, with count at most kMaxIndex + 1 (a count above it counts as that).
bool Index(long long index, long long count);
// An index as a file stores it, before the count it refers to is known.
bool Index(long long index);
// A frame of width x height pixels the cameras or files could deliver.
bool FrameSize(long long width, long long height);
// The largest factor, per side, between the frame a scene was drawn on and the frame it is fitted
// to. The cameras and files of one configuration differ by a binning (2) or a few camera modes
// and file sizes at most; a scene stored for a frame 40 times smaller than the sources' is no
// scene of theirs (a damaged or hostile frame size), and rescaling it would throw every shape off.
inline constexpr int kMaxSceneRescale = 8;
// A scene of a storedW x storedH frame fits a liveW x liveH frame: both are frame sizes, and
// neither side changes by more than kMaxSceneRescale.
bool SceneFits(long long storedW, long long storedH, long long liveW, long long liveH);
// A frame rate a source could run at.
bool FrameRate(double fps);

// v truncated toward zero as a cast does, limited to the coordinate bound; a value that is not a number
// gives 0. For arithmetic that must stay defined even for a value no check has seen.
std::int32_t ToCoordinateInt(double v);

}  // namespace plausible
