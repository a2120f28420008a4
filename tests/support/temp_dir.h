// A folder of its own for one test: created fresh under the system's temp folder and removed,
// with everything in it, when the object goes out of scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace norv::test {

class TempDir {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "norv-test-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("cannot create a temp folder");
        path_ = templ;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Points the per-user folders (configuration, runtime, documents) at a temp folder for the life
// of the object, so a test never touches the real user's registry file or sockets.
class ScopedUserFolders {
public:
    ScopedUserFolders()
    {
        save("XDG_CONFIG_HOME", config_);
        save("XDG_RUNTIME_DIR", runtime_);
        save("HOME", home_);
        std::filesystem::create_directories(dir_ / "config");
        std::filesystem::create_directories(dir_ / "runtime");
        std::filesystem::create_directories(dir_ / "home");
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
    }
    ~ScopedUserFolders()
    {
        restore("XDG_CONFIG_HOME", config_);
        restore("XDG_RUNTIME_DIR", runtime_);
        restore("HOME", home_);
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    struct Saved { bool set = false; std::string value; };
    static void save(const char* name, Saved& s)
    {
        if (const char* v = std::getenv(name)) { s.set = true; s.value = v; }
    }
    static void restore(const char* name, const Saved& s)
    {
        if (s.set) setenv(name, s.value.c_str(), 1); else unsetenv(name);
    }
    TempDir dir_;
    Saved config_, runtime_, home_;
};

} // namespace norv::test
