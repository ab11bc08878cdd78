// The library property selector that the CUDA libraries' version queries
// take (the cuRAND device header declares one such query).
#pragma once

typedef enum libraryPropertyType_t {
    MAJOR_VERSION,
    MINOR_VERSION,
    PATCH_LEVEL
} libraryPropertyType;
