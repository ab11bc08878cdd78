// The OpenCL backend's non-free detector entry: it reports the absent
// module for both instances and either detector, touching no output and
// allocating nothing.
#include "common/sift_entry_checks.hpp"

namespace {

TEST(SiftEntry, ReportsTheAbsentModuleAndDoesNoWork) { qltest::expectSiftEntryRefusesEveryCall(); }

}  // namespace
