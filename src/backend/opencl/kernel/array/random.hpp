// Launcher of the counter-based random kernel and the process-wide state it
// draws from: the 64-bit seed and the launch counter.
#pragma once

#include <cl_api.hpp>

#include <cstdint>

namespace opencl {
namespace kernel {

// The generator state shared by every device, type and distribution.
struct RandomState {
    std::uint32_t seedHigh = 0;  // bits 63 to 32 of the seed
    std::uint32_t seedLow = 0;   // bits 31 to 0
    std::uint32_t counter = 0;   // advanced by every launch
};
RandomState &randomState();

// The layout of a launch: work-items per group, and values per work-item
// (threefry.cl's launchWord places them).
constexpr std::uint32_t kRandomGroup = 256;
constexpr std::uint32_t kRandomRepeat = 32;

// Advances the counter as a launch of count values does and returns the
// state that launch draws with (count > 0): a kernel that draws its own
// values passes its counter and seeds to launchWord, the seeds as the
// random program's lo (seedHigh) and hi (seedLow).
RandomState reserveDraws(std::uint32_t count);

// Fills the first count scalars of out (of T) with uniform (isRandu) or
// standard normal values; advances the counter by ceil(count / (256 *
// groups)) before the enqueue. A count of 0 launches nothing and leaves the
// counter alone.
template <typename T, bool isRandu>
void random(cl::Buffer out, std::uint32_t count);

}  // namespace kernel
}  // namespace opencl
