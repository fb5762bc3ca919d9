#pragma once
// The online-services back end the launch sequence talks to: initialisation, anonymous sign-in
// and a remote-configuration fetch, each a task that ends on a later frame. The installed back
// end is LocalOnlineServices unless another is set: it needs no account and no network (the
// player's own GUID is the anonymous identity, the remote configuration is empty), so the game
// runs the same with or without one.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace deadlanes {

class ServiceTask {
  public:
    enum class State { Running, Succeeded, Failed };
    State state = State::Running;
    std::string error;
    bool isDone() const { return state != State::Running; }
    static std::shared_ptr<ServiceTask> Done(bool ok, std::string why = "");
};

struct RemoteConfigResponse {
    bool ok = false;
    std::map<std::string, std::string> values;
};
using ConfigAttributes = std::map<std::string, std::string>;

class OnlineServices {
  public:
    virtual ~OnlineServices() = default;
    virtual std::shared_ptr<ServiceTask> Initialize() = 0;
    virtual bool isSignedIn() const = 0;
    virtual std::shared_ptr<ServiceTask> SignInAnonymously() = 0;
    virtual void SetConfigHandler(std::function<void(const RemoteConfigResponse&)> handler) = 0;
    virtual std::shared_ptr<ServiceTask> FetchConfig(const ConfigAttributes& userAttributes,
                                                     const ConfigAttributes& appAttributes) = 0;

    static OnlineServices& Instance();
    // nullptr puts LocalOnlineServices back.
    static void SetInstance(std::unique_ptr<OnlineServices> services);
};

class LocalOnlineServices : public OnlineServices {
  public:
    std::shared_ptr<ServiceTask> Initialize() override;
    bool isSignedIn() const override { return !playerId_.empty(); }
    std::shared_ptr<ServiceTask> SignInAnonymously() override;
    void SetConfigHandler(std::function<void(const RemoteConfigResponse&)> handler) override;
    std::shared_ptr<ServiceTask> FetchConfig(const ConfigAttributes& userAttributes,
                                             const ConfigAttributes& appAttributes) override;
    const std::string& playerId() const { return playerId_; }

  private:
    bool initialized_ = false;
    std::string playerId_;
    std::function<void(const RemoteConfigResponse&)> handler_;
};

}  // namespace deadlanes
