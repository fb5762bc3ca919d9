/*
 * Answers the localization's requests for one parameter from the campaign record, read anew at
 * each request. Registration depends on OnCreated having stored this object as the instance, so a
 * duplicate never becomes a source.
 */
#include "frontend/localize_global_parameters.h"

#include "data/do.h"
#include "engine/core/world.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(LocalizeGlobalParameters, void)

LocalizeGlobalParameters::~LocalizeGlobalParameters() {
    // Repeats the removal done in OnDisabled, so that no pointer to a destroyed object stays
    // registered.
    engine::Localization::UnregisterParameterSource(this, false);
}

void LocalizeGlobalParameters::OnCreated() {
    LocalizeGlobalParameters* live = _instance.get();
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    _instance.set(this);
    gameObject()->world().KeepAcrossScenes(gameObject()->root());
}

void LocalizeGlobalParameters::OnEnabled() {
    // The copy that is about to go never speaks for the day.
    if (_instance.get() == this) engine::Localization::RegisterParameterSource(this);
}

void LocalizeGlobalParameters::OnDisabled() {
    engine::Localization::UnregisterParameterSource(this);
}

std::optional<std::string> LocalizeGlobalParameters::GetParameterValue(const std::string& name) {
    if (name == "DAY") return std::to_string(DO::Campaign().day);
    // Other names get no value at all, which differs from an empty string.
    return std::nullopt;
}

}  // namespace deadlanes
