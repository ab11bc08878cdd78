/* Window and drawing entry points.

   This library is built without graphics: every function below does no work,
   writes none of its out-arguments and returns QL_ERR_NO_GRAPHICS (402).
   All but ql_draw_plot and ql_draw_plot3 also store the error text
   "Quelor compiled without graphics support" as the last error. */
#ifndef QL_GRAPHICS_H
#define QL_GRAPHICS_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* A window; 0 names none. */
typedef unsigned long long ql_window;

/* Colour maps of image drawing (without graphics, only their values). */
typedef enum {
    QL_COLORMAP_DEFAULT = 0,
    QL_COLORMAP_RAINBOW = 1,
    QL_COLORMAP_DISCRETE = 2,
    QL_COLORMAP_REDS = 3,
    QL_COLORMAP_WAVES = 4,
    QL_COLORMAP_HOT = 5,
    QL_COLORMAP_BLUES = 6
} ql_colormap;

/* Marker shapes of scatter plots. */
typedef enum {
    QL_MARKER_NONE = 0,
    QL_MARKER_POINT = 1,
    QL_MARKER_CIRCLE = 2,
    QL_MARKER_SQUARE = 3
} ql_marker_type;

/* The grid cell a drawing goes to; row and column -1 mean the whole window. */
typedef struct {
    int row;
    int col;
    const char *title;
    ql_colormap cmap;
} ql_cell;

#ifdef __cplusplus
extern "C" {
#endif

/* Would open a window of width x height pixels titled title and write it to out. Returns
   QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_create_window(ql_window *out, const int width, const int height,
                               const char *const title);
/* Would close window and free it. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_destroy_window(const ql_window window);
/* Would move window to the screen position (x, y). Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_set_position(const ql_window window, const unsigned x, const unsigned y);
/* Would give window the title title. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_set_title(const ql_window window, const char *const title);
/* Would resize window to w x h pixels. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_set_size(const ql_window window, const unsigned w, const unsigned h);
/* Would show or hide window. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_set_visibility(const ql_window window, const bool is_visible);
/* Would divide window into rows x cols cells for drawings. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_grid(const ql_window window, const int rows, const int cols);
/* Would display what was drawn into window. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_show(const ql_window window);
/* Would tell through out whether window was closed. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_is_window_closed(bool *out, const ql_window window);

/* Would draw the image in into cell of window. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_image(const ql_window window, const ql_array in, const ql_cell *const cell);
/* Would draw the histogram X over the range minval to maxval into cell. Returns
   QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_hist(const ql_window window, const ql_array X, const double minval,
                           const double maxval, const ql_cell *const cell);
/* Would draw the line through the points (X, Y) into cell; stores no error text. Returns
   QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_plot(const ql_window window, const ql_array X, const ql_array Y,
                           const ql_cell *const cell);
/* Would draw the points (X, Y) as marker into cell. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_scatter(const ql_window window, const ql_array X, const ql_array Y,
                              const ql_marker_type marker, const ql_cell *const cell);
/* Would draw the 3D line through the points P into cell; stores no error text. Returns
   QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_plot3(const ql_window window, const ql_array P, const ql_cell *const cell);
/* Would draw the 3D points P as marker into cell. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_scatter3(const ql_window window, const ql_array P,
                               const ql_marker_type marker, const ql_cell *const cell);
/* Would draw the surface S over the grid xVals x yVals into cell. Returns QL_ERR_NO_GRAPHICS. */
QL_API ql_err ql_draw_surface(const ql_window window, const ql_array xVals, const ql_array yVals,
                              const ql_array S, const ql_cell *const cell);

#ifdef __cplusplus
}
#endif

#endif
