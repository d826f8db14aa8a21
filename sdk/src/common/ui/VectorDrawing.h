#pragma once
// Shows a VectorImage scaled by a zoom, optionally in one colour and with one
// stroke width. Its fixed size is the natural size times the zoom; it draws
// through the cached rendering, so the paths are rasterised only after a change.

#include "common/ui/UIComponent.h"
#include "common/ui/VectorImage.h"

namespace vld {

class VectorDrawing : public UIComponent {
public:
    VectorDrawing();
    explicit VectorDrawing(const std::string& bytes);
    ~VectorDrawing() override;

    void draw(Canvas& canvas) override;
    void propertiesChanged(const ChangeSet& changes) override;

    // The fixed size becomes the natural size now and the zoomed size in the next update pass.
    void setImage(VectorImage newImage);
    void setData(const std::string& bytes) { setImage(parseVectorImage(bytes)); }
    void loadResource(const std::wstring& name);
    const VectorImage& getImage() const { return image; }

    void setOverrideColor(Color color) { setProperty(overrideColor, color); }
    void setOverrideColorEnabled(bool enabled) { setProperty(overrideColorEnabled, enabled); }
    void setOverrideStrokeWidth(float width) { setProperty(overrideStrokeWidth, width); }
    void setOverrideStrokeWidthEnabled(bool enabled) { setProperty(overrideStrokeWidthEnabled, enabled); }
    void setZoom(float value) { setProperty(zoom, value); }
    void setAntiAlias(bool enabled) { setProperty(antiAlias, enabled); }
    Color getOverrideColor() const { return overrideColor; }
    bool isOverrideColorEnabled() const { return overrideColorEnabled; }
    float getZoom() const { return zoom; }

private:
    Color overrideColor = 0xffffffff;
    bool overrideColorEnabled = false;
    float overrideStrokeWidth = 1.0f;
    bool overrideStrokeWidthEnabled = false;
    float zoom = 1.0f;
    bool antiAlias = true;
    VectorImage image;
};

} // namespace vld
