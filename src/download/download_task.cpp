/*
 * Fetches one file in fixed-size blocks over several threads and several mirrors, writes each
 * block at its offset in a partial file, and only puts that file under the target name once every
 * block is in and the digest, when given, matches. Run opens the partial file against a resume
 * record, resets the block bookkeeping, starts the threads and polls every 100 ms for slow
 * mirrors, cancellation and idleness. Each thread loops on TakeBlock, FetchBlock and, on failure,
 * Requeue. The counters, the pending deque, the per-mirror totals, the pace judge and the flights
 * all share one process-wide mutex, while the stop flag and byte counters are atomics read without
 * it. Fail records only the first message and stops every thread; after the join, Run decides
 * whether to commit, keep or discard the partial file.
 */
#include "download/download_task.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

#include "download/curl_easy.h"
#include "download/curl_share.h"
#include "download/download_manager.h"
#include "download/file_digest.h"
#include "download/header_line.h"
#include "download/partial_download.h"
#include "download/proxy_router.h"
#include "download/resume_record.h"
#include "download/url_credentials.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace {

// Both the supervising loop in Run and the idle wait in BlockLoop sleep for this long.
constexpr unsigned kPollMilliseconds = 100;

// Guards the block state of every task; held only for short list operations.
std::mutex& BlockLock() {
    // A function-local static gives one mutex for all tasks in the process, created on first use
    // in a thread-safe way.
    static std::mutex lock;
    return lock;
}

// Steady clock, so the idle limit and pace rates do not jump when the wall clock is changed.
int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

unsigned NextRandom() {
    // One generator per thread, seeded from the thread id's hash mixed with clock ticks, so
    // threads that requeue at the same moment draw different mirrors without locking.
    thread_local std::minstd_rand generator(static_cast<unsigned>(
        std::hash<std::thread::id>()(std::this_thread::get_id()) ^
        static_cast<size_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
    return static_cast<unsigned>(generator());
}

// Receives one block's answer. An answer longer than the block is cut off at once: it
// can only be a server that ignored the range, and it must never outgrow the block.
struct BlockReceiver {
    std::string data;
    size_t limit = 0;
    std::atomic<int64_t>* received = nullptr;  // the bytes so far, for the pace of the mirror
    const std::atomic<bool>* stop = nullptr;
    // HTTP only: the answer must be 206 naming exactly this Content-Range (or 200 when
    // the block is the whole file); judged when the headers are complete, so that a
    // server that ignores the range is refused before it sends the file.
    bool checkHeaders = false;
    std::string expectedRange;  // "bytes first-last/size"
    bool wholeFileAllowed = false;
    long status = 0;
    std::string contentRange;
    bool refused = false;
};

// Returning anything other than n makes libcurl end the transfer with a write error. Since data
// never exceeds limit, the subtraction cannot wrap: with 131000 of 131072 bytes held, a 100-byte
// chunk finds room for 72 and is refused.
size_t ReceiveBlockData(char* bytes, size_t size, size_t count, void* userData) {
    auto* receiver = static_cast<BlockReceiver*>(userData);
    const size_t n = size * count;
    if (n > receiver->limit - receiver->data.size())
        return 0;
    receiver->data.append(bytes, n);
    // Read by JudgePace through the flight's counter, so a block's progress is visible while it is
    // still in flight.
    receiver->received->store(static_cast<int64_t>(receiver->data.size()));
    return n;
}

// For the second block of a 300000-byte file the expected value is "bytes 131072-262143/300000"; a
// 200 is accepted only when one block spans the whole file.
bool AnswerNamesTheBlock(const BlockReceiver& receiver) {
    if (receiver.status == 206)
        return receiver.contentRange == receiver.expectedRange;
    return receiver.status == 200 && receiver.wholeFileAllowed;
}

size_t ReceiveBlockHeader(char* bytes, size_t size, size_t count, void* userData) {
    auto* receiver = static_cast<BlockReceiver*>(userData);
    const size_t n = size * count;
    const std::string_view line(bytes, n);
    // A status line such as "HTTP/1.1 206 Partial Content" yields the three characters after the
    // first space, 206; a line without a space leaves status 0, which no check accepts.
    if (StartsWithNoCase(line, "http/")) {
        // A new answer (after an interim 1xx one) starts afresh.
        const size_t blank = line.find(' ');
        receiver->status =
            blank == std::string_view::npos
                ? 0
                : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
        receiver->contentRange.clear();
    } else if (StartsWithNoCase(line, "content-range:")) {
        // 14 is the length of "content-range:", so only the value is kept.
        receiver->contentRange = TrimmedHeaderValue(line, 14);
    } else if (line == "\r\n" || line == "\n") {
        // Interim answers, and a proxy's 407 that libcurl answers with the sign-in.
        if ((receiver->status >= 100 && receiver->status < 200) || receiver->status == 407)
            return n;
        // Judged at the blank line that ends the final answer's headers, so returning 0 here
        // aborts before any body byte is written.
        if (!AnswerNamesTheBlock(*receiver)) {
            receiver->refused = true;
            return 0;
        }
    }
    return n;
}

// Lets a run that gives up end the transfers in flight instead of waiting for them.
int CheckStop(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the transfer, so a stopped run does not wait out the
    // block's time-out.
    return static_cast<BlockReceiver*>(userData)->stop->load() ? 1 : 0;
}

long BlockTimeoutMs(const DownloadBlock& block) {
    // A full 128 KiB block gives (131071 / 1024) / 10 = 12 seconds; the clamp keeps short blocks
    // at 10 s and caps very long ones at 300 s.
    int64_t seconds = ((block.end - block.start) / 1024) / 10;
    seconds = std::clamp<int64_t>(seconds, 10, 300);
    return static_cast<long>(seconds * 1000);
}

}  // namespace

// The block a thread is fetching; `active` and `block` are guarded by the block lock.
struct CDownloadTask::Flight {
    bool active = false;
    BlockInFlight block;
    // Atomic because the write callback updates it without the block lock.
    std::atomic<int64_t> received{0};
};

struct CDownloadTask::RunState {
    // One connection cache shared by the easy handles of all threads in this run, so blocks from
    // the same mirror can reuse connections.
    CurlShare connections;
    std::array<Flight, kThreadCount> flights;
    PartialDownload partial;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> lastProgressMs{0};
    std::atomic<int> threadsRunning{0};
    // Written once, by the first failure, under the block lock.
    bool failed = false;
    std::wstring failureMessage;
};

bool CDownloadTask::Run() {
    if (mirrors.empty() || size <= 0)
        return false;
    CDownloadManager& manager = *manager_;
    const std::wstring target = text::SystemToWide(targetPath);

    // Lives on Run's stack and is used by reference in every thread; the threads are joined before
    // it goes away.
    RunState run;
    // With a digest, a file already under the target name (one that failed it) stays until
    // a copy proven right replaces it; a later run checks it again before using it.
    const bool keepTarget = !sha256.empty() && platform::PathExists(target);
    ResumeRecord wanted;
    wanted.name = name;
    wanted.size = size;
    wanted.sha256 = sha256;
    for (size_t i = 0; i < mirrors.size(); ++i)
        wanted.validators.emplace_back(MirrorKey(mirrors[i]),
                                       i < validators.size() ? validators[i] : std::string());
    std::wstring discarded;
    // Open may throw away an earlier partial file that no longer matches the wanted record;
    // discarded then holds the reason, which is logged even when opening still succeeds.
    const bool opened = run.partial.Open(target, wanted, kBlockSize, discarded);
    if (!discarded.empty())
        manager.Log(L"Download\t文件%s的未完成下载不能继续（%s），重新下载", targetPath, discarded);
    if (!opened) {
        run.partial.Discard();
        manager.Log(L"Download\t写文件%s失败", PartialDownload::PartPath(target));
        return false;
    }

    // After Open, so the done bits of the resumed record decide which blocks are skipped.
    ResetBlocks(run.partial.record());
    if (resumedBytes > 0 && onResumed)
        onResumed(resumedBytes);
    // Starts the idle clock now, so a run that never completes a block still hits maxIdleSeconds.
    run.lastProgressMs = NowMilliseconds();
    std::vector<std::thread> threads;
    threads.reserve(kThreadCount);
    try {
        for (int i = 0; i < kThreadCount; ++i) {
            // Counted before the thread exists, so the poll loop cannot see zero before a thread
            // has started. When creation throws, the count of the unstarted thread is undone and
            // Fail stops the threads already running.
            ++run.threadsRunning;
            threads.emplace_back([this, &run, i] {
                BlockLoop(run, run.flights[static_cast<size_t>(i)]);
                --run.threadsRunning;
            });
        }
    } catch (const std::system_error&) {
        --run.threadsRunning;
        Fail(run, text::Format(L"Download\t文件%s下载失败，无法启动下载线程", targetPath));
    }

    const int64_t idleLimitMs = static_cast<int64_t>(limits.maxIdleSeconds) * 1000;
    while (run.threadsRunning > 0) {
        platform::SleepMilliseconds(kPollMilliseconds);
        JudgePace(run);
        // Each check is skipped once stop is set; Fail would keep the first message anyway.
        if (!run.stop && cancel != nullptr && cancel->load())
            Fail(run, text::Format(L"Download\t文件%s下载已取消", targetPath));
        if (!run.stop && NowMilliseconds() - run.lastProgressMs > idleLimitMs)
            Fail(run, text::Format(L"Download\t文件%s下载失败，%d秒内没有块下载完成，停止下载",
                                   targetPath, limits.maxIdleSeconds));
    }
    for (std::thread& thread : threads)
        thread.join();

    bool complete;
    {
        std::lock_guard<std::mutex> guard(BlockLock());
        // completedBlocks includes the blocks resumed from the record, so a fully resumed file
        // counts as complete without any fetch.
        complete = !run.failed && completedBlocks >= blockCount;
        pending.clear();
    }
    // Closed before hashing and committing, so both see the whole written content.
    run.partial.Close();
    bool wrongContent = false;
    if (complete && !sha256.empty()) {
        std::string actual;
        // The digest covers the whole partial file, resumed blocks included, so a wrong resumed
        // block also fails here.
        if (!FileSha256(run.partial.partPath(), actual) || actual != sha256) {
            complete = false;
            wrongContent = true;
            run.failureMessage = text::Format(
                L"Download\t文件%s校验失败，SHA-256应为%s，实为%s", targetPath,
                text::SystemToWide(sha256),
                actual.empty() ? std::wstring(L"(无法读取)") : text::SystemToWide(actual));
        }
    }
    if (complete && !run.partial.Commit(target)) {
        complete = false;
        run.failureMessage = text::Format(L"Download\t写文件%s失败", targetPath);
    }
    if (complete)
        return true;

    // Nothing may stay under the target name that a later run would take as downloaded. The
    // blocks of a run that ended early stay for the next one, unless they proved wrong.
    if (wrongContent || !run.partial.Resumable())
        run.partial.Discard();
    // The target is removed unless it was kept for a later digest check.
    if (!keepTarget)
        platform::RemoveFile(target);
    manager.LogText(run.failureMessage);
    return false;
}

void CDownloadTask::ResetBlocks(const ResumeRecord& resumed) {
    std::lock_guard<std::mutex> guard(BlockLock());
    pending.clear();
    deliveredBytes.assign(mirrors.size(), 0);
    pace.Reset(mirrors.size());
    nextBlock = 0;
    dealtBlocks = 0;
    // Rounds up: a 300000-byte file has 2 full blocks plus one of 37856 bytes, 3 in all.
    blockCount = size / kBlockSize + (size % kBlockSize != 0 ? 1 : 0);
    resumedBlocks = resumed.done;
    // Pads a shorter record with not-done bits, or cuts a longer one, to exactly blockCount.
    resumedBlocks.resize(static_cast<size_t>(blockCount), false);
    completedBlocks = std::count(resumedBlocks.begin(), resumedBlocks.end(), true);
    resumedBytes = resumed.DoneBytes(kBlockSize);
}

bool CDownloadTask::TakeBlock(DownloadBlock& block, bool& allDone) {
    std::lock_guard<std::mutex> guard(BlockLock());
    allDone = completedBlocks >= blockCount;
    if (allDone)
        return false;
    if (!pending.empty()) {
        block = pending.front();
        pending.pop_front();
        // A requeued block keeps its mirror unless that mirror has since been judged slow.
        block.mirror = pace.Redeal(block.mirror);
        return true;
    }
    while (nextBlock < blockCount && resumedBlocks[static_cast<size_t>(nextBlock)])
        ++nextBlock;
    // False with allDone still false: the remaining blocks are in flight, and the caller keeps
    // polling because a failure may requeue one.
    if (nextBlock >= blockCount)
        return false;
    block = DownloadBlock{};
    // New blocks go round-robin over the mirrors, each deal then steered off slow mirrors.
    block.mirror =
        pace.Redeal(static_cast<size_t>(dealtBlocks++ % static_cast<int64_t>(mirrors.size())));
    // Byte numbers count from 1: block index 1 covers 131073 to 262144, and the last block ends at
    // size.
    block.start = nextBlock * kBlockSize + 1;
    block.end = nextBlock + 1 < blockCount ? (nextBlock + 1) * kBlockSize : size;
    ++nextBlock;
    return true;
}

void CDownloadTask::BlockLoop(RunState& run, Flight& flight) {
    while (!run.stop) {
        DownloadBlock block;
        bool allDone = false;
        if (TakeBlock(block, allDone)) {
            const int64_t startedMs = NowMilliseconds();
            {
                std::lock_guard<std::mutex> guard(BlockLock());
                // Published under the lock, so JudgePace never sees an active flight with stale
                // fields.
                flight.block = BlockInFlight{block.mirror, block.Length(), 0, startedMs};
                flight.received = 0;
                flight.active = true;
            }
            const bool fetched = FetchBlock(block, run, flight.received);
            // Block index from its first byte: start 131073 gives (131072) / 131072 = 1.
            if (fetched)
                run.partial.MarkDone((block.start - 1) / kBlockSize);
            {
                std::lock_guard<std::mutex> guard(BlockLock());
                flight.active = false;
                if (fetched) {
                    ++completedBlocks;
                    // These totals feed the progress snapshot and tell Requeue which mirrors have
                    // delivered.
                    deliveredBytes[block.mirror] += block.Length();
                    run.lastProgressMs = NowMilliseconds();
                    // Only successful blocks give pace samples, measured in bytes per millisecond.
                    pace.Record(block.mirror, block.Length(), run.lastProgressMs - startedMs);
                }
            }
            // After a stop, a failed block is neither requeued nor counted toward the failure
            // limit; it stays undone for a later run.
            if (!fetched && !run.stop && !Requeue(block)) {
                Fail(run, text::Format(
                              L"Download\t文件%s下载失败，块(%09I64d-%09I64d)已失败%d次，停止下载",
                              targetPath, block.start, block.end, block.failures + 1));
            }
        } else if (allDone) {
            return;
        }
        platform::SleepMilliseconds(kPollMilliseconds);
    }
}

void CDownloadTask::JudgePace(RunState& run) {
    std::vector<size_t> slow;
    {
        std::lock_guard<std::mutex> guard(BlockLock());
        // A snapshot taken under the lock, with each atomic byte count read into its copy.
        std::vector<BlockInFlight> flying;
        for (Flight& flight : run.flights) {
            if (!flight.active)
                continue;
            flying.push_back(flight.block);
            flying.back().received = flight.received;
        }
        // Logging happens after the lock is released, so no manager call runs while the block lock
        // is held.
        slow = pace.Judge(flying, NowMilliseconds());
    }
    for (const size_t mirror : slow)
        manager_->Log(L"Download\t服务器%s速度过慢，其余块改由其他服务器下载",
                      MirrorKey(mirrors[mirror]));
}

bool CDownloadTask::Requeue(DownloadBlock block) {
    std::lock_guard<std::mutex> guard(BlockLock());
    // Every mirror may fail a block now and then; only a block that keeps failing wherever
    // it goes ends the run.
    const int allowed =
        limits.maxBlockFailures * static_cast<int>(std::max<size_t>(1, mirrors.size()));
    if (block.failures + 1 >= allowed)
        return false;
    ++block.failures;
    // A failing block moves to a mirror that has delivered, as soon as there is one.
    std::vector<size_t> delivering;
    for (size_t i = 0; i < deliveredBytes.size(); ++i)
        if (deliveredBytes[i] > 0)
            delivering.push_back(i);
    // The draw may return the mirror that just failed, when it is the only one that has delivered.
    const unsigned r = NextRandom();
    block.mirror = delivering.empty() ? r % mirrors.size() : delivering[r % delivering.size()];
    pending.push_back(std::move(block));
    return true;
}

// Returns false so a failing fetch can end with return Fail(...).
bool CDownloadTask::Fail(RunState& run, const std::wstring& message) {
    {
        std::lock_guard<std::mutex> guard(BlockLock());
        if (!run.failed) {
            run.failed = true;
            run.failureMessage = message;
        }
    }
    // Set outside the lock; threads see it at their next loop check and in-flight transfers at the
    // next progress callback.
    run.stop = true;
    return false;
}

bool CDownloadTask::FetchBlock(const DownloadBlock& block, RunState& run,
                               std::atomic<int64_t>& received) {
    CDownloadManager& manager = *manager_;
    const UrlCredentials parts = SplitUrlCredentials(mirrors[block.mirror]);
    manager.Log(L"Download\t启动线程下载文件%s，块(%09I64d-%09I64d)", parts.url, block.start,
                block.end);
    CurlEasy curl;
    if (!curl)
        return false;

    BlockReceiver receiver;
    receiver.limit = static_cast<size_t>(block.Length());
    receiver.received = &received;
    receiver.stop = &run.stop;
    receiver.data.reserve(receiver.limit);
    // The Range header is 0-based and inclusive: bytes 1 to 131072 are requested as "0-131071".
    const std::string range =
        text::WideToSystem(text::Format(L"%I64d-%I64d", block.start - 1, block.end - 1));
    const long timeoutMs =
        limits.blockTimeoutMs > 0 ? limits.blockTimeoutMs : BlockTimeoutMs(block);
    curl_easy_setopt(curl.get(), CURLOPT_URL, parts.url.c_str());
    // Without a share handle, each block opens its own connection.
    if (run.connections.get() != nullptr) {
        curl_easy_setopt(curl.get(), CURLOPT_SHARE, run.connections.get());
        // An idle connection per thread stays in the cache (libcurl keeps five).
        curl_easy_setopt(curl.get(), CURLOPT_MAXCONNECTS, static_cast<long>(kThreadCount));
    }
    // Apart, so that a ":" in the user name cannot move into the password.
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, parts.user.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, parts.password.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &ReceiveBlockData);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(curl.get(), CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_MAX_RECV_SPEED_LARGE,
                     static_cast<curl_off_t>(kMaxReceiveBytesPerSecond));
    // Makes an HTTP error status end the transfer as a libcurl error instead of storing an error
    // page as block data.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    // Progress must be switched on, or the stop callback is never called.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &CheckStop);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &receiver);
    // A prefix test that covers both http and https; other protocols get no header check.
    receiver.checkHeaders = parts.url.rfind("http", 0) == 0;
    if (receiver.checkHeaders) {
        receiver.expectedRange = text::WideToSystem(
            text::Format(L"bytes %I64d-%I64d/%I64d", block.start - 1, block.end - 1, size));
        receiver.wholeFileAllowed = block.start == 1 && block.end == size;
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, &ReceiveBlockHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &receiver);
    }

    const CURLcode result = router_->Perform(curl.get(), parts.url);
    // Judged again after a completed transfer, so an answer whose headers never reached the blank
    // line still cannot pass.
    if (receiver.checkHeaders && result == CURLE_OK && !AnswerNamesTheBlock(receiver))
        receiver.refused = true;
    // Checked before the result, because a refusal reaches here as a write error from libcurl.
    if (receiver.refused) {
        if (!run.stop)
            manager.Log(
                L"Download\t文件%s，块(%09I64d-%09I64d)下载失败，HTTPcode(%d)，Content-Range(%s)",
                parts.url, block.start, block.end, receiver.status, receiver.contentRange);
        return false;
    }
    if (result != CURLE_OK) {
        if (!run.stop)
            manager.Log(L"Download\t文件%s，块(%09I64d-%09I64d)下载失败，CURLcode(%d)", parts.url,
                        block.start, block.end, static_cast<int>(result));
        return false;
    }
    long code = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400) {
        manager.Log(L"Download\t文件%s，块(%09I64d-%09I64d)下载失败，CURLcode(%d)，HTTPcode(%d)",
                    parts.url, block.start, block.end, 0, code);
        return false;
    }
    // A short answer, such as a server that closed early or a protocol that ignored the range, is
    // a failed fetch.
    if (static_cast<int64_t>(receiver.data.size()) != block.Length()) {
        manager.Log(L"Download\t文件%s，块(%09I64d-%09I64d)下载失败，收到%I64d字节，HTTPcode(%d)",
                    parts.url, block.start, block.end, static_cast<int64_t>(receiver.data.size()),
                    code);
        return false;
    }
    // A write failure is not a mirror's fault, so it stops the whole run rather than requeuing the
    // block.
    if (!run.partial.WriteAt(block.start - 1, receiver.data.data(), receiver.data.size()))
        return Fail(run, text::Format(L"Download\t写文件%s失败", run.partial.partPath()));
    manager.Log(L"Download\t文件%s，块(%09I64d-%09I64d)下载完成，CURLcode(%d)，HTTPcode(%d)",
                parts.url, block.start, block.end, 0, code);
    return true;
}

// Counts resumed bytes plus whole blocks delivered in this run; bytes of blocks still in flight
// are left out.
int64_t CDownloadTask::GetDoneBytes() {
    int64_t total = 0;
    {
        std::lock_guard<std::mutex> guard(BlockLock());
        total = resumedBytes;
        for (const int64_t bytes : deliveredBytes)
            total += bytes;
    }
    // The previous total moves back one snapshot, so GetPreviousDoneBytes and this result give the
    // progress made between two calls.
    previousDone = currentDone;
    currentDone = total;
    return total;
}

int64_t CDownloadTask::GetPreviousDoneBytes() const {
    return previousDone;
}
