#pragma once
// Shows one picture: at its own size, stretched, fitted with its aspect ratio
// kept, or as a nine-patch over the whole component.

#include "common/ui/UIComponent.h"

namespace vld {

class StaticBitmap : public UIComponent {
public:
    enum Mode : std::int32_t { natural = 0, stretch = 1, fit = 2, ninePatch = 3 };

    StaticBitmap();
    ~StaticBitmap() override;

    void draw(Canvas& canvas) override;
    void layout() override;
    void propertiesChanged(const ChangeSet& changes) override;

    void setImage(const Image& newImage) { setProperty(image, newImage); }
    // Any value other than the four modes draws like natural.
    void setMode(std::int32_t newMode) { setProperty(mode, newMode); }
    // The centre of the nine-patch, in image pixels.
    void setNineCentre(const IntRect& centre) { setProperty(nineCentre, centre); }
    void setSampling(ImageFilter filter) { setProperty(sampling, filter); }
    const Image& getImage() const { return image; }

private:
    Image image;
    std::int32_t mode = natural;
    IntRect nineCentre;
    ImageFilter sampling = ImageFilter::linear;
};

} // namespace vld
