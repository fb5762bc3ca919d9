#pragma once
// A throw-away PostgreSQL server from Debian's packages in a temporary folder, reached through a
// Unix socket in that folder (no TCP port). PostgreSQL refuses to run as root: a test run as root
// starts it as the packages' own unprivileged "postgres" user. When it cannot start, why() says
// so and the tests using it skip with that message.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace deadlanes::testing {

class ThrowawayPostgres {
  public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    ThrowawayPostgres() {
        namespace fs = std::filesystem;
        if (!fs::exists(std::string(kBin) + "/initdb")) {
            why_ = std::string("PostgreSQL 15 is not installed (no ") + kBin +
                   "/initdb; scripts/setup.sh installs the package postgresql)";
            return;
        }
        RemoveOrphans();
        std::string tmpl = (fs::temp_directory_path() / "deadlanes-pg-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            why_ = "cannot make a temporary folder";
            return;
        }
        dir_ = tmpl;
        // Which test process owns the server, so that a later run can stop it if that process
        // was killed before it could.
        std::ofstream(dir_ + "/owner") << ::getpid() << "\n";
        if (::geteuid() == 0) {
            passwd* pw = ::getpwnam("postgres");
            if (!pw) {
                why_ =
                    "tests run as root and there is no unprivileged \"postgres\" user to run "
                    "PostgreSQL as";
                return;
            }
            if (::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                why_ = "cannot hand the temporary folder to the \"postgres\" user";
                return;
            }
            as_ = "runuser -u postgres -- ";
        }
        ::chmod(dir_.c_str(), 0700);
        std::string bin = kBin;
        if (!Run(bin + "/initdb -D " + dir_ + "/data -A trust -U deadlanes --no-sync -E UTF8 " +
                 "--locale=C > " + dir_ + "/initdb.log 2>&1")) {
            why_ = "initdb failed: " + Tail(dir_ + "/initdb.log");
            return;
        }
        if (!Run(bin + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 30 -o \"-k " +
                 dir_ + " -c listen_addresses='' -F\" start > /dev/null 2>&1")) {
            why_ = "the PostgreSQL server did not start: " + Tail(dir_ + "/server.log");
            return;
        }
        started_ = true;
    }
    ~ThrowawayPostgres() {
        if (started_)
            Run(std::string(kBin) + "/pg_ctl -D " + dir_ +
                "/data -m immediate -w stop > /dev/null 2>&1");
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    bool ok() const { return started_; }
    // Stops the server at once (as a crash would) and starts it again on the same data.
    bool Restart() {
        std::string bin = kBin;
        Run(bin + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop > /dev/null 2>&1");
        started_ = Run(bin + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 30 " +
                       "-o \"-k " + dir_ + " -c listen_addresses='' -F\" start > /dev/null 2>&1");
        return started_;
    }
    // The postmaster's process id (0 when unknown), to stop and continue it.
    pid_t pid() const {
        std::ifstream in(dir_ + "/data/postmaster.pid");
        long p = 0;
        in >> p;
        return static_cast<pid_t>(p);
    }
    const std::string& why() const { return why_; }
    std::string conninfo() const { return "host=" + dir_ + " user=deadlanes dbname=postgres"; }

  private:
    // Stops the servers of earlier test processes that died without stopping them.
    void RemoveOrphans() const {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind("deadlanes-pg-", 0) != 0) continue;
            std::ifstream in(e.path() / "owner");
            long pid = 0;
            if (!(in >> pid) || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
                errno != ESRCH)
                continue;
            std::string as = ::geteuid() == 0 ? "runuser -u postgres -- " : "";
            std::system((as + kBin + "/pg_ctl -D " + e.path().string() +
                         "/data -m immediate -w stop > /dev/null 2>&1")
                            .c_str());
            fs::remove_all(e.path(), ec);
        }
    }
    bool Run(const std::string& command) const { return std::system((as_ + command).c_str()) == 0; }
    static std::string Tail(const std::string& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        std::string t = s.str();
        return t.size() > 400 ? t.substr(t.size() - 400) : t;
    }
    std::string dir_, as_, why_;
    bool started_ = false;
};

}  // namespace deadlanes::testing
