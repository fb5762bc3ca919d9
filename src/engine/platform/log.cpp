/*
 * Prints lines that reach the console level to standard error and passes every line, whatever its
 * level, to the one installed sink. LogCapture takes over that sink slot while it lives.
 */
#include "engine/platform/log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex gMutex;
Log::Sink gSink;
LogLevel gConsoleLevel = LogLevel::Info;
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    std::string line(message);
    // Copied under the lock but called after its release, so a sink may itself log or call SetSink
    // without locking gMutex twice.
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        sink = gSink;
        if (level >= gConsoleLevel)
            std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.c_str());
    }
    if (sink) sink(level, line);
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    Sink old = std::move(gSink);
    gSink = std::move(sink);
    return old;
}

void Log::SetConsoleLevel(LogLevel level) {
    gConsoleLevel = level;
}
LogLevel Log::ConsoleLevel() {
    return gConsoleLevel;
}

LogCapture::LogCapture() {
    // The sink holds this, so nested captures must end in reverse order of creation.
    previous_ = Log::SetSink([this](LogLevel, const std::string& line) {
        text_ += line;
        text_ += '\n';
    });
}
LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
}

}  // namespace engine
