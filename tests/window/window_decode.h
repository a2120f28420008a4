// A recorded video file as ffmpeg decodes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace norv::window {

// The frames ffmpeg decodes from a video file, every one without an error (-1 when the decoder
// reports one).
inline int DecodedFrames(const std::string& path)
{
    const std::string decode = "ffmpeg -v error -xerror -i \"" + path + "\" -f null - 2>&1";
    std::string errors;
    int status = -1;
    if (FILE* pipe = popen(decode.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            errors += line;
        status = pclose(pipe);
    }
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "") << path;
    if (status != 0 || !errors.empty())
        return -1;
    int frames = 0;
    const std::string count = "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                              "-of csv=p=0 \"" + path + "\"";
    if (FILE* pipe = popen(count.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, pipe))
            frames = std::atoi(line);
        pclose(pipe);
    }
    return frames;
}

}  // namespace norv::window
