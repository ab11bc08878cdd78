// ql::Window, the class-interface face of the graphics entry points. This
// library has no graphics: the constructors that create a window throw
// ql::exception with code 402, and so does every member that reaches the
// function interface.
#pragma once

#include <ql/defines.h>
#include <ql/graphics.h>

namespace ql {

class array;

class QL_API Window {
    ql_window handle_ = 0;
    int row_ = -1;
    int col_ = -1;
    ql_colormap colorMap_ = QL_COLORMAP_DEFAULT;

    void initWindow(const int width, const int height, const char *const title);

  public:
    // A window of 1280 x 720 (or the given size) with a title.
    Window();
    explicit Window(const char *const title);
    Window(const int width, const int height, const char *const title = "Quelor");
    // Takes over a window made elsewhere; nothing is called.
    explicit Window(const ql_window window);
    // Destroys the window. It never throws: a failure is dropped.
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    ql_window get() const { return handle_; }
    // The cell the next drawing goes to (-1, -1: the whole window).
    int row() const { return row_; }
    int col() const { return col_; }
    ql_colormap colorMap() const { return colorMap_; }

    void setPos(const unsigned x, const unsigned y);
    void setTitle(const char *const title);
    void setSize(const unsigned w, const unsigned h);
    void setColorMap(const ql_colormap cmap) { colorMap_ = cmap; }

    void image(const array &in, const char *const title = nullptr);
    void plot(const array &X, const array &Y, const char *const title = nullptr);
    void plot3(const array &P, const char *const title = nullptr);
    void hist(const array &X, const double minval, const double maxval,
              const char *const title = nullptr);
    // A surface over the grid 0 .. rows - 1 by 0 .. columns - 1 of S.
    void surface(const array &S, const char *const title = nullptr);
    void surface(const array &xVals, const array &yVals, const array &S,
                 const char *const title = nullptr);
    void scatter(const array &X, const array &Y, const ql_marker_type marker = QL_MARKER_POINT,
                 const char *const title = nullptr);
    void scatter3(const array &P, const ql_marker_type marker = QL_MARKER_POINT,
                  const char *const title = nullptr);

    void grid(const int rows, const int cols);
    // Shows what was drawn; afterwards drawings go to the whole window again.
    void show();
    bool close();
    void setVisibility(const bool isVisible);

    // Selects the cell (r, c) of the grid for the drawing called on the result.
    Window &operator()(const int r, const int c) {
        row_ = r;
        col_ = c;
        return *this;
    }
};

}  // namespace ql
