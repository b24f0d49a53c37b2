// Status table reader: one line loop with a key table per record type.
#include "stage/StatusTables.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PackLineReader.h"
#include "platform/os/AsciiText.h"
#include "platform/os/TextCodec.h"
#include "stage/SaveFiles.h"

namespace {

// Reads tab-separated text into arrays of fixed-size status records. A table of keys gives each
// field's type, offset and size, so one loop serves both record types: a "#n" line moves the
// target record, and a key line is looked up and its value written at that offset. The two public
// readers only pair a key table with a record count, and LoadStatusFiles runs them in turn before
// the global records.
const int kTableLineBuffer = 256;
const char kSeparators[] = "\t\n";

enum class FieldType { Text, Float, Int };

// Describes one field as a place inside a raw record, so StoreValue can write it without knowing
// the record's type.
struct FieldKey {
    const char* key;
    FieldType type;
    size_t offset;
    size_t size;  // text fields: bytes including the terminator
};

// The member's own name becomes the key searched for in the text, so renaming a member also
// changes which lines fill it.
#define QM_TEXT(Record, name) \
    { #name, FieldType::Text, offsetof(Record, name), sizeof(Record::name) }
#define QM_FLOAT(Record, name) \
    { #name, FieldType::Float, offsetof(Record, name), sizeof(float) }
#define QM_INT(Record, name) \
    { #name, FieldType::Int, offsetof(Record, name), sizeof(int32_t) }

const FieldKey kWeaponKeys[] = {
    QM_TEXT(WeaponStatus, NAME), QM_TEXT(WeaponStatus, NAME2),    QM_TEXT(WeaponStatus, NAMEEX),
    QM_TEXT(WeaponStatus, HELP), QM_FLOAT(WeaponStatus, INITVEL), QM_INT(WeaponStatus, ATTACK),
    QM_INT(WeaponStatus, MP),    QM_INT(WeaponStatus, LIFE),
};

const FieldKey kBootsKeys[] = {
    QM_TEXT(BootsStatus, NAME),   QM_TEXT(BootsStatus, HELP),    QM_FLOAT(BootsStatus, WALK),
    QM_FLOAT(BootsStatus, RUN),   QM_FLOAT(BootsStatus, JUMP),   QM_FLOAT(BootsStatus, BOOST),
    QM_FLOAT(BootsStatus, FLOW),  QM_FLOAT(BootsStatus, EDFLOW), QM_FLOAT(BootsStatus, QBOOST),
    QM_INT(BootsStatus, MPBOOST), QM_INT(BootsStatus, MPQB),     QM_INT(BootsStatus, COUNT),
};

#undef QM_TEXT
#undef QM_FLOAT
#undef QM_INT

struct TableFormat {
    const FieldKey* keys;
    size_t keyCount;
    size_t recordSize;
    int records;
};

// Leading spaces and a '+' are allowed as scanf allows them; trailing text is ignored.
const char* NumberStart(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ') {
        ++p;
    }
    // from_chars reads '-' but not '+', so a plus is skipped here. In "+-5" it is kept, which
    // makes the parse fail instead of giving -5.
    if (*p == '+' && p[1] != '-') {
        ++p;
    }
    return p;
}

// Returns the error code rather than a bool because SelectRecord treats a number out of range
// differently from text without a number.
std::errc ParseInt(const std::string& text, int64_t& value) {
    const char* p = NumberStart(text);
    return std::from_chars(p, text.c_str() + text.size(), value).ec;
}

// Locale-independent, so a German locale still reads "1.5".
bool ParseFloat(const std::string& text, float& value) {
    const char* p = NumberStart(text);
    double parsed = 0;
    auto result = std::from_chars(p, text.c_str() + text.size(), parsed);
    // from_chars also accepts "inf" and "nan". Those and values beyond the largest float are
    // refused, which keeps the narrowing below defined.
    if (result.ec != std::errc() || !std::isfinite(parsed) || std::fabs(parsed) > 3.4028234663852886e38) {
        return false;
    }
    value = static_cast<float>(parsed);
    return true;
}

// A number that can't be parsed or doesn't fit leaves the field as it was, so a zeroed table keeps
// 0 there.
void StoreValue(const FieldKey& key, const std::string& text, uint8_t* record) {
    uint8_t* field = record + key.offset;
    if (key.type == FieldType::Text) {
        os::CopyCp932(reinterpret_cast<char*>(field), key.size, text.data(), text.size());
    } else if (key.type == FieldType::Float) {
        float v = 0;
        if (ParseFloat(text, v)) {
            memcpy(field, &v, sizeof v);
        }
    } else {
        int64_t v = 0;
        // Parsing in 64 bits lets the range be checked before narrowing: 2147483648 is dropped,
        // not wrapped to a negative value.
        if (ParseInt(text, v) == std::errc() && v >= INT32_MIN && v <= INT32_MAX) {
            int32_t v32 = static_cast<int32_t>(v);
            memcpy(field, &v32, sizeof v32);
        }
    }
}

// "#n" selects record n; a number too large for any range selects no record and so ends the
// file; "#" without a number is ignored.
void SelectRecord(const std::string& token, int64_t& record) {
    int64_t n = 0;
    std::errc result = ParseInt(token.substr(1), n);
    if (result == std::errc()) {
        record = n;
    } else if (result == std::errc::result_out_of_range) {
        record = -1;
    }
}

void ReadTable(PackFile* file, const TableFormat& format, uint8_t* table) {
    PackLineReader reader(file, kTableLineBuffer);
    // Key lines ahead of the first "#n" fill record 0.
    int64_t record = 0;
    std::string line;
    // The record is tested before the next line is read, so the write below stays inside the table
    // and no line is consumed after an ending "#n".
    while (record >= 0 && record < format.records && reader.Next(line)) {
        std::vector<std::string> tokens = os::SplitTokens(line, kSeparators);
        if (tokens.empty()) {
            continue;
        }
        if (tokens[0][0] == '#') {
            SelectRecord(tokens[0], record);
            continue;
        }
        // A key without a value is skipped, since tokens[1] is read below.
        if (tokens.size() < 2) {
            continue;
        }
        for (size_t k = 0; k < format.keyCount; ++k) {
            if (tokens[0] == format.keys[k].key) {
                // With weapons, "#3" and ATTACK give 3 * 256 + 244, so the value lands at byte
                // 1012 of the table.
                StoreValue(format.keys[k], tokens[1], table + record * format.recordSize);
                break;
            }
        }
    }
}

}  // namespace

void ReadWeaponTable(PackFile* file, WeaponStatus* weapons) {
    TableFormat format = {kWeaponKeys, sizeof kWeaponKeys / sizeof kWeaponKeys[0], sizeof(WeaponStatus),
                          kWeaponRecords};
    ReadTable(file, format, reinterpret_cast<uint8_t*>(weapons));
}

void ReadBootsTable(PackFile* file, BootsStatus* boots) {
    TableFormat format = {kBootsKeys, sizeof kBootsKeys / sizeof kBootsKeys[0], sizeof(BootsStatus),
                          kBootsRecords};
    ReadTable(file, format, reinterpret_cast<uint8_t*>(boots));
}

void LoadStatusFiles(PlayerStatus* status) {
    memset(status->weapons, 0, sizeof status->weapons);
    PackFile* file = OpenPackFile("Status\\Weapon.txt");
    if (file) {
        ReadWeaponTable(file, status->weapons);
        ClosePackFile(file);
    }
    memset(status->boots, 0, sizeof status->boots);
    file = OpenPackFile("Status\\Boots.txt");
    if (file) {
        ReadBootsTable(file, status->boots);
        ClosePackFile(file);
    }
    LoadGlobal(status);
}
