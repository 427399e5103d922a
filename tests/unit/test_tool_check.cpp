// kx-tool check on broken copies of the demo data set: every problem is
// told, as file: entry or cell: what the game does, and the status says
// whether kx would start.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/asset_files.h"
#include "config/fighter_entries.h"
#include "config/global_options.h"
#include "core/startup.h"
#include "platform/memory/memory_backend.h"
#include "tool_programs.h"

namespace kx::test {
namespace {

// Only the first match is changed. The ASSERT makes a text that is not there fail the test rather
// than let a case check an unbroken file. It returns from this helper alone: the file is left as
// it was and the caller goes on with the failure recorded.
void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    WriteFile(file, text);
}

// Sets one byte of a picture bank file: pixel k (0..99) of picture n.
void SetPixel(const std::string& file, int n, int k, uint8_t colour) {
    std::string bytes = ReadFile(file);
    // A bank is a 7-byte header followed by pictures of 104 bytes, each a 4-byte header and 100
    // pixels. Pixel 44 of picture 5 is thus byte 7 + 520 + 4 + 44 = 575. Nothing is checked here,
    // so n and k must lie inside the file.
    bytes[7 + n * 104 + 4 + k] = static_cast<char>(colour);
    WriteFile(file, bytes);
}

// Replaces the value of the entry that starts with `entry` (up to its "]"
// or "}") in KX.DAT.
void SetValue(const std::string& entry, const std::string& value) {
    // `entry` has to hold everything before the value, opening bracket and "=" or ":" included.
    // "{TIME=" with "60" turns {TIME=180} into {TIME=60}, while the brackets and the entries
    // around it stay.
    std::string text = ReadFile("KX.DAT");
    const size_t at = text.find(entry);
    ASSERT_NE(at, std::string::npos) << entry;
    // The search for the closing bracket starts at the entry itself, so `entry` must not contain
    // "]" or "}", or the wrong stretch would be replaced.
    const size_t end = text.find_first_of("]}", at);
    text.replace(at + entry.size(), end - at - entry.size(), value);
    WriteFile("KX.DAT", text);
}

// Unlike Replace, this does not fail when `from` is not found: the file is then written back with
// the same text. `from` must not be empty, since an empty string is found at every place and the
// loop would not end.
void ReplaceAll(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = ReadFile(file);
    // The next search starts behind the text just put in, so a replacement that contains `from` is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    WriteFile(file, text);
}

// One row of the case tables: how the demo set is broken, the exit status check must give (0 when
// kx would start, 1 when it would not) and the pieces of text its report must hold.
struct Broken {
    std::string what;
    std::function<void()> edit;  // runs in the demo folder
    int status;
    // These are parts of lines, not whole lines, so a case can leave out byte positions. Their
    // order matters only to ExpectToldInOrder.
    std::vector<std::string> said;
    // The default lets a case end after `said`. ExpectTold does not look at this list, so a case
    // that needs silence has to go through ExpectToldInOrder.
    std::vector<std::string> notSaid = {};
};

// An environment variable unset for a scope, for the programs it runs.
class ScopedUnset {
public:
    explicit ScopedUnset(std::string name) : name_(std::move(name)) {
        const char* value = std::getenv(name_.c_str());
        // An unset variable and one set to an empty string are different states, and `had_` keeps
        // them apart for the destructor.
        had_ = value != nullptr;
        // The value is copied before unsetenv, because the pointer from getenv may not stay valid
        // once the environment changes.
        old_ = had_ ? value : "";
        unsetenv(name_.c_str());
    }
    ~ScopedUnset() {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            // The variable was unset to begin with, but the scope may have set it since, as the
            // test of the link's port does with KX_COM1. Clearing it keeps that value from
            // reaching later tests.
            unsetenv(name_.c_str());
        }
    }
    // A copy would restore the variable a second time, at the end of its own scope, so copying is
    // ruled out.
    ScopedUnset(const ScopedUnset&) = delete;
    ScopedUnset& operator=(const ScopedUnset&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// The fixture gives each test its own demo folder, reached by relative paths. ExpectTold looks for
// the parts anywhere in the report; ExpectToldInOrder also holds them to their order, checks what
// must stay unsaid and looks for the closing line.
class ToolCheck : public testing::Test {
protected:
    void SetUp() override { WriteDemoData("demo"); }

    // The edit runs with demo as the current directory, so cases name files without a folder, and
    // the tool then runs from the folder above. The way back is a plain "..", so an edit must
    // neither change the directory nor throw, or everything after it would run in the wrong place.
    static ProgramRun CheckAfter(const std::function<void()>& edit) {
        std::filesystem::current_path("demo");
        edit();
        std::filesystem::current_path("..");
        return RunTool("check demo");
    }

    // Checks a fresh demo set broken as the case says: its status and every
    // part the report must hold.
    static ProgramRun ExpectTold(const Broken& c) {
        // The set is written again for each case, so files that an earlier case edited or removed
        // do not show up in this report.
        WriteDemoData("demo");
        const ProgramRun run = CheckAfter(c.edit);
        EXPECT_EQ(run.status, c.status) << run.out;
        for (const std::string& part : c.said) {
            EXPECT_TRUE(Contains(run.out, part)) << "missing: " << part << "\n" << run.out;
        }
        // The whole run is handed back so that a caller can add checks of its own, such as the
        // closing line or an empty error stream.
        return run;
    }

    // The same, with every part said in the order given and none of the
    // parts that must not be said.
    static void ExpectToldInOrder(const Broken& c) {
        WriteDemoData("demo");
        const ProgramRun run = CheckAfter(c.edit);
        EXPECT_EQ(run.status, c.status) << run.out;
        // The search moves on behind each part found, so a part listed twice must be said twice.
        // The case DIFFICULTY=hard uses this: its entry has to be named once for the unreadable
        // word and again for what a DIFFICULTY of 0 does.
        size_t from = 0;
        for (const std::string& part : c.said) {
            const size_t at = run.out.find(part, from);
            EXPECT_NE(at, std::string::npos) << "missing, or before the part above it: " << part << "\n" << run.out;
            // After a missing part the search stays where it was, so one gap does not make all the
            // later parts fail as well.
            from = at == std::string::npos ? from : at + part.size();
        }
        for (const std::string& part : c.notSaid) {
            EXPECT_FALSE(Contains(run.out, part)) << "said: " << part << "\n" << run.out;
        }
        // With status 0 two endings are right: "kx will start" after notes, or "no problems found"
        // when there was nothing to tell. That second ending is needed by cases whose `said` is
        // empty. With any other status the report must say that kx will not start.
        const bool summed = Contains(run.out, c.status == 0 ? "kx will start\n" : "kx will not start\n") ||
                            (c.status == 0 && run.out.find("no problems found\n") != std::string::npos);
        EXPECT_TRUE(summed) << run.out;
    }

    ScopedTempDir dir_;
};

TEST_F(ToolCheck, TheDemoDataSetPassesWithNoWarning) {
    // The expected text names /dev/ttyS0, which is where COM1 leads only while KX_COM1 is not set.
    // Without this line the result would depend on the environment the tests run in.
    const ScopedUnset port("KX_COM1");
    const std::string linked =
        "KX.DAT: COMPORT: the link's port COM1 opens /dev/ttyS0 (KX_COM1 is not set): the match waits there "
        "for the other side before its first frame\n";
    for (const char* config : {"KX.DAT", "KX-HOTSEAT.DAT", "KX-MASTER.DAT", "KX-SLAVE.DAT"}) {
        SCOPED_TRACE(config);
        // check reads KX.DAT, so each configuration is copied over it in turn; on the first pass
        // the file is copied onto itself.
        WriteFile("demo/KX.DAT", ReadFile(std::string("demo/") + config));
        const ProgramRun run = RunTool("check demo");
        // The two linked configurations are told apart by their file names. They pass with status
        // 0 too, but their report starts with the note on the port, so the exact comparison below
        // needs both forms.
        const bool link = Contains(config, "MASTER") || Contains(config, "SLAVE");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, (link ? linked : "") + "no problems found\n");
        EXPECT_EQ(run.err, "");
        // This puts the demo's own KX.DAT back. After the last pass it matters for the check
        // below, which expects no link note and would otherwise read the KX-SLAVE.DAT copy.
        WriteDemoData("demo");
    }
    // The current directory is the folder by default.
    std::filesystem::current_path("demo");
    EXPECT_EQ(RunTool("check").out, "no problems found\n");
    std::filesystem::current_path("..");
}

TEST_F(ToolCheck, TheConfigurationsQuirksAreToldEntryByEntry) {
    // Status 0 marks entries that kx reads differently from how they are written but still starts
    // with; status 1 marks those it stops at. EXPLODETILE counts pictures from 1 and the report
    // from 0, so 37,40 means pictures 36..39 and 37,45 means 36..44.
    const std::vector<Broken> cases{
        {"one-digit two-character value", [] { Replace("KX.DAT", "{MAXPLAYERS=07}", "{MAXPLAYERS=7}"); }, 0,
         {"KX.DAT: {MAXPLAYERS=7} (byte ", "the two characters read are \"7}\": MAXPLAYERS is 7; write two digits"}},
        {"three-digit two-character value", [] { Replace("KX.DAT", "{BLOODGORE=01}", "{BLOODGORE=001}"); }, 0,
         {"only the two characters \"00\" are read: BLOODGORE is 0"}},
        {"blank in a key",
         [] { Replace("KX.DAT", "{MAP=ARENA.MAP}", "{MAP =ARENA.MAP}"); }, 1,
         {"{MAP =ARENA.MAP} (byte ", "the blanks in the key \"MAP \" are part of it",
          "KX.DAT: MAP names no map file (kx stops here)"}},
        {"unknown key", [] { Replace("KX.DAT", "{TIME=180}", "{TIME=180}{SOUND=1}"); }, 0,
         {"{SOUND=1} (byte ", "unknown key \"SOUND\"; ignored"}},
        {"flag without its =", [] { Replace("KX.DAT", "{GRASSDIRT=1}", "{GRASSDIRT}"); }, 0,
         {"{GRASSDIRT} (byte ", "no \"=\" before the entry ends: its key runs on"}},
        {"number read in part", [] { Replace("KX.DAT", "{TIME=180}", "{TIME=18O}"); }, 0,
         {"only the number at the start of \"18O\" is read: TIME is 18"}},
        {"no number", [] { Replace("KX.DAT", "{TIME=180}", "{TIME=three minutes}"); }, 1,
         {"\"three minutes\" holds no number: TIME is 0", "KX.DAT: TIME is 0, a match lasts at least 1 second"}},
        {"a flag written 0", [] { Replace("KX.DAT", "{GRASSDIRT=1}", "{GRASSDIRT=0}"); }, 0,
         {"sets GRASSDIRT all the same"}},
        {"explosion pictures of one digit", [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", "{EXPLODETILE=5,8}"); }, 0,
         {"explosion pictures 4..-1; write two digits each", "the last explosion picture comes before the first",
          "TILES.SPR: picture 4: is an explosion picture without the lethal colours"}},
        {"no explosion pictures", [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", ""); }, 0,
         {"TILES.SPR: picture 0: is an explosion picture without the lethal colours"}},
        {"explosion pictures past the tile set", [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", "{EXPLODETILE=37,45}"); },
         0, {"KX.DAT: EXPLODETILE: the explosion pictures 36..44", "kills nobody"}},
        {"hot seat written after PLAYERTWO",
         [] { Replace("KX.DAT", "{PLAYERONE=5}", "{PLAYERONE=5}{PLAYERTWO=2}{TOOKGAME=1}"); }, 0,
         {"stands after the PLAYERTWO entry at byte", "no pop-up bonuses in a hot-seat match"}},
        {"a second player without TOOKGAME or a port",
         [] { Replace("KX.DAT", "{PLAYERONE=5}", "{PLAYERONE=5}{PLAYERTWO=2}"); }, 1,
         {"no pop-up bonuses in a linked match", "the match is linked (by PLAYERTWO, MASTER, SLAVE or COMPORT) "
                                                 "but COMPORT is 0"}},
        {"value set twice", [] { Replace("KX.DAT", "{TIME=180}", "{TIME=180}{TIME=60}"); }, 0,
         {"{TIME=60} (byte ", "TIME is set again; the last one counts"}},
        {"fighter entries before their PLAYER entry",
         [] {
             // Taking the entry out and adding it at the end leaves every FROST entry ahead of the
             // one that names the fighter. Those entries then find no such name, so fighter 2 ends
             // up without a SPRITEFILE and kx stops.
             Replace("KX.DAT", "[PLAYER.FROST=2]", "");
             WriteFile("KX.DAT", ReadFile("KX.DAT") + "[PLAYER.FROST=2]\r\n");
         },
         1,
         {"[FROST.SPRITEFILE=FIGHTER2.SPR] (byte ", "stands before the PLAYER entry that names fighter 2 FROST",
          "more places like this: stands before", "KX.DAT: fighter 2 has no SPRITEFILE picture bank file (kx stops here)"}},
        {"a name with a blank", [] { Replace("KX.DAT", "[PLAYER.ACE=1]", "[PLAYER.ACE ONE=1]"); }, 1,
         {"the name \"ACE ONE\" holds a blank: no entry can reach it", "no fighter is named \"ACE\"; ignored",
          "fighter 1 has no SPRITEFILE"}},
        {"a name of 20 letters",
         [] {
             std::string text = ReadFile("KX.DAT");
             // Searching again from the same place is enough: the text there now starts with
             // "[ABC" and no longer matches "[ACE.", so the loop moves on to the next entry.
             for (size_t at = text.find("[ACE."); at != std::string::npos; at = text.find("[ACE.", at)) {
                 // The bracket is skipped and only the three letters of ACE are replaced, so the
                 // dot and the rest of the entry stay.
                 text.replace(at + 1, 3, "ABCDEFGHIJKLMNOPQRST");
             }
             // The text has to be on disk before the next line, because Replace reads the file
             // afresh and would otherwise work on the old one.
             WriteFile("KX.DAT", text);
             // The loop above does not reach this entry, since here the name follows "PLAYER." and
             // not the bracket. Both places get the same name, so it is the length alone that
             // keeps the entries from reaching fighter 1.
             Replace("KX.DAT", "[PLAYER.ACE=1]", "[PLAYER.ABCDEFGHIJKLMNOPQRST=1]");
         },
         1,
         {"the name has 20 characters: it is stored, but no entry can reach",
          "no fighter is named \"ABCDEFGHIJKLMNOPQRST\""}},
        {"unknown fighter key and sub-key",
         [] { Replace("KX.DAT", "[ACE.SPEED=5]", "[ACE.SPEEDY=5][ACE.WEAPONDATA=WOBBLE:2][ACE.WEAPONDATA=FREEZE:0]"); },
         0,
         {"unknown key \"SPEEDY\" for fighter 1", "unknown WEAPONDATA key \"WOBBLE\"",
          "sets FREEZE for fighter 1 all the same"}},
        {"fighter 0 and a slot named twice",
         [] {
             Replace("KX.DAT", "[ACE.SPEED=5]", "[ACE.SPEED=5][PLAYER.NOBODY=0]");
             // Added at the end, this entry gives slot 2, already named FROST, the name ACE. One
             // line so causes two notes: the slot is renamed, and two fighters now share a name.
             WriteFile("KX.DAT", ReadFile("KX.DAT") + "[PLAYER.ACE=2]");
         },
         0,
         {"fighter 0 is no fighter", "renames fighter 2", "fighter 2 has the name of fighter 1"}},
        {"too many fighters and no tile set",
         [] {
             // 12 is the first value past the range 0..11. The missing tile set below is a second,
             // independent reason to stop, and both must be told: the report may not end at the
             // first refusal.
             Replace("KX.DAT", "{MAXPLAYERS=07}", "{MAXPLAYERS=12}");
             std::filesystem::remove("TILES.SPR");
         },
         1, {"KX.DAT: MAXPLAYERS 12 is outside 0..11 (kx stops here)", "TILES.SPR: file not found (kx stops here)"}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = ExpectTold(c);
        // Each case here has something to tell, so the report must close with one of these two
        // lines and not with "no problems found".
        EXPECT_TRUE(Contains(run.out, c.status == 0 ? "kx will start\n" : "kx will not start\n")) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(ToolCheck, TheDataFilesQuirksAreToldPictureByPictureAndCellByCell) {
    // The places in these reports are counted differently: pictures from 0, map cells from 1 as
    // (column, row). Damage to colours, pictures and bank lengths leaves the status at 0, while a
    // missing bank or a tile outside 0..39 gives 1.
    const std::vector<Broken> cases{
        {"no palette", [] { std::filesystem::remove("GRADIENT.PAL"); }, 0,
         {"GRADIENT.PAL: the whole file: missing: kx creates it empty, and every colour is black"}},
        {"black palette", [] { WriteFile("GRADIENT.PAL", std::string(1024, '\0')); }, 0,
         {"GRADIENT.PAL: the whole file: every colour is black"}},
        {"short palette", [] { WriteFile("GRADIENT.PAL", ReadFile("GRADIENT.PAL").substr(0, 1000)); }, 0,
         {"1000 bytes instead of 1024: the colours past its end are black"}},
        {"lethal fighter", [] { SetPixel("FIGHTER2.SPR", 5, 44, 90); }, 0,
         {"FIGHTER2.SPR: picture 5: uses the lethal colour 90: the fighter dies from its own picture"}},
        {"harmless explosion",
         [] {
             // Picture 36 is the first explosion picture of the demo set. All 100 of its pixels
             // are cleared, because a single lethal colour left in it would keep the note away.
             for (int k = 0; k < 100; ++k) {
                 SetPixel("TILES.SPR", 36, k, 0);
             }
         },
         0, {"TILES.SPR: picture 36: is an explosion picture without the lethal colours"}},
        {"picture of another shape",
         [] {
             std::string bytes = ReadFile("FIGHTER4.SPR");
             // Byte 7 + 2 * 104 = 215 is the first of the four header bytes of picture 2. The
             // value 160 there is reported as a width of 20 pixels, so the field counts 8 to a
             // pixel.
             bytes[7 + 2 * 104] = static_cast<char>(160);
             WriteFile("FIGHTER4.SPR", bytes);
         },
         0, {"FIGHTER4.SPR: picture 2: its header gives 20 x 10 pixels"}},
        {"short bank",
         [] {
             // The 7 header bytes and 1040 = 10 * 104 bytes are kept, so pictures 0..9 stay whole
             // and the cut falls exactly before picture 10.
             std::string bytes = ReadFile("FIGHTER5.SPR").substr(0, 7 + 1040);
             // The length in the header is made to agree with the shorter data, low byte first:
             // 1040 is 0x0410, so byte 5 gets 0x10 and byte 6 gets 0x04. The bank is then short by
             // its own account, not cut off in the middle.
             bytes[5] = static_cast<char>(1040 & 0xFF);
             bytes[6] = static_cast<char>(1040 >> 8);
             WriteFile("FIGHTER5.SPR", bytes);
         },
         0, {"FIGHTER5.SPR: header: holds 1040 of the 4162 bytes of a bank: pictures from 10 on are empty"}},
        {"bank longer than its header says",
         [] { WriteFile("FIGHTER3.SPR", ReadFile("FIGHTER3.SPR") + "more"); }, 0,
         {"FIGHTER3.SPR: header: gives 4162 bytes of pictures, and the 4 bytes after them are not read"}},
        {"missing bank", [] { std::filesystem::remove("FIGHTER7.SPR"); }, 1,
         {"FIGHTER7.SPR: file not found (kx stops here)"}},
        {"comma at a line end",
         [] { Replace("ARENA.MAP", "\r\n", ",\r\n"); }, 0,
         {"ARENA.MAP: line 1, from cell (1, 2): holds 33 fields (1 of them empty, read as 0",
          "after cell (32, 20): the text after the 640th field is not read"}},
        {"lines ending in LF alone",
         [] {
             std::string text = ReadFile("ARENA.MAP");
             std::string unix;
             for (const char c : text) {
                 if (c != '\r') {
                     // With every carriage return dropped, the last field of a row runs into the
                     // first of the next. Rows 1 and 2 meet with a 5 on each side, which reads as
                     // 55 in cell (32, 1).
                     unix.push_back(c);
                 }
             }
             WriteFile("ARENA.MAP", unix);
         },
         1, {"ARENA.MAP: cell (32, 1): a line feed without a carriage return joins its neighbours into one field "
             "\"5?5\", read as 55", "ARENA.MAP: map cell (32, 1) holds tile 55, outside 0..39 (kx stops here)"}},
        {"tile out of range", [] { Replace("ARENA.MAP", "1,4,", "1,45,"); }, 1,
         {"ARENA.MAP: map cell (2, 1) holds tile 45, outside 0..39 (kx stops here)"}},
        {"no open cell",
         [] {
             std::string text = ReadFile("ARENA.MAP");
             // Matching the comma as well changes fields that start with 0 and leaves a 0 inside a
             // longer number alone. The first field of a line has no comma before it and is not
             // touched. The changed place no longer matches, so the search can go on from it.
             for (size_t at = text.find(",0"); at != std::string::npos; at = text.find(",0", at)) {
                 text[at + 1] = '2';
             }
             WriteFile("ARENA.MAP", text);
         },
         0, {"ARENA.MAP: every cell: no cell is open"}},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTold(c);
    }
}

// A data set that starts but plays other than written is told, with the
// value the game uses; a refusal comes after its cause and alone.
TEST_F(ToolCheck, WhatTheGameReadsOtherThanWrittenIsTold) {
    // The parts of these cases stand in the order the report must give them, cause before
    // consequence. The last list names notes that must stay away, often because a refusal makes
    // them pointless: with MAXPLAYERS read as 12, nothing may be said about SPRITEFILE.
    const std::vector<Broken> cases{
        {"explosion pictures partly past the tile set",
         [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", "{EXPLODETILE=37,41}"); }, 0,
         {"KX.DAT: EXPLODETILE: the explosion pictures 36..40 (counted from 0) reach outside the tile set's "
          "0..39: where an explosion shows picture 40 nothing is drawn, and a blast drawn with nothing kills "
          "nobody; pictures 36..39 are drawn as usual"},
         {"TILES.SPR: picture", "all lie outside"}},
        {"explosion pictures all past the tile set",
         [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", "{EXPLODETILE=41,44}"); }, 0,
         {"the explosion pictures 40..43 (counted from 0) all lie outside the tile set's 0..39",
          "TILES.SPR: picture 36: uses the lethal colour 90 but is no explosion picture"}},
        {"explosion pictures from before the tile set",
         [] { Replace("KX.DAT", "{EXPLODETILE=37,40}", "{EXPLODETILE=00,03}"); }, 0,
         {"where an explosion shows picture -1 nothing is drawn", "pictures 0..2 are drawn as usual",
          "TILES.SPR: picture 0: is an explosion picture without the lethal colours"}},
        {"a map row of 33 fields", [] { Replace("ARENA.MAP", "\r\n", ",0\r\n"); }, 0,
         {"ARENA.MAP: line 1, from cell (1, 2): holds 33 fields, not the 32 of a row: every later field lands "
          "1 cell further on than its line suggests",
          "ARENA.MAP: after cell (32, 20): the text after the 640th field is not read"}},
        {"a map row of 31 fields", [] { Replace("ARENA.MAP", "1,4,2,", "1,4,"); }, 1,
         {"ARENA.MAP: line 1, from cell (32, 1): holds 31 fields, not the 32 of a row: every later field lands "
          "1 cell earlier than its line suggests",
          "ARENA.MAP: the map ends after 639 of 640 cells (kx stops here)"}},
        {"an empty line in the map", [] { Replace("ARENA.MAP", "\r\n", "\r\n\r\n"); }, 0,
         {"ARENA.MAP: line 2, cell (1, 2): an empty line reads as one field 0 and takes a cell: every later "
          "field lands 1 cell further on"},
         {"holds 1 field"}},
        {"a map of one number a line",
         [] { ReplaceAll("ARENA.MAP", ",", "\r\n"); }, 0, {}, {"ARENA.MAP"}},
        {"a tab-separated map", [] { ReplaceAll("ARENA.MAP", ",", "\t"); }, 1,
         {"ARENA.MAP: cell (1, 1): a tab does not end a field: \"1?4?2?",
          "read as -29677; separate the numbers with commas",
          "ARENA.MAP: map cell (1, 1) holds tile -29677, outside 0..39 (kx stops here)"}},
        {"no DIFFICULTY", [] { Replace("KX.DAT", "{DIFFICULTY=02}", ""); }, 0,
         {"KX.DAT: DIFFICULTY: no entry sets it, so it is 0: the computer fighters walk SPEED x DIFFICULTY / 2 "
          "pixels a frame, so they only walk on the spot; the shots of every fighter not steered at this keyboard fly "
          "WEAPONDATA=SPEED x DIFFICULTY / 2, so they never fly forward"}},
        {"DIFFICULTY written as a word", [] { SetValue("{DIFFICULTY=", "hard"); }, 0,
         {"{DIFFICULTY=hard} (byte ", "\"ha\" holds no number: DIFFICULTY is 0",
          "{DIFFICULTY=hard} (byte ", "DIFFICULTY is 0: the computer fighters walk"}},
        {"no DIFFICULTY on the following side of a link",
         [] {
             WriteFile("KX.DAT", ReadFile("KX-SLAVE.DAT"));
             // This has to follow the copy above, since it edits the KX-SLAVE.DAT text now in
             // KX.DAT. The walking of the computer fighters must not be mentioned on this side of
             // the link, only the shots.
             Replace("KX.DAT", "{DIFFICULTY=02}", "");
         },
         0, {"KX.DAT: DIFFICULTY: no entry sets it, so it is 0: the shots of every fighter not steered at this "
             "keyboard fly WEAPONDATA=SPEED x DIFFICULTY / 2 pixels a frame, so they never fly forward"},
         {"computer fighters walk"}},
        {"a global flag written as a word", [] { SetValue("{GRASSDIRT=", "off"); }, 0,
         {"KX.DAT: {GRASSDIRT=off} (byte ", "\"off\" is not read: it sets GRASSDIRT all the same, to 1, as any "
                                            "value does; leave the entry out to leave it off"}},
        {"POPUPS written as a word", [] { SetValue("{POPUPS=", "off"); }, 0,
         {"{POPUPS=off} (byte ", "it sets POPUPS all the same, to 1"}},
        {"POPUPS written as a word in a hot-seat match",
         [] {
             // The entry is added to the hot-seat configuration, where pop-up bonuses are turned
             // off anyway. The usual note that any value sets POPUPS to 1 would then be untrue, so
             // it must not appear.
             WriteFile("KX.DAT", ReadFile("KX-HOTSEAT.DAT") + "{POPUPS=off}");
         },
         0, {"{POPUPS=off} (byte ", "no pop-up bonuses in a hot-seat match: POPUPS is turned off"},
         {"sets POPUPS all the same"}},
        {"a weapon flag written as a word",
         [] { Replace("KX.DAT", "[ACE.WEAPONDATA=EXPLODE:1]", "[ACE.WEAPONDATA=EXPLODE:1][ACE.WEAPONDATA=FREEZE:no]"); },
         0, {"[ACE.WEAPONDATA=FREEZE:no] (byte ", "\"no\" is not read: it sets FREEZE for fighter 1 all the same, to 1"}},
        {"a word in a global number", [] { SetValue("{BLOODGORE=", "lots"); }, 0,
         {"{BLOODGORE=lots} (byte ", "\"lo\" holds no number: BLOODGORE is 0"}},
        {"a word in a fighter's number", [] { SetValue("[ACE.SPEED=", "fast"); }, 0,
         {"[ACE.SPEED=fast] (byte ", "\"fast\" holds no number: SPEED is 0",
          "[ACE.SPEED=fast] (byte ", "SPEED is 0: fighter 1 only walks on the spot"}},
        {"a word in WEAPONDATA", [] { SetValue("[ACE.WEAPONDATA=DELAY:", "long"); }, 0,
         {"[ACE.WEAPONDATA=DELAY:long] (byte ", "\"long\" holds no number: WEAPONDATA=DELAY is 0"}},
        {"a time past 16 bits", [] { SetValue("{TIME=", "65539"); }, 0,
         {"{TIME=65539} (byte ", "\"65539\" lies outside -32768..32767 and wraps round modulo 65536: TIME is 3"}},
        {"a time with a blank inside", [] { SetValue("{TIME=", "1 2"); }, 0,
         {"{TIME=1 2} (byte ", "the blanks inside the number in \"1 2\" are skipped: TIME is 12"}},
        {"a time with a fraction", [] { SetValue("{TIME=", "2.5"); }, 0,
         {"\"2.5\" is rounded to a whole number, a half to the even one: TIME is 2"}},
        {"a fighter's number that wraps", [] { SetValue("[ACE.WEAPONDATA=SPEED:", "65546"); }, 0,
         {"[ACE.WEAPONDATA=SPEED:65546] (byte ", "wraps round modulo 65536: WEAPONDATA=SPEED is 10"}},
        {"MAXPLAYERS read as 12",
         [] { Replace("KX.DAT", "{MAXPLAYERS=07}", "{MAXPLAYERS=123}"); }, 1,
         {"KX.DAT: {MAXPLAYERS=123} (byte ", "only the two characters \"12\" are read: MAXPLAYERS is 12",
          "KX.DAT: MAXPLAYERS 12 is outside 0..11 (kx stops here)"},
         {"PLAYERONE 1 is outside", "names fighter 1, outside", "SPRITEFILE"}},
        {"MAXPLAYERS out of range and no DIFFICULTY",
         [] {
             Replace("KX.DAT", "{MAXPLAYERS=07}", "{MAXPLAYERS=99}");
             // A missing DIFFICULTY is told when it is the only problem. Here MAXPLAYERS already
             // stops kx, so the note must be left out: how fighters would walk is of no interest
             // in a match that does not begin.
             Replace("KX.DAT", "{DIFFICULTY=02}", "");
         },
         1, {"KX.DAT: MAXPLAYERS 99 is outside 0..11 (kx stops here)"}, {"DIFFICULTY"}},
        {"a PLAYER entry past MAXPLAYERS stops the fighter entries",
         [] { Replace("KX.DAT", "[PLAYER.FROST=2]", "[PLAYER.FROST=9]"); }, 1,
         {"KX.DAT: entry \"[PLAYER.FROST=9]\" at byte ", "names fighter 9, outside 0..7 (kx stops here)"},
         {"SPRITEFILE", "no fighter is named", "fighter 2: no [PLAYER"}},
        {"a fighter's name with a dot", [] { ReplaceAll("KX.DAT", "ACE", "DR.X"); }, 1,
         {"[PLAYER.DR.X=1] (byte ", "the name \"DR.X\" holds a \".\": an entry's name ends at its first \".\", so "
                                   "no entry can reach it",
          "[DR.X.SPRITEFILE=FIGHTER1.SPR] (byte ",
          "no fighter is named \"DR\": fighter 1 is named \"DR.X\", and an entry's name ends at its first \".\"; "
          "ignored",
          "KX.DAT: fighter 1 has no SPRITEFILE picture bank file (kx stops here)"}},
        {"a fighter without SPEED", [] { Replace("KX.DAT", "[ACE.SPEED=5]", ""); }, 0,
         {"KX.DAT: [PLAYER.ACE=1] (byte ", "fighter 1 has no SPEED entry, so it is 0: fighter 1 only walks on the spot"}},
        {"a fighter the other PC moves, without SPEED",
         [] {
             // On this side of the link fighter 1 is moved by the other PC, so its missing SPEED
             // has no effect here. The same removal in the plain configuration does give the note,
             // as an earlier case shows.
             WriteFile("KX.DAT", ReadFile("KX-SLAVE.DAT"));
             Replace("KX.DAT", "[ACE.SPEED=5]", "");
         },
         0, {}, {"walks on the spot"}},
        {"a fighter's shots without SPEED", [] { Replace("KX.DAT", "[ACE.WEAPONDATA=SPEED:10]", ""); }, 0,
         {"KX.DAT: [PLAYER.ACE=1] (byte ", "fighter 1 has no WEAPONDATA=SPEED entry, so it is 0: the shots of "
                                          "fighter 1 never fly forward"}},
        {"COMPORT in a hot-seat match",
         [] {
             WriteFile("KX.DAT", ReadFile("KX-HOTSEAT.DAT"));
             // The hot-seat configuration needs no link, yet a COMPORT in it still gets the port
             // opened, so the report must warn of the wait here too.
             Replace("KX.DAT", "{TOOKGAME=1}", "{TOOKGAME=1}{COMPORT=1}");
         },
         0, {"KX.DAT: COMPORT: the link's port COM1 opens /dev/ttyS0 (KX_COM1 is not set): the hot-seat match "
             "opens it too and waits there for the other side"}},
    };
    // The linked cases and the COMPORT case expect the port that is used without KX_COM1, so the
    // variable is taken away for the whole table.
    const ScopedUnset port("KX_COM1");
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectToldInOrder(c);
    }
}

// COMPORT names a port whose place this environment gives.
TEST_F(ToolCheck, TheLinksPortIsNamedAsThisEnvironmentOpensIt) {
    // Besides giving the first case a clean start, this undoes the setenv calls below when the
    // test ends, even if an ASSERT leaves it early.
    const ScopedUnset port("KX_COM1");
    // COMPORT by itself is enough to make the match a linked one, with no second player in the
    // file. The same edit serves all four cases, so only KX_COM1 differs between them.
    const auto single = [] { Replace("KX.DAT", "{PLAYERONE=5}", "{PLAYERONE=5}{COMPORT=1}"); };
    ExpectToldInOrder({"no KX_COM1", single, 0,
                       {"no pop-up bonuses in a linked match",
                        "KX.DAT: COMPORT: the link's port COM1 opens /dev/ttyS0 (KX_COM1 is not set): the match "
                        "waits there for the other side before its first frame"}});
    // The last argument lets setenv overwrite a value already there, which the two later calls
    // rely on.
    setenv("KX_COM1", "tcp:127.0.0.1:7777", 1);
    ExpectToldInOrder({"a TCP call", single, 0,
                       {"the link's port COM1 calls 127.0.0.1:7777 over TCP (KX_COM1): the match waits there"}});
    setenv("KX_COM1", "tcp-listen:127.0.0.1:7777", 1);
    ExpectToldInOrder({"a TCP listener", single, 0,
                       {"the link's port COM1 listens on 127.0.0.1:7777 over TCP for the other side to call "
                        "(KX_COM1): the match waits there"}});
    // "nowhere" has no port after it, so the value fits none of the three forms. This is the only
    // one of the four settings that changes the status to 1.
    setenv("KX_COM1", "tcp:nowhere", 1);
    ExpectToldInOrder({"an address kx cannot read", single, 1,
                       {"KX_COM1=\"tcp:nowhere\" is neither a device path nor tcp:HOST:PORT nor "
                        "tcp-listen:ADDRESS:PORT (kx stops here)"}});
}

// What check names above, seen in a match: the demo set broken as there,
// played headless with nobody at the keys until its TIME runs out.
struct Played {
    double seconds = 0;
    std::vector<int> scores;
    // The state is held by pointer so that it outlives PlayDemo and can be looked into after the
    // match; returning Played moves the pointer and not the state.
    std::unique_ptr<GameState> game;
};

// This runs the game's own StartUp inside the test process instead of the tool. Like CheckAfter it
// steps into demo and back with "..", so the edit must leave the current directory alone.
Played PlayDemo(const std::function<void()>& edit) {
    WriteDemoData("demo");
    std::filesystem::current_path("demo");
    edit();
    // Several matches run in one process, and the seconds below are taken from the tick count with
    // no starting value subtracted. The reset therefore has to come before StartUp.
    MemReset();
    Played played;
    played.game = std::make_unique<GameState>();
    StartUp(*played.game);
    // 18.2065 is the rate of the PC timer in ticks a second, so a match of 3 seconds comes to
    // about 55 ticks.
    played.seconds = static_cast<double>(MemCurrentTick()) / 18.2065;
    // The scores are read while demo is still the current directory; after the step back this name
    // would point to the folder above.
    std::istringstream lines(ReadFile("KX2.DAT"));
    // The loop tests the read before its body runs, so the end of the file or a text that is no
    // number ends the list without adding a false 0.
    for (int score = 0; lines >> score;) {
        played.scores.push_back(score);
    }
    std::filesystem::current_path("..");
    return played;
}

// The check reports say what kx will do with a broken set; these matches hold the game itself to
// the same numbers, so the tool's wording and the game's behaviour cannot drift apart unnoticed.
TEST_F(ToolCheck, AHeadlessMatchShowsWhatCheckNames) {
    // TIME wraps at 16 bits, and the blank inside is skipped.
    EXPECT_NEAR(PlayDemo([] { SetValue("{TIME=", "65539"); }).seconds, 3.0, 0.1);
    EXPECT_NEAR(PlayDemo([] { SetValue("{TIME=", "1 2"); }).seconds, 12.0, 0.1);

    // Without DIFFICULTY nobody scores; with it the same minute has kills.
    const auto minute = [] { SetValue("{TIME=", "60"); };
    // Both matches share the same length through `minute`, so DIFFICULTY is the only difference
    // between them.
    const Played still = PlayDemo([&] {
        minute();
        Replace("KX.DAT", "{DIFFICULTY=02}", "");
    });
    // The file holds one score for each of the seven fighters of MAXPLAYERS=07, and all must be 0.
    // An empty list would fail here as well.
    EXPECT_EQ(still.scores, std::vector<int>(7, 0));
    const Played moving = PlayDemo(minute);
    // The size has to be settled first: an empty or short list also differs from seven zeros, so
    // the comparison below would pass even if no scores had been written.
    ASSERT_EQ(moving.scores.size(), 7u);
    EXPECT_NE(moving.scores, std::vector<int>(7, 0));

    // A first row of 33 fields: row 2 starts with its 33rd field, and every
    // later cell holds the field before it.
    WriteDemoData("demo");
    GameState written;
    std::filesystem::current_path("demo");
    // The unbroken map is loaded straight from the file as the reference. This must happen before
    // the next PlayDemo, whose edit adds a field to the first line.
    LoadMap(written, "ARENA.MAP");
    std::filesystem::current_path("..");
    const Played moved = PlayDemo([] {
        // One second of play is enough, as only the map is looked at afterwards.
        SetValue("{TIME=", "1");
        Replace("ARENA.MAP", "\r\n", ",0\r\n");
    });
    const auto& map = moved.game->tileMap;
    EXPECT_EQ(map[1][2], 0);
    // Column 1 is left out because it holds the added field. From there each cell has its left
    // neighbour's old value: map[2][2] equals the old [1][2], and so on to the last column, while
    // the old last field of the row moves on to row 3.
    for (int column = 2; column <= kMapColumns; ++column) {
        EXPECT_EQ(map[column][2], written.tileMap[column - 1][2]) << "column " << column;
    }
    int openRim = 0;
    for (int column = 1; column <= kMapColumns; ++column) {
        openRim += (map[column][1] == 0 ? 1 : 0) + (map[column][kMapRows] == 0 ? 1 : 0);
    }
    // The first and last rows were counted above with their corners, so this loop keeps to the
    // rows between them and no cell counts twice. Cell (1, 2), now 0, is among those counted here.
    for (int row = 2; row < kMapRows; ++row) {
        openRim += (map[1][row] == 0 ? 1 : 0) + (map[kMapColumns][row] == 0 ? 1 : 0);
    }
    EXPECT_GT(openRim, 0) << "the demo map's rim is closed; moved, it is open";
}

// Both failures give status 1 but speak in different places. A folder without KX.DAT still gets a
// report on standard output; a folder that cannot be entered gets none, only a message on the
// error stream.
TEST_F(ToolCheck, NoConfigurationOrNoFolder) {
    std::filesystem::remove("demo/KX.DAT");
    const ProgramRun missing = RunTool("check demo");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.out, "KX.DAT: file not found (kx stops here)")) << missing.out;

    const ProgramRun nowhere = RunTool("check nowhere");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_TRUE(Contains(nowhere.err, "nowhere: cannot enter the directory")) << nowhere.err;
}

// A map by its name is checked alone, whatever map KX.DAT names.
TEST_F(ToolCheck, AMapFileIsCheckedByName) {
    // The copy is broken in place of ARENA.MAP, so the last check can show that a map given by
    // name and the folder's own map are judged apart.
    std::filesystem::copy_file("demo/ARENA.MAP", "demo/MY.MAP");
    const ProgramRun good = RunTool("check demo/MY.MAP");
    EXPECT_EQ(good.status, 0) << good.out;
    // Replace changes only the first line end, which is enough: the 5 that ends row 1 and the 5
    // that starts row 2 join into 55 in cell (32, 1).
    Replace("demo/MY.MAP", "\r\n", "\n");
    const ProgramRun bad = RunTool("check demo/MY.MAP");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_TRUE(Contains(bad.out, "MY.MAP: map cell (32, 1) holds tile 55")) << bad.out;
    EXPECT_EQ(RunTool("check demo").status, 0) << "the folder's own map is as it was";
}

// The notes are the readers' own view; asking for them changes nothing the
// game reads.
TEST(ReadNotes, TheReadersSetTheSameWithOrWithoutNotes) {
    // The text is picked to set off many notes: blanks in keys and names, a number broken by a
    // letter, flags with 0 or nothing, an entry ahead of its PLAYER entry, and a name given to two
    // slots. If asking for notes changed the reading, it would most likely show at such entries.
    const std::string text =
        "{MAXPLAYERS=3}{ MAP=a}{MAP=b.map}{TIME=1x0}{GRASSDIRT=0}{EXPLODETILE=5,8}{PLAYERTWO=2}{TOOKGAME=}"
        "[BOB.SPEED=4][PLAYER.BOB=1][BOB.SPEED=6][BOB.WEAPONDATA=FREEZE:0][BOB.WEAPONDATA=DELAY 3]"
        "[BOB.WEAPONDATA=SPEED:2][PLAYER.BIG BOB=2][PLAYER.BOB=3][BOB.LIFE=7][PLAYER.CAT=2][CAT.SPRITEFILE= c ]";
    GameState plain;
    GameState noted;
    ReadNotes notes;
    // Both states go through the same calls in the same order, options first, then tables, then
    // fighter entries. The only difference between them is the notes pointer.
    for (GameState* game : {&plain, &noted}) {
        game->configText = text;
        // The length is a field of its own next to the text, so it has to be set whenever the text
        // is.
        game->configLength = static_cast<int32_t>(text.size());
        // A null pointer stands for a reader that is not asked for notes.
        ReadNotes* wanted = game == &noted ? &notes : nullptr;
        ApplyGlobalOptions(*game, wanted);
        CreateFighterTables(*game);
        ReadFighterEntries(*game, wanted);
    }
    // Without this the test could pass with a reader that takes no notes at all, and the
    // comparisons below would show nothing.
    EXPECT_GT(notes.size(), 10u);
    EXPECT_EQ(noted.maxPlayers, plain.maxPlayers);
    EXPECT_EQ(noted.mapFile, plain.mapFile);
    EXPECT_EQ(noted.matchSeconds, plain.matchSeconds);
    EXPECT_EQ(noted.grassDirt, plain.grassDirt);
    EXPECT_EQ(noted.explodeTileFirst, plain.explodeTileFirst);
    EXPECT_EQ(noted.explodeTileLast, plain.explodeTileLast);
    EXPECT_EQ(noted.linked, plain.linked);
    EXPECT_EQ(noted.tookGame, plain.tookGame);
    // The range includes slot 0 as well as maxPlayers itself, four slots for MAXPLAYERS=3. BOB
    // names both slot 1 and slot 3, so this also shows that later BOB entries go to the same slot
    // in both runs.
    for (int j = 0; j <= plain.maxPlayers; ++j) {
        SCOPED_TRACE("fighter " + std::to_string(j));
        EXPECT_EQ(noted.players[j].name, plain.players[j].name);
        EXPECT_EQ(noted.players[j].speed, plain.players[j].speed);
        EXPECT_EQ(noted.players[j].life, plain.players[j].life);
        EXPECT_EQ(noted.players[j].freeze, plain.players[j].freeze);
        EXPECT_EQ(noted.players[j].delay, plain.players[j].delay);
        EXPECT_EQ(noted.projectileSpeed[j], plain.projectileSpeed[j]);
        EXPECT_EQ(noted.spriteFiles[j], plain.spriteFiles[j]);
    }
}

TEST(ReadNotes, TheMapReadsTheSameWithOrWithoutNotes) {
    const ScopedTempDir dir;
    std::string text;
    for (int row = 1; row <= 20; ++row) {
        for (int column = 1; column <= 32; ++column) {
            // Neighbouring cells differ because the value steps through 0, 1, 2, so a field that
            // slips by one cell changes what is read there. The last column gets no comma, as the
            // line end closes its field.
            text += std::to_string((row + column) % 3) + (column < 32 ? "," : "");
        }
        // A line of 33 fields, an empty line, a tab inside a field and a
        // line feed alone, each once.
        text += row == 2 ? ",7\r\n" : row == 4 ? "\r\n\r\n" : row == 6 ? "\t\r\n" : row == 8 ? "\n" : "\r\n";
    }
    // The extra field in row 2 and the empty line each add a field to the 640, and the lone line
    // feed after row 8 joins two into one. That leaves 641, enough to fill the map in spite of the
    // damage.
    WriteFile("A.MAP", text);
    GameState plain;
    GameState noted;
    ReadNotes notes;
    LoadMap(plain, "A.MAP");
    LoadMap(noted, "A.MAP", &notes);
    // This makes sure that notes were really taken in the second load, without tying the test to
    // their exact number.
    EXPECT_GE(notes.size(), 3u);
    for (int row = 1; row <= kMapRows; ++row) {
        for (int column = 1; column <= kMapColumns; ++column) {
            EXPECT_EQ(noted.tileMap[column][row], plain.tileMap[column][row]) << column << ", " << row;
        }
    }
    // This count is compared as well as the cells, since it is a separate result that LoadMap
    // leaves in the state.
    EXPECT_EQ(noted.animatedTileCount, plain.animatedTileCount);
}

}  // namespace
}  // namespace kx::test
