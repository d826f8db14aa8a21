#pragma once
// A made-up process table for the usage tester, in place of the system's.

#include "common/app/UsageTester.h"

#include <string>
#include <vector>

namespace vld::test {

// Every process of the table has the engine loaded.
inline ProcessSource processesUsingTheEngine(std::vector<std::wstring> names)
{
    ProcessSource source;
    source.snapshot = [names] {
        std::vector<ProcessSnapshotEntry> entries;
        for (std::size_t i = 0; i < names.size(); ++i)
            entries.push_back({ static_cast<std::int32_t>(i + 1), names[i] });
        return std::optional(entries);
    };
    source.visitModules = [](std::int32_t, const std::function<bool(const std::wstring&)>& visit) {
        visit(L"Tess.core_64");
        return true;
    };
    return source;
}

} // namespace vld::test
