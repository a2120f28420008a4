/*
 * Builds shader paths from the running executable's folder, without checking that the files exist.
 */
#include "platform/display/shaderfile.h"

#include <filesystem>
#include <system_error>

namespace display {

std::string ProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link the current directory stands in for it.
    if (ec)
        return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

std::string ShaderPath(const std::string& name)
{
    return (std::filesystem::path(ProgramFolder()) / "shaders" / name).string();
}

} // namespace display
