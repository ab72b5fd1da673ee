#include "FileOps.h"

namespace kvx {

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

FileError ErrorFrom(const std::string& step, const std::error_code& error) { return FileError{step, SystemReason(error)}; }

FileError ErrorFrom(const std::string& step, std::errc error) { return ErrorFrom(step, std::make_error_code(error)); }

bool IsMissing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

bool IsExisting(const std::error_code& error) { return error == std::errc::file_exists; }

FileStatus ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
    bytes.clear();
    const std::string step = "Cannot read " + PathText(file);
    FileHandle handle = -1;
    if (const std::error_code opened = OpenFile(file, OpenFor::Reading, handle)) return ErrorFrom(step, opened);
    const std::error_code read = ReadToEnd(handle, bytes);
    CloseFile(handle);
    if (read) return ErrorFrom(step, read);
    return std::nullopt;
}

FileStatus WriteAll(const FileOps& ops, FileHandle file, const std::string& bytes, const std::string& step) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t wrote = 0;
        const std::error_code error = ops.Write(file, bytes.data() + done, bytes.size() - done, wrote);
        if (error == std::errc::interrupted) continue;
        if (error) return ErrorFrom(step, error);
        if (wrote == 0) return ErrorFrom(step, std::errc::io_error);
        done += wrote;
    }
    return std::nullopt;
}

}  // namespace kvx
