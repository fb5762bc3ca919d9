/*
 * Reads and writes whole files through POSIX calls and offers small helpers for paths, folders and
 * time stamps. Failures come back as return values, with a message where the caller passes a
 * string for it. Atomic writes go through hidden temporary files, and RemoveLeftoverTemporaryFiles
 * clears those an interrupted run left behind.
 */
#include "engine/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            // The message is taken before close, which may change errno.
            if (error) *error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        // Zero means end of file, so an empty file gives "" and not nullopt.
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

static bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // A write may take only part: if 60 of 100 bytes go out, the next round sends the other
        // 40.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The order matters: the text is flushed to disk before the rename, so the target's name leads to
// either the old content or the complete new one. The temporary file sits in the target's folder
// because rename cannot cross file systems.
bool WriteTextFileAtomic(const std::string& path, const std::string& text, std::string* error) {
    fs::path target(path);
    fs::path folder = target.parent_path();
    // A bare name such as "prefs.json" has no parent path.
    if (folder.empty()) folder = ".";
    // Appended piece by piece: GCC 12 misreads "." + string as an overlapping copy (-Wrestrict).
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".tmpXXXXXX";
    std::string tmpl = (folder / hidden).string();
    // mkstemp replaces the six X in place, so tmpl then holds the real name.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error)
            *error = std::string("cannot create a temporary file in ") + folder.string() + ": " +
                     std::strerror(errno);
        return false;
    }
    // For failures while fd is open; later ones clean up themselves, so that fd is not closed
    // twice.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(tmpl.c_str());
        return false;
    };
    if (!WriteAll(fd, text.data(), text.size())) return fail("write failed");
    // mkstemp makes the file readable by its owner only.
    if (::fchmod(fd, 0644) != 0) return fail("chmod failed");
    if (::fsync(fd) != 0) return fail("flush failed");
    if (::close(fd) != 0) {
        if (error) *error = std::string("close failed: ") + std::strerror(errno);
        ::unlink(tmpl.c_str());
        return false;
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        if (error) *error = std::string("rename failed: ") + std::strerror(errno);
        ::unlink(tmpl.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself durable. A failure here is ignored, as the new
    // file is already in place.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // A file that was already gone counts as deleted.
    return errno == ENOENT;
}

bool MakeDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

int RemoveLeftoverTemporaryFiles(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // In ".a.json.tmpAb12Cd" tmp is 7, and 7 + 10 is the full length of 17. More than 11
        // characters means the target's name has at least one.
        size_t tmp = name.rfind(".tmp");
        // Our own pattern only: a leading dot, the target's name, ".tmp" and six characters.
        if (name.size() > 11 && name[0] == '.' && tmp != std::string::npos &&
            tmp + 10 == name.size() && it->is_regular_file(ec)) {
            if (::unlink(it->path().c_str()) == 0) ++removed;
        }
    }
    return removed;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // No folder leaves the name relative, instead of turning it into "/name".
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // The stamp has 15 characters for a four-digit year, and its text order is time order while
    // the local clock is not set back.
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace engine
