/*
 * Holds the one installed back end and supplies the local one by default. Local tasks are finished
 * when returned, and Initialize must come before SignInAnonymously and FetchConfig, which
 * otherwise return a failed task.
 */
#include "online/online_services.h"

#include "data/do.h"

namespace deadlanes {
namespace {
std::unique_ptr<OnlineServices>& Installed() {
    static std::unique_ptr<OnlineServices> s;
    return s;
}
}  // namespace

std::shared_ptr<ServiceTask> ServiceTask::Done(bool ok, std::string why) {
    auto t = std::make_shared<ServiceTask>();
    t->state = ok ? State::Succeeded : State::Failed;
    t->error = std::move(why);
    return t;
}

OnlineServices& OnlineServices::Instance() {
    auto& s = Installed();
    if (!s) s = std::make_unique<LocalOnlineServices>();
    return *s;
}

// Destroys the previous back end, so a reference got from Instance earlier must not be used
// afterwards.
void OnlineServices::SetInstance(std::unique_ptr<OnlineServices> services) {
    Installed() = std::move(services);
}

std::shared_ptr<ServiceTask> LocalOnlineServices::Initialize() {
    initialized_ = true;
    return ServiceTask::Done(true);
}

std::shared_ptr<ServiceTask> LocalOnlineServices::SignInAnonymously() {
    if (!initialized_) return ServiceTask::Done(false, "services not initialised");
    playerId_ = DO::Player().playerGuid;
    return ServiceTask::Done(true);
}

void LocalOnlineServices::SetConfigHandler(
    std::function<void(const RemoteConfigResponse&)> handler) {
    handler_ = std::move(handler);
}

std::shared_ptr<ServiceTask> LocalOnlineServices::FetchConfig(const ConfigAttributes&,
                                                              const ConfigAttributes&) {
    if (!initialized_) return ServiceTask::Done(false, "services not initialised");
    // Runs before the task is returned, so only a handler set earlier gets the response, which is
    // marked ok and holds no values.
    if (handler_) handler_(RemoteConfigResponse{true, {}});
    return ServiceTask::Done(true);
}

}  // namespace deadlanes
