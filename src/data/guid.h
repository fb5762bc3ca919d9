#pragma once
#include <string>

namespace deadlanes {

// A new random identifier: 32 lower-case hexadecimal digits in groups 8-4-4-4-12, from the
// cryptographic random source (version-4 layout).
std::string NewGuid();

}  // namespace deadlanes
