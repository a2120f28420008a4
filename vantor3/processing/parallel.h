// The parallel row-band primitives of the processors.
//
// Each function splits the rows of a rectangular region into as many bands as there are worker
// threads (the first height % bands bands take one row more; never more bands than rows) and
// runs one band per OpenMP iteration with the image primitive of platform/ipp; the caller
// waits for all bands. Arguments: pointers already offset to the region's origin, their row
// steps in bytes, the width and the height of the region, then the values of the primitive.
// The result is the primitive's status (the first failing band's, or the argument check's);
// nothing is written when the arguments are wrong.
//
// Threads: any thread may call these, several at once on different images (each calling
// thread gets its own OpenMP team). A call blocks until every band is done. Each band writes
// only its own rows, so the result equals one call of the serial primitive over the region.
//
// Workers: at most six. The count is a process-wide setting that the application core sets
// once at start-up from the processor's core count (default min(cores, 6)). The main frame puts
// OMP_WAIT_POLICY=PASSIVE into the environment before the first parallel region, so that idle
// workers sleep instead of spinning between frames.
#pragma once

#include "platform/ipp/ipptypes.h"

constexpr int kMaxParallelWorkers = 6;

// Whether the OpenMP loops of the processors run with a team of worker threads. In a
// ThreadSanitizer build every loop runs on its calling thread (`if (kParallelTeams)` on each
// `omp parallel`): the OpenMP runtime is not built with the tool, so the barrier that ends a
// parallel loop is invisible to it, and every row a worker wrote and the caller then read would
// be reported as a race. The bands and the code that runs them stay the same; only the team is one
// thread, so the tool checks how the callers share the images between the program's own threads.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kParallelTeams = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kParallelTeams = false;
#else
inline constexpr bool kParallelTeams = true;
#endif
#else
inline constexpr bool kParallelTeams = true;
#endif

// The worker count used by the Parallel* functions: min(cores, 6) until set.
int GetParallelWorkerCount();
// Sets the worker count, clamped to 1 .. 6. Takes effect from the next call on.
void SetParallelWorkerCount(int workers);

// Every pixel of an 8-bit region = value.
IppStatus ParallelSetPlane(Ipp8u* plane, int step, int width, int height, Ipp8u value);
// The three colour bytes of every four-byte pixel = value[0..2]; the fourth byte is kept.
IppStatus ParallelSetColor3(Ipp8u* image, int step, int width, int height, const Ipp8u value[3]);
// All four bytes of every four-byte pixel = value[0..3].
IppStatus ParallelSetColor4(Ipp8u* image, int step, int width, int height, const Ipp8u value[4]);
// plane = w[0] · blue + w[1] · green + w[2] · red of a four-byte-per-pixel image, rounded (halves
// to even) and saturated to 8 bits.
IppStatus ParallelColorToGray(const Ipp8u* color, int colorStep, Ipp8u* plane, int planeStep, int width, int height,
                              const Ipp32f weights[3]);
// dst = value where src compares true with the threshold (comparison 0: less than, 4: greater
// than, or another IppCmpOp), otherwise src.
IppStatus ParallelThreshold(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height,
                            Ipp8u threshold, Ipp8u value, int comparison);
IppStatus ParallelThresholdInPlace(Ipp8u* plane, int step, int width, int height, Ipp8u threshold, Ipp8u value,
                                   int comparison);
// srcDst &= src, 8-bit.
IppStatus ParallelAndPlane(const Ipp8u* src, int srcStep, Ipp8u* srcDst, int srcDstStep, int width, int height);
// srcDst &= src over four-byte pixels.
IppStatus ParallelAndColor4(const Ipp8u* src, int srcStep, Ipp8u* srcDst, int srcDstStep, int width, int height);
IppStatus ParallelCopyPlane(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, int width, int height);
// dst = src1 | src2 and dst = src1 ^ src2, per byte.
IppStatus ParallelOrPlanes(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                           int dstStep, int width, int height);
IppStatus ParallelXorPlanes(const Ipp8u* src1, int src1Step, const Ipp8u* src2, int src2Step, Ipp8u* dst,
                            int dstStep, int width, int height);
// *sum = sum of all pixel values of the region (0 on an error).
IppStatus ParallelSumPlane(const Ipp8u* plane, int step, int width, int height, double* sum);
// Four-byte blue-green-red pixels to four-byte hue, saturation, value (hue 0-255 for 0-360
// degrees); the fourth destination byte is kept. The same conversion as ippiBGRToHSV_8u_*.
IppStatus ParallelColorToHsv(const Ipp8u* color, int colorStep, Ipp8u* hsv, int hsvStep, int width, int height);
