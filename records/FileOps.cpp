/*
 * Turns error codes and file types into words for messages, and adds a write loop over
 * FileOps::Write. RefuseNonFile decides whether a path is acceptable and takes its wording from
 * WhatIsAt, which names a single type through KindWord. The filesystem queries take an error_code,
 * so a failed query gives a value to test instead of throwing. No state is kept between calls.
 */
#include "FileOps.h"

namespace kvx {

std::string PathText(const std::filesystem::path& path) {
    // Paths reach the program with either separator on Windows (Qt hands out
    // '/'); the user reads them with the system's own.
    const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
    // u8string holds char8_t, which does not convert to std::string, so the bytes are copied one
    // by one, unchanged.
    return std::string(text.begin(), text.end());
}

FileError ErrorFrom(const std::string& step, const std::error_code& error) { return FileError{step, SystemReason(error)}; }

FileError ErrorFrom(const std::string& step, std::errc error) { return ErrorFrom(step, std::make_error_code(error)); }

// Comparing with std::errc goes through the error's portable condition, so a raw ENOENT from the
// system category matches too.
bool IsMissing(const std::error_code& error) { return error == std::errc::no_such_file_or_directory; }

bool IsExisting(const std::error_code& error) { return error == std::errc::file_exists; }

namespace {

std::string KindWord(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
        case file_type::regular: return "a file";
        case file_type::directory: return "a folder";
        case file_type::symlink: return "a symbolic link";
        case file_type::fifo: return "a FIFO (a named pipe)";
        case file_type::socket: return "a socket";
        case file_type::block:
        case file_type::character: return "a device";
        case file_type::not_found: return "nothing";
        default: return "neither a file nor a folder";
    }
}

}  // namespace

std::string WhatIsAt(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status own = fs::symlink_status(path, error);
    if (own.type() != fs::file_type::symlink) return KindWord(own.type());
    const fs::file_status target = fs::status(path, error);
    if (target.type() == fs::file_type::not_found)
        return "a link to " + PathText(fs::read_symlink(path, error)) + ", which does not exist";
    return "a link to " + KindWord(target.type());
}

FileStatus RefuseNonFile(const std::string& step, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status own = fs::symlink_status(file, error);
    // A path that cannot be examined passes as well; the caller's own open then reports the
    // reason.
    if (own.type() == fs::file_type::not_found || error) return std::nullopt;
    const fs::file_status target = fs::status(file, error);
    if (target.type() == fs::file_type::regular) return std::nullopt;
    // A dangling link already ends in "which does not exist", so the suffix is left out there.
    const bool leadsNowhere = target.type() == fs::file_type::not_found;
    return FileError{step, "it is " + WhatIsAt(file) + (leadsNowhere ? "" : ", not a file")};
}

FileStatus WriteAll(const FileOps& ops, FileHandle file, const std::string& bytes, const std::string& step) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t wrote = 0;
        const std::error_code error = ops.Write(file, bytes.data() + done, bytes.size() - done, wrote);
        // An interrupted call is repeated from the same offset, since done has not moved.
        if (error == std::errc::interrupted) continue;
        if (error) return ErrorFrom(step, error);
        // Success with no bytes written would otherwise loop forever. On any failure the bytes
        // already written stay in the file.
        if (wrote == 0) return ErrorFrom(step, std::errc::io_error);
        done += wrote;
    }
    return std::nullopt;
}

}  // namespace kvx
