// What a stranger sends kx-server before it trusts anything: an opening
// line, or the target of an HTTP request for the page. The first byte
// chooses which. An opening read is written back as the same line; a
// target never reaches a file outside the site, a hidden one, or a link
// leading out, whatever its escapes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/opening.h"
#include "server/site_files.h"

using namespace kx::meet;

namespace {

namespace fs = std::filesystem;

const char kSecret[] = "the secret beside the site";

fs::path& Top() {
    static fs::path top;
    return top;
}

void RemoveSite() {
    std::error_code ignored;
    fs::remove_all(Top(), ignored);
}

// A site beside a secret, a hidden file and a link out, made once.
Site& TheSite() {
    static Site site;
    static bool made = false;
    if (!made) {
        char name[] = "/tmp/kx-fuzz-site-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::abort();
        }
        fs::path top = name;
        Top() = top;
        std::atexit(RemoveSite);
        fs::create_directories(top / "site/sub");
        std::ofstream(top / "secret") << kSecret;
        std::ofstream(top / "site/.hidden") << kSecret;
        std::ofstream(top / "site/index.html") << "page";
        std::ofstream(top / "site/sub/a.js") << "js";
        fs::create_symlink(top / "secret", top / "site/link");
        fs::create_symlink(top, top / "site/up");
        std::string error;
        if (!OpenSite(site, (top / "site").string(), error)) {
            std::abort();
        }
        made = true;
    }
    return site;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheSite();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        Opening opening;
        if (ParseOpening(text, opening) == MeetError::None) {
            Opening again;
            if (ParseOpening(OpeningLine(opening), again) != MeetError::None ||
                OpeningLine(again) != OpeningLine(opening)) {
                std::abort();
            }
        }
        return 0;
    }
    SiteRequest request;
    request.method = "GET";
    request.target = text;
    request.acceptEncoding = "gzip, br";
    SiteAnswer answer = AnswerSite(TheSite(), request);
    if (answer.status == 200 && answer.body && answer.body->find(kSecret) != std::string::npos) {
        std::abort();
    }
    return 0;
}
