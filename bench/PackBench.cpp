// Pack directories: opening a file by name in a directory of 100 and of 100,000 entries, and
// looking up a name the directory lacks (the costs should match at both sizes); and how many
// bytes reading a pack's directory takes from a pack whose data is far larger than it.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/PackFile.h"
#include "engine/PackWriter.h"

namespace {

std::string FileName(int i) {
    char name[40];
    snprintf(name, sizeof name, "Data\\Folder%03d\\File%06d.txt", i % 100, i);
    return name;
}

// The bytes this process has read through read calls so far (the kernel's own count).
int64_t BytesReadSoFar() {
    FILE* f = fopen("/proc/self/io", "r");
    if (!f)
        return -1;
    char line[128];
    long long value = -1;
    while (fgets(line, sizeof line, f)) {
        if (sscanf(line, "rchar: %lld", &value) == 1)
            break;
    }
    fclose(f);
    return value;
}

// A pack written to a temporary file and mounted; unmounted and removed at the end.
class MountedPack {
public:
    MountedPack(int entries, size_t bytesEach) : stream_(-1), directoryBytes_(4), written_(false) {
        char pattern[] = "/tmp/qm_pack_bench_XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        path_ = pattern;
        PackWriter w;
        std::string data(bytesEach, 'x');
        for (int i = 0; i < entries; ++i) {
            w.Add(FileName(i), data);
            directoryBytes_ += static_cast<int64_t>(FileName(i).size() + 1 + 8);
        }
        written_ = w.Write(path_);
    }
    virtual ~MountedPack() {
        ClearPackDirectory();
        ClosePackStream(stream_);
        unlink(path_.c_str());
    }
    bool Mount() {
        ClosePackStream(stream_);
        stream_ = OpenPackStream(path_.c_str());
        return written_ && ReadPackDirectory(stream_, 1);
    }

    int64_t DirectoryBytes() const { return directoryBytes_; }

private:
    std::string path_;
    int stream_;
    int64_t directoryBytes_;
    bool written_;
};

void OpenByName(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    MountedPack pack(entries, 8);
    if (!pack.Mount()) {
        state.SkipWithError("the pack could not be written or read");
        return;
    }
    int i = 0;
    std::string names[64];
    // range(1) 0: names the pack lacks, so the figure is the lookup alone, without the read.
    const bool present = state.range(1) != 0;
    for (int k = 0; k < 64; ++k) names[k] = present ? FileName((k * 7919) % entries) : FileName(entries + k);
    for (auto _ : state) {
        PackFile* f = OpenPackFile(names[i++ & 63].c_str());
        benchmark::DoNotOptimize(f);
        ClosePackFile(f);
    }
    state.counters["entries"] = entries;
}
BENCHMARK(OpenByName)->ArgNames({"entries", "present"})->ArgsProduct({{100, 100000}, {1, 0}});

void ReadDirectoryOnly(benchmark::State& state) {
    const int kEntries = 100;
    const size_t kBytesEach = 256 * 1024;
    MountedPack pack(kEntries, kBytesEach);
    int64_t read = 0;
    bool ok = true;
    for (auto _ : state) {
        ClearPackDirectory();
        int64_t before = BytesReadSoFar();
        ok = pack.Mount() && ok;
        read = BytesReadSoFar() - before;  // counts the first look at /proc too, a few hundred bytes
    }
    if (!ok)
        state.SkipWithError("the pack could not be read");
    state.counters["directory bytes"] = static_cast<double>(pack.DirectoryBytes());
    state.counters["bytes read"] = static_cast<double>(read);
    state.counters["pack bytes"] =
        static_cast<double>(pack.DirectoryBytes() + kEntries * int64_t(kBytesEach));
}
BENCHMARK(ReadDirectoryOnly)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
