// The save files in the per-user data folder: "Continue.dat" (the run, at a continue point)
// and "global.dat" (the records that outlive runs). Little-endian, written field by field
// (the doubles are not 8-aligned in the files), replaced whole through a temporary file.
// Reader and writer of each format sit side by side here.
#pragma once

#include <cstdint>
#include <string>

#include "stage/PlayerStatus.h"

const uint32_t kContinueHeader = 0x3FF;  // low byte 0xFF: versioned layout; version 3 above it
const int32_t kContinueVersion = 3;
const size_t kContinueV1Size = 1452;       // no header, ends after the continue point
const size_t kContinueV2FixedSize = 1472;  // plus the snapshot
const size_t kContinueV3FixedSize = 1736;  // plus the snapshot
// The largest continue file: the fixed part and the largest map snapshot (kMapMaxCells bytes).
const size_t kMaxContinueBytes = kContinueV3FixedSize + (size_t(1) << 20);
const int32_t kGlobalVersion = 3;
const size_t kGlobalSize = 216;
const size_t kGlobalV2Size = 208;  // versions before 3: no seen events
const size_t kMaxGlobalBytes = 4096;

// Times in a save are milliseconds from 0 up to this (about 31 years): a value outside, or one
// that is not a number at all, marks a damaged or forged file.
const double kMaxSavedTimeMs = 1.0e12;

const char kContinueFileName[] = "Continue.dat";
const char kGlobalFileName[] = "global.dat";

// Stores the continue point and writes the run; 1 when written, 0 when the write failed.
int32_t SaveContinue(int32_t continuePoint, PlayerStatus* status);
// Reads the run back; with retry the level, EXP, thresholds, LIFE, maximum LIFE, play times,
// statistics, score and reserved pair stay as they are. 0 (status unchanged) when the file is
// missing or refused.
int32_t LoadContinue(PlayerStatus* status, int32_t retry);
// Writes the records; 1 when written, 0 when the write failed.
int32_t SaveGlobal(PlayerStatus* status);
// Clears the records and reads them back; 0 when the file is missing or refused.
int32_t LoadGlobal(PlayerStatus* status);

// Reads one save file whole; false for a missing file and for one refused unread (not a
// regular file, or larger than maxBytes), which is logged.
bool ReadSaveFile(const std::string& path, size_t maxBytes, std::string& bytes);

// The file images behind the four routines.
std::string EncodeContinue(const PlayerStatus& status);
// Takes the file whole when it is sound, else logs why and leaves the status unchanged.
bool DecodeContinue(const std::string& bytes, PlayerStatus* status, bool retry);
std::string EncodeGlobal(const PlayerStatus& status);
bool DecodeGlobal(const std::string& bytes, PlayerStatus* status);
