/*
 * Serves files below a root directory over HTTP as a download mirror, guarded by a fixed list of
 * user and password pairs. Handle takes credentials from the query or from basic authentication,
 * maps the request path to a regular file with ResolveServedFile, reads at most one byte range
 * with ParseRange and streams the bytes through a content provider that keeps the opened file
 * alive between calls. SetValidators stamps each answer with Last-Modified and an ETag taken from
 * the file's time and size, so a HEAD and a ranged GET of one unchanged file carry the same
 * validators. Each failure sets a status and a short note and ends the handler early.
 */
#include "file_mirror.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "service/base64.h"

namespace service {
namespace {

// Takes only plain decimal digits, 1 to 19 of them. Nineteen digits never exceed the uint64_t
// range, so the sum cannot wrap, and a longer number such as "99999999999999999999" is refused
// rather than misread. A sign, a space or empty text also gives false.
bool ParseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19)
        return false;
    // value may hold a partial result when a later character is rejected, so callers use it only
    // on true.
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// Last-Modified and ETag from the file's time and size: a client resuming a download can
// tell a file replaced under the same name. Empty when the time cannot be read.
void SetValidators(const std::string& path, uint64_t size, httplib::Response& response) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return;
    // Converts to the system clock so that one instant feeds both the HTTP date and the ETag.
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm utc{};
    char date[64];
    // Formats in UTC to whole seconds. strftime returns 0 when the text would not fit the 64-byte
    // buffer, and then neither header is set.
    if (gmtime_r(&seconds, &utc) == nullptr ||
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc) == 0)
        return;
    response.set_header("Last-Modified", date);
    // Nanoseconds make the ETag differ for a same-size rewrite even within one second; e.g. a
    // 15-byte file at 42 ns gives "\"15-42\"".
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
    response.set_header("ETag",
                        "\"" + std::to_string(size) + "-" + std::to_string(nanoseconds) + "\"");
}

}  // namespace

// Maps a request path onto a regular file under root and writes its canonical path to filePath
// only on success. Backslashes and NUL bytes end it early. The path is split on '/': empty and "."
// segments are dropped and any ".." refuses the whole path, so "//app//tiny.bin" and
// "/./app/./tiny.bin" both become app/tiny.bin.
bool ResolveServedFile(const std::string& root, const std::string& requestPath,
                       std::string& filePath) {
    namespace fs = std::filesystem;
    if (requestPath.find('\\') != std::string::npos || requestPath.find('\0') != std::string::npos)
        return false;
    fs::path relative;
    size_t start = 0;
    // The <= makes the text after the last slash a segment too, or the whole path when there is no
    // slash; for "/" both segments are empty.
    while (start <= requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string::npos)
            end = requestPath.size();
        const std::string segment = requestPath.substr(start, end - start);
        if (segment == "..")
            return false;
        if (!segment.empty() && segment != ".")
            relative /= segment;
        start = end + 1;
    }
    // When nothing is left, as for "/" or "/./", the path names the root itself, which is never
    // served.
    if (relative.empty())
        return false;
    std::error_code ec;
    // canonical resolves links and fails for paths that do not exist, so a missing file ends here
    // with false.
    const fs::path base = fs::canonical(root, ec);
    if (ec)
        return false;
    const fs::path target = fs::canonical(base / relative, ec);
    // A directory such as "/app" fails the regular-file test.
    if (ec || !fs::is_regular_file(target, ec))
        return false;
    // Links may point anywhere: what is served must still lie below the root.
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    // Every component of base must match the start of target; a link under app that resolves
    // outside the root leaves part of base unmatched.
    if (mismatch.first != base.end())
        return false;
    filePath = target.string();
    return true;
}

// Reads a Range header as at most one byte range of a file of size bytes. Anything it cannot read
// gives Whole, so the full file is sent: several ranges, another unit, letters or a reversed
// range. A readable range that starts at or past the end gives Unsatisfiable. On Part, first and
// last are inclusive offsets with last cut to size - 1; "bytes=290000-999999" on 300000 bytes
// gives 290000 to 299999.
RangeKind ParseRange(const std::string& header, uint64_t size, uint64_t& first, uint64_t& last) {
    const std::string prefix = "bytes=";
    // On a shorter header, even an empty one, compare returns nonzero, so the result is Whole.
    if (header.compare(0, prefix.size(), prefix) != 0)
        return RangeKind::Whole;
    const std::string range = header.substr(prefix.size());
    const size_t dash = range.find('-');
    if (range.find(',') != std::string::npos || dash == std::string::npos)
        return RangeKind::Whole;
    const std::string from = range.substr(0, dash);
    const std::string to = range.substr(dash + 1);
    uint64_t a = 0;
    uint64_t b = 0;
    if (from.empty()) {  // the last n bytes
        if (!ParseNumber(to, b))
            return RangeKind::Whole;
        // A suffix of zero bytes, or any suffix of an empty file, selects nothing.
        if (b == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        // A suffix longer than the file takes all of it: on 100 bytes "-500" gives 0 to 99 and
        // "-10" gives 90 to 99.
        first = b >= size ? 0 : size - b;
        last = size - 1;
        return RangeKind::Part;
    }
    if (!ParseNumber(from, a) || (!to.empty() && !ParseNumber(to, b)))
        return RangeKind::Whole;
    if (!to.empty() && b < a)
        return RangeKind::Whole;
    // This also covers an empty file, where even "bytes=0-0" starts at the end.
    if (a >= size)
        return RangeKind::Unsatisfiable;
    first = a;
    // An open end such as "262144-" runs to the last byte.
    last = to.empty() || b >= size ? size - 1 : b;
    return RangeKind::Part;
}

// A linear scan over accepted_ that compares both parts exactly; an empty list accepts nobody.
bool FileMirror::Accepts(const std::string& user, const std::string& password) const {
    for (const auto& [acceptedUser, acceptedPassword] : accepted_)
        if (user == acceptedUser && password == acceptedPassword)
            return true;
    return false;
}

// Answers one download request in a fixed order: credentials, path, size, range, then body. note
// receives a short text of the outcome, such as "bytes 0-3" or "wrong credentials for user x".
void FileMirror::Handle(const httplib::Request& request, httplib::Response& response,
                        std::string& note) const {
    // The library would cut the body a second time by the request's ranges: this
    // handler answers ranges itself.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.set_header("Accept-Ranges", "bytes");

    // Package downloads carry the credentials in the query; the agreement text and the
    // side picture come with basic authentication.
    std::string user;
    std::string password;
    bool given = false;
    // Either parameter alone selects the query, and a missing one reads as empty. So
    // "?username=user" checks an empty password and gets 403 instead of falling back to the
    // header.
    if (request.has_param("username") || request.has_param("password")) {
        user = request.get_param_value("username");
        password = request.get_param_value("password");
        given = true;
    } else {
        const std::string authorization = request.get_header_value("Authorization");
        if (authorization.compare(0, 6, "Basic ") == 0) {
            std::string pair;
            // A failed decode or a pair without ':' leaves given false, which ends in 401.
            const size_t colon =
                DecodeBase64(authorization.substr(6), pair) ? pair.find(':') : std::string::npos;
            if (colon != std::string::npos) {
                user = pair.substr(0, colon);
                password = pair.substr(colon + 1);
                // A header carrying only ":" counts as no credentials.
                given = !user.empty() || !password.empty();
            }
        }
    }
    // 401 with a challenge when nothing was sent; 403 below when something was sent but matched no
    // pair.
    if (!given) {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"download mirror\"");
        note = "no credentials";
        return;
    }
    if (!Accepts(user, password)) {
        response.status = 403;
        note = "wrong credentials for user " + user;
        return;
    }
    std::string path;
    if (!ResolveServedFile(root_, request.path, path)) {
        response.status = 404;
        note = "not served";
        return;
    }
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        response.status = 404;
        note = "not readable";
        return;
    }
    SetValidators(path, size, response);
    uint64_t first = 0;
    // The defaults describe the whole file. For an empty file last stays 0, and the length check
    // below sends an empty body.
    uint64_t last = size ? size - 1 : 0;
    const RangeKind kind = request.has_header("Range")
                               ? ParseRange(request.get_header_value("Range"), size, first, last)
                               : RangeKind::Whole;
    if (kind == RangeKind::Unsatisfiable) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        note = "range not satisfiable: " + request.get_header_value("Range");
        return;
    }
    if (kind == RangeKind::Part) {
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(last) + "/" + std::to_string(size));
        note = "bytes " + std::to_string(first) + "-" + std::to_string(last);
    } else {
        response.status = 200;
        note = std::to_string(size) + " bytes";
    }
    // The range is inclusive: 262144 to 299999 is 37856 bytes.
    const uint64_t length = size == 0 ? 0 : last - first + 1;
    if (length == 0) {
        response.set_content("", "application/octet-stream");
        return;
    }
    // Shared ownership, because the provider runs after Handle returns and each of its calls needs
    // the same open stream.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        response.status = 404;
        note = "cannot open";
        return;
    }
    response.set_content_provider(
        static_cast<size_t>(length), "application/octet-stream",
        [file, first](size_t offset, size_t wanted, httplib::DataSink& sink) {
            char buffer[65536];
            file->seekg(static_cast<std::streamoff>(first + offset));
            const size_t count = std::min(wanted, sizeof buffer);
            file->read(buffer, static_cast<std::streamsize>(count));
            const std::streamsize got = file->gcount();
            if (got <= 0)
                return false;
            sink.write(buffer, static_cast<size_t>(got));
            return true;
        });
}

}  // namespace service
