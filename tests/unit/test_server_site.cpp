/*
 * Checks how AnswerSite turns a request into a status, headers and a body, using real files in a
 * temporary folder. The fixture builds a small tree with a file outside the site, symbolic links
 * and compressed forms, then opens it with OpenSite; a test sends requests through Get and
 * inspects the answer. Requests in one test share the same Site, so files kept by an earlier
 * request are still there for a later one. The tree is rebuilt for every test, which lets a test
 * rewrite files or change their times without affecting the others.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "server/site_files.h"

namespace kx::meet {
namespace {

namespace fs = std::filesystem;

// Names are compared with their exact case and the first match wins. A missing header gives the
// same empty string as an empty one, so a check against "" covers both.
std::string Header(const SiteAnswer& answer, const std::string& name) {
    for (const auto& [n, v] : answer.headers) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

// A site folder beside a secret, with the forms a build step makes.
struct Sites : ::testing::Test {
    fs::path top;
    Site site;

    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and top
        // is set from it after the call.
        char name[] = "/tmp/kx-site-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        top = name;
        Write(top / "secret.txt", "not for the web");
        Write(top / "site/index.html", "<!doctype html>page");
        Write(top / "site/index.js", "js");
        // The length is given because the text starts with a zero byte; without it the string
        // would end there and the file would be empty.
        Write(top / "site/index.wasm", std::string("\0asm", 4));
        Write(top / "site/favicon.ico", "ico");
        Write(top / "site/index.a1b2c3d4e5.wasm", "hashed");
        Write(top / "site/.env", "hidden");
        Write(top / "site/sub/note.txt", "nested");
        // The forms are written after their files, as the build step does.
        Write(top / "site/index.wasm.gz", "GZ");
        Write(top / "site/index.wasm.br", "BR");
        Write(top / "site/index.js.gz", "JSGZ");
        // Three kinds of link: out.txt leads to a file outside the site, up leads to the folder
        // that holds the site and so makes a loop, and inside.js is relative to its own folder and
        // stays within the site.
        fs::create_symlink(top / "secret.txt", top / "site/out.txt");
        fs::create_symlink(top, top / "site/up");
        fs::create_symlink("index.js", top / "site/inside.js");
        std::string error;
        ASSERT_TRUE(OpenSite(site, (top / "site").string(), error)) << error;
    }
    // remove_all deletes a symbolic link itself and doesn't follow it, so the loop through up does
    // no harm here.
    void TearDown() override { fs::remove_all(top); }

    SiteAnswer Get(std::string_view target, std::string_view encoding = "", std::string_view etag = "",
                   std::string_view method = "GET", std::string_view since = "") {
        SiteRequest request;
        request.method = method;
        request.target = target;
        request.acceptEncoding = encoding;
        request.ifNoneMatch = etag;
        request.ifModifiedSince = since;
        return AnswerSite(site, request);
    }
};

TEST_F(Sites, EachFileGoesOutWithItsTypeAndCaching) {
    struct Case {
        const char* target;
        const char* type;
        const char* body;
        const char* cache;
    };
    // The query plays no part in finding the file, and %69 is the letter i, so /%69ndex.js gives
    // index.js. The name with a1b2c3d4e5 in it is the one that may be cached for a year: 365 *
    // 86400 = 31536000 seconds.
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "<!doctype html>page", "no-cache"},
        {"/index.html?v=2", "text/html; charset=utf-8", "<!doctype html>page", "no-cache"},
        {"/index.js", "text/javascript; charset=utf-8", "js", "no-cache"},
        {"/index.wasm", "application/wasm", nullptr, "no-cache"},
        {"/favicon.ico", "image/x-icon", "ico", "no-cache"},
        {"/index.a1b2c3d4e5.wasm", "application/wasm", "hashed", "public, max-age=31536000, immutable"},
        {"/sub/note.txt", "text/plain; charset=utf-8", "nested", "no-cache"},
        {"/inside.js", "text/javascript; charset=utf-8", "js", "no-cache"},
        {"/%69ndex.js", "text/javascript; charset=utf-8", "js", "no-cache"},
    };
    for (const Case& c : cases) {
        SiteAnswer answer = Get(c.target);
        ASSERT_EQ(answer.status, 200u) << c.target;
        EXPECT_EQ(Header(answer, "Content-Type"), c.type) << c.target;
        EXPECT_EQ(Header(answer, "Cache-Control"), c.cache) << c.target;
        // Vary is expected even for files without a compressed form, such as favicon.ico.
        EXPECT_EQ(Header(answer, "Vary"), "Accept-Encoding");
        EXPECT_FALSE(Header(answer, "Last-Modified").empty());
        EXPECT_EQ(Header(answer, "Content-Encoding"), "") << "identity when nothing else is taken";
        // The .wasm body holds a zero byte, which a const char* comparison would stop at, so its
        // row has nullptr and skips this check.
        if (c.body != nullptr) {
            EXPECT_EQ(*answer.body, c.body) << c.target;
        }
    }
}

TEST_F(Sites, NothingOutsideTheSiteNorHiddenNorAFormByItsOwnName) {
    // %2e is a dot, so the escaped rows spell ../ and .env again. Broken escapes, a zero byte, an
    // empty path segment, a backslash and a bare folder get the same 404 as the missing
    // /nothing.html.
    const char* refused[] = {
        "/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/out.txt", "/up/secret.txt",
        "/.env",          "/%2eenv",            "/sub//note.txt",        "/index.wasm.gz", "/nothing.html",
        "/sub",           "/index.js%00.html",  "/a%zz",                 "/index.js%",     "/sub\\note.txt",
    };
    for (const char* target : refused) {
        SiteAnswer answer = Get(target);
        EXPECT_EQ(answer.status, 404u) << target;
        EXPECT_EQ(answer.body->find("not for the web"), std::string::npos) << target;
    }
}

TEST_F(Sites, AFileReachedByManyNamesIsKeptOnce) {
    std::string name = "/index.js";
    for (int depth = 0; depth < 20; ++depth) {
        SiteAnswer answer = Get(name);
        ASSERT_EQ(answer.status, 200u) << name;
        EXPECT_EQ(*answer.body, "js");
        // Since up points at top, /up/site/index.js is index.js again, and another prefix is added
        // after each request. The last of the 20 requests passes through 19 links, below the 40 at
        // which Linux gives up on a path.
        name = "/up/site" + name;
    }
    // This also needs OpenSite to leave no other file in site.files.
    EXPECT_EQ(site.files.size(), 1u) << "a link to a folder above is no way to fill the server's memory";
}

TEST_F(Sites, BadMethodsAndTargetsHaveTheirOwnAnswers) {
    struct Case {
        std::string method, target;
        unsigned status;
    };
    // A target that doesn't start with a slash is a 400, and one of 3001 characters is a 414.
    const Case cases[] = {
        {"POST", "/", 405},
        {"PUT", "/index.js", 405},
        {"DELETE", "/", 405},
        {"GET", "http://example.org/", 400},
        {"GET", "*", 400},
        {"GET", "/" + std::string(3000, 'a'), 414},
    };
    for (const Case& c : cases) {
        SiteAnswer answer = Get(c.target, "", "", c.method);
        EXPECT_EQ(answer.status, c.status) << c.method << " " << c.target.substr(0, 40);
    }
    EXPECT_EQ(Header(Get("/", "", "", "POST"), "Allow"), "GET, HEAD");
}

TEST_F(Sites, TheSmallestFormTheClientTakesGoesOutWithATagOfItsOwn) {
    struct Case {
        const char* accept;
        const char* coding;
        const char* body;
    };
    // Both compressed forms are 2 bytes long, so size can't choose between them: br goes out
    // wherever it is accepted, even at q=0.5 beside plain gzip. A q of 0 rules a coding out, and
    // the case of its name doesn't matter.
    const Case cases[] = {
        {"gzip, deflate, br", "br", "BR"},
        {"br;q=0.5, gzip", "br", "BR"},
        {"gzip", "gzip", "GZ"},
        {"br;q=0, gzip", "gzip", "GZ"},
        {"GZIP", "gzip", "GZ"},
        {"*", "br", "BR"},
        {"identity", "", nullptr},
        {"gzip;q=0", "", nullptr},
        {"", "", nullptr},
    };
    std::set<std::string> tags;
    for (const Case& c : cases) {
        SiteAnswer answer = Get("/index.wasm", c.accept);
        EXPECT_EQ(Header(answer, "Content-Encoding"), c.coding) << c.accept;
        if (c.body != nullptr) {
            EXPECT_EQ(*answer.body, c.body) << c.accept;
        } else {
            EXPECT_EQ(*answer.body, std::string("\0asm", 4)) << c.accept;
        }
        // The length is that of the form sent: 2 for BR or GZ, 4 for the plain file.
        EXPECT_EQ(Header(answer, "Content-Length"), std::to_string(answer.body->size()));
        tags.insert(Header(answer, "ETag"));
    }
    // Nine answers leaving three tags also shows that a form keeps its tag from one request to the
    // next.
    EXPECT_EQ(tags.size(), 3u) << "one tag for each form";
    EXPECT_EQ(Header(Get("/index.js", "br, gzip"), "Content-Encoding"), "gzip") << "no Brotli form of it";
}

TEST_F(Sites, AFormOlderThanItsFileIsNotServed) {
    // A rebuilt file whose forms are not made again yet.
    Write(top / "site/index.wasm", "new build");
    // The first entry is the access time, left alone; the second sets the modification time to
    // now.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ::utimensat(AT_FDCWD, (top / "site/index.wasm.gz").c_str(), times, 0);
    // The .br form was written in SetUp, before the .gz was touched, so five seconds past the .gz
    // is later than both.
    auto later = fs::last_write_time(top / "site/index.wasm.gz") + std::chrono::seconds(5);
    fs::last_write_time(top / "site/index.wasm", later);
    SiteAnswer answer = Get("/index.wasm", "gzip, br");
    EXPECT_EQ(Header(answer, "Content-Encoding"), "");
    EXPECT_EQ(*answer.body, "new build") << "a file changed on disk is read again";
}

TEST_F(Sites, ValidatorsAnswerNotModifiedAndHeadSendsNoBody) {
    SiteAnswer first = Get("/index.wasm", "br");
    std::string tag = Header(first, "ETag");
    std::string modified = Header(first, "Last-Modified");
    struct Case {
        std::string etag, since, accept;
        unsigned status;
    };
    // A weak tag, a list and * all match. A date equal to Last-Modified counts as not modified,
    // while an earlier or unreadable one brings the whole file.
    const Case cases[] = {
        {tag, "", "br", 304},
        {"W/" + tag, "", "br", 304},
        {"\"other\", " + tag, "", "br", 304},
        {"*", "", "br", 304},
        {tag, "", "gzip", 200},  // the tag of another form
        {"\"other\"", modified, "br", 200},  // the tag wins over the date
        {"", modified, "br", 304},
        {"", "Thu, 01 Jan 1970 00:00:00 GMT", "br", 200},
        {"", "yesterday", "br", 200},
    };
    for (const Case& c : cases) {
        SiteAnswer answer = Get("/index.wasm", c.accept, c.etag, "GET", c.since);
        EXPECT_EQ(answer.status, c.status) << c.etag << " / " << c.since << " / " << c.accept;
        if (answer.status == 304) {
            EXPECT_EQ(answer.body, nullptr);
            // A 304 must carry the tag that a full answer for the same Accept-Encoding would have.
            EXPECT_EQ(Header(answer, "ETag"), Header(Get("/index.wasm", c.accept), "ETag"));
        }
    }
    SiteAnswer head = Get("/index.wasm", "", "", "HEAD");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.body, nullptr);
    // HEAD still reports the 4 bytes that GET would send for the plain form.
    EXPECT_EQ(Header(head, "Content-Length"), "4");
    // A 404 has a body for GET, as the refused targets above rely on, but none for HEAD.
    EXPECT_EQ(Get("/none", "", "", "HEAD").body, nullptr);
}

}  // namespace
}  // namespace kx::meet
