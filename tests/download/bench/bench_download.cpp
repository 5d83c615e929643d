// Downloads one file with the segmented engine from the mirror URLs given (in the forms
// the installer builds: "http://host/path?username=..&password=.." and
// "ftp://user:password@host/path") and prints how long it took, its peak resident memory
// and its CPU time, for scripts/bench-download.
//
//   bench_download <target file> <mirror URL>...
//
// Output: one line "seconds=… peak_rss_mib=… cpu_s=… bytes=…"; exit status 0 only when
// every mirror was accepted and the download completed.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "download/download_manager.h"
#include "platform/text_codec.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target file> <mirror URL>...\n", argv[0]);
        return 2;
    }
    CDownloadManager& manager = CDownloadManager::Instance();
    const std::string target = argv[1];
    manager.logPath = text::SystemToWide(target + ".log");
    CDownloadTask task;
    task.name = target.substr(target.find_last_of('/') + 1);
    task.targetPath = target;
    for (int i = 2; i < argc; ++i) {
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("seconds=%.3f peak_rss_mib=%.1f cpu_s=%.2f bytes=%lld\n", seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0, cpu,
                static_cast<long long>(task.size));
    return ok ? 0 : 1;
}
