#pragma once
// Fires content events from stored switches: when created, each unit whose preference (an int,
// 0 when never stored) equals its condition fires its callback, in order.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace deadlanes {

class PrefsIntEvent : public engine::Component {
    DL_COMPONENT(PrefsIntEvent)
  public:
    struct Unit {
        std::string prefsName;
        int valueCondition = 0;
        engine::Event callback;
        void Fields(engine::FieldVisitor& v) {
            v("prefsName", prefsName);
            v("valueCondition", valueCondition);
            v("callback", callback);
        }
    };
    std::vector<Unit> units;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
};

}  // namespace deadlanes
