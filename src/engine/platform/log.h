#pragma once
// The game's log: lines go to standard error and to an optional sink (tests, log file).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
  public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void Write(LogLevel level, std::string_view message);
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }
    // Replaces the extra sink; returns the previous one.
    static Sink SetSink(Sink sink);
    // Lines below this level are not printed to standard error (they still reach the sink).
    static void SetConsoleLevel(LogLevel level);
    static LogLevel ConsoleLevel();
};

// Collects log lines while alive (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& Text() const { return text_; }
    bool Contains(std::string_view s) const { return text_.find(s) != std::string::npos; }

  private:
    std::string text_;
    Log::Sink previous_;
};

}  // namespace engine
