// Writes the demo's offline payload: the tests' small release laid out like
// the download cache. Prints the products a quiet run names to install it.
//   vld_demo_payload <payload file>

#include "installer/support/DemoRelease.h"

#include "common/system/FilesystemEncoding.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "Usage: vld_demo_payload <payload file>\n";
        return 2;
    }
    vld::imbueUtf8Paths();
    try {
        vld::test::writeZip(argv[1], vld::test::demoReleaseFiles());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::cout << vld::test::demoProducts << '\n';
    return 0;
}
