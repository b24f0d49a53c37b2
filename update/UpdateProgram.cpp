// The update program: fetches a signed release into the game folder, then starts the game again.
#include "UpdateProgram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ConsoleText.h"
#include "FileReceiver.h"
#include "platform/net/HttpTextReceiver.h"
#include "platform/net/ReleaseName.h"
#include "platform/net/Sha256.h"
#include "platform/net/UpdateServer.h"
#include "platform/os/FileSystem.h"
#include "platform/os/ProgramStart.h"
#include "platform/os/Thread.h"

namespace {

// Runs one update from start to end: it settles the game folder, fetches and checks the signed
// file list, downloads the listed files under temporary names and then has InstallFolder swap them
// all in. Run chains these steps and stops at the first failure. PrepareFolder has to come before
// the others because it creates install_, which they use without a check. temps_ links the stages:
// CreateTemp adds a path per download in list order, Commit hands the paths over paired with the
// local names, and RemoveTemps deletes what a failed run leaves.
const int kExitDone = 0;
const int kExitFailed = 1;
// Ten tries with a one-second pause between them, so a lasting failure is reported after about 9
// seconds.
const int kCreateAttempts = 10;
const int kCreateRetryMs = 1000;
// mkostemp creates files for their owner alone, so Download sets one of these modes on the
// temporary file; the rename into place keeps it.
const mode_t kProgramMode = 0755;
const mode_t kDocumentMode = 0644;
const char kUserAgent[] = "Quellmoor Update";
const char kServerRoot[] = "/quellmoor/update/";
const char kGameProgram[] = "QM";

// Files that must be executable once installed (programs and the pending names of programs).
const char* const kProgramFiles[] = {"QM", "Startup", "update", "modify", "update.ex_", "Startup.ex_"};

// The comparison is exact, case included. A program missing from the table would be installed
// without execute permission.
bool IsProgramFile(const std::string& name) {
    for (const char* program : kProgramFiles)
        if (name == program)
            return true;
    return false;
}

void PrintError(const std::string& what) {
    PrintConsole("Error : %s\n", what.c_str());
}

std::string Bytes(int64_t n) {
    return std::to_string(static_cast<long long>(n)) + " bytes";
}

// Why a transfer that got a response did not end whole.
std::string BrokenTransfer(const net::HttpResult& result, int64_t expected) {
    // With 500 received and 2000 expected this reads "500 bytes of 2000 bytes arrived"; a negative
    // expected length means unknown and drops the "of" part.
    std::string got = Bytes(result.received) + (expected >= 0 ? " of " + Bytes(expected) : "") + " arrived";
    if (result.stalled)
        return "The update server stopped sending (" + got + ").";
    return "The transfer broke off (" + (result.error.empty() ? std::string("short body") : result.error) +
           "; " + got + ").";
}

// Why no response arrived at all.
std::string NoResponse(const net::HttpResult& result) {
    // The order matters: a stall is named first, then a connection that closed, and what remains
    // is reported as a failure to connect.
    if (result.stalled)
        return "The update server stopped sending: it took the request but gave no answer.";
    if (result.connected)
        return "The update server closed the connection without an answer (" + result.error + ").";
    return "Cannot connect to the update server (" + result.error + ").";
}

}  // namespace

UpdateProgram::UpdateProgram(const std::string& publicKeyHex)
    : publicKeyHex_(publicKeyHex), port_(0), install_(nullptr) {}

// install_ is owned here. It is still null when Run ended before PrepareFolder created it, which
// delete accepts.
UpdateProgram::~UpdateProgram() {
    RemoveTemps();
    delete install_;
}

// Zero or a negative value is ignored and leaves the client's current timeout as it is.
void UpdateProgram::SetStallSeconds(long seconds) {
    if (seconds > 0)
        http_.stallTimeoutSeconds = seconds;
}

// release_ goes in unescaped, so it must have passed IsReleaseName in Run first. The file name is
// escaped as a single path segment.
std::string UpdateProgram::ReleasePath(const std::string& remoteName) const {
    return kServerRoot + release_ + "/" + net::HttpClient::EscapeSegment(remoteName);
}

bool UpdateProgram::PrepareFolder() {
    // The program lives in the game folder; work there whatever folder it was started from.
    folder_ = os::FolderOf(os::ProgramPath());
    if (folder_.empty() || !os::SetWorkingFolder(folder_)) {
        PrintError("The game folder cannot be found.");
        return false;
    }
    // Asked before any download, so a user without write permission learns it before time is spent
    // on the network.
    if (access(folder_.c_str(), W_OK) != 0) {
        PrintError("The game folder " + folder_ +
                   " cannot be written by this user. Run the update as a user who owns the game folder.");
        return false;
    }
    install_ = new InstallFolder(folder_);
    // An install a dead run left comes first: its files are not leftovers.
    std::string settled;
    InstallRecord::Outcome outcome = install_->Resolve(settled);
    if (outcome != InstallRecord::kNoRecord)
        PrintConsole("%s\n", settled.c_str());
    if (outcome == InstallRecord::kFailed)
        return false;
    // The release's file names are not known yet, so this pass finds only names with the two
    // install prefixes; FetchRelease repeats it with the local names. It must follow Resolve,
    // which needs those same files to finish or undo an install.
    install_->RemoveLeftovers({});
    return true;
}

// text is set only on success. An empty body is a failure as well, even with a good status.
bool UpdateProgram::FetchText(const std::string& name, size_t maxBytes, std::string& text) {
    net::HttpTextReceiver receiver(maxBytes);
    net::HttpResult result;
    if (!http_.Get(host_, port_, ReleasePath(name), receiver, result)) {
        PrintError(NoResponse(result));
        return false;
    }
    // A text over the limit is kept out of this branch, so it is not reported as a broken
    // transfer; the check below refuses it.
    if (result.status == net::kHttpOk && !result.complete && !receiver.TooLong()) {
        PrintError("Cannot read " + name + " of release " + release_ + ": " +
                   BrokenTransfer(result, result.contentLength));
        return false;
    }
    if (result.status != net::kHttpOk || receiver.TooLong() || !result.complete || receiver.Text().empty()) {
        PrintError("Cannot read " + name + " of release " + release_ + " (HTTP " +
                   std::to_string(result.status) + ").");
        return false;
    }
    text = receiver.Text();
    return true;
}

bool UpdateProgram::FetchRelease() {
    std::string listText, signatureText;
    if (!FetchText("files.txt", net::kMaxFileListBytes, listText))
        return false;
    if (!FetchText("files.sig", net::kMaxSignatureFileBytes, signatureText))
        return false;
    if (!signature_.Read(signatureText, publicKeyHex_)) {
        PrintError("The release is refused: " + signature_.Error() + ".");
        return false;
    }
    if (!list_.Parse(listText)) {
        PrintError("The release is refused: " + list_.Error() + ".");
        return false;
    }
    // Ties the list text to the requested release name, so a list signed for another release is
    // refused. Download later takes digests and sizes from signature_, so nothing may be
    // downloaded before this holds.
    if (!signature_.Covers(release_, listText, list_)) {
        PrintError("The release is refused: " + signature_.Error() + ".");
        return false;
    }
    // Must run before the first CreateTemp: it removes files by prefix and would delete this run's
    // own downloads too.
    install_->RemoveLeftovers(list_.Local());
    return true;
}

int UpdateProgram::CreateTemp(const std::string& localName, std::string& tempPath) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (attempt > 0)
            os::SleepMs(kCreateRetryMs);
        int fd = install_->CreateTemp(localName, tempPath);
        if (fd >= 0) {
            // Noted as soon as the file exists, so a download that fails later is still cleaned
            // up. Install pairs temps_[i] with the local name at i, so each file may add one path,
            // in list order.
            temps_.push_back(tempPath);
            return fd;
        }
    }
    return -1;
}

void UpdateProgram::PrintFileError(const FileReceiver& receiver, const std::string& local,
                                   const std::string& what) {
    // A file whose transfer never began has no progress line yet: its error line names it.
    if (receiver.Shown())
        PrintConsole("   Error : %s\n", what.c_str());
    else
        PrintConsole("%s :   Error : %s\n", local.c_str(), what.c_str());
}

bool UpdateProgram::Download(size_t index) {
    const std::string& remote = list_.Remote()[index];
    const std::string& local = list_.Local()[index];
    std::string expected, actual, tempPath;
    int64_t size = 0;
    // A listed file for which the signature has no digest or size is turned down before anything
    // is created or requested.
    if (!signature_.FileDigest(remote, expected) || !signature_.FileSize(remote, size)) {
        PrintConsole("%s :   Error : File does not match its signature.\n", local.c_str());
        return false;
    }
    int fd = CreateTemp(local, tempPath);
    if (fd < 0) {
        PrintConsole("%s :   Error : File cannot create.\n", local.c_str());
        return false;
    }
    FileReceiver receiver(fd, local, size);
    net::HttpResult result;
    bool got = http_.Get(host_, port_, ReleasePath(remote), receiver, result);
    // Cleared so that writeError below does not pick up a value left over from the transfer.
    errno = 0;
    bool written = !receiver.WriteFailed() && fsync(fd) == 0 &&
                   fchmod(fd, IsProgramFile(local) ? kProgramMode : kDocumentMode) == 0;
    // Taken before close, which may change errno. The receiver's own saved value comes first,
    // because fsync is not even tried after a failed write.
    int writeError = receiver.WriteFailed() ? receiver.WriteError() : errno;
    close(fd);
    // A failed write (a full disk) ends the transfer too: it is reported as what it is.
    if (!written) {
        PrintFileError(receiver, local,
                       std::string("File cannot write (") + std::strerror(writeError) + ").");
        return false;
    }
    // Checked ahead of the HTTP result: the receiver itself refused the data, and the cut transfer
    // would otherwise be blamed on the server or the connection.
    if (receiver.WrongSize()) {
        PrintFileError(receiver, local, "File is not the size it was signed with.");
        return false;
    }
    if (!got) {
        PrintFileError(receiver, local, NoResponse(result));
        return false;
    }
    if (result.status != net::kHttpOk) {
        PrintFileError(receiver, local, "Download failed (HTTP " + std::to_string(result.status) + ").");
        return false;
    }
    if (!result.complete) {
        PrintFileError(receiver, local, BrokenTransfer(result, size));
        return false;
    }
    // The digest is computed from the file on disk, not from the bytes as they came in, so it
    // covers what will really be installed.
    if (receiver.Received() != size || !net::Sha256FileHex(tempPath, actual) || actual != expected) {
        PrintFileError(receiver, local, "File does not match its signature.");
        return false;
    }
    PrintConsole("   Done!\n");
    return true;
}

// The first failure ends the loop; Run then removes the files fetched so far, since a part of a
// release is not installed.
bool UpdateProgram::DownloadAll() {
    PrintConsole("更新ファイル数 : %d\n", static_cast<int>(list_.Count()));
    PrintConsole("ダウンロード中...\n");
    for (size_t i = 0; i < list_.Count(); ++i)
        if (!Download(i))
            return false;
    return true;
}

bool UpdateProgram::Commit() {
    // A folder in a file's place would stop the renames half-way: look before replacing anything.
    for (const std::string& local : list_.Local()) {
        struct stat st;
        if (lstat((folder_ + "/" + local).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            PrintError("A folder is in the place of " + local + "; nothing is replaced.");
            return false;
        }
    }
    // Every file is fetched and verified: only now is anything installed, and all of it or nothing.
    std::string error;
    if (!install_->Install(release_, temps_, list_.Local(), error)) {
        PrintError(error + "; the installed files are put back as they were.");
        return false;
    }
    // The temporary names have been renamed away, so there is nothing left for RemoveTemps to
    // delete.
    temps_.clear();
    return true;
}

// Failed unlinks are ignored, as an undone install may have removed the files already. Clearing
// the list makes the later call from the destructor do nothing.
void UpdateProgram::RemoveTemps() {
    for (const std::string& temp : temps_)
        if (!temp.empty())
            unlink(temp.c_str());
    temps_.clear();
}

int UpdateProgram::Run(int argc, char** argv) {
    if (argc != 2)
        return kExitDone;
    if (publicKeyHex_.empty()) {
        PrintError("This build of update has no release key; it installs no release.");
        return kExitFailed;
    }
    release_ = argv[1];
    // Must come before the name is used, as it becomes part of the request path and of the install
    // record.
    if (!net::IsReleaseName(release_)) {
        PrintError("Bad release name.");
        return kExitFailed;
    }
    if (!PrepareFolder())
        return kExitFailed;
    if (!net::UpdateServerAddress(host_, port_)) {
        PrintError("QM_UPDATE_SERVER is not host[:port].");
        return kExitFailed;
    }
    // Each step needs the one before it, and || stops at the first that fails. Up to Commit the
    // installed files are untouched, so cleaning up means deleting the temporary ones.
    if (!http_.Init(kUserAgent) || !FetchRelease() || !DownloadAll() || !Commit()) {
        RemoveTemps();
        return kExitFailed;
    }
    std::string game = folder_ + "/" + kGameProgram;
    // A game that does not start is reported but does not change the exit code, because the
    // release is installed by then.
    if (!os::StartProgram(game))
        PrintError("Cannot start " + game + ".");
    return kExitDone;
}
