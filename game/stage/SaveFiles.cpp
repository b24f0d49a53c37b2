// Continue.dat and global.dat: one field walk serves both the writer and the reader, so the
// field order cannot drift between them.
#include "stage/SaveFiles.h"

#include <cerrno>
#include <cstring>

#include "engine/App.h"
#include "engine/Log.h"
#include "platform/os/FileSystem.h"
#include "stage/Map.h"
#include "stage/SaveFieldReader.h"
#include "stage/SaveFieldWriter.h"

namespace {

// Turns a PlayerStatus into the bytes of the two save files and back. The Walk templates name the
// fields once, in file order, and run with a SaveFieldWriter on a const status or a
// SaveFieldReader on a writable one. Loading reads the file whole, checks sizes, indexes and times
// at fixed offsets, and only then lets a walk touch the status. LoadGlobal clears the records
// before that, so a refusal there leaves them empty. A field added to a walk moves the offsets and
// sizes the checks rely on.
const size_t kTailSize = 8 + kKilledSlots;  // area, last area, killed (version 3)
// The read limit is 1736 fixed bytes plus 1048576 map cells of one byte each; if kMapMaxCells
// changed alone, the build would stop here.
static_assert(kMaxContinueBytes == kContinueV3FixedSize + kMapMaxCells, "room for the largest snapshot");
static_assert(kContinueV3FixedSize == kContinueV2FixedSize + kTailSize, "version 3 adds the tail");
const size_t kV1Shift = 4;  // version 1 has no header word

// Offsets in the version-3 layout of the fields checked before a file is taken.
const size_t kLevelOffset = 4;
// The header and the eight 4-byte fields from level to maxEther come first: 4 + 8 * 4 = 36. A
// field inserted into WalkRun moves every offset after it.
const size_t kHeroineOffset = 36;
const size_t kBootsIndexOffset = 40;
const size_t kWeaponIndexOffset = 48;
const size_t kChapterOffset = 84;
const size_t kDifficultyOffset = 88;
const size_t kPlayTimeOffset = 220;
// Before the three sizes lie the 4-byte header, the 1452-byte run and the 4 bytes of savedGauge.
const size_t kMapSizeOffset = 1460;
const int kRecordPairs = kRecordSlots * kDifficulties;
// The version, the clear flags and two bonus words take 4 bytes each.
const size_t kRecordPairsOffset = 16;  // in global.dat

int32_t GetI32(const std::string& b, size_t at) {
    return static_cast<int32_t>(SaveFieldReader::GetLe(b, at, 4));
}

template <class Io, class T, size_t N>
void Ints(Io& io, T (&a)[N], SaveKeep keep) {
    for (auto& v : a) io.Int(v, keep);
}

// The run from the level to the continue point: the part every version holds.
template <class Io, class Status>
void WalkRun(Io& io, Status& s) {
    io.Int(s.level, kSaveKeptOnRetry);
    io.Int(s.exp, kSaveKeptOnRetry);
    io.Int(s.prevExp, kSaveKeptOnRetry);
    io.Int(s.nextExp, kSaveKeptOnRetry);
    io.Int(s.life, kSaveKeptOnRetry);
    // Without a mark the default is kSaveTaken, so a retry sets ether back to the file's value
    // while the life beside it stays.
    io.Int(s.ether);
    io.Int(s.maxLife, kSaveKeptOnRetry);
    io.Int(s.maxEther);
    io.Int(s.heroine);
    io.Int(s.bootsIndex);
    io.Bits(s.bootsOwned);
    io.Int(s.weaponIndex);
    io.Bits(s.weaponsOwned);
    io.Int(s.drinks);
    io.Int(s.drinksEx);
    io.Int(s.etherRefills);
    io.Int(s.drinksKnown);
    io.Int(s.drinksExKnown);
    io.Int(s.etherRefillsKnown);
    io.Int(s.etherMaxItems);
    io.Int(s.chapter);
    io.Int(s.difficulty);
    // Bits has no keep mark, so a retry always takes the flags from the file. They fill offsets 92
    // to 220, which is 32 words.
    for (auto& word : s.flags) io.Bits(word);
    for (auto& t : s.playTime) io.Double(t, kSaveKeptOnRetry);
    Ints(io, s.kills, kSaveKeptOnRetry);
    Ints(io, s.expKills, kSaveKeptOnRetry);
    Ints(io, s.lightShots, kSaveKeptOnRetry);
    Ints(io, s.heavyShots, kSaveKeptOnRetry);
    Ints(io, s.meleeHits, kSaveKeptOnRetry);
    Ints(io, s.damageDealt, kSaveKeptOnRetry);
    Ints(io, s.damageTaken, kSaveKeptOnRetry);
    Ints(io, s.continues, kSaveKeptOnRetry);
    Ints(io, s.etherUsed, kSaveKeptOnRetry);
    Ints(io, s.itemsUsed, kSaveKeptOnRetry);
    Ints(io, s.quickCount, kSaveKeptOnRetry);
    Ints(io, s.jumpCount, kSaveKeptOnRetry);
    Ints(io, s.boostCount, kSaveKeptOnRetry);
    Ints(io, s.firstBootsFrames, kSaveKeptOnRetry);
    Ints(io, s.playFrames, kSaveKeptOnRetry);
    // Unlike the statistics around them, the two item counts follow the file on a retry.
    Ints(io, s.itemsFound, kSaveTaken);
    Ints(io, s.itemsTotal, kSaveTaken);
    io.Int64(s.score, kSaveKeptOnRetry);
    Ints(io, s.reserved, kSaveKeptOnRetry);
    io.Int(s.continuePoint);
}

// The tail lies behind the snapshot, so it has no fixed offset: the reader finds it only by having
// stepped over exactly mapBytes.
template <class Io, class Status>
void WalkTail(Io& io, Status& s) {
    io.Int(s.area);
    io.Int(s.lastArea);
    io.Bytes(s.killed, sizeof s.killed);
}

template <class Io, class Status>
void WalkRecords(Io& io, Status& s, int32_t version) {
    io.Bits(s.clearFlags);
    io.Bits(s.bonusBits[0]);
    io.Bits(s.bonusBits[1]);
    // Score and time of one pair lie together, 16 bytes a pair, with the difficulty running
    // fastest.
    for (int k = 0; k < kRecordPairs; ++k) {
        io.Int64(s.bestScore[k / kDifficulties][k % kDifficulties]);
        io.Double(s.bestTime[k / kDifficulties][k % kDifficulties]);
    }
    // Older files end here, and seenEvents is then left as it was.
    if (version >= 3) {
        io.Bits(s.seenEvents[0]);
        io.Bits(s.seenEvents[1]);
    }
}

bool HasSnapshot(const PlayerStatus& s) {
    return s.savedMap && s.savedMapWidth > 0 && s.savedMapDepth > 0 && s.savedMapHeight > 0;
}

void SetResetClock() {
    // Without an App the clock is passed over and the save or load goes on.
    if (gApp) {
        gApp->resetClock = 1;
    }
}

// Returns false so that a check can log its reason and fail in one statement.
bool Refuse(const char* file, const char* why) {
    LogPrintf("%s: refused (%s); nothing was loaded.\n", file, why);
    return false;
}

bool InRange(int32_t v, int32_t low, int32_t high) {
    return v >= low && v <= high;
}

// NaN fails both comparisons, so it is out of range too.
bool TimeInRange(double t, double most) {
    return t >= 0.0 && t <= most;
}

double GetDouble(const std::string& b, size_t at) {
    uint64_t bits = SaveFieldReader::GetLe(b, at, 8);
    double t;
    // The bits are copied as they are, so a damaged file can yield NaN here; TimeInRange turns it
    // away.
    memcpy(&t, &bits, sizeof t);
    return t;
}

bool PlayTimesInRange(const std::string& b, size_t at) {
    for (int i = 0; i < kChapterSlots; ++i) {
        if (!TimeInRange(GetDouble(b, at + 8 * static_cast<size_t>(i)), kMaxSavedTimeMs)) {
            return false;
        }
    }
    return true;
}

// What the header and the size fields say about a continue file; filled by CheckContinue.
struct ContinueShape {
    // 1 for a file without a header word, else the 2 or 3 found in the header.
    int32_t version;
    size_t runStart;  // offset of the level
    // Product of the three stored sizes; 0 for version 1 or when there is no snapshot.
    size_t mapBytes;
};

bool CheckMapSize(const std::string& b, size_t room, ContinueShape& shape) {
    int32_t w = GetI32(b, kMapSizeOffset);
    int32_t d = GetI32(b, kMapSizeOffset + 4);
    int32_t h = GetI32(b, kMapSizeOffset + 8);
    if (w < 0 || d < 0 || h < 0) {
        return Refuse(kContinueFileName, "negative snapshot size");
    }
    // Both factors are below 2^31, so the 64-bit product cannot overflow. Testing it against room
    // before h is multiplied in keeps the second product in range too: 100000 x 100000 gives 10^10
    // and is refused at once.
    uint64_t wd = static_cast<uint64_t>(w) * static_cast<uint64_t>(d);
    if (wd > room || wd * static_cast<uint64_t>(h) > room) {
        return Refuse(kContinueFileName, "snapshot larger than the file");
    }
    shape.mapBytes = static_cast<size_t>(wd * static_cast<uint64_t>(h));
    return true;
}

bool CheckContinue(const std::string& b, ContinueShape& shape) {
    if (b.size() < 4) {
        return Refuse(kContinueFileName, "file too short");
    }
    uint32_t h = static_cast<uint32_t>(GetI32(b, 0));
    // A version 1 file begins with the level itself, so only a low byte of 0xFF is read as a
    // header: 0x3FF >> 8 gives version 3.
    shape.version = (h & 0xFF) == 0xFF ? static_cast<int32_t>((h >> 8) & 0xFFFF) : 1;
    shape.runStart = shape.version == 1 ? 0 : 4;
    shape.mapBytes = 0;
    if ((h & 0xFF) == 0xFF && shape.version != 2 && shape.version != 3) {
        return Refuse(kContinueFileName, "unknown version");
    }
    size_t fixed = shape.version == 1 ? kContinueV1Size
                                      : (shape.version == 2 ? kContinueV2FixedSize : kContinueV3FixedSize);
    // GetLe does not check bounds, so this test must come before the reads at fixed offsets below.
    if (b.size() < fixed) {
        return Refuse(kContinueFileName, "file shorter than its version's size");
    }
    // The room is what the file holds beyond its fixed part. That part includes the version 3
    // tail, so a snapshot that fits still leaves the tail's 264 bytes.
    if (shape.version >= 2 && !CheckMapSize(b, b.size() - fixed, shape)) {
        return false;
    }
    // Without the header word each field lies 4 bytes earlier: the heroine is at 32 instead of 36.
    size_t shift = shape.version == 1 ? kV1Shift : 0;
    if (!InRange(GetI32(b, kLevelOffset - shift), 1, kMaxLevel)) {
        return Refuse(kContinueFileName, "level out of range");
    }
    if (!InRange(GetI32(b, kHeroineOffset - shift), 0, kHeroines - 1)) {
        return Refuse(kContinueFileName, "heroine out of range");
    }
    if (!InRange(GetI32(b, kBootsIndexOffset - shift), 0, kBootsRecords - 1)) {
        return Refuse(kContinueFileName, "boots index out of range");
    }
    if (!InRange(GetI32(b, kWeaponIndexOffset - shift), 0, kWeaponRecords - 1)) {
        return Refuse(kContinueFileName, "weapon index out of range");
    }
    if (!InRange(GetI32(b, kChapterOffset - shift), 0, kChapterSlots - 1)) {
        return Refuse(kContinueFileName, "chapter out of range");
    }
    if (!InRange(GetI32(b, kDifficultyOffset - shift), 0, kDifficulties - 1)) {
        return Refuse(kContinueFileName, "difficulty out of range");
    }
    if (!PlayTimesInRange(b, kPlayTimeOffset - shift)) {
        return Refuse(kContinueFileName, "play time out of range");
    }
    return true;
}

// Reads in the order EncodeContinue writes. CheckMapSize worked out mapBytes from these same three
// sizes, so the allocation never exceeds what the file holds.
void TakeSnapshot(SaveFieldReader& io, PlayerStatus* s, size_t mapBytes) {
    io.Int(s->savedGauge);
    int32_t w = 0, d = 0, h = 0;
    io.Int(w);
    io.Int(d);
    io.Int(h);
    // The earlier snapshot has to go before the pointer is replaced below.
    s->ReleaseSavedMap();
    s->savedMapWidth = w;
    s->savedMapDepth = d;
    s->savedMapHeight = h;
    if (mapBytes > 0) {
        s->savedMap = new uint8_t[mapBytes];
        io.Bytes(s->savedMap, mapBytes);
    }
}

std::string SavePath(const char* name) {
    return os::UserDataFolder() + "/" + name;
}

bool WriteSave(const char* name, const std::string& image) {
    std::string folder = os::UserDataFolder();
    // The folder may not exist before the first save; if it cannot be made, no write is tried.
    bool ok = os::CreateFolders(folder) && os::WriteFileAtomic(SavePath(name), image.data(), image.size());
    if (!ok) {
        LogPrintf("%s: could not be written (%s); the previous file is kept.\n", name, strerror(errno));
    }
    return ok;
}

}  // namespace

bool ReadSaveFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    if (os::ReadWholeFile(path, bytes, maxBytes)) {
        return true;
    }
    // Only these two errors are logged. Others, such as a missing file, return false silently,
    // since having no save yet is normal.
    if (errno == EFBIG || errno == EINVAL) {
        LogPrintf("%s: refused (not a regular file of at most %u bytes); nothing was loaded.\n", path.c_str(),
                  static_cast<unsigned>(maxBytes));
    }
    return false;
}

std::string EncodeContinue(const PlayerStatus& status) {
    SaveFieldWriter io;
    io.Bits(kContinueHeader);
    WalkRun(io, status);
    io.Int(status.savedGauge);
    // Sizes without a snapshot would shift everything after them on reading: write 0 then.
    bool snapshot = HasSnapshot(status);
    io.Int(snapshot ? status.savedMapWidth : 0);
    io.Int(snapshot ? status.savedMapDepth : 0);
    io.Int(snapshot ? status.savedMapHeight : 0);
    if (snapshot) {
        io.Bytes(status.savedMap, static_cast<size_t>(status.savedMapWidth) *
                                      static_cast<size_t>(status.savedMapDepth) *
                                      static_cast<size_t>(status.savedMapHeight));
    }
    WalkTail(io, status);
    return io.Image();
}

bool DecodeContinue(const std::string& bytes, PlayerStatus* status, bool retry) {
    ContinueShape shape;
    if (!CheckContinue(bytes, shape)) {
        return false;
    }
    SaveFieldReader io(bytes, shape.runStart, retry);
    WalkRun(io, *status);
    // Comes after the walk, when bootsIndex and weaponIndex hold the file's values, already
    // checked against their record counts.
    status->PointAtEquipment();
    if (shape.version >= 2) {
        TakeSnapshot(io, status, shape.mapBytes);
    }
    if (shape.version >= 3) {
        WalkTail(io, *status);
    } else {
        // Versions 1 and 2 have no tail, so its fields get fixed values rather than keep those of
        // the run before.
        status->area = 0;
        status->lastArea = -1;
        memset(status->killed, 0, sizeof status->killed);
    }
    return true;
}

std::string EncodeGlobal(const PlayerStatus& status) {
    SaveFieldWriter io;
    io.Int(kGlobalVersion);
    WalkRecords(io, status, kGlobalVersion);
    return io.Image();
}

bool DecodeGlobal(const std::string& bytes, PlayerStatus* status) {
    if (bytes.size() < 4) {
        return Refuse(kGlobalFileName, "file too short");
    }
    int32_t version = GetI32(bytes, 0);
    if (version < 1 || version > kGlobalVersion) {
        return Refuse(kGlobalFileName, "unknown version");
    }
    if (bytes.size() < (version >= 3 ? kGlobalSize : kGlobalV2Size)) {
        return Refuse(kGlobalFileName, "file shorter than its version's size");
    }
    // Pairs of best score and best time follow the bits; a best time is the sum of the play times.
    for (int k = 0; k < kRecordPairs; ++k) {
        // The score fills the first 8 bytes of a pair, so the first time is at 16 + 8 = 24 and the
        // next at 40.
        if (!TimeInRange(GetDouble(bytes, kRecordPairsOffset + 16 * static_cast<size_t>(k) + 8),
                         kChapterSlots * kMaxSavedTimeMs)) {
            return Refuse(kGlobalFileName, "best time out of range");
        }
    }
    // Starts behind the version word, which was read above.
    SaveFieldReader io(bytes, 4, false);
    WalkRecords(io, *status, version);
    return true;
}

int32_t SaveContinue(int32_t continuePoint, PlayerStatus* status) {
    SetResetClock();
    // Set before encoding because WalkRun writes it; it stays set even when the write fails.
    status->continuePoint = continuePoint;
    return WriteSave(kContinueFileName, EncodeContinue(*status)) ? 1 : 0;
}

int32_t LoadContinue(PlayerStatus* status, int32_t retry) {
    SetResetClock();
    std::string bytes;
    if (!ReadSaveFile(SavePath(kContinueFileName), kMaxContinueBytes, bytes)) {
        return 0;
    }
    return DecodeContinue(bytes, status, retry != 0) ? 1 : 0;
}

int32_t SaveGlobal(PlayerStatus* status) {
    SetResetClock();
    return WriteSave(kGlobalFileName, EncodeGlobal(*status)) ? 1 : 0;
}

int32_t LoadGlobal(PlayerStatus* status) {
    SetResetClock();
    // Clearing first matters for older files as well: a version 2 file holds no seen events, so
    // they stay 0 after a successful load.
    status->clearFlags = 0;
    memset(status->bonusBits, 0, sizeof status->bonusBits);
    memset(status->seenEvents, 0, sizeof status->seenEvents);
    memset(status->bestScore, 0, sizeof status->bestScore);
    memset(status->bestTime, 0, sizeof status->bestTime);
    std::string bytes;
    if (!ReadSaveFile(SavePath(kGlobalFileName), kMaxGlobalBytes, bytes)) {
        return 0;
    }
    return DecodeGlobal(bytes, status) ? 1 : 0;
}
