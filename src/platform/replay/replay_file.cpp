/*
 * Turns replays into bytes and back: a header of fixed size, a list of data files, then blocks of
 * records, with a checksum for each part. The Put functions append little-endian numbers and
 * Reader takes them back in the same order, so an encoder and its parser must change together.
 * Records store their frame as a step from the record before, which is why the running frame is
 * carried through a block and on into the next. Short signals data that ends early or makes no
 * sense, and the parsers turn it into a FatalError that names the file.
 */
#include "platform/replay/replay_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "state/errors.h"

namespace kx {

namespace {

// Eight characters with no closing zero, so sizeof gives exactly the bytes written and compared.
constexpr char kMagic[8] = {'K', 'X', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr size_t kGameVersionBytes = 16;

void PutU8(std::string& out, uint8_t v) { out += static_cast<char>(v); }

// The low byte goes first, so 0x1234 becomes 34 12. The wider functions are built on this one and
// keep that order.
void PutU16(std::string& out, uint16_t v) {
    PutU8(out, static_cast<uint8_t>(v));
    PutU8(out, static_cast<uint8_t>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

void PutU64(std::string& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}

// Seven bits go in each byte, lowest first, and a set top bit says that more follow. 300 becomes
// AC 02: its low seven bits 0x2C with the top bit set, then 300 >> 7 = 2.
void PutVarint(std::string& out, uint32_t v) {
    while (v >= 0x80) {
        PutU8(out, static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    PutU8(out, static_cast<uint8_t>(v));
}

// Keeps the low 32 bits of the hash. The span is not checked here, so the caller must know that it
// lies inside bytes.
uint32_t Checksum32(const std::string& bytes, size_t from, size_t length) {
    return static_cast<uint32_t>(HashBytes(bytes.data() + from, length));
}

// Reads little-endian numbers from a span of the file; running off its end
// throws Short, which the caller turns into its own line.
struct Short {};

// Holds a reference, so the string must outlive the reader. Reads are checked against end alone,
// so end must not lie beyond the string's size.
struct Reader {
    const std::string& bytes;
    size_t pos;
    size_t end;

    uint8_t U8() {
        if (pos >= end) {
            throw Short{};
        }
        return static_cast<uint8_t>(bytes[pos++]);
    }
    uint16_t U16() {
        // The low half is read in a statement of its own, because C++ does not fix which side of |
        // is evaluated first.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | (static_cast<uint64_t>(U32()) << 32);
    }
    // Takes at most five bytes, at shifts 0, 7, 14, 21 and 28; a fifth byte that still says more
    // follow throws Short. AC 02 gives 0x2C | (2 << 7) = 300.
    uint32_t Varint() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = U8();
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        throw Short{};
    }
    std::string Bytes(size_t n) {
        // Compares with what is left instead of adding n to pos, so a huge n cannot wrap round.
        // The check comes before the copy, so a false length allocates nothing.
        if (end - pos < n) {
            throw Short{};
        }
        std::string out = bytes.substr(pos, n);
        pos += n;
        return out;
    }
};

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
    throw FatalError(name + ": " + why);
}

// Reads the fields in the order EncodeReplayHeader writes them. The format version is tested
// before the checksum, so a replay of another format is reported as such and not as damaged.
ReplayHeader ParseHeader(const std::string& bytes, const std::string& name) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        Refuse(name, "not a kx replay");
    }
    if (bytes.size() < kReplayHeaderBytes) {
        Refuse(name, "truncated replay (it ends inside its header)");
    }
    Reader in{bytes, sizeof kMagic, kReplayHeaderBytes};
    ReplayHeader header;
    header.version = in.U16();
    const uint16_t headerBytes = in.U16();
    const std::string version = in.Bytes(kGameVersionBytes);
    // When all 16 bytes are used there is no zero to find, and substr then keeps the whole field.
    header.gameVersion = version.substr(0, version.find('\0'));
    if (header.version < kReplayOldestVersion || header.version > kReplayFormatVersion) {
        std::string printable;
        for (const char c : header.gameVersion) {
            // The checksum has not been tested yet, so the text may hold anything; bytes outside
            // printable ASCII become '?' in the message.
            printable += c >= ' ' && c <= '~' ? c : '?';
        }
        Refuse(name, "replay of another version (format " + std::to_string(header.version) + ", made by kx " +
                         printable + "); this kx plays format " + std::to_string(kReplayFormatVersion));
    }
    // The last four bytes hold the checksum of all the header bytes before them.
    if (headerBytes != kReplayHeaderBytes ||
        Checksum32(bytes, 0, kReplayHeaderBytes - 4) !=
            Reader{bytes, kReplayHeaderBytes - 4, kReplayHeaderBytes}.U32()) {
        Refuse(name, "damaged replay (its header does not add up)");
    }
    header.recordedAt = static_cast<int64_t>(in.U64());
    header.seed = in.U64();
    header.finished = in.U8() != 0;
    const uint8_t ending = in.U8();
    const uint8_t scoreCount = in.U8();
    // The encoder writes a 0 here; it is read only to keep the position right.
    in.U8();
    header.frames = in.U32();
    // The ending is tested before it is cast, so the header cannot hold a value outside the enum.
    if (ending > static_cast<uint8_t>(ReplayEnding::kOtherSide) || scoreCount > kReplayMaxScores) {
        Refuse(name, "damaged replay (its header does not add up)");
    }
    header.ending = static_cast<ReplayEnding>(ending);
    for (size_t i = 0; i < kReplayMaxScores; ++i) {
        // Every slot is read, but only the first scoreCount are kept. The cast brings back the
        // sign: -5 is stored as 0xFFFB.
        const auto score = static_cast<int16_t>(in.U16());
        if (i < scoreCount) {
            header.scores.push_back(score);
        }
    }
    return header;
}

// Mirrors AppendReplayRecord field by field. The stored frame is a step: with previousFrame at
// 100, a step of 5 puts the record at frame 105 and leaves previousFrame there for the next one.
ReplayRecord ParseRecord(Reader& in, uint32_t& previousFrame) {
    ReplayRecord r;
    const uint8_t kind = in.U8();
    // A new kind needs this range widened, and a case both here and in AppendReplayRecord. An
    // unknown kind cannot be skipped, since a record does not carry its length.
    if (kind < 1 || kind > 7) {
        throw Short{};
    }
    r.kind = static_cast<ReplayRecordKind>(kind);
    previousFrame += in.Varint();
    r.at.frame = previousFrame;
    switch (r.kind) {
        case ReplayRecordKind::kKey: {
            r.at.step = in.Varint();
            const uint8_t b = in.U8();
            // The low seven bits are the key code and the top bit says it went down: 0x9E is code
            // 0x1E pressed, 0x1E the same key released.
            r.code = static_cast<uint8_t>(b & 0x7F);
            r.down = (b & 0x80) != 0;
            break;
        }
        case ReplayRecordKind::kLink:
        case ReplayRecordKind::kLinkTakenIn: {
            r.at.step = in.Varint();
            const uint32_t count = in.Varint();
            r.bytes = in.Bytes(count);
            break;
        }
        case ReplayRecordKind::kCheck:
            r.hash = in.U64();
            break;
        case ReplayRecordKind::kEnd: {
            r.at.step = in.Varint();
            r.at.test = in.Varint();
            const uint8_t ending = in.U8();
            if (ending > static_cast<uint8_t>(ReplayEnding::kOtherSide)) {
                throw Short{};
            }
            r.ending = static_cast<ReplayEnding>(ending);
            break;
        }
        case ReplayRecordKind::kTrail:
        case ReplayRecordKind::kTapsForgotten:
            r.value = in.Varint();
            break;
    }
    return r;
}

// No match is longer than the longest TIME allows: a file that claims
// more is refused where it does, so that no claim, however large, makes
// the reader hold more than that.
void RefuseLongerThanAnyMatch(uint32_t frames, uint64_t linkBytes, const std::string& name) {
    // The limit grows with the link bytes read so far, so callers must count a record's bytes
    // before asking.
    const uint32_t most = MostReplayFrames(kReplayLongestMatchSeconds, linkBytes);
    if (frames > most) {
        Refuse(name, "damaged replay (it tells of " + std::to_string(frames) + " frames; no match plays more than " +
                         std::to_string(most) + ")");
    }
}

}  // namespace

ReplayHeader ParseReplayHeader(const std::string& bytes, const std::string& name) {
    return ParseHeader(bytes, name);
}

const char* ReplayEndingName(ReplayEnding ending) {
    switch (ending) {
        case ReplayEnding::kNotEnded:
            return "not ended";
        case ReplayEnding::kMatchTime:
            return "match time ran out";
        case ReplayEnding::kWindowClosed:
            return "window closed";
        case ReplayEnding::kEsc:
            return "Esc";
        case ReplayEnding::kOtherSide:
            return "the other side ended it";
    }
    // Reached only by a value outside the enum, which the parsers refuse.
    return "?";
}

uint32_t MostReplayFrames(int seconds, uint64_t linkBytes) {
    // A frame a tick, and the frames that start before the timer does and
    // after it ran out; the rest is room for a clock that rounds otherwise.
    const double byClock = std::ceil(static_cast<double>(std::max(seconds, 0)) * kReplayFramesPerSecond * 1.01);
    // Each six link bytes allow one more frame: 0 seconds and 60 link bytes give 0 + 10 + 10 = 20.
    // The sum is made in 64 bits and capped before it is narrowed.
    const uint64_t most = static_cast<uint64_t>(byClock) + 10 + linkBytes / 6;
    return static_cast<uint32_t>(std::min<uint64_t>(most, UINT32_MAX));
}

bool IsLinkRecord(ReplayRecordKind kind) {
    return kind == ReplayRecordKind::kLink || kind == ReplayRecordKind::kLinkTakenIn;
}

// The frame decides first, then the step, then the test: frame 5, step 9 comes before frame 6,
// step 0.
bool operator<(const ReplayPoint& a, const ReplayPoint& b) {
    return std::tie(a.frame, a.step, a.test) < std::tie(b.frame, b.step, b.test);
}

// The result is stored in replays, its low half as their checksums, so any change here makes
// existing files fail to add up. A length of 0 reads nothing and returns the starting value.
uint64_t HashBytes(const void* data, size_t length) {
    // FNV-1a: no table, no state, and good enough to notice a changed file.
    uint64_t h = 0xCBF29CE484222325ULL;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        h = (h ^ p[i]) * 0x100000001B3ULL;
    }
    return h;
}

std::string EncodeReplayHeader(const ReplayHeader& header) {
    std::string out(kMagic, sizeof kMagic);
    PutU16(out, header.version);
    PutU16(out, static_cast<uint16_t>(kReplayHeaderBytes));
    // Cut or filled with zeros to 16 bytes, so that the fields after it stay at fixed places.
    std::string version = header.gameVersion.substr(0, kGameVersionBytes);
    version.resize(kGameVersionBytes, '\0');
    out += version;
    PutU64(out, static_cast<uint64_t>(header.recordedAt));
    PutU64(out, header.seed);
    PutU8(out, header.finished ? 1 : 0);
    PutU8(out, static_cast<uint8_t>(header.ending));
    const size_t count = std::min(header.scores.size(), kReplayMaxScores);
    PutU8(out, static_cast<uint8_t>(count));
    PutU8(out, 0);
    PutU32(out, header.frames);
    // Unused slots are written as 0, which keeps the header the same size for any number of
    // scores.
    for (size_t i = 0; i < kReplayMaxScores; ++i) {
        PutU16(out, static_cast<uint16_t>(i < count ? header.scores[i] : 0));
    }
    // Fills up to the place of the checksum. A new field has to fit before that point, or this
    // resize would cut it off.
    out.resize(kReplayHeaderBytes - 4, '\0');
    PutU32(out, Checksum32(out, 0, out.size()));
    return out;
}

// The payload's length and checksum go in front of it, so ParseReplay can check the whole list
// before it reads any entry.
std::string EncodeReplayData(const ReplayData& data) {
    std::string payload;
    PutU32(payload, static_cast<uint32_t>(data.config.size()));
    payload += data.config;
    PutU16(payload, static_cast<uint16_t>(data.files.size()));
    for (const ReplayDataFile& file : data.files) {
        // The length is stored in one byte, so a longer name is cut to 255 bytes.
        const std::string name = file.name.substr(0, 255);
        PutU8(payload, static_cast<uint8_t>(name.size()));
        payload += name;
        PutU32(payload, file.size);
        PutU64(payload, file.hash);
    }
    std::string out;
    PutU32(out, static_cast<uint32_t>(payload.size()));
    PutU32(out, Checksum32(payload, 0, payload.size()));
    return out + payload;
}

// The caller keeps previousFrame from record to record and from block to block, as the reader
// does. Frames must not go down: the difference is unsigned, and a lower frame would wrap to a
// huge step. Records at 100 and 105 store a step of 5.
void AppendReplayRecord(std::string& payload, const ReplayRecord& record, uint32_t& previousFrame) {
    PutU8(payload, static_cast<uint8_t>(record.kind));
    PutVarint(payload, record.at.frame - previousFrame);
    previousFrame = record.at.frame;
    switch (record.kind) {
        case ReplayRecordKind::kKey:
            PutVarint(payload, record.at.step);
            PutU8(payload, static_cast<uint8_t>((record.code & 0x7F) | (record.down ? 0x80 : 0)));
            break;
        case ReplayRecordKind::kLink:
        case ReplayRecordKind::kLinkTakenIn:
            PutVarint(payload, record.at.step);
            PutVarint(payload, static_cast<uint32_t>(record.bytes.size()));
            payload += record.bytes;
            break;
        case ReplayRecordKind::kCheck:
            PutU64(payload, record.hash);
            break;
        case ReplayRecordKind::kEnd:
            PutVarint(payload, record.at.step);
            PutVarint(payload, record.at.test);
            PutU8(payload, static_cast<uint8_t>(record.ending));
            break;
        case ReplayRecordKind::kTrail:
        case ReplayRecordKind::kTapsForgotten:
            PutVarint(payload, record.value);
            break;
    }
}

// The checksum covers framesReached and the payload but not the size. ReadReplayBlock joins the
// same bytes again to test it.
std::string EncodeReplayBlock(const std::string& payload, uint32_t framesReached) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(payload.size()));
    PutU32(out, framesReached);
    std::string summed;
    PutU32(summed, framesReached);
    summed += payload;
    PutU32(out, Checksum32(summed, 0, summed.size()));
    return out + payload;
}

// Reads a whole file: header, list of data files, then block after block until the bytes run out,
// with the frame counts compared last. Damage throws a FatalError; only an unfinished replay may
// end in a partial block, which is left out.
Replay ParseReplay(const std::string& bytes, const std::string& name) {
    Replay replay;
    replay.header = ParseHeader(bytes, name);
    size_t pos = kReplayHeaderBytes;
    try {
        Reader head{bytes, pos, bytes.size()};
        const uint32_t length = head.U32();
        const uint32_t sum = head.U32();
        // Tested before the checksum, which would otherwise read past the end of the string.
        if (length > bytes.size() - head.pos) {
            throw Short{};
        }
        if (Checksum32(bytes, head.pos, length) != sum) {
            Refuse(name, "damaged replay (its list of data files does not add up)");
        }
        Reader in{bytes, head.pos, head.pos + length};
        replay.data.config = in.Bytes(in.U32());
        const uint16_t count = in.U16();
        for (uint16_t i = 0; i < count; ++i) {
            ReplayDataFile file;
            file.name = in.Bytes(in.U8());
            file.size = in.U32();
            file.hash = in.U64();
            replay.data.files.push_back(file);
        }
        // Bytes left over after the last entry are refused too, even though the checksum matched.
        if (in.pos != in.end) {
            Refuse(name, "damaged replay (its list of data files does not add up)");
        }
        pos = in.end;
    } catch (const Short&) {
        // Only Short is caught here; the FatalError from Refuse inside the try goes on to the
        // caller with its own message.
        Refuse(name, "truncated replay (it ends inside its list of data files)");
    }
    // A finished header already gives the final count, so it is tested before any block is read.
    // The file's size stands in for the link bytes, which are not counted yet and cannot be more.
    if (replay.header.finished) {
        // Every link byte takes a byte of the file.
        RefuseLongerThanAnyMatch(replay.header.frames, bytes.size(), name);
    }
    // The running frame starts at 0, so the first record's step is its frame number.
    ReplayReading reading{pos, 0};
    while (reading.pos < bytes.size()) {
        if (!ReadReplayBlock(bytes, reading, replay, name)) {
            // A game that stopped mid-write leaves a partial last block; a
            // finished replay never does.
            if (replay.header.finished) {
                // A failed read leaves reading.pos alone, so it still tells where the broken block
                // starts.
                Refuse(name, "truncated replay (it ends at byte " + std::to_string(bytes.size()) +
                                 ", inside the block that starts at byte " + std::to_string(reading.pos) + ")");
            }
            break;
        }
    }
    CheckReplayFrames(replay, name);
    return replay;
}

// Adds one block to replay and moves reading past it. False means that the block is not all there;
// reading and replay are then untouched, so the call can be repeated with more bytes. Damage
// throws. reading.pos must not be beyond the end of bytes, as the size test subtracts it.
bool ReadReplayBlock(const std::string& bytes, ReplayReading& reading, Replay& replay, const std::string& name) {
    const size_t blockAt = reading.pos;
    if (bytes.size() - blockAt < kReplayBlockHeadBytes) {
        return false;
    }
    Reader head{bytes, blockAt, bytes.size()};
    const uint32_t length = head.U32();
    const uint32_t reached = head.U32();
    const uint32_t sum = head.U32();
    if (length > kReplayMaxBlockBytes || length > bytes.size() - head.pos) {
        return false;
    }
    // Joins framesReached, bytes 4 to 7 of the block, to the payload and leaves out the length and
    // the checksum, just as EncodeReplayBlock summed them.
    const std::string summed = bytes.substr(blockAt + 4, 4) + bytes.substr(blockAt + kReplayBlockHeadBytes, length);
    if (Checksum32(summed, 0, summed.size()) != sum) {
        Refuse(name, "damaged replay (the block at byte " + std::to_string(blockAt) + " does not add up)");
    }
    Reader in{bytes, blockAt + kReplayBlockHeadBytes, blockAt + kReplayBlockHeadBytes + length};
    // Works on a copy, so that reading moves on only once the whole block has been accepted. The
    // records go straight into replay, so after a throw it may hold part of the block.
    uint32_t previousFrame = reading.previousFrame;
    try {
        while (in.pos < in.end) {
            const uint32_t before = previousFrame;
            replay.records.push_back(ParseRecord(in, previousFrame));
            // Counted before the limit is tested below, because these bytes raise the number of
            // frames allowed.
            replay.linkBytes += IsLinkRecord(replay.records.back().kind) ? replay.records.back().bytes.size() : 0;
            // A gap of exactly kCheckEveryFrames passes; one frame more is refused.
            if (previousFrame - before > kCheckEveryFrames) {
                Refuse(name, "damaged replay (no record from frame " + std::to_string(before) + " to frame " +
                                 std::to_string(previousFrame) + ")");
            }
            RefuseLongerThanAnyMatch(previousFrame, replay.linkBytes, name);
        }
    } catch (const Short&) {
        // The checksum has matched by now, so a Short here means wrong content and not a file cut
        // off.
        Refuse(name, "damaged replay (a record in the block at byte " + std::to_string(blockAt) + " makes no sense)");
    }
    // The count may stay the same from block to block but not fall: 120 after 150 is refused. It
    // may run ahead of the last record but not lag behind it.
    if (reached < replay.framesReached || (!replay.records.empty() && replay.records.back().at.frame > reached)) {
        Refuse(name, "damaged replay (the block at byte " + std::to_string(blockAt) + " tells of frames out of order)");
    }
    replay.framesReached = reached;
    // Tested again because a block may reach further than its last record, the only frame the loop
    // looked at.
    RefuseLongerThanAnyMatch(reached, replay.linkBytes, name);
    // The list holds earlier blocks' records as well, so a block without records leaves this frame
    // as it was.
    if (!replay.records.empty()) {
        replay.lastRecordFrame = replay.records.back().at.frame;
    }
    reading.pos = in.end;
    reading.previousFrame = previousFrame;
    return true;
}

// Looks at the replay as a whole, so it belongs after the last block. The count may lie at most
// kCheckEveryFrames beyond the last record, and in a finished replay the header must give exactly
// the count the blocks reached.
void CheckReplayFrames(const Replay& replay, const std::string& name) {
    // The frame counts are the one thing a playback runs by: a count that no
    // record stands behind would have it play on for hours.
    if (replay.framesReached > replay.lastRecordFrame + kCheckEveryFrames ||
        (replay.header.finished && replay.header.frames != replay.framesReached)) {
        Refuse(name, "damaged replay (it tells of " +
                         std::to_string(replay.header.finished ? replay.header.frames : replay.framesReached) +
                         " frames, its records of " + std::to_string(replay.lastRecordFrame) + ")");
    }
}

}  // namespace kx
