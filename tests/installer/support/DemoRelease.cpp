/*
 * Builds the web service's release files in memory for tests, as a map from file name to content.
 * Catalogues are JSON text and each package is a zip made on the spot by zipBytes. Engine files
 * are ELF files with a version note. Product libraries are stamped ELF files in the demo and short
 * text in the two-release set. installedProductFile gives the path under the VST3 folder where an
 * installed product's library should be found.
 */
#include "installer/support/DemoRelease.h"

#include "sdk/common/system/VersionFixtures.h"

#include "common/system/PathLayout.h"

namespace vld::test {

namespace {

// The catalogue's version string "65536" and the stamps on the demo's files use this number, so
// they must change together.
constexpr std::uint32_t releaseVersion = 65536;

// Comp and Verb both depend on "runtime", so one runtime package serves two products;
// "runtime-1.zip" must match a key in demoReleaseFiles.
const char* const catalogue = R"({"releases": [{"version": "65536", "date": "1700000000", "notes": "First release",
  "dependencies": {"runtime": "runtime-1.zip"},
  "plugins": [
    {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.0.0.zip",
     "formats": ["tessaline"]},
    {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp-1.0.zip",
     "dependencies": ["runtime"], "formats": ["vst3"]},
    {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb-1.0.zip",
     "dependencies": ["runtime"], "formats": ["vst3"]}]}]})";

// Plugin entries for the newer releases, with no dependencies; secondReleasePlugins joins them,
// and the preview and the second release share the same list.
const char* const releasePlugins[] = {
    R"({"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-2.zip", "formats": ["tessaline"]})",
    R"({"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp-2.zip", "formats": ["vst3"]})",
    R"({"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb-2.zip", "formats": ["vst3"]})",
};

// The first release lists only core and comp, so Verb appears only from the second release on.
const char* const firstReleasePlugins = R"(
    {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.zip", "formats": ["tessaline"]},
    {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp-1.zip", "formats": ["vst3"]})";

std::string secondReleasePlugins()
{
    // Commas go between the entries only, so that the result can sit inside a JSON array.
    return std::string(releasePlugins[0]) + ",\n    " + releasePlugins[1] + ",\n    " + releasePlugins[2];
}

std::string productPackage(const std::string& name, const std::string& content)
{
    // Lays out a bundle inside the zip: for "Comp" the single entry is
    // Comp.vst3_64/Contents/x86_64-linux/Comp.so.
    return zipBytes({ { name + ".vst3_64/Contents/x86_64-linux/" + name + ".so", content } });
}

} // namespace

std::string engineFile(std::uint32_t version)
{
    return makeElfFile({ { "Vostrelind", 1, versionNoteDescription(version, "Tessaline", "core") } });
}

std::string demoProductFile(const std::string& name)
{
    return makeStampedElfFile(name, releaseVersion);
}

ZipEntries demoReleaseFiles()
{
    return {
        { "index.json", catalogue },
        { "core-1.0.0.zip", zipBytes({ { "Tess.core_64", engineFile(releaseVersion) } }) },
        { "comp-1.0.zip", productPackage("Comp", demoProductFile("Comp")) },
        { "verb-1.0.zip", productPackage("Verb", demoProductFile("Verb")) },
        { "runtime-1.zip", zipBytes({ { "lib/runtime.so", "runtime" } }) },
    };
}

ZipEntries twoReleaseFiles(bool withPreview)
{
    std::string releases;
    // The preview comes first and ends with a comma, which keeps the list newest first and the
    // JSON valid when the second release follows.
    if (withPreview) {
        releases += R"(
  {"version": "131328", "date": "1710000000", "preview": true, "notes": "Preview notes", "plugins": [
    )" + secondReleasePlugins()
            + "]},";
    }
    releases += R"(
  {"version": "131072", "date": "1700000000", "notes": "Second release", "plugins": [
    )" + secondReleasePlugins()
        + R"(]},
  {"version": "65536", "date": "1600000000", "notes": "First release", "plugins": [)"
        + firstReleasePlugins + "]}";
    return {
        { "index.json", R"({"releases": [)" + releases + "]}" },
        { "core-1.zip", zipBytes({ { "Tess.core_64", engineFile(0x10000) } }) },
        { "core-2.zip", zipBytes({ { "Tess.core_64", engineFile(0x20000) } }) },
        { "comp-1.zip", productPackage("Comp", "comp 1") },
        { "comp-2.zip", productPackage("Comp", "comp 2") },
        { "verb-2.zip", productPackage("Verb", "verb 2") },
    };
}

boost::filesystem::path installedProductFile(const std::string& name)
{
    // For "Verb" this ends in Vostrelind/Verb.vst3/Contents/x86_64-linux/Verb.so below the VST3
    // folder that PathLayout gives.
    return PathLayout::get().vst3Folder() / "Vostrelind" / (name + ".vst3") / "Contents" / "x86_64-linux"
        / (name + ".so");
}

} // namespace vld::test
