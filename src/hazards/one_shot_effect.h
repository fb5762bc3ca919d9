#pragma once
// On the root of a one-shot effect (a burst of particles and a sound, say): once every particle
// system below it has run out and every sound below it has ended, the copy goes as a whole, root
// and all, so nothing of a spent effect stays in the world. Systems that remove their own objects
// when done ("destroy") go first as usual; this takes what is left.
//
// An effect with a looping system or a looping sound never ends by itself: the copy stays and its
// owner removes it. The template (inactive) is never touched, and a copy shared through
// engine::ParticleBursts is left to the pool, which removes it when spent.
#include "engine/core/component.h"

namespace deadlanes {

class OneShotEffect : public engine::Component {
    DL_COMPONENT(OneShotEffect)
  public:
    // Whether something active below the root still shows or sounds, or never stops by itself.
    bool Running() const;

    void OnLateUpdate() override;

  private:
    bool done_ = false;
};

}  // namespace deadlanes
