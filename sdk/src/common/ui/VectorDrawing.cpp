/*
 * Wraps a VectorImage as a fixed-size UI component. setImage, setData and loadResource all end in
 * setting image. propertiesChanged turns a new image or zoom into the zoomed size, a paint outset
 * and a repaint. draw scales the canvas by the zoom and lets the image paint its shapes.
 */
#include "common/ui/VectorDrawing.h"

#include "common/ui/Resource.h"
#include "common/ui/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace vld {

VectorDrawing::VectorDrawing()
{
    // The component has zero size until an image arrives.
    setFixedSize(0, 0);
    setCachedRendering(true);
}

VectorDrawing::VectorDrawing(const std::string& bytes)
{
    setFixedSize(0, 0);
    setData(bytes);
    setCachedRendering(true);
}

VectorDrawing::~VectorDrawing() = default;

void VectorDrawing::setImage(VectorImage newImage)
{
    image = std::move(newImage);
    setFixedSize(image.width, image.height);
    invalidate(&image);
}

void VectorDrawing::loadResource(const std::wstring& name)
{
    setData(Resource::get(name).data);
}

void VectorDrawing::propertiesChanged(const ChangeSet& changes)
{
    UIComponent::propertiesChanged(changes);
    if (changes.contains(&zoom) || changes.contains(&image)) {
        setFixedSize(zoom * image.width, zoom * image.height);
        int outset = 0;
        // The outset is the largest ceil(stroke width + 2) over the shapes, or 2 for an unstroked
        // shape: a 1.5 stroke gives 4, and an image without shapes gives 0.
        for (const VectorShape& shape : image.shapes)
            outset = std::max(outset, shape.stroke ? static_cast<int>(std::ceil(shape.stroke->strokeWidth + 2)) : 2);
        setPaintOutset(outset);
        repaint();
    }
    if (changes.contains(&antiAlias))
        repaint();
}

void VectorDrawing::draw(Canvas& canvas)
{
    // save and restore keep the zoom from leaking into whatever the caller draws next.
    canvas.save();
    canvas.scale(zoom, zoom);
    image.draw(canvas, antiAlias, overrideColorEnabled, overrideColor, overrideStrokeWidthEnabled, overrideStrokeWidth);
    canvas.restore();
}

} // namespace vld
