#pragma once
// Starts the online services once per run, when it first becomes active at launch: sends the
// day logs still waiting in the outbox, then initialises the services, signs in anonymously
// when nobody is signed in and fetches the remote configuration. Each wait lets the game run on
// (the sequence is stepped once per frame by the network system, or by this component when
// there is none); any failure ends the sequence quietly and nothing is retried.
#include <memory>

#include "engine/core/component.h"
#include "online/online_services.h"

namespace deadlanes {

class InitializeServices : public engine::Component {
    DL_COMPONENT(InitializeServices)
  public:
    void OnStarted() override;
    void OnUpdate() override;

    // The handler of completed remote-configuration fetches; the game reads no key from it.
    static void ApplyRemoteConfig(const RemoteConfigResponse& response) {}

    // The launch sequence, stepped until it returns false.
    class Launch {
      public:
        bool Step();
        int step() const { return step_; }

      private:
        int step_ = 0;
        std::shared_ptr<ServiceTask> waiting_;
        ConfigAttributes userAttributes, appAttributes;  // passed empty
    };

    // Whether this run's launch has been started (tests put it back).
    static inline bool launched = false;

  private:
    std::shared_ptr<Launch> launch_;
};

}  // namespace deadlanes
