// Whole programs on the headless backend, run as processes and driven by a script: what they
// print and how they end.

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

namespace {

// What one run left behind. The defaults describe a run that never started, so an early return
// from RunProgram fails the exited check in the test; -1 lies outside the 0 to 255 that
// WEXITSTATUS can give.
struct Outcome {
    bool exited = false; // normally, not by a signal
    int exitCode = -1;
    std::vector<std::string> lines;
};

// Runs `program` with the script in its environment and collects its standard output.
Outcome RunProgram(const std::string& program, std::string_view arguments,
                   std::string_view script) {
    // The child started by popen inherits this process's environment, so the script has to be set
    // first. The string_view need not end in a null byte, hence the std::string; setenv copies the
    // value, so the temporary may go. The final 1 replaces a value already present.
    if (setenv("WORTSUCHE_HEADLESS_SCRIPT", std::string(script).c_str(), 1) != 0) {
        ADD_FAILURE() << "setenv failed";
        return {};
    }
    // popen hands the command to a shell. The quotes keep a program path with spaces in one piece,
    // while the arguments stay unquoted and are split into words.
    const std::string command = "'" + program + "' " + std::string(arguments);
    Outcome outcome;
    // Only standard output goes through the pipe; standard error stays that of the test program.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        // The variable must be removed on this path too, or it would stay in the environment of
        // the test program.
        unsetenv("WORTSUCHE_HEADLESS_SCRIPT");
        return outcome;
    }
    std::string output;
    char buffer[4096];
    std::size_t read = 0;
    // fread may deliver fewer bytes than the buffer holds, so only the count read is appended; 0
    // means end of output or an error. Reading to the end comes before pclose, since a child still
    // writing to a closed pipe could be killed by SIGPIPE.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    const int status = pclose(pipe);
    unsetenv("WORTSUCHE_HEADLESS_SCRIPT");
    // The macros apply only to a real wait status, so the -1 of a failed pclose is ruled out
    // first, and WEXITSTATUS has a meaning only when WIFEXITED holds.
    outcome.exited = status != -1 && WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    // Splits at newlines and drops them: "a\nb\n" and "a\nb" both give a and b, "a\n\nb" gives an
    // empty line in between, and empty output gives no lines.
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            outcome.lines.push_back(output.substr(start));
            break;
        }
        outcome.lines.push_back(output.substr(start, end - start));
        // After a final newline start equals the size and the loop ends, so no empty line is
        // added.
        start = end + 1;
    }
    return outcome;
}

// Paths of the programs to run, given by macros. The cases hold pointers to these strings, so they
// need static lifetime.
const std::string kTool = WORTSUCHE_HEADLESS_EXE;
const std::string kToolWithoutForm = WORTSUCHE_HEADLESS_NOFORM_EXE;
const std::string kFixture = WORTSUCHE_PROCESS_FIXTURE_EXE;

// The two literals join into one expected output line, the message of EResNotFound behind the
// prefix of a prompt.
const std::string kNotFound =
    "prompt: Form resource TForm1 not found. For resourceless forms CreateNew constructor must be "
    "used. See the global variable RequireDerivedFormResource.";
const std::string kUnpublished =
    "prompt: Error reading Button1.OnClick: Invalid value for property";

// One run and its expected result. The string_views refer to literals in the tables below and own
// nothing; a string built at run time would have to outlive the tests.
struct ProcessCase {
    std::string_view what;
    const std::string* program;
    std::string_view arguments;
    std::string_view script;
    int exitCode;
    std::vector<std::string> output; // every line, in order
    // GoogleTest prints the parameter of a failing case through this operator, so the report shows
    // the description instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ProcessCase& c) {
        return out << c.what;
    }
};

class Process : public ::testing::TestWithParam<ProcessCase> {};

TEST_P(Process, PrintsAndEndsAsExpected) {
    const ProcessCase& c = GetParam();
    const Outcome outcome = RunProgram(*c.program, c.arguments, c.script);
    ASSERT_TRUE(outcome.exited) << "ended by a signal";
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.lines, c.output);
}

// "Wortsuche im String" has 19 characters, and im starts at position 11, counted from 1. Straße
// gives 7 and ß position 5 because ß takes two bytes in UTF-8; Backspace removes the e, leaving 6,
// and the old result stays 5 because no new search was made. In banana the first ana is at 2. The
// cases without the form expect exit code 217 once the prompt is answered with continue, and 0
// after abort or with no answer; the command print Form1 adds no line.
INSTANTIATE_TEST_SUITE_P(
    Tool, Process,
    ::testing::Values(
        ProcessCase{"types, searches with Space on the button, closes",
                    &kTool,
                    "",
                    "type Wortsuche im String\n"
                    "print EdtStringZeichenZahl\n"
                    "key Tab\n"
                    "key Tab\n"
                    "type im\n"
                    "key Tab\n"
                    "key Space\n"
                    "print EdtErgebnis\n"
                    "close\n"
                    "print EdtErgebnis\n",
                    0,
                    {"EdtStringZeichenZahl=19", "EdtErgebnis=11"}},
        ProcessCase{
            "pastes, clicks, ends when the script is done",
            &kTool,
            "",
            "paste Straße\n"
            "print EdtStringZeichenZahl\n"
            "click EdtWortSuche\n"
            "type ß\n"
            "click Button1\n"
            "print EdtErgebnis\n"
            "click EdtStringEingabe\n"
            "key Backspace\n"
            "print EdtStringZeichenZahl\n"
            "print EdtErgebnis\n",
            0,
            {"EdtStringZeichenZahl=7", "EdtErgebnis=5", "EdtStringZeichenZahl=6", "EdtErgebnis=5"}},
        ProcessCase{
            "Enter in the word field does not search, Shift+Tab and Enter on the button does",
            &kTool,
            "",
            "type banana\n"
            "click EdtWortSuche\n"
            "type ana\n"
            "key Enter\n"
            "print EdtErgebnis\n"
            "key Tab\n"
            "key Tab\n"
            "shift-key Tab\n"
            "key Enter\n"
            "print EdtErgebnis\n"
            "print EdtWortSuche\n",
            0,
            {"EdtErgebnis=", "EdtErgebnis=2", "EdtWortSuche=ana"}},
        ProcessCase{
            "without its form, no answer", &kToolWithoutForm, "", "print Form1\n", 0, {kNotFound}},
        ProcessCase{"without its form, continue",
                    &kToolWithoutForm,
                    "",
                    "answer continue\n",
                    217,
                    {kNotFound}},
        ProcessCase{
            "without its form, abort", &kToolWithoutForm, "", "answer abort\n", 0, {kNotFound}},
        // A host that cannot block answers the prompt later, from its loop.
        ProcessCase{"without its form, continue later",
                    &kToolWithoutForm,
                    "",
                    "defer-prompts\n"
                    "answer-open continue\n",
                    217,
                    {kNotFound}},
        ProcessCase{"without its form, abort later",
                    &kToolWithoutForm,
                    "",
                    "defer-prompts\n"
                    "answer-open abort\n",
                    0,
                    {kNotFound}},
        ProcessCase{"without its form, no answer before the loop ends",
                    &kToolWithoutForm,
                    "",
                    "defer-prompts\n",
                    0,
                    {kNotFound}}));

// The prompt open while the loop runs on: no input reaches the form until it is answered.
INSTANTIATE_TEST_SUITE_P(HandlerExceptionsAnsweredLater, Process,
                         ::testing::Values(ProcessCase{"continue",
                                                       &kFixture,
                                                       "",
                                                       "defer-prompts\n"
                                                       "click Button1\n"
                                                       "click Button4\n"
                                                       "print EdtLog\n"
                                                       "answer-open continue\n"
                                                       "click Button4\n"
                                                       "print EdtLog\n",
                                                       0,
                                                       {"prompt: Fehler im Handler",
                                                        "EdtLog=", "EdtLog=1"}},
                                           ProcessCase{"abort",
                                                       &kFixture,
                                                       "",
                                                       "defer-prompts\n"
                                                       "click Button1\n"
                                                       "answer-open abort\n"
                                                       "click Button4\n"
                                                       "print EdtLog\n",
                                                       0,
                                                       {"prompt: Fehler im Handler"}}));

// The answers stand before the clicks that need them and are used up one per prompt, in order.
// Button1 and Button3 raise and prompt, Button2 raises silently and takes no answer, and a click
// on Button4 that gets through adds 1 to EdtLog. After continue the program runs on, so Button4
// and print still work; after abort the rest of the script yields no output and the exit code is
// 0. An exception at start differs: continue ends with 217, and the print that follows gives no
// line either way.
INSTANTIATE_TEST_SUITE_P(
    HandlerExceptions, Process,
    ::testing::Values(
        ProcessCase{"ui::Exception, continue",
                    &kFixture,
                    "",
                    "answer continue\n"
                    "click Button1\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Fehler im Handler", "EdtLog=1"}},
        ProcessCase{"ui::Exception, abort",
                    &kFixture,
                    "",
                    "answer abort\n"
                    "click Button1\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Fehler im Handler"}},
        ProcessCase{"std::runtime_error, continue",
                    &kFixture,
                    "",
                    "answer continue\n"
                    "click Button3\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Laufzeitfehler", "EdtLog=1"}},
        ProcessCase{"std::runtime_error, abort",
                    &kFixture,
                    "",
                    "answer abort\n"
                    "click Button3\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Laufzeitfehler"}},
        ProcessCase{"EAbort is silent",
                    &kFixture,
                    "",
                    "click Button2\n"
                    "click Button4\n"
                    "click Button2\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"EdtLog=2"}},
        ProcessCase{"one prompt for each exception",
                    &kFixture,
                    "",
                    "answer continue\n"
                    "answer continue\n"
                    "click Button1\n"
                    "click Button2\n"
                    "click Button3\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Fehler im Handler", "prompt: Laufzeitfehler", "EdtLog=1"}},
        ProcessCase{"the second prompt aborts",
                    &kFixture,
                    "",
                    "answer continue\n"
                    "answer abort\n"
                    "click Button1\n"
                    "click Button4\n"
                    "print EdtLog\n"
                    "click Button3\n"
                    "click Button4\n"
                    "print EdtLog\n",
                    0,
                    {"prompt: Fehler im Handler", "EdtLog=1", "prompt: Laufzeitfehler"}},
        ProcessCase{"unpublished handler at start, continue",
                    &kFixture,
                    "unpublished",
                    "answer continue\nprint EdtLog\n",
                    217,
                    {kUnpublished}},
        ProcessCase{"unpublished handler at start, abort",
                    &kFixture,
                    "unpublished",
                    "answer abort\nprint EdtLog\n",
                    0,
                    {kUnpublished}},
        ProcessCase{
            "the published variant starts", &kFixture, "", "print EdtLog\n", 0, {"EdtLog="}}));

} // namespace
