// arena-admin: sends one command to arena-server's admin console and prints the reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/base/flag_table.h"

namespace {

using namespace arena;

// Filled by the flag table. The two ways to reach the console are told apart by their defaults: an
// empty socketPath and a port of -1 mean "not given", and -1 cannot be typed because the flag
// accepts 1 to 65535.
struct AdminOptions {
    std::string socketPath;
    std::string host = "127.0.0.1";
    int port = -1;
    std::string passwordFile;
    double timeout = 5;
    bool help = false;
};

// Built on the first call and shared afterwards, so parsing and the usage text read the same rows
// and a flag added here shows up in both.
const FlagTable<AdminOptions>& Table() {
    static const FlagTable<AdminOptions> table = {
        {FlagSpec::Text("--socket", "PATH", "the server's --admin-socket"), Into(&AdminOptions::socketPath)},
        {FlagSpec::Text("--host", "ADDRESS", "the server's address for --port (default 127.0.0.1)"),
         Into(&AdminOptions::host)},
        {FlagSpec::Int("--port", "N", 1, 65535, "the server's --admin-port").What("a port"),
         Into(&AdminOptions::port)},
        {FlagSpec::Text("--password-file", "FILE",
                        "file whose first line is the password (else ARENA_ADMIN_PASSWORD)"),
         Into(&AdminOptions::passwordFile)},
        {FlagSpec::Float("--timeout", "SECONDS", 0.1, 60, "how long to wait for the answer (default 5)")
             .Unit("seconds"),
         Into(&AdminOptions::timeout)},
        {FlagSpec::Help(), Into(&AdminOptions::help)},
    };
    return table;
}

std::string Usage() {
    return "usage: arena-admin (--socket PATH | --port N [--host ADDRESS]) COMMAND [ARGS...]\n"
           "Sends COMMAND to arena-server's admin console and prints the reply.\n\n" +
           Table().Usage(26) +
           "\ncommands: players | kick ID | ban ADDRESS SECONDS | unban ADDRESS | bans |\n"
           "          next RULE|- [MAP] | end | say TEXT | reload | help\n"
           "exit code: 0 ok, 1 the server refused it, 2 bad command line, 3 no console reached\n";
}

// Returns a connected descriptor that the caller must close, or -1 with `error` set and nothing
// left open. A non-empty socketPath selects the Unix socket; host and port are looked at only
// without one.
int Connect(const AdminOptions& o, std::string& error) {
    if (!o.socketPath.empty()) {
        // The braces zero the whole structure, which supplies the terminator after the path bytes
        // copied below.
        sockaddr_un address{};
        // The comparison is >= so that one byte stays free for the terminating zero: with a
        // sun_path of 108 bytes, 107 characters fit and 108 are refused.
        if (o.socketPath.size() >= sizeof address.sun_path) {
            error = "the socket path is too long";
            return -1;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, o.socketPath.c_str(), o.socketPath.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        // The message is built before close(), which may change errno.
        error = "cannot connect to " + o.socketPath + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The flag's range keeps the port within 16 bits, so the cast loses nothing; htons puts it in
    // network byte order.
    address.sin_port = htons(static_cast<uint16_t>(o.port));
    // inet_pton takes only a numeric dotted address and does no name lookup, so 'localhost' ends
    // here with the message.
    if (inet_pton(AF_INET, o.host.c_str(), &address.sin_addr) != 1) {
        error = "--host needs an IPv4 address, got '" + o.host + "'";
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    error = "cannot connect to " + o.host + ":" + std::to_string(o.port) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
}

// send() may take only part of the text, so the loop continues from the first unsent byte; false
// means the connection failed before everything was handed over.
bool SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL makes a console that has hung up a failed call here; without it the default
        // SIGPIPE would end the program before it could print its message.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

/// Reads reply lines until the last one ("ok" or "error ..."); false on a timeout or a close.
bool ReadReply(int fd, double timeout, std::vector<std::string>& lines) {
    // Holds the bytes of a line whose end has not arrived yet. If "a\nok" comes first and "\n"
    // later, "a" is stored at once and "ok" waits here for the second read.
    std::string pending;
    while (true) {
        size_t end;
        // Every complete line is used up before waiting again, since one read can bring several
        // lines and the last of them may already finish the reply.
        while ((end = pending.find('\n')) != std::string::npos) {
            lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            // The closing line stays in `lines`, so after true the vector is never empty and its
            // back() is the verdict; main relies on both.
            const std::string& last = lines.back();
            if (last == "ok" || last.rfind("error", 0) == 0) return true;
        }
        pollfd p{fd, POLLIN, 0};
        // The wait starts afresh for each read, so a reply arriving in pieces may take longer in
        // total than `timeout`. The value is in seconds and poll wants milliseconds: 0.1 becomes
        // 100.
        if (poll(&p, 1, static_cast<int>(timeout * 1000)) <= 0) return false;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

// A named file takes the place of the environment variable: if it cannot be read the result is
// false, with no fallback to the variable. An empty password counts as none.
bool ReadPassword(const AdminOptions& o, std::string& password) {
    if (!o.passwordFile.empty()) {
        std::ifstream in(o.passwordFile);
        if (!in || !std::getline(in, password)) return false;
        // getline removes the '\n' but leaves the '\r' of a file with Windows line ends, which
        // would otherwise be sent as part of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
    } else if (const char* env = std::getenv("ARENA_ADMIN_PASSWORD")) {
        password = env;
    }
    return !password.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    AdminOptions options;
    std::vector<std::string> command;
    std::string error;
    // Words that are no flag of the table are collected as the command and its arguments.
    const FlagLineRules rules{.unknown = &command};
    if (!Table().Parse(args, 1, options, error, rules)) {
        std::cerr << "arena-admin: " << error << "\n" << Usage();
        return 2;
    }
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    // The equality holds when both ways or neither were given. With only --port 7000 it compares
    // true with false, and the program goes on.
    if (command.empty() || options.socketPath.empty() == (options.port < 0)) {
        std::cerr << "arena-admin: give a command and one of --socket or --port\n" << Usage();
        return 2;
    }
    std::string password;
    // A password is demanded for the TCP port only. Over the Unix socket it stays empty, and the
    // sign-in below is skipped.
    if (options.port >= 0 && !ReadPassword(options, password)) {
        std::cerr << "arena-admin: no password: --password-file FILE or ARENA_ADMIN_PASSWORD\n";
        return 2;
    }
    const int fd = Connect(options, error);
    if (fd < 0) {
        std::cerr << "arena-admin: " << error << "\n";
        return 3;
    }
    std::vector<std::string> reply;
    // The sign-in is an exchange of its own: its reply is read to the end before the command goes
    // out, so the two answers cannot mix.
    if (!password.empty()) {
        if (!SendAll(fd, "auth " + password + "\n") || !ReadReply(fd, options.timeout, reply)) {
            std::cerr << "arena-admin: the console did not answer the sign-in\n";
            close(fd);
            return 3;
        }
        if (reply.back() != "ok") {
            std::cerr << "arena-admin: " << reply.back() << "\n";
            close(fd);
            return 1;
        }
        // Without this the sign-in's "ok" would be printed as the first line of the command's
        // output.
        reply.clear();
    }
    std::string line;
    // The words are joined by single spaces into one console line, so `say hello all` and `say
    // "hello all"` send the same text.
    for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
    if (!SendAll(fd, line + "\n") || !ReadReply(fd, options.timeout, reply)) {
        std::cerr << "arena-admin: no answer from the console\n";
        close(fd);
        return 3;
    }
    close(fd);
    // Everything but the closing line goes to stdout. The verdict shows as the exit code, and a
    // refusal also goes to stderr.
    for (size_t i = 0; i + 1 < reply.size(); ++i) std::cout << reply[i] << "\n";
    if (reply.back() == "ok") return 0;
    std::cerr << "arena-admin: " << reply.back() << "\n";
    return 1;
}
