/**
 * @file query.h
 * @brief One SQL statement at a time on a Database: execution in a transaction of
 *        its own or an explicit one, bound parameters, row fetch into an owned row
 *        buffer, column metadata and values.
 */
#pragma once

#include <fbquery/detail/transaction_links.h>
#include <fbquery/export.h>
#include <fbquery/parameter.h>
#include <fbquery/rows.h>
#include <fbquery/status_view.h>
#include <fbquery/values.h>

#include <ibase.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fbquery {

class Database;
class Transaction;

namespace detail {
class CallBound;
class ClientCalls;
class OwnedStatements;
class StatementInput;
struct PoolAccess;
}  // namespace detail

/// Kind of a result column; the values are fixed.
enum class ColumnType : int {
    Text = 0,   ///< CHAR (SQL_TEXT)
    Varchar,    ///< VARCHAR (SQL_VARYING)
    Short,      ///< SMALLINT or a 16-bit NUMERIC/DECIMAL (SQL_SHORT)
    Long,       ///< INTEGER or a 32-bit NUMERIC/DECIMAL (SQL_LONG)
    Int64,      ///< BIGINT or a 64-bit NUMERIC/DECIMAL (SQL_INT64)
    Float,      ///< FLOAT (SQL_FLOAT)
    Double,     ///< DOUBLE PRECISION (SQL_DOUBLE)
    Timestamp,  ///< TIMESTAMP (SQL_TIMESTAMP)
    Date,       ///< DATE (SQL_TYPE_DATE)
    Time,       ///< TIME (SQL_TYPE_TIME)
    Blob,       ///< BLOB (SQL_BLOB)
    Array,      ///< array (SQL_ARRAY)
    Unknown     ///< any other type code
};

/// Bytes of row storage in each Query.
inline constexpr int rowBufferSize = 131072;

/**
 * @brief Runs literal SQL statements on one Database and reads their rows.
 *
 * Create it value-initialised (`Query q{};` or `new Query()`), init() it on an
 * attached Database, then execute() / fetch() any number of times, then close().
 * Results of true from init, execute, close, begin, commit and rollback mean a
 * client call failed and the status vector holds the reason; fetch returns true
 * when a row arrived. Nothing here prints or logs. Index-taking operations throw
 * std::out_of_range for an index that names no laid-out column of the last
 * successful execute(); when no column is laid out because the last execute()
 * failed or close() came after it, the message says which.
 */
class FBQUERY_EXPORT Query {
public:
    /// Copy of the Database's attachment handle, taken by init().
    isc_db_handle dbHandle{};
    /// The bound Database's status vector (20 words, not owned); set by init().
    ISC_STATUS* statusVector{};
    /// Open transaction, 0 when none; started by execute() or begin(), cleared
    /// by its commit or rollback; the destructor commits an automatic one and
    /// rolls back an explicit one.
    isc_tr_handle trHandle{};
    /// DSQL statement allocated by init(); kept by close(), dropped by the destructor.
    isc_stmt_handle stmtHandle{};
    /// Output descriptor (malloc/realloc/free); null before init(), after a failed
    /// init() and after close(). Grows to the widest statement, never shrinks.
    XSQLDA* sqlda{};
    /// Display width of the column last given to rawValue(); equals its displaySize().
    int lastLength{};
    /// Output columns of the statement last prepared by execute().
    short numColumns{};
    /// Conversion storage: the double of the scaled integer rawValue() converted last.
    double scaledNumber{};
    /// Conversion storage: the date, time, timestamp or blob text rawValue()
    /// converted last. Valid until the next rawValue(), fetch(), execute() or close().
    std::string convertedText;
    /// Row storage of rowBufferSize bytes, taken zero-filled (calloc) by the first
    /// execute() that lays out a row and freed with the Query; null before that.
    /// execute() lays out one data and one indicator slot per column in it; each
    /// fetch() overwrites the slots with the next row.
    char* rowBuffer{};

    /// A Query bound to nothing, holding nothing.
    Query();
    /// Releases what the Query holds: drops the statement (closing any cursor),
    /// commits the open automatic transaction or rolls back the explicit one
    /// (its work was never asked to commit), reporting into a status vector of
    /// its own and making no call for a handle that is 0, and frees the
    /// descriptors and the row buffer.
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    /// @name Execution
    /// @{

    /**
     * @brief Binds to an attached Database and allocates the statement.
     * @param[in] statusVector the Database's status vector, reported into from now on
     * @param[in] database     an attached Database
     * @return true when a client call failed, or when this Query already holds a
     *         statement (it is left unchanged then).
     */
    [[nodiscard]] bool init(ISC_STATUS* statusVector, Database& database);

    /**
     * @brief Binds to an attached Database and to a Transaction on it, and
     *        allocates the statement.
     *
     * Every statement then runs in that Transaction, whoever started it; the
     * Query never starts, commits or rolls back one of its own. Queries bound
     * to one Transaction see each other's uncommitted work and keep their
     * prepared statements across its commits and new starts. A statement run
     * while the Transaction is not active, after it was destroyed, or while
     * it does not include this Query's Database fails before anything runs
     * (isc_bad_trans_handle, then isc_random with the reason). begin(),
     * commit() and rollback() are refused (isc_random), and so are COMMIT,
     * ROLLBACK and SET TRANSACTION sent as SQL (isc_random, once prepared;
     * nothing runs): the Transaction's own calls end it.
     * @return as init(statusVector, database); an unbound Query stays unbound.
     */
    [[nodiscard]] bool init(ISC_STATUS* statusVector, Database& database, Transaction& transaction);

    /**
     * @brief Prepares and runs one literal statement (dialect 3, no parameters).
     *
     * Closes the previous cursor, starts a transaction if none is open, and either
     * commits at once (a statement without output columns), or leaves a cursor
     * open with the row buffer laid out (a select), or, for a statement that
     * returns its one row at once (EXECUTE PROCEDURE, INSERT/UPDATE/DELETE ...
     * RETURNING), delivers that row into the laid-out row buffer for the next
     * fetch() and commits its work, keeping the transaction open (commit
     * retaining) so that the row's blobs stay readable.
     *
     * When that automatic commit (or commit retaining) fails, e.g. cancelled
     * by Database::cancel() or setTimeout(), or refused by a trigger or by
     * DDL, the transaction is rolled back before execute returns true: none
     * of the statement's work is left for a later commit or the destructor,
     * and the next statement starts a fresh transaction. The status vector
     * holds the commit's failure; the rollback reports into a vector of its
     * own.
     *
     * A COMMIT or ROLLBACK statement (with or without WORK, after any blanks
     * and comments) does what commit() or rollback() does: it ends the open
     * transaction, explicit or automatic, and the Query is back on automatic
     * transactions. Their RETAIN forms end the work but keep the transaction
     * open, and the Query explicit or automatic as it was. SET TRANSACTION is
     * refused: setTransactionOptions() and begin() choose and start the
     * Query's transactions.
     * @return true when a client call failed, when the descriptor could not be
     *         grown or the row buffer taken (isc_virmemexh), when the row
     *         would not fit in rowBuffer (isc_imp_exc), when the text holds
     *         a zero byte (isc_dsql_error, then isc_dsql_token_unk_err with the
     *         byte's line and column; the cursor is closed, nothing else runs),
     *         or when it is a SET TRANSACTION statement (isc_random with a text
     *         that says so; the cursor is closed, nothing else runs, the open
     *         transaction and its mode stay as they were).
     */
    [[nodiscard]] bool execute(const std::string& sql);

    /**
     * @brief Prepares and runs a statement with positional `?` markers bound to
     *        `parameters`, one each, in order; otherwise as execute(sql).
     *
     * The server describes the markers; each value goes to it in its own kind
     * and the server converts it as it converts that kind (text as a literal
     * of the marker's type would). Text bound to a BLOB marker is written as
     * a blob first, every byte of it; only a BLOB marker takes text of more
     * than 32767 bytes.
     * The same text run again reuses the prepared statement: no prepare, and
     * no cursor close unless a cursor is open.
     * @return true as execute(sql) does, and when the count of values is not
     *         the count of markers (isc_dsql_error, isc_dsql_sqlda_err,
     *         isc_dsql_wrong_param_num with both counts; nothing runs), and
     *         when a text of more than 32767 bytes is bound to a marker that
     *         is not a BLOB: the server's report for a value too long for its
     *         column (isc_dsql_error, isc_sqlerr -303, isc_arith_except,
     *         isc_string_truncation, isc_trunc_limits with the marker's length
     *         and the text's in characters), or isc_malformed_string for text
     *         that is not UTF-8 bound to a UTF-8 marker; nothing runs, no blob
     *         is written, and the prepared statement stays ready for reuse.
     */
    [[nodiscard]] bool execute(const std::string& sql, const std::vector<Parameter>& parameters);

    /**
     * @brief Runs one INSERT, UPDATE, DELETE, MERGE or UPDATE OR INSERT with `?`
     *        markers once for each row of values, many rows per round trip.
     *
     * The rows go to the server in EXECUTE BLOCKs, each value one of the block's
     * parameters (never spliced into the text), as many rows per block as the
     * statement allows: Firebird takes 256 table contexts (a plain INSERT or
     * DELETE takes one, an UPDATE two, a MERGE or an UPDATE OR INSERT three or
     * four), 32767 parameters and 10 MiB of text per statement. The full block
     * and the shorter one for the last rows are prepared once and reused by
     * later calls with the same text. Values convert as for execute(sql,
     * parameters); text for a BLOB marker and BlobSource values are written as
     * blobs first, in the same transaction, each block's just before it runs.
     *
     * In the Query's transaction: inside begin() nothing is committed; otherwise
     * the call commits once at its end. All or nothing: when it fails, none of
     * this call's rows remain (a savepoint undoes the blocks already run), the
     * transaction stays open and usable, the status vector holds the server's
     * error and batchFailedRow() the row it names. Zero rows succeed and run
     * nothing. affectedRows() then counts the rows of the whole call.
     * setTimeout() bounds the whole call: one that outlasts it fails with
     * isc_cancelled and, as any failure, keeps none of its rows (when the
     * bound ends the commit at its end, the Query's transaction is rolled
     * back, as after any failed commit of this call).
     * @return true when a client call failed; when a row's count of values is
     *         not the count of markers, or a row holds text over 32767 bytes
     *         for a marker that is no BLOB (each as execute(sql, parameters)
     *         reports it, batchFailedRow() naming the row; nothing runs); when the text holds
     *         a zero byte (as execute reports it); or when the statement is of
     *         another kind, returns rows or has a marker no block parameter can
     *         take (isc_random and a text saying so; nothing runs).
     */
    [[nodiscard]] bool executeBatch(const std::string& sql,
                                    const std::vector<std::vector<Parameter>>& rows);

    /// 0-based index of the row the last failed executeBatch() failed at, as
    /// the server names it (the line of the block it reports) or the library
    /// knows it (a blob value that could not be written, a wrong count of
    /// values); -1 when nothing names a row (a value that the server could not
    /// convert before any row ran), after a success and before any batch.
    long long batchFailedRow() const { return failedRow_; }

    /// Rows inserted, updated or deleted by the last successful execute(),
    /// asked of the client (isc_dsql_sql_info) now; 0 after a select, a DDL
    /// statement, a failed execute, before any, and when that call fails
    /// (status word 1 then holds its error).
    long long affectedRows();

    /// Frees the descriptor and closes the cursor; true when the cursor close
    /// failed (also when no cursor was open). The transaction stays open.
    bool close();

    /// @}
    /// @name Transactions
    /// @{

    /// Makes the open transaction, if any, the explicit one (no call), or else
    /// starts one with the current options. Until commit() or rollback(),
    /// statements commit nothing. Refused on a Query bound to a Transaction.
    [[nodiscard]] bool begin();
    /// Commits the open transaction, explicit or not; false without a call when
    /// none is open. Refused on a Query bound to a Transaction.
    [[nodiscard]] bool commit();
    /// Rolls the open transaction back; false without a call when none is open.
    /// Refused on a Query bound to a Transaction.
    [[nodiscard]] bool rollback();
    /// Options of every transaction the Query starts from now on, automatic
    /// ones included; one already open keeps its own. A Query bound to a
    /// Transaction starts none: the Transaction's start() takes options.
    void setTransactionOptions(const TransactionOptions& options);

    /// @}
    /// @name Timeout
    /// @{

    /**
     * @brief Bounds each execute(), each fetch() and each executeBatch() from
     *        now on: one that is still running after `timeout` is cancelled
     *        and fails with isc_cancelled, as Database::cancel() would make it.
     *
     * 0 (or less) removes the bound; a bound too long for the clock to
     * reach (e.g. milliseconds::max()) never expires. A call that ends in time is never
     * cancelled, not even by a timer that expires as it ends, and no cancel
     * is left behind for the next call. No cancel reaches a client call in
     * its first 10 ms (over TCP the server may hang on one that comes sooner).
     * The attachment, its transactions and this Query stay usable after a
     * cancelled call; a cancelled executeBatch() keeps none of its rows.
     * Over TCP a fetch() that has no row received yet waits for the server
     * to produce a whole batch of rows, and the bound covers that batch
     * (SELECT ... FOR UPDATE fetches one row at a time; see
     * docs/events-cancel-backup.md). One
     * timer thread serves every bounded Query of the process: the first bound
     * starts it, and it ends with the last Query that holds one.
     * @throws std::system_error when that thread cannot be started.
     */
    void setTimeout(std::chrono::milliseconds timeout);

    /// @}
    /// @name Fetch
    /// @{

    /// Delivers the next row into rowBuffer; false at the end of the rows and on
    /// an error alike (status word 1 is 0 at the end, the error code otherwise:
    /// fetchFailed() tells them apart). The row that execute() delivered is
    /// fetched without a client call.
    bool fetch();

    /// True when the last fetch() gave false because it failed (the status
    /// vector holds why), not because the rows were over; false after a row,
    /// at the end, and before the first fetch() of the statement run last.
    ///
    ///     while (query.fetch()) { ... }
    ///     if (query.fetchFailed()) { ... the rows were cut short ... }
    bool fetchFailed() const { return lastFetch_ == FetchOutcome::Failed; }

    /// Output columns of the last prepared statement.
    int columnCount();

    /// @}
    /// @name Metadata
    /// @{

    /// The column's kind, by its type code (a BOOLEAN column and the kinds new
    /// since Firebird 3 are Unknown: columnTypeName() names them).
    ColumnType columnType(int index);
    /// "'" for character, date, time, timestamp (with time zone too) and blob
    /// columns, else empty.
    std::string quoteFor(int index);
    /// True for the five numeric kinds (Short, Long, Int64, Float, Double),
    /// and for INT128 (NUMERIC of 19 to 38 digits) and DECFLOAT.
    bool isNumeric(int index);
    /// Width of the column's text in characters.
    int displaySize(int index);
    /// The SQL name of the column's Firebird type, for every kind, those that
    /// columnType() gives as Unknown too: "INTEGER", "NUMERIC(18,2)",
    /// "INT128", "DECFLOAT(34)", "TIMESTAMP WITH TIME ZONE", "BOOLEAN",
    /// "VARCHAR(20)", "VARBINARY(8)". A scaled integer names the most digits
    /// its storage holds (NUMERIC(9,2) for a NUMERIC(5,2)).
    std::string columnTypeName(int index);
    /// The column's own name, not its alias ("select ID as RENAMED" gives "ID");
    /// for an expression, the engine's name for it ("ID + 1" gives "ADD").
    std::string columnName(int index);
    /// The column's alias ("select count(*) as n" gives "N"), or its name when
    /// the descriptor has none.
    std::string columnLabel(int index);

    /// @}
    /// @name Values
    /// @{

    /**
     * @brief The column's value, ready to read; sets lastLength.
     * @return a pointer into rowBuffer (text, integers, floating point), into the
     *         conversion storage (scaled integers as double; dates, times,
     *         timestamps and blobs as text), or null for arrays, unknown kinds
     *         and unreadable blobs.
     * @warning Valid until the next rawValue(), fetch(), execute() or close().
     */
    const void* rawValue(XSQLVAR* column);
    /// The column's integer divided by 10.0 once per decimal place.
    double scaledValue(XSQLVAR* column);
    /// Arrays are not read: always null.
    const void* arrayValue(XSQLVAR* column);

    /// @}
    /// @name Date, time and blob text
    /// @{

    /// "d/m/yyyy h:m:s" in the conversion storage; lastLength = 24.
    const char* timestampText(XSQLVAR* column);
    /// "d/m/yyyy" in the conversion storage; lastLength = 10.
    const char* dateText(XSQLVAR* column);
    /// "h:m:s" in the conversion storage; lastLength = 13.
    const char* timeText(XSQLVAR* column);
    /// The blob's content in the conversion storage, or null when it cannot be
    /// opened or closed; lastLength = sqllen.
    const char* blobText(XSQLVAR* column);

    /// @}
    /// @name Getters
    /// Text getters throw std::logic_error("attempt to create string with null
    /// pointer") when the column yields no value; on a blob they read into the
    /// string they return and leave the conversion storage. Numeric getters
    /// return the column's numeric value converted to their type, 0 for other kinds.
    /// @{

    /// A CHAR column's text, padding included, up to its first zero byte; on
    /// any other kind the same text as asString() (every text getter gives it).
    std::string getText(int index);
    /// A VARCHAR column's text up to its first zero byte; as getText() otherwise.
    std::string getVarchar(int index);
    /// The value as a short (SMALLINT); 0 for a non-numeric column.
    short getShort(int index);
    /// The value as an int (INTEGER); 0 for a non-numeric column.
    int getLong(int index);
    /// The value as a 64-bit integer (BIGINT); 0 for a non-numeric column.
    ISC_INT64 getInt64(int index);
    /// The value as a float; 0 for a non-numeric column.
    float getFloat(int index);
    /// The value as a double; 0 for a non-numeric column.
    double getDouble(int index);
    /// A TIMESTAMP as "d/m/yyyy h:m:s" (no padding); as getText() otherwise.
    std::string getTimestamp(int index);
    /// A DATE as "d/m/yyyy"; as getText() otherwise.
    std::string getDate(int index);
    /// A TIME as "h:m:s"; as getText() otherwise.
    std::string getTime(int index);
    /// A blob's content up to its first zero byte, read in 80-byte segments
    /// straight into the returned string; as getText() otherwise.
    std::string getBlob(int index);
    /// As getLong(): arrays are not read, so an array column gives 0.
    int getArray(int index);

    /// @}
    /// @name Text
    /// @{

    /// Any supported column as text: numbers in base 10 (scaled and floating
    /// values with 21 significant digits), the rest as getVarchar() gives it.
    std::string asString(int index);

    /// @}
    /// @name What the row really holds
    /// None of these touches lastLength or the conversion storage.
    /// @{

    /// True when the column may be NULL and the current row's value is NULL.
    bool isNull(int index);

    /**
     * @brief The value as lossless text; std::nullopt for NULL.
     *
     * CHAR(n): its n declared characters, trailing blanks included (in a
     * multi-byte character set such as UTF8 without the blanks the client
     * pads to n of the set's longest characters); VARCHAR: exactly its length;
     * blobs: every byte (zero bytes are kept in all three), read in the largest
     * segments the client hands out (up to 64 KiB a read; on the embedded
     * engine, where asking costs nothing, the blob's length is asked first and
     * the read that would report the end is spared). Integers in base 10;
     * scaled ones exactly, with -scale digits after the point ("0.10"). FLOAT
     * (as a float) and DOUBLE PRECISION: the shortest text that reads back to
     * the same value ("0.1", "1e+300", "-0"), and "inf", "-inf", "nan". DATE
     * "YYYY-MM-DD", TIME "HH:MM:SS.ffff", TIMESTAMP "YYYY-MM-DD HH:MM:SS.ffff".
     * BOOLEAN "true" / "false".
     * @throws std::logic_error naming the type code for arrays and kinds it cannot
     *         read; fbquery::Error (a std::runtime_error) when a blob cannot be
     *         read to its end: the status vector's code and messages, after
     *         the column's index and the statement.
     */
    std::optional<std::string> text(int index);

    /// A BOOLEAN column's value; on a numeric column, whether it is non-zero;
    /// false for NULL and for other kinds.
    bool getBoolean(int index);

    /// @}
    /// @name Typed values and columns by name
    /// None of these touches lastLength or the conversion storage.
    /// @{

    /**
     * @brief The column's value as a T; std::nullopt for NULL (of a kind that
     *        converts to T: a kind that does not is refused on every row).
     *
     * T is bool, std::int16_t, std::int32_t, std::int64_t (or any other signed
     * integer type of those widths), float, double, std::string, Date, Time,
     * Timestamp or Decimal. A value comes out exactly or not at all:
     * - integers take integer columns, scaled ones whose fraction is zero, and
     *   floating ones holding a whole number;
     * - double takes floating columns as they are, scaled ones as the nearest
     *   double, and integers a double holds exactly; float takes FLOAT, and
     *   any other number a float holds exactly;
     * - Decimal takes integer columns of any scale, and floating ones holding
     *   a number of at most 18 decimal places;
     * - bool takes BOOLEAN; Time takes TIME; Date takes DATE, and TIMESTAMP at
     *   midnight; Timestamp takes TIMESTAMP, and DATE as its midnight;
     * - std::string takes every kind text() reads and gives what it gives.
     *
     * No allocation and no exception for a fixed-size kind read as a type it
     * fits. Read many rows by a name with columnIndex() once, then get<T>(int).
     * @throws std::range_error when the value does not fit T or would lose
     *         digits; std::invalid_argument when the column's kind does not
     *         convert to T (a DATE into an integer, text into a number); both
     *         name the column and both kinds. std::out_of_range as every
     *         index-taking operation; as text() for a blob that cannot be read.
     */
    template <class T>
    std::optional<T> get(int index);

    /// get<T>(columnIndex(column)); std::out_of_range naming `column` when no
    /// column has that label.
    template <class T>
    std::optional<T> get(std::string_view column);

    /**
     * @brief The first column whose columnLabel() is `name`; −1 when none is.
     *
     * A name of ASCII letters, digits, '_' and '$' matches regardless of case,
     * as Firebird folds unquoted names to upper case ("amount" finds AMOUNT);
     * any other name (one that had to be quoted) only exactly. A label equal
     * to `name` comes first, then its upper-case form, then another case
     * ("abc" finds ABC before "Abc").
     */
    int columnIndex(std::string_view name);

    /// Digits after the decimal point of a NUMERIC or DECIMAL column (of up to
    /// 38 digits); 0 for every other column.
    int columnScale(int index);

    /// True when the column may hold NULL.
    bool isNullable(int index);

    /**
     * @brief The rows of the executed statement, for a range-for:
     *        `for (fbquery::Query& row : query.rows())`.
     *
     * Each step fetches the next row; a fetch that fails throws fbquery::Error
     * naming the statement. Read once: a second loop continues where the
     * first stopped, and runs zero times after the end.
     */
    Rows rows() { return Rows(*this); }

    /// @}

    /// A view of the status vector this Query reports into: its Database's
    /// (the one given to init()), or one of its own before init().
    StatusView status() const;

    /// The SQL text the last execute() or executeBatch() was given, as given
    /// (also when it failed); empty before the first. The Errors thrown for
    /// that statement, and check(failed, query), name it.
    const std::string& statementText() const { return statementText_; }

private:
    friend class BlobReader;
    friend class Rows;
    /// A Pool tells a transaction begin() started from a select's automatic one.
    friend struct detail::PoolAccess;

    /// Where fetch() takes the next row from.
    enum class RowSource : unsigned char {
        Cursor,     ///< the open cursor, through the client
        Delivered,  ///< the row execute() delivered, not yet fetched
        Fetched,    ///< that row, already fetched: no more rows
        Held        ///< the rows execute() read from a cursor of changed rows
    };

    /// How the last fetch() ended, so that the end and a failure differ.
    enum class FetchOutcome : unsigned char { None, Row, End, Failed };

    /// Columns whose slots the last successful execute() laid out; 0 otherwise.
    short laidOutColumns_{};
    RowSource rowSource_{};
    FetchOutcome lastFetch_{};
    /// What statementText() gives.
    std::string statementText_;
    /// Reported into while no Database's status vector is bound.
    ISC_STATUS unboundStatus_[ISC_STATUS_LENGTH]{};

    /// The markers of the statement prepared with parameters and the storage
    /// their values are bound into; null before the first such statement.
    std::unique_ptr<detail::StatementInput> input_;
    /// Text of the statement prepared by execute(sql, parameters); empty when
    /// the statement holds no such text.
    std::string preparedText_;
    TransactionOptions transactionOptions_;
    /// The statement of preparedText_ delivers its row at execute.
    bool preparedDeliversRow_{};
    /// The text prepared last starts as a statement that changes rows.
    bool preparedChangesRows_{};
    /// That statement is typed a select: its RETURNING rows come through a
    /// cursor (Firebird 4 and later), which execute() reads to its end.
    bool returnsChangedRows_{};
    /// The rows of such a statement, each the first heldRowSize_ bytes of rowBuffer.
    std::vector<char> heldRows_;
    std::size_t heldRowSize_{};
    /// The held row the next fetch() hands out.
    std::size_t heldNext_{};
    /// The statement prepared last is a COMMIT or ROLLBACK, as the server types it.
    bool preparedEndsTransaction_{};
    /// A select's cursor may be open: the next execute with parameters closes it.
    bool cursorOpen_{};
    /// The last execute() succeeded, so its statement's counts are its own.
    bool countsReadable_{};
    /// Rows the last executeBatch() changed; -1 when the last run was no
    /// successful batch.
    long long batchChanged_ = -1;
    /// What batchFailedRow() gives.
    long long failedRow_ = -1;
    /// Where the attachment's engine runs, asked once by attachedLocally().
    enum class Reach : unsigned char { Unknown, Local, Remote };
    Reach reach_{};
    /// The blocks of the text the batches last ran; null before the first.
    std::unique_ptr<detail::OwnedStatements> batch_;
    /// Which transaction the statements run in, and who ends it (src/transaction/).
    detail::TransactionLink link_{trHandle};

    /// The transaction handle every client call of a statement takes: the
    /// bound Transaction's, or the Query's own.
    isc_tr_handle* transactionHandle() { return link_.handle(); }
    /// True when the Query commits its statements' work itself.
    bool commitsItsWork() const { return link_.commitsItsWork(); }

    /// Which of execute(), executeBatch() and close() was called last.
    enum class LastStep : unsigned char { None, Execute, Close, Batch };
    /// So that a refused index can say why no column is laid out.
    LastStep lastStep_{};
    /// Set by setTimeout(): the bound on each execute(), fetch() and executeBatch().
    std::unique_ptr<detail::CallBound> callBound_;

    /// The vector reported into: the Database's, or the Query's own while unbound.
    ISC_STATUS* statusWords() { return statusVector != nullptr ? statusVector : unboundStatus_; }
    /// Forgets the last statement's result as a new one, run by `step`, begins.
    void forgetLastResult(LastStep step);
    void reportFailure(ISC_STATUS code);
    void releaseDescriptor();
    // These three return true when they succeeded.
    bool newDescriptor();
    bool growDescriptor(short columns);
    bool takeRowBuffer();
    int rowLayout(bool assignSlots);
    bool askDeliversRowAtExecute(bool& deliversRow);
    /// True when it hands out a row, as fetch().
    bool fetchDeliveredRow();
    /// The client calls of a statement and its fetches, under the bound.
    detail::ClientCalls calls() const;
    /// fetch(), the two execute()s and executeBatch() without their bound.
    bool fetchRow();
    bool executeText(const std::string& sql);
    /// The one prepare of execute(sql) and execute(sql, parameters), with the
    /// checks of a transaction statement's type.
    bool prepareStatement(const std::string& sql, bool candidate);
    bool executeWithParameters(const std::string& sql, const std::vector<Parameter>& parameters);
    bool runBatch(const std::string& sql, const std::vector<std::vector<Parameter>>& rows);
    // From here on, true means a call failed, as for the public operations.
    bool layOutOutput(bool& deliversRow);
    bool runPrepared(const XSQLDA* input, bool deliversRow);
    bool executeDeliveringRow(const XSQLDA* input);
    /// Runs a statement whose changed rows come through a cursor: reads them
    /// all into heldRows_, commits as executeDeliveringRow() does, and gives a
    /// row of NULLs when none changed (src/query/query_returning.cpp).
    bool executeReturningCursor(const XSQLDA* input);
    /// Keeps the row in rowBuffer as the last held row; false without memory.
    bool holdRow();
    /// Hands out the next held row, as fetch().
    bool fetchHeldRow();
    bool finishStatement();
    /// After a COMMIT or ROLLBACK statement: the Query is as after commit()
    /// or rollback() when the statement ended the transaction.
    bool finishTransactionStatement();
    /// Asks the server the statement's type when its text may be a COMMIT or
    /// a ROLLBACK (`candidate`), and keeps the answer in preparedEndsTransaction_.
    bool typeTransactionStatement(bool candidate);
    /// True, with the refusal in the status vector, for a SET TRANSACTION text;
    /// `candidate` tells whether the text may be a COMMIT or a ROLLBACK.
    bool screenTransactionStatement(const std::string& sql, bool& candidate);
    void openedCursor();
    bool endTransaction(bool commitIt);
    bool prepareWithParameters(const std::string& sql, std::size_t given, bool candidate);
    bool describeMarkers(std::size_t given);
    bool restoreOutput();
    bool bindAndRun(const std::vector<Parameter>& parameters);
    /// True when the engine runs in this process, where asking costs no round
    /// trip; asked of the client once (isc_database_info), and false when that fails.
    bool attachedLocally();
    bool prepareBatch(const std::string& sql);
    /// Drops the batch's prepared blocks before a statement that changes
    /// definitions, which the server would refuse while they use the objects.
    void releaseBatchBefore(const std::string& sql);
    bool refuseRows(const std::vector<std::vector<Parameter>>& rows);
    bool refuseBatch(const char* why);
    bool prepareBlocks(std::size_t rows);
    bool runBlocks(const std::vector<std::vector<Parameter>>& rows, long long& changed);
    XSQLVAR* columnAt(int index);
    /// columnAt() for the typed reads, defined where they are.
    const XSQLVAR& typedColumn(int index);
    /// Throws std::out_of_range naming the index, the column count and, when
    /// no column is laid out, why.
    [[noreturn]] void rejectIndex(int index);
    std::string textOf(XSQLVAR* column);
    template <typename Result>
    Result numberOf(XSQLVAR* column);

    /// Which of a blob's bytes readBlob() keeps.
    enum class BlobBytes { All, UpToFirstZero };
    /// How far readBlob() got: to the end, to a failed read, or not past the open
    /// or the close.
    enum class BlobRead { Whole, CutShort, Unreadable };
    /// How large readBlob()'s segment reads are: the 80 bytes behind blobText()
    /// and the getters, or the most one read takes (64 KiB less one byte).
    enum class SegmentReads { Small, Largest };
    /// Appends the blob's bytes to text, reporting into the status vector; the
    /// one reading behind blobText(), the getters and wholeBlob().
    BlobRead readBlob(XSQLVAR* column, std::string& text, BlobBytes bytes, SegmentReads reads);
    /// Every byte of a blob column's value in the largest segment reads, for
    /// text() and the typed reads; throws Error when it cannot be read to its
    /// end.
    std::string wholeBlob(int index, XSQLVAR* column);
    /// A blob's text up to its first zero byte, read straight into the string
    /// handed out (the text getters' and asString()'s blob case).
    std::string blobString(XSQLVAR* column);
};

}  // namespace fbquery

#include <fbquery/detail/typed_reads.h>
