// Runs the built arena-assets program. It links only the engine, so the sets it checks here use no
// test types: a clean engine-only set, and the broken set (whose errors do not depend on types).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace arena::testing {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 for a run that did not exit normally, which no expected code equals.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, not as a failure.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program through the shell with its two output streams sent to files in a temporary
// folder. The files are read back before return, while that folder still exists. The arguments go
// in unquoted so that the shell splits them, which is why paths come through FixtureArg. The env
// text stands in front of the program and so sets a variable for that one command.
ProgramRun RunAssetsProgram(const std::string& args, const std::string& env = "") {
    TempDir tmp;
    const fs::path program = BinaryDir() / "apps/arena-assets/arena-assets";
    const std::string command = env + " '" + program.string() + "' " + args + " >'" +
                                (tmp.Path() / "out").string() + "' 2>'" + (tmp.Path() / "err").string() + "'";
    int status = std::system(command.c_str());
    ProgramRun run;
    // std::system gives a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, and WEXITSTATUS turns it into 2 again.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(tmp.Path() / "out");
    run.err = ReadText(tmp.Path() / "err");
    return run;
}

// The single quotes keep a path with spaces as one shell word.
std::string FixtureArg(const char* name) {
    return "'" + (SourceDir() / "tests/fixtures/assets" / name).string() + "'";
}

// Three exit codes are told apart: 0 for content without errors, 1 for content with errors or no
// folder at all, 2 for a command the program does not know.
TEST(ArenaAssetsProgramTest, ExitCodesAndOutputFollowTheContent) {
    struct Case {
        std::string args;
        std::string env;
        int exitCode;
        std::string outHas;
        std::string errHas;
    };
    // The second row passes no folder, so the one in ARENA_ASSETS_DIR has to be used. Fixture
    // folders are quoted there too, since the assignment is also read by the shell.
    const Case cases[] = {
        {"check " + FixtureArg("engine-only"), "", 0, "0 data assets, 1 template, 1 scene, 0 errors", ""},
        {"check", "ARENA_ASSETS_DIR=" + FixtureArg("engine-only"), 0, "engine-only: 0 data assets", ""},
        {"check " + FixtureArg("broken"), "", 1, " errors\n",
         "data/bad_syntax.json: malformed JSON: parse error at line 1"},
        {"check " + FixtureArg("missing"), "", 1, "1 error\n", "no assets folder"},
        {"check " + FixtureArg("audio-broken"), "", 1, "4 errors\n",
         "sounds/cut.wav: truncated: the RIFF header says 1644 bytes, the file has 100"},
        {"list " + FixtureArg("engine-only"), "", 0, "templates: Marker\nscenes: Lobby\n", ""},
        {"frobnicate", "", 2, "", "usage: arena-assets"},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunAssetsProgram(c.args, c.env);
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        // The empty strings differ in meaning: an empty outHas matches whatever was printed, while
        // an empty errHas demands that nothing at all went to stderr.
        if (c.errHas.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    }
}

TEST(ArenaAssetsProgramTest, CheckPrintsOneLinePerErrorNamingItsFile) {
    ProgramRun run = RunAssetsProgram("check " + FixtureArg("broken"));
    ASSERT_EQ(run.exitCode, 1);
    std::istringstream lines(run.err);
    int count = 0;
    // The count goes up once per line read, so after the loop it is the number of lines on stderr,
    // to be compared with the total in the summary on stdout.
    for (std::string line; std::getline(lines, line); ++count) {
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the folder name.
        bool knownFile =
            line.rfind("data/", 0) == 0 || line.rfind("templates/", 0) == 0 || line.rfind("scenes/", 0) == 0;
        EXPECT_TRUE(knownFile) << line;
    }
    EXPECT_NE(run.out.find(std::to_string(count) + " errors"), std::string::npos) << run.out;
    // Scene errors come from building the scene, which check does too.
    EXPECT_NE(run.err.find("scenes/Level.json: objects[1].position[1]: expected a number"),
              std::string::npos);
}

TEST(ArenaAssetsProgramTest, CheckReportsEverySoundOutsideTheSoundChannels) {
    ProgramRun run = RunAssetsProgram("check " + FixtureArg("sound-channels"));
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    // Keeps the file and the component path and cuts the message at the second ": ". In
    // "templates/Loud.json: components[0]: AudioSource..." the first is at 19, the search goes on
    // from 21 and finds the second at 34, leaving the first 34 characters. A line without a second
    // one is kept whole.
    for (std::string line; std::getline(err, line);)
        lines.push_back(line.substr(0, line.find(": ", line.find(": ") + 2)));
    // The driven source of Driven.json and the scene's music play on their channels.
    const std::vector<std::string> expected = {
        "templates/Loud.json: components[0]",
        "templates/Nested.json: children[0].components[0]",
        "templates/Nested.json: children[0].components[1]",
        "templates/Other.json: components[0]",
        "scenes/Stage.json: objects[1].components[0]",
    };
    // Comparing whole vectors also fixes the order of the errors and fails on an extra line, such
    // as one for Driven.json.
    EXPECT_EQ(lines, expected) << run.err;
    EXPECT_NE(run.err.find("templates/Loud.json: components[0]: AudioSource plays on no sound channel"),
              std::string::npos);
    EXPECT_NE(
        run.err.find("templates/Nested.json: children[0].components[1]: AudioSourceSetter names no sound "
                     "channel (settingType)"),
        std::string::npos);
    EXPECT_NE(run.out.find("5 errors"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace arena::testing
