/*
 * Builds matrices whose memory is zero without a fill, through an OpenCV allocator that maps large
 * blocks and takes small ones from calloc. ZeroedImage attaches the allocator to an empty matrix,
 * and OpenCV then calls allocate and, once the last copy is gone, deallocate. The byte size stored
 * with the block ties the two together.
 */
#include "vantor3/processing/zeroedimage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// Blocks from this size on are mapped on their own (whole pages, given back when freed).
constexpr std::size_t kMappedBytes = 256 * 1024;

class ZeroedAllocator : public cv::MatAllocator {
public:
    // Works from the innermost dimension outwards, turning the running size into each step. For
    // 480 x 640 with three bytes per element the steps are 3 and 1920 and the total is 921600
    // bytes, which is mapped.
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, std::size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override
    {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                // With caller-supplied memory a given step wins over the computed one, so padded
                // rows count in the total.
                if (data0 && step[i] != cv::Mat::AUTO_STEP)
                    total = step[i];
                else
                    step[i] = total;
            }
            total *= static_cast<std::size_t>(sizes[i]);
        }
        void* data = data0;
        if (!data) {
            if (total >= kMappedBytes) {
                data = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (data == MAP_FAILED)
                    throw std::bad_alloc();
                // Pages, not huge pages: one drawn row would make two megabytes resident.
                (void)madvise(data, total, MADV_NOHUGEPAGE);
            } else {
                // calloc may return null for zero bytes, which would look like a failure here, so
                // one byte is asked for.
                data = std::calloc(total ? total : 1, 1);
                if (!data)
                    throw std::bad_alloc();
            }
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = static_cast<uchar*>(data);
        // deallocate picks munmap or free by this size and unmaps this many bytes, so it must stay
        // the size that was allocated.
        u->size = total;
        if (data0)
            u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override
    {
        if (!u)
            return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED) && u->origdata) {
            if (u->size >= kMappedBytes)
                munmap(u->origdata, u->size);
            else
                std::free(u->origdata);
        }
        u->origdata = nullptr;
        delete u;
    }
};

const ZeroedAllocator& TheZeroedAllocator()
{
    // Never destroyed: images may outlive the other statics at the program's end.
    static const ZeroedAllocator* allocator = new ZeroedAllocator;
    return *allocator;
}

}  // namespace

cv::Mat ZeroedImage(int rows, int cols, int type)
{
    cv::Mat image;
    // Must be set before create, which asks the matrix's allocator for the memory.
    image.allocator = const_cast<ZeroedAllocator*>(&TheZeroedAllocator());
    image.create(rows, cols, type);
    return image;
}
