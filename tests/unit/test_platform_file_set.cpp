/*
 * Checks that ReplaceFileSet swaps a folder's files as a whole: the new set stands beside the kept
 * names, or the old set stays untouched. The fixture lays out both folders before each test, and
 * the target is compared as a map of names to bytes, so a stray or lost file fails too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/file_set.h"
#include "support/fixture.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// What the folder holds: its files by name and bytes, "/" for a folder.
Files Held(const std::string& folder) {
    Files held;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        held[name] = entry.is_directory() ? "/" : test::ReadFile(folder + "/" + name);
    }
    return held;
}

// Searching back from position 0 can match only at the start; case counts, so "kx-match" is kept
// and "KX.DAT" is not.
bool Ours(const std::string& name) { return name.rfind("kx-", 0) == 0; }

class FileSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("given/kx-match");
        test::WriteFile("given/KX.DAT", "old set");
        // Has no namesake in drop, so it must vanish, where KX.DAT must be overwritten.
        test::WriteFile("given/OLD.SPR", "old bank");
        test::WriteFile("given/kx-results.csv", "the league");
        fs::create_directories("drop");
        test::WriteFile("drop/KX.DAT", "new set");
        test::WriteFile("drop/NEW.SPR", "new bank");
    }
    test::ScopedTempDir temp;
};

TEST_F(FileSetTest, TheNewSetTakesTheOldOnesPlaceAndWhatIsKeptStays) {
    ReplaceFileSet("drop", {"KX.DAT", "NEW.SPR"}, "given", Ours);
    EXPECT_EQ(Held("given"), (Files{{"KX.DAT", "new set"},
                                    {"NEW.SPR", "new bank"},
                                    {"kx-match", "/"},
                                    {"kx-results.csv", "the league"}}));
    // A sibling of given, which the comparison above would not see.
    EXPECT_FALSE(fs::exists("given.new"));
}

TEST_F(FileSetTest, ASetThatCannotBeWrittenWholeLeavesTheOldOneAsItWas) {
    const Files before = Held("given");
    // A file that cannot be read, whatever the order the names come in.
    fs::create_directories("drop/BROKEN.SPR");
    // The bad name comes last, after readable files, then first; the third list names a file drop
    // lacks.
    for (const auto& names : {std::vector<std::string>{"KX.DAT", "NEW.SPR", "BROKEN.SPR"},
                              std::vector<std::string>{"BROKEN.SPR", "KX.DAT"},
                              std::vector<std::string>{"KX.DAT", "MISSING.SPR"}}) {
        const std::string why = test::FatalMessage([&] { ReplaceFileSet("drop", names, "given", Ours); });
        EXPECT_NE(why, "no error") << names.back();
        EXPECT_EQ(Held("given"), before) << why;
        EXPECT_FALSE(fs::exists("given.new")) << why;
    }
}

// No old set exists here, and NEW.SPR, though in drop, is not named and so must not arrive.
TEST_F(FileSetTest, AFirstSetMakesItsFolder) {
    ReplaceFileSet("drop", {"KX.DAT"}, "fresh", Ours);
    EXPECT_EQ(Held("fresh"), (Files{{"KX.DAT", "new set"}}));
}

}  // namespace
}  // namespace kx
