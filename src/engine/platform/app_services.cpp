/*
 * Holds process-wide state for small app services. The frame-rate target, quit flag and headless
 * flag are atomics, so they are read and written without a lock, while the last link and the
 * low-memory listeners share one mutex. OpenURL filters and records a link before handing it to
 * SDL, and NotifyLowMemory calls listeners from a copy with the mutex released.
 */
#include "engine/platform/app_services.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "build_info.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

std::atomic<int> gTargetFrameRate{60};
std::atomic<bool> gQuitRequested{false};
std::atomic<bool> gHeadless{false};

std::mutex gMutex;  // guards the link and the listeners
std::string gLastOpenedURL;
std::map<int, std::function<void()>> gLowMemoryListeners;
// Only counts up, so a removed listener's id doesn't come to mean a newer one.
int gNextListenerId = 1;

bool IsWebLink(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

}  // namespace

int PlatformCode() {
#if defined(__ANDROID__)
    return 11;
#else
    return 13;
#endif
}

std::string AppVersion() {
    return DEADLANES_VERSION;
}

std::string OperatingSystemDescription() {
    struct utsname u;
    // Falls back to SDL's platform name when the system call fails.
    if (::uname(&u) != 0) return SDL_GetPlatform();
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

void SetTargetFrameRate(int fps) {
    gTargetFrameRate = fps;
}
int TargetFrameRate() {
    return gTargetFrameRate;
}

void RequestQuit() {
    // Stays set until ClearQuitRequest, so a loop that polls late still sees it.
    gQuitRequested = true;
}
bool QuitRequested() {
    return gQuitRequested;
}
void ClearQuitRequest() {
    gQuitRequested = false;
}

void OpenURL(const std::string& url) {
    if (!IsWebLink(url)) {
        Log::Warning("Refused to open '" + url + "': only http and https links are opened");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Recorded ahead of the headless check, so headless runs can see it too; a refused link
        // leaves the previous one in place.
        gLastOpenedURL = url;
    }
    if (gHeadless) {
        Log::Info("Open link (headless, not opened): " + url);
        return;
    }
    Log::Info("Open link: " + url);
    if (SDL_OpenURL(url.c_str()) != 0)
        Log::Warning("Could not open " + url + ": " + SDL_GetError());
}

const std::string& LastOpenedURL() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLastOpenedURL;
}

void SetHeadlessServices(bool headless) {
    gHeadless = headless;
}

std::string UrlEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned matters: bytes above 127 would otherwise be negative and index outside the hex
    // table. A space becomes %20, and a two-byte UTF-8 letter becomes two escapes, such as %C3%A9.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int AddLowMemoryListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(gMutex);
    int id = gNextListenerId++;
    gLowMemoryListeners.emplace(id, std::move(listener));
    return id;
}

void RemoveLowMemoryListener(int id) {
    std::lock_guard<std::mutex> lock(gMutex);
    // An unknown or already removed id is simply ignored.
    gLowMemoryListeners.erase(id);
}

void NotifyLowMemory() {
    Log::Warning("The system reports low memory");
    std::vector<std::pair<int, std::function<void()>>> listeners;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // The copy runs in id order, which is the order of registration. A listener added during
        // the round waits for the next notice.
        listeners.assign(gLowMemoryListeners.begin(), gLowMemoryListeners.end());
    }
    // A listener may remove itself or another one while being called: a removed one is skipped.
    for (auto& [id, listener] : listeners) {
        bool stillThere;
        {
            std::lock_guard<std::mutex> lock(gMutex);
            stillThere = gLowMemoryListeners.count(id) != 0;
        }
        // Called without the lock, since a listener that adds or removes one takes the same
        // non-recursive mutex and would deadlock. The second test skips an empty function, which
        // would throw when called.
        if (stillThere && listener) listener();
    }
}

}  // namespace engine
