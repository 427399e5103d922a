/*
 * Builds the text of four ready-made settings files, one for each way to play, and returns them as
 * pairs of file name and text. MakeConfig sends one Text through the sections in order:
 * introduction, match settings, the guide to fighter entries, then the entries of each fighter
 * taking part. The mode picks the wording, the switches and the number of fighters. Explanations
 * go through Say, which rejects anything the game would take for a setting, while real settings go
 * through Line. A value that breaks a rule of the format throws std::logic_error, so no faulty
 * text is returned.
 */
#include "demo_data/config_files.h"

#include <stdexcept>

#include "demo_data/file_names.h"
#include "demo_data/roster.h"
#include "demo_data/tiles.h"

namespace kx::demo {

namespace {

// One value for each file. A new mode needs a case in Introduction, FighterCount and Players, and
// an entry in MakeConfigFiles.
enum class Mode { SinglePc, HotSeat, Master, Slave };

// Collects the text of one file. The game finds settings by their opening
// brace or bracket wherever they stand, so a comment holding either would
// turn into a setting; Say refuses them.
class Text {
public:
    // Only the opening marks are refused, since a closing one alone starts nothing. Settings must
    // use Line directly, because this check would throw on them.
    void Say(std::string_view line) {
        if (line.find_first_of("{[") != std::string_view::npos) {
            throw std::logic_error("comment \"" + std::string(line) + "\" would read as a setting");
        }
        Line(line);
    }
    void Gap() { Line(""); }
    void Line(std::string_view line) {
        text_ += line;
        text_ += "\r\n";
    }
    const std::string& Done() const { return text_; }

private:
    std::string text_;
};

// Two-character values are read as exactly two characters: 7 would be
// read together with the closing brace after it.
std::string TwoDigits(int value) {
    if (value < 0 || value > 99) {
        throw std::logic_error("value " + std::to_string(value) + " does not fit two digits");
    }
    // The array has no closing zero, so the length is passed along. 7 becomes "07" and 11 becomes
    // "11".
    const char digits[] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    return std::string(digits, 2);
}

// The underline is made as long as the title, so a title can be reworded freely; those in
// Introduction are underlined by hand.
void Heading(Text& t, std::string_view title) {
    t.Say(title);
    t.Say(std::string(title.size(), '-'));
    t.Gap();
}

void Introduction(Text& t, Mode mode) {
    switch (mode) {
        case Mode::SinglePc:
            t.Say("KX.DAT - the settings of a match: you against the computer");
            t.Say("===========================================================");
            break;
        case Mode::HotSeat:
            t.Say("KX-HOTSEAT.DAT - two players at one keyboard");
            t.Say("============================================");
            t.Say("Copy this file over KX.DAT to play it.");
            break;
        case Mode::Master:
            t.Say("KX-MASTER.DAT - two PCs joined by a serial cable: the leading side");
            t.Say("==================================================================");
            t.Say("Copy this file over KX.DAT on one PC, and KX-SLAVE.DAT over KX.DAT");
            t.Say("on the other.");
            break;
        case Mode::Slave:
            t.Say("KX-SLAVE.DAT - two PCs joined by a serial cable: the following side");
            t.Say("====================================================================");
            t.Say("Copy this file over KX.DAT on one PC, and KX-MASTER.DAT over KX.DAT");
            t.Say("on the other.");
            break;
    }
    t.Gap();
    // This explanation has to name the marks in words: writing them out would make Say throw.
    t.Say("The game reads KX.DAT when it starts. A setting stands between curly");
    t.Say("braces, for the match, or between square brackets, for a fighter;");
    t.Say("everything else, like these lines, is a comment and is skipped. Never");
    t.Say("type an opening brace or an opening square bracket in a comment or a");
    t.Say("value: the game would take it for the start of a setting. Write each");
    t.Say("setting exactly as shown, with no blanks around its names.");
    t.Gap();
    if (mode == Mode::SinglePc) {
        t.Say("Other ways to play come ready made: KX-HOTSEAT.DAT for two players at");
        t.Say("one keyboard, KX-MASTER.DAT and KX-SLAVE.DAT for two PCs joined by a");
        t.Say("serial cable. Copy one of them over KX.DAT to use it.");
        t.Gap();
    }
    t.Gap();
}

// The count goes into MAXPLAYERS and also sets how many fighters get entries, so the two cannot
// drift apart. The smaller matches take the first 4 or 5 of the roster, which must therefore hold
// at least 5; TwoDigits caps the full roster at 99, and the text written for the player speaks of
// 11.
int FighterCount(Mode mode) {
    switch (mode) {
        case Mode::SinglePc: return static_cast<int>(Roster().size());
        case Mode::HotSeat: return 4;
        case Mode::Master:
        case Mode::Slave: return 5;
    }
    // The switch names all four modes, so this serves only a value outside the enumeration.
    return 0;
}

// A fighter's slot in the roster, 1 for the first.
int SlotOf(const std::string& name) {
    const std::vector<Fighter>& roster = Roster();
    for (size_t k = 0; k < roster.size(); ++k) {
        if (roster[k].name == name) {
            return static_cast<int>(k) + 1;
        }
    }
    // A name missing from the roster stops the build here instead of writing a slot that belongs
    // to nobody.
    throw std::logic_error("no demo fighter " + name);
}

// Writes who steers which slot. The order of the lines matters for two players at one keyboard:
// TOOKGAME must stand before PLAYERTWO. The two linked modes share their text and differ in the
// leading switch and in the slots.
void Players(Text& t, Mode mode) {
    switch (mode) {
        case Mode::SinglePc:
            t.Say("The fighter you steer: the arrow keys move, Space or Ctrl fires.");
            t.Say("The computer steers all the others. SPRAY is quick on his feet and");
            t.Say("his pellets cannot blow up in his face, as blasts can: a good first.");
            // Looked up by name, so the roster can be reordered without touching this line. The
            // slot always takes part, as this mode uses the whole roster.
            t.Line("{PLAYERONE=" + std::to_string(SlotOf("SPRAY")) + "}");
            break;
        case Mode::HotSeat:
            t.Say("Two players share the keyboard. TOOKGAME has to come before");
            t.Say("PLAYERTWO, or the game would look for a second PC on the serial");
            t.Say("cable instead. It is a switch: any value turns it on.");
            t.Line("{TOOKGAME=1}");
            t.Gap();
            t.Say("The first player: the arrow keys move, Space or Ctrl fires.");
            t.Line("{PLAYERONE=1}");
            t.Say("The second player: W, A, S and D move, Tab or F fires.");
            t.Line("{PLAYERTWO=2}");
            t.Say("The computer steers the other fighters.");
            break;
        case Mode::Master:
        case Mode::Slave:
            if (mode == Mode::Master) {
                t.Say("This PC leads the link and steers the computer fighters for both.");
                t.Say("It is a switch: any value turns it on.");
                t.Line("{MASTER=1}");
            } else {
                t.Say("This PC follows the other one, which steers the computer fighters.");
                t.Say("It is a switch: any value turns it on.");
                t.Line("{SLAVE=1}");
            }
            t.Say("The serial port the cable is plugged into, 1 to 4.");
            t.Line("{COMPORT=1}");
            t.Gap();
            t.Say("Both PCs need the same fighters, map and pictures. Each side steers");
            t.Say("its own fighter with the arrow keys and Space or Ctrl, and sees the");
            t.Say("other side's fighter as the second player.");
            // The two files mirror each other: each PC has its own fighter as PLAYERONE, so slots
            // 1 and 2 change places on the following side.
            if (mode == Mode::Master) {
                t.Line("{PLAYERONE=1}");
                t.Line("{PLAYERTWO=2}");
            } else {
                t.Line("{PLAYERONE=2}");
                t.Line("{PLAYERTWO=1}");
            }
            break;
    }
    t.Gap();
}

void MatchSettings(Text& t, Mode mode) {
    Heading(t, "THE MATCH");
    t.Say("How many fighters take part, up to 11. Always two digits: 07, not 7.");
    t.Say("Each of them needs its own entries under THE FIGHTERS below.");
    // A match of 4 is written as 04; more than 99 fighters would throw in TwoDigits.
    t.Line("{MAXPLAYERS=" + TwoDigits(FighterCount(mode)) + "}");
    t.Gap();

    Players(t, mode);

    t.Say("Length of the match in seconds. P pauses, Esc ends the match early.");
    t.Say("At the end every fighter's score, kills less suicides, is written to");
    t.Say("KX2.DAT, one line for each fighter in slot order.");
    t.Line("{TIME=180}");
    t.Gap();

    t.Say("How fast the computer fighters walk and shoot: 02 is the speed their");
    t.Say("entries give, 01 half of it, 04 twice. Keep it even, or slow fighters");
    t.Say("stall. Two digits.");
    // Written out by hand, so the leading zero has to be kept when this is changed; the same goes
    // for BLOODGORE below.
    t.Line("{DIFFICULTY=02}");
    t.Gap();

    t.Say("How much mess a death makes, two digits: 00 none, 01 a pool of blood,");
    t.Say("02 a few splashes as well, 03 blood all around and the remains left");
    t.Say("lying on the ground. Nothing is ever washed away: with 03 the arena is");
    t.Say("mostly blood within a minute and the fighters are hard to pick out,");
    t.Say("with 02 after a few minutes.");
    t.Line("{BLOODGORE=01}");
    t.Gap();

    t.Say("Dots the ground with grass or with dry earth, chosen afresh for each");
    t.Say("match. A switch: any value, even 0, turns it on; to turn it off,");
    t.Say("delete the whole entry.");
    // The entry counts by being there, not by its value. Writing 0 would still turn it on, so a
    // mode that must do without a switch has to leave the line out, as happens with POPUPS below.
    t.Line("{GRASSDIRT=1}");
    t.Gap();

    if (mode == Mode::SinglePc) {
        t.Say("Now and then a bonus shows up on a free cell for about ten seconds,");
        t.Say("for you alone to pick up: the lightning gives rapid fire until you die,");
        t.Say("the shield keeps you safe for a while, the four arrows fire to every");
        t.Say("side at once, and the skull kills every other fighter. A switch, like");
        t.Say("the one above.");
        t.Line("{POPUPS=1}");
    } else {
        // The name stands here without a brace, so the game reads it as plain comment and the
        // switch stays off.
        t.Say("Bonuses never appear when two people play, so POPUPS is left out.");
    }
    t.Gap();

    t.Say("Two more switches are left out here: UNFAIRFIRE makes the shots of");
    t.Say("different fighters collide and blow up, and COOP keeps the two players");
    t.Say("of a two-player match from hurting each other.");
    t.Gap();
    t.Gap();

    Heading(t, "THE PICTURES AND THE MAP");
    t.Say("The picture file of the map tiles, blood, bonuses and explosion. File");
    t.Say("names are taken exactly as written, up to the closing brace.");
    t.Line("{TILESET=" + std::string(kTileSetFile) + "}");
    t.Gap();
    t.Say("The explosion: the first and the last picture of it in the tile file,");
    t.Say("each written one higher than its number, in two digits. 37,40 plays");
    t.Say("pictures 36 to 39; pictures 32 to 35 are the bonuses.");
    // The file holds each number one higher than the tile: a first tile of 36 is written as 37.
    // The example in the comment above is fixed text and must be changed by hand if the constants
    // move.
    t.Line("{EXPLODETILE=" + TwoDigits(kFirstExplosionTile + 1) + "," +
           TwoDigits(kLastExplosionTile + 1) + "}");
    t.Gap();
    t.Say("The map: 20 lines of 32 tile numbers. 0 is open ground, 1 to 23 are");
    t.Say("walls, and 24 is water, which shots fly over but no one can cross.");
    t.Line("{MAP=" + std::string(kMapFile) + "}");
    t.Gap();
    t.Gap();
}

// Describes the entries in words only, because an example written with its opening bracket would
// be read as a real one. Keep it in step with what FighterEntries writes.
void FighterGuide(Text& t) {
    Heading(t, "THE FIGHTERS");
    t.Say("A fighter is first given a name and a slot, 1 up to MAXPLAYERS, in an");
    t.Say("entry PLAYER.name=slot between square brackets. After that, each entry");
    t.Say("that starts with its name sets one of its properties; entries written");
    t.Say("before the naming entry do not count. A name has at most 19 letters");
    t.Say("and no blanks.");
    t.Gap();
    t.Say("  SPRITEFILE   the file of its 40 pictures");
    t.Say("  SPEED        pixels per step; 1, 2, 5 and 10 line up with the map");
    t.Say("  LIFE         kept for the record: any hit kills");
    t.Say("  WEAPONNAME   kept for the record, shown nowhere");
    t.Say("  WEAPONDATA   one property of the weapon per entry, as NAME:value");
    t.Say("     DELAY        frames to reload after a shot, 18 frames a second");
    t.Say("     SPEED        pixels the shot flies each frame");
    t.Say("     EXPLODE      radius of the blast in map cells, 0 for none");
    t.Say("     POWER        kept for the record, like LIFE");
    t.Say("     FREEZE       hits freeze instead of killing; any value");
    t.Say("     ROTATE       the shot turns a quarter every frame; any value");
    t.Say("     EXPLODEPASSWALLS   the blast fills a square, walls or not");
    t.Say("     DRUNK        that many shots at once, each one wobbling");
    t.Say("     SPREAD       that many shots at once, the first two fanning out");
    t.Gap();
}

// The PLAYER entry goes first because the game ignores property entries that come before the one
// naming the fighter. The description passes through Say, so an opening brace or bracket in the
// roster's text throws.
void FighterEntries(Text& t, const Fighter& f, int slot) {
    const std::string& n = f.name;
    t.Say("Fighter " + std::to_string(slot) + ", " + n + ": " + f.about);
    t.Line("[PLAYER." + n + "=" + std::to_string(slot) + "]");
    t.Line("[" + n + ".SPRITEFILE=" + f.spriteFile + "]");
    t.Line("[" + n + ".SPEED=" + std::to_string(f.speed) + "]");
    t.Line("[" + n + ".LIFE=" + std::to_string(f.life) + "]");
    t.Line("[" + n + ".WEAPONNAME=" + f.weaponName + "]");
    // The bracket is left open here and closed by each line below. For a fighter called ABC with a
    // delay of 9 the result is "[ABC.WEAPONDATA=DELAY:9]".
    const std::string weapon = "[" + n + ".WEAPONDATA=";
    t.Line(weapon + "POWER:" + std::to_string(f.power) + "]");
    t.Line(weapon + "DELAY:" + std::to_string(f.delay) + "]");
    t.Line(weapon + "SPEED:" + std::to_string(f.projectileSpeed) + "]");
    t.Line(weapon + "EXPLODE:" + std::to_string(f.explode) + "]");
    // These three are switches that any value turns on, so a false one is left out altogether,
    // never written as 0.
    if (f.explodePassWalls) {
        t.Line(weapon + "EXPLODEPASSWALLS:1]");
    }
    if (f.freeze) {
        t.Line(weapon + "FREEZE:1]");
    }
    if (f.rotate) {
        t.Line(weapon + "ROTATE:1]");
    }
    // DRUNK and SPREAD are numbers of shots; 0 means the weapon lacks the property and gets no
    // entry. EXPLODE above is written even when 0, which stands for no blast.
    if (f.drunk != 0) {
        t.Line(weapon + "DRUNK:" + std::to_string(f.drunk) + "]");
    }
    if (f.spread != 0) {
        t.Line(weapon + "SPREAD:" + std::to_string(f.spread) + "]");
    }
    t.Gap();
}

std::string MakeConfig(Mode mode) {
    Text t;
    Introduction(t, mode);
    MatchSettings(t, mode);
    FighterGuide(t);
    const int count = FighterCount(mode);
    for (int slot = 1; slot <= count; ++slot) {
        // Slots count from 1 and the roster from 0. The index is not checked, so FighterCount must
        // never exceed the roster's size.
        FighterEntries(t, Roster()[slot - 1], slot);
    }
    t.Say("End of file.");
    // Done gives a reference into the local Text; returning by value copies the string before that
    // Text is gone.
    return t.Done();
}

}  // namespace

// Builds all four texts afresh on each call. KX.DAT is the one the game reads at its start; the
// others are meant to be copied over it. The names are repeated in the text of Introduction, so a
// renamed file must be changed there too.
std::vector<TextFile> MakeConfigFiles() {
    return {
        {"KX.DAT", MakeConfig(Mode::SinglePc)},
        {"KX-HOTSEAT.DAT", MakeConfig(Mode::HotSeat)},
        {"KX-MASTER.DAT", MakeConfig(Mode::Master)},
        {"KX-SLAVE.DAT", MakeConfig(Mode::Slave)},
    };
}

}  // namespace kx::demo
