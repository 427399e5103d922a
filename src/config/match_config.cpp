/*
 * Builds the KX.DAT of one match from a data set's text and the chosen settings. WriteMatchConfig
 * checks the settings, writes their entries as a new head, and then sends the data set's text
 * through two passes: one takes out the global entries the head replaces, the other renumbers the
 * fighters. Head and renumbering both number a fighter by its position in the list of chosen
 * slots, so the two must keep to the same order.
 */
#include "config/match_config.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "config/config_scan.h"
#include "config/number_rule.h"

namespace kx {

namespace {

// Upper case, since IsMatchKey compares exactly. A key that WriteMatchConfig starts to write
// belongs here too, or the data set's own entry would stay in the text behind it.
constexpr std::string_view kMatchKeys[] = {
    "MAXPLAYERS", "PLAYERONE", "PLAYERTWO", "TOOKGAME", "MASTER",    "SLAVE", "COMPORT", "MAP",
    "TIME",       "BLOODGORE", "DIFFICULTY", "GRASSDIRT", "POPUPS", "UNFAIRFIRE", "COOP",
};

// Two-character values are read as exactly two characters.
std::string TwoDigits(const char* key, int value) {
    if (value < 0 || value > 99) {
        throw std::invalid_argument(std::string(key) + " " + std::to_string(value) + " does not fit two digits");
    }
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

bool OpensEntry(char c) { return c == '{' || c == '['; }

// Takes out every global entry the match sets. An entry that closes before
// anything else opens goes whole; one that runs on into later text only
// loses its brace, so the text after it reads as before.
std::string WithoutMatchKeys(std::string text) {
    std::string out;
    out.reserve(text.size());
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] != '{') {
            out += text[p++];
            continue;
        }
        const size_t e = FindFrom(text, '=', p + 1);
        // Only the brace is copied here, so the scan goes on right behind it and still finds an
        // entry further in: in {note {TIME=30} the second brace is the one that matches.
        if (e == std::string::npos || !IsMatchKey(UpperLetters(TextBetween(text, p + 1, e)))) {
            out += text[p++];
            continue;
        }
        const size_t close = FindFrom(text, '}', e);
        const auto inner = TextBetween(text, p + 1, close == std::string::npos ? text.size() : close);
        if (close != std::string::npos && std::none_of(inner.begin(), inner.end(), OpensEntry)) {
            p = close + 1;
            // The line it stood on goes with it when nothing else was there.
            if (text.compare(p, 2, "\r\n") == 0 && (out.empty() || out.back() == '\n')) {
                p += 2;
            }
        } else {
            // The brace is swapped, not dropped: {TIME=30 [PLAYER.A=1]} becomes (TIME=30
            // [PLAYER.A=1]} and its inner entry is still seen by RenumberFighters.
            out += '(';
            ++p;
        }
    }
    return out;
}

// Gives each [PLAYER.name=n] entry of a chosen slot its new number and
// turns those of the other slots into plain text, so that whatever the
// data set says of a fighter follows it to its new slot.
std::string RenumberFighters(const std::string& text, const std::vector<int>& fighters) {
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] != '[') {
            out += text[p++];
            continue;
        }
        const size_t d = FindFrom(text, '.', p + 1);
        const size_t e = FindFrom(text, '=', d);
        const size_t f = FindFrom(text, ']', e);
        if (d == std::string::npos || e == std::string::npos || f == std::string::npos ||
            UpperLetters(TextBetween(text, p + 1, d)) != "PLAYER") {
            out += text[p++];
            continue;
        }
        const int slot = ReadNumber(TextBetween(text, e + 1, f));
        const auto chosen = std::find(fighters.begin(), fighters.end(), slot);
        // With fighters 2 and 5 chosen, [PLAYER.A=5] becomes [PLAYER.A=2], while [PLAYER.A=3]
        // becomes (PLAYER.A=3]. Slot 0, which ReadNumber also gives for text without a number, is
        // copied unchanged.
        if (slot == 0) {
            out.append(text, p, f + 1 - p);
        } else if (chosen != fighters.end()) {
            out.append(text, p, e + 1 - p);
            out += std::to_string(chosen - fighters.begin() + 1);
            out += ']';
        } else {
            out += '(';
            out.append(text, p + 1, f + 1 - (p + 1));
        }
        p = f + 1;
    }
    return out;
}

// Position of a data-set slot among the chosen fighters, counted from 1: with 2 and 5 chosen, 5
// gives 2. 0 stands for nobody and stays 0.
int NewSlot(const MatchSettings& s, int slot, const char* who) {
    if (slot == 0) {
        return 0;
    }
    const auto at = std::find(s.fighters.begin(), s.fighters.end(), slot);
    if (at == s.fighters.end()) {
        throw std::invalid_argument(std::string(who) + " steers fighter " + std::to_string(slot) +
                                    ", which does not take part");
    }
    return static_cast<int>(at - s.fighters.begin()) + 1;
}

// Refuses unusable settings before any of the file is built. The rising order matters because a
// fighter's position in the list becomes its new number; 2, 2 fails as well as 5, 2. Difficulty
// and gore are left to TwoDigits.
void CheckSettings(const MatchSettings& s, int dataSetFighters) {
    for (size_t i = 0; i < s.fighters.size(); ++i) {
        const int slot = s.fighters[i];
        if (slot < 1 || slot > dataSetFighters || (i > 0 && slot <= s.fighters[i - 1])) {
            throw std::invalid_argument("fighters must be different slots 1.." + std::to_string(dataSetFighters) +
                                        " in rising order");
        }
    }
    if (s.mapFile.empty() || s.mapFile.find_first_of("{}[]\r\n") != std::string::npos) {
        throw std::invalid_argument("the map file name \"" + s.mapFile + "\" cannot stand in KX.DAT");
    }
    // 32767 is the most a signed 16-bit number holds; ReadNumber would turn 40000 into -25536.
    if (s.matchSeconds < 1 || s.matchSeconds > 32767) {
        throw std::invalid_argument("the time must be 1..32767 seconds");
    }
    if (s.mode != MatchMode::SinglePc && (s.playerOne == 0 || s.playerTwo == 0 || s.playerOne == s.playerTwo)) {
        throw std::invalid_argument("two people need two different fighters");
    }
}

}  // namespace

bool IsMatchKey(std::string_view upperKey) {
    return std::find(std::begin(kMatchKeys), std::end(kMatchKeys), upperKey) != std::end(kMatchKeys);
}

std::string WriteMatchConfig(std::string_view dataSetText, int dataSetFighters, const MatchSettings& s) {
    CheckSettings(s, dataSetFighters);
    const bool join = s.mode == MatchMode::Join;
    // Each side's file names its own person as PLAYERONE. With fighters 2 and 5, playerOne 2 and
    // playerTwo 5, the host writes 1 and 2, the joining side 2 and 1. Both are looked up in
    // single-PC mode too, so there playerTwo must be 0 or a chosen slot.
    const int one = NewSlot(s, join ? s.playerTwo : s.playerOne, "a person");
    const int two = NewSlot(s, join ? s.playerOne : s.playerTwo, "a person");

    std::string head;
    auto line = [&head](const std::string& text) { head += text + "\r\n"; };
    line("The settings of one match, chosen in kx-menu. After them comes the");
    line("data set's own KX.DAT, without the entries these take the place of.");
    line("");
    line("{MAXPLAYERS=" + TwoDigits("MAXPLAYERS", static_cast<int>(s.fighters.size())) + "}");
    switch (s.mode) {
        case MatchMode::SinglePc:
            line("{PLAYERONE=" + std::to_string(one) + "}");
            break;
        case MatchMode::HotSeat:
            // Before PLAYERTWO, or the game would look for a link.
            line("{TOOKGAME=1}");
            line("{PLAYERONE=" + std::to_string(one) + "}");
            line("{PLAYERTWO=" + std::to_string(two) + "}");
            break;
        case MatchMode::Host:
        case MatchMode::Join:
            line(join ? "{SLAVE=1}" : "{MASTER=1}");
            line("{COMPORT=" + std::to_string(s.comPort) + "}");
            line("{PLAYERONE=" + std::to_string(one) + "}");
            line("{PLAYERTWO=" + std::to_string(two) + "}");
            break;
    }
    line("{MAP=" + s.mapFile + "}");
    line("{TIME=" + std::to_string(s.matchSeconds) + "}");
    line("{DIFFICULTY=" + TwoDigits("DIFFICULTY", s.difficulty) + "}");
    line("{BLOODGORE=" + TwoDigits("BLOODGORE", s.bloodGore) + "}");
    // Switches: the file can turn them on but never off, so an unset one is left out.
    const std::pair<bool, const char*> switches[] = {
        {s.grassDirt, "GRASSDIRT"}, {s.popUps, "POPUPS"}, {s.unfairFire, "UNFAIRFIRE"}, {s.coop, "COOP"}};
    for (const auto& [on, key] : switches) {
        if (on) {
            line("{" + std::string(key) + "=1}");
        }
    }
    line("");
    // The head is put in front only after both passes; run through WithoutMatchKeys it would lose
    // its own entries.
    return head + RenumberFighters(WithoutMatchKeys(std::string(dataSetText)), s.fighters);
}

// Only the mode changes. playerOne and playerTwo keep the host's meaning, because WriteMatchConfig
// swaps them for Join; swapping here as well would undo that.
MatchSettings MirroredSettings(const MatchSettings& host) {
    MatchSettings joiner = host;
    joiner.mode = MatchMode::Join;
    return joiner;
}

}  // namespace kx
