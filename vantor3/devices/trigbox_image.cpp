// The trigger box's configuration image, carried by the program.
//
// The real FPGA configuration of the box is not part of this source tree. In its place the
// program generates an image of the same size and layout: the 128-byte bitstream header
// (design "TriggerBox" with build options, part "7a15tftg256", build date and time, the length
// of the configuration data), then 1,525,616 bytes of configuration data in which the sync
// word 0xAA 0x99 0x55 0x66 stands at offset 176, followed by fixed pseudo-random bytes. The
// update writes it exactly as it would write the real image; the simulated board accepts any
// configuration that starts with the two bytes before a sync word.
#include "vantor3/devices/trigbox.h"

#include <cstring>

namespace {

constexpr std::size_t kImageBytes = 1525744;
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kSyncOffset = 176;

void PutField(std::vector<unsigned char>& out, char key, const char* text)
{
    const std::size_t n = std::strlen(text) + 1; // with the terminating NUL
    out.push_back(static_cast<unsigned char>(key));
    out.push_back(static_cast<unsigned char>(n >> 8));
    out.push_back(static_cast<unsigned char>(n & 0xFF));
    out.insert(out.end(), text, text + n);
}

std::vector<unsigned char> BuildImage()
{
    std::vector<unsigned char> image;
    image.reserve(kImageBytes);
    const unsigned char preamble[13] = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
    image.insert(image.end(), preamble, preamble + 13);
    PutField(image, 'a', "TriggerBox;UserID=0XFFFFFFFF;Version=2018.3;COMPRESS=FALSE;Rev=02");
    PutField(image, 'b', "7a15tftg256");
    PutField(image, 'c', "2019/05/14");
    PutField(image, 'd', "10:21:37");
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(kImageBytes - kHeaderBytes);
    image.push_back('e');
    for (int i = 3; i >= 0; --i)
        image.push_back(static_cast<unsigned char>((dataBytes >> (8 * i)) & 0xFF));
    image.resize(kHeaderBytes, 0); // the fields fill the header exactly; kept for safety

    // Dummy words and the bus-width pattern, then the sync word.
    image.resize(160, 0xFF);
    const unsigned char busWidth[8] = {0x00, 0x00, 0x00, 0xBB, 0x11, 0x22, 0x00, 0x44};
    image.insert(image.end(), busWidth, busWidth + 8);
    image.resize(kSyncOffset, 0xFF);
    const unsigned char sync[4] = {0xAA, 0x99, 0x55, 0x66};
    image.insert(image.end(), sync, sync + 4);

    std::uint32_t state = 0x7A15F00Du;
    while (image.size() < kImageBytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image.push_back(static_cast<unsigned char>(state >> 24));
    }
    return image;
}

} // namespace

const std::vector<unsigned char>& TrigBoxConfigurationImage()
{
    static const std::vector<unsigned char> image = BuildImage();
    return image;
}
