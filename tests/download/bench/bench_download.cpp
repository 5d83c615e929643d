// Downloads one file with the segmented engine from the mirror URLs given (in the forms
// the installer builds: "http://host/path?username=..&password=.." and
// "ftp://user:password@host/path") and prints how long it took, its peak resident memory
// and its CPU time, for scripts/bench-download.
//
//   bench_download [--sha256 DIGEST] <target file> <mirror URL>...
//
// With --sha256 the task verifies the file as the installer does for a package whose
// record states its digest, and the time of that verification alone is measured once more
// on the finished file.
//
// Output: one line "seconds=… peak_rss_mib=… cpu_s=… bytes=… verify_s=…"; exit status 0
// only when every mirror was accepted and the download completed (and verified).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "download/download_manager.h"
#include "download/file_digest.h"
#include "platform/text_codec.h"

int main(int argc, char** argv) {
    int first = 1;
    std::string digest;
    if (argc > 2 && std::string(argv[1]) == "--sha256") {
        digest = argv[2];
        first = 3;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--sha256 DIGEST] <target file> <mirror URL>...\n",
                     argv[0]);
        return 2;
    }
    CDownloadManager& manager = CDownloadManager::Instance();
    const std::string target = argv[first];
    manager.logPath = text::SystemToWide(target + ".log");
    CDownloadTask task(manager, manager.router);
    task.name = target.substr(target.find_last_of('/') + 1);
    task.targetPath = target;
    task.sha256 = digest;
    for (int i = first + 1; i < argc; ++i) {
        const std::string url = argv[i];
        if (!manager.AddMirror(task, url, url.rfind("ftp://", 0) == 0)) {
            std::fprintf(stderr, "mirror refused: %s (see %s.log)\n", url.c_str(), target.c_str());
            return 1;
        }
    }

    const auto begin = std::chrono::steady_clock::now();
    const bool ok = task.Run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The verification's share of the download: the same function on the same file.
    double verifySeconds = 0;
    if (ok && !digest.empty()) {
        const auto start = std::chrono::steady_clock::now();
        std::string actual;
        if (!FileSha256(text::SystemToWide(target), actual) || actual != digest)
            return 1;
        verifySeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("seconds=%.3f peak_rss_mib=%.1f cpu_s=%.2f bytes=%lld verify_s=%.3f\n", seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0, cpu,
                static_cast<long long>(task.size), verifySeconds);
    return ok ? 0 : 1;
}
