// Database::connect with ConnectOptions: each attach item and what the
// attachment then reports, each refused value (nothing attached, a text naming
// the field), the items Firebird 3 ignores, and the connect bound against a
// listener that accepts the socket and never answers.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"
#include "test_target.h"

#include <fbquery/fbquery.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>

using namespace fbquery;

namespace fbtest {
namespace {

/// What one select yields on `db` as text.
std::string textOf(Database& db, const std::string& sql)
{
    Query query{};
    if (query.init(db.statusVector, db) || query.execute(sql) || !query.fetch()) {
        ADD_FAILURE() << sql << ": " << statusText(db.statusVector);
        return {};
    }
    const std::optional<std::string> value = query.text(0);
    return value ? *value : "NULL";
}

/// An option set and what the attachment then shows.
struct Chosen {
    const char* name;
    ConnectOptions (*options)();
    /// A select whose one value shows the option, and that value.
    const char* sql;
    const char* shows;
};

void PrintTo(const Chosen& chosen, std::ostream* out) { *out << chosen.name; }

class ConnectOptionsChosen : public DatabaseTest, public ::testing::WithParamInterface<Chosen> {};

TEST_P(ConnectOptionsChosen, AttachWithTheItemAndShowIt)
{
    ASSERT_TRUE(exec({"CREATE ROLE FBQ_READER", "GRANT FBQ_READER TO " + user()}));
    const Chosen& chosen = GetParam();
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str(), chosen.options()))
        << statusText(db.statusVector);
    EXPECT_EQ(textOf(db, chosen.sql), chosen.shows);
    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << statusText(db.statusVector);
}

const Chosen chosenRows[] = {
    {"NoOptions", [] { return ConnectOptions{}; },
     "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C ON "
     "C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = "
     "CURRENT_CONNECTION",
     "NONE"},
    {"CharacterSet",
     [] {
         ConnectOptions options;
         options.characterSet = "WIN1252";
         return options;
     },
     "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A JOIN RDB$CHARACTER_SETS C ON "
     "C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = "
     "CURRENT_CONNECTION",
     "WIN1252"},
    {"Role",
     [] {
         ConnectOptions options;
         options.role = "FBQ_READER";
         return options;
     },
     "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE", "FBQ_READER"},
    // A role not granted, or none of that name: Firebird attaches without one.
    {"UnknownRole",
     [] {
         ConnectOptions options;
         options.role = "NO_SUCH_ROLE";
         return options;
     },
     "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE", "NONE"},
    {"NoGarbageCollect",
     [] {
         ConnectOptions options;
         options.noGarbageCollect = true;
         return options;
     },
     "SELECT MON$GARBAGE_COLLECTION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
     "CURRENT_CONNECTION",
     "0"},
    {"GarbageCollectByDefault", [] { return ConnectOptions{}; },
     "SELECT MON$GARBAGE_COLLECTION FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
     "CURRENT_CONNECTION",
     "1"},
    {"ProcessName",
     [] {
         ConnectOptions options;
         options.processName = "fbquery-probe";
         return options;
     },
     "SELECT TRIM(MON$REMOTE_PROCESS) FROM MON$ATTACHMENTS WHERE "
     "MON$ATTACHMENT_ID = CURRENT_CONNECTION",
     "fbquery-probe"},
    {"ConnectTimeout",
     [] {
         ConnectOptions options;
         options.connectTimeout = 5;
         return options;
     },
     "SELECT 1 FROM RDB$DATABASE", "1"},
    // Firebird 3 ignores the items of Firebird 4 and later.
    {"SessionTimeZoneOnFirebird3",
     [] {
         ConnectOptions options;
         options.sessionTimeZone = "America/Sao_Paulo";
         return options;
     },
     "SELECT 1 FROM RDB$DATABASE", "1"},
    {"DataTypeBindingsOnFirebird3",
     [] {
         ConnectOptions options;
         options.dataTypeBindings = "int128 to varchar; decfloat to varchar";
         return options;
     },
     "SELECT 1 FROM RDB$DATABASE", "1"},
};

INSTANTIATE_TEST_SUITE_P(Items, ConnectOptionsChosen, ::testing::ValuesIn(chosenRows), RowName{});

TEST_F(DatabaseTest, AProcessIdIsShownEmbeddedAndTheServerShowsTheClientsOwn)
{
    ConnectOptions options;
    options.processId = 4242;
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str(), options))
        << statusText(db.statusVector);
    // Firebird 3's server takes the process id from the connection itself.
    EXPECT_EQ(textOf(db, "SELECT MON$REMOTE_PID FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = "
                         "CURRENT_CONNECTION"),
              isServer() ? std::to_string(::getpid()) : "4242");
}

/// Firebird 4 and later take the session time zone and the bindings and
/// refuse a zone they do not know; Firebird 3 ignores both items.
TEST_F(DatabaseTest, SessionTimeZoneAndBindingsTakeEffectFromFirebird4AndFirebird3IgnoresThem)
{
    ConnectOptions options;
    options.sessionTimeZone = "America/Sao_Paulo";
    options.dataTypeBindings = "int128 to varchar";
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str(), options))
        << statusText(db.statusVector);
    const bool firebird3 = db.serverVersion().find("Firebird 3.") != std::string::npos;
    if (firebird3) {
        EXPECT_EQ(textOf(db, "SELECT 1 FROM RDB$DATABASE"), "1");
    } else {
        EXPECT_EQ(textOf(db, "SELECT RDB$GET_CONTEXT('SYSTEM', 'SESSION_TIMEZONE') FROM "
                             "RDB$DATABASE"),
                  "America/Sao_Paulo");
        EXPECT_EQ(textOf(db, "SELECT CAST('-170141183460469231731687303715884105728' AS INT128) "
                             "FROM RDB$DATABASE"),
                  "-170141183460469231731687303715884105728");
    }
    db.disconnect();

    options.sessionTimeZone = "Mars/Olympus_Mons";
    Database unknown{};
    const bool failed
        = unknown.connect(user().c_str(), password().c_str(), path().c_str(), options);
    EXPECT_EQ(failed, !firebird3) << statusText(unknown.statusVector);
    EXPECT_EQ(unknown.dbHandle != 0, firebird3);
}

/// A value over its limit and the text that names it.
struct Refused {
    const char* name;
    ConnectOptions (*options)();
    const char* says;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class ConnectOptionsRefused : public DatabaseTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(ConnectOptionsRefused, AttachNothingAndNameTheField)
{
    const Refused& refused = GetParam();
    Database db{};
    const CallDeltas calls;
    EXPECT_TRUE(db.connect(user().c_str(), password().c_str(), path().c_str(), refused.options()));
    EXPECT_EQ(db.statusVector[1], isc_bad_dpb_content) << statusText(db.statusVector);
    EXPECT_NE(db.errorText().find(refused.says), std::string::npos) << db.errorText();
    EXPECT_EQ(calls(ClientCall::AttachDatabase), 0);
    EXPECT_EQ(db.dbHandle, 0u);
}

const Refused refusedRows[] = {
    {"LongCharacterSet",
     [] {
         ConnectOptions options;
         options.characterSet = std::string(32, 'U');
         return options;
     },
     "ConnectOptions::characterSet"},
    {"LongRole",
     [] {
         ConnectOptions options;
         options.role = std::string(64, 'R');
         return options;
     },
     "ConnectOptions::role"},
    {"LongTimeZone",
     [] {
         ConnectOptions options;
         options.sessionTimeZone = std::string(64, 'Z');
         return options;
     },
     "ConnectOptions::sessionTimeZone"},
    {"LongBindings",
     [] {
         ConnectOptions options;
         options.dataTypeBindings = std::string(256, 'b');
         return options;
     },
     "ConnectOptions::dataTypeBindings"},
    {"LongProcessName",
     [] {
         ConnectOptions options;
         options.processName = std::string(256, 'p');
         return options;
     },
     "ConnectOptions::processName"},
    {"NegativeTimeout",
     [] {
         ConnectOptions options;
         options.connectTimeout = -1;
         return options;
     },
     "ConnectOptions::connectTimeout"},
    {"HugeTimeout",
     [] {
         ConnectOptions options;
         options.connectTimeout = 3601;
         return options;
     },
     "ConnectOptions::connectTimeout"},
    {"NegativeProcessId",
     [] {
         ConnectOptions options;
         options.processId = -5;
         return options;
     },
     "ConnectOptions::processId"},
};

INSTANTIATE_TEST_SUITE_P(Values, ConnectOptionsRefused, ::testing::ValuesIn(refusedRows),
                         RowName{});

TEST_F(DatabaseTest, AnUnknownCharacterSetInTheOptionsFailsTheAttach)
{
    ConnectOptions options;
    options.characterSet = "NO_SUCH_SET";
    Database db{};
    EXPECT_TRUE(db.connect(user().c_str(), password().c_str(), path().c_str(), options));
    EXPECT_EQ(db.statusVector[1], isc_bad_dpb_content) << statusText(db.statusVector);
    EXPECT_NE(db.errorText().find("NO_SUCH_SET"), std::string::npos) << db.errorText();
    EXPECT_EQ(db.dbHandle, 0u);
}

/// A socket on 127.0.0.1 that listens and never answers: the kernel completes
/// each connection, nobody reads from it.
class SilentListener {
public:
    SilentListener()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0
            || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(socket_, 4) != 0
            || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    /// 0 when it could not listen.
    unsigned short port() const { return port_; }

private:
    int socket_ = -1;
    unsigned short port_ = 0;
};

/// Each form of connect against the silent listener returns, failed: through
/// its bound on a client with a network provider (the server target's, a
/// Firebird 5 client's), at once on the embedded target's, which has none.
TEST_F(DatabaseTest, AServerThatNeverAnswersFailsEachConnectWithinItsBound)
{
    SilentListener listener;
    ASSERT_NE(listener.port(), 0) << "could not listen on 127.0.0.1";
    const std::string silent = "127.0.0.1/" + std::to_string(listener.port()) + ":/tmp/x.fdb";
    const auto expectFailed = [](Database& db, bool failed) {
        EXPECT_TRUE(failed);
        // "connection rejected by remote interface": the bound ran out; the
        // embedded target's client has no network provider at all.
        const ISC_STATUS code = db.statusVector[1];
        EXPECT_TRUE(code == isc_connect_reject || (!isServer() && code == isc_unavailable))
            << statusText(db.statusVector);
        EXPECT_EQ(db.dbHandle, 0u);
    };
    ConnectOptions options;
    options.connectTimeout = 1;
    Database chosen{};
    expectFailed(chosen,
                 chosen.connect(user().c_str(), password().c_str(), silent.c_str(), options));
    // The two older forms wait defaultConnectTimeout (30 s) on the server's client.
    Database plain{};
    expectFailed(plain, plain.connect(user().c_str(), password().c_str(), silent.c_str()));
    Database withSet{};
    expectFailed(withSet,
                 withSet.connect(user().c_str(), password().c_str(), silent.c_str(), "UTF8"));
}

}  // namespace
}  // namespace fbtest
