/*
 * Tests the component tree: the order of attach and detach events, child insertion and removal,
 * visibility inherited from ancestors, mapping between local and window coordinates, bounds that
 * include overhanging children and shadows, ancestry queries, frame requests that move between
 * windows, bubbling custom events, and focus loss on removal. EventLog gathers the events of
 * several components into one list, so the order across a parent and its children can be compared
 * exactly.
 */
#include "UiTestTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vld {
namespace {

using test::UiTestTree;

// Records the tree events of several components in one list.
struct EventLog {
    // Each lambda captures name by value, so the text stays valid after the caller's string is
    // gone. All connections share the log's token.
    void watch(UIComponent& component, const std::string& name)
    {
        component.onAttached.connect(
            token, [this, name](UIComponent&, ptr<UI>) { entries.push_back("attached " + name); });
        component.onDetaching.connect(
            token, [this, name](UIComponent&, ptr<UI>) { entries.push_back("detaching " + name); });
        component.onDetached.connect(
            token, [this, name](UIComponent&, ptr<UI>) { entries.push_back("detached " + name); });
        component.onChildAdded.connect(token, [this, name](UIComponent&, int index, ptr<UIComponent>) {
            entries.push_back("added to " + name + " at " + std::to_string(index));
        });
        component.onChildRemoved.connect(token, [this, name](UIComponent&, int index, ptr<UIComponent>) {
            entries.push_back("removed from " + name + " at " + std::to_string(index));
        });
    }

    // Every connection made by watch is registered with this one token, which is owned by the log.
    ptr<int> token = makePtr<int>();
    std::vector<std::string> entries;
};

TEST(ComponentTreeTest, attachingAParentLaterAttachesTheSubtreeParentsFirst)
{
    UiTestTree tree;
    auto parent = makePtr<UIComponent>();
    auto child = makePtr<UIComponent>();
    EventLog log;
    log.watch(*parent, "parent");
    log.watch(*child, "child");

    parent->addChild(child);
    // Adding to a parent outside any UI fires only the child-added event, and the child gets no
    // UI.
    EXPECT_EQ(log.entries, (std::vector<std::string> { "added to parent at 0" }));
    EXPECT_EQ(child->getUI(), nullptr);

    log.entries.clear();
    tree.root->addChild(parent);
    // Attaching later fires "attached" parent first, then child. The root is not watched, so its
    // child-added event does not appear.
    EXPECT_EQ(log.entries, (std::vector<std::string> { "attached parent", "attached child" }));
    EXPECT_EQ(child->getUI(), tree.ui);
}

TEST(ComponentTreeTest, removingFiresDetachingOnTheSubtreeBeforeDetached)
{
    UiTestTree tree;
    auto parent = tree.root->addChild(makePtr<UIComponent>());
    auto child = parent->addChild(makePtr<UIComponent>());
    EventLog log;
    log.watch(*tree.root, "root");
    log.watch(*parent, "parent");
    log.watch(*child, "child");

    tree.root->removeChild(parent);
    // Removal fires "detaching" down the whole subtree first, then "detached" in the same order,
    // and last the parent's child-removed event with the former index.
    EXPECT_EQ(log.entries,
        (std::vector<std::string> {
            "detaching parent", "detaching child", "detached parent", "detached child", "removed from root at 0" }));
    EXPECT_EQ(parent->getParent(), nullptr);
    EXPECT_EQ(child->getUI(), nullptr);

    log.entries.clear();
    // The update clears the root's pending flag. Removing a component that is no longer its child
    // then fires nothing, yet the test expects the root to be marked for update again.
    tree.ui->update();
    tree.root->removeChild(parent);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(tree.root->needsUpdate());
}

TEST(ComponentTreeTest, insertChildBeyondTheEndAppendsAndReportsTheRealIndex)
{
    auto parent = makePtr<UIComponent>();
    parent->addChild(makePtr<UIComponent>());
    EventLog log;
    log.watch(*parent, "parent");
    auto inserted = makePtr<UIComponent>();
    // With one existing child, index 6 is beyond the end, so the child is appended and the event
    // reports index 1.
    parent->insertChild(6, inserted);
    EXPECT_EQ(parent->getChildren().back(), inserted);
    EXPECT_EQ(log.entries, (std::vector<std::string> { "added to parent at 1" }));

    auto first = makePtr<UIComponent>();
    parent->insertChild(0, first);
    EXPECT_EQ(parent->getChildren().front(), first);
}

TEST(ComponentTreeTest, removeAllChildrenDetachesWithoutChildRemovedEvents)
{
    UiTestTree tree;
    auto a = tree.root->addChild(makePtr<UIComponent>());
    auto b = tree.root->addChild(makePtr<UIComponent>());
    EventLog log;
    log.watch(*tree.root, "root");
    log.watch(*a, "a");
    log.watch(*b, "b");
    tree.root->removeAllChildren();
    // Unlike removeChild, each child gets "detaching" and then "detached" before the next child,
    // and no child-removed event fires.
    EXPECT_EQ(log.entries, (std::vector<std::string> { "detaching a", "detached a", "detaching b", "detached b" }));
    EXPECT_TRUE(tree.root->getChildren().empty());
}

TEST(ComponentTreeTest, visibilityInTreeFollowsEveryAncestor)
{
    auto grandParent = makePtr<UIComponent>();
    auto parent = grandParent->addChild(makePtr<UIComponent>());
    auto child = parent->addChild(makePtr<UIComponent>());
    EXPECT_TRUE(child->isVisibleInTree());
    // The second argument picks hidden (false) or collapsed (true). The child's own flag stays
    // visible, while its visibility in the tree turns false.
    grandParent->setVisible(false, false);
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isVisibleInTree());
    EXPECT_EQ(grandParent->getVisibility(), Visibility::hidden);
    grandParent->setVisible(false, true);
    EXPECT_EQ(grandParent->getVisibility(), Visibility::collapsed);
}

TEST(ComponentTreeTest, visibilityChangeReachesEveryDescendant)
{
    auto parent = makePtr<UIComponent>();
    auto child = parent->addChild(makePtr<UIComponent>());
    std::vector<UIComponent*> notified;
    auto token = makePtr<int>();
    for (UIComponent* component : { parent.get(), child.get() })
        component->onVisibilityChanged.connect(token, [&notified](UIComponent& c) { notified.push_back(&c); });
    parent->setVisible(false, false);
    // Repeating the same visibility notifies nobody again, so each component appears once.
    parent->setVisible(false, false);
    EXPECT_EQ(notified, (std::vector<UIComponent*> { parent.get(), child.get() }));
}

TEST(ComponentTreeTest, windowRectAddsAncestorPositionsButNotTheRoots)
{
    UiTestTree tree;
    // The root's own position (x = 7) is left out of window coordinates, so the root's window rect
    // starts at 0, 0.
    tree.root->setMargin(0, 0, 0, 7);
    auto parent = tree.add(tree.root, Rect { 10, 20, 60, 70 });
    auto child = tree.add(parent, Rect { 5, 6, 15, 16 });
    tree.ui->update();
    EXPECT_EQ(tree.root->getPosition().x, 7);
    EXPECT_EQ(tree.root->getWindowRect(), (Rect { 0, 0, 100, 100 }));
    // The child's 5, 6 plus the parent's 10, 20 gives 15, 26, and its 10 × 10 size gives 25, 36.
    EXPECT_EQ(child->getWindowRect(), (Rect { 15, 26, 25, 36 }));
    EXPECT_EQ(child->localToWindow({ 1, 2 }), (Point { 16, 28 }));
    EXPECT_EQ(child->windowToLocal({ 16, 28 }), (Point { 1, 2 }));

    parent->setMatrix(Matrix::scaling(2, 2));
    // The parent's 2× scale doubles the child's offset and size: 10 + 10 = 20, 20 + 12 = 32, and
    // then 40, 52.
    EXPECT_EQ(child->getWindowRect(), (Rect { 20, 32, 40, 52 }));
}

TEST(ComponentTreeTest, boundsCoverChildrenThatStickOutAndTheShadow)
{
    UiTestTree tree;
    auto parent = tree.add(tree.root, Rect { 0, 0, 20, 20 });
    auto child = tree.add(parent, Rect { 15, 15, 45, 25 });
    parent->setShadowSize(2.2f);
    tree.ui->update();
    // A 2.2 shadow widens the bounds by a whole 3 px on the left and top, and the child overhangs
    // to 45, 25.
    EXPECT_EQ(parent->getBounds(), (Rect { -3, -3, 45, 25 }));
    child->setFixedWidth(10);
    tree.ui->update();
    // The bounds shrink back when the child no longer overhangs that far: 15 + 10 = 25.
    EXPECT_EQ(parent->getBounds(), (Rect { -3, -3, 25, 25 }));
}

TEST(ComponentTreeTest, descendantAndAncestorQuestions)
{
    auto parent = makePtr<UIComponent>();
    auto child = parent->addChild(makePtr<UIComponent>());
    // The second argument says whether the component counts as its own descendant or ancestor.
    EXPECT_FALSE(child->isDescendantOf(child.get(), false));
    EXPECT_TRUE(child->isDescendantOf(child.get(), true));
    EXPECT_TRUE(child->isDescendantOf(parent.get(), false));
    EXPECT_FALSE(parent->isDescendantOf(child.get(), true));
    EXPECT_TRUE(parent->isAncestorOf(child.get(), false));
    EXPECT_FALSE(parent->isAncestorOf(nullptr, true));
}

TEST(ComponentTreeTest, pendingFrameFollowsTheComponentToAnotherWindow)
{
    UiTestTree first;
    UiTestTree second;
    auto component = first.root->addChild(makePtr<UIComponent>());
    int ticks = 0;
    auto token = makePtr<int>();
    component->onTick.connect(token, [&ticks](UIComponent&) { ++ticks; });
    component->requestAnimationFrame();

    first.root->removeChild(component);
    second.root->addChild(component);
    first.ui->runAnimationFrame(0.015f);
    // The request made under the first UI moved with the component, so only the second UI ticks
    // it, once, and then clears it.
    EXPECT_EQ(ticks, 0);
    second.ui->runAnimationFrame(0.015f);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(component->isFrameRequested());
}

TEST(ComponentTreeTest, customEventsBubbleUntilHandled)
{
    struct Ping : ComponentEvent { };
    auto grandParent = makePtr<UIComponent>();
    auto parent = grandParent->addChild(makePtr<UIComponent>());
    auto child = parent->addChild(makePtr<UIComponent>());
    std::vector<UIComponent*> reached;
    auto token = makePtr<int>();
    for (UIComponent* component : { grandParent.get(), parent.get(), child.get() })
        component->eventSlot<Ping>().connect(token, [&reached](Ping& ping) {
            reached.push_back(ping.currentTarget.get());
            // The child is the target and does not handle the event. The parent handles it, so
            // bubbling stops before the grandparent.
            if (ping.currentTarget != ping.target)
                ping.setHandled();
        });
    Ping ping;
    UIComponent::raiseEvent(*child, ping);
    EXPECT_EQ(reached, (std::vector<UIComponent*> { child.get(), parent.get() }));
}

TEST(ComponentTreeTest, removedFocusedComponentGivesUpTheFocus)
{
    UiTestTree tree;
    auto component = tree.root->addChild(makePtr<UIComponent>());
    component->focus();
    EXPECT_TRUE(component->hasFocus());
    tree.root->removeChild(component);
    EXPECT_EQ(tree.ui->getFocus(), nullptr);
}

} // namespace
} // namespace vld
