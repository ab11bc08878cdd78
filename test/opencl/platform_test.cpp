// Device manager, ordering, environment switches, information texts and the
// OpenCL status texts.
#include "opencl_test_util.hpp"

#include <err_opencl.hpp>
#include <info.hpp>
#include <platform.hpp>
#include <core/util.hpp>
#include <kernel/launch.hpp>

#include <ql/array.h>
#include <ql/reduce.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace opencl;

namespace {

// Runs the platform name through shortNameOfPlatform, so the comparison sees the same padded names
// a real device would carry; a name it does not know, such as "X", stays as given.
DeviceProperties props(cl_device_type type, bool unified, const char *vendor, const char *version,
                       cl_ulong mem) {
    return DeviceProperties{type, unified, shortNameOfPlatform(vendor), version, mem};
}

const cl_ulong GiB = 1ull << 30;
const char *kV12 = "OpenCL 1.2 x";

}  // namespace

TEST(OpenCLDeviceManager, FindsThePoclDevice) {
    ASSERT_GE(getDeviceCount(), 1);
    EXPECT_EQ(0, activeDeviceIndex());
    EXPECT_EQ(5, activePlatformKind());
    // The mask keeps the four lowest type bits (default, CPU, GPU, accelerator), so further bits
    // the runtime may set do not matter.
    EXPECT_EQ(static_cast<int>(CL_DEVICE_TYPE_CPU), activeDeviceType() & 0xF);
    EXPECT_EQ(4, getBackend());
    EXPECT_GT(deviceTotalMemory(-1), 0u);
    EXPECT_TRUE(doubleSupported(0));
    EXPECT_EQ("POCL    ", platformShortName(deviceAt(-1)));
    EXPECT_TRUE(hasExtension(deviceAt(-1), "cl_khr_fp64"));
    // "cl_khr" is only a prefix of names in the list, so this fails if hasExtension ever searches
    // for a substring instead of a whole name.
    EXPECT_FALSE(hasExtension(deviceAt(-1), "cl_khr"));
    EXPECT_FALSE(activeDeviceSharingFlag());
    EXPECT_EQ(deviceIndexOfNative(deviceAt(0)()), 0);
    // An unknown handle gives the device count, one past the last valid index, not a negative
    // value.
    EXPECT_EQ(deviceIndexOfNative(nullptr), getDeviceCount());
}

TEST(OpenCLDeviceManager, SetDeviceRefusesOutOfRangeIndexes) {
    // -1 stands for the active device in calls such as deviceAt(-1), but setDevice refuses it like
    // any other bad index, and a refused call must leave the active device as it was.
    for (int bad : {-2, -1, getDeviceCount(), kMaxDevices}) {
        EXPECT_EQ(-1, setDevice(bad)) << "index " << bad;
        EXPECT_EQ(0, activeDeviceIndex());
    }
    EXPECT_EQ(0, setDevice(0));
}

// A pair in which first has to be ordered before second; the name appears in the failure text.
struct OrderCase {
    const char *name;
    DeviceProperties first, second;
};

TEST(OpenCLDeviceOrder, PropertyRecords) {
    // In the first pair the integrated GPU has 8 GiB against 1 GiB and still comes second, so
    // sharing memory with the host weighs more than size. The other pairs differ in a single
    // property, which alone must decide the order.
    const OrderCase cases[] = {
        {"discrete GPU before integrated GPU", props(4, false, "X", kV12, GiB),
         props(4, true, "X", kV12, 8 * GiB)},
        {"AMD GPU before NVIDIA GPU",
         props(4, false, "AMD Accelerated Parallel Processing", kV12, GiB),
         props(4, false, "NVIDIA CUDA", kV12, GiB)},
        {"Intel host before AMD host", props(2, true, "Intel(R) OpenCL", kV12, GiB),
         props(2, true, "AMD Accelerated Parallel Processing", kV12, GiB)},
        {"GPU before accelerator", props(4, false, "X", kV12, GiB),
         props(8, false, "X", kV12, GiB)},
        {"accelerator before host", props(8, false, "X", kV12, GiB),
         props(2, false, "X", kV12, GiB)},
        {"higher version first", props(2, true, "X", "OpenCL 2.0 x", GiB),
         props(2, true, "X", "OpenCL 1.2 x", GiB)},
        {"higher minor version first", props(2, true, "X", "OpenCL 1.2 x", GiB),
         props(2, true, "X", "OpenCL 1.1 x", GiB)},
        {"more memory first", props(2, true, "X", kV12, 4 * GiB),
         props(2, true, "X", kV12, 2 * GiB)},
        {"POCL host before Apple host", props(2, true, "Portable Computing Language", kV12, GiB),
         props(2, true, "Apple", kV12, GiB)},
    };
    for (const OrderCase &c : cases) {
        EXPECT_TRUE(compareDeviceProperties(c.first, c.second)) << c.name;
        // The reverse must be false as well: std::stable_sort needs a strict ordering, and one
        // that answered true both ways would make its result undefined.
        EXPECT_FALSE(compareDeviceProperties(c.second, c.first)) << c.name;
    }
    const DeviceProperties same = props(2, true, "X", kV12, GiB);
    // Equal records must compare false for the same reason; a comparison written with "or equal"
    // would fail here.
    EXPECT_FALSE(compareDeviceProperties(same, same));
}

TEST(OpenCLDeviceOrder, SortsGpuAcceleratorHost) {
    // The expected order of types, 4, 8, 2, is neither ascending nor descending, so sorting by the
    // numeric type value cannot pass.
    std::vector<DeviceProperties> list = {props(2, true, "X", kV12, GiB),
                                          props(8, false, "X", kV12, GiB),
                                          props(4, false, "X", kV12, GiB)};
    std::stable_sort(list.begin(), list.end(), compareDeviceProperties);
    EXPECT_EQ(4u, list[0].type);
    EXPECT_EQ(8u, list[1].type);
    EXPECT_EQ(2u, list[2].type);
}

TEST(OpenCLDeviceOrder, PlatformNamesAndKinds) {
    EXPECT_EQ("NVIDIA  ", shortNameOfPlatform("NVIDIA CUDA"));
    EXPECT_EQ("BEIGNET ", shortNameOfPlatform("Intel Gen OCL Driver"));
    EXPECT_EQ("Some Other Platform", shortNameOfPlatform("Some Other Platform"));
    // The kinds are looked up by the short name with its trailing blanks, the form
    // shortNameOfPlatform returns for the platforms it knows. FindsThePoclDevice relies on the 5
    // given for "POCL    ".
    EXPECT_EQ(0, platformKindOfShortName("AMD     "));
    EXPECT_EQ(1, platformKindOfShortName("APPLE   "));
    EXPECT_EQ(2, platformKindOfShortName("INTEL   "));
    EXPECT_EQ(3, platformKindOfShortName("NVIDIA  "));
    EXPECT_EQ(4, platformKindOfShortName("BEIGNET "));
    EXPECT_EQ(5, platformKindOfShortName("POCL    "));
    EXPECT_EQ(-1, platformKindOfShortName("Other"));
}

TEST(OpenCLEnvironment, DeviceTypeTexts) {
    EXPECT_EQ(CL_DEVICE_TYPE_GPU, deviceTypeFromText("GPU"));
    EXPECT_EQ(CL_DEVICE_TYPE_CPU, deviceTypeFromText("CPU"));
    EXPECT_EQ(CL_DEVICE_TYPE_ACCELERATOR, deviceTypeFromText("ACC"));
    // The match is case-sensitive: "gpu" selects all types, not GPUs, whereas kernelFormsFromText
    // accepts "gpu" and "GPU" alike.
    for (const char *all : {"", "gpu", "ALL"})
        EXPECT_EQ(CL_DEVICE_TYPE_ALL, deviceTypeFromText(all)) << all;
    // Here the fallback for an unrecognized text is GPU, while deviceTypeFromText falls back to
    // all types.
    EXPECT_EQ(CL_DEVICE_TYPE_GPU, defaultDeviceTypeFromText("anything"));
}

TEST(OpenCLEnvironment, KernelFormTexts) {
    // Texts that name no form, the empty one and "vector" here, leave the choice to the device.
    const std::pair<const char *, KernelForms> cases[] = {
        {"cpu", KernelForms::cpu},      {"CPU", KernelForms::cpu}, {"gpu", KernelForms::gpu},
        {"GPU", KernelForms::gpu},      {"", KernelForms::device}, {"device", KernelForms::device},
        {"vector", KernelForms::device}};
    for (const auto &c : cases) EXPECT_EQ(c.second, kernelFormsFromText(c.first)) << c.first;
}

namespace {

// The kernels a sum along dimension 1 of a small matrix launches.
std::vector<std::string> kernelsOfSum() {
    // Six rows by five columns of ones: summing along dimension 1 adds the five columns, which
    // leaves six sums of 5.
    const std::vector<float> values(6 * 5, 1.0f);
    const dim_t dims[] = {6, 5};
    ql_array in = nullptr, out = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_create_array(&in, values.data(), 2, dims, f32));
    // The launch record may already hold entries of earlier calls. Its length is noted here so
    // that they can be cut off below, which requires that nothing empties the record in between.
    const size_t before = kernel::launchesForTesting().size();
    const bool recording = kernel::recordLaunchesForTesting(true);
    EXPECT_EQ(QL_SUCCESS, ql_sum(&out, in, 1));
    // Puts back the recording state found on entry, so a caller that was already recording goes on
    // doing so.
    kernel::recordLaunchesForTesting(recording);
    // Copied before the result is read back, so a launch made by ql_get_data_ptr cannot appear in
    // the list.
    std::vector<std::string> launched = kernel::launchesForTesting();
    launched.erase(launched.begin(), launched.begin() + std::ptrdiff_t(before));
    // An entry without a blank is kept whole, since find then returns npos.
    for (std::string &name : launched) name = name.substr(0, name.find(' '));  // the name alone
    float sums[6] = {};
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(sums, out));
    // Checks the values too, so a form that launches the right kernel but computes wrongly still
    // fails.
    for (float sum : sums) EXPECT_EQ(5.0f, sum);
    ql_release_array(out);
    ql_release_array(in);
    return launched;
}

}  // namespace

// The forms follow the device unless a choice is made; a choice holds on
// whatever device there is, in the tests' own choice as in
// QL_OPENCL_KERNEL_FORMS, which the CI stages that choose the forms set:
// each then runs the forms it names. The sum along dimension 1 runs
// reduce_tile_kernel in the CPU forms and reduce_dim_kernel in the others.
TEST(OpenCLEnvironment, KernelFormsChoice) {
    const bool cpuDevice = activeDeviceType() == CL_DEVICE_TYPE_CPU;
    const std::string setting = common::readEnvironment("QL_OPENCL_KERNEL_FORMS");
    const KernelForms configured = kernelFormsFromText(setting);
    struct Case {
        KernelForms chosen;
        bool cpu;
        const char *what;
    };
    // The last row makes no choice in the test, so the environment decides, and the device only if
    // the setting names no form. With QL_OPENCL_KERNEL_FORMS=gpu on a CPU device, configured is
    // gpu, cpu is false and reduce_dim_kernel is expected.
    const Case cases[] = {
        {KernelForms::gpu, false, "the tests' choice of the GPU forms"},
        {KernelForms::cpu, true, "the tests' choice of the CPU forms"},
        {KernelForms::device,
         configured == KernelForms::device ? cpuDevice : configured == KernelForms::cpu,
         "QL_OPENCL_KERNEL_FORMS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (QL_OPENCL_KERNEL_FORMS='" + setting + "')");
        setKernelFormsForTesting(c.chosen);
        EXPECT_EQ(c.cpu, cpuKernelForms());
        // A list of one name, compared whole: a second kernel launched by the sum fails the test
        // just as a wrong one does.
        const std::vector<std::string> want = {c.cpu ? "reduce_tile_kernel" : "reduce_dim_kernel"};
        EXPECT_EQ(want, kernelsOfSum());
    }
    // The choice outlives the test, so it is reset for the tests that follow. The checks in the
    // loop are EXPECTs, which do not return early, so a failed one still gets here.
    setKernelFormsForTesting(KernelForms::device);
}

// The two setting texts, the index they must select and the exact warning text, empty where
// nothing may be printed.
struct DefaultCase {
    const char *index;
    const char *type;
    int expected;
    const char *printed;
};

TEST(OpenCLEnvironment, DefaultDeviceSelection) {
    const std::vector<cl_device_type> hostThenGpu = {CL_DEVICE_TYPE_CPU, CL_DEVICE_TYPE_GPU};
    const char *outOfRange =
        "WARNING: QL_OPENCL_DEFAULT_DEVICE is out of range\nSetting default device as 0\n";
    // Device 0 is the host and device 1 the GPU. A valid index wins over the type: "1" with "CPU"
    // still gives 1. Leading blanks and trailing text are accepted, so " 1xyz" reads as 1. After a
    // refused index the type is still consulted: "abc" with "GPU" prints the warning and gives 1.
    const DefaultCase cases[] = {
        {"", "", 0, ""},
        {"1", "CPU", 1, ""},
        {" 1xyz", "", 1, ""},
        {"5", "", 0, outOfRange},
        {"abc", "GPU", 1, outOfRange},
        {"-1", "", 0, outOfRange},
        {"", "GPU", 1, ""},
        {"", "ACC", 0,
         "WARNING: QL_OPENCL_DEFAULT_DEVICE_TYPE=ACC is not available\nUsing default device as "
         "0\n"},
    };
    for (const DefaultCase &c : cases) {
        // A new stream for each case, so the comparison sees that case's output alone.
        std::ostringstream log;
        EXPECT_EQ(c.expected, selectDefaultDevice(c.index, c.type, hostThenGpu, log))
            << "index '" << c.index << "' type '" << c.type << "'";
        EXPECT_EQ(c.printed, log.str()) << "index '" << c.index << "' type '" << c.type << "'";
    }
    // The list has 40 entries, so index 32 and the GPU at 35 both exist, yet 0 is expected each
    // time: selection does not reach that far into the list.
    std::vector<cl_device_type> many(40, CL_DEVICE_TYPE_CPU);
    std::ostringstream log;
    EXPECT_EQ(0, selectDefaultDevice("32", "", many, log));
    many[35] = CL_DEVICE_TYPE_GPU;
    EXPECT_EQ(0, selectDefaultDevice("", "GPU", many, log));
}

TEST(OpenCLEnvironment, JitLengthLimit) {
    // With 0 as the second argument both 20 and 50 become 16; with 3 the length passes unchanged.
    EXPECT_EQ(20, jitLengthLimit(20, 3));
    EXPECT_EQ(16, jitLengthLimit(20, 0));
    EXPECT_EQ(50, jitLengthLimit(50, 3));
    EXPECT_EQ(16, jitLengthLimit(50, 0));
    EXPECT_EQ(20, maxJitLength());  // unset in the test environment, POCL device
    EXPECT_FALSE(synchronousCalls());
    EXPECT_FALSE(cpuOffloadEnabled());
}

TEST(OpenCLInfo, InfoTextListsTheDevices) {
    const std::string text = infoText();
    // Position 0, not merely found: the text has to begin with the version.
    EXPECT_EQ(0u, text.find("Quelor v")) << text;
    EXPECT_NE(std::string::npos, text.find(" (OpenCL, 64-bit Linux, build ")) << text;
    EXPECT_NE(std::string::npos, text.find("\n[0] POCL    : ")) << text;
    // Shifting by 20 divides by 1048576, so 8 GiB is printed as "8192 MB".
    const std::string mb = std::to_string(deviceTotalMemory(0) >> 20) + " MB\n";
    EXPECT_NE(std::string::npos, text.find(mb)) << text;
    EXPECT_EQ('\n', text.back());
}

TEST(OpenCLInfo, DeviceInfoStrings) {
    // The call passes no lengths, so these sizes must hold whatever deviceInfoStrings writes,
    // terminators included.
    char name[64], platform[10], toolkit[64], compute[10];
    // Filled with non-NUL bytes so that the terminator found later is one the call wrote.
    std::memset(name, 'x', sizeof(name));
    deviceInfoStrings(name, platform, toolkit, compute);
    EXPECT_STREQ("OpenCL", platform);
    EXPECT_STREQ("Portable Computing Language", toolkit);
    // Three characters with a point in the middle, such as "1.2".
    EXPECT_EQ(3u, std::strlen(compute));
    EXPECT_EQ('.', compute[1]);
    // Within the first 31 characters an inner single blank becomes an
    // underscore and a double or trailing blank ends the name; what lies
    // beyond them is kept as the device reports it.
    std::string expected = deviceAt(-1).getInfo<CL_DEVICE_NAME>();
    expected = expected.c_str();  // the reported name may carry its NUL
    // Leading blanks go before the cut to 63 characters; in the other order they would use up room
    // and the expected name would come out too short.
    expected.erase(0, expected.find_first_not_of(" \t"));
    if (expected.size() > 63) expected.resize(63);  // the buffer holds 64 bytes
    // For "ab cd  ef" the blank at 2 becomes an underscore, and the blank at 5, followed by
    // another, cuts the name to "ab_cd".
    for (size_t i = 0; i < 31 && i < expected.size(); i++) {
        if (expected[i] != ' ') continue;
        // A NUL stands in for the character past the end, so a trailing blank is handled like a
        // double one.
        const char next = i + 1 < expected.size() ? expected[i + 1] : '\0';
        if (next == ' ' || next == '\0') {
            expected.resize(i);
            break;
        }
        expected[i] = '_';
    }
    EXPECT_EQ(expected, std::string(name));
    // Tests the rule directly, without the expected name built above; the length is bounded so
    // that bytes after the terminator are not searched.
    EXPECT_EQ(nullptr, std::memchr(name, ' ', std::min<size_t>(std::strlen(name), 31)));
    EXPECT_GT(std::strlen(name), 0u);
}

TEST(OpenCLErrors, StatusTexts) {
    // Codes without a text of their own, positive ones included, must give the fallback with the
    // number in it.
    const std::pair<cl_int, const char *> cases[] = {
        {0, "Success"},
        {-4, "Memory Object Allocation Failure"},
        {-5, "Out of Resources"},
        {-7, "Profiling Information Not Available"},
        {-11, "Build Program Failure"},
        {-19, "Kernel Argument Info Not Available"},
        {-35, "Invalid Queue Properties"},
        {-68, "Invalid Device Partition Count"},
        {-13, "Unknown OpenCL Error (-13)"},
        {-14, "Unknown OpenCL Error (-14)"},
        {-20, "Unknown OpenCL Error (-20)"},
        {-69, "Unknown OpenCL Error (-69)"},
        {5, "Unknown OpenCL Error (5)"},
        {-1001, "Unknown OpenCL Error (-1001)"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.second, openclErrorString(c.first)) << c.first;
    int known = 0;
    // rfind with position 0 matches only at the start, so this counts the codes whose text does
    // not begin with "Unknown".
    for (cl_int s = -100; s <= 1; s++) known += openclErrorString(s).rfind("Unknown", 0) != 0;
    // Catches a text gained or lost for a code the table leaves out. The OpenCL 1.2 ranges 0 to
    // -12, -15 to -19 and -30 to -68 make 13 + 5 + 39 = 57.
    EXPECT_EQ(57, known);
}

TEST(OpenCLErrors, ConversionOfWrapperErrors) {
    try {
        // QL_CL_ERROR turns the wrapper's exception into a QlError whose message joins the code,
        // its status text and the name of the failed call.
        QL_CL_ERROR(cl::Error(-35, "clCreateCommandQueue"));
    } catch (const common::QlError &err) {
        EXPECT_STREQ(
            "OpenCL Error (-35): Invalid Queue Properties when calling clCreateCommandQueue",
            err.what());
        EXPECT_EQ(QL_ERR_INTERNAL, err.errorCode());
    }
    try {
        // Made without a call name, for which cl::Error reports "empty", and that word ends up in
        // the message. The allocation failure maps to the out-of-memory code, not to the internal
        // one that -35 gets.
        QL_CL_ERROR(cl::Error(-4));
    } catch (const common::QlError &err) {
        EXPECT_STREQ("OpenCL Error (-4): Memory Object Allocation Failure when calling empty",
                     err.what());
        EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, err.errorCode());
    }
}
