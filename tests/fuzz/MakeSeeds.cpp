// Writes the first corpus of the targets whose formats the demo content does not hold as files:
// packs, saves, settings, the update server's texts and the debug unlock file, each made by the
// game's own writers.  make_fuzz_seeds <corpus folder>  (one subfolder per target, made before).
#include <cstdio>
#include <string>

#include "engine/Config.h"
#include "engine/DebugUnlock.h"
#include "engine/PackWriter.h"
#include "stage/PlayerStatus.h"
#include "stage/SaveFiles.h"

namespace {

bool Put(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string Packs() {
    PackWriter writer;
    writer.Add("Status\\Lines.txt", "#0\tNAME\tone\r\nLIFE\t3\n\x82\xa0\x82\xa2\nlast");
    writer.Add("BGM\\BGMList.txt", "Title.ogg\nStage.ogg\n");
    writer.Add("System\\empty.dds", "");
    return writer.Image();
}

const char kDigest[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    bool ok = Put(out + "/pack_fuzz/three_files", Packs());

    PlayerStatus status;
    status.level = 12;
    status.chapter = 2;
    status.score = 123456;
    ok &= Put(out + "/save_fuzz/continue", std::string(1, '\0') + EncodeContinue(status));
    ok &= Put(out + "/save_fuzz/continue_retry", std::string(1, '\1') + EncodeContinue(status));
    ok &= Put(out + "/save_fuzz/global", std::string(1, '\2') + EncodeGlobal(status));

    Config config(out + "/profile_fuzz/QM.ini");
    config.Load();
    ok &= config.Save();

    std::string block = DebugUnlock::Block();
    ok &= Put(out + "/debug_unlock_fuzz/block", block);
    ok &= Put(out + "/debug_unlock_fuzz/short", block.substr(0, block.size() - 1));

    ok &= Put(out + "/version_text_fuzz/file", "version:1.0.2.3\r\n");
    ok &= Put(out + "/version_text_fuzz/own", "1, 0, 2, 3");

    std::string list = "QM_Pack.dat\tQM_Pack.dat\r\nQM\tQM\n\nbad\t../QM\n";
    std::string body = std::string("QMSIG1\nrelease\tv1.0.2.3\nfiles.txt\t") + kDigest +
                       "\nfile\tQM_Pack.dat\t" + kDigest + "\nfile\tQM\t" + kDigest + "\n";
    ok &= Put(out + "/release_files_fuzz/list_and_signature", list + std::string(1, '\0') + body);
    ok &= Put(out + "/release_files_fuzz/list_only", list);
    return ok ? 0 : 1;
}
