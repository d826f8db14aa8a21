/*
 * Converts between file URIs and filesystem paths with GLib, one function for each direction, and
 * frees every string GLib allocates along the way.
 */
#include "linux/ui/UriList.h"

#include <boost/filesystem/operations.hpp>

#include <glib.h>

namespace vld {

std::vector<boost::filesystem::path> parseUriList(std::string_view list)
{
    std::vector<boost::filesystem::path> files;
    // GLib reads the list as RFC 2483 has it (comments, blanks, line ends)
    // but needs its own NUL-terminated copy.
    const std::string text(list.substr(0, list.find('\0')));
    gchar** uris = g_uri_list_extract_uris(text.c_str());
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* host = nullptr;
        gchar* file = g_filename_from_uri(*uri, &host, nullptr);
        // A URI without a host leaves host null, and an explicit localhost also counts as this
        // machine.
        const bool local = !host || g_strcmp0(host, "localhost") == 0;
        // file stays null for URIs that GLib cannot turn into a filename, such as other schemes.
        if (file && local && g_path_is_absolute(file))
            files.emplace_back(file);
        g_free(file);
        g_free(host);
    }
    g_strfreev(uris);
    return files;
}

std::string makeUriList(const std::vector<boost::filesystem::path>& files)
{
    std::string list;
    for (const boost::filesystem::path& file : files) {
        // g_filename_to_uri needs an absolute path, so relative ones are resolved against the
        // current directory.
        const boost::filesystem::path absolute = file.is_absolute() ? file : boost::filesystem::absolute(file);
        // Paths that GLib refuses to encode add no line.
        if (gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr)) {
            list += uri;
            list += "\r\n";
            g_free(uri);
        }
    }
    return list;
}

} // namespace vld
