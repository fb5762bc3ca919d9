#pragma once
// The start-up check of the player file. It must run before anything loads or saves the player
// record: an unreadable file would otherwise be replaced by a fresh record before its text is
// kept for a problem report.
#include <string>

#include "engine/core/component.h"

namespace deadlanes {

// Sits in the first scene. When created it hides its message and checks the player file; when
// it first becomes active it shows the message if an unreadable text is waiting. The message's
// two buttons call AccpetReset and ReportCase.
class PlayerDataChecker : public engine::Component {
    DL_COMPONENT(PlayerDataChecker)
  public:
    engine::Ref<engine::GameObject> messageUI;  // the message canvas

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<PlayerDataChecker>& m);

    void OnCreated() override;
    void OnStarted() override;
    void AccpetReset();
    void ReportCase();

  private:
    void ShowMessage(bool show);
};

namespace player_data_check {

inline constexpr const char* kCrashedPlayerDataKey = "crashedPlayerData";

// If the player file exists but holds no record the game wrote (it cannot be read, deciphered
// or parsed, or it is empty or holds no member of the record), keeps its stored text (as it is
// on disk) under "crashedPlayerData" in the preferences and returns true.
bool KeepUnreadablePlayerData();
// Whether a kept text waits for the player's answer (the message shows on every start until then).
bool HasCrashedPlayerData();
// The player accepted the fresh record: forget the kept text.
void AcceptReset();
// The problem-report link: the "urlReport" setting + "?d=" + operating system + "&s=" + the kept
// text, both values percent-encoded.
std::string ReportUrl();
// Opens ReportUrl() in the system browser.
void ReportCase();

}  // namespace player_data_check

}  // namespace deadlanes
