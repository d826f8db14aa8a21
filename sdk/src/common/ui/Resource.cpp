/*
 * Serves data files compiled into the program by name. share first looks in a process-wide name
 * cache. On a miss it searches the embedded table by an ASCII-uppercased name and caches a new
 * Resource, which is empty when nothing matched. get dereferences the shared entry, and exists
 * searches the table without touching the cache.
 */
#include "common/ui/Resource.h"

#include "common/system/Utf8.h"
#include "common/ui/EmbeddedResources.h"
#include "common/ui/NamedCache.h"

#include <algorithm>

namespace vld {
namespace {

NamedCache<ptr<const Resource>>& resourceCache()
{
    static NamedCache<ptr<const Resource>> cache;
    return cache;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

const EmbeddedResource* findEmbedded(const std::wstring& name)
{
    std::string wanted = toUtf8(name);
    // Only the letters a–z change, so a table entry can match only if its stored name is
    // upper-case ASCII.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), upperAscii);
    for (const EmbeddedResource& entry : embeddedResources)
        if (wanted == entry.name)
            return &entry;
    return nullptr;
}

} // namespace

Resource::Resource(std::string data, std::wstring name)
    : data(std::move(data))
    , name(std::move(name))
{
}

Resource::~Resource() = default;

const Resource& Resource::get(const std::wstring& name)
{
    return *share(name);
}

ptr<const Resource> Resource::share(const std::wstring& name)
{
    if (ptr<const Resource>* cached = resourceCache().find(name))
        return *cached;
    std::string bytes;
    // A miss still caches an empty entry under the asked name, so later calls find it in the
    // cache.
    if (const EmbeddedResource* entry = findEmbedded(name))
        bytes.assign(reinterpret_cast<const char*>(entry->data), entry->size);
    return resourceCache().add(name, makePtr<const Resource>(std::move(bytes), name));
}

bool Resource::exists(const std::wstring& name)
{
    return findEmbedded(name) != nullptr;
}

void Resource::clearCache()
{
    resourceCache().clear();
}

std::size_t Resource::cacheSize()
{
    return resourceCache().size();
}

} // namespace vld
