/*
 * Checks file reading, existence tests, creation of empty files and atomic replacement against a
 * real directory. Each test gets its own temporary directory, fills it with Put, calls the
 * function under test, then looks at the content, the error text or the list of names left behind.
 * FatalMessage supplies the error text, which must name the path at fault. The write tests force
 * failures through permissions and a file size limit, to show that the old file survives.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "state/errors.h"
#include "support/fixture.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

using test::FatalMessage;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kx-files-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of the
        // string, and the real name is known only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    void Put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of the statement, so the bytes can be read
        // by the next line. An existing file is truncated first.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    // Names in the directory, so that a leftover temporary shows.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified; sorting lets tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

// ---- Reading ----------------------------------------------------------------

TEST_F(FilesTest, ReadsEveryByteUnchanged) {
    // The explicit length keeps the zero byte, where a plain literal would end after "A". The CR
    // and LF must come back untranslated.
    std::string bytes("A\0\r\n\xFF", 5);
    bytes += std::string(200000, 'z');
    Put("bank.dat", bytes);
    EXPECT_EQ(ReadWholeFile(PathOf("bank.dat")), bytes);
    Put("empty.txt", "");
    EXPECT_EQ(ReadWholeFile(PathOf("empty.txt")), "");
}

TEST_F(FilesTest, ReadFailuresNameTheFile) {
    const std::string missing = PathOf("MAP.TXT");
    EXPECT_EQ(FatalMessage([&] { ReadWholeFile(missing); }), missing + ": file not found");
    EXPECT_EQ(FatalMessage([&] { ReadWholeFile(""); }), "file name is empty");
    const std::string message = FatalMessage([&] { ReadWholeFile(dir.string()); });
    // rfind with position 0 tests whether the message starts with the path; the wording after it
    // is left open here.
    EXPECT_EQ(message.rfind(dir.string() + ": ", 0), 0u) << message;
}

// None of these may block in open or read without end: each is refused at
// once, naming the file and what it is.
TEST_F(FilesTest, RefusesWhatIsNotARegularFileOrTooLarge) {
    // Nobody writes to this pipe, so a plain open for reading would wait for ever.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
    // The message expected for this link describes its target, so the check must follow links.
    // Reading the device would never reach an end.
    fs::create_symlink("/dev/zero", PathOf("zero"));
    fs::create_directory(PathOf("folder"));
    Put("huge", "");
    fs::resize_file(PathOf("huge"), kMaxReadBytes + 1);  // sparse: no disk used
    Put("largest", "");
    // Exactly 16777216 bytes is still allowed; one byte more is refused.
    fs::resize_file(PathOf("largest"), kMaxReadBytes);
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"fifo", ": is a named pipe (FIFO), not a regular file"},
        {"zero", ": is a character device, not a regular file"},
        {"folder", ": is a directory, not a regular file"},
        {"huge", ": is 16777217 bytes, more than the 16 MB a data file may have"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FatalMessage([&] { ReadWholeFile(PathOf(c.name)); }), PathOf(c.name) + c.message);
    }
    EXPECT_EQ(ReadWholeFile(PathOf("largest")).size(), static_cast<size_t>(kMaxReadBytes));
}

TEST_F(FilesTest, ExistsIsTrueForFilesOnly) {
    Put("KX.DAT", "x");
    EXPECT_TRUE(FileExists(PathOf("KX.DAT")));
    EXPECT_FALSE(FileExists(PathOf("KX2.DAT")));
    EXPECT_FALSE(FileExists(dir.string()));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, CreateEmptyMakesAMissingFileAndKeepsAnExistingOne) {
    CreateEmptyFileIfMissing(PathOf("GRADIENT.PAL"));
    EXPECT_EQ(ReadWholeFile(PathOf("GRADIENT.PAL")), "");
    Put("KEEP.PAL", "colours");
    CreateEmptyFileIfMissing(PathOf("KEEP.PAL"));
    EXPECT_EQ(ReadWholeFile(PathOf("KEEP.PAL")), "colours");
    // Only the file is created, not the directories leading to it.
    EXPECT_THROW(CreateEmptyFileIfMissing(PathOf("no-such-dir/GRADIENT.PAL")), FatalError);
}

// ---- Atomic replacement -----------------------------------------------------

TEST_F(FilesTest, WriteReplacesTheContentAndLeavesNoTemporary) {
    // Longer than the replacement, so an overwrite without truncation would leave a visible tail.
    Put("KX2.DAT", "a much longer old content than the new one\n");
    WriteFileAtomic(PathOf("KX2.DAT"), "7\n");
    EXPECT_EQ(ReadWholeFile(PathOf("KX2.DAT")), "7\n");
    WriteFileAtomic(PathOf("NEW.DAT"), "fresh");
    EXPECT_EQ(ReadWholeFile(PathOf("NEW.DAT")), "fresh");
    EXPECT_EQ(Names(), (std::vector<std::string>{"KX2.DAT", "NEW.DAT"}));
}

TEST_F(FilesTest, ReplacedFileKeepsItsPermissions) {
    Put("KX2.DAT", "old");
    ::chmod(PathOf("KX2.DAT").c_str(), 0640);
    WriteFileAtomic(PathOf("KX2.DAT"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(PathOf("KX2.DAT").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. A replacement that arrives as a
    // new file has its own mode, so the old one must be carried over.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(FilesTest, WriteIntoAMissingDirectoryThrowsNamingThePath) {
    const std::string path = PathOf("gone/KX2.DAT");
    const std::string message = FatalMessage([&] { WriteFileAtomic(path, "1\n"); });
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_THROW(WriteFileAtomic("", "1\n"), FatalError);
}

TEST_F(FilesTest, WriteIntoAnUnwritableDirectoryLeavesTheOldFileWhole) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root; the short-write test covers this path";
    }
    Put("KX2.DAT", "old scores\n");
    ::chmod(dir.c_str(), 0555);
    // The file itself remains writable; what the directory mode forbids is adding or renaming
    // entries. The mode is put back afterwards so that TearDown can delete the contents.
    EXPECT_THROW(WriteFileAtomic(PathOf("KX2.DAT"), "new\n"), FatalError);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(ReadWholeFile(PathOf("KX2.DAT")), "old scores\n");
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    Put("KX2.DAT", "old scores\n");
    // A file size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. The old file is written before this, and 4096 bytes are far more than the 16 allowed.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = FatalMessage([&] { WriteFileAtomic(PathOf("KX2.DAT"), std::string(4096, 's')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and handler belong to the whole process, so both are restored before the checks, which
    // may themselves write output.
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(message.find(PathOf("KX2.DAT")), std::string::npos) << message;
    EXPECT_EQ(ReadWholeFile(PathOf("KX2.DAT")), "old scores\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"KX2.DAT"}));
}

}  // namespace
}  // namespace kx
