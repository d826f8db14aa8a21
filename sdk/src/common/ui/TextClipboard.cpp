/*
 * Keeps one process-wide clipboard in a function-local static that reads empty text and fails
 * writes until setTextClipboard replaces it.
 */
#include "common/ui/TextClipboard.h"

namespace vld {
namespace {

TextClipboard& current()
{
    static TextClipboard clipboard { [] { return std::wstring(); }, [](const std::wstring&) { return false; } };
    return clipboard;
}

} // namespace

const TextClipboard& textClipboard()
{
    return current();
}

void setTextClipboard(TextClipboard clipboard)
{
    current() = std::move(clipboard);
}

} // namespace vld
