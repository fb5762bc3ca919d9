#pragma once

namespace deadlanes {
// The whole program behind main(): flags, sub-commands, the game loop. Returns the exit code.
int AppMain(int argc, char** argv);
}  // namespace deadlanes
