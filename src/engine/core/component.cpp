/*
 * Switches a component on and off and passes its calls by method name on to the world's schedule.
 * The scheduling methods use object_ unchecked, so the component must already belong to an object.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

void Component::Fields(FieldVisitor& v) {
    // Writes enabled_ directly, so reading content does not go through SetEnabled and its notice
    // to the world.
    if (HasEnabledFlag()) v("enabled", enabled_);
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) object_->world().OnEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

void Component::Invoke(const std::string& method, float delay, const Arg& arg) {
    object_->world().Schedule(this, method, delay, -1, arg);
}
void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
    object_->world().Schedule(this, method, delay, rate, Arg::None());
}
void Component::CancelInvoke(const std::string& method) {
    object_->world().CancelSchedule(this, &method);
}
void Component::CancelInvoke() {
    // A null method name stands for all scheduled methods of this component.
    object_->world().CancelSchedule(this, nullptr);
}
bool Component::IsInvoking(const std::string& method) const {
    return object_->world().IsScheduled(this, &method);
}
bool Component::IsInvoking() const {
    return object_->world().IsScheduled(this, nullptr);
}

}  // namespace engine
