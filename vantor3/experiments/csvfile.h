// QVX_CsvFile: one CSV text file being written as a Windows text-mode file would be: every "\n"
// becomes CR LF, numbers are formatted in the "C" locale whatever the process locale is.
//
// The text goes to "name.tmp" first; Commit closes it and renames it over "name", so an existing
// file is replaced only by a complete one. A write that fails (a full disk, a removed folder) is
// remembered: Commit then removes the temp file and returns false, and the old file stays.
// Destroying an uncommitted file removes its temp file.
//
// Threads: one object belongs to the thread that writes it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class QVX_CsvFile {
public:
    QVX_CsvFile() = default;
    ~QVX_CsvFile();
    QVX_CsvFile(const QVX_CsvFile&) = delete;
    QVX_CsvFile& operator=(const QVX_CsvFile&) = delete;

    // Creates "path.tmp" for writing; false when it cannot be created. Paths may use '\' or '/'.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    bool Failed() const { return m_failed; }
    const std::string& GetPath() const { return m_path; }

    // printf-style text in the "C" locale; "\n" is written as CR LF.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Write(const std::string& text);
    void Flush();

    // Closes the file and renames it over the target; false (and no file changed) when any
    // write failed or the rename did not succeed.
    bool Commit();
    // Closes and removes the temp file; the target is left as it was.
    void Abandon();

private:
    static constexpr std::size_t kBufferBytes = 1 << 16;
    void Append(const char* text, std::size_t size);

    std::FILE* m_file = nullptr;
    std::string m_path;  // native target path
    std::string m_temp;
    bool m_failed = false;
};
