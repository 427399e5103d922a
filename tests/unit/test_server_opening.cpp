/*
 * Runs two tables of opening lines through ParseOpening. A line that should be accepted is
 * compared field by field, then written back with OpeningLine and parsed again, so reader and
 * writer are held to one form. A line that should be refused has to give its exact error and leave
 * the caller's Opening untouched. The cases share nothing, so a row can be added or moved freely.
 */
#include <gtest/gtest.h>

#include "server/opening.h"

namespace kx::meet {
namespace {

TEST(Opening, LinesAreReadToTheirKindRoomTicketAndLane) {
    std::string ticket(32, 'c');
    struct Case {
        std::string line;
        OpeningKind kind;
        uint32_t room;
        int lane;
    };
    // The rows sit on the edges of what is accepted: 999999999 is the largest room number, with
    // 1000000000 refused in the next test, and lane 3 is the highest lane, with 4 refused there.
    // One trailing carriage return is allowed, while a newline is not.
    const Case cases[] = {
        {"KX-MEET 1 HOST", OpeningKind::HostRoom, 0, 0},
        {"KX-MEET 1 HOST\r", OpeningKind::HostRoom, 0, 0},
        {"KX-MEET 1 JOIN 7", OpeningKind::JoinRoom, 7, 0},
        {"KX-MEET 1 JOIN 999999999", OpeningKind::JoinRoom, 999999999, 0},
        {"KX-MEET 1 HOST 42 " + ticket + " 1", OpeningKind::HostLane, 42, 1},
        {"KX-MEET 1 JOIN 42 " + ticket + " 3", OpeningKind::JoinLane, 42, 3},
        {"KX-MEET 1 HOST 42 " + ticket + " 0", OpeningKind::HostLane, 42, 0},
        {"KX-MEET 1 HOST 42 " + ticket + " WATCH", OpeningKind::WatchSource, 42, kWatchLane},
        {"KX-MEET 1 WATCH 42", OpeningKind::WatchRoom, 42, kWatchLane},
        {"KX-MEET 1 WATCH 42 PROVE", OpeningKind::WatchProve, 42, kProofLane},
        {"KX-MEET 1 HOST 42 " + ticket + " PROVE " + std::string(32, 'd'), OpeningKind::HostProve, 42, kProofLane},
    };
    for (const Case& c : cases) {
        Opening read;
        // Stops the test at once, because the fields of a refused line would tell nothing.
        ASSERT_EQ(ParseOpening(c.line, read), MeetError::None) << c.line;
        EXPECT_EQ(read.kind, c.kind) << c.line;
        EXPECT_EQ(read.room, c.room) << c.line;
        EXPECT_EQ(read.lane, c.lane) << c.line;
        // What a client writes is what the server reads.
        Opening again;
        ASSERT_EQ(ParseOpening(OpeningLine(read), again), MeetError::None);
        // Compares two written lines and not the input, since an input may end in a carriage
        // return.
        EXPECT_EQ(OpeningLine(again), OpeningLine(read));
    }
}

TEST(Opening, AnythingElseIsRefusedWithItsWord) {
    std::string ticket(32, 'c');
    struct Case {
        std::string line;
        MeetError error;
    };
    // Two rows are refused with a word more exact than Bad: a well-formed version 2, and lane 4
    // behind a good ticket. The row with a zero byte gives its length, 14 characters and the zero,
    // because a string built from the literal alone would stop before it.
    const Case cases[] = {
        {"", MeetError::Bad},
        {"GET / HTTP/1.1", MeetError::Bad},
        {"KX-MEET 2 HOST", MeetError::Version},
        {"KX-MEET 01 HOST", MeetError::Bad},
        {"KX-MEET 1 host", MeetError::Bad},
        {"KX-MEET 1 HOST ", MeetError::Bad},
        {"KX-MEET  1 HOST", MeetError::Bad},
        {"KX-MEET 1 JOIN", MeetError::Bad},
        {"KX-MEET 1 JOIN 0", MeetError::Bad},
        {"KX-MEET 1 JOIN -7", MeetError::Bad},
        {"KX-MEET 1 JOIN 07", MeetError::Bad},
        {"KX-MEET 1 JOIN 1000000000", MeetError::Bad},
        {"KX-MEET 1 JOIN 7x", MeetError::Bad},
        {"KX-MEET 1 HOST 7", MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + ticket, MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + ticket + " 4", MeetError::Lane},
        {"KX-MEET 1 JOIN 7 " + ticket + " 1 more", MeetError::Bad},
        {"KX-MEET 1 JOIN 7 CCCC 1", MeetError::Bad},
        {"KX-MEET 1 WATCH", MeetError::Bad},
        {"KX-MEET 1 WATCH 0", MeetError::Bad},
        {"KX-MEET 1 WATCH 7 " + ticket, MeetError::Bad},
        {"KX-MEET 1 WATCH 7 " + ticket + " 1", MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + ticket + " WATCH", MeetError::Bad},
        {"KX-MEET 1 HOST 7 " + ticket + " watch", MeetError::Bad},
        {"KX-MEET 1 HOST 7 WATCH", MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + std::string(65, 'c') + " 1", MeetError::Bad},
        {"KX-MEET 1 WATCH 7 prove", MeetError::Bad},
        {"KX-MEET 1 WATCH 7 PROVE " + ticket, MeetError::Bad},
        {"KX-MEET 1 JOIN 7 PROVE", MeetError::Bad},
        {"KX-MEET 1 HOST 7 " + ticket + " PROVE", MeetError::Bad},
        {"KX-MEET 1 HOST 7 " + ticket + " PROVE XYZ", MeetError::Bad},
        {"KX-MEET 1 HOST 7 " + ticket + " WATCH " + ticket, MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + ticket + " PROVE " + ticket, MeetError::Bad},
        {"KX-MEET 1 HOST 0 " + ticket + " PROVE " + ticket, MeetError::Bad},
        {"KX-MEET 1 HOST\n", MeetError::Bad},
        {std::string("KX-MEET 1 HOST\0", 15), MeetError::Bad},
        {"KX-MEET 1 JOIN 7 " + std::string(kOpeningMaxBytes, 'c') + " 1", MeetError::Bad},
    };
    for (const Case& c : cases) {
        Opening read;
        // A marker that no row contains: a parser that stored the room before finding the fault
        // later in the line would leave 7 here.
        read.room = 99;
        EXPECT_EQ(ParseOpening(c.line, read), c.error) << "\"" << c.line << "\"";
        EXPECT_EQ(read.room, 99u) << "a refused line leaves nothing behind: " << c.line;
    }
}

}  // namespace
}  // namespace kx::meet
