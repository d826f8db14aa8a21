/*
 * Tests the text tokenizer and the SVG reader built on it. The checks cover number and colour
 * reading, whole documents with their view box, fill and stroke inheritance through groups, path
 * geometry, damaged input and golden renders of two bundled resources. The points and verbs
 * helpers flatten a parsed Path into plain lists, so expected geometry can be written inline.
 * Several kinds of broken structure yield an image with no shapes and zero size.
 */
#include "GoldenImage.h"

#include "common/ui/Resource.h"
#include "common/ui/SvgReader.h"
#include "common/ui/TextTokenizer.h"
#include "common/ui/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace vld {
namespace {

std::string svg(const std::string& body)
{
    return "<svg viewBox=\"0 0 20 10\">" + body + "</svg>";
}

std::vector<Point> points(const Path& path)
{
    std::vector<Point> result;
    for (const Path::Element& element : path.getElements()) {
        // A cubic element carries two control points and an end point, close carries none and
        // every other verb carries one. So M, L, C and Z yield 1+1+3+0 points.
        const int count = element.verb == Path::Verb::cubic ? 3 : element.verb == Path::Verb::close ? 0 : 1;
        for (int i = 0; i < count; ++i)
            result.push_back(element.points[i]);
    }
    return result;
}

std::vector<Path::Verb> verbs(const Path& path)
{
    std::vector<Path::Verb> result;
    for (const Path::Element& element : path.getElements())
        result.push_back(element.verb);
    return result;
}

TEST(TextTokenizerTest, tokensMarksAndLines)
{
    TextTokenizer tokens("ab_c -x\n// /* */ y");
    // The second argument lists extra characters allowed inside a word, so "_" keeps "ab_c" whole.
    EXPECT_EQ(tokens.next(false, "_"), "ab_c");
    // With true the token is only looked at: "-x" comes back but the cursor stays put. The next
    // calls therefore read the same text again, split as "-" and "x".
    EXPECT_EQ(tokens.next(true, "-"), "-x");
    EXPECT_EQ(tokens.next(false, ""), "-");
    EXPECT_EQ(tokens.next(false, ""), "x");
    EXPECT_EQ(tokens.next(false, ""), "//");
    EXPECT_EQ(tokens.getLine(), 1u);
    EXPECT_EQ(tokens.next(false, ""), "/*");
    EXPECT_EQ(tokens.next(false, ""), "*/");
    EXPECT_EQ(tokens.next(false, ""), "y");
    // At the end of the text next returns an empty string.
    EXPECT_EQ(tokens.next(false, ""), "");
}

TEST(TextTokenizerTest, balancedPiecesNestAndFailWithoutMoving)
{
    TextTokenizer tokens(" (a (b) c) d");
    EXPECT_EQ(tokens.nextBalanced("(", ")", true), "(a (b) c)");
    EXPECT_EQ(tokens.next(false, ""), "d");

    TextTokenizer unclosed("(a (b)");
    // With no matching close the call returns empty and leaves the cursor at the start.
    EXPECT_EQ(unclosed.nextBalanced("(", ")", true), "");
    EXPECT_EQ(unclosed.getCursor(), 0u);

    TextTokenizer commented("(a /* ) */ b)");
    EXPECT_EQ(commented.nextBalanced("(", ")", false), "(a /* ) */ b)");
    TextTokenizer literal("(a /* ) */ b)");
    EXPECT_EQ(literal.nextBalanced("(", ")", true), "(a /* )");

    TextTokenizer found("abc;def");
    EXPECT_TRUE(found.find(";"));
    // A successful find sets the token start to the match's offset and moves the cursor just past
    // it. A failed second search leaves the cursor at 4.
    EXPECT_EQ(found.getTokenStart(), 3u);
    EXPECT_FALSE(found.find(";"));
    EXPECT_EQ(found.getCursor(), 4u);
}

struct NumberCase {
    const char* text;
    std::vector<float> numbers;
};

class SvgNumberTest : public testing::TestWithParam<NumberCase> { };

TEST_P(SvgNumberTest, readsSeparatedNumbers)
{
    const std::string_view text = GetParam().text;
    std::size_t position = 0;
    std::vector<float> read;
    // The cap of ten reads ends the loop if a call ever fails to move the position.
    while (position < text.size() && read.size() < 10)
        read.push_back(readSvgNumber(text, position));
    EXPECT_EQ(read, GetParam().numbers);
}

// A second dot or a minus sign starts a new number, so "1.5.5" reads as 1.5 then .5. Blanks and
// runs of commas are skipped. A lone "-" reads as 0 and still moves past the sign.
INSTANTIATE_TEST_SUITE_P(Cases, SvgNumberTest,
    testing::Values(NumberCase { "1.5.5", { 1.5f, 0.5f } }, NumberCase { "10-5", { 10, -5 } },
        NumberCase { " , 3,,4 ", { 3, 4 } }, NumberCase { "-.25 .5", { -0.25f, 0.5f } }, NumberCase { "-", { 0 } }));

TEST(SvgReaderTest, numbersIgnoreTheLocale)
{
    // A locale whose decimal mark is a comma must not change what a file means.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // If the locale is not installed, setlocale returns null and the C locale stays in effect.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    std::size_t position = 0;
    const float value = readSvgNumber("2.5", position);
    const VectorImage image = parseSvg("<svg viewBox=\"0 0 12.5 7.25\"/>");
    // The locale is put back before any check, so later tests run under the one they started with.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(image.width, 12.5f);
    EXPECT_EQ(image.height, 7.25f);
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

struct ColourCase {
    const char* value;
    std::optional<Color> colour;
};

class SvgColourTest : public testing::TestWithParam<ColourCase> { };

TEST_P(SvgColourTest, readsTheSubset)
{
    const std::optional<Paint> paint = parseSvgColour(GetParam().value);
    ASSERT_EQ(paint.has_value(), GetParam().colour.has_value()) << GetParam().value;
    if (paint) {
        EXPECT_EQ(paint->color, *GetParam().colour) << GetParam().value;
    }
}

// Three hex digits double each digit ("#aBc" is aabbcc), and letters may be either case. Eight
// digits keep the first six, and alpha is always ff. rgb() clamps each value to 0..255, so 300
// gives ff and -4 gives 00. Of the colour words only white is read; black and none give no colour.
INSTANTIATE_TEST_SUITE_P(Cases, SvgColourTest,
    testing::Values(ColourCase { "#444", 0xff444444 }, ColourCase { "#ababab", 0xffababab },
        ColourCase { "#ABABAB", 0xffababab }, ColourCase { "#aBc", 0xffaabbcc }, ColourCase { "#12345678", 0xff123456 },
        ColourCase { "#12g456", std::nullopt }, ColourCase { "#1234", std::nullopt }, ColourCase { "#", std::nullopt },
        ColourCase { "rgb(1, 2,3)", 0xff010203 }, ColourCase { "rgb(300,-4,255)", 0xffff00ff },
        ColourCase { "rgb(1,2)", std::nullopt }, ColourCase { "rgb(1,x,3)", std::nullopt },
        ColourCase { "rgb(1,2,3", std::nullopt }, ColourCase { "white", 0xffffffff },
        ColourCase { "black", std::nullopt }, ColourCase { "none", std::nullopt }, ColourCase { "", std::nullopt }));

struct DocumentCase {
    const char* name;
    std::string text;
    std::size_t shapes;
    float width;
    float height;
};

class SvgDocumentTest : public testing::TestWithParam<DocumentCase> { };

TEST_P(SvgDocumentTest, readsShapesAndSize)
{
    const VectorImage image = parseSvg(GetParam().text);
    EXPECT_EQ(image.shapes.size(), GetParam().shapes);
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
}

// A view box needs exactly four numbers, separated by blanks or commas; fewer numbers, or a word
// among them, empties the image. Six shape elements give five shapes here. A title, or a comment
// holding ">", stops the reading and keeps only the shapes before it. A mismatched or stray close
// tag, or a nested svg, empties the whole image. Unclosed elements and an unterminated last tag
// keep what was read.
INSTANTIATE_TEST_SUITE_P(Cases, SvgDocumentTest,
    testing::Values(DocumentCase { "allShapes",
                        svg("<path d=\"M0 0L1 1\"/><rect/><circle r=\"1\"/><polygon points=\"0 0 1 1\"/>"
                            "<polyline points=\"0 0 1 1\"/><g><line/></g>"),
                        5, 20, 10 },
        DocumentCase { "commasInViewBox", "<svg viewBox=\"0,0,16,15\"><rect/></svg>", 1, 16, 15 },
        DocumentCase { "threeNumberViewBox", "<svg viewBox=\"0 0 16\"><rect/></svg>", 0, 0, 0 },
        DocumentCase { "wordInViewBox", "<svg viewBox=\"0 0 16 x\"><rect/></svg>", 0, 0, 0 },
        DocumentCase { "noViewBox", "<svg><rect/></svg>", 0, 0, 0 },
        DocumentCase { "declarationsAndComments", "<?xml version=\"1.0\"?><!DOCTYPE svg>" + svg("<!-- a --><rect/>"), 1,
            20, 10 },
        DocumentCase { "textEndsTheReading", svg("<rect/><title>t</title><rect/>"), 1, 20, 10 },
        DocumentCase { "commentWithCloseMark", svg("<rect/><!-- a > b --><rect/>"), 1, 20, 10 },
        DocumentCase { "mismatchedClose", svg("<rect/><g></h></g>"), 0, 0, 0 },
        DocumentCase { "closeWithoutOpen", "</g>", 0, 0, 0 },
        DocumentCase { "nestedSvg", svg("<rect/><g><svg viewBox=\"0 0 1 1\"/></g>"), 0, 0, 0 },
        DocumentCase { "unclosedElements", "<svg viewBox=\"0 0 4 4\"><g><rect/>", 1, 4, 4 },
        DocumentCase { "unterminatedTag", svg("<rect/><rect"), 1, 20, 10 }));

VectorShape onlyShape(const VectorImage& image)
{
    EXPECT_EQ(image.shapes.size(), 1u);
    // Returns an empty shape when none was read, so a failed count check does not also index an
    // empty vector.
    return image.shapes.empty() ? VectorShape {} : image.shapes.front();
}

struct FillCase {
    const char* name;
    std::string body;
    std::optional<Color> fill;
    std::optional<Color> stroke;
};

class SvgPaintTest : public testing::TestWithParam<FillCase> { };

TEST_P(SvgPaintTest, choosesFillAndStroke)
{
    const VectorShape shape = onlyShape(parseSvg(svg(GetParam().body)));
    ASSERT_EQ(shape.fill.has_value(), GetParam().fill.has_value());
    if (shape.fill) {
        EXPECT_EQ(shape.fill->color, *GetParam().fill);
    }
    ASSERT_EQ(shape.stroke.has_value(), GetParam().stroke.has_value());
    if (shape.stroke) {
        EXPECT_EQ(shape.stroke->color, *GetParam().stroke);
        EXPECT_EQ(shape.stroke->style, Paint::Style::stroke);
        EXPECT_EQ(shape.stroke->strokeWidth, 0);
    }
}

// An attribute beats the same property given in style. A colour word other than white leaves no
// paint. A single-quoted value drops every attribute of the element, including the double-quoted
// fill. Fill comes from the innermost group that sets it, while stroke still comes from the outer
// group. An unreadable group colour gives no fill.
INSTANTIATE_TEST_SUITE_P(Cases, SvgPaintTest,
    testing::Values(FillCase { "styleWhite", "<rect style=\"fill:white;\"/>", 0xffffffff, std::nullopt },
        FillCase { "styleHex", "<rect style=\"fill:#ababab;fill-opacity:1\"/>", 0xffababab, std::nullopt },
        FillCase { "attributeWinsOverStyle", "<rect fill=\"#111\" style=\"fill:#222\"/>", 0xff111111, std::nullopt },
        FillCase { "colourWord", "<rect fill=\"red\"/>", std::nullopt, std::nullopt },
        FillCase { "singleQuotesDropAllAttributes", "<rect fill=\"#111\" stroke='#222'/>", std::nullopt, std::nullopt },
        FillCase { "innermostGroupDecides", "<g fill=\"#111\" stroke=\"#333\"><g fill=\"#222\"><rect/></g></g>",
            0xff222222, 0xff333333 },
        FillCase { "ownColourWins", "<g fill=\"#111\"><rect fill=\"#444\"/></g>", 0xff444444, std::nullopt },
        FillCase { "unreadableGroupColourLeavesNone", "<g fill=\"blue\"><rect/></g>", std::nullopt, std::nullopt }));

struct PathCase {
    const char* name;
    std::string element;
    std::vector<Point> points;
};

class SvgGeometryTest : public testing::TestWithParam<PathCase> { };

TEST_P(SvgGeometryTest, buildsThePath)
{
    EXPECT_EQ(points(onlyShape(parseSvg(svg(GetParam().element))).path), GetParam().points);
}

// Implicit coordinates after M, arcs and exponents leave the one shape with an empty path. S
// reflects the previous second control point through the current point: (2,1) about (3,0) gives
// (4,-1). After a line the current point (3,0) is used instead. Quadratics become cubics with
// controls two thirds of the way to the quadratic control: (0,0) + 2/3·(3,3) = (2,2). Matrices
// apply innermost first: (0,0) moves to (1,0), then doubles to (2,0). Five-number matrices and
// other transforms are ignored. Points stop at the first unreadable value.
INSTANTIATE_TEST_SUITE_P(Cases, SvgGeometryTest,
    testing::Values(PathCase { "implicitLineAfterMove", "<path d=\"M10 20 30 40\"/>", {} },
        PathCase { "repeatedLine", "<path d=\"M10,20L30,40 50,60\"/>", { { 10, 20 }, { 30, 40 }, { 50, 60 } } },
        PathCase { "relativeAndAxisLines", "<path d=\"m1 2 l3 4 h5 v-6 H0 V1\"/>",
            { { 1, 2 }, { 4, 6 }, { 9, 6 }, { 9, 0 }, { 0, 0 }, { 0, 1 } } },
        PathCase { "arc", "<path d=\"M0 0 A 5 5 0 0 1 10 10\"/>", {} },
        PathCase { "exponent", "<path d=\"M1e2 0\"/>", {} },
        PathCase { "smoothCubicReflects", "<path d=\"M0 0 C1 1 2 1 3 0 S5 -1 6 0\"/>",
            { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 0 }, { 4, -1 }, { 5, -1 }, { 6, 0 } } },
        PathCase { "relativeSmoothCubicReflects", "<path d=\"M0 0 c1 1 2 1 3 0 s2 -1 3 0\"/>",
            { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 0 }, { 4, -1 }, { 5, -1 }, { 6, 0 } } },
        PathCase { "smoothCubicWithoutCubicBefore", "<path d=\"M0 0 L3 0 S5 -1 6 0\"/>",
            { { 0, 0 }, { 3, 0 }, { 3, 0 }, { 5, -1 }, { 6, 0 } } },
        // The quadratic (0,0) (3,3) (6,0) and its reflection (9,-3) to (12,0), as cubics.
        PathCase { "smoothQuadReflects", "<path d=\"M0 0 Q3 3 6 0 T12 0\"/>",
            { { 0, 0 }, { 2, 2 }, { 4, 2 }, { 6, 0 }, { 8, -2 }, { 10, -2 }, { 12, 0 } } },
        PathCase { "groupMatrix", "<g transform=\"matrix(1,0,0,1,-44,-74.5)\"><path d=\"M44 74.5 L45 75.5\"/></g>",
            { { 0, 0 }, { 1, 1 } } },
        PathCase { "innerMatrixFirst",
            "<g transform=\"matrix(2,0,0,2,0,0)\"><g transform=\"matrix(1,0,0,1,1,0)\">"
            "<path d=\"M0 0\"/></g></g>",
            { { 2, 0 } } },
        PathCase { "fiveNumberMatrixIgnored", "<g transform=\"matrix(2,0,0,2,5)\"><path d=\"M1 1\"/></g>", { { 1, 1 } } },
        PathCase { "otherTransformIgnored", "<g transform=\"rotate(90,0,0,1,5,5)\"><path d=\"M1 1\"/></g>", { { 1, 1 } } },
        PathCase { "rect", "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>", { { 1, 2 }, { 4, 2 }, { 4, 6 }, { 1, 6 } } },
        PathCase { "polygon", "<polygon points=\"0,0 4,0 4,4\"/>", { { 0, 0 }, { 4, 0 }, { 4, 4 } } },
        PathCase { "pointsWithJunk", "<polyline points=\"0,0 4,0 x 9\"/>", { { 0, 0 }, { 4, 0 } } }));

TEST(SvgReaderTest, roundedRectsAndCircles)
{
    const VectorImage image = parseSvg(svg("<rect width=\"10\" height=\"10\" ry=\"2\"/><circle cx=\"5\" cy=\"6\" r=\"2\"/>"
                                           "<circle x=\"7\" y=\"8\" r=\"1\"/>"));
    ASSERT_EQ(image.shapes.size(), 3u);
    const std::vector<Point> corner = points(image.shapes[0].path);
    ASSERT_FALSE(corner.empty());
    // With only ry given, the horizontal radius is 2 as well. The outline starts at (2,0) on the
    // top edge, its fifth point is (10,2) on the right edge, and it closes with the winding rule.
    EXPECT_EQ(corner.front(), (Point { 2, 0 }));
    EXPECT_EQ(corner[4], (Point { 10, 2 }));
    EXPECT_EQ(verbs(image.shapes[0].path).back(), Path::Verb::close);
    EXPECT_EQ(image.shapes[0].path.getFillRule(), Path::FillRule::winding);
    // A circle starts at (cx + r, cy), so centre (5,6) with r 2 gives (7,6). The third circle
    // gives x and y in place of cx and cy, and they are still read as its centre: (7+1, 8).
    EXPECT_EQ(points(image.shapes[1].path).front(), (Point { 7, 6 }));
    EXPECT_EQ(points(image.shapes[2].path).front(), (Point { 8, 8 }));
}

TEST(SvgReaderTest, trashcanResource)
{
    const VectorImage image = parseVectorImage(Resource::get(L"icons/trashcan.svg").data);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 15);
    ASSERT_EQ(image.shapes.size(), 3u);
    for (const VectorShape& shape : image.shapes) {
        ASSERT_TRUE(shape.fill);
        EXPECT_EQ(shape.fill->color, 0xff444444);
        EXPECT_FALSE(shape.path.isEmpty());
    }
}

const char* const svgResources[] = { "icons/trashcan.svg", "the_end.svg" };

TEST(SvgReaderTest, survivesMutatedResources)
{
    // Damaged files must end in some image, never in a crash or a hang.
    std::mt19937 random(1234);
    // The fixed seed makes every run try the same 4000 mutations. Inserted characters come from
    // markup, number and path-command syntax.
    const std::string alphabet = "<>/=\"'!?-.,#()MmLlCcSsQqTtHhVvZzAa0123456789e: \n";
    for (const char* name : svgResources) {
        const std::string original = Resource::get(std::wstring(name, name + std::strlen(name))).data;
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 2000; ++round) {
            std::string mutated = original;
            // Each round applies one to four edits to a fresh copy. An edit either erases up to
            // eight bytes, inserts one alphabet character, overwrites a byte with any value, or
            // cuts the text at the chosen offset. Edits stop early once the text is empty.
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int edit = 0; edit < edits && !mutated.empty(); ++edit) {
                const std::size_t at = random() % mutated.size();
                switch (random() % 4) {
                case 0:
                    mutated.erase(at, 1 + random() % 8);
                    break;
                case 1:
                    mutated.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                case 2:
                    mutated[at] = static_cast<char>(random() % 256);
                    break;
                default:
                    mutated.resize(at);
                    break;
                }
            }
            const VectorImage image = parseVectorImage(mutated);
            EXPECT_LE(image.shapes.size(), 16u);
        }
    }
}

class SvgGoldenTest : public testing::TestWithParam<int> { };

TEST_P(SvgGoldenTest, resourcesRender)
{
    const int scale = GetParam();
    const VectorImage trashcan = parseVectorImage(Resource::get(L"icons/trashcan.svg").data);
    const VectorImage picture = parseVectorImage(Resource::get(L"the_end.svg").data);
    // The two images sit side by side with a 4-unit gap, all times the scale. The height follows
    // the_end.svg alone.
    Image target(static_cast<int>((trashcan.width + picture.width + 4) * static_cast<float>(scale)),
        static_cast<int>(picture.height * static_cast<float>(scale)));
    {
        // The canvas lives in its own block, so it is destroyed before the target is compared.
        Canvas canvas(target);
        canvas.drawColor(0xff808080);
        // Scaling the canvas renders the vectors at the higher resolution, so scale 3 is checked
        // against its own reference.
        canvas.scale(static_cast<float>(scale), static_cast<float>(scale));
        trashcan.draw(canvas, true, false, 0, false, 0);
        canvas.translate(trashcan.width + 4, 0);
        picture.draw(canvas, true, false, 0, false, 0);
    }
    test::expectMatchesReference(target, scale == 1 ? "svg-resources-scale1" : "svg-resources-scale3");
}

INSTANTIATE_TEST_SUITE_P(Scales, SvgGoldenTest, testing::Values(1, 3));

} // namespace
} // namespace vld
