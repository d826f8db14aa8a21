#include "installer/support/DemoRelease.h"

#include "sdk/common/system/VersionFixtures.h"

namespace vld::test {

namespace {

constexpr std::uint32_t releaseVersion = 65536;

const char* const catalogue = R"({"releases": [{"version": "65536", "date": "1700000000", "notes": "First release",
  "dependencies": {"runtime": "runtime-1.zip"},
  "plugins": [
    {"id": "core", "displayName": "Tessaline", "fileName": "Tess", "packageWindows": "core-1.0.0.zip",
     "formats": ["tessaline"]},
    {"id": "comp", "displayName": "Comp", "fileName": "Comp", "packageWindows": "comp-1.0.zip",
     "dependencies": ["runtime"], "formats": ["vst3"]},
    {"id": "verb", "displayName": "Verb", "fileName": "Verb", "packageWindows": "verb-1.0.zip",
     "dependencies": ["runtime"], "formats": ["vst3"]}]}]})";

} // namespace

std::string engineFile(std::uint32_t version)
{
    return makeElfFile({ { "Vostrelind", 1, versionNoteDescription(version, "Tessaline", "core") } });
}

ZipEntries demoReleaseFiles()
{
    return {
        { "index.json", catalogue },
        { "core-1.0.0.zip", zipBytes({ { "Tess.core_64", engineFile(releaseVersion) } }) },
        { "comp-1.0.zip", zipBytes({ { "Comp.vst3_64/Contents/x86_64-linux/Comp.so", "comp" } }) },
        { "verb-1.0.zip", zipBytes({ { "Verb.vst3_64/Contents/x86_64-linux/Verb.so", "verb" } }) },
        { "runtime-1.zip", zipBytes({ { "lib/runtime.so", "runtime" } }) },
    };
}

} // namespace vld::test
