// Pack tool: builds a pack from folders, lists a pack, extracts a pack.
//
//   qm_pack build <out.dat> <folder>...   files under each folder, named by their path
//                                          inside it with '\' separators; the same name in
//                                          two folders is refused
//   qm_pack list <pack.dat>
//   qm_pack extract <pack.dat> <folder>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/PackFile.h"
#include "engine/PackWriter.h"
#include "platform/os/FileSystem.h"

namespace {

// Appends paths relative to root, depth first: root "data" with model/a.m3d yields "model/a.m3d".
// A folder that cannot be opened adds nothing and is not reported.
void Walk(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
    std::string dir = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") {
            names.push_back(n);
        }
    }
    // Closed before descending, so one directory handle is open at a time however deep the tree
    // is.
    closedir(d);
    // readdir gives no fixed order; sorting makes the order of the pack's files depend on their
    // names alone.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string child = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        // stat follows symbolic links, so a linked file or folder is taken like a real one. An
        // entry that cannot be examined, such as a dangling link, is left out.
        if (stat((root + "/" + child).c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            Walk(root, child, out);
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(child);
        }
    }
}

// Files are added in the order of the folders given. Any failure returns before Write, so no pack
// is written from a partial set.
int Build(const std::string& outPath, const std::vector<std::string>& roots) {
    PackWriter writer;
    for (const std::string& root : roots) {
        std::vector<std::string> files;
        Walk(root, "", files);
        for (const std::string& rel : files) {
            std::string data;
            if (!os::ReadWholeFile(root + "/" + rel, data)) {
                fprintf(stderr, "qm_pack: cannot read %s/%s\n", root.c_str(), rel.c_str());
                return 1;
            }
            std::string name = rel;
            std::replace(name.begin(), name.end(), '/', '\\');
            if (!writer.Add(name, data)) {
                fprintf(stderr, "qm_pack: %s is given twice or its name is invalid\n", name.c_str());
                return 1;
            }
        }
    }
    if (!writer.Write(outPath)) {
        fprintf(stderr, "qm_pack: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

// Fills PackDirectory, which List and Extract then walk, so it has to succeed before either loop
// runs.
bool OpenPack(const std::string& path, int& stream) {
    stream = OpenPackStream(path.c_str());
    if (stream < 0 || !ReadPackDirectory(stream, 1)) {
        fprintf(stderr, "qm_pack: %s is not a readable pack\n", path.c_str());
        return false;
    }
    return true;
}

int List(const std::string& path) {
    int stream;
    if (!OpenPack(path, stream)) {
        return 1;
    }
    for (const auto& e : PackDirectory) {
        printf("%10d  %s\n", e.second.size, e.first.c_str());
    }
    ClosePackStream(stream);
    return 0;
}

int Extract(const std::string& path, const std::string& folder) {
    int stream;
    if (!OpenPack(path, stream)) {
        return 1;
    }
    for (const auto& e : PackDirectory) {
        std::string rel = e.first;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // Looks for two dots anywhere in the name, so "a..b.txt" is skipped as well. A skipped
        // entry is reported but does not change the exit code.
        if (rel.find("..") != std::string::npos || rel[0] == '/') {
            fprintf(stderr, "qm_pack: skipping unsafe name %s\n", e.first.c_str());
            continue;
        }
        std::string target = folder + "/" + rel;
        // The directory lists files by full name, so the folders are created from each file's
        // path.
        os::CreateFolders(os::FolderOf(target));
        PackFile* f = OpenPackFile(e.first.c_str());
        // The first entry that cannot be opened or written ends the run with 1; files extracted
        // before it stay on disk.
        if (!f || !os::WriteFileAtomic(target, f->data, f->size)) {
            fprintf(stderr, "qm_pack: cannot extract %s\n", e.first.c_str());
            ClosePackFile(f);
            return 1;
        }
        ClosePackFile(f);
    }
    ClosePackStream(stream);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "build" && argc >= 3) {
        // The folders start at argv[3]. With none given the list is empty and the pack is written
        // without files.
        return Build(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (cmd == "list" && argc == 3) {
        return List(argv[2]);
    }
    if (cmd == "extract" && argc == 4) {
        return Extract(argv[2], argv[3]);
    }
    fprintf(stderr,
            "usage: qm_pack build <out.dat> <folder>... | list <pack.dat> | extract <pack.dat> <folder>\n");
    return 2;
}
