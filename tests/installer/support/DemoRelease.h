#pragma once
// A small release of the web service, shared by the demo and the tests of the
// whole program: the engine and two products that share a dependency, each
// package a zip made on the spot.

#include "installer/support/PackageFixtures.h"

namespace vld::test {

// What a quiet run names to install all of it.
inline constexpr const char* demoProducts = "comp,verb";

// The engine's file as a package holds it: it carries the release's version,
// so the installed release is known.
std::string engineFile(std::uint32_t releaseVersion);

// A product's library as the demo's packages hold it: stamped with the
// release's version, so an installed product shows the version it came with.
std::string demoProductFile(const std::string& name);

// The catalogue and the packages by file name: the server keeps them below
// "files/releases/", the download cache under the same names.
ZipEntries demoReleaseFiles();

// Two releases to switch between: 2.0.0 brings Verb, which 1.0.0 lacks; with
// the preview, 2.1.0 stands above them with the same products. Listed newest
// first, as the service lists them; the catalogue and the packages by file name.
ZipEntries twoReleaseFiles(bool withPreview);

// Where a product's library lands once installed.
boost::filesystem::path installedProductFile(const std::string& name);

} // namespace vld::test
