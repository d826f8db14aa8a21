/*
 * Checks style collections on their own and style inheritance through the component tree. The
 * first tests cover StyleCollection directly: whether set reports a change, the defaults of absent
 * keys, and how merge copies entries. The rest attach components under a tree and run update
 * passes, checking that own values override inherited ones, that changes reach deeper descendants,
 * that style links track another style until set directly, and that the font is built from the
 * text styles.
 */
#include "UiTestTree.h"

#include "common/ui/ThemeColors.h"

#include <gtest/gtest.h>

namespace vld {
namespace {

using test::UiTestTree;

TEST(StyleCollectionTest, setReportsWhetherTheOwnValueChanged)
{
    StyleCollection parentStyles;
    parentStyles.set<styles::TextSize>(14);
    StyleCollection styles;
    // An inherited entry gives the value 14 but is not counted as an own value.
    EXPECT_TRUE(styles.inheritEntry(*parentStyles.getEntries().begin()->second));
    EXPECT_EQ(styles.read<styles::TextSize>(), 14);
    // The same value, but the own flag is new.
    EXPECT_TRUE(styles.set<styles::TextSize>(14));
    // Setting the same own value again is reported as no change.
    EXPECT_FALSE(styles.set<styles::TextSize>(14));
    EXPECT_TRUE(styles.set<styles::TextSize>(15));
    // A key that was absent counts as changed even when it is set to false.
    EXPECT_TRUE(styles.set<styles::TextItalic>(false));
}

TEST(StyleCollectionTest, absentKeysReadAsTheirDefaults)
{
    const StyleCollection styles;
    EXPECT_EQ(styles.read<styles::TextColor>(), 0xffffffffu);
    EXPECT_EQ(styles.read<styles::TextSize>(), 10);
    EXPECT_EQ(styles.read<styles::HandleColor>(), themeColors().handle);
    // The hover text colour has no default of its own and reads the handle colour.
    EXPECT_EQ(styles.read<styles::TextColorHover>(), themeColors().handle);
    // This key has no default, so tryRead gives an empty optional.
    EXPECT_FALSE(styles.tryRead<styles::MetaModeMouseCursor>().has_value());
}

TEST(StyleCollectionTest, mergeTakesEveryValueAsOwn)
{
    StyleCollection base;
    base.set<styles::TextSize>(12);
    base.set<styles::TextWeight>(2);
    StyleCollection preset;
    EXPECT_TRUE(preset.merge(base));
    EXPECT_TRUE(preset.find<styles::TextSize>()->hasOwnValue());
    // A second merge of the same values changes nothing.
    EXPECT_FALSE(preset.merge(base));
    preset.set<styles::TextWeight>(0);
    EXPECT_EQ(preset.read<styles::TextWeight>(), 0);
    // Entries are copied, so changing the preset leaves the base as it was.
    EXPECT_EQ(base.read<styles::TextWeight>(), 2);
}

TEST(StyleTest, ownValueStopsInheritanceAndResetShowsTheAncestorsCurrentValue)
{
    UiTestTree tree;
    auto container = tree.root->addChild(makePtr<UIComponent>());
    auto label = container->addChild(makePtr<UIComponent>());
    container->setStyle<styles::TextColor>(0xff112233);
    tree.ui->update();
    EXPECT_EQ(label->getTextPaint().color, 0xff112233u);

    label->setStyle<styles::TextColor>(0xff445566);
    container->setStyle<styles::TextColor>(0xff778899);
    tree.ui->update();
    // The label's own value overrides the container's later change.
    EXPECT_EQ(label->getTextPaint().color, 0xff445566u);

    label->resetStyle<styles::TextColor>();
    tree.ui->update();
    // After reset the label shows the container's current value, not the one it had when the label
    // first set its own.
    EXPECT_EQ(label->getTextPaint().color, 0xff778899u);
}

TEST(StyleTest, styleChangesReachGrandchildrenInOnePass)
{
    UiTestTree tree;
    auto container = tree.root->addChild(makePtr<UIComponent>());
    auto middle = container->addChild(makePtr<UIComponent>());
    auto leaf = middle->addChild(makePtr<UIComponent>());
    tree.ui->update();
    container->setStyle<styles::TextSize>(20);
    tree.ui->update();
    // One update carries the change through the middle component to the leaf.
    EXPECT_EQ(leaf->getFont().size, 20);
}

TEST(StyleTest, setStylesWithEqualOwnValuesInvalidatesNothing)
{
    UiTestTree tree;
    auto component = tree.root->addChild(makePtr<UIComponent>());
    component->setStyle<styles::TextSize>(12);
    component->setStyle<styles::TextWeight>(2);
    tree.ui->update();
    StyleCollection same;
    same.set<styles::TextSize>(12);
    same.set<styles::TextWeight>(2);
    component->setStyles(same);
    // Own values equal to those already set do not mark the component for update.
    EXPECT_FALSE(component->needsUpdate());
    same.set<styles::TextWeight>(0);
    component->setStyles(same);
    EXPECT_TRUE(component->needsUpdate());
}

TEST(StyleTest, backgroundFollowsItsStyleUntilSetDirectly)
{
    UiTestTree tree;
    auto container = tree.root->addChild(makePtr<UIComponent>());
    auto panel = container->addChild(makePtr<UIComponent>());
    panel->setBackgroundColor(StyleLink<styles::PanelBackgroundColor> {});
    // The linked colour reads its style at once, here the theme default, with no update pass
    // needed.
    EXPECT_EQ(panel->getBackgroundColor(), themeColors().panelBackground);

    container->setStyle<styles::PanelBackgroundColor>(0xff010203);
    tree.ui->update();
    EXPECT_EQ(panel->getBackgroundColor(), 0xff010203u);

    panel->setBackgroundColor(0xffaabbcc);
    container->setStyle<styles::PanelBackgroundColor>(0xff040506);
    tree.ui->update();
    // Setting the colour directly ends the link, so the container's later change is ignored.
    EXPECT_EQ(panel->getBackgroundColor(), 0xffaabbccu);
}

TEST(StyleTest, boundColourCanGoThroughAFunction)
{
    UiTestTree tree;
    auto panel = tree.root->addChild(makePtr<UIComponent>());
    panel->setStyle<styles::AlertColor>(0xff000010);
    panel->setBackgroundColor(StyleLink<styles::AlertColor> {}, [](Color c) { return c + 1; });
    // The function is applied to the style's value, both now and after each later change.
    EXPECT_EQ(panel->getBackgroundColor(), 0xff000011u);
    panel->setStyle<styles::AlertColor>(0xff000020);
    tree.ui->update();
    EXPECT_EQ(panel->getBackgroundColor(), 0xff000021u);
}

TEST(StyleTest, styleLinkMakesOneStyleFollowAnother)
{
    UiTestTree tree;
    auto container = tree.root->addChild(makePtr<UIComponent>());
    auto link = container->addChild(makePtr<UIComponent>());
    link->setStyle<styles::TextColor>(StyleLink<styles::ActiveColor> {});
    // The text colour reads the active colour as soon as the link is set.
    EXPECT_EQ(link->readStyle<styles::TextColor>(), themeColors().active);

    container->setStyle<styles::ActiveColor>(0xff0000aa);
    tree.ui->update();
    EXPECT_EQ(link->readStyle<styles::TextColor>(), 0xff0000aau);

    // Setting the style directly releases the link.
    link->setStyle<styles::TextColor>(0xff00aa00);
    container->setStyle<styles::ActiveColor>(0xff0000bb);
    tree.ui->update();
    EXPECT_EQ(link->readStyle<styles::TextColor>(), 0xff00aa00u);
}

TEST(StyleTest, fontWithoutTextStylesHasTheDefaults)
{
    UIComponent component;
    const Font font = component.getFont();
    EXPECT_EQ(font.size, 10);
    // With no text styles the font is 10 in size, weighs 400 and is not italic.
    EXPECT_EQ(font.weight, 400);
    EXPECT_FALSE(font.italic);
    EXPECT_TRUE(font.family.empty());
}

TEST(StyleTest, fontFollowsTextStyleChanges)
{
    UiTestTree tree;
    auto component = tree.root->addChild(makePtr<UIComponent>());
    tree.ui->update();
    EXPECT_EQ(component->getFont().weight, 400);
    component->setStyle<styles::TextWeight>(2);
    component->setStyle<styles::TextItalic>(true);
    component->setStyle<styles::TextTypeFace>(L"Sans");
    tree.ui->update();
    const Font font = component->getFont();
    // TextWeight 2 gives a font weight of 700.
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.italic);
    EXPECT_EQ(font.family, L"Sans");
}

TEST(StyleTest, childAttachedUnderTenStylesInheritsThemWithOneNotification)
{
    UiTestTree tree;
    auto parent = tree.root->addChild(makePtr<UIComponent>());
    parent->setStyles(themeStyles());
    tree.ui->update();
    // Checks that the theme holds enough entries for the test to mean something.
    ASSERT_GE(parent->getStyles().getEntries().size(), 10u);

    auto child = makePtr<UIComponent>();
    int notifications = 0;
    auto token = makePtr<int>();
    child->onStylesChanged.connect(token, [&notifications](UIComponent&) { ++notifications; });
    parent->addChild(child);
    // Attaching takes in every inherited style at once and fires one change notice, not one for
    // each entry.
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(child->getStyles().getEntries().size(), parent->getStyles().getEntries().size());
    for (const auto& [key, value] : child->getStyles().getEntries())
        EXPECT_EQ(value->keyType(), key);
    EXPECT_EQ(child->readStyle<styles::TextSize>(), 12);
    // The value is inherited from the parent, so the child does not hold it as its own.
    EXPECT_FALSE(child->getStyles().find<styles::TextSize>()->hasOwnValue());
}

} // namespace
} // namespace vld
