// One error model: a real failure produced on each class that reports, read
// through its status() view, through check() and through Error, agreeing with
// the class's own errorText() and status words; a blob that cannot be read
// throws Error with its vector's code and text.
#include "database_fixtures.h"
#include "row_names.h"
#include "test_target.h"

#include <fbquery/blob_reader.h>
#include <fbquery/error.h>
#include <fbquery/event_listener.h>
#include <fbquery/service_manager.h>
#include <fbquery/status_view.h>
#include <fbquery/transaction.h>

#include <gtest/gtest.h>

#include <ibase.h>

#include <optional>
#include <ostream>
#include <string>

namespace fbtest {
namespace {

/// The SQLSTATE of a vector as the client gives it.
std::string sqlStateOf(const ISC_STATUS* vector)
{
    FB_SQLSTATE_STRING state{};
    fb_sqlstate(state, vector);
    return state;
}

/// What a class says of its failure through its own calls.
struct OwnReport {
    ISC_STATUS code;
    std::string text;
    std::string sqlState;
    /// The status words the class reports into; null when it hands out none.
    const ISC_STATUS* words;
};

/// The view, check() and Error all give the class's own report.
void expectAgrees(StatusView view, const OwnReport& own)
{
    EXPECT_TRUE(view.failed());
    EXPECT_NE(own.code, 0) << "no failure was produced";
    EXPECT_FALSE(own.text.empty());
    EXPECT_EQ(view.code(), own.code);
    EXPECT_EQ(view.text(), own.text);
    EXPECT_EQ(view.sqlState(), own.sqlState);
    EXPECT_EQ(view.words()[1], own.code);
    if (own.words != nullptr) {
        for (int i = 0; i < ISC_STATUS_LENGTH; ++i) {
            EXPECT_EQ(view.words()[i], own.words[i]) << "word " << i;
        }
    }
    EXPECT_NO_THROW(check(false, view));
    try {
        check(true, view);
        ADD_FAILURE() << "check(true, view) threw nothing";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), own.code);
        EXPECT_EQ(error.sqlState(), own.sqlState);
        EXPECT_EQ(error.what(), own.text);
    }
    const Error error(view);
    EXPECT_EQ(error.code(), own.code);
    EXPECT_EQ(error.sqlState(), own.sqlState);
    EXPECT_EQ(error.what(), own.text);
}

/// The report of a Database's own calls: statusVector, errorText(), sqlState().
OwnReport ownReport(const Database& db)
{
    return {db.statusVector[1], db.errorText(), db.sqlState(), db.statusVector};
}

/// The host part of the run's connection strings: empty for the embedded engine.
std::string serviceHost()
{
    const std::string location = databaseLocation("x.fdb");
    return isServer() ? location.substr(0, location.size() - localFile(location).size() - 1) : "";
}

class StatusViews : public SessionTest {
public:
    /// The session the cases bind their Queries to.
    Attachment& attached() { return session; }
    const std::string& databasePath() const { return path(); }

    /// A Query whose current row holds a blob its transaction no longer reads:
    /// the select's transaction is committed under it.
    Query& blobWithoutTransaction()
    {
        Query& query = session.bind();
        EXPECT_FALSE(query.execute("SELECT BODY FROM NOTES")) << statusText(status());
        EXPECT_TRUE(query.fetch()) << statusText(status());
        EXPECT_FALSE(query.commit()) << statusText(status());
        return query;
    }

protected:
    void createTables() override
    {
        ASSERT_TRUE(exec({"CREATE TABLE NOTES (BODY BLOB SUB_TYPE TEXT)",
                          "INSERT INTO NOTES VALUES ('a note')"}));
    }
};

/// One class made to fail for real, its view checked against its own report.
struct FailureCase {
    const char* name;
    void (*run)(StatusViews& test);
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StatusViewOfEachClass : public StatusViews,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StatusViewOfEachClass, AgreesWithTheClassesOwnReport) { GetParam().run(*this); }

void databaseFails(StatusViews&)
{
    Database db{};
    const std::string missing = databaseLocation("no-such-database-" + uniqueDatabaseName());
    const Credentials who = credentials();
    ASSERT_TRUE(db.connect(who.user.c_str(), who.password.c_str(), missing.c_str()));
    expectAgrees(db.status(), ownReport(db));
    // The Database overload of check() throws the same.
    try {
        check(true, db);
        ADD_FAILURE() << "check(true, db) threw nothing";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), db.status().code());
        EXPECT_EQ(error.what(), db.status().text());
    }
}

void queryFails(StatusViews& test)
{
    Query& query = test.attached().bind();
    ASSERT_TRUE(query.execute("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_EQ(query.status().words(), test.attached().status());
    expectAgrees(query.status(), ownReport(test.attached().database()));
}

void transactionFails(StatusViews&)
{
    Database detached{};
    Transaction transaction;
    ASSERT_TRUE(transaction.start(detached));
    EXPECT_EQ(transaction.status().words(), detached.statusVector);
    expectAgrees(transaction.status(), ownReport(detached));
}

void transactionStartedOnNothingFails(StatusViews&)
{
    // Reported into the Transaction's own vector, which only status() reads.
    Transaction transaction;
    ASSERT_TRUE(transaction.start({}));
    const char* const why = "a transaction takes one Database or more, none of them null";
    const ISC_STATUS words[]
        = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(why), isc_arg_end};
    expectAgrees(transaction.status(), {isc_random, why, sqlStateOf(words), nullptr});
}

void blobReaderFails(StatusViews& test)
{
    Query& query = test.blobWithoutTransaction();
    BlobReader reader;
    EXPECT_FALSE(reader.status().failed()) << "a reader that opened nothing reports nothing";
    ASSERT_TRUE(reader.open(query, 0));
    EXPECT_EQ(reader.status().words(), test.attached().status());
    expectAgrees(reader.status(), ownReport(test.attached().database()));
}

void eventListenerFails(StatusViews&)
{
    Database detached{};
    EventListener listener;
    ASSERT_TRUE(listener.listen(detached, {"SOME_EVENT"}));
    const StatusView view = listener.status();
    expectAgrees(view,
                 {listener.errorCode(), listener.errorText(), sqlStateOf(view.words()), nullptr});
}

void serviceManagerFails(StatusViews& test)
{
    ServiceManager service;
    const Credentials who = credentials();
    ASSERT_FALSE(service.connect(serviceHost(), who.user, who.password)) << service.errorText();
    const std::string missing = localFile(test.databasePath()) + ".missing";
    ASSERT_TRUE(service.backup(missing, missing + ".fbk"));
    expectAgrees(service.status(), {service.statusVector[1], service.errorText(),
                                    sqlStateOf(service.statusVector), service.statusVector});
}

const FailureCase failureCases[] = {
    {"Database", databaseFails},
    {"Query", queryFails},
    {"Transaction", transactionFails},
    {"TransactionStartedOnNothing", transactionStartedOnNothingFails},
    {"BlobReader", blobReaderFails},
    {"EventListener", eventListenerFails},
    {"ServiceManager", serviceManagerFails},
};

INSTANTIATE_TEST_SUITE_P(Classes, StatusViewOfEachClass, ::testing::ValuesIn(failureCases),
                         RowName{});

TEST_F(StatusViews, ATransactionKeepsItsLastReportWhenItsDatabaseGoes)
{
    Transaction transaction;
    OwnReport before{};
    {
        Database db{};
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << db.errorText();
        // The server refuses a lock timeout out of its range at the start.
        TransactionOptions options;
        options.lockTimeoutSeconds = 40000;
        ASSERT_TRUE(transaction.start(db, options));
        EXPECT_EQ(transaction.status().words(), db.statusVector);
        before = ownReport(db);
        EXPECT_EQ(before.code, isc_bad_tpb_content);
        db.disconnect();
        EXPECT_FALSE(db.status().failed()) << db.errorText();
    }
    // The Database is gone: the report stays readable, as it was.
    before.words = nullptr;
    expectAgrees(transaction.status(), before);
}

// ---------------------------------------------------------------------------
// A blob that cannot be read to its end

TEST_F(StatusViews, AnUnreadableBlobThrowsErrorWithItsVectorsCodeAndText)
{
    Query& query = blobWithoutTransaction();
    const auto expectError = [&](const Error& error) {
        const Database& db = session.database();
        EXPECT_NE(db.statusVector[1], 0);
        EXPECT_EQ(error.code(), db.statusVector[1]);
        EXPECT_EQ(error.sqlState(), db.sqlState());
        EXPECT_EQ(std::string(error.what()),
                  "the blob of column 0 of \"SELECT BODY FROM NOTES\" could not be read to its"
                  " end: "
                      + db.errorText());
    };
    try {
        (void)query.text(0);
        ADD_FAILURE() << "text() threw nothing";
    } catch (const Error& error) {
        expectError(error);
    }
    try {
        (void)query.get<std::string>(0);
        ADD_FAILURE() << "get<std::string>() threw nothing";
    } catch (const Error& error) {
        expectError(error);
    }
    // Still a std::runtime_error for the handlers that catch those.
    EXPECT_THROW((void)query.text(0), std::runtime_error);
}

// ---------------------------------------------------------------------------
// Views of no failure

TEST_F(StatusViews, ViewsOfSuccessAndOfNothingReportNoFailure)
{
    Query& query = session.bind();
    ASSERT_FALSE(query.execute("SELECT 1 FROM RDB$DATABASE"));
    Transaction transaction;
    const Query unbound{};
    for (const StatusView view : {StatusView(), StatusView(nullptr), session.database().status(),
                                  query.status(), transaction.status(), unbound.status()}) {
        EXPECT_FALSE(view.failed());
        EXPECT_EQ(view.code(), 0);
        EXPECT_EQ(view.text(), "");
        EXPECT_EQ(view.sqlState(), "00000");
        EXPECT_NO_THROW(check(false, view));
        const Error error(view);
        EXPECT_EQ(error.code(), 0);
        EXPECT_STREQ(error.what(), "the call failed, and the status vector holds no error");
    }
}

}  // namespace
}  // namespace fbtest
