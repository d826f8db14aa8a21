/*
 * Checks the .vec icon parser and drawing. VecBytes builds byte inputs, parseVectorImage turns
 * them into a VectorImage of shapes plus a natural width and height, and tests check shape counts,
 * paths, fill rules, paints and the clamping of absurd values. A seeded fuzz loop shows that
 * damaged bytes still give bounded results, and the VectorDrawing tests cover sizing by zoom,
 * paint outsets, shape order, override colours and a rendered row compared with a reference image.
 */
#include "GoldenImage.h"
#include "UiTestTree.h"
#include "VecBytes.h"

#include "common/ui/ListContainer.h"
#include "common/ui/OffscreenWindow.h"
#include "common/ui/Resource.h"
#include "common/ui/VectorDrawing.h"
#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vld {
namespace {

using test::UiTestTree;
using test::VecBytes;

// Quiet NaN for sizes, points and stroke widths that are not finite.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct ParseCase {
    const char* name;
    std::string bytes;
    std::size_t shapes;
    float width;
    float height;
};

class VecParseTest : public testing::TestWithParam<ParseCase> { };

// A shape is kept only with both an outline and a paint; empty, foreign or short input gives no
// shapes and a 0 by 0 size.
TEST_P(VecParseTest, keepsShapesWithOutlineAndPaint)
{
    const VectorImage image = parseVectorImage(GetParam().bytes);
    EXPECT_EQ(image.shapes.size(), GetParam().shapes);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
}

// A move and two lines after whatever header and paints the caller put first.
std::string square(VecBytes vec)
{
    return vec.op('m', { 0, 0 }).op('l', { 10, 0 }).op('l', { 10, 10 }).bytes;
}

// In "twoShapes" the second square's header is cut off by substr(17), so only its stroke colour,
// width 2 and outline follow the "p"; "ignoredBytes" shows unknown opcodes are skipped;
// "truncatedOperand" ends with an "l" holding two of its eight operand bytes, yet the fill and
// move before it still make one shape; a non-finite, huge or negative size rejects everything.
INSTANTIATE_TEST_SUITE_P(Cases, VecParseTest,
    testing::Values(ParseCase { "empty", "", 0, 0, 0 }, ParseCase { "svg", "<svg/>", 0, 0, 0 },
        ParseCase { "shorterThanHeader", std::string("\x01\0\0\0", 4), 0, 0, 0 },
        ParseCase { "headerOnly", VecBytes(24, 25).bytes, 0, 24, 25 },
        ParseCase { "filled", square(VecBytes(24, 25).op('p').color('f', 1, 2, 3)), 1, 24, 25 },
        ParseCase { "pathWithoutPaint", square(VecBytes(24, 25)), 0, 24, 25 },
        ParseCase { "paintWithoutPath", VecBytes(24, 25).color('f', 1, 2, 3).bytes, 0, 24, 25 },
        ParseCase { "twoShapes",
            square(VecBytes(24, 25).color('f', 1, 2, 3)) + "p"
                + square(VecBytes(0, 0).color('s', 1, 1, 1).number(2)).substr(17),
            2, 24, 25 },
        ParseCase { "ignoredBytes", square(VecBytes(24, 25).op('M').op('F').op('x').color('f', 9, 9, 9)), 1, 24, 25 },
        ParseCase {
            "truncatedOperand", VecBytes(24, 25).color('f', 1, 2, 3).op('m', { 1, 1 }).bytes + "l\x01\x02", 1, 24, 25 },
        ParseCase { "nonFiniteSize", VecBytes(nan, 25).bytes, 0, 0, 0 },
        ParseCase { "giantSize", VecBytes(1e30f, 25).bytes, 0, 0, 0 },
        ParseCase { "negativeSize", VecBytes(-4, 25).bytes, 0, 0, 0 },
        ParseCase { "nonFinitePoints",
            VecBytes(24, 25).color('f', 1, 2, 3).op('m', { nan, 1 }).op('l', { 1, INFINITY }).bytes, 0, 24, 25 }),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(VecParseTest, turnsYUpsideDownAndSetsPaints)
{
    // X with -0 gives the first shape winding and X with 1 gives the second evenOdd; "p" ends the
    // first shape.
    const VectorImage image = parseVectorImage(VecBytes(24, 25)
                                                   .color('s', 0x10, 0x20, 0x30)
                                                   .number(1.5f)
                                                   .op('X', { -0.0f })
                                                   .op('m', { 0, 25 })
                                                   .op('l', { 24, 0 })
                                                   .op('p')
                                                   .color('f', 1, 2, 3)
                                                   .op('X', { 1 })
                                                   .op('m', { 0, 0 })
                                                   .op('v', { 1, 1, 2, 2 })
                                                   .bytes);
    ASSERT_EQ(image.shapes.size(), 2u);
    const auto& line = image.shapes[0].path.getElements();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].points[0], (Point { 0, 0 }));
    // With height 25, y becomes 25 - y: (0, 25) turns into (0, 0) and (24, 0) into (24, 25).
    EXPECT_EQ(line[1].points[0], (Point { 24, 25 }));
    EXPECT_EQ(image.shapes[0].path.getFillRule(), Path::FillRule::winding);
    ASSERT_TRUE(image.shapes[0].stroke);
    // The three colour bytes become an opaque colour with alpha 0xff.
    EXPECT_EQ(image.shapes[0].stroke->color, 0xff102030u);
    EXPECT_EQ(image.shapes[0].stroke->strokeWidth, 1.5f);
    EXPECT_EQ(image.shapes[1].path.getFillRule(), Path::FillRule::evenOdd);
    // The current point carries over into the next shape and starts the "v" curve.
    const auto& curve = image.shapes[1].path.getElements();
    EXPECT_EQ(curve[1].points[0], (Point { 0, 25 }));
}

TEST(VecParseTest, absurdStrokeWidthsAreClamped)
{
    // Huge, NaN, negative and infinite widths must all land within 0..256.
    for (const float width : { 1e30f, nan, -5.0f, INFINITY }) {
        const VectorImage image = parseVectorImage(square(VecBytes(24, 25).color('s', 1, 1, 1).number(width)));
        ASSERT_EQ(image.shapes.size(), 1u);
        EXPECT_GE(image.shapes[0].stroke->strokeWidth, 0.0f);
        EXPECT_LE(image.shapes[0].stroke->strokeWidth, 256.0f);
    }
}

// Random damage to a valid icon never reads past the data (ASan watches) nor makes a huge image.
TEST(VecParseTest, mutatedInputStaysBounded)
{
    const std::string valid = VecBytes(24, 24)
                                  .op('p')
                                  .color('f', 200, 10, 10)
                                  .op('X', { 1 })
                                  .op('m', { 2, 2 })
                                  .op('c', { 4, 4, 8, 8, 12, 2 })
                                  .op('y', { 20, 10, 22, 22 })
                                  .op('p')
                                  .color('s', 10, 10, 200)
                                  .number(2)
                                  .op('m', { 1, 1 })
                                  .op('L', { 23, 23 })
                                  .bytes;
    // A fixed seed makes every run apply the same 2000 damaged inputs, so a failure reproduces.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = valid;
        // One to six edits per round, each overwriting, truncating at or inserting one byte;
        // truncating to nothing ends the edits early.
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.resize(at);
                break;
            default:
                bytes.insert(at, 1, static_cast<char>(random()));
                break;
            }
        }
        // Heap copy of exactly the mutated length, so a read past the end is caught.
        const std::string exact(bytes.begin(), bytes.end());
        const VectorImage image = parseVectorImage(exact);
        ASSERT_LE(image.width, 16384.0f);
        ASSERT_LE(image.height, 16384.0f);
        for (const VectorShape& shape : image.shapes) {
            if (shape.stroke) {
                ASSERT_LE(shape.stroke->strokeWidth, 256.0f);
            }
        }
        Image target(32, 32);
        Canvas canvas(target);
        // Drawing into a small target runs the renderer on each damaged image too.
        image.draw(canvas, true, false, 0, false, 1);
    }
}

TEST(VectorDrawingTest, zoomSizesTheComponentAndStrokesSetTheOutset)
{
    UiTestTree tree;
    auto drawing = makePtr<VectorDrawing>(square(VecBytes(24, 25).color('s', 1, 1, 1).number(1.5f)));
    tree.root->addChild(drawing);
    // Before any update the drawing already takes the icon's natural size as its fixed size.
    EXPECT_EQ(drawing->getFixedSize(), (Size { 24, 25 }));
    drawing->setZoom(2);
    tree.ui->update();
    EXPECT_EQ(drawing->getFixedSize(), (Size { 48, 50 }));
    EXPECT_EQ(drawing->getSize(), (Size { 48, 50 }));
    // Zoom 2 doubles the size to 48 by 50, and the stroked icon gets an outset of 4.
    EXPECT_EQ(drawing->getPaintOutset(), 4);
    drawing->setData(square(VecBytes(10, 10).color('f', 1, 1, 1)));
    tree.ui->update();
    // A fill-only icon still keeps an outset of 2.
    EXPECT_EQ(drawing->getPaintOutset(), 2);
    drawing->loadResource(L"icons/missing.vec");
    tree.ui->update();
    // A resource that cannot be found leaves a zero size.
    EXPECT_EQ(drawing->getSize(), (Size { 0, 0 }));
}

TEST(VectorDrawingTest, firstShapeIsOnTopAndOverrideColourReplacesAlpha)
{
    const VectorImage image = parseVectorImage(
        square(VecBytes(10, 10).color('f', 255, 0, 0)) + "p" + square(VecBytes(0, 0).color('f', 0, 0, 255)).substr(17));
    Image target(10, 10);
    {
        Canvas canvas(target);
        image.draw(canvas, false, false, 0, false, 1);
    }
    // (8, 5) lies where both shapes overlap and shows the first shape's colour, so the first is
    // painted over later ones.
    EXPECT_EQ(target.pixel(8, 5), 0xffff0000u);
    Image tinted(10, 10);
    {
        Canvas canvas(tinted);
        // With the override flag set, 0x80ffffff replaces the paint, alpha included.
        parseVectorImage(square(VecBytes(10, 10).color('f', 255, 0, 0)))
            .draw(canvas, false, true, 0x80ffffff, false, 1);
    }
    EXPECT_EQ(tinted.pixel(8, 5), 0x80808080u);
}

TEST(VectorDrawingTest, iconsInTwoColoursAndZooms)
{
    UiTestTree tree;
    // Three icons at zoom 1 in their own colours, then the same three at 1.5 with the override
    // colour, in one row.
    auto window = OffscreenWindow::create(tree.ui, Size { 190, 50 });
    tree.root->setBackgroundColor(0xff202428);
    auto row = makePtr<HListContainer>();
    row->setSpacing(6);
    row->setPadding(4);
    tree.root->addChild(row);
    const wchar_t* names[] = { L"icons/done.vec", L"icons/warning.vec", L"icons/checkbox_checked.vec" };
    for (const float zoom : { 1.0f, 1.5f }) {
        for (const wchar_t* name : names) {
            auto icon = makePtr<VectorDrawing>(Resource::get(name).data);
            icon->setZoom(zoom);
            icon->setVerticalAlignment(Alignment::center);
            if (zoom > 1) {
                icon->setOverrideColorEnabled(true);
                icon->setOverrideColor(0xff4fc3f7);
            }
            row->addChild(icon);
        }
    }
    window->pump();
    // The back buffer must match the stored reference named "vector-icons".
    test::expectMatchesReference(window->getBackBuffer(), "vector-icons");
}

} // namespace
} // namespace vld
