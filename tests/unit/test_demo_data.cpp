// The demo data set, checked as the game will meet it: the tool is run as
// a program, and its files are read back byte by byte.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "state/game_state.h"

namespace {

namespace fs = std::filesystem;

// The map is 32 cells wide and 20 high. Both the rows read from the file and the loops over them
// count from 0.
constexpr int kColumns = 32;
constexpr int kRows = 20;
// Seven bytes of header, then the data: 40 pictures of 104 bytes make 4160, and two more bytes
// follow the last picture.
constexpr int kBankFileBytes = 7 + 4162;
// A fighter standing on a pixel of either colour dies, so the pictures are searched for both.
constexpr uint8_t kLethalA = 90;
constexpr uint8_t kLethalB = 92;

// The tool is built into the same directory as this test.
fs::path ToolPath() { return fs::read_symlink("/proc/self/exe").parent_path() / "kx-demo-data"; }

// Only makes up a name and clears it; the caller creates the directory or leaves that to the tool,
// and removes it when done. The process id keeps test programs running side by side apart, the
// counter keeps the calls within one apart. Clearing helps when an earlier process had the same id
// and left something behind.
fs::path FreshDirectory(const std::string& label) {
    static int counter = 0;
    const fs::path dir = fs::path(testing::TempDir()) /
                         ("kx_demo_" + std::to_string(getpid()) + "_" + label + "_" +
                          std::to_string(++counter));
    fs::remove_all(dir);
    return dir;
}

// Opened as binary so that every CR LF arrives as two bytes. A file that cannot be opened reads as
// an empty string and not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct RunResult {
    // Stays -1 for a tool that did not end by exiting, for instance one stopped by a signal.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the tool with the given argument text (already quoted as needed),
// catching what it prints.
RunResult RunTool(const std::string& arguments) {
    const fs::path scratch = FreshDirectory("run");
    fs::create_directories(scratch);
    // The arguments reach the shell as they are, so callers put paths in single quotes. No path
    // may itself contain one.
    const std::string command = "'" + ToolPath().string() + "' " + arguments + " >'" +
                                (scratch / "out").string() + "' 2>'" +
                                (scratch / "err").string() + "'";
    // The result is a wait status and not yet an exit code: an exit with 1 arrives as 256 on
    // Linux. If the tool is not there, the shell itself exits with 127.
    const int status = std::system(command.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(scratch / "out");
    result.err = ReadFile(scratch / "err");
    fs::remove_all(scratch);
    return result;
}

// Built at the first call and kept until the program ends, so the reference stays good. A file
// added to the data set must be added here too, as one test compares the whole directory with this
// list.
const std::set<std::string>& ExpectedFiles() {
    static const std::set<std::string> files{
        "KX.DAT",       "KX-HOTSEAT.DAT", "KX-MASTER.DAT", "KX-SLAVE.DAT", "ARENA.MAP",
        "TILES.SPR",    "GRADIENT.PAL",   "FIGHTER1.SPR",  "FIGHTER2.SPR", "FIGHTER3.SPR",
        "FIGHTER4.SPR", "FIGHTER5.SPR",   "FIGHTER6.SPR",  "FIGHTER7.SPR"};
    return files;
}

// ---------------------------------------------------------------------
// Reading the files back.

struct Picture {
    // Ten pixels of eight bits each, so the files hold 80 here, while the height is a plain 10.
    int widthWord = 0;
    int heightWord = 0;
    std::vector<uint8_t> pixels;  // 100, row by row

    // Column first, then row, both 0 to 9: At(3, 2) is pixels[23].
    uint8_t At(int column, int row) const { return pixels[row * 10 + column]; }
};

std::vector<Picture> ReadBank(const std::string& bytes) {
    std::vector<Picture> bank;
    for (int n = 0; n < 40; ++n) {
        // Each picture takes 4 bytes of size and 100 of pixels. Picture 2 starts at 7 + 208 = 215
        // and its pixels at 219. The text must be long enough for all 40, that is 4167 bytes.
        const size_t at = 7 + static_cast<size_t>(n) * 104;
        Picture p;
        // Low byte first. The casts are needed because a plain char may be signed, and a byte of
        // 128 or more would then spoil the sum with its sign bits.
        p.widthWord = static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
        p.heightWord = static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 3]) << 8;
        p.pixels.assign(bytes.begin() + static_cast<long>(at + 4), bytes.begin() + static_cast<long>(at + 104));
        bank.push_back(p);
    }
    return bank;
}

bool Holds(const Picture& p, uint8_t colour) {
    for (uint8_t v : p.pixels) {
        if (v == colour) {
            return true;
        }
    }
    return false;
}

// Colour 0 counts as nothing drawn, as open ground relies on it to let the grass through.
bool IsEmpty(const Picture& p) {
    for (uint8_t v : p.pixels) {
        if (v != 0) {
            return false;
        }
    }
    return true;
}

// The text between every opener and the closer after it. The game finds
// settings by their opener alone, so a stray one in a comment shows up
// here as an entry running into the next line or into another entry.
std::vector<std::string> Bracketed(const std::string& text, char open, char close) {
    std::vector<std::string> inner;
    // The search goes on right after the opener and not after the closer, so an opener inside an
    // entry is found as well: "{A{B=1}" gives "A{B=1" and "B=1".
    for (size_t p = text.find(open); p != std::string::npos; p = text.find(open, p + 1)) {
        const size_t end = text.find(close, p);
        inner.push_back(end == std::string::npos ? std::string("\n unclosed")
                                                 : text.substr(p + 1, end - p - 1));
    }
    return inner;
}

struct Setting {
    std::string key;
    std::string value;
};

std::vector<Setting> GlobalSettings(const std::string& text) {
    std::vector<Setting> settings;
    for (const std::string& inner : Bracketed(text, '{', '}')) {
        const size_t eq = inner.find('=');
        // Split at the first equals sign, so the value may hold more of them. Without one the
        // whole text becomes the key and the value is empty.
        settings.push_back({inner.substr(0, eq), eq == std::string::npos ? "" : inner.substr(eq + 1)});
    }
    return settings;
}

std::string ValueOf(const std::vector<Setting>& settings, const std::string& key) {
    std::string value = "(absent)";
    for (const Setting& s : settings) {
        if (s.key == key) {
            // No early return: when a key occurs more than once, the last one counts. "(absent)"
            // is eight characters long, so it also fails every check on a value's length.
            value = s.value;
        }
    }
    return value;
}

// The parts of one entry written as [name.key=value].
struct FighterEntry {
    std::string name;
    std::string key;
    std::string value;
};

std::vector<FighterEntry> FighterEntries(const std::string& text) {
    std::vector<FighterEntry> entries;
    for (const std::string& inner : Bracketed(text, '[', ']')) {
        const size_t dot = inner.find('.');
        // Looked for only after the dot, so an equals sign in the name does no harm.
        // "ANN.WEAPONDATA=POWER:05" splits into ANN, WEAPONDATA and POWER:05.
        const size_t eq = inner.find('=', dot == std::string::npos ? 0 : dot);
        if (dot == std::string::npos || eq == std::string::npos) {
            // A malformed entry is kept, with an empty key that is in no list of allowed keys, so
            // that the test sees it.
            entries.push_back({inner, "", ""});
            continue;
        }
        entries.push_back({inner.substr(0, dot), inner.substr(dot + 1, eq - dot - 1), inner.substr(eq + 1)});
    }
    return entries;
}

std::vector<std::vector<int>> ReadMapRows(const std::string& text) {
    std::vector<std::vector<int>> rows;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // One field instead of 32 makes the check of the row's length fail.
            rows.push_back({-1});  // a line without its CR LF
            break;
        }
        std::vector<int> row;
        std::stringstream line(text.substr(start, end - start));
        std::string field;
        while (std::getline(line, field, ',')) {
            // An empty field or one with anything but digits, a blank or a minus sign included,
            // becomes -1, which is no tile number. It also keeps std::stoi from being given text
            // it would throw on.
            const bool digits = !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
            row.push_back(digits ? std::stoi(field) : -1);
        }
        rows.push_back(row);
        start = end + 2;
    }
    return rows;
}

// One data set, written once for every test that only reads it.
class DemoDataSet : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory does not exist yet; the tool has to create it.
        dir_ = FreshDirectory("set");
        const RunResult run = RunTool("'" + dir_.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << "is " << ToolPath() << " built? " << run.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string File(const std::string& name) { return ReadFile(dir_ / name); }

    // Shared by the whole suite, so its tests may read the files but must not change them.
    static fs::path dir_;
};

fs::path DemoDataSet::dir_;

// ---------------------------------------------------------------------
// The program itself.

TEST(DemoDataTool, WritesEveryFileIntoANewDirectoryAndSaysHowToPlayIt) {
    // Two levels are missing, and the blank in the name shows whether the path is quoted in the
    // command the tool prints.
    const fs::path dir = FreshDirectory("nested") / "one deeper";
    const RunResult run = RunTool("'" + dir.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The command can be pasted into a shell: the blank is quoted, and kx
    // is the one built beside the tool, which the shell does not find by
    // its name here.
    const fs::path kx = ToolPath().parent_path() / "kx";
    // The full path of kx is expected only when it has been built next to the tool, and the bare
    // name otherwise, so the test passes in both kinds of build.
    EXPECT_EQ(run.out, "The demo data set is in " + dir.string() + ".\nPlay it with: cd '" + dir.string() +
                           "' && " + (fs::exists(kx) ? kx.string() : std::string("kx")) + "\n");
    EXPECT_EQ(run.err, "");

    // Exactly the data set: no temporary file left behind.
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir)) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, ExpectedFiles());
    // The parent is the directory FreshDirectory named; removing only dir would leave it behind.
    fs::remove_all(dir.parent_path());
}

TEST(DemoDataTool, WritingOverAnEarlierSetGivesTheSameBytes) {
    const fs::path dir = FreshDirectory("twice");
    ASSERT_EQ(RunTool("'" + dir.string() + "'").exitCode, 0);
    // Kept from the first run, to be compared with what --force writes at the end.
    std::map<std::string, std::string> first;
    for (const std::string& name : ExpectedFiles()) {
        first[name] = ReadFile(dir / name);
    }
    // A player's edited set is kept unless asked for afresh, and then
    // replaced whole, not patched.
    std::ofstream(dir / "KX.DAT", std::ios::trunc) << "edited";
    // The stream is a temporary and closes at the end of the statement, so the edit is on disk
    // before the tool starts.
    std::ofstream(dir / "ARENA.MAP", std::ios::trunc) << "edited";
    // Without --force the tool must stop with exit code 1, name the option that would help, and
    // leave both edited files alone.
    const RunResult refused = RunTool("'" + dir.string() + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(dir / "KX.DAT"), "edited");
    EXPECT_EQ(ReadFile(dir / "ARENA.MAP"), "edited");

    ASSERT_EQ(RunTool("--force '" + dir.string() + "'").exitCode, 0);
    // Every file is compared, not just the two that were edited.
    for (const std::string& name : ExpectedFiles()) {
        EXPECT_EQ(ReadFile(dir / name), first[name]) << name;
    }
    fs::remove_all(dir);
}

TEST(DemoDataTool, HelpPrintsTheUsageAndWritesNothing) {
    const fs::path dir = FreshDirectory("help");
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    // If the tool did write something without being given a directory, it would land in the
    // current one, so the run takes place in an empty one. The old directory is set again straight
    // after the run, before any check.
    fs::current_path(dir);
    const RunResult run = RunTool("--help");
    fs::current_path(previous);
    EXPECT_EQ(run.exitCode, 0);
    // With position 0, rfind can match only at the very start, so this tests how the text begins
    // and lets more help follow.
    EXPECT_EQ(run.out.rfind("usage: kx-demo-data [--force] [--quiet] DIR\n", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(DemoDataTool, FailsWithOneLineOnStandardError) {
    // The fresh name is used for a plain file here, so no directory can be made below it.
    const fs::path blocker = FreshDirectory("blocker");
    std::ofstream(blocker) << "a file where a directory should go";

    struct Case {
        const char* what;
        std::string arguments;
    };
    const std::vector<Case> cases{
        {"no directory", ""},
        {"two directories", "a b"},
        {"an unknown option", "--fresh x"},
        {"empty name", "''"},
        {"directory inside a file", "'" + (blocker / "set").string() + "'"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunTool(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        // Must hold before the next check, since size() - 1 of an empty string wraps round to a
        // huge number.
        ASSERT_FALSE(run.err.empty()) << c.what;
        // The first line break is also the last character, which means exactly one complete line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": " << run.err;
    }
    fs::remove(blocker);
}

// ---------------------------------------------------------------------
// The configuration files.

TEST_F(DemoDataSet, EveryOpenerInTheConfigurationsStartsAWellFormedEntry) {
    // Every key a configuration may use. Keys are compared exactly, so a misspelt one or one in
    // small letters fails.
    const std::set<std::string> globalKeys{"MAXPLAYERS", "PLAYERONE", "PLAYERTWO", "TIME",
                                           "DIFFICULTY", "BLOODGORE", "GRASSDIRT", "POPUPS",
                                           "TILESET",    "EXPLODETILE", "MAP",     "TOOKGAME",
                                           "MASTER",     "SLAVE",     "COMPORT"};
    const std::set<std::string> fighterKeys{"SPRITEFILE", "SPEED", "LIFE", "WEAPONNAME", "WEAPONDATA"};
    const std::set<std::string> weaponKeys{"POWER",  "DELAY", "EXPLODE", "EXPLODEPASSWALLS", "FREEZE",
                                           "SPEED",  "DRUNK", "SPREAD",  "ROTATE"};
    for (const char* file : {"KX.DAT", "KX-HOTSEAT.DAT", "KX-MASTER.DAT", "KX-SLAVE.DAT"}) {
        const std::string text = File(file);
        for (const std::string& inner : Bracketed(text, '{', '}')) {
            // A line break means that the entry ran on past its line, and an opener means that it
            // ran into another entry.
            EXPECT_EQ(inner.find_first_of("\r\n{["), std::string::npos) << file << ": {" << inner;
        }
        for (const std::string& inner : Bracketed(text, '[', ']')) {
            EXPECT_EQ(inner.find_first_of("\r\n{["), std::string::npos) << file << ": [" << inner;
        }
        for (const Setting& s : GlobalSettings(text)) {
            EXPECT_TRUE(globalKeys.count(s.key)) << file << ": key " << s.key;
        }
        for (const FighterEntry& e : FighterEntries(text)) {
            // Entries under the name PLAYER are not held to the list of fighter keys.
            if (e.name == "PLAYER") {
                continue;
            }
            EXPECT_TRUE(fighterKeys.count(e.key)) << file << ": " << e.name << "." << e.key;
            if (e.key == "WEAPONDATA") {
                // The value has a key of its own before the colon: POWER:05 is looked up as POWER.
                // Without a colon the whole value is looked up.
                EXPECT_TRUE(weaponKeys.count(e.value.substr(0, e.value.find(':'))))
                    << file << ": " << e.value;
            }
        }
    }
}

TEST_F(DemoDataSet, TwoCharacterValuesFillBothCharacters) {
    for (const char* file : {"KX.DAT", "KX-HOTSEAT.DAT", "KX-MASTER.DAT", "KX-SLAVE.DAT"}) {
        const std::vector<Setting> settings = GlobalSettings(File(file));
        for (const char* key : {"MAXPLAYERS", "BLOODGORE", "DIFFICULTY"}) {
            const std::string value = ValueOf(settings, key);
            // The length is tested first, so value[1] is read only if it is there. A single digit
            // needs a zero in front, 07 and not 7.
            EXPECT_TRUE(value.size() == 2 && isdigit(value[0]) && isdigit(value[1]))
                << file << ": " << key << "=" << value;
        }
        const std::string frames = ValueOf(settings, "EXPLODETILE");
        // Two characters, a comma and two characters, as in 36,39.
        EXPECT_TRUE(frames.size() == 5 && frames[2] == ',') << file << ": EXPLODETILE=" << frames;
    }
}

// The game reads files from the current directory.
class InDirectory {
public:
    // The current directory belongs to the whole process, so it is changed for the life of this
    // object and set back even when an ASSERT leaves the test early.
    explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(previous_); }
    // A copy would set the directory back a second time, perhaps long after something else had
    // changed it.
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    fs::path previous_;
};

// One configuration file read by the game's own two passes.
std::unique_ptr<kx::GameState> ReadMatch(const std::string& text) {
    auto game = std::make_unique<kx::GameState>();
    game->configText = text;
    // The length is stored apart from the text, so the two have to be set together.
    game->configLength = static_cast<int32_t>(text.size());
    // Kept in this order: the options of the match, then the fighter tables, then the entries that
    // fill them.
    kx::ApplyGlobalOptions(*game);
    kx::CreateFighterTables(*game);
    kx::ReadFighterEntries(*game);
    return game;
}

TEST_F(DemoDataSet, EveryConfigurationReadsAsTheMatchItDescribes) {
    struct Mode {
        const char* file;
        int maxPlayers;
        int playerOne;
        int playerTwo;
        int linked;
        int master;
        int tookGame;
        int comPort;
        int popUps;
    };
    // The two linked files mirror each other: same number of fighters, playerOne and playerTwo
    // swapped, and only one side is master. Bonuses are on in the single PC match alone.
    const std::vector<Mode> modes{
        {"KX.DAT", 7, 5, 0, 0, 0, 0, 0, 1},
        {"KX-HOTSEAT.DAT", 4, 1, 2, 0, 0, 1, 0, 0},
        {"KX-MASTER.DAT", 5, 1, 2, 1, 1, 0, 1, 0},
        {"KX-SLAVE.DAT", 5, 2, 1, 1, 0, 0, 1, 0},
    };
    // The picture and map files are named without a directory, so they are found only from inside
    // the data set.
    InDirectory here(dir_);
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.file);
        const auto game = ReadMatch(File(m.file));
        EXPECT_EQ(game->maxPlayers, m.maxPlayers);
        EXPECT_EQ(game->playerOne, m.playerOne);
        EXPECT_EQ(game->playerTwo, m.playerTwo);
        EXPECT_EQ(game->linked, m.linked);
        EXPECT_EQ(game->master, m.master);
        EXPECT_EQ(game->tookGame, m.tookGame);
        EXPECT_EQ(game->comPort, m.comPort);
        EXPECT_EQ(game->popUps, m.popUps);
        // Asked only where one person plays alone, that is for KX.DAT.
        if (m.tookGame == 0 && m.linked == 0) {
            EXPECT_EQ(game->players[game->playerOne].explode, 0) << "a newcomer's fighter blows itself up";
        }

        EXPECT_EQ(game->matchSeconds, 180);
        EXPECT_EQ(game->bloodGore, 1);  // a three-minute match still shows its fighters
        EXPECT_EQ(game->difficulty, 2);
        EXPECT_EQ(game->grassDirt, 1);
        // The explosion frames sit behind the four pop-up bonuses 32..35.
        EXPECT_EQ(game->explodeTileFirst, 36);
        EXPECT_EQ(game->explodeTileLast, 39);
        EXPECT_EQ(game->unfairFire, 0);
        EXPECT_EQ(game->coop, 0);
        // Bank 0 takes the tiles, and banks 1 and up take the fighter with the same number.
        EXPECT_NO_THROW(kx::LoadPictureBank(*game, game->tileSetFile, 0));
        EXPECT_NO_THROW(kx::LoadMap(*game, game->mapFile));

        std::set<std::string> names;
        for (int i = 1; i <= game->maxPlayers; ++i) {
            const kx::PlayerRecord& f = game->players[i];
            // A name made of blanks alone counts as no name.
            EXPECT_NE(f.name.find_first_not_of(' '), std::string::npos) << "fighter " << i << " has no name";
            names.insert(f.name);
            EXPECT_GT(f.speed, 0) << "fighter " << i;
            EXPECT_GT(game->projectileSpeed[i], 0) << "fighter " << i;
            EXPECT_NO_THROW(kx::LoadPictureBank(*game, game->spriteFiles[i], i)) << "fighter " << i;
        }
        // The set drops doubles, so equal sizes mean that no two fighters share a name.
        EXPECT_EQ(static_cast<int>(names.size()), game->maxPlayers);
    }
}

TEST_F(DemoDataSet, TheSinglePcMatchShowsOffEveryKindOfWeapon) {
    const auto game = ReadMatch(File("KX.DAT"));
    int freeze = 0;
    int rotate = 0;
    int drunk = 0;
    int spread = 0;
    int passWalls = 0;
    int blast = 0;
    std::set<int> speeds;
    for (int i = 1; i <= game->maxPlayers; ++i) {
        const kx::PlayerRecord& f = game->players[i];
        // Freeze and rotate are added up as they stand. Drunk and spread count only above 1, so a
        // fighter with the plain value of 1 adds nothing.
        freeze += f.freeze;
        rotate += f.rotate;
        drunk += f.drunk > 1 ? 1 : 0;
        spread += f.spread > 1 ? 1 : 0;
        // Passing walls shows only in a blast, so a fighter whose weapon does not explode is not
        // counted.
        passWalls += f.explodePassWalls != 0 && f.explode > 0 ? 1 : 0;
        blast += f.explode > 0 ? 1 : 0;
        speeds.insert(f.speed);
    }
    EXPECT_GE(freeze, 1);
    EXPECT_GE(rotate, 1);
    EXPECT_GE(drunk, 1);
    EXPECT_GE(spread, 1);
    EXPECT_GE(passWalls, 1);
    EXPECT_GE(blast, 2);
    EXPECT_GE(speeds.size(), 2u);
}

TEST_F(DemoDataSet, BothLinkedSidesHaveTheSameFighters) {
    // The two PCs run in lock-step; fighters that differ would drift apart.
    const auto master = ReadMatch(File("KX-MASTER.DAT"));
    const auto slave = ReadMatch(File("KX-SLAVE.DAT"));
    // The loop below uses the master's count to index both games, so a difference has to end the
    // test here.
    ASSERT_EQ(master->maxPlayers, slave->maxPlayers);
    EXPECT_EQ(master->mapFile, slave->mapFile);
    EXPECT_EQ(master->tileSetFile, slave->tileSetFile);
    EXPECT_EQ(master->matchSeconds, slave->matchSeconds);
    for (int i = 1; i <= master->maxPlayers; ++i) {
        const kx::PlayerRecord& a = master->players[i];
        const kx::PlayerRecord& b = slave->players[i];
        SCOPED_TRACE("fighter " + std::to_string(i));
        EXPECT_EQ(a.name, b.name);
        // The sprite files and projectile speeds lie in tables of the game and not in the
        // fighter's record, so they are compared through the two games.
        EXPECT_EQ(master->spriteFiles[i], slave->spriteFiles[i]);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.delay, b.delay);
        EXPECT_EQ(a.explode, b.explode);
        EXPECT_EQ(a.explodePassWalls, b.explodePassWalls);
        EXPECT_EQ(a.freeze, b.freeze);
        EXPECT_EQ(a.rotate, b.rotate);
        EXPECT_EQ(a.drunk, b.drunk);
        EXPECT_EQ(a.spread, b.spread);
        EXPECT_EQ(master->projectileSpeed[i], slave->projectileSpeed[i]);
    }
}

// ---------------------------------------------------------------------
// The map.

TEST_F(DemoDataSet, MapHasTwentyLinesOfThirtyTwoTileNumbers) {
    const std::vector<std::vector<int>> rows = ReadMapRows(File("ARENA.MAP"));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
    int water = 0;
    for (int r = 0; r < kRows; ++r) {
        // A short row must end the test before its missing cells are read. Messages count rows and
        // columns from 1.
        ASSERT_EQ(rows[r].size(), static_cast<size_t>(kColumns)) << "row " << r + 1;
        for (int c = 0; c < kColumns; ++c) {
            const int tile = rows[r][c];
            // Open ground, walls and water only: tiles 25 and up are the
            // water's later phases, blood, bonuses and explosions.
            EXPECT_TRUE(tile >= 0 && tile <= 24) << "cell " << c + 1 << "," << r + 1 << " = " << tile;
            const bool rim = r == 0 || c == 0 || r == kRows - 1 || c == kColumns - 1;
            if (rim) {
                // Tiles 1 to 23 are the walls. Ground, which is 0, and water, which is 24, are
                // both refused along the rim.
                EXPECT_TRUE(tile >= 1 && tile <= 23) << "open rim at " << c + 1 << "," << r + 1;
            }
            water += tile == 24 ? 1 : 0;
        }
    }
    EXPECT_GT(water, 0);
}

TEST_F(DemoDataSet, TheGameLoadsTheMapCellForCell) {
    const std::vector<std::vector<int>> rows = ReadMapRows(File("ARENA.MAP"));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
    InDirectory here(dir_);
    kx::GameState game;
    kx::LoadMap(game, "ARENA.MAP");
    int water = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // The game's map has the column first and counts from 1, the file has the row first:
            // rows[0][4], the fifth number of the first line, is tileMap[5][1].
            EXPECT_EQ(game.tileMap[c + 1][r + 1], rows[r][c]) << "cell " << c + 1 << "," << r + 1;
            water += rows[r][c] == 24 ? 1 : 0;
        }
    }
    // Water is the only moving tile in this map, so the game must have counted as many as the file
    // holds.
    EXPECT_EQ(game.animatedTileCount, water);
}

TEST_F(DemoDataSet, EveryOpenCellOfTheMapCanBeReached) {
    // Fighters and bonuses appear on any open cell; a walled-in pocket
    // would trap whoever lands there.
    const std::vector<std::vector<int>> rows = ReadMapRows(File("ARENA.MAP"));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRows));
    std::vector<std::pair<int, int>> open;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // Only tile 0 is open. Water cells count as closed, so the ground must hang together
            // without crossing them.
            if (rows[r][c] == 0) {
                open.push_back({c, r});
            }
        }
    }
    ASSERT_FALSE(open.empty());
    // A flood fill from the first open cell. If the rest cannot be reached from there, it is cut
    // off.
    std::set<std::pair<int, int>> reached{open.front()};
    std::vector<std::pair<int, int>> frontier{open.front()};
    while (!frontier.empty()) {
        const auto [c, r] = frontier.back();
        frontier.pop_back();
        // Sideways, up and down only: two cells that touch at a corner do not count as joined.
        for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nc = c + dc;
            const int nr = r + dr;
            // The bounds come first, as they guard the look into rows, and the insert comes last,
            // so only open cells enter the set. It reports true just the first time, so each cell
            // is pushed once and the loop ends.
            if (nc >= 0 && nc < kColumns && nr >= 0 && nr < kRows && rows[nr][nc] == 0 &&
                reached.insert({nc, nr}).second) {
                frontier.push_back({nc, nr});
            }
        }
    }
    // Only open cells are ever reached, so equal numbers mean the same cells.
    EXPECT_EQ(reached.size(), open.size());
}

// ---------------------------------------------------------------------
// The picture banks and the palette.

TEST_F(DemoDataSet, EveryBankHasTheFileLayoutOfFortyPictures) {
    for (const std::string& name : ExpectedFiles()) {
        if (name.find(".SPR") == std::string::npos) {
            continue;
        }
        const std::string bytes = File(name);
        // Checked before ReadBank, which takes the full length for granted.
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kBankFileBytes)) << name;
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFD) << name;
        // Low byte first again: 4162 is 0x1042, stored as 0x42 and then 0x10. It counts the data
        // after the seven bytes of header.
        const int length = static_cast<uint8_t>(bytes[5]) | static_cast<uint8_t>(bytes[6]) << 8;
        EXPECT_EQ(length, 4162) << name;
        const std::vector<Picture> bank = ReadBank(bytes);
        for (int n = 0; n < 40; ++n) {
            EXPECT_EQ(bank[n].widthWord, 80) << name << " picture " << n;
            EXPECT_EQ(bank[n].heightWord, 10) << name << " picture " << n;
        }
    }
}

TEST_F(DemoDataSet, FighterPicturesNeverHoldALethalColour) {
    // A fighter drawn in 90 or 92 would be killed by its own picture.
    std::set<std::string> looks;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "FIGHTER" + std::to_string(i) + ".SPR";
        const std::vector<Picture> bank = ReadBank(File(name));
        for (int n = 0; n < 40; ++n) {
            EXPECT_FALSE(Holds(bank[n], kLethalA) || Holds(bank[n], kLethalB)) << name << " picture " << n;
            EXPECT_FALSE(IsEmpty(bank[n])) << name << " picture " << n;
        }
        // Picture 14 stands for the fighter's whole look. As all seven go into one set, two with
        // the same pixels would leave only six.
        looks.insert(std::string(bank[14].pixels.begin(), bank[14].pixels.end()));
    }
    EXPECT_EQ(looks.size(), 7u) << "two fighters look alike";
}

TEST_F(DemoDataSet, OnlyTheExplosionFramesOfTheTileSetKill) {
    const std::vector<Picture> tiles = ReadBank(File("TILES.SPR"));
    EXPECT_TRUE(IsEmpty(tiles[0])) << "open ground must let the grass show";
    for (int n = 0; n < 40; ++n) {
        // The same four frames that the configurations name as the explosion, so both must change
        // together.
        const bool explosion = n >= 36 && n <= 39;
        bool lethal = false;
        bool other = false;
        for (uint8_t v : tiles[n].pixels) {
            lethal = lethal || v == kLethalA || v == kLethalB;
            // Colour 0 is allowed in an explosion frame, so a blast need not fill its cell. Any
            // third colour is refused.
            other = other || (v != 0 && v != kLethalA && v != kLethalB);
        }
        if (explosion) {
            EXPECT_TRUE(lethal) << "explosion frame " << n << " cannot kill";
            EXPECT_FALSE(other) << "explosion frame " << n;
        } else {
            EXPECT_FALSE(lethal) << "tile " << n << " kills";
        }
        // Tile 0 is the one that has to be empty, and it was checked above.
        if (n > 0) {
            EXPECT_FALSE(IsEmpty(tiles[n])) << "tile " << n;
        }
    }
}

TEST_F(DemoDataSet, WaterPhasesCoverEachOtherAndStayInTheirCell) {
    // The phases are drawn one pixel right of and below the cell's corner,
    // each over the last: a hole would show the previous phase, and
    // anything in row or column 9 would spill into the next cell.
    const std::vector<Picture> tiles = ReadBank(File("TILES.SPR"));
    // Moved by one pixel, columns 0 to 8 land on 1 to 9 of the cell, while column 9 would land on
    // 10, the first of the next cell.
    for (int n = 24; n <= 26; ++n) {
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                const uint8_t v = tiles[n].At(c, r);
                // Rows and columns 0 to 8 have to be filled. In row or column 9, c + r is 9 only
                // at (9, 0) and (0, 9), and phase 24 alone may colour those two pixels.
                if (r < 9 && c < 9) {
                    EXPECT_NE(v, 0) << "hole in phase " << n << " at " << c << "," << r;
                } else if (n != 24 || (c + r != 9)) {
                    EXPECT_EQ(v, 0) << "phase " << n << " spills at " << c << "," << r;
                }
            }
        }
    }
}

TEST_F(DemoDataSet, TheFourBonusesLookDifferent) {
    const std::vector<Picture> tiles = ReadBank(File("TILES.SPR"));
    std::set<std::string> icons;
    for (int n = 32; n <= 35; ++n) {
        // The pixels of each bonus become one string, so two equal pictures would leave fewer than
        // four in the set.
        icons.insert(std::string(tiles[n].pixels.begin(), tiles[n].pixels.end()));
    }
    EXPECT_EQ(icons.size(), 4u);
}

TEST_F(DemoDataSet, PaletteHasTwoHundredFiftySixSixBitColours) {
    const std::string bytes = File("GRADIENT.PAL");
    // 256 colours of four bytes each: three parts and a zero. Colour 5 has its parts at 20, 21 and
    // 22 and its zero at 23.
    ASSERT_EQ(bytes.size(), 1024u);
    for (int i = 0; i < 256; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Six bits hold 0 to 63. Without the cast a byte of 128 or more could be read as a
            // negative number and pass.
            EXPECT_LE(static_cast<uint8_t>(bytes[i * 4 + k]), 63) << "colour " << i;
        }
        EXPECT_EQ(bytes[i * 4 + 3], 0) << "colour " << i;
    }
}

}  // namespace
