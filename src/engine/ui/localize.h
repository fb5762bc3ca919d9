#pragma once
// Shows the translation of a term in the UI text (or world text) on its object, and refreshes it
// when the language changes or a parameter source registers. A term without a translation leaves
// the text as the content wrote it.
#include <string>

#include "engine/core/component.h"
#include "engine/text/localization.h"

namespace engine {

class Localize : public Component, public LocalizationTarget {
    DL_COMPONENT(Localize)
  public:
    std::string term;

    ~Localize() override;
    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Localize>& m);
    void OnCreated() override;
    void OnStarted() override;  // again, for a term set by code after creation
    void OnDestroyed() override;
    void OnLocalize() override;
    void SetTerm(const std::string& t);

  private:
    bool haveFallback_ = false;
    std::string fallback_;  // the text as written in content
};

}  // namespace engine
