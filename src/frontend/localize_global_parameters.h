#pragma once
// Feeds the campaign day into localized texts as the parameter "DAY" (plain decimal). One per
// app: it survives scene changes and a later copy removes itself. While enabled it is a
// parameter source of the localization, and registering re-localizes every text.
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/kept_instance.h"
#include "engine/text/localization.h"

namespace deadlanes {

class LocalizeGlobalParameters : public engine::Component,
                                 public engine::LocalizationParameterSource {
    DL_COMPONENT(LocalizeGlobalParameters)
  public:
    static LocalizeGlobalParameters* instance() { return _instance.get(); }

    ~LocalizeGlobalParameters() override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    std::optional<std::string> GetParameterValue(const std::string& name) override;

  private:
    static inline engine::KeptInstance<LocalizeGlobalParameters> _instance;
};

}  // namespace deadlanes
