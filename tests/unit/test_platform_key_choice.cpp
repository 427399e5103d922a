/*
 * Turns key-choice text into a choice with DecodeKeyChoice, applies it with UseKeyChoice, then
 * presses places or pad buttons on the in-memory platform and compares the codes that arrive in
 * the key queue. Keyboard, pads and the active choice are state shared by the whole process, so a
 * test that presses something first calls MemReset, starts the capture and applies its choice, in
 * that order. Lines that are refused or broken come back as warnings and are matched by parts of
 * their text. The last tests cover the text form: written and read back, and loaded from its file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/scan_codes.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_backend.h"
#include "platform/pads.h"
#include "platform/window/key_choice_file.h"
#include "support/fixture.h"

namespace kx {
namespace {

// Places: SDL's numbers for the keys.
namespace at {
constexpr int kSpace = 44, kLeftCtrl = 224, kRightCtrl = 228, kUp = 82, kDown = 81, kKeypad8 = 96, kW = 26,
              kA = 4, kF = 9, kE = 8, kJ = 13, kK = 14, kP = 19, kI = 12, kTab = 43, kComma = 54;
}  // namespace at

// Inside the tests at::kJ (13) is the place pressed and plain kJ (36) is the code received, so
// {at::kJ, kJ} means that J is left as it is.
constexpr int kJ = 36;  // the set-1 code of J, which the game never reads

struct Press {
    int place;
    int code;  // what the game receives; 0 for nothing
};

// The file member holds the text of a choice file, not a path; an empty text stands for having no
// file.
struct MappingCase {
    std::string what;
    std::string file;
    bool hotSeat;
    std::vector<Press> presses;
    std::vector<std::string> warnings;  // a part of each line, in order
};

// Each place pressed and let go alone; the codes the game's key queue got.
std::vector<int> CodesReceived(const std::vector<Press>& presses) {
    std::vector<int> codes;
    for (const Press& p : presses) {
        MemPressPlace(p.place, true);
        MemPressPlace(p.place, false);
        KeyEvent event;
        // Stays 0 when the press queued no down event, which is how the tables write a key that
        // sends nothing.
        int got = 0;
        // Empties the queue, releases included, before the next place is pressed; an event left
        // over would be counted for the wrong place.
        while (KeyboardPollEvent(event)) {
            if (event.down) {
                got = event.code;
            }
        }
        codes.push_back(got);
    }
    return codes;
}

TEST(KeyChoice, KeysPressedReachTheGameAsTheCodesTheFileChose) {
    using namespace scan;
    // In the case with two fire keys the first key named takes the first code and the second the
    // other: J sends kSpace and K sends kCtrl. Space and both Ctrl keys then send 0, because a
    // chosen list replaces the usual keys instead of adding to them.
    const std::vector<MappingCase> cases = {
        {"no file: the keys as they always were", "", true,
         {{at::kSpace, kSpace}, {at::kLeftCtrl, kCtrl}, {at::kRightCtrl, kCtrl}, {at::kUp, kUp}, {at::kKeypad8, kUp}, {at::kW, kW},
          {at::kTab, kTab}, {at::kF, kF}},
         {}},
        {"two keys swapped", "p1.up = Down\np1.down = Up\n", false, {{at::kUp, kDown}, {at::kDown, kUp}}, {}},
        {"two keys for walking", "p2.up = I, Keypad 8\n", true, {{at::kI, kW}, {at::kKeypad8, kW}, {at::kUp, kUp}},
         {}},
        {"two fire keys, each with its code; the old ones and their twins send nothing", "p1.fire = J, K", false,
         {{at::kJ, kSpace}, {at::kK, kCtrl}, {at::kSpace, 0}, {at::kLeftCtrl, 0}, {at::kRightCtrl, 0}},
         {}},
        {"a twin chosen by the other player leaves its pair", "p2.fire = Right Ctrl", true,
         {{at::kRightCtrl, kTab}, {at::kLeftCtrl, kCtrl}, {at::kTab, 0}},
         {}},
        {"a key of another action is refused", "p1.fire = W", true, {{at::kW, kW}, {at::kSpace, kSpace}},
         {"line 1: p1.fire: W is taken: player 2 up; player 1 fire keeps its usual keys"}},
        {"a key of the game is refused", "p2.up = P\n", true, {{at::kP, kP}, {at::kW, kW}},
         {"line 1: p2.up: P is taken: the pause"}},
        {"a cheat key is the first player's to refuse only", "p1.fire = I\np2.fire = E\n", true,
         {{at::kI, kI}, {at::kE, kTab}, {at::kSpace, kSpace}},
         {"line 1: p1.fire: I is taken: a cheat (both Shift keys and I)"}},
        {"two lines want one key: the later gives way", "p1.fire = J\np2.fire = J\n", true,
         {{at::kJ, kSpace}, {at::kTab, kTab}},
         {"line 2: p2.fire: J is taken: player 1 fire"}},
        {"broken lines are told and leave the usual keys", "p1.fier = J\np1.fire = Spcae\np1.up = A, B, C\nhello\n",
         false, {{at::kSpace, kSpace}, {at::kJ, kJ}, {at::kUp, kUp}},
         {"line 1: 'p1.fier' is no action", "line 2: p1.fire: no key is called 'Spcae'",
          "line 3: p1.up: an action takes at most two keys", "line 4: 'hello' is no line"}},
        {"the second player's keys count in a hot seat only", "p2.left = J\n", false,
         {{at::kA, kA}, {at::kJ, kJ}}, {}},
        {"... and there they take the code from the old key", "p2.left = J\n", true,
         {{at::kA, 0}, {at::kJ, kA}}, {}},
        {"the comma key and an action left without keys", "p1.fire = Comma\np1.up =\n", false,
         {{at::kComma, kSpace}, {at::kUp, 0}, {at::kKeypad8, 0}}, {}},
    };
    for (const MappingCase& c : cases) {
        MemReset();
        KeyboardStartCapture();
        std::vector<std::string> warnings;
        // The hot seat flag decides whether the second player's lines count. With "p2.left = J"
        // and false, A and J send their own codes; with true, J sends kA and A sends nothing.
        UseKeyChoice(DecodeKeyChoice(c.file, warnings), c.hotSeat);
        std::vector<int> expected;
        for (const Press& p : c.presses) {
            expected.push_back(p.code);
        }
        EXPECT_EQ(CodesReceived(c.presses), expected) << c.what;
        // Has to be an ASSERT: the loop below indexes c.warnings by the size of the other list.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << c.what << ": " << testing::PrintToString(warnings);
        for (size_t k = 0; k < warnings.size(); ++k) {
            EXPECT_NE(warnings[k].find(c.warnings[k]), std::string::npos) << c.what << ": " << warnings[k];
            EXPECT_EQ(warnings[k].find('\n'), std::string::npos);
        }
    }
    MemReset();
}

TEST(KeyChoice, PadButtonsFollowTheirSeatsChoice) {
    using namespace scan;
    // Without the capture the pads' key events would not be queued, and pressed would return empty
    // lists.
    MemReset();
    KeyboardStartCapture();
    std::vector<std::string> warnings;
    UseKeyChoice(DecodeKeyChoice("p1.pad.fire = rightshoulder\np1.pad.up = x, dpup\np2.pad.up = leftshoulder\n"
                                 "p2.pad.fire = start\np2.pad.down = y\n",
                                 warnings),
                 true);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("line 4: p2.pad.fire: start is taken: the pause"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("line 5: p2.pad.down: y is taken: player 2 fire"), std::string::npos) << warnings[1];
    // A pad reports its whole state, so one press is a state with the button down followed by an
    // empty one. The result lists the down events only; an empty list means that the button sends
    // nothing.
    const auto pressed = [](int pad, int button) {
        PadState state;
        state.Press(button);
        MemSetPad(pad, state);
        MemSetPad(pad, PadState{});
        std::vector<int> codes;
        KeyEvent event;
        while (KeyboardPollEvent(event)) {
            if (event.down) {
                codes.push_back(event.code);
            }
        }
        return codes;
    };
    // Seats go by the order of plugging in: pad 1 steers the first player, pad 2 the second.
    MemPlugPad(1);
    MemPlugPad(2);
    EXPECT_EQ(pressed(1, kPadRightShoulder), std::vector<int>{kSpace});
    EXPECT_EQ(pressed(1, kPadA), std::vector<int>{}) << "the first pad fires with its own button only";
    EXPECT_EQ(pressed(2, kPadA), std::vector<int>{kTab}) << "the second pad keeps its usual fire";
    EXPECT_EQ(pressed(1, kPadX), std::vector<int>{kUp}) << "x is free once fire has its own button";
    EXPECT_EQ(pressed(2, kPadLeftShoulder), std::vector<int>{kW});
    EXPECT_EQ(pressed(2, kPadY), std::vector<int>{kTab}) << "the second pad fires with any face button still";
    EXPECT_EQ(pressed(1, kPadStart), std::vector<int>{kP});
    MemReset();
}

TEST(KeyChoiceFile, WhatIsWrittenReadsBackTheSame) {
    std::vector<std::string> warnings;
    EXPECT_EQ(DecodeKeyChoice(EncodeKeyChoice(DefaultKeyChoice()), warnings), DefaultKeyChoice());
    KeyChoice chosen = DefaultKeyChoice();
    // A 0 marks an unused slot: {kJ, 0} is one key and {0, 0} an action without keys, written as
    // "p2.down =". Players count from 0 here and from 1 in the text, so Of(0, ...) becomes p1.
    chosen.Of(0, KeyAction::kFire).keys = {at::kComma, at::kKeypad8};
    chosen.Of(0, KeyAction::kUp).keys = {at::kJ, 0};
    chosen.Of(1, KeyAction::kDown).keys = {0, 0};
    chosen.Of(1, KeyAction::kFire).buttons = {kPadLeftShoulder, kPadB};
    const std::string text = EncodeKeyChoice(chosen);
    EXPECT_EQ(DecodeKeyChoice(text, warnings), chosen) << text;
    EXPECT_TRUE(warnings.empty()) << testing::PrintToString(warnings);
    EXPECT_NE(text.find("p1.fire = Comma, Keypad 8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p2.down =\n"), std::string::npos) << text;
    EXPECT_NE(text.find("p2.pad.fire = leftshoulder, b\n"), std::string::npos) << text;
}

TEST(KeyChoiceFile, TheGameReadsItFromTheCurrentFolderAndWarnsOnceALine) {
    test::ScopedTempDir dir;
    MemReset();
    KeyboardStartCapture();
    test::WriteFile(kKeyChoiceFile, "# mine\np1.fire = K\np1.up = Nowhere\n");
    // The capture has to be running before the keys are loaded. The whole output is compared, so a
    // second warning would fail the test too.
    testing::internal::CaptureStderr();
    KeyboardUseChosenKeys(false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kx: warning: kx-keys.cfg line 3: p1.up: no key is called 'Nowhere' (names as SDL gives them: A, "
                    "Space, Left Ctrl, Up, Keypad 8, ...); player 1 up keeps its usual keys\n");
    // CodesReceived reads the places only, so the zeros here are fillers and not expected codes.
    EXPECT_EQ(CodesReceived({{at::kK, 0}, {at::kUp, 0}}), (std::vector<int>{scan::kSpace, scan::kUp}));
    MemReset();
}

}  // namespace
}  // namespace kx
