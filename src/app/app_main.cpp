#include "app/app_main.h"

#include <cstdio>

namespace deadlanes {
int AppMain(int argc, char** argv) {
    std::printf("deadlanes\n");
    return 0;
}
}  // namespace deadlanes
