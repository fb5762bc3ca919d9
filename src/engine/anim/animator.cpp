/*
 * Plays a controller's states on the objects below the animator. Public calls and Step first run
 * EnsureStarted, which resets parameters and runs whenever the controller has changed; Step then
 * binds paths to objects, advances time, collects events, tries transitions, writes the pose and
 * lastly fires the events. One state runs in current_, and a cross-fade adds next_ as its target.
 * NaN serves throughout as "no value", so a property without a source is left as it is. Objects
 * and renderers are held by handle and looked up at each use, since they may be destroyed between
 * frames.
 */
#include "engine/anim/animator.h"

#include "engine/core/registry.h"

#include <algorithm>
#include <set>

#include "engine/anim/field_access.h"
#include "engine/core/event.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

std::vector<Animator*>& Registry() {
    static std::vector<Animator*> r;
    return r;
}

// GetCurrentStateName and GetNextStateName return references, so the empty answer needs a string
// that outlives the call.
const std::string kNoState;

bool IsColor(AnimProperty p) {
    return p == AnimProperty::ColorR || p == AnimProperty::ColorG || p == AnimProperty::ColorB ||
           p == AnimProperty::ColorA;
}

// Call this for colour properties only: the default branch gives alpha for ColorA and for anything
// else.
float& Channel(Color& c, AnimProperty p) {
    switch (p) {
        case AnimProperty::ColorR:
            return c.r;
        case AnimProperty::ColorG:
            return c.g;
        case AnimProperty::ColorB:
            return c.b;
        default:
            return c.a;
    }
}

}  // namespace

Animator::Animator() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

Animator::~Animator() {
    // The slot is emptied, not erased, so the indexes of the other animators and a loop over the
    // list stay valid. Users of All must therefore skip nulls until Compact closes the gaps.
    Registry()[registryIndex_] = nullptr;
}

const std::vector<Animator*>& Animator::All() {
    return Registry();
}

void Animator::Compact() {
    // Each moved animator has to learn its new slot, or its destructor would clear another one's
    // entry.
    CompactRegistry(Registry(), [](Animator* p, size_t i) { p->registryIndex_ = i; });
}

void Animator::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("controller", controller);
    v("speed", speed, Between(0, 100));
    v("unscaledTime", unscaledTime);
    v("eventReceiver", eventReceiver);
}

GameObject* Animator::EventReceiver() const {
    GameObject* r = eventReceiver.get();
    return r ? r : gameObject();
}

void Animator::CheckContent(std::vector<std::string>& problems) const {
    if (!controller) return;
    const GameObject* receiver = EventReceiver();
    // Keyed by clip and method, so a clip shared by several states, or a method called many times
    // in one clip, is reported once.
    std::set<std::string> reported;
    for (const AnimState& state : controller->states) {
        const AnimationClip* clip = state.clip;
        if (!clip) continue;
        for (const AnimEvent& e : clip->events) {
            if (!reported.insert(clip->name() + "/" + e.method).second) continue;
            bool heard = false;
            for (const Component* c : receiver->components())
                if (c->GetClass().FindMethod(e.method)) heard = true;
            if (!heard)
                problems.push_back("event '" + e.method + "' of clip " + clip->name() +
                                   " has no receiver: no component of " + receiver->Path() +
                                   " has a method '" + e.method +
                                   "' (add one there, or point the animator's "
                                   "\"eventReceiver\" at the object that has it)");
            if (e.hasObject && !e.objectPath.empty() && !gameObject()->Find(e.objectPath))
                problems.push_back("event '" + e.method + "' of clip " + clip->name() +
                                   " names the object '" + e.objectPath + "', which is not below " +
                                   gameObject()->Path());
        }
    }
}

void Animator::RegisterMethods(MethodTable<Animator>& m) {
    m.AddRaw("Play", [](Animator& a, const Arg& arg) { a.Play(arg.text); });
    m.Add("SetTrigger", &Animator::SetTrigger);
    m.Add("ResetTrigger", &Animator::ResetTrigger);
    m.Add("Rebind", &Animator::Rebind);
}

// ---------------------------------------------------------------- parameters

int Animator::ParamIndex(const std::string& name) const {
    // Starting here fills params_ to match the controller's parameter list, so a found index is
    // valid even before the first Step. It also keeps a value set early from being wiped by a
    // later start.
    const_cast<Animator*>(this)->EnsureStarted();
    return controller ? controller->FindParameter(name) : -1;
}

void Animator::SetFloat(const std::string& name, float value) {
    // Every parameter type is stored as a float in the same array, and a name the controller does
    // not know is ignored without a warning.
    if (int i = ParamIndex(name); i >= 0) params_[i] = value;
}
void Animator::SetInt(const std::string& name, int value) {
    if (int i = ParamIndex(name); i >= 0) params_[i] = static_cast<float>(value);
}
void Animator::SetBool(const std::string& name, bool value) {
    if (int i = ParamIndex(name); i >= 0) params_[i] = value ? 1.0f : 0.0f;
}
void Animator::SetTrigger(const std::string& name) {
    // A trigger is a bool that stays set until a transition conditioned on it is taken, or until
    // ResetTrigger, so it may wait over many frames.
    SetBool(name, true);
}
void Animator::ResetTrigger(const std::string& name) {
    SetBool(name, false);
}
float Animator::GetFloat(const std::string& name) const {
    return Param(ParamIndex(name));
}
int Animator::GetInt(const std::string& name) const {
    return static_cast<int>(std::lround(Param(ParamIndex(name))));
}
bool Animator::GetBool(const std::string& name) const {
    return Param(ParamIndex(name)) != 0;
}
bool Animator::HasParameter(const std::string& name) const {
    return ParamIndex(name) >= 0;
}

// ---------------------------------------------------------------- states

void Animator::EnsureStarted() {
    // Comparing controllers makes this cheap to call from anywhere and also catches a controller
    // swapped at run time. Clearing boundWith_ makes the next Step bind afresh.
    if (startedWith_ == controller) return;
    startedWith_ = controller;
    boundWith_ = nullptr;
    fading_ = false;
    fadeFromSnapshot_ = false;
    params_.clear();
    current_ = Run{};
    next_ = Run{};
    if (!controller) return;
    // Parameters exist even without states: they are indexed by the controller's list.
    for (const AnimParameter& p : controller->parameters) params_.push_back(p.defaultValue);
    if (controller->states.empty()) return;
    // An index out of range falls to the nearest state, so a defaultState of -1 starts state 0.
    Enter(current_,
          std::clamp(controller->defaultState, 0, static_cast<int>(controller->states.size()) - 1),
          0);
}

// Converts a fraction of the clip to seconds: 0.5 of a 1.2 second clip starts at 0.6. The fresh
// mark makes the first advance include its starting instant, without which an event at time 0
// would not fire.
void Animator::Enter(Run& run, int state, float normalizedTime) {
    run.state = state;
    run.time = normalizedTime * StateLength(state);
    run.prev = run.time;
    run.fresh = true;
    run.inclusive = false;
}

// A state without a clip, or with one of no length, counts as one second long, so the divisions by
// this value are always defined.
double Animator::StateLength(int state) const {
    if (!controller || state < 0) return 1;
    const AnimationClip* clip = controller->states[state].clip;
    return clip && clip->length > 0 ? clip->length : 1;
}

float Animator::StateSpeed(int state) const {
    const AnimState& s = controller->states[state];
    // The parameter multiplies the state's own speed: 1.2 with a parameter of 0.5 plays at 0.6,
    // and a parameter of 0 holds the state still.
    return s.speed * (s.speedParameter >= 0 ? Param(s.speedParameter) : 1.0f);
}

void Animator::Play(const std::string& state, float normalizedTime) {
    EnsureStarted();
    int i = controller ? controller->FindState(state) : -1;
    if (i < 0) {
        Log::Warning("Animator on " + gameObject()->Path() + ": no state '" + state + "'");
        return;
    }
    // This special value makes repeated calls harmless: the state is left running if it already
    // plays alone. During a cross-fade the state is started from 0 in either case, which ends the
    // fade.
    if (normalizedTime == kFromStartUnlessPlaying) {
        if (!fading_ && current_.state == i) return;
        normalizedTime = 0;
    }
    Enter(current_, i, normalizedTime);
    fading_ = false;
    fadeFromSnapshot_ = false;
}

void Animator::CrossFade(const std::string& state, float duration, float normalizedTime) {
    EnsureStarted();
    int i = controller ? controller->FindState(state) : -1;
    if (i < 0) {
        Log::Warning("Animator on " + gameObject()->Path() + ": no state '" + state + "'");
        return;
    }
    StartTransition(i, duration, normalizedTime);
}

const std::string& Animator::GetCurrentStateName() const {
    const_cast<Animator*>(this)->EnsureStarted();
    return current_.state >= 0 ? controller->states[current_.state].name : kNoState;
}

const std::string& Animator::GetNextStateName() const {
    return fading_ && next_.state >= 0 ? controller->states[next_.state].name : kNoState;
}

float Animator::normalizedTime() const {
    const_cast<Animator*>(this)->EnsureStarted();
    // Run time is not wrapped, so a looping state goes past 1: 3 seconds into a 1.2 second clip
    // gives 2.5.
    return current_.state >= 0 ? static_cast<float>(current_.time / StateLength(current_.state))
                               : 0;
}

void Animator::Rebind() {
    EnsureStarted();
    if (!controller || current_.state < 0) return;
    // If the bindings already belong to this controller, their first defaults are kept. Reading
    // them again would take the pose left by the animation as the rest pose. Parameters keep their
    // values as well.
    Bind(boundWith_ == controller);
    Enter(current_,
          std::clamp(controller->defaultState, 0, static_cast<int>(controller->states.size()) - 1),
          0);
    fading_ = false;
    fadeFromSnapshot_ = false;
}

// ---------------------------------------------------------------- transitions

bool Animator::ConditionsHold(const AnimTransition& t) const {
    // All conditions must hold, and an empty list holds at once. Equals and NotEqual compare
    // rounded values, so 2.4 equals 2.
    for (const AnimCondition& c : t.conditions) {
        float v = Param(c.parameter);
        bool ok = false;
        switch (c.mode) {
            case AnimConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimConditionMode::Equals:
                ok = std::lround(v) == std::lround(c.threshold);
                break;
            case AnimConditionMode::NotEqual:
                ok = std::lround(v) != std::lround(c.threshold);
                break;
            case AnimConditionMode::If:
                ok = v != 0;
                break;
            case AnimConditionMode::IfNot:
                ok = v == 0;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Tells whether the exit time lies within the stretch covered by the last advance, measured in
// clip lengths. From 1 upwards it is a plain threshold that stays passed.
bool Animator::ExitTimePassed(const AnimTransition& t, const Run& run) const {
    const double len = StateLength(run.state);
    const double a = run.prev / len, b = run.time / len, e = t.exitTime;
    if (e >= 1) return b >= e;
    // Below 1 the exit time comes round once per loop: e, e + 1, e + 2...
    double x = e + std::max(0.0, std::ceil(a - e));
    // A round exactly at a was already covered by the previous step. With a at 1.75 the next is
    // 2.75, so the same passing does not count twice.
    if (!run.inclusive && x <= a) x += 1;
    return x <= b;
}

// Takes at most one transition per call: those from any state come first, in list order, then
// those of the current state. Triggers are cleared only for the transition taken, so a failed
// attempt does not use them up.
bool Animator::TryTransitions() {
    const AnimatorController& c = *controller;
    // During a cross-fade the target counts as the active state, so a transition from any state to
    // that same target does not restart it unless it may go to itself.
    const Run& active = fading_ ? next_ : current_;
    auto take = [&](const AnimTransition& t) {
        for (const AnimCondition& cond : t.conditions)
            if (c.parameters[cond.parameter].type == AnimParamType::Trigger)
                params_[cond.parameter] = 0;
        StartTransition(t.to, t.duration, t.offset);
    };
    for (int i : c.anyStateTransitions) {
        const AnimTransition& t = c.transitions[i];
        if (t.to == active.state && !t.canTransitionToSelf) continue;
        if (t.hasExitTime && !ExitTimePassed(t, active)) continue;
        if (!ConditionsHold(t)) continue;
        take(t);
        return true;
    }
    if (fading_) return false;  // a cross-fade is not interrupted by the state's own transitions
    for (int i : c.states[current_.state].transitions) {
        const AnimTransition& t = c.transitions[i];
        if (t.hasExitTime && !ExitTimePassed(t, current_)) continue;
        if (!ConditionsHold(t)) continue;
        take(t);
        return true;
    }
    return false;
}

void Animator::StartTransition(int to, float duration, float normalizedOffset) {
    // Without a duration this is a hard cut, which also drops any fade in progress.
    if (duration <= 0) {
        Enter(current_, to, normalizedOffset);
        fading_ = false;
        fadeFromSnapshot_ = false;
        return;
    }
    if (fading_) {
        // Interrupted: fade from the pose as it stands now.
        snapshot_.assign(bindings_.size(), std::nanf(""));
        for (size_t b = 0; b < bindings_.size(); ++b)
            if (bindings_[b].bound) snapshot_[b] = ReadValue(static_cast<int>(b));
        fadeFromSnapshot_ = true;
        current_ = next_;
    }
    Enter(next_, to, normalizedOffset);
    fading_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = duration;
}

// ---------------------------------------------------------------- bindings and sampling

void Animator::Bind(bool keepDefaults) {
    // Resolves each path and property pair of the controller to an object and records its resting
    // value. Binding indexes follow the controller's list, which is what lets states refer to them
    // by number.
    boundWith_ = controller;
    std::vector<Binding> old = std::move(bindings_);
    bindings_.assign(controller->bindings.size(), Binding{});
    World& world = gameObject()->world();
    for (size_t i = 0; i < bindings_.size(); ++i) {
        const auto& [path, property] = controller->bindings[i];
        GameObject* o = path.empty() ? gameObject() : gameObject()->Find(path);
        // An unresolved path leaves the binding unbound. It stays out of sampleOrder_ and is not
        // looked up again until the next Bind.
        if (!o) continue;
        Binding& b = bindings_[i];
        b.object = o->handle();
        b.property = property;
        // Colour and sprite go to the first component that has such a field (sprite renderer,
        // image, text).
        if (IsColor(property) || property == AnimProperty::Sprite)
            for (Component* c : o->components())
                if (property == AnimProperty::Sprite ? FieldAccess::HasSprite(c)
                                                     : FieldAccess::ColorOf(c) != nullptr) {
                    b.renderer = c->handle();
                    break;
                }
        b.bound = true;
        if (IsRelative(property)) {
            AnimProperty twin = property == AnimProperty::OffsetX   ? AnimProperty::PositionX
                                : property == AnimProperty::OffsetY ? AnimProperty::PositionY
                                                                    : AnimProperty::Rotation;
            // An offset yields when the same object also has an absolute track. In a state without
            // the offset track, writing its default would put the bound pose over the absolute
            // value just written.
            for (const auto& other : controller->bindings)
                if (other.first == path && other.second == twin) b.yields = true;
        }
        // The old default is reused only if the same index still leads to the same living object.
        // For offsets the base is taken straight from the object, because ReadValue subtracts
        // defaultValue and would give a difference.
        if (keepDefaults && i < old.size() && old[i].bound && old[i].object == b.object &&
            world.ObjectAt(b.object))
            b.defaultValue = old[i].defaultValue;
        else if (property == AnimProperty::OffsetX)
            b.defaultValue = o->localPosition().x;
        else if (property == AnimProperty::OffsetY)
            b.defaultValue = o->localPosition().y;
        else if (property == AnimProperty::RotationOffset)
            b.defaultValue = o->localRotation();
        else
            b.defaultValue = ReadValue(static_cast<int>(i));
    }
    // Absolute values first, so offsets land on top of them.
    sampleOrder_.clear();
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < bindings_.size(); ++i)
            if (bindings_[i].bound && IsRelative(bindings_[i].property) == (pass == 1))
                sampleOrder_.push_back(static_cast<int>(i));
}

// Returns the property in the units its tracks use, or NaN when the object or component is gone.
// WriteValue is its inverse, so a value read here can be blended with sampled ones and written
// back.
float Animator::ReadValue(int index) const {
    const Binding& b = bindings_[index];
    World& world = gameObject()->world();
    GameObject* o = world.ObjectAt(b.object);
    if (!o) return std::nanf("");
    AnimProperty p = b.property;
    switch (p) {
        case AnimProperty::PositionX:
            return o->localPosition().x;
        case AnimProperty::PositionY:
            return o->localPosition().y;
        case AnimProperty::Rotation:
            return o->localRotation();
        case AnimProperty::ScaleX:
            return o->localScale().x;
        case AnimProperty::ScaleY:
            return o->localScale().y;
        case AnimProperty::Active:
            return o->activeSelf() ? 1.0f : 0.0f;
        // With a bound x of 2 and a present x of 2.5 this gives 0.5, the offset a track would have
        // to hold to produce the same place.
        case AnimProperty::OffsetX:
            return o->localPosition().x - b.defaultValue;
        case AnimProperty::OffsetY:
            return o->localPosition().y - b.defaultValue;
        case AnimProperty::RotationOffset:
            return o->localRotation() - b.defaultValue;
        default:
            break;
    }
    Component* r = world.ComponentAt(b.renderer);
    if (!r) return std::nanf("");
    if (p == AnimProperty::Sprite)
        return static_cast<float>(InternSprite(FieldAccess::GetSprite(r)));
    Color* c = FieldAccess::ColorOf(r);
    return c ? Channel(*c, p) : std::nanf("");
}

// Most cases compare before setting, so a property that holds still causes no setter call. The
// position and scale are read afresh each time to keep the axes that other bindings write.
void Animator::WriteValue(World& world, int index, float v) {
    const Binding& b = bindings_[index];
    GameObject* o = world.ObjectAt(b.object);
    if (!o) return;
    AnimProperty p = b.property;
    switch (p) {
        case AnimProperty::PositionX: {
            Vec3 pos = o->localPosition();
            if (pos.x != v) o->SetLocalPosition(Vec3(v, pos.y, pos.z));
            return;
        }
        case AnimProperty::PositionY: {
            Vec3 pos = o->localPosition();
            if (pos.y != v) o->SetLocalPosition(Vec3(pos.x, v, pos.z));
            return;
        }
        case AnimProperty::Rotation:
            if (o->localRotation() != v) o->SetLocalRotation(v);
            return;
        case AnimProperty::ScaleX: {
            Vec3 s = o->localScale();
            if (s.x != v) o->SetLocalScale(Vec3(v, s.y, s.z));
            return;
        }
        case AnimProperty::ScaleY: {
            Vec3 s = o->localScale();
            if (s.y != v) o->SetLocalScale(Vec3(s.x, v, s.z));
            return;
        }
        case AnimProperty::Active: {
            bool on = v >= 0.5f;
            if (o->activeSelf() != on) o->SetActive(on);
            return;
        }
        case AnimProperty::OffsetX: {
            Vec3 pos = o->localPosition();
            // The sum starts from the bound value, not the present one, so offsets do not pile up
            // from frame to frame.
            if (pos.x != b.defaultValue + v)
                o->SetLocalPosition(Vec3(b.defaultValue + v, pos.y, pos.z));
            return;
        }
        case AnimProperty::OffsetY: {
            Vec3 pos = o->localPosition();
            if (pos.y != b.defaultValue + v)
                o->SetLocalPosition(Vec3(pos.x, b.defaultValue + v, pos.z));
            return;
        }
        case AnimProperty::RotationOffset:
            if (o->localRotation() != b.defaultValue + v) o->SetLocalRotation(b.defaultValue + v);
            return;
        default:
            break;
    }
    Component* r = world.ComponentAt(b.renderer);
    if (!r) return;
    if (p == AnimProperty::Sprite) {
        // Sprite numbers travel as floats, hence the rounding before the lookup.
        const Sprite* s = InternedSprite(static_cast<int>(std::lround(v)));
        if (FieldAccess::GetSprite(r) != s) FieldAccess::SetSprite(r, s);
    } else if (Color* c = FieldAccess::ColorOf(r)) {
        Channel(*c, p) = v;
    }
}

float Animator::SampleTime(const Run& run) const {
    const AnimationClip* clip = controller->states[run.state].clip;
    if (!clip) return 0;
    // Wraps or clamps a copy of the run's time, which itself keeps growing for events and exit
    // times. At 2.7 seconds a looping 1.2 second clip is sampled at 0.3, and one that does not
    // loop stays at its end.
    double t = run.time;
    if (clip->loop && clip->length > 0)
        t = std::fmod(t, static_cast<double>(clip->length));
    else
        t = std::min(t, static_cast<double>(clip->length));
    return static_cast<float>(t);
}

float Animator::StateValue(const Run& run, float sampleTime, int binding) const {
    return StateValue(controller->states[run.state], sampleTime, binding);
}

float Animator::StateValue(const AnimState& s, float sampleTime, int binding) const {
    // bindingTrack maps a binding to a track of this state's clip. A negative entry, or an index
    // beyond the list, means the state does not animate that property.
    int track = binding < static_cast<int>(s.bindingTrack.size()) ? s.bindingTrack[binding] : -1;
    if (track < 0) {
        // With writeDefaults off, such a property keeps whatever was last written. With it on, it
        // returns to its bound value, which for an offset is 0.
        if (!controller->writeDefaults) return std::nanf("");
        if (IsRelative(bindings_[binding].property))
            return bindings_[binding].yields ? std::nanf("") : 0.0f;
        return bindings_[binding].defaultValue;
    }
    return s.clip->tracks[track].Sample(sampleTime);
}

void Animator::Sample() {
    if (!fading_) {
        // One state: its track for each binding, straight to the objects.
        World& world = gameObject()->world();
        const AnimState& s = controller->states[current_.state];
        const float t = SampleTime(current_);
        for (int b : sampleOrder_) {
            float v = StateValue(s, t, b);
            if (!std::isnan(v)) WriteValue(world, b, v);
        }
        return;
    }
    // A cross-fade from the current state (or the pose it left) to the next.
    World& world = gameObject()->world();
    // The weight of the next state: 0.05 seconds into a 0.2 second fade gives 0.25.
    const float w = fadeDuration_ > 0 ? Clamp01(fadeElapsed_ / fadeDuration_) : 1;
    const float currentTime = SampleTime(current_);
    const float nextTime = SampleTime(next_);
    for (int b : sampleOrder_) {
        const size_t i = static_cast<size_t>(b);
        float from = fadeFromSnapshot_ ? (i < snapshot_.size() ? snapshot_[i] : std::nanf(""))
                                       : StateValue(current_, currentTime, b);
        float to = StateValue(next_, nextTime, b);
        if (std::isnan(from) && std::isnan(to)) continue;
        // A side without a value is filled from what the object holds now, so the blend still has
        // two ends.
        if (std::isnan(from)) from = ReadValue(b);
        if (std::isnan(to)) to = ReadValue(b);
        const AnimProperty p = bindings_[i].property;
        float v;
        // Discrete values cannot be mixed, so they switch over when the weight reaches one half.
        if (IsDiscrete(p))
            v = w < 0.5f ? from : to;
        else if (p == AnimProperty::Rotation || p == AnimProperty::RotationOffset)
            v = LerpAngle(from, to, w);
        else
            v = Lerp(from, to, w);
        if (!std::isnan(v)) WriteValue(world, b, v);
    }
}

// ---------------------------------------------------------------- events

void Animator::CollectEvents(const Run& run, std::vector<PendingEvent>& out) const {
    // Gathers the events the run passed in its last advance. The start of the stretch is left out
    // unless inclusive is set, and the end is counted, so an event on the border of two steps
    // fires once.
    const AnimationClip* clip = controller->states[run.state].clip;
    if (!clip || clip->events.empty() || run.time < run.prev) return;
    const double a = run.prev, b = run.time;
    const size_t first = out.size();
    for (const AnimEvent& e : clip->events) {
        if (!clip->loop || clip->length <= 0) {
            if ((run.inclusive ? e.time >= a : e.time > a) && e.time <= b)
                out.push_back({&e, clip, e.time});
            continue;
        }
        const double len = clip->length;
        // Finds the first occurrence not before a. An event at 0.3 in a 1.2 second loop, with a
        // 1.4 and b 1.6, lands at 1.5 and fires.
        double x = e.time + std::max(0.0, std::ceil((a - e.time) / len)) * len;
        if (!run.inclusive && x <= a) x += len;
        // A long step may cover several loops, and each gives its own entry. The guard limits one
        // event to 1000 entries per step.
        for (int guard = 0; x <= b && guard < 1000; ++guard, x += len) out.push_back({&e, clip, x});
    }
    // Only this run's entries are sorted, so those of the current state stay ahead of the next
    // one's. Events at equal times keep the clip's order.
    std::stable_sort(out.begin() + static_cast<long>(first), out.end(),
                     [](const PendingEvent& l, const PendingEvent& r) { return l.at < r.at; });
}

void Animator::FireEvents(const std::vector<PendingEvent>& events) {
    // Shared by all animators, so a missing receiver is logged once per clip and method, not for
    // each object that plays the clip.
    static std::set<std::string> warned;
    World& world = gameObject()->world();
    const Handle self = handle();
    for (const PendingEvent& pe : events) {
        // A handler may disable, remove or replace this animator.
        if (world.ComponentAt(self) != this || !IsActiveAndEnabled()) return;
        const AnimEvent& e = *pe.event;
        Arg arg = e.arg;
        if (e.hasObject)
            arg =
                Arg::Object(e.objectPath.empty() ? gameObject() : gameObject()->Find(e.objectPath));
        GameObject* receiver = EventReceiver();
        // Handles are copied first because a handler may add or remove components while the list
        // is walked. Each is looked up again before its call, and every component with the method
        // gets it.
        std::vector<Handle> receivers;
        for (Component* c : receiver->components()) receivers.push_back(c->handle());
        bool heard = false;
        for (Handle h : receivers) {
            Component* c = world.ComponentAt(h);
            if (!c || !c->GetClass().FindMethod(e.method)) continue;
            CallMethod(c, e.method, arg);
            heard = true;
        }
        if (!heard && warned.insert(pe.clip->name() + "/" + e.method).second)
            Log::Warning("Animation event '" + e.method + "' of clip " + pe.clip->name() +
                         " has no receiver on " + receiver->Path());
    }
}

// ---------------------------------------------------------------- the frame

void Animator::Step(float dt) {
    EnsureStarted();
    if (!controller || current_.state < 0) return;
    // Binding waits until the first step with this controller, so the resting values are those the
    // objects have at that moment.
    if (boundWith_ != controller) Bind(false);
    const double d = static_cast<double>(dt) * speed;
    // State speed applies to each run separately, while the fade below advances by the animator's
    // speed alone.
    auto advance = [&](Run& r) {
        r.inclusive = r.fresh;
        r.fresh = false;
        r.prev = r.time;
        r.time += d * StateSpeed(r.state);
    };
    advance(current_);
    if (fading_) {
        advance(next_);
        fadeElapsed_ += static_cast<float>(d);
    }
    // Events are collected before any transition, since entering a state overwrites the times they
    // are worked out from.
    std::vector<PendingEvent> events;
    CollectEvents(current_, events);
    if (fading_) CollectEvents(next_, events);
    // A finished fade is settled before transitions are tried, so the new current state may leave
    // by its own transitions in this same step.
    if (fading_ && fadeElapsed_ >= fadeDuration_) {
        current_ = next_;
        fading_ = false;
        fadeFromSnapshot_ = false;
    }
    TryTransitions();
    // Sampling after the transitions shows a newly entered state in this frame. Events come last
    // because a handler may destroy the animator, and nothing here touches it afterwards.
    Sample();
    if (!events.empty()) FireEvents(events);
}

DL_REGISTER_COMPONENT(Animator, void)

}  // namespace engine
