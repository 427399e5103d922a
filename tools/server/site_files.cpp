/*
 * Answers GET and HEAD requests from one folder, keeping a file's bytes in memory once it has been
 * asked for. AnswerSite turns the target into a relative path with SitePath, has Lookup find the
 * file, then picks a compressed form, sets the headers and decides between a full answer and a
 * 304. Lookup compares the kept copy with the disk on each call and rereads it when something
 * differs. OpenSite must have set site.root before, or nothing is found. Bodies are shared
 * pointers, so an answer still being sent keeps its bytes when the file is reread.
 */
#include "site_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <vector>

namespace kx::meet {

namespace {

constexpr size_t kTargetMax = 2048;
// 64 MiB, or 67108864 bytes. A larger file fails in ReadFile and is answered with 404.
constexpr int64_t kFileMax = 64 << 20;

std::string TypeOf(std::string_view name) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},          {".png", "image/png"},
        {".ico", "image/x-icon"},               {".svg", "image/svg+xml"},
        {".css", "text/css; charset=utf-8"},    {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},  {".webmanifest", "application/manifest+json"},
    };
    for (const auto& [ending, type] : kTypes) {
        size_t n = std::strlen(ending);
        if (name.size() > n && name.substr(name.size() - n) == ending) {
            return type;
        }
    }
    return "application/octet-stream";
}

int64_t MtimeNs(const struct stat& st) {
    return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// Reads a regular file through a descriptor that follows no final link.
bool ReadFile(const std::string& path, std::string& bytes, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // fstat asks the open descriptor, so size and times belong to the file being read even if the
    // path is given to another one meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kFileMax;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // Reading 0 bytes before the expected size means the file shrank; failing avoids
            // keeping a tail of zero bytes. An empty file skips the loop and succeeds.
            ok = n > 0;
            got += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// Writes the first 12 bytes of the SHA-256 as 24 hex digits, so a byte 0x3f adds "3f". Only the
// contents count: a file saved again with the same bytes keeps its tag.
std::string ContentTag(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string tag;
    for (unsigned i = 0; i < 12 && i < length; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 15];
    }
    return tag;
}

// A compressed form beside the file, when it is at least as new.
void ReadForm(const std::string& path, int64_t fileMtimeNs, std::shared_ptr<const std::string>& form,
              int64_t& formMtimeNs) {
    auto bytes = std::make_shared<std::string>();
    struct stat st {};
    if (ReadFile(path, *bytes, st) && MtimeNs(st) >= fileMtimeNs) {
        form = std::move(bytes);
        formMtimeNs = MtimeNs(st);
    } else {
        form.reset();
        formMtimeNs = 0;
    }
}

// The site's own path of a request target: percent escapes decoded, no
// query, "/" as index.html. Empty when it names nothing that may be served.
std::string SitePath(std::string_view target) {
    // The cut comes before decoding, so an escaped question mark stays part of the name:
    // "/a%3Fb?x=1" becomes "/a?b".
    size_t query = target.find_first_of("?#");
    if (query != std::string_view::npos) {
        target = target.substr(0, query);
    }
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
        char c = target[i];
        if (c == '%') {
            if (i + 2 >= target.size()) {
                return {};
            }
            char hex[3] = {target[i + 1], target[i + 2], 0};
            char* end = nullptr;
            long value = std::strtol(hex, &end, 16);
            if (end != hex + 2) {
                return {};
            }
            c = static_cast<char>(value);
            i += 2;
        }
        // Tested after decoding, so that "%00" is caught too; a zero byte would cut the path short
        // in realpath. The cast lets bytes from 0x80 up, as in UTF-8 names, pass where char is
        // signed.
        if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            return {};
        }
        path += c;
    }
    if (path.empty() || path[0] != '/') {
        return {};
    }
    if (path.back() == '/') {
        path += "index.html";
    }
    // No segment may be empty or begin with a dot: no "..", no ".git", no "//".
    for (size_t at = 1; at <= path.size();) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        // In "/a/../b" the first segment spans 1 to 2 and passes; the next starts at 3 with a dot,
        // so the path is refused. In "//b", end equals at right away. Escaped dots and slashes are
        // decoded by now and meet the same test.
        if (end == at || path[at] == '.') {
            return {};
        }
        at = end + 1;
    }
    std::string_view name = path;
    // Compressed forms go out only under the plain file's name, where AnswerSite adds the
    // Content-Encoding a browser needs to unpack them.
    if (name.ends_with(".gz") || name.ends_with(".br")) {
        return {};
    }
    return path.substr(1);
}

// Finds the file and makes sure what is kept of it is what is on disk.
SiteFile* Lookup(Site& site, const std::string& relative) {
    if (site.root.empty()) {
        return nullptr;  // a server that meets players only
    }
    std::string full = site.root + "/" + relative;
    char resolved[PATH_MAX];
    if (::realpath(full.c_str(), resolved) == nullptr) {
        return nullptr;
    }
    std::string real = resolved;
    // Links are resolved by now, so one that leads out of the folder fails here. The added slash
    // matters: without it a root of /srv/site would also match /srv/site-old/page.
    if (real.compare(0, site.root.size() + 1, site.root + "/") != 0) {
        return nullptr;
    }
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    struct stat gz {}, br {};
    bool hasGz = ::stat((real + ".gz").c_str(), &gz) == 0;
    bool hasBr = ::stat((real + ".br").c_str(), &br) == 0;
    // Kept by the file's real path, so that however many names reach a
    // file through links, it is kept once.
    SiteFile& file = site.files[real];
    // A new entry has no `plain` and so fails this test. A form's time of 0 means there is none,
    // so adding or removing a .gz or .br also causes a reread.
    if (file.size == st.st_size && file.inode == st.st_ino && file.mtimeNs == MtimeNs(st) &&
        file.gzipMtimeNs == (hasGz ? MtimeNs(gz) : 0) && file.brotliMtimeNs == (hasBr ? MtimeNs(br) : 0) &&
        file.plain) {
        return &file;
    }
    auto bytes = std::make_shared<std::string>();
    struct stat read {};
    if (!ReadFile(real, *bytes, read)) {
        site.files.erase(real);
        return nullptr;
    }
    file.type = TypeOf(relative);
    file.etag = ContentTag(*bytes);
    file.modified = read.st_mtim.tv_sec;
    // Taken from the descriptor the bytes came from, not from `st`: if the file changes after
    // that, the next Lookup sees the difference and rereads.
    file.inode = read.st_ino;
    file.size = read.st_size;
    file.mtimeNs = MtimeNs(read);
    file.plain = std::move(bytes);
    ReadForm(real + ".gz", file.mtimeNs, file.gzip, file.gzipMtimeNs);
    ReadForm(real + ".br", file.mtimeNs, file.brotli, file.brotliMtimeNs);
    // ReadForm leaves 0 when it turns a form down. Keeping the time found on disk makes the next
    // comparison agree; otherwise an outdated .gz would have the file reread on each request.
    if (!file.gzip) {
        file.gzipMtimeNs = hasGz ? MtimeNs(gz) : 0;
    }
    if (!file.brotli) {
        file.brotliMtimeNs = hasBr ? MtimeNs(br) : 0;
    }
    return &file;
}

// The items of a comma-separated header, with the blanks around each taken off.
std::vector<std::string_view> HeaderItems(std::string_view header) {
    // The items are views into `header`, whose text must outlive them. "a,,b" gives an empty item
    // in the middle, while a comma at the end adds none.
    std::vector<std::string_view> items;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(',', at);
        if (end == std::string_view::npos) {
            end = header.size();
        }
        std::string_view item = header.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        while (!item.empty() && item.back() == ' ') {
            item.remove_suffix(1);
        }
        items.push_back(item);
    }
    return items;
}

// Whether the client takes a coding: named (or "*") with a weight above 0.
bool Accepts(std::string_view header, std::string_view coding) {
    bool star = false;
    for (const std::string_view item : HeaderItems(header)) {
        size_t semi = item.find(';');
        std::string_view name = item.substr(0, semi);
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        bool zero = false;
        if (semi != std::string_view::npos) {
            std::string_view params = item.substr(semi + 1);
            size_t q = params.find("q=");
            if (q != std::string_view::npos) {
                std::string value(params.substr(q + 2));
                zero = std::strtod(value.c_str(), nullptr) <= 0.0;
            }
        }
        // A coding named outright settles it, wherever "*" stands: "br;q=0, *" refuses br but
        // takes gzip. Comparing sizes first keeps a longer name that merely begins alike from
        // matching.
        if (name.size() == coding.size() && strncasecmp(name.data(), coding.data(), coding.size()) == 0) {
            return !zero;
        }
        star = star || (name == "*" && !zero);
    }
    return star;
}

bool TagMatches(std::string_view header, const std::string& tag) {
    for (std::string_view item : HeaderItems(header)) {
        if (item.starts_with("W/")) {
            item.remove_prefix(2);
        }
        if (item == "*" || item == tag) {
            return true;
        }
    }
    return false;
}

bool NotModifiedSince(std::string_view header, time_t modified) {
    std::string text(header);
    struct tm parsed {};
    const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed);
    // The text must fit the format to its end; anything else counts as no match, and the file is
    // sent in full. timegm reads the fields as UTC, where mktime would use local time.
    return end != nullptr && *end == '\0' && modified <= ::timegm(&parsed);
}

// A name that changes with its contents ("index.3f9a2c1b.wasm") may be
// kept for a year; any other must be asked about each time.
bool ContentNamed(const std::string& name) {
    // Eight plain decimal digits count as hex too, so a file named that way must get a new name
    // when its contents change. Seven digits are not enough.
    static const std::regex kHashed(R"(.*[.-][0-9a-f]{8,}\.[a-z0-9]+)");
    return std::regex_match(name, kHashed);
}

}  // namespace

bool OpenSite(Site& site, const std::string& folder, std::string& error) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::realpath(folder.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot read the site folder " + folder + ": " + std::strerror(errno ? errno : ENOTDIR);
        return false;
    }
    // Kept resolved, because Lookup compares it with resolved file paths.
    site.root = resolved;
    site.files.clear();
    return true;
}

std::string HttpDate(time_t when) {
    struct tm t {};
    ::gmtime_r(&when, &t);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &t);
    return text;
}

SiteAnswer PlainAnswer(unsigned status, std::string_view text) {
    SiteAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.body = std::make_shared<const std::string>(std::string(text) + "\n");
    return answer;
}

SiteAnswer AnswerSite(Site& site, const SiteRequest& request) {
    bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        SiteAnswer answer = PlainAnswer(405, "only GET and HEAD");
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    if (request.target.size() > kTargetMax) {
        return PlainAnswer(414, "the address is too long");
    }
    if (request.target.empty() || request.target[0] != '/') {
        return PlainAnswer(400, "not a path");
    }
    std::string relative = SitePath(request.target);
    SiteFile* file = relative.empty() ? nullptr : Lookup(site, relative);
    if (file == nullptr) {
        SiteAnswer answer = PlainAnswer(404, "no such file");
        if (head) {
            answer.body.reset();
        }
        return answer;
    }
    SiteAnswer answer;
    std::shared_ptr<const std::string> body = file->plain;
    std::string etag = file->etag;
    std::string coding;
    // Brotli wins when the client takes both, as weights count only as zero or not. The suffix
    // gives each form its own tag, since their bytes differ.
    if (file->brotli && Accepts(request.acceptEncoding, "br")) {
        body = file->brotli;
        etag += "-br";
        coding = "br";
    } else if (file->gzip && Accepts(request.acceptEncoding, "gzip")) {
        body = file->gzip;
        etag += "-gz";
        coding = "gzip";
    }
    etag = "\"" + etag + "\"";
    answer.headers.emplace_back("Content-Type", file->type);
    answer.headers.emplace_back("ETag", etag);
    answer.headers.emplace_back("Last-Modified", HttpDate(file->modified));
    answer.headers.emplace_back("Cache-Control",
                                ContentNamed(relative) ? "public, max-age=31536000, immutable" : "no-cache");
    answer.headers.emplace_back("Vary", "Accept-Encoding");
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // A given If-None-Match decides alone: when its tags do not match, If-Modified-Since is not
    // looked at.
    bool fresh = !request.ifNoneMatch.empty() ? TagMatches(request.ifNoneMatch, etag)
                                               : !request.ifModifiedSince.empty() &&
                                                     NotModifiedSince(request.ifModifiedSince, file->modified);
    if (fresh) {
        answer.status = 304;
        return answer;
    }
    if (!coding.empty()) {
        answer.headers.emplace_back("Content-Encoding", coding);
    }
    // The size of the form chosen above. HEAD gets it too, and so learns the length a GET would
    // bring.
    answer.headers.emplace_back("Content-Length", std::to_string(body->size()));
    if (!head) {
        answer.body = std::move(body);
    }
    return answer;
}

}  // namespace kx::meet
