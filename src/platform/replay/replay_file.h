#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The replay file: a fixed header, the data the match was played on, then
// blocks of records written as the match goes. docs/replay-format.md
// describes every byte.

namespace kx {

// Version 2 added the link's trail and forgotten taps. Version 3 tells the
// link bytes a look that does not wait took from those a waiting read took,
// and its game no longer steps a line-moved fighter in a frame without its
// line: a replay of an older version would play on and go wrong, so it is
// refused as another version.
constexpr uint16_t kReplayFormatVersion = 3;
constexpr uint16_t kReplayOldestVersion = 3;
constexpr size_t kReplayHeaderBytes = 96;
constexpr size_t kReplayMaxScores = 11;
// A block's head: its length, the frames it reaches, its checksum.
constexpr size_t kReplayBlockHeadBytes = 12;
// A block longer than this is no block of ours (a flush holds a second or so).
constexpr uint32_t kReplayMaxBlockBytes = 16u * 1024 * 1024;
// Checkpoints every this many frames, from the first: no replay of ours
// tells of a frame more than this many frames after its last record.
constexpr uint32_t kCheckEveryFrames = 55;
// The game's pace: the PC clock's 1193182 / 65536 ticks a second.
constexpr double kReplayFramesPerSecond = 1193182.0 / 65536.0;
// The longest match time KX.DAT can set (TIME is a 16-bit number).
constexpr int kReplayLongestMatchSeconds = 32767;

// The most frames a match of `seconds` can have played. A frame starts at
// most once a tick (a 1% and 10 frames' room is left above that), but on a
// serial port, which the cable's pace rather than the clock holds, a frame
// can go by as soon as its line has come: the shortest line the other side
// can send (",,,,,") is 6 bytes, so each 6 bytes read from the link allow
// one frame more.
uint32_t MostReplayFrames(int seconds, uint64_t linkBytes);

// How a match ended, as the header tells it.
enum class ReplayEnding : uint8_t {
    kNotEnded = 0,      // still being written, or cut short
    kMatchTime = 1,     // the match timer ran out
    kWindowClosed = 2,  // the window was closed
    kEsc = 3,           // Esc, or a fault of the link line
    kOtherSide = 4,     // the other side of the link went away
};

const char* ReplayEndingName(ReplayEnding ending);

struct ReplayHeader {
    uint16_t version = kReplayFormatVersion;
    std::string gameVersion;
    int64_t recordedAt = 0;  // Unix seconds
    uint64_t seed = 0;
    bool finished = false;
    ReplayEnding ending = ReplayEnding::kNotEnded;
    uint32_t frames = 0;
    std::vector<int16_t> scores;
};

// A data file the match read, known by its size and hash.
struct ReplayDataFile {
    std::string name;
    uint32_t size = 0;
    uint64_t hash = 0;
};

struct ReplayData {
    std::string config;  // KX.DAT, whole
    std::vector<ReplayDataFile> files;
};

// Where in the match something happened: the frame (from 1), the input
// step within the frame (key polls and link bytes, from 1) and the timer
// test since that step.
struct ReplayPoint {
    uint32_t frame = 0;
    uint32_t step = 0;
    uint32_t test = 0;
};

bool operator<(const ReplayPoint& a, const ReplayPoint& b);

enum class ReplayRecordKind : uint8_t {
    kKey = 1,
    kLink = 2,
    kCheck = 3,
    kEnd = 4,
    kTrail = 5,           // the link's trail from this frame on
    kTapsForgotten = 6,   // after the link byte numbered `value`
    kLinkTakenIn = 7,     // link bytes a look that does not wait took
};

// kLink and kLinkTakenIn: a waiting read may take either kind in a playback,
// a look that does not wait only the bytes such a look took in the match.
bool IsLinkRecord(ReplayRecordKind kind);

constexpr uint8_t kLinkByteGone = 0x80;  // the other side went away

struct ReplayRecord {
    ReplayRecordKind kind = ReplayRecordKind::kKey;
    ReplayPoint at;
    uint8_t code = 0;    // key
    bool down = false;   // key
    std::string bytes;   // link: one byte per step from at.step on
    uint64_t hash = 0;   // check
    ReplayEnding ending = ReplayEnding::kNotEnded;  // end
    uint32_t value = 0;  // trail: frames; taps forgotten: link bytes read, counted from 1
};

struct Replay {
    ReplayHeader header;
    ReplayData data;
    std::vector<ReplayRecord> records;
    uint32_t framesReached = 0;  // the last frame the blocks tell of
    uint32_t lastRecordFrame = 0;
    uint64_t linkBytes = 0;  // read from the other side, all told
};

uint64_t HashBytes(const void* data, size_t length);

// The 96 header bytes, checksum included.
std::string EncodeReplayHeader(const ReplayHeader& header);
// The data section that follows the header.
std::string EncodeReplayData(const ReplayData& data);

// Appends one record to a block's payload; previousFrame carries the frame
// numbers from record to record (they are stored as differences).
void AppendReplayRecord(std::string& payload, const ReplayRecord& record, uint32_t& previousFrame);
// A whole block: its length, the frame the match had reached, a checksum.
std::string EncodeReplayBlock(const std::string& payload, uint32_t framesReached);

// Reads a whole replay file. Throws FatalError with one line naming `name`
// for anything that is not a whole replay of a version this game reads. A
// replay that was never finished (the game stopped mid-match) is read up
// to its last whole block. A replay that tells of more frames than the
// longest match could play is refused as soon as it does, before the rest
// is read, whatever it claims; the playback holds it to its own match time
// once the game has read TIME.
Replay ParseReplay(const std::string& bytes, const std::string& name);

// Where a reader stands in a replay's blocks: the next block's first byte,
// and the frame of the last record read (records store frames as steps
// from it).
struct ReplayReading {
    size_t pos = 0;
    uint32_t previousFrame = 0;
};

// Reads the block at reading.pos into replay (its records, the frames it
// reaches, the link bytes) with every check ParseReplay makes of a block,
// and moves reading past it. False, changing nothing, when bytes holds no
// whole block there: a game stopped mid-write, a stream still coming, or a
// head longer than any block. A stream reads each block once this way
// however long the match grows.
bool ReadReplayBlock(const std::string& bytes, ReplayReading& reading, Replay& replay, const std::string& name);
// The checks of a replay's frame counts against its records, made after
// its last block (and after each block of a stream, which may end at any).
void CheckReplayFrames(const Replay& replay, const std::string& name);
// The header alone, refused as ParseReplay refuses it.
ReplayHeader ParseReplayHeader(const std::string& bytes, const std::string& name);

}  // namespace kx
