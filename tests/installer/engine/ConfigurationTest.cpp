/*
 * Checks Configuration: the format table it builds from a path layout, how it reads flags and
 * folders from a JSON file, what save writes and in which order, and what setFormatPath changes.
 * Each test works in a scratch root laid out by layoutIn, with the configuration file inside the
 * data folder. Rows are compared through Row, which keeps only the id, enabled flag and folder of
 * each format setting, in table order.
 */
#include "common/engine/Configuration.h"

#include "installer/support/PackageFixtures.h"
#include "support/DeepJson.h"
#include "support/TemporaryRoot.h"

#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

using namespace vld;
using namespace vld::test;
namespace fs = boost::filesystem;

namespace {

// Projection of a FormatSetting onto the three fields these tests compare.
struct Row {
    std::int32_t id;
    bool enabled;
    std::wstring folder;
};

std::vector<Row> rowsOf(const Configuration& configuration)
{
    std::vector<Row> rows;
    for (const FormatSetting& row : configuration.formatSettings)
        rows.push_back({ row.id, row.enabled, row.folder });
    return rows;
}

// Sizes are asserted first so the loop never indexes past either list; SCOPED_TRACE tags each
// failure with its row index.
void expectRows(const Configuration& configuration, const std::vector<Row>& expected)
{
    const std::vector<Row> rows = rowsOf(configuration);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].enabled, expected[i].enabled);
        EXPECT_EQ(rows[i].folder, expected[i].folder);
    }
}

// The default folders are all under root because the layout is built by layoutIn(root).
class ConfigurationTest : public testing::Test {
protected:
    std::wstring vst3Default() const { return (root / "usr/local/lib/vst3/Vostrelind").wstring(); }
    std::wstring aaxDefault() const { return (root / "usr/local/lib/Avid/Audio/Plug-Ins/Vostrelind").wstring(); }
    std::wstring dataFolder() const { return (root / "var/lib/Vostrelind").wstring(); }
    std::wstring banks() const { return (root / "var/lib/Vostrelind/banks").wstring(); }

    fs::path root = makeScratchFolder("configuration");
    PathLayout layout = layoutIn(root);
    std::wstring file = (root / "var/lib/Vostrelind/vostreLind.conf").wstring();
};

// Five rows with ids 0, 1, 4, 5, 6; ids 2 and 3 have no row. vst2 starts off with no folder, vst3
// on, aax off, and the engine and bank rows on in the data folder and its banks folder.
TEST_F(ConfigurationTest, DefaultsFollowTheLayoutAndOnlyVst3IsChosen)
{
    const Configuration configuration(layout);
    EXPECT_FALSE(configuration.stored);
    EXPECT_TRUE(configuration.startMenu);
    expectRows(configuration,
        { { 0, false, L"" }, { 1, true, vst3Default() }, { 4, false, aaxDefault() }, { 5, true, dataFolder() },
            { 6, true, banks() } });
    const std::vector<std::wstring> names { L"vst2", L"vst3", L"aax", L"tessaline", L"bank" };
    const std::vector<std::wstring> packages { L"vst2_64", L"vst3_64", L"aaxplugin", L"core_64", L"bank" };
    const std::vector<std::wstring> extensions { L"dll", L"vst3", L"aaxplugin", L"core_64", L"bank" };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const FormatSetting& row = configuration.formatSettings[i];
        EXPECT_EQ(row.name, names[i]);
        EXPECT_EQ(row.packageName, packages[i]);
        EXPECT_EQ(row.extension, extensions[i]);
        // Only the first three rows (vst2, vst3, aax) are selectable, and every row but vst2 has a
        // default folder.
        EXPECT_EQ(row.selectable, i < 3);
        EXPECT_EQ(row.hasDefaultFolder, i != 0);
    }
}

// A missing file is not an error: stored stays false and every row matches a fresh Configuration.
TEST_F(ConfigurationTest, MissingFileGivesTheDefaults)
{
    const Configuration configuration = Configuration::load(file, layout);
    EXPECT_FALSE(configuration.stored);
    expectRows(configuration, rowsOf(Configuration(layout)));
}

struct LoadCase {
    const char* name;
    std::string json;
    std::vector<Row> rows; // filled in by the test for the three chosen rows
    bool startMenu;
};

class ConfigurationLoadTest : public ConfigurationTest, public testing::WithParamInterface<LoadCase> { };

TEST_P(ConfigurationLoadTest, ReadsFlagsAndFolders)
{
    const LoadCase& c = GetParam();
    writeFile(file, c.json);
    const Configuration configuration = Configuration::load(file, layout);
    // stored turns true once a file was read.
    EXPECT_TRUE(configuration.stored);
    EXPECT_EQ(configuration.startMenu, c.startMenu);
    std::vector<Row> expected;
    for (Row row : c.rows) {
        if (row.folder == L"<vst3>")
            row.folder = vst3Default();
        if (row.folder == L"<aax>")
            row.folder = aaxDefault();
        expected.push_back(row);
    }
    // The engine and bank rows are appended unchanged, as no key in these files alters them.
    expected.push_back({ 5, true, dataFolder() });
    expected.push_back({ 6, true, banks() });
    expectRows(configuration, expected);
}

// Selectable flags missing from the file count as off, even vst3's default on, while startMenu
// keeps true unless the file says "0" or false. Only "true", "1" or a JSON true enable a row, so
// "yes" leaves vst3 off and "no" leaves startMenu true. The aax path is never read back while the
// vst3 path is, an empty path stays empty, UTF-8 text is decoded, and core_64 and bank keys are
// ignored.
INSTANTIATE_TEST_SUITE_P(Files, ConfigurationLoadTest,
    testing::Values(LoadCase { "EmptyObjectSwitchesTheFormatsOff", "{}",
                        { { 0, false, L"" }, { 1, false, L"<vst3>" }, { 4, false, L"<aax>" } }, true },
        LoadCase { "FlagTextOtherThanTrueFalseOneZeroIsOff",
            R"({"vst3_64_enabled":"yes","vst2_64_enabled":"1","aaxplugin_enabled":"true","startMenu":"no"})",
            { { 0, true, L"" }, { 1, false, L"<vst3>" }, { 4, true, L"<aax>" } }, true },
        LoadCase { "FalseAndZero", R"({"vst3_64_enabled":"0","vst2_64_enabled":"false","startMenu":"0"})",
            { { 0, false, L"" }, { 1, false, L"<vst3>" }, { 4, false, L"<aax>" } }, false },
        LoadCase { "AaxFolderIsNeverReadBack",
            R"({"aaxplugin_enabled":"true","aaxplugin_path":"/somewhere/else","vst3_64_path":"/opt/vst3"})",
            { { 0, false, L"" }, { 1, false, L"/opt/vst3" }, { 4, true, L"<aax>" } }, true },
        LoadCase { "EmptyFolderIsKeptEmpty", R"({"vst2_64_enabled":"true","vst2_64_path":"","vst3_64_path":""})",
            { { 0, true, L"" }, { 1, false, L"" }, { 4, false, L"<aax>" } }, true },
        LoadCase { "Utf8FolderAndJsonBooleans",
            R"({"vst2_64_enabled":true,"vst2_64_path":"/home/j\u00f6rg/VST","startMenu":false})",
            { { 0, true, L"/home/j\u00f6rg/VST" }, { 1, false, L"<vst3>" }, { 4, false, L"<aax>" } }, false },
        LoadCase { "EngineAndBankKeysAreIgnored", R"({"core_64_enabled":"false","bank_path":"/x","other":"1"})",
            { { 0, false, L"" }, { 1, false, L"<vst3>" }, { 4, false, L"<aax>" } }, true }),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A truncated object and arrays nested 200000 deep must both raise the JSON reader's error
// carrying the file name, the deep one without exhausting the stack.
TEST_F(ConfigurationTest, FileThatIsNotJsonThrowsTheReadersErrorWithTheFileName)
{
    for (const std::string& content :
        { std::string("{\"vst3_64_enabled\": "), withDeepArray(R"("vst3_64_enabled": "true")", 200'000) }) {
        writeFile(file, content);
        try {
            Configuration::load(file, layout);
            ADD_FAILURE() << "no error for " << content.substr(0, 40);
        } catch (const boost::property_tree::json_parser_error& error) {
            EXPECT_EQ(error.filename(), fs::path(file).string());
        }
    }
}

// Setting a vst2 path switches vst2 on, so the file holds enabled and path pairs for the three
// selectable rows, every value as text, in table order, followed by startMenu.
TEST_F(ConfigurationTest, SaveWritesTheChosenRowsAsTextInTableOrder)
{
    Configuration configuration(layout);
    configuration.setFormatPath(0, L"/opt/vst2");
    configuration.startMenu = false;
    configuration.save(file);
    const std::string expected = "{\n"
                                 "    \"vst2_64_enabled\": \"true\",\n"
                                 "    \"vst2_64_path\": \"/opt/vst2\",\n"
                                 "    \"vst3_64_enabled\": \"true\",\n"
                                 "    \"vst3_64_path\": \""
        + fs::path(vst3Default()).generic_string()
        + "\",\n"
          "    \"aaxplugin_enabled\": \"false\",\n"
          "    \"aaxplugin_path\": \""
        + fs::path(aaxDefault()).generic_string()
        + "\",\n"
          "    \"startMenu\": \"false\"\n"
          "}\n";
    std::string escaped;
    for (const char c : expected) {
        // The JSON writer escapes every slash inside strings.
        if (c == '/')
            escaped += "\\/";
        else
            escaped += c;
    }
    EXPECT_EQ(readFile(file), escaped);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()), 1);
}

// The row keeps "/opt/vst2" after the empty path and is saved disabled, which the reload shows as
// off with that folder.
TEST_F(ConfigurationTest, SetFormatPathWithEmptyPathDisablesAndKeepsTheFolder)
{
    Configuration configuration(layout);
    configuration.setFormatPath(0, L"/opt/vst2");
    configuration.setFormatPath(0, L"");
    // An id without a row changes nothing.
    configuration.setFormatPath(3, L"/nowhere");
    configuration.save(file);
    const Configuration loaded = Configuration::load(file, layout);
    expectRows(loaded,
        { { 0, false, L"/opt/vst2" }, { 1, true, vst3Default() }, { 4, false, aaxDefault() }, { 5, true, dataFolder() },
            { 6, true, banks() } });
}

// All three rows are set and saved; on load vst2 and vst3 keep their folders, while aax stays
// enabled but falls back to its default folder.
TEST_F(ConfigurationTest, SavedFileLoadsBackExceptTheAaxFolder)
{
    Configuration configuration(layout);
    configuration.setFormatPath(0, L"/opt/vst2");
    configuration.setFormatPath(1, L"/opt/vst3");
    configuration.setFormatPath(4, L"/opt/aax");
    configuration.save(file);
    const Configuration loaded = Configuration::load(file, layout);
    expectRows(loaded,
        { { 0, true, L"/opt/vst2" }, { 1, true, L"/opt/vst3" }, { 4, true, aaxDefault() }, { 5, true, dataFolder() },
            { 6, true, banks() } });
}

} // namespace
