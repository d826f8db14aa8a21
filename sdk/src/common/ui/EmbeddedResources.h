#pragma once
// The table of files that the build compiled into the program (see
// cmake/VldResources.cmake). Names are stored in upper case.

#include <cstddef>
#include <span>

namespace vld {

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const std::span<const EmbeddedResource> embeddedResources;

} // namespace vld
