/*
 * Runs the launch sequence as a small state machine. OnStarted makes one Launch and hands its Step
 * to the network system, or keeps it for OnUpdate to step when there is none. Each Step either
 * polls the task in waiting_ or moves step_ on and starts the next one.
 */
#include "online/initialize_services.h"

#include "engine/net/net_system.h"
#include "engine/platform/log.h"
#include "online/day_log_upload.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(InitializeServices, void)

void InitializeServices::OnStarted() {
    if (launched) return;
    launched = true;
    DayLogUpload::SendPendingAtStart();
    auto launch = std::make_shared<Launch>();
    if (auto* net = engine::net::NetSystem::Current())
        net->Run([launch] { return launch->Step(); });
    else
        launch_ = launch;  // stepped by OnUpdate
}

void InitializeServices::OnUpdate() {
    if (launch_ && !launch_->Step()) launch_.reset();
}

bool InitializeServices::Launch::Step() {
    OnlineServices& s = OnlineServices::Instance();
    if (waiting_) {
        if (!waiting_->isDone()) return true;
        bool ok = waiting_->state == ServiceTask::State::Succeeded;
        if (!ok) engine::Log::Debug("online services: launch ended: " + waiting_->error);
        waiting_.reset();
        if (!ok) {
            // Step 5 lands in the default case, so a further call after a failure still answers
            // false.
            step_ = 5;
            return false;
        }
    }
    switch (step_) {
        case 0:
            step_ = 1;
            waiting_ = s.Initialize();
            return true;
        case 1:
            step_ = 2;
            // With a player already signed in waiting_ stays null, and the next Step goes straight
            // to the fetch.
            if (!s.isSignedIn()) waiting_ = s.SignInAnonymously();
            return true;
        case 2:
            step_ = 3;
            s.SetConfigHandler(&InitializeServices::ApplyRemoteConfig);
            [[fallthrough]];
        case 3:
            step_ = 4;
            waiting_ = s.FetchConfig(userAttributes, appAttributes);
            return true;
        default:
            step_ = 5;
            return false;
    }
}

}  // namespace deadlanes
