/*
 * Follows a pad's state on its way to the game: PadKeyCodes turns buttons and stick into the key
 * codes of a seat, the pad layer sends the differences as key events, and a match moves its
 * fighters by them. Pads get seats in the order they are plugged in, seat 0 for the first player
 * and 1 for the second; a pad without a seat has -1. Seats, held keys and the event queue are
 * shared by the process, so the Pads fixture resets them and starts a capture before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/game_loop.h"
#include "input/keyboard_driver.h"
#include "input/scan_codes.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_backend.h"
#include "platform/pads.h"
#include "support/fixture.h"

namespace kx {
namespace {

// A set, so the order of the codes and repeats, as when stick and d-pad agree, make no difference.
std::set<int> Codes(const PadState& state, int seat) {
    const std::vector<uint8_t> codes = PadKeyCodes(state, seat);
    return std::set<int>(codes.begin(), codes.end());
}

// ---- Buttons and stick to keys ----------------------------------------------

struct MappingCase {
    std::string what;
    PadState state;
    std::set<int> seatOne;
    std::set<int> seatTwo;
};

// Positive x is right and positive y is down. The values must fit 16 bits, -32768 to 32767.
PadState Stick(int x, int y) {
    PadState state;
    state.stickX = static_cast<int16_t>(x);
    state.stickY = static_cast<int16_t>(y);
    return state;
}

TEST(PadMapping, ButtonsAndStickGiveTheKeysOfTheSeat) {
    PadState dpadRight, dpadUpLeft, fire, start, back, backStart, everything;
    dpadRight.Press(kPadRight);
    dpadUpLeft.Press(kPadUp);
    dpadUpLeft.Press(kPadLeft);
    fire.Press(kPadX);
    start.Press(kPadStart);
    back.Press(kPadBack);
    backStart.Press(kPadBack);
    backStart.Press(kPadStart);
    // Starts as a copy of the d-pad state, so right is already pressed.
    everything = dpadRight;
    everything.Press(kPadDown);
    everything.Press(kPadA);
    using namespace scan;
    // The dead zone includes its edge: a deflection of exactly kStickDeadZone gives nothing, one
    // more gives a key. The axes are judged apart, so (23000, -23000) gives right and up, while
    // (3000, -30000) gives up alone.
    const std::vector<MappingCase> cases = {
        {"nothing", PadState{}, {}, {}},
        {"d-pad right", dpadRight, {kRight}, {kD}},
        {"d-pad up and left", dpadUpLeft, {kUp, kLeft}, {kW, kA}},
        {"a face button", fire, {kSpace}, {kTab}},
        {"Start pauses", start, {kP}, {kP}},
        {"Back alone does nothing", back, {}, {}},
        {"Back and Start end the match, without pausing", backStart, {kEsc}, {kEsc}},
        {"right, down and fire", everything, {kRight, kDown, kSpace}, {kD, kS, kTab}},
        {"stick inside the dead zone", Stick(kStickDeadZone, -kStickDeadZone), {}, {}},
        {"stick just past it", Stick(kStickDeadZone + 1, 0), {kRight}, {kD}},
        {"stick full left", Stick(-32768, 0), {kLeft}, {kA}},
        {"stick full down", Stick(0, 32767), {kDown}, {kS}},
        {"stick up, leaning a little right", Stick(3000, -30000), {kUp}, {kW}},
        {"stick on the diagonal", Stick(23000, -23000), {kRight, kUp}, {kD, kW}},
    };
    for (const MappingCase& c : cases) {
        EXPECT_EQ(Codes(c.state, 0), c.seatOne) << c.what;
        EXPECT_EQ(Codes(c.state, 1), c.seatTwo) << c.what;
        // Without a seat even a pressed button gives no key, not even the pause.
        EXPECT_EQ(Codes(c.state, -1), std::set<int>{}) << c.what;
    }
}

// ---- Pads pressing keys -----------------------------------------------------

class Pads : public ::testing::Test {
protected:
    void SetUp() override {
        MemReset();
        KeyboardStartCapture();
    }
    // Applies the key events delivered since the last call.
    void Take() {
        KeyEvent event;
        while (KeyboardPollEvent(event)) {
            // Written as code and sign: 77 going down is "77+", let go it is "77-".
            events.push_back(std::to_string(event.code) + (event.down ? "+" : "-"));
            if (event.down) {
                held.insert(event.code);
            } else {
                held.erase(event.code);
            }
        }
    }
    std::set<int> held;
    // Grows over the whole test, as Take only appends; a later comparison has to list the earlier
    // events too.
    std::vector<std::string> events;
};

TEST_F(Pads, PadsTakeTheSeatsInTurnAndKeepThem) {
    // The numbers identify pads and say nothing about seats: 7 gets seat 0 because it comes first.
    MemPlugPad(7);
    MemPlugPad(3);
    MemPlugPad(9);
    EXPECT_EQ(PadSeat(7), 0);
    EXPECT_EQ(PadSeat(3), 1);
    EXPECT_EQ(PadSeat(9), -1);

    // The first pad goes: the second keeps steering the second player, and
    // the waiting pad takes the free seat when it is next used.
    MemUnplugPad(7);
    EXPECT_EQ(PadSeat(3), 1);
    PadState right;
    right.Press(kPadRight);
    // Seats are not handed on at the moment of unplugging; pad 9 takes seat 0 with this change,
    // and the same change already presses the first player's key.
    MemSetPad(9, right);
    EXPECT_EQ(PadSeat(9), 0);
    Take();
    EXPECT_EQ(held, (std::set<int>{scan::kRight}));
}

TEST_F(Pads, OnlyChangesArePressedOrReleased) {
    MemPlugPad(1);
    PadState state;
    state.Press(kPadRight);
    MemSetPad(1, state);
    state.stickX = 32767;  // the stick agrees with the d-pad
    MemSetPad(1, state);
    state.buttons = 0;  // the stick still holds right
    MemSetPad(1, state);
    Take();
    // Three states reach the pad layer, but right is held in all of them by d-pad, stick or both,
    // so it goes down once.
    EXPECT_EQ(events, std::vector<std::string>{"77+"});
    state.stickX = 0;
    MemSetPad(1, state);
    Take();
    EXPECT_EQ(events, (std::vector<std::string>{"77+", "77-"}));
}

TEST_F(Pads, AKeyTwoPadsHoldIsLetGoWithTheLast) {
    MemPlugPad(1);
    MemPlugPad(2);
    PadState start;
    start.Press(kPadStart);
    MemSetPad(1, start);
    MemSetPad(2, start);
    // Pad 1 lets go of Start while pad 2 still holds it, so P has to stay down until the second
    // release.
    MemSetPad(1, PadState{});
    Take();
    EXPECT_EQ(held, (std::set<int>{scan::kP}));
    MemSetPad(2, PadState{});
    Take();
    EXPECT_EQ(held, (std::set<int>{}));
}

TEST_F(Pads, UnpluggingLetsGoOfEverythingThePadHeld) {
    MemPlugPad(1);
    MemPlugPad(2);
    PadState one;
    one.Press(kPadLeft);
    one.Press(kPadB);
    one.Press(kPadStart);
    PadState two;
    two.stickY = -32768;
    MemSetPad(1, one);
    MemSetPad(2, two);
    Take();
    // Pad 1 gives Left, Space from its B button and P; pad 2, in the second seat, gives W with its
    // stick up. Unplugging pad 1 may take away only the first three.
    EXPECT_EQ(held, (std::set<int>{scan::kLeft, scan::kSpace, scan::kP, scan::kW}));
    MemUnplugPad(1);
    Take();
    EXPECT_EQ(held, (std::set<int>{scan::kW}));
    EXPECT_EQ(PadSeat(1), -1);
    MemUnplugPad(1);  // twice, or a pad never seen: nothing happens
    MemUnplugPad(42);
    Take();
    EXPECT_EQ(held, (std::set<int>{scan::kW}));
}

TEST_F(Pads, KeysLetGoBehindThePadsBackArePressedAgainAtTheNextChange) {
    MemPlugPad(1);
    PadState state;
    state.Press(kPadDown);
    MemSetPad(1, state);
    // The two calls belong together. Pads send only what differs from the keys they believe are
    // held, so without PadsForgetHeldKeys the next change would press Space alone and Down would
    // stay up although the d-pad still holds it.
    KeyboardReleaseAll();  // the window lost the focus
    PadsForgetHeldKeys();
    state.Press(kPadY);
    MemSetPad(1, state);
    Take();
    EXPECT_EQ(held, (std::set<int>{scan::kDown, scan::kSpace}));
}

// ---- Pads in a match --------------------------------------------------------

TEST(PadsInAMatch, TwoPadsSteerTheTwoPeopleOfAHotSeatMatch) {
    auto game = test::NewGame(2);
    game->playerOne = 1;
    game->playerTwo = 2;
    game->tookGame = 1;
    test::PlaceAt(*game, 1, 100, 100);
    test::PlaceAt(*game, 2, 200, 100);
    game->players[1].speed = 2;
    game->players[2].speed = 3;
    KeyDown(*game, -1);
    MemPlugPad(10);
    MemPlugPad(11);
    PadState right;
    right.stickX = 32767;
    PadState downFiring;
    downFiring.Press(kPadDown);
    downFiring.Press(kPadA);
    MemSetPad(10, right);
    MemSetPad(11, downFiring);
    // Three frames at speed 2 take the first fighter from x 100 to 106, and three at speed 3 take
    // the second from y 100 to 109.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(RunFrame(*game));
    }
    EXPECT_EQ(game->players[1].x, 106);
    EXPECT_EQ(game->players[1].y, 100);
    EXPECT_EQ(game->players[2].x, 200);
    EXPECT_EQ(game->players[2].y, 109);
    EXPECT_EQ(game->players[2].pose, kPoseDown);
    EXPECT_GT(game->projectileCount[2], 0);

    // Unplugged, the first pad's fighter stops where it is.
    MemUnplugPad(10);
    // One more frame with the key still held would take x to 108; 106 shows that unplugging
    // released it.
    ASSERT_TRUE(RunFrame(*game));
    EXPECT_EQ(game->players[1].x, 106);
}

}  // namespace
}  // namespace kx
