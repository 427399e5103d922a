/*
 * Loads the config text and fills the global options of GameState in one walk through it. Each "{"
 * starts a key that runs to the next "=", the table gives the form of its value, and the form
 * decides which setter runs and how much text it sees. The walk does not jump over the values it
 * has read, and a later value replaces an earlier one. Pop-ups are settled only after the walk,
 * since a hot seat or a link may be named anywhere in the text.
 */
#include "config/global_options.h"

#include <string_view>

#include "config/config_scan.h"
#include "config/global_notes.h"
#include "config/number_rule.h"
#include "platform/files.h"

namespace kx {

namespace {

struct GlobalKey {
    std::string_view key;
    ValueForm form;
};

// Keys stand in capitals because the scan upper-cases what it reads before the lookup. A new key
// also needs its own branch in the setter of its form: the last else there would otherwise take
// it.
constexpr GlobalKey kGlobalKeys[] = {
    {"MAXPLAYERS", ValueForm::TwoCharacters}, {"BLOODGORE", ValueForm::TwoCharacters},
    {"DIFFICULTY", ValueForm::TwoCharacters}, {"EXPLODETILE", ValueForm::TileRange},
    {"TILESET", ValueForm::UpToBrace},        {"MAP", ValueForm::UpToBrace},
    {"TIME", ValueForm::UpToBrace},           {"PLAYERONE", ValueForm::UpToBrace},
    {"PLAYERTWO", ValueForm::UpToBrace},      {"COMPORT", ValueForm::UpToBrace},
    {"MASTER", ValueForm::Flag},              {"SLAVE", ValueForm::Flag},
    {"TOOKGAME", ValueForm::Flag},            {"UNFAIRFIRE", ValueForm::Flag},
    {"COOP", ValueForm::Flag},                {"GRASSDIRT", ValueForm::Flag},
    {"POPUPS", ValueForm::Flag},
};

// Two characters only, so {MAXPLAYERS=4} reads "4}" and {MAXPLAYERS=123}
// reads 12: the file format has always counted on this.
int16_t TwoCharacterNumber(std::string_view text, size_t p) {
    return ReadNumber(TextBetween(text, p, p + 2));
}

void SetTwoCharacterOption(GameState& game, std::string_view key, int16_t value) {
    if (key == "MAXPLAYERS") {
        game.maxPlayers = value;
    } else if (key == "BLOODGORE") {
        game.bloodGore = value;
    } else {
        game.difficulty = value;
    }
}

void SetBracedOption(GameState& game, std::string_view key, std::string_view value) {
    if (key == "TILESET") {
        game.tileSetFile = std::string(value);
    } else if (key == "MAP") {
        game.mapFile = std::string(value);
    } else if (key == "TIME") {
        game.matchSeconds = ReadNumber(value);
    } else if (key == "PLAYERONE") {
        game.playerOne = ReadNumber(value);
    } else if (key == "PLAYERTWO") {
        game.playerTwo = ReadNumber(value);
        // A hot-seat match named earlier keeps the second fighter on this keyboard.
        if (game.tookGame == 0) {
            game.linked = 1;
        }
    } else {
        game.comPort = ReadNumber(value);
        game.linked = 1;
    }
}

// The value is not looked at, so {COOP=0} switches coop on as well. Of MASTER and SLAVE the later
// one decides, and both link.
void SetFlag(GameState& game, std::string_view key) {
    if (key == "MASTER") {
        game.master = 1;
        game.linked = 1;
    } else if (key == "SLAVE") {
        game.master = 0;
        game.linked = 1;
    } else if (key == "TOOKGAME") {
        game.tookGame = 1;
    } else if (key == "UNFAIRFIRE") {
        game.unfairFire = 1;
    } else if (key == "COOP") {
        game.coop = 1;
    } else if (key == "GRASSDIRT") {
        game.grassDirt = 1;
    } else {
        game.popUps = 1;
    }
}

const GlobalKey* FindGlobalKey(const std::string& key) {
    for (const GlobalKey& entry : kGlobalKeys) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

// Serves the notes only; the lookup that sets options does not trim.
std::string TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

void ReadGlobalOptions(GameState& game, ReadNotes* notes) {
    // The text has to be in place first, because the scan reads game.configText.
    game.configText = ReadWholeFile("KX.DAT");
    game.configLength = static_cast<int32_t>(game.configText.size());
    ApplyGlobalOptions(game, notes);
}

// The scan does not know about lines or about where an entry ends: after a
// key it carries on inside the value, so a "{" there opens another entry.
// Files written for the game rely on exactly this stepping, so it is kept.
void ApplyGlobalOptions(GameState& game, ReadNotes* notes) {
    GlobalNoteMemory memory;
    // A view into configText, so nothing may change that string during the walk; the setters write
    // other fields.
    const std::string_view text = game.configText;
    // configLength is the same number; bounding by the text itself means a
    // scan can never run off it.
    const size_t bound = text.size();
    for (size_t p = 0; p < bound; ++p) {
        if (text[p] != '{') {
            continue;
        }
        const size_t open = p;
        p = p + 1;
        const size_t e = FindFrom(text, '=', p);
        if (e == std::string_view::npos) {
            FailEntry(text, open, "=");
        }
        const std::string keyText = UpperLetters(TextBetween(text, p, e));
        const GlobalKey* key = FindGlobalKey(keyText);
        if (key == nullptr) {
            if (notes != nullptr) {
                NoteUnknownGlobalKey(*notes, text, open, p, e, FindGlobalKey(TrimBlanks(keyText)) != nullptr);
            }
            // p stands on the first character of the key, and the loop steps on from there. In
            // {X{MAP=a} the key X{MAP matches nothing, but the walk then meets the second "{" and
            // reads MAP.
            continue;
        }
        if (notes != nullptr) {
            NoteGlobalEntry(*notes, memory, game, text, open, key->key, key->form, e);
        }
        if (key->form == ValueForm::Flag) {
            SetFlag(game, key->key);
            continue;
        }
        p = e + 1;
        switch (key->form) {
        case ValueForm::TwoCharacters:
            SetTwoCharacterOption(game, key->key, TwoCharacterNumber(text, p));
            break;
        case ValueForm::TileRange: {
            const int16_t first = TwoCharacterNumber(text, p);
            // Steps over two digits and the separator, whatever that is. {EXPLODETILE=37,40} reads
            // 37 and 40 and stores 36 and 39, counted from 0.
            p = p + 3;
            const int16_t last = TwoCharacterNumber(text, p);
            game.explodeTileFirst = static_cast<int16_t>(first - 1);
            game.explodeTileLast = static_cast<int16_t>(last - 1);
            break;
        }
        case ValueForm::UpToBrace: {
            const size_t f = FindFrom(text, '}', p);
            if (f == std::string_view::npos) {
                FailEntry(text, open, "}");
            }
            // p stays at the start of the value, so the walk goes on inside it, from its second
            // character.
            SetBracedOption(game, key->key, TextBetween(text, p, f));
            break;
        }
        case ValueForm::Flag:
            break;
        }
    }
    if (game.tookGame != 0 || game.linked != 0) {
        game.popUps = 0;
    }
    if (notes != nullptr) {
        // Has to follow the lines above, as it tells of a POPUPS entry they have undone.
        NoteGlobalOutcome(*notes, memory, game, text);
    }
}

}  // namespace kx
