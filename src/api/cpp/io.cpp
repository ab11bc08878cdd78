// Printing, array files and images of the class interface: one
// function-interface call each.
#include <quelor.h>

#include "error.hpp"

namespace ql {

// Prints arrays and moves them to and from text, array files and images on disk or in memory.
// Loads wrap the new handle in an owning array, while text and encoded images come back as bare
// pointers that the caller has to look after. Failures surface as exceptions, so an index or flag
// that is returned comes from a call that succeeded.
void print(const char *const exp, const array &arr) {
    QL_THROW_ON_ERR(ql_print_array_gen(exp, arr.get(), 4));
}

void print(const char *const exp, const array &arr, const int precision) {
    QL_THROW_ON_ERR(ql_print_array_gen(exp, arr.get(), precision));
}

const char *toString(const char *const exp, const array &arr, const int precision,
                     const bool transpose) {
    // ql_array_to_string supplies the buffer and nothing here releases it, so it passes to the
    // caller despite the const in the return type.
    char *output = nullptr;
    QL_THROW_ON_ERR(ql_array_to_string(&output, exp, arr.get(), precision, transpose));
    return output;
}

void toString(char **output, const char *const exp, const array &arr, const int precision,
              const bool transpose) {
    QL_THROW_ON_ERR(ql_array_to_string(output, exp, arr.get(), precision, transpose));
}

int saveArray(const char *key, const array &arr, const char *filename, const bool append) {
    int index = -1;
    QL_THROW_ON_ERR(ql_save_array(&index, key, arr.get(), filename, append));
    return index;
}

// The type of the second argument chooses between position and key. Between these two overloads a
// literal 0 is ambiguous, since it converts to unsigned and to a null pointer equally well; 0u
// picks the position.
array readArray(const char *filename, const unsigned index) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_read_array_index(&out, filename, index));
    return array(out);
}

array readArray(const char *filename, const char *key) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_read_array_key(&out, filename, key));
    return array(out);
}

int readArrayCheck(const char *filename, const char *key) {
    int index = -1;
    QL_THROW_ON_ERR(ql_read_array_key_check(&index, filename, key));
    return index;
}

array loadImage(const char *filename, const bool is_color) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_load_image(&out, filename, is_color));
    return array(out);
}

array loadimage(const char *filename, const bool is_color) { return loadImage(filename, is_color); }

void saveImage(const char *filename, const array &in) {
    QL_THROW_ON_ERR(ql_save_image(filename, in.get()));
}

void saveimage(const char *filename, const array &in) { saveImage(filename, in); }

// No length accompanies ptr, so the extent of the image has to follow from the bytes it points to.
array loadImageMem(const void *ptr) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_load_image_memory(&out, ptr));
    return array(out);
}

// The encoded image passes to the caller, who gives it back through deleteImageMem.
void *saveImageMem(const array &in, const ql_image_format format) {
    void *ptr = nullptr;
    QL_THROW_ON_ERR(ql_save_image_memory(&ptr, in.get(), format));
    return ptr;
}

void deleteImageMem(void *ptr) { QL_THROW_ON_ERR(ql_delete_image_memory(ptr)); }

array loadImageNative(const char *filename) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_load_image_native(&out, filename));
    return array(out);
}

void saveImageNative(const char *filename, const array &in) {
    QL_THROW_ON_ERR(ql_save_image_native(filename, in.get()));
}

bool isImageIOAvailable() {
    bool available = false;
    QL_THROW_ON_ERR(ql_is_image_io_available(&available));
    return available;
}

}  // namespace ql
