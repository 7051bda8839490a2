// The one parameter-block builder: the bytes of each kind of block for
// representative items, the longest values each length takes, and the
// refusals (a value too long for its length, an item past the storage's end,
// an item the kind has no room for), after which nothing more is written.
#include "row_names.h"

#include "parameter_block/block_builder.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace fbtest {
namespace {

using fbquery::detail::BlockBuilder;
using fbquery::detail::BlockKind;
using Bytes = std::vector<unsigned char>;

/// Room for every block below; the bytes past a block's end stay this value.
constexpr std::size_t room = 70000;
constexpr unsigned char untouched = 0xA5;

/// A block built in `capacity` bytes of storage (at most `room`).
struct Built {
    Bytes storage = Bytes(room, untouched);
    std::size_t length = 0;
    bool refused = false;
    ISC_STATUS refusal = 0;
    /// What the calls after the refusing one returned (all false when refused).
    bool laterCallsRefused = true;

    Bytes bytes() const
    {
        return Bytes(storage.begin(), storage.begin() + static_cast<std::ptrdiff_t>(length));
    }
};

Built build(BlockKind kind, std::size_t capacity, const std::function<void(BlockBuilder&)>& items)
{
    Built built;
    BlockBuilder builder(kind, built.storage.data(), capacity);
    items(builder);
    built.length = builder.length();
    built.refused = builder.refused();
    built.refusal = builder.refusal();
    if (built.refused) {
        built.laterCallsRefused = !builder.tag(1) && !builder.text(2, "x") && !builder.number(3, 4)
                                  && !builder.countedName("y", 5)
                                  && builder.length() == built.length;
    }
    return built;
}

Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------------------
// The bytes of each kind

struct Layout {
    const char* name;
    BlockKind kind;
    std::function<void(BlockBuilder&)> items;
    Bytes expected;
};

void PrintTo(const Layout& c, std::ostream* out) { *out << c.name; }

class BlockLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(BlockLayout, IsTheBytesTheClientReads)
{
    const Layout& c = GetParam();
    const Built built = build(c.kind, room, c.items);
    EXPECT_FALSE(built.refused);
    EXPECT_EQ(built.bytes(), c.expected);
    EXPECT_EQ(built.storage[built.length], untouched) << "written past the block's end";
}

const std::string longestShort(255, 's');
const std::string longestLong(65535, 'l');

// clang-format off
const Layout layouts[] = {
    {"AttachBlock", BlockKind::Database,
     [](BlockBuilder& b) {
         b.number(isc_dpb_sweep_interval, 16384);
         b.text(isc_dpb_user_name, "SYSDBA");
         b.text(isc_dpb_password, "");
         b.text(isc_dpb_lc_ctype, "UTF8");
     },
     Bytes{isc_dpb_version1, isc_dpb_sweep_interval, 4, 0x00, 0x40, 0, 0,
           isc_dpb_user_name, 6} + text("SYSDBA")
         + Bytes{isc_dpb_password, 0, isc_dpb_lc_ctype, 4} + text("UTF8")},
    {"CreateBlockNumbers", BlockKind::Database,
     [](BlockBuilder& b) {
         b.number(isc_dpb_sql_dialect, 3);
         b.number(isc_dpb_page_size, 0x01020304);
         b.number(isc_dpb_force_write, 0);
     },
     Bytes{isc_dpb_version1, isc_dpb_sql_dialect, 4, 3, 0, 0, 0,
           isc_dpb_page_size, 4, 4, 3, 2, 1, isc_dpb_force_write, 4, 0, 0, 0, 0}},
    {"DatabaseTextOf255Bytes", BlockKind::Database,
     [](BlockBuilder& b) { b.text(isc_dpb_user_name, longestShort); },
     Bytes{isc_dpb_version1, isc_dpb_user_name, 255} + text(longestShort)},
    {"TransactionBlock", BlockKind::Transaction,
     [](BlockBuilder& b) {
         b.tag(isc_tpb_read_committed);
         b.tag(isc_tpb_rec_version);
         b.tag(isc_tpb_read);
         b.tag(isc_tpb_wait);
         b.number(isc_tpb_lock_timeout, 32767);
     },
     Bytes{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_read,
           isc_tpb_wait, isc_tpb_lock_timeout, 4, 0xFF, 0x7F, 0, 0}},
    {"ServiceAttachBlock", BlockKind::ServiceAttach,
     [](BlockBuilder& b) {
         b.text(isc_spb_user_name, "SYSDBA");
         b.text(isc_spb_password, "pw");
     },
     Bytes{isc_spb_version, isc_spb_current_version, isc_spb_user_name, 6} + text("SYSDBA")
         + Bytes{isc_spb_password, 2} + text("pw")},
    {"ServiceRequest", BlockKind::ServiceRequest,
     [](BlockBuilder& b) {
         b.tag(isc_action_svc_restore);
         b.text(isc_spb_bkp_file, "/b.fbk");
         b.number(isc_spb_options, isc_spb_res_replace);
         b.number(isc_spb_res_page_size, 0x00010000);
         b.tag(isc_spb_verbose);
     },
     Bytes{isc_action_svc_restore, isc_spb_bkp_file, 6, 0} + text("/b.fbk")
         + Bytes{isc_spb_options, 0x00, 0x10, 0, 0, isc_spb_res_page_size, 0, 0, 1, 0,
                 isc_spb_verbose}},
    {"ServiceRequestTextOf65535Bytes", BlockKind::ServiceRequest,
     [](BlockBuilder& b) { b.text(isc_spb_dbname, longestLong); },
     Bytes{isc_spb_dbname, 0xFF, 0xFF} + text(longestLong)},
    {"EventBlock", BlockKind::Events,
     [](BlockBuilder& b) {
         b.countedName("A", 0);
         b.countedName("BC", 0x01020304);
     },
     Bytes{1, 1, 'A', 0, 0, 0, 0, 2, 'B', 'C', 4, 3, 2, 1}},
    {"EventNameOf255Bytes", BlockKind::Events,
     [](BlockBuilder& b) { b.countedName(longestShort, 0); },
     Bytes{1, 255} + text(longestShort) + Bytes{0, 0, 0, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, BlockLayout, ::testing::ValuesIn(layouts), RowName{});

TEST(BlockSizes, SayWhatEachItemTakes)
{
    const Built attach = build(BlockKind::Database, room, [](BlockBuilder& b) {
        b.number(isc_dpb_sweep_interval, 1);
        b.text(isc_dpb_user_name, "abc");
    });
    using namespace fbquery::detail;
    EXPECT_EQ(attach.length, blockHeaderSize(BlockKind::Database)
                                 + numberItemSize(BlockKind::Database)
                                 + textItemSize(BlockKind::Database, 3));
    const Built request = build(BlockKind::ServiceRequest, room, [](BlockBuilder& b) {
        b.number(isc_spb_options, 1);
        b.text(isc_spb_dbname, "abc");
    });
    EXPECT_EQ(request.length, blockHeaderSize(BlockKind::ServiceRequest)
                                  + numberItemSize(BlockKind::ServiceRequest)
                                  + textItemSize(BlockKind::ServiceRequest, 3));
    const Built events
        = build(BlockKind::Events, room, [](BlockBuilder& b) { b.countedName("abc", 0); });
    EXPECT_EQ(events.length,
              blockHeaderSize(BlockKind::Events) + textItemSize(BlockKind::Events, 3));
    EXPECT_EQ(blockHeaderSize(BlockKind::ServiceAttach), 2u);
}

// ---------------------------------------------------------------------------
// Refusals: never a silent cut

struct Refusal {
    const char* name;
    BlockKind kind;
    std::size_t capacity;
    std::function<void(BlockBuilder&)> items;
    /// The bytes laid out before the refused item, which stay as they were.
    Bytes kept;
    ISC_STATUS code;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class BlockRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BlockRefusal, RefusesTheBlockAndWritesNothingMore)
{
    const Refusal& c = GetParam();
    const Built built = build(c.kind, c.capacity, c.items);
    EXPECT_TRUE(built.refused);
    EXPECT_EQ(built.refusal, c.code);
    EXPECT_EQ(built.bytes(), c.kept);
    EXPECT_TRUE(built.laterCallsRefused) << "a call after the refusal was taken";
    for (std::size_t i = built.length; i < room; ++i) {
        ASSERT_EQ(built.storage[i], untouched) << "byte " << i << " written after the refusal";
    }
}

const std::string tooLongShort(256, 's');
const std::string tooLongLong(65536, 'l');

// clang-format off
const Refusal refusals[] = {
    {"DatabaseTextOf256Bytes", BlockKind::Database, room,
     [](BlockBuilder& b) {
         b.text(isc_dpb_user_name, "u");
         b.text(isc_dpb_password, tooLongShort);
     },
     Bytes{isc_dpb_version1, isc_dpb_user_name, 1, 'u'}, isc_bad_dpb_content},
    {"DatabaseItemPastTheEnd", BlockKind::Database, 1 + 2 + 3,
     [](BlockBuilder& b) {
         b.text(isc_dpb_user_name, "abc");
         b.number(isc_dpb_sweep_interval, 1);
     },
     Bytes{isc_dpb_version1, isc_dpb_user_name, 3, 'a', 'b', 'c'}, isc_bad_dpb_content},
    {"DatabaseCountedName", BlockKind::Database, room,
     [](BlockBuilder& b) { b.countedName("A", 0); },
     Bytes{isc_dpb_version1}, isc_bad_dpb_content},
    {"TransactionNumberPastTheEnd", BlockKind::Transaction, 1 + 1 + 5,
     [](BlockBuilder& b) {
         b.tag(isc_tpb_wait);
         b.number(isc_tpb_lock_timeout, 10);
     },
     Bytes{isc_tpb_version3, isc_tpb_wait}, isc_bad_tpb_content},
    {"TransactionHeaderPastTheEnd", BlockKind::Transaction, 0,
     [](BlockBuilder&) {}, Bytes{}, isc_bad_tpb_content},
    {"ServiceAttachTextOf256Bytes", BlockKind::ServiceAttach, room,
     [](BlockBuilder& b) { b.text(isc_spb_user_name, tooLongShort); },
     Bytes{isc_spb_version, isc_spb_current_version}, isc_bad_spb_form},
    {"ServiceRequestTextOf65536Bytes", BlockKind::ServiceRequest, room,
     [](BlockBuilder& b) {
         b.tag(isc_action_svc_backup);
         b.text(isc_spb_dbname, tooLongLong);
         b.tag(isc_spb_verbose);
     },
     Bytes{isc_action_svc_backup}, isc_bad_spb_form},
    {"EventNameOf256Bytes", BlockKind::Events, room,
     [](BlockBuilder& b) {
         b.countedName("A", 0);
         b.countedName(tooLongShort, 0);
     },
     Bytes{1, 1, 'A', 0, 0, 0, 0}, isc_bad_epb_form},
    {"EventCountPastTheEnd", BlockKind::Events, 1 + 1 + 1 + 3,
     [](BlockBuilder& b) { b.countedName("A", 0); },
     Bytes{1}, isc_bad_epb_form},
    {"EventTag", BlockKind::Events, room,
     [](BlockBuilder& b) { b.tag(isc_dpb_user_name); },
     Bytes{1}, isc_bad_epb_form},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, BlockRefusal, ::testing::ValuesIn(refusals), RowName{});

}  // namespace
}  // namespace fbtest
