/*
 * Runs matches in forked child processes and gathers one record from each over a pipe. PlayAll
 * keeps up to `parallel` children going, polls their pipes, collects the text in a Running entry
 * and, at end of file, reaps the child and lets Ended turn text and exit status into a record.
 * Results are stored by job index, so the order in which children finish does not matter.
 */
#include "apps/arena-balance/lab_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <fmt/format.h>

namespace arena::lab {
namespace {

struct Running {
    pid_t pid = -1;
    int fd = -1;
    size_t job = 0;
    std::string text;
};

// A pipe may take just part of the text, so the loop goes on from where the last write stopped. On
// a real error it gives up quietly; the parent then gets a line that does not read and reports the
// match as failed.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

/// The child's side: play, send the record's line, leave without running this process's exit code.
[[noreturn]] void Child(const MatchJob& job, int fd, const MatchPlayer& play) {
    // The game's own event lines are not the lab's output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    WriteAll(fd, RecordLine(play(job)) + "\n");
    close(fd);
    _exit(0);
}

std::string Clock(double seconds) {
    // Rounds to whole seconds before choosing the form, so 59.6 prints as `1m00s` and not as
    // `60s`.
    const auto s = static_cast<long>(seconds + 0.5);
    return s >= 60 ? fmt::format("{}m{:02}s", s / 60, s % 60) : fmt::format("{}s", s);
}

void Progress(size_t done, size_t total, double elapsed, bool tty) {
    constexpr int kWidth = 30;
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    // Without a terminal, a line per tenth keeps a log readable.
    if (!tty && done != total && (done * 10 / total) == ((done - 1) * 10 / total)) return;
    const int filled = static_cast<int>(share * kWidth);
    // Assumes the remaining matches finish at the average pace so far: 10 of 40 done in 30 s
    // leaves 30 × 3 s, shown as `1m30s`.
    const double left =
        done > 0 ? elapsed / static_cast<double>(done) * static_cast<double>(total - done) : 0;
    const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                            std::string(static_cast<size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "%s[%s] %zu/%zu matches  %s  ETA %s%s", tty ? "\r" : "", bar.c_str(), done, total,
                 Clock(elapsed).c_str(), Clock(left).c_str(), tty && done != total ? "" : "\n");
    std::fflush(stderr);
}

MatchRecord Ended(const MatchJob& job, const Running& run, int status) {
    MatchRecord record;
    std::string line = run.text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // A line that reads back counts whatever the exit status was. The job is put back from the
    // parent's copy because the line does not carry its `overrides` flag.
    if (ReadRecordLine(line, record)) {
        record.job = job;
        return record;
    }
    record = MatchRecord{};
    record.job = job;
    record.error = WIFSIGNALED(status)
                       ? fmt::format("the match's process died of signal {}", WTERMSIG(status))
                       : fmt::format("the match's process sent no record (exit {})", WEXITSTATUS(status));
    return record;
}

}  // namespace

std::vector<MatchRecord> PlayAll(const std::vector<MatchJob>& jobs, int parallel, const MatchPlayer& play) {
    std::vector<MatchRecord> records(jobs.size());
    std::vector<Running> running;
    size_t next = 0, done = 0;
    const bool tty = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    std::fflush(nullptr);  // nothing buffered may be written twice
    while (done < jobs.size()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            int fds[2];
            if (pipe(fds) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                Child(jobs[next], fds[1], play);
            }
            // The parent has to drop its write end before the next fork. While any process holds
            // it open, read never reports end of file and the match would not finish.
            close(fds[1]);
            // A failed fork ends this round of starts. Matches already running go on, and the
            // start is tried again after the next poll.
            if (pid < 0) {
                close(fds[0]);
                break;
            }
            running.push_back({pid, fds[0], next, {}});
            ++next;
        }
        if (running.empty()) {
            // No process could be started: what is left fails.
            for (; next < jobs.size(); ++next, ++done) {
                records[next].job = jobs[next];
                records[next].error = "no process could be started";
            }
            break;
        }
        std::vector<pollfd> polls;
        for (const Running& r : running) polls.push_back({r.fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), 1000) < 0 && errno != EINTR) break;
        // Entry i of `polls` belongs to entry i of `running`. Walking backwards keeps that true
        // for the entries still to visit when a finished one is erased.
        for (size_t i = polls.size(); i-- > 0;) {
            // Tests for any event, not just POLLIN, since a closed pipe can show up as POLLHUP
            // alone.
            if (polls[i].revents == 0) continue;
            Running& r = running[i];
            char buffer[4096];
            const ssize_t n = read(r.fd, buffer, sizeof buffer);
            if (n > 0) {
                r.text.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            close(r.fd);
            int status = 0;
            // The pipe is already at end of file, so this waits at most for the child's last
            // steps; it also keeps finished children from piling up as zombies.
            waitpid(r.pid, &status, 0);
            records[r.job] = Ended(jobs[r.job], r, status);
            running.erase(running.begin() + static_cast<long>(i));
            ++done;
            Progress(done, jobs.size(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), tty);
        }
    }
    return records;
}

}  // namespace arena::lab
