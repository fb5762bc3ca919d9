#pragma once
// The network subsystem (order 600): HTTP transfers on libcurl's multi interface, advanced once
// per frame without ever waiting. Name resolution runs on libcurl's resolver thread, no signals
// are used, and connect and total time-outs come from the settings "netConnectTimeoutSeconds"
// and "netTimeoutSeconds". Removing the system (quitting) drops every transfer in flight at once.
//
// It also steps small sequences once per frame (Run): work that must go on after the component
// that started it is gone, such as an upload at the end of a scene.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/net/http_request.h"

namespace engine {
struct EngineOptions;
}

namespace engine::net {

// A transfer's outcome as a recording keeps it: the transfer's number in the order the run sent
// them (1 for the first), and what the caller reads when it ends.
struct HttpOutcome {
    uint64_t serial = 0;
    HttpResult result = HttpResult::ConnectionError;
    long status = 0;
    std::string body, contentType, effectiveUrl, error;
    bool operator==(const HttpOutcome&) const = default;
};

class NetSystem : public System {
  public:
    // Recording: sees every transfer's outcome as it ends (in the step that ends it).
    static void SetOutcomeTap(std::function<void(const HttpOutcome&)> tap);
    // Playing a recording back: while set, nothing goes to the network; every step asks this for
    // each transfer sent and not yet ended (by its number), and one it fills in (returning true)
    // ends in that step. nullptr goes back to the network.
    static void SetOutcomeSource(std::function<bool(uint64_t serial, HttpOutcome& outcome)> source);

    NetSystem();
    ~NetSystem() override;
    NetSystem(const NetSystem&) = delete;
    NetSystem& operator=(const NetSystem&) = delete;
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);
    // The network system of the current world, or nullptr.
    static NetSystem* Current();

    // Starts the transfer now (nothing blocks); the outcome is filled in by a later Step.
    // A request that cannot even be set up ends at once as a ConnectionError.
    void Send(std::shared_ptr<HttpRequest> request);
    // Steps the sequence once per frame, from the next Step on, until it returns false.
    void Run(std::function<bool()> step);

    // Advances every transfer without waiting, ends the finished ones, then steps the sequences.
    void Step();
    void PollInput(World& world) override { Step(); }

    // Drops every transfer in flight; they end as ConnectionError ("aborted").
    void AbortAll();
    std::size_t inFlight() const;
    // The outcome as a recording keeps it.
    static HttpOutcome OutcomeOf(uint64_t serial, const HttpRequest& request);
    std::size_t runningSequences() const { return sequences_.size(); }

    // Time-outs of transfers started from now on; 0 means none.
    void SetTimeouts(float connectSeconds, float totalSeconds);
    // The most a reply body may hold; a larger one ends the transfer as a ConnectionError.
    void SetMaxReplyBytes(std::size_t bytes) { maxReplyBytes_ = bytes; }

    struct Transfer;  // one transfer in flight (private to the source)

  private:
    void Finish(Transfer& t, int curlCode);
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    // Transfers waiting for their recorded outcome (a playback), with their numbers.
    std::vector<std::pair<uint64_t, std::shared_ptr<HttpRequest>>> replayed_;
    uint64_t sent_ = 0;
    std::vector<std::function<bool()>> sequences_;
    long connectTimeoutMs_ = 5000;
    long totalTimeoutMs_ = 20000;
    std::size_t maxReplyBytes_ = 4 * 1024 * 1024;
};

}  // namespace engine::net
