// The graphics entry points of a library without graphics: 402 from each,
// the three-line text of the reporting ones, none from the line plots, and
// no out-argument written.
#include "api_test_util.hpp"
#include "common/scoped_env.hpp"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// A final newline adds no empty line, so "a\nb\n" gives two lines and an empty text gives none. A
// blank line in the middle still counts.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The name is searched for in the first line of the error text, so it must be spelled as the
// library reports the entry point.
struct Entry {
    const char *name;
    std::function<ql_err()> call;
};

// Every reporting entry point, with arguments that would be invalid if they
// were looked at.
std::vector<Entry> reportingEntries() {
    // Static because the lambdas capture nothing and run after this function has returned, when
    // ordinary locals would be gone.
    static ql_window window = 77;
    static bool closed = true;
    return {
        {"ql_create_window", [] { return ql_create_window(&window, -1, 0, nullptr); }},
        {"ql_destroy_window", [] { return ql_destroy_window(0); }},
        {"ql_set_position", [] { return ql_set_position(1, 2, 3); }},
        {"ql_set_title", [] { return ql_set_title(1, nullptr); }},
        {"ql_set_size", [] { return ql_set_size(1, 0, 0); }},
        {"ql_set_visibility", [] { return ql_set_visibility(1, true); }},
        {"ql_grid", [] { return ql_grid(1, -2, 0); }},
        {"ql_show", [] { return ql_show(1); }},
        {"ql_is_window_closed", [] { return ql_is_window_closed(&closed, 1); }},
        {"ql_draw_image", [] { return ql_draw_image(1, nullptr, nullptr); }},
        {"ql_draw_hist", [] { return ql_draw_hist(1, nullptr, 1, 0, nullptr); }},
        {"ql_draw_scatter",
         [] { return ql_draw_scatter(1, nullptr, nullptr, QL_MARKER_POINT, nullptr); }},
        {"ql_draw_scatter3", [] { return ql_draw_scatter3(1, nullptr, QL_MARKER_NONE, nullptr); }},
        {"ql_draw_surface", [] { return ql_draw_surface(1, nullptr, nullptr, nullptr, nullptr); }},
    };
}

TEST(Graphics, EveryEntryReportsThatGraphicsAreMissing) {
    qltest::ScopedEnv quiet("QL_PRINT_ERRORS", nullptr);
    for (const Entry &e : reportingEntries()) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(QL_ERR_NO_GRAPHICS, e.call());
        // Reading the text also clears it, as the end of LinePlotsStoreNoText shows, so each pass
        // sees only the text of its own call.
        const std::string text = lastError();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ('\n', text.back());
        const std::vector<std::string> lines = linesOf(text);
        ASSERT_EQ(3u, lines.size()) << text;
        EXPECT_EQ(0u, lines[0].find("Error in ")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find(e.name)) << lines[0];
        EXPECT_EQ(0u, lines[1].find("In file src/api/c/")) << lines[1];
        // The source line number follows the last colon: a line ending in ".cpp:42" gives 42.
        // Without a colon, colon + 1 would wrap to 0 and stoi would be handed the whole line,
        // hence the assertion first.
        const size_t colon = lines[1].rfind(':');
        ASSERT_NE(std::string::npos, colon);
        EXPECT_GT(std::stoi(lines[1].substr(colon + 1)), 0) << lines[1];
        EXPECT_EQ("Quelor compiled without graphics support", lines[2]);
    }
    // The fixed text for the error code is a different sentence from the stored third line, down
    // to the capital in "Graphics".
    EXPECT_STREQ("Graphics functionality unavailable. Quelor compiled without Graphics support",
                 ql_err_to_string(QL_ERR_NO_GRAPHICS));
}

TEST(Graphics, OutArgumentsAreNotWritten) {
    // Starting values that a written result would disturb: a new window handle would replace 1234,
    // and a window reported as closed would turn the flag true.
    ql_window window = 1234;
    bool closed = false;
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_create_window(&window, 800, 600, "title"));
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_is_window_closed(&closed, window));
    EXPECT_EQ(1234u, window);
    EXPECT_FALSE(closed);
    // Takes the stored text away so that it does not linger into a later test.
    lastError();
}

TEST(Graphics, LinePlotsStoreNoText) {
    qltest::ScopedEnv loud("QL_PRINT_ERRORS", "1");
    ql_window window = 0;
    // The capture spans one reporting call and two line plots. Since the output must equal the
    // window's text and one newline, anything a line plot printed would break the match.
    testing::internal::CaptureStderr();
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_create_window(&window, 10, 10, "w"));
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_draw_plot(window, nullptr, nullptr, nullptr));
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_draw_plot3(window, nullptr, nullptr));
    const std::string printed = testing::internal::GetCapturedStderr();
    // The window's text is kept, and printed once with an empty line after it.
    const std::string text = lastError();
    EXPECT_NE(std::string::npos, text.find("ql_create_window"));
    EXPECT_EQ(text + "\n", printed);
    // The window's text has been read by now, so an empty result here shows that the plot stored
    // none of its own. The earlier read showed that the plots had not replaced the window's text.
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, ql_draw_plot(window, nullptr, nullptr, nullptr));
    EXPECT_EQ("", lastError());
}

}  // namespace
