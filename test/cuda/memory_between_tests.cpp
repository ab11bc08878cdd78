// Gives each test's memory back before the next (common/memory_between_tests.hpp).
#include "common/memory_between_tests.hpp"

namespace {

const bool registered = qltest::giveBackMemoryBetweenTests(nullptr);

}  // namespace
