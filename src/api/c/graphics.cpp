// The window and drawing entry points of a library built without graphics:
// each returns QL_ERR_NO_GRAPHICS and, except the two line plots, stores the
// reason as the last error. No argument is looked at.
#include <ql/graphics.h>

#include "frame.hpp"

#include <string>

namespace {

ql_err noGraphics(const char *function, const char *file, int line) {
    const common::QlError err(function, file, line, "Quelor compiled without graphics support",
                              QL_ERR_NO_GRAPHICS);
    common::reportError("Error in " + err.functionName() + "\n" + "In file " + err.fileName() +
                        ":" + std::to_string(err.line()) + "\n" + err.what() + "\n");
    return err.errorCode();
}

}  // namespace

// The entry point's frame around the report; the signature is the entry
// point's own, taken outside the frame's function.
#define QL_NO_GRAPHICS() \
    return frame(        \
        [function = __PRETTY_FUNCTION__] { return noGraphics(function, QL_FILE_, __LINE__); })

ql_err ql_create_window(ql_window *, const int, const int, const char *const) { QL_NO_GRAPHICS(); }

ql_err ql_destroy_window(const ql_window) { QL_NO_GRAPHICS(); }

ql_err ql_set_position(const ql_window, const unsigned, const unsigned) { QL_NO_GRAPHICS(); }

ql_err ql_set_title(const ql_window, const char *const) { QL_NO_GRAPHICS(); }

ql_err ql_set_size(const ql_window, const unsigned, const unsigned) { QL_NO_GRAPHICS(); }

ql_err ql_set_visibility(const ql_window, const bool) { QL_NO_GRAPHICS(); }

ql_err ql_grid(const ql_window, const int, const int) { QL_NO_GRAPHICS(); }

ql_err ql_show(const ql_window) { QL_NO_GRAPHICS(); }

ql_err ql_is_window_closed(bool *, const ql_window) { QL_NO_GRAPHICS(); }

ql_err ql_draw_image(const ql_window, const ql_array, const ql_cell *const) { QL_NO_GRAPHICS(); }

ql_err ql_draw_hist(const ql_window, const ql_array, const double, const double,
                    const ql_cell *const) {
    QL_NO_GRAPHICS();
}

ql_err ql_draw_scatter(const ql_window, const ql_array, const ql_array, const ql_marker_type,
                       const ql_cell *const) {
    QL_NO_GRAPHICS();
}

ql_err ql_draw_scatter3(const ql_window, const ql_array, const ql_marker_type,
                        const ql_cell *const) {
    QL_NO_GRAPHICS();
}

ql_err ql_draw_surface(const ql_window, const ql_array, const ql_array, const ql_array,
                       const ql_cell *const) {
    QL_NO_GRAPHICS();
}

// The line plots report nothing beyond their code.
ql_err ql_draw_plot(const ql_window, const ql_array, const ql_array, const ql_cell *const) {
    return QL_ERR_NO_GRAPHICS;
}

ql_err ql_draw_plot3(const ql_window, const ql_array, const ql_cell *const) {
    return QL_ERR_NO_GRAPHICS;
}
