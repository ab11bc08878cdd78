// ql::Window over the graphics entry points. Each drawing passes a cell
// record of the selected grid cell; only images carry the colour map.
#include <quelor.h>

#include "error.hpp"

namespace ql {

// Opens, draws into and destroys one native window through handle_, turning error codes into
// exceptions. Three constructors create the window through initWindow and the fourth takes a ready
// handle; the destructor destroys whichever handle is held. A drawing method packs row_, col_ and
// the title into a ql_cell that lives for just that call, so the grid cell has to be chosen before
// drawing. show() then presents the window and clears the choice.
void Window::initWindow(const int width, const int height, const char *const title) {
    QL_THROW_ON_ERR(ql_create_window(&handle_, width, height, title));
}

// A throw from initWindow leaves the constructor unfinished, so ~Window does not run for a window
// that was not created.
Window::Window() { initWindow(1280, 720, "Quelor"); }

Window::Window(const char *const title) { initWindow(1280, 720, title); }

Window::Window(const int width, const int height, const char *const title) {
    initWindow(width, height, title);
}

// Takes the handle over rather than sharing it: ~Window destroys it, so the caller must not
// destroy it too.
Window::Window(const ql_window window) : handle_(window) {}

// A destructor that throws ends the process when it runs during unwinding,
// so a failure to destroy the window is dropped here.
Window::~Window() { (void)ql_destroy_window(handle_); }

void Window::setPos(const unsigned x, const unsigned y) {
    QL_THROW_ON_ERR(ql_set_position(handle_, x, y));
}

void Window::setTitle(const char *const title) { QL_THROW_ON_ERR(ql_set_title(handle_, title)); }

void Window::setSize(const unsigned w, const unsigned h) {
    QL_THROW_ON_ERR(ql_set_size(handle_, w, h));
}

void Window::image(const array &in, const char *const title) {
    const ql_cell cell{row_, col_, title, colorMap_};
    QL_THROW_ON_ERR(ql_draw_image(handle_, in.get(), &cell));
}

void Window::plot(const array &X, const array &Y, const char *const title) {
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_plot(handle_, X.get(), Y.get(), &cell));
}

void Window::plot3(const array &P, const char *const title) {
    P.eval();
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_plot3(handle_, P.get(), &cell));
}

void Window::hist(const array &X, const double minval, const double maxval,
                  const char *const title) {
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_hist(handle_, X.get(), minval, maxval, &cell));
}

void Window::surface(const array &S, const char *const title) {
    // The axes are the element positions of S: an S of 4 by 3 gets x values 0, 1, 2, 3 and y
    // values 0, 1, 2.
    const array xVals = seq(0, static_cast<double>(S.dims(0) - 1), 1);
    const array yVals = seq(0, static_cast<double>(S.dims(1) - 1), 1);
    surface(xVals, yVals, S, title);
}

void Window::surface(const array &xVals, const array &yVals, const array &S,
                     const char *const title) {
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_surface(handle_, xVals.get(), yVals.get(), S.get(), &cell));
}

void Window::scatter(const array &X, const array &Y, const ql_marker_type marker,
                     const char *const title) {
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_scatter(handle_, X.get(), Y.get(), marker, &cell));
}

void Window::scatter3(const array &P, const ql_marker_type marker, const char *const title) {
    const ql_cell cell{row_, col_, title, QL_COLORMAP_DEFAULT};
    QL_THROW_ON_ERR(ql_draw_scatter3(handle_, P.get(), marker, &cell));
}

void Window::grid(const int rows, const int cols) { QL_THROW_ON_ERR(ql_grid(handle_, rows, cols)); }

void Window::show() {
    QL_THROW_ON_ERR(ql_show(handle_));
    // Reached only when ql_show succeeded; after a failure the cell stays selected. Drawings for
    // the next frame must choose their cell again.
    row_ = -1;
    col_ = -1;
}

bool Window::close() {
    bool closed = true;
    QL_THROW_ON_ERR(ql_is_window_closed(&closed, handle_));
    return closed;
}

void Window::setVisibility(const bool isVisible) {
    QL_THROW_ON_ERR(ql_set_visibility(handle_, isVisible));
}

}  // namespace ql
