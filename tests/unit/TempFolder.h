// A temporary folder for one test, removed with its contents at the end.
#pragma once

#include <cstdlib>
#include <string>

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/qm_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~TempFolder() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
