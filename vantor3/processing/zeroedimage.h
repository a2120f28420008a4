// Images that start zero without being written: their memory comes from the system as zero
// pages, so an image that is never drawn into (the track images of a view that does not track,
// the rows of an overlay nothing was drawn on) never becomes resident. Reading an untouched page
// costs no memory either. Large images are mapped for themselves; small ones come zeroed from
// the heap. The matrix owns its memory as any cv::Mat does (copies share it, the last one frees).
#pragma once

#include <opencv2/core.hpp>

// A zero image of rows x cols elements of `type`; throws std::bad_alloc when no memory is left.
cv::Mat ZeroedImage(int rows, int cols, int type);
