#pragma once
// The fixture of the tests that start the game's programs: each program's stderr in its own file,
// arena-server on a free port with the shipped assets, and on a failure every program's output
// printed before they are killed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/child_process.h"
#include "tests/support/test_support.h"

namespace arena::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A program of the build: apps/<name>/<name>.
inline std::filesystem::path AppProgram(const std::string& name) {
    return BinaryDir() / "apps" / name / name;
}

class ProcessTest : public ::testing::Test {
protected:
    /// Starts `program` with its stderr in <logs>/<label>.log; it is killed when the test ends.
    ChildProcess& Start(const std::string& label, const std::filesystem::path& program,
                        const std::vector<std::string>& args) {
        children.push_back(std::make_unique<ChildProcess>(program, args, logs.Path() / (label + ".log")));
        labels.push_back(label);
        return *children.back();
    }
    /// arena-server on port 0 with the shipped assets and a data folder of its own, stopping by
    /// itself after `serverSeconds`; `extra` follows (and so overrides) those flags.
    ChildProcess& LaunchServer(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"-gameServerPort", "0",
                                      "--assets",        (SourceDir() / "assets").string(),
                                      "--data-dir",      (data.Path() / "server").string(),
                                      "--duration",      serverSeconds};
        args.insert(args.end(), extra.begin(), extra.end());
        return Start("server", AppProgram("arena-server"), args);
    }
    /// LaunchServer, returned once it serves, with `port` set to the port it serves on.
    ChildProcess& StartServer(const std::vector<std::string>& extra = {}) {
        ChildProcess& server = LaunchServer(extra);
        const auto started = server.WaitFor("server_started", {}, 20);
        EXPECT_TRUE(started) << "server did not start";
        port = started ? ChildProcess::Field(*started, "port") : "0";
        return server;
    }

    void TearDown() override {
        for (size_t i = 0; i < children.size() && HasFailure(); ++i) {
            children[i]->Pump();
            std::cerr << "---- " << labels[i] << " stdout\n";
            for (const std::string& line : children[i]->Lines()) std::cerr << line << "\n";
            std::cerr << "---- " << labels[i] << " stderr\n" << ReadFile(children[i]->StderrFile()) << "\n";
        }
        children.clear();  // kills whatever still runs
    }

    TempDir logs;
    TempDir data;
    std::string serverSeconds = "40";
    std::string port = "0";  ///< of the server StartServer started
    std::vector<std::unique_ptr<ChildProcess>> children;
    std::vector<std::string> labels;
};

}  // namespace arena::testing
