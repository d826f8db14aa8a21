/*
 * Tests the drag-and-drop payload and the preset files a drag offers. The first two tests check
 * which components take part in an OS drag: a payload accepts a component by its own
 * MetaModeFilter style or by an InheritedMetaModeFilter from an ancestor, and a mouse-up during
 * the drag reaches only accepting components. The rest check presetFileNames, which turns preset
 * names into file names that stay in the folder, fit 255 bytes and do not repeat within a drag.
 * They also check presetTransfersSettled and writePresetFiles, driven by ScriptedPreset, whose
 * waits, readiness and failure each test sets.
 */
#include "UiTestTree.h"

#include "common/ui/MetaModeFilter.h"
#include "common/ui/OSDragDropMetaModePayload.h"
#include "common/ui/PresetFiles.h"
#include "support/FileContent.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vld {
namespace {

using test::UiTestTree;
using DropFilter = styles::MetaModeFilter<OSDragDropMetaModePayload>;
using InheritedDropFilter = styles::InheritedMetaModeFilter<OSDragDropMetaModePayload>;

// Each case resets both styles on both components, applies its own styles and then checks both
// components. The own filter counts only for the component that sets it, while an inherited one
// reaches the child. A child's own filter set to false does not cancel an inherited true, but an
// inherited false on the child does.
TEST(DragPayloadTest, ComponentTakesPartByItsOwnFilterOrAnInheritedOne)
{
    UiTestTree tree;
    const ptr<UIComponent> parent = tree.add(tree.root, { 0, 0, 100, 100 });
    const ptr<UIComponent> child = tree.add(parent, { 0, 0, 50, 50 });
    // The payload has no files, yet the test still expects hasFilter to be true.
    const OSDragDropMetaModePayload payload({});
    const struct {
        const char* name;
        std::function<void()> style;
        bool parentTakesPart;
        bool childTakesPart;
    } cases[] = {
        { "nothing set", [] {}, false, false },
        { "own filter", [&] { child->setStyle<DropFilter>(true); }, false, true },
        // The own filter is the component's alone, though styles pass it down.
        { "parent's own filter", [&] { parent->setStyle<DropFilter>(true); }, true, false },
        { "inherited filter", [&] { parent->setStyle<InheritedDropFilter>(true); }, true, true },
        { "own filter false under an inherited one",
            [&] {
                parent->setStyle<InheritedDropFilter>(true);
                child->setStyle<DropFilter>(false);
            },
            true, true },
        { "inherited filter switched off below",
            [&] {
                parent->setStyle<InheritedDropFilter>(true);
                child->setStyle<InheritedDropFilter>(false);
            },
            true, false },
    };
    // The reset keeps one case from leaking into the next; without it, the child's own filter from
    // "own filter" would still hold in "parent's own filter" and the child would accept.
    for (const auto& c : cases) {
        for (const ptr<UIComponent>& component : { parent, child }) {
            component->resetStyle<DropFilter>();
            component->resetStyle<InheritedDropFilter>();
        }
        c.style();
        // The styles are read only after this update, so each expectation sees what the update
        // made of the parent's and child's settings.
        tree.ui->update();
        EXPECT_TRUE(payload.hasFilter());
        EXPECT_EQ(payload.accepts(parent->getStyles()), c.parentTakesPart) << c.name;
        EXPECT_EQ(payload.accepts(child->getStyles()), c.childTakesPart) << c.name;
    }
}

// The components sit side by side, with accepting spanning x 0 to 50 and refusing spanning 60 to
// 110. A mouse-up over each must record exactly one drop, the accepting one's.
TEST(DragPayloadTest, DropReachesOnlyComponentsThatTakePart)
{
    UiTestTree tree;
    const ptr<UIComponent> accepting = tree.add(tree.root, { 0, 0, 50, 50 });
    const ptr<UIComponent> refusing = tree.add(tree.root, { 60, 0, 110, 50 });
    accepting->setStyle<DropFilter>(true);
    tree.ui->update();
    std::vector<std::string> drops;
    // The token is the owner that both connections are tied to, and it lives until the end of the
    // test.
    const ptr<int> token = makePtr<int>();
    for (const auto& [component, name] : { std::pair { accepting, "accepting" }, std::pair { refusing, "refusing" } })
        component->mouseEventSlot(MouseEventType::buttonUp, EventPhase::targetAndBubbling)
            .connect(token, [&drops, name](MouseEvent& event) {
                // A handler records an event only if that event carries the drag payload, so a
                // drop that reached the refusing component would show up in the list.
                if (const auto payload = boost::dynamic_pointer_cast<OSDragDropMetaModePayload>(event.payload))
                    drops.push_back(std::string(name) + ":" + payload->files.at(0).string());
            });
    const auto payload = makePtr<OSDragDropMetaModePayload>(std::vector<boost::filesystem::path> { "/tmp/a.txt" });
    tree.ui->beginOSDragDrop(payload);
    // After beginOSDragDrop, the UI reports this payload as the current meta-mode payload until
    // endMetaMode is called.
    EXPECT_EQ(tree.ui->getMetaModePayload(), payload);
    // x = 20 falls inside the accepting component and x = 80 inside the refusing one, both at y =
    // 20.
    for (const float x : { 20.0f, 80.0f }) {
        tree.ui->mouseMove(x, 20);
        tree.ui->mouseUp(MouseButton::left);
    }
    EXPECT_EQ(drops, std::vector<std::string> { "accepting:/tmp/a.txt" });
    tree.ui->endMetaMode();
}

TEST(DragPayloadTest, PresetFileNameStaysInsideItsFolderAndWithinTheNameLimit)
{
    const std::wstring longName = std::wstring(300, L'x') + L".vstpreset";
    const std::wstring wideLongName = std::wstring(200, L'\u00e4') + L".fxp";
    // Separators and NUL become '_', and a name of "." or ".." or an empty name gets "preset" in
    // front of it, so no result can name the folder or its parent. A name that is too long keeps
    // its end. For example, 300 x's plus ".vstpreset" (310 bytes) keeps 245 x's, and 245 + 10 =
    // 255.
    const struct {
        std::wstring name;
        std::string file;
    } cases[] = {
        { L"Warm Pad.vstpreset", "Warm Pad.vstpreset" },
        { L"Pads/Warm.vstpreset", "Pads_Warm.vstpreset" },
        { L"../../etc/passwd", ".._.._etc_passwd" },
        { L"..", "preset.." },
        { L".", "preset." },
        { L"", "preset" },
        { std::wstring(L"a\0b", 3), "a_b" },
        // The end of a long name, with its extension, within 255 bytes and whole characters.
        { longName, std::string(245, 'x') + ".vstpreset" },
        { wideLongName,
            [] {
                // Each of the 200 wide characters takes two bytes. 125 of them make 250 bytes, and
                // with ".fxp" the name comes to 254. A 126th character would make 256, so it is
                // cut whole rather than split.
                std::string kept;
                for (int i = 0; i < 125; ++i)
                    kept += "\xc3\xa4";
                return kept + ".fxp";
            }() },
    };
    // Each name is passed alone, so no suffix for a shared name can appear in these results.
    for (const auto& c : cases)
        EXPECT_EQ(presetFileNames({ c.name }).at(0).string(), c.file);
}

// A preset that serves its bytes once started, and whose transfer can fail
// while a drop target waits for it.
class ScriptedPreset : public socialapi::StreamPreset {
public:
    // The size is given apart from the bytes, so a preset can claim more than read will ever
    // serve.
    ScriptedPreset(std::string bytes, std::uint64_t size)
        : bytes(std::move(bytes))
        , size(size)
    {
    }
    std::wstring getFileName() const override { return L"Bass.fxp"; }
    std::uint64_t getSize() const override { return size; }
    bool hasStartedTransfer() const override { return started; }
    void startTransfer() override { started = true; }
    bool hasFailed() const override { return failed; }
    // A preset is ready only once its transfer has started and it has waited at least
    // waitsUntilReady times; with the default of 0 it is ready as soon as it starts.
    bool isDataReady() const override { return started && waits >= waitsUntilReady; }
    std::size_t read(char* buffer, std::size_t count) override
    {
        // Reading continues from position and copies at most what is left, so once the bytes run
        // out each read returns 0.
        const std::size_t copied = std::min(count, bytes.size() - position);
        std::copy_n(bytes.data() + position, copied, buffer);
        position += copied;
        return copied;
    }
    void abandon() override { }

    // One step of the waiting loop.
    void waited()
    {
        ++waits;
        // A failure stays set once it happens. A failAfterWaits of 0 never fails, while 5 makes
        // the fifth wait fail the preset.
        failed = failed || (failAfterWaits > 0 && waits >= failAfterWaits);
    }

    // Tests set these before calling settle; waits counts the steps taken so far.
    int waitsUntilReady = 0;
    int failAfterWaits = 0;
    int waits = 0;

private:
    std::string bytes;
    std::uint64_t size;
    bool started = false;
    bool failed = false;
    std::size_t position = 0;
};

// The bytes follow i * 31 mod 256, for example 0, 31, 62, and byte 9 is 279 mod 256 = 23. The
// sequence repeats every 256 bytes, so a wrong offset in a copy shows up as a mismatch.
std::string patternBytes(std::size_t count)
{
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i * 31 % 256);
    return bytes;
}

// Waits as a drag does, one step at a time, until the transfers settle; the number of steps.
int settle(const std::vector<ptr<socialapi::StreamPreset>>& presets, ScriptedPreset& stepped)
{
    // Nothing in these tests calls startTransfer, so the expected step counts depend on the
    // settled check starting the transfers itself. The cap of 100 turns a wait that never settles
    // into a wrong count instead of a hang.
    int steps = 0;
    while (!presetTransfersSettled(presets) && steps < 100) {
        // Only the preset passed in advances; the others in the set keep their state.
        stepped.waited();
        ++steps;
    }
    return steps;
}

TEST(DragPayloadTest, PresetIsWrittenWholeOnceItsDataIsReady)
{
    const boost::filesystem::path folder = test::makeScratchFolder("preset-out");
    const std::string bytes = patternBytes(200000);
    const ptr<ScriptedPreset> preset = makePtr<ScriptedPreset>(bytes, bytes.size());
    // Waits 1 and 2 leave the preset not ready, and wait 3 makes it ready, so settle takes 3
    // steps.
    preset->waitsUntilReady = 3;
    EXPECT_EQ(settle({ preset }, *preset), 3);
    const Result<std::vector<boost::filesystem::path>> written = writePresetFiles({ preset }, folder);
    ASSERT_TRUE(written.ok());
    // The written file takes its name from getFileName and sits directly in the given folder.
    ASSERT_EQ(written.value(), std::vector<boost::filesystem::path> { folder / "Bass.fxp" });
    const boost::filesystem::path file = written.value()[0];
    // Every reader of the offered file reads all of it at its own pace.
    boost::filesystem::ifstream first(file, std::ios::binary);
    // The first reader stops halfway while the whole file is read and the second reader reads all
    // of it. The first reader's half is checked last, so all three reads overlap on the same file.
    boost::filesystem::ifstream second(file, std::ios::binary);
    std::string firstHalf(bytes.size() / 2, '\0');
    first.read(firstHalf.data(), static_cast<std::streamsize>(firstHalf.size()));
    EXPECT_EQ(test::readFile(file), bytes);
    std::string secondAll(bytes.size(), '\0');
    second.read(secondAll.data(), static_cast<std::streamsize>(secondAll.size()));
    EXPECT_EQ(secondAll, bytes);
    EXPECT_EQ(firstHalf, bytes.substr(0, firstHalf.size()));
}

// Both sets include a preset that is ready at once. Each set must fail as a whole and, as the
// final check shows, leave the folder empty.
TEST(DragPayloadTest, FailedOrShortTransferEndsTheWaitAndLeavesNoFileOfTheDrag)
{
    const boost::filesystem::path folder = test::makeScratchFolder("preset-failed");
    // Ready at once, and written first: the set's failure removes it again.
    const ptr<ScriptedPreset> ready = makePtr<ScriptedPreset>("ready", 5);
    {
        // Never ready: the failure alone ends the wait.
        const ptr<ScriptedPreset> failing = makePtr<ScriptedPreset>("", 10);
        // Readiness never arrives, so only the failure after 5 waits ends the loop, and settle
        // reports 5.
        failing->waitsUntilReady = 1000000;
        failing->failAfterWaits = 5;
        EXPECT_EQ(settle({ ready, failing }, *failing), 5);
        EXPECT_FALSE(writePresetFiles({ ready, failing }, folder).ok());
    }
    {
        // A size beyond 32 bits whose low bits match what arrived is still short.
        const ptr<ScriptedPreset> shortOne = makePtr<ScriptedPreset>("abc", (std::uint64_t { 1 } << 32) + 3);
        // The preset is ready at once, so settle takes no steps. The write must still fail,
        // because 3 bytes arrived against a size of 2^32 + 3, whose low 32 bits are also 3.
        EXPECT_EQ(settle({ shortOne }, *shortOne), 0);
        EXPECT_FALSE(writePresetFiles({ ready, shortOne }, folder).ok());
    }
    // Even the file of the preset that was ready is gone after each failed write.
    EXPECT_TRUE(boost::filesystem::is_empty(folder));
}

// A repeated name gets " (n)" before its extension, counting from 2 and skipping numbers that a
// name in the drag already holds. Names are compared in their safe form, so "a/b" and "a_b" clash.
// A name is cut to 255 bytes before its suffix is fitted: 251 a's plus ".fxp" make 255, and with "
// (2)" four more a's must go, leaving 247.
TEST(DragPayloadTest, PresetsOfOneDragThatShareANameGetNamesOfTheirOwn)
{
    // The leading "x" and "y" fall outside the kept last 255 bytes, which is what makes the two
    // names alike.
    const std::wstring longStart = std::wstring(300, L'a');
    const struct {
        const char* what;
        std::vector<std::wstring> names;
        std::vector<std::string> files;
    } cases[] = {
        { "distinct names", { L"A.fxp", L"B.fxp" }, { "A.fxp", "B.fxp" } },
        { "one name thrice", { L"Pad.fxp", L"Pad.fxp", L"Pad.fxp" }, { "Pad.fxp", "Pad (2).fxp", "Pad (3).fxp" } },
        { "a name that a number would make", { L"Pad (2).fxp", L"Pad.fxp", L"Pad.fxp" },
            { "Pad (2).fxp", "Pad.fxp", "Pad (3).fxp" } },
        { "no extension", { L"Pad", L"Pad" }, { "Pad", "Pad (2)" } },
        { "a leading dot starts no extension", { L".pad", L".pad" }, { ".pad", ".pad (2)" } },
        { "names made alike by their safe form", { L"a/b", L"a_b" }, { "a_b", "a_b (2)" } },
        { "long names alike in their last 255 bytes", { L"x" + longStart + L".fxp", L"y" + longStart + L".fxp" },
            { std::string(251, 'a') + ".fxp", std::string(247, 'a') + " (2).fxp" } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> files;
        // The whole list goes in one call, because numbering depends on the other names of the
        // same drag.
        for (const boost::filesystem::path& file : presetFileNames(c.names))
            files.push_back(file.string());
        EXPECT_EQ(files, c.files) << c.what;
    }
}

} // namespace
} // namespace vld
