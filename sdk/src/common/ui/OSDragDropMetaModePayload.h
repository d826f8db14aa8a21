#pragma once
// The payload of a drag that comes from outside the window: the files it
// carries and the answers of the component under the pointer. Only
// components whose MetaModeFilter styles accept this payload see the drag.
//
// Main thread only.

#include "common/system/Ptr.h"
#include "common/ui/MetaModePayload.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <vector>

namespace vld {

class OSDragDropMetaModePayload : public MetaModePayload {
public:
    using DropHandler = std::function<void(float x, float y)>;

    explicit OSDragDropMetaModePayload(std::vector<boost::filesystem::path> files)
        : files(std::move(files))
    {
    }

    bool hasFilter() const override { return true; }
    bool accepts(const StyleCollection& styles) const override;

    // With acceptsDrop, makes the window offer a drop effect.
    bool overTarget = false;
    // Set by the component that took the drop; the window does not read it.
    bool dropHandled = false;
    // With overTarget, makes the window offer a drop effect.
    bool acceptsDrop = false;
    // Called at the drop with the position in the UI's logical units, while the handler lives.
    weakPtr<DropHandler> onDrop;
    // Paths as the file system spells them, whatever their character set.
    std::vector<boost::filesystem::path> files;
};

} // namespace vld
