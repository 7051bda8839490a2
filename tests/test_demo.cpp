// The demo program run as its own process on real databases: its whole output
// byte for byte, its exit status, its closing wait and its process list entry.
#include "child_process.h"
#include "row_names.h"
#include "sample_table.h"
#include "scratch_database.h"
#include "test_target.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fbtest::ChildInput;
using fbtest::ChildProcess;
using fbtest::Credentials;
using fbtest::ScratchDatabase;

const std::string textBanner
    = "\n\n::- - - - -| asString |- - - - - - - - - - - - - - - - - - -\n\n";
const std::string typedBanner
    = "\n\n::- - - - - - - - - - - - - - - - - - - - - - - - - - - - - \n\n";
const std::string terminalPrompt = "Press any key to continue . . . ";
const std::string noValue = "<no value>";
std::string failureLine(int step)
{
    return step == 0 ? "\n :: error: 0\n" : "\n erro: " + std::to_string(step) + "\n";
}

std::string failureLines(std::initializer_list<int> steps)
{
    std::string lines;
    for (const int step : steps) {
        lines += failureLine(step);
    }
    return lines;
}

/// One row line: every value between single blanks, then a line feed.
std::string rowLine(const std::vector<std::string>& values)
{
    std::string line;
    for (const std::string& value : values) {
        line += " " + value + " ";
    }
    return line + "\n";
}

/// The whole output of a run. A row is absent when its fetch yields none.
struct Expected {
    std::string beforeListing;  ///< failure lines of the attach and the six statements
    std::optional<std::vector<std::string>> first;
    std::optional<std::vector<std::string>> second;
    std::optional<std::vector<std::string>> third;
    std::string closes;  ///< failure lines of the three closes

    std::string text() const
    {
        std::string out = beforeListing + textBanner;
        if (first) {
            out += rowLine(*first);
        }
        out += textBanner;
        if (second) {
            out += rowLine(*second);
        }
        out += typedBanner;
        if (third) {
            out += rowLine(*third);
        }
        return out + typedBanner + closes;
    }
};

/// A failed attach: every step after it fails too and the listing has no row.
std::string missingDatabaseOutput()
{
    return Expected{failureLines({0, 1, 2, 3, 4, 5, 6}), {}, {}, {}, failureLines({7, 8, 9})}
        .text();
}

// ---------------------------------------------------------------------------
// Running the demo

/// The demo's command line with `args`.
std::vector<std::string> demoCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {FBQUERY_DEMO_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

struct Run {
    std::string out;
    std::string err;
    int status = 0;
};

/// Runs the demo with standard input from /dev/null, to its end. With
/// isolateNetwork it has no route anywhere: the demo's default database path
/// names the host "c", which must not reach a name server.
Run runDemo(const std::vector<std::string>& args, bool isolateNetwork = false)
{
    ChildProcess demo(demoCommand(args), ChildInput::DevNull, isolateNetwork);
    if (!demo.started()) {
        return {};
    }
    demo.drain();
    return {demo.out(), demo.err(), demo.wait()};
}

/// The checks every run must pass: exit status 0, nothing on standard error,
/// the password nowhere in the output, and exactly the expected output.
void expectRun(const Run& run, const std::string& expected, const std::string& password)
{
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << fbtest::describeWaitStatus(run.status);
    EXPECT_EQ(run.err, "");
    if (!password.empty()) {
        // The password itself is never printed, not even here.
        EXPECT_EQ(run.out.find(password), std::string::npos) << "the output shows the password";
    }
    EXPECT_EQ(run.out, expected);
}

// ---------------------------------------------------------------------------
// Databases

/// The user the demo attaches as: on the server SYSDBA with its password; on
/// the embedded engine the owner VESK, whose password the engine does not check.
Credentials demoUser()
{
    if (fbtest::isServer()) {
        return fbtest::credentials();
    }
    return {"VESK", "Pw%s-9f3e-secret"};
}

/// A column of a demo table, with the value of its row as the demo prints it:
/// through asString and in the typed listing; null text for V0, which each
/// query's update overwrites (abc0, abc1 and abc2 are shown).
struct DemoColumn {
    support::SampleColumn column;
    const char* text;
    const char* typed;
};

/// What the demo prints of each column of the sample table (support/sample.sql).
/// Scaled numerics are the stored integer as a double divided by 10.0 once per
/// decimal place, as "%.21g" in the text listing and "%f" in the typed one;
/// 123456789012345678 (V5) has no exact double and starts from the nearest.
struct PrintedValue {
    const char* column;
    const char* text;
    const char* typed;
};
const PrintedValue samplePrinted[] = {
    {"V0", nullptr, nullptr},
    {"V1", "fixed     ", "fixed     "},
    {"V2", "-5", "-5"},
    {"V3", "123456", "123456"},
    {"V4", "1234567.89000000013039", "1234567.890000"},
    {"V5", "12345678901234.5664062", "12345678901234.566406"},
    {"V6", "123.400000000000005684", "123.400000"},
    {"V7", "2.5", "2.500000"},
    {"V8", "1234567890123.44995117", "1234567890123.449951"},
    {"V9", "123456.789000000018859", "123456.789000"},
    {"V10", "fifty percent 50%", "fifty percent 50%"},
    {"V11", "25/12/2010", "25/12/2010"},
    {"V12", "14:5:9", "14:5:9"},
    {"V13", "1/2/2011 3:4:5", "1/2/2011 3:4:5"},
    {"V14", "5000000000", "5000000000"},
    {"V15", "0.5", "0.500000"},
    {"V16", "-1.25", "-1.250000"},
    {"V17", "A text blob of the sample row.", "A text blob of the sample row."},
};

/// The sample table's columns with what the demo prints of them; throws when
/// the sample and samplePrinted no longer name the same columns.
const std::vector<DemoColumn>& sampleColumns()
{
    static const std::vector<DemoColumn> columns = [] {
        const std::vector<support::SampleColumn>& sample = support::sampleTable().columns;
        if (sample.size() != std::size(samplePrinted)) {
            throw std::logic_error("support/sample.sql has " + std::to_string(sample.size())
                                   + " columns; samplePrinted has "
                                   + std::to_string(std::size(samplePrinted)));
        }
        std::vector<DemoColumn> joined;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            if (sample[i].name != samplePrinted[i].column) {
                throw std::logic_error("sample column " + sample[i].name + " is printed as "
                                       + samplePrinted[i].column);
            }
            joined.push_back({sample[i], samplePrinted[i].text, samplePrinted[i].typed});
        }
        return joined;
    }();
    return columns;
}

/// The statements that make table VESK of the given columns with one row.
std::vector<std::string> tableStatements(const std::vector<DemoColumn>& columns)
{
    std::vector<support::SampleColumn> table;
    for (const DemoColumn& column : columns) {
        table.push_back(column.column);
    }
    return support::sampleStatements(table);
}

/// The three rows of a run over those columns: asString text for the first two
/// queries, typed text for the third (at most 18 columns).
Expected rowsOf(const std::vector<DemoColumn>& columns)
{
    Expected expected;
    for (int query = 0; query < 3; ++query) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < columns.size() && (query < 2 || i < 18); ++i) {
            const char* value = query < 2 ? columns[i].text : columns[i].typed;
            row.emplace_back(value != nullptr ? value : "abc" + std::to_string(query));
        }
        (query == 0 ? expected.first : query == 1 ? expected.second : expected.third) = row;
    }
    return expected;
}

/// A fresh database owned by the user the demo attaches as.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user_ = demoUser();
        if (fbtest::isServer()) {
            database_.emplace();
        } else {
            database_.emplace(fbtest::databaseLocation(fbtest::uniqueDatabaseName()), user_);
        }
        ASSERT_TRUE(database_->created()) << database_->error();
    }

    void TearDown() override { database_.reset(); }

    const std::string& path() const { return database_->path(); }
    const Credentials& user() const { return user_; }

    bool exec(const std::vector<std::string>& statements) const
    {
        for (const std::string& sql : statements) {
            if (!database_->exec(sql)) {
                return false;
            }
        }
        return true;
    }

    /// The demo's three arguments for this database.
    std::vector<std::string> arguments() const { return {user_.user, user_.password, path()}; }

    /// `args` with "$user", "$password" and "$path" replaced by this run's.
    std::vector<std::string> substituted(const std::vector<std::string>& args) const
    {
        std::vector<std::string> replaced;
        for (const std::string& arg : args) {
            replaced.push_back(arg == "$user"       ? user_.user
                               : arg == "$password" ? user_.password
                               : arg == "$path"     ? path()
                                                    : arg);
        }
        return replaced;
    }

    void expectOutput(const std::string& expected) const
    {
        expectRun(runDemo(arguments()), expected, user_.password);
    }

private:
    Credentials user_;
    std::optional<ScratchDatabase> database_;
};

// ---------------------------------------------------------------------------
// Output by database content

TEST(DemoMissingDatabase, PrintsEveryFailureAndTheBannersOnly)
{
    const Credentials user = demoUser();
    const std::string missing = fbtest::databaseLocation(fbtest::uniqueDatabaseName());
    expectRun(runDemo({user.user, user.password, missing}), missingDatabaseOutput(), user.password);
}

TEST_F(DemoTest, DatabaseWithoutTableFailsEveryStatementAndEveryClose)
{
    // A select that failed leaves no open cursor, so each close fails too.
    expectOutput(
        Expected{failureLines({1, 2, 3, 4, 5, 6}), {}, {}, {}, failureLines({7, 8, 9})}.text());
}

TEST_F(DemoTest, EmptyTablePrintsTheBannersAndNoFailure)
{
    ASSERT_TRUE(exec({"create table VESK (V0 varchar(10), V1 integer)"}));
    expectOutput(Expected{}.text());
}

TEST_F(DemoTest, SampleRowPrintsEveryValueInEachListing)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    expectOutput(rowsOf(sampleColumns()).text());
}

TEST_F(DemoTest, TypedListingStopsAtEighteenColumns)
{
    std::vector<DemoColumn> columns = sampleColumns();
    columns.push_back({{"V18", "varchar(10)", "'nineteen'"}, "nineteen", nullptr});
    ASSERT_TRUE(exec(tableStatements(columns)));
    expectOutput(rowsOf(columns).text());
}

TEST_F(DemoTest, OnlyTheFirstRowIsPrinted)
{
    // The updates make the rows alike, so which one comes first does not matter.
    ASSERT_TRUE(exec({"create table VESK (V0 varchar(10), V1 varchar(10))",
                      "insert into VESK values ('one', 'same')",
                      "insert into VESK values ('two', 'same')"}));
    expectOutput(
        Expected{"", {{"abc0", "same"}}, {{"abc1", "same"}}, {{"abc2", "same"}}, ""}.text());
}

// Tables of fewer than 18 columns: the typed listing prints the columns there
// are; a value that cannot be rendered shows the marker and the row goes on.
struct TableCase {
    const char* name;
    std::vector<DemoColumn> columns;
};

void PrintTo(const TableCase& testCase, std::ostream* out) { *out << testCase.name; }

class DemoTableTest : public DemoTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(DemoTableTest, PrintsTheRowOfEachQuery)
{
    ASSERT_TRUE(exec(tableStatements(GetParam().columns)));
    expectOutput(rowsOf(GetParam().columns).text());
}

const TableCase tableCases[] = {
    {"OneColumn", {{{"V0", "varchar(10)", "'x'"}, nullptr, nullptr}}},
    {"FourColumns",
     {{{"V0", "varchar(10)", "'x'"}, nullptr, nullptr},
      {{"V1", "char(3)", "'xy'"}, "xy ", "xy "},
      {{"V2", "smallint", "-7"}, "-7", "-7"},
      {{"V3", "integer", "42"}, "42", "42"}}},
    {"PercentSignsUnchanged",
     {{{"V0", "varchar(10)", "'x'"}, nullptr, nullptr},
      {{"V1", "varchar(40)", "'100% %s %d %n %% %'"}, "100% %s %d %n %% %", "100% %s %d %n %% %"}}},
    {"ArrayColumn",
     {{{"V0", "varchar(10)", "'x'"}, nullptr, nullptr},
      {{"V1", "integer[3]", "null"}, noValue.c_str(), noValue.c_str()},
      {{"V2", "smallint", "3"}, "3", "3"}}},
    {"BooleanColumnIsOfNoKnownKind",
     {{{"V0", "varchar(10)", "'x'"}, nullptr, nullptr},
      {{"V1", "boolean", "true"}, noValue.c_str(), noValue.c_str()}}},
};

INSTANTIATE_TEST_SUITE_P(Tables, DemoTableTest, ::testing::ValuesIn(tableCases), fbtest::RowName{});

TEST_F(DemoTest, FailedUpdatesLeaveTheSelectsRunning)
{
    // 'abcN' does not fit in V0, so each update fails; its select still runs.
    ASSERT_TRUE(exec({"create table VESK (V0 varchar(3))", "insert into VESK values ('old')"}));
    expectOutput(Expected{failureLines({1, 3, 5}), {{"old"}}, {{"old"}}, {{"old"}}, ""}.text());
}

// ---------------------------------------------------------------------------
// Command line

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;  ///< "$user", "$password" and "$path" stand for this run's
    bool attaches;                  ///< false: the missing-database output
};

void PrintTo(const ArgumentCase& testCase, std::ostream* out) { *out << testCase.name; }

class DemoArgumentsTest : public DemoTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(DemoArgumentsTest, AttachesWithThePositionalArguments)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    const bool attaches = GetParam().attaches;
    expectRun(runDemo(substituted(GetParam().args)),
              attaches ? rowsOf(sampleColumns()).text() : missingDatabaseOutput(), user().password);
}

const ArgumentCase argumentCases[] = {
    {"UserPasswordPath", {"$user", "$password", "$path"}, true},
    {"FurtherArgumentsIgnored", {"$user", "$password", "$path", "extra", "more"}, true},
    // On the server no such user exists; on the embedded engine it is not the
    // owner, whom the sweep-interval item of the attach requires.
    {"UserIsTheFirst", {"NOBODY", "$password", "$path"}, false},
};

INSTANTIATE_TEST_SUITE_P(Arguments, DemoArgumentsTest, ::testing::ValuesIn(argumentCases),
                         fbtest::RowName{});

TEST_F(DemoTest, PasswordIsTheSecondArgument)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    const std::string wrong = user().password + "-wrong";
    // Only the server checks passwords.
    expectRun(runDemo({user().user, wrong, path()}),
              fbtest::isServer() ? missingDatabaseOutput() : rowsOf(sampleColumns()).text(), wrong);
}

TEST_F(DemoTest, EmbeddedEngineAlsoTakesSysdba)
{
    if (fbtest::isServer()) {
        GTEST_SKIP() << "on the server SYSDBA is the user of every other test";
    }
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    expectRun(runDemo({"SYSDBA", "any", path()}), rowsOf(sampleColumns()).text(), "any");
}

// With fewer than three arguments the path is "c:\vesk\vesk.fdb": host "c",
// which cannot be reached here. Each case would attach if an argument were
// taken for the wrong setting, since it passes this run's real path.
struct FewerArgumentsCase {
    const char* name;
    std::vector<std::string> args;  ///< "$user", "$password" and "$path" stand for this run's
};

void PrintTo(const FewerArgumentsCase& testCase, std::ostream* out) { *out << testCase.name; }

class DemoDefaultPathTest : public DemoTest,
                            public ::testing::WithParamInterface<FewerArgumentsCase> {};

TEST_P(DemoDefaultPathTest, DefaultPathWhenFewerThanThreeArguments)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    expectRun(runDemo(substituted(GetParam().args), true), missingDatabaseOutput(),
              user().password);
}

const FewerArgumentsCase fewerArgumentsCases[] = {
    {"NoArgument", {}},
    {"PathOnly", {"$path"}},
    {"UserAndPath", {"$user", "$path"}},
    {"UserAndPassword", {"$user", "$password"}},
};

INSTANTIATE_TEST_SUITE_P(FewerArguments, DemoDefaultPathTest,
                         ::testing::ValuesIn(fewerArgumentsCases), fbtest::RowName{});

// ---------------------------------------------------------------------------
// Closing wait and process list

TEST_F(DemoTest, WaitsForInputAndHidesThePasswordFromTheProcessList)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    const std::string expected = rowsOf(sampleColumns()).text();
    ChildProcess demo(demoCommand(arguments()), ChildInput::Pipe);
    ASSERT_TRUE(demo.started());

    // Everything is printed before the wait, and the wait holds the demo.
    ASSERT_EQ(demo.readOutput(expected), expected);
    ASSERT_TRUE(demo.running()) << "the demo did not wait for its input";

    std::ifstream cmdline("/proc/" + std::to_string(demo.pid()) + "/cmdline");
    const std::string list((std::istreambuf_iterator<char>(cmdline)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(list.find(user().password), std::string::npos)
        << "the password shows in the process list";
    EXPECT_NE(list.find(std::string(1, '\0') + path() + '\0'), std::string::npos)
        << "the database path should stay in the process list";

    // One character ends the wait; nothing more is printed.
    ASSERT_TRUE(demo.write("kq"));
    demo.closeInput();
    demo.drain();
    EXPECT_EQ(demo.out(), expected);
    EXPECT_EQ(demo.err(), "");
    const int status = demo.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << fbtest::describeWaitStatus(status);
}

TEST_F(DemoTest, OnATerminalPromptsAndTakesOneKeyWithoutEcho)
{
    ASSERT_TRUE(exec(tableStatements(sampleColumns())));
    const std::string listing = rowsOf(sampleColumns()).text();
    ChildProcess demo(demoCommand(arguments()), ChildInput::Terminal);
    ASSERT_TRUE(demo.started());
    const termios before = demo.terminalSettings();

    ASSERT_EQ(demo.readOutput(listing + terminalPrompt), listing + terminalPrompt);
    // A key typed before the demo leaves line mode would wait for Enter and echo;
    // the guard only bounds a hang.
    bool keyMode = false;
    for (int poll = 0; poll < 6000 && !keyMode; ++poll) {
        const termios now = demo.terminalSettings();
        keyMode = (now.c_lflag & (ICANON | ECHO)) == 0;
        if (!keyMode) {
            ::usleep(10000);
        }
    }
    ASSERT_TRUE(keyMode) << "the demo never switched the terminal to single keys without echo";
    ASSERT_TRUE(demo.write("k"));

    const int status = demo.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << fbtest::describeWaitStatus(status);
    demo.drain();
    EXPECT_EQ(demo.out(), listing + terminalPrompt + "\n");
    EXPECT_EQ(demo.err(), "");
    const termios after = demo.terminalSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the terminal's line mode was not restored";
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// ---------------------------------------------------------------------------
// The sample database script

TEST(DemoSampleScript, DatabaseGivesTheSampleRow)
{
    if (fbtest::isServer()) {
        GTEST_SKIP() << "the script makes its database on the embedded engine";
    }
    const std::string file = fbtest::databaseLocation(fbtest::uniqueDatabaseName());
    {
        ChildProcess script({"/bin/bash", FBQUERY_SAMPLE_SCRIPT, file, "VESK"},
                            ChildInput::DevNull);
        ASSERT_TRUE(script.started());
        script.drain();
        const int status = script.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << fbtest::describeWaitStatus(status) << "\n"
            << script.out() << script.err();
    }
    expectRun(runDemo({"VESK", "", file}), rowsOf(sampleColumns()).text(), "");
    std::remove(file.c_str());
}

}  // namespace
