#pragma once

// The page's files as the server hands them out: which file a request
// names (never one outside the site's folder, behind a symbolic link
// leading out, or whose name begins with a dot), its type, its gzip and
// Brotli forms made at build time (NAME.gz and NAME.br beside it, used
// while they are as new as the file), its validators and how long it may
// be cached. A file is read again when it changes on disk, so a new build
// is served without a restart.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx::meet {

struct SiteFile {
    std::string type;
    std::string etag;  // of the plain bytes; a compressed form adds "-gz" or "-br"
    time_t modified = 0;
    std::shared_ptr<const std::string> plain, gzip, brotli;
    // What the file was read from, to see it change.
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    int64_t gzipMtimeNs = 0, brotliMtimeNs = 0;
};

struct Site {
    std::string root;  // the real path, no trailing slash
    std::map<std::string, SiteFile> files;  // by real path
};

// False when the folder cannot be read.
bool OpenSite(Site& site, const std::string& folder, std::string& error);

struct SiteRequest {
    std::string_view method;
    std::string_view target;
    std::string_view acceptEncoding;
    std::string_view ifNoneMatch;
    std::string_view ifModifiedSince;
};

struct SiteAnswer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body;  // none for HEAD and 304
};

SiteAnswer AnswerSite(Site& site, const SiteRequest& request);

// An answer with no file: a short text saying what is wrong.
SiteAnswer PlainAnswer(unsigned status, std::string_view text);

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string HttpDate(time_t when);

}  // namespace kx::meet
