#pragma once
// Stacks its children in one direction with a spacing; children that fill the
// main axis share the free space of a container whose main axis is definite.

#include "common/ui/UIComponent.h"

namespace vld {

class ListContainer : public UIComponent {
public:
    // 0 horizontal (left to right), 1 vertical (top to bottom).
    explicit ListContainer(std::int32_t orientation);
    ~ListContainer() override;

    void layout() override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setOrientation(std::int32_t value) { setProperty(orientation, value); }
    void setSpacing(float value) { setProperty(spacing, value); }
    std::int32_t getOrientation() const { return orientation; }
    float getSpacing() const { return spacing; }

private:
    std::int32_t orientation;
    float spacing = 0;
};

class HListContainer : public ListContainer {
public:
    HListContainer()
        : ListContainer(0)
    {
    }
};

class VListContainer : public ListContainer {
public:
    VListContainer()
        : ListContainer(1)
    {
    }
};

} // namespace vld
