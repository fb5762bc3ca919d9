#pragma once
// Small services of the running app: version, platform, frame-rate target, quitting,
// opening links and the low-memory notice.
#include <functional>
#include <string>

namespace engine {

// Platform bits and codes. PlatformCode(): 13 on desktop Linux, 11 on Android.
int PlatformCode();
std::string AppVersion();
// A short description of the operating system ("Linux 6.1.0 x86_64").
std::string OperatingSystemDescription();

void SetTargetFrameRate(int fps);
int TargetFrameRate();

void RequestQuit();
bool QuitRequested();
void ClearQuitRequest();

// Opens the link in the system browser (SDL_OpenURL); in headless runs the link is only logged.
// Links that are not http(s) are refused and logged.
void OpenURL(const std::string& url);
// The last link passed to OpenURL (tests).
const std::string& LastOpenedURL();
void SetHeadlessServices(bool headless);

// Percent-encodes every byte except unreserved characters (A-Z a-z 0-9 - _ . ~).
std::string UrlEscape(const std::string& text);

// Low-memory notice: listeners are called on the main thread when the system reports it.
int AddLowMemoryListener(std::function<void()> listener);
void RemoveLowMemoryListener(int id);
void NotifyLowMemory();

}  // namespace engine
