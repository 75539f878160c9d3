// The packet encoding: round trips of every field type, a table of malformed
// inputs, and a bounded random corpus of damaged packets, deltas and results.

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/ValueCodec.h"

#include "tests/platform/dataset/MemoryProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace corvane::data {
namespace {

// Gives one field for each type code below DataSet, named F<code>. Variable types get size 20. F1
// is required and F2 is read-only, which the round-trip test checks. The last field is the nested
// LINES with a single Integer column L1.
std::vector<FieldDef> EveryType() {
    std::vector<FieldDef> defs;
    for (uint8_t code = 1; code < static_cast<uint8_t>(FieldType::DataSet); ++code) {
        const auto type = static_cast<FieldType>(code);
        defs.push_back({"F" + std::to_string(code), type, IsVariableType(type) ? 20 : 0, code == 1, code == 2, {}});
    }
    defs.push_back({"LINES", FieldType::DataSet, 0, false, false, {{"L1", FieldType::Integer, 0, false, false, {}}}});
    return defs;
}

// Each type gets a value near the edge of its range. An example is Word 65000, beyond the SmallInt
// range. -12345.625 is an exact binary fraction, so every floating type can give it back
// unchanged.
Variant SampleValue(FieldType type) {
    switch (type) {
    case FieldType::WideString:
        return Variant(u"寬字");
    case FieldType::SmallInt:
        return Variant(-300);
    case FieldType::Word:
        return Variant(65000);
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Variant(-2000000000);
    case FieldType::LargeInt:
        return Variant::FromInt64(1LL << 50);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return Variant(-12345.625);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return Variant::FromDate(37095.25);
    case FieldType::Boolean:
        return Variant(true);
    default:
        // The explicit length keeps the bytes after the embedded NUL, so all seven bytes reach the
        // field.
        return Variant(std::string("bytes\x00\xff", 7));
    }
}

// Builds three rows. Row 1 gets no values and stays all null. The loop bound col + 1 < size skips
// the last column, LINES. Row r gets r nested lines with L1 = line * 7, so row 0 has none, row 1
// has {0} and row 2 has {0, 7}.
std::string SamplePacket() {
    const auto defs = EveryType();
    PacketWriter writer(defs);
    for (int row = 0; row < 3; ++row) {
        writer.AddRow();
        for (size_t col = 0; col + 1 < defs.size(); ++col) {
            if (row != 1) {
                writer.Set(static_cast<int>(col), SampleValue(defs[col].Type));
            }
        }
        for (int line = 0; line < row; ++line) {
            writer.Lines(static_cast<int>(defs.size()) - 1).AddRow();
            writer.Lines(static_cast<int>(defs.size()) - 1).Set(0, line * 7);
        }
    }
    return writer.Finish();
}

// The rows of a packet as text, for comparing packets by content.
std::string RowsText(std::string_view packet) {
    std::vector<Variant> rows;
    for (auto& row : PacketReader(packet).ReadAsVariants()) {
        rows.push_back(VarArrayOf(row));
    }
    return VarDebugText(VarArrayOf(rows));
}

TEST(DataPacket, EveryTypeRoundTripsThroughAStore) {
    const std::string packet = SamplePacket();
    PacketReader reader(packet);
    EXPECT_TRUE(SameLayout(reader.Defs(), EveryType()));
    EXPECT_TRUE(reader.Defs()[0].Required);
    EXPECT_TRUE(reader.Defs()[1].ReadOnly);
    RowStore store(reader.Defs());
    const auto rows = reader.ReadInto(store);
    ASSERT_EQ(rows.size(), 3u);
    // The store's own encoder writes the same rows.
    EXPECT_EQ(RowsText(EncodeStoreRows(store, rows)), RowsText(packet));

    const auto plain = PacketReader(packet).ReadAsVariants();
    const auto& defs = reader.Defs();
    // Row 0 reads back each sample value as text. Row 1 reads as null both through the store and
    // through the plain variant reading.
    for (size_t col = 0; col + 1 < defs.size(); ++col) {
        EXPECT_EQ(store.Get(rows[0], static_cast<int>(col)).ToString(), SampleValue(defs[col].Type).ToString())
            << FieldTypeName(defs[col].Type);
        EXPECT_TRUE(store.IsNull(rows[1], static_cast<int>(col)));
        EXPECT_TRUE(plain[1][col].IsNull());
    }
    EXPECT_EQ(store.Lines(rows[2], static_cast<int>(defs.size()) - 1).size(), 2u);
    EXPECT_EQ(plain[2].back().Length(), 2);
    // The last column of a plain row is an array of line arrays. Element 1 is the second line,
    // whose L1 is 1 * 7 = 7.
    EXPECT_EQ(plain[2].back().At(1).At(0).ToInt(), 7);
}

TEST(DataPacket, AReaderRefusesADifferentLayout) {
    PacketReader reader(SamplePacket());
    // IdentityLayout differs from EveryType, and reading into a store of another layout throws
    // rather than converting.
    RowStore other(test::IdentityLayout());
    EXPECT_THROW(reader.ReadInto(other), EPacketError);
}

struct Malformed {
    const char* Name;
    std::string Bytes;
};

// Failure output shows the case's name instead of its raw bytes.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.Name; }

class MalformedPacket : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedPacket, IsAClearError) {
    // Any decoding that succeeds fails the case. An exception other than EPacketError escapes the
    // test and is reported as an error.
    try {
        PacketReader reader(GetParam().Bytes);
        reader.ReadAsVariants();
        FAIL() << "decoded";
    } catch (const EPacketError& error) {
        EXPECT_NE(std::string(error.what()).find("Malformed data packet"), std::string::npos);
    }
}

// The explicit length keeps the header bytes exact. The later entries build their NUL bytes the
// same way, as std::string("\x00", 1), so a zero is not cut off.
const std::string kHeader("CVDP\x01\x01", 6);

INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedPacket,
    testing::Values(Malformed{"empty", ""}, Malformed{"wrong mark", "XXXX\x01\x01"},
                    Malformed{"future version", std::string("CVDP\x09\x01", 6)},
                    Malformed{"a delta where a packet is due", std::string("CVDP\x01\x02", 6)},
                    Malformed{"no fields", kHeader + std::string("\x00", 1)},
                    Malformed{"field count beyond the bytes", kHeader + "\x7f"},
                    Malformed{"unknown field type", kHeader + "\x01\x01" "A" "\x63\x00\x00"},
                    Malformed{"name longer than the packet", kHeader + "\x01\x7f" "A"},
                    Malformed{"row count beyond the bytes", kHeader + "\x01\x01" "A" "\x06\x00\x00" "\x7f"},
                    Malformed{"truncated value", kHeader + "\x01\x01" "A" "\x01\x05\x00" "\x01\x00\x05" "ab"},
                    Malformed{"overlong number",
                              kHeader + "\x01\x01" "A" "\x06\x00\x00" "\x01\x00" + std::string(11, '\xff') + "\x01"},
                    Malformed{"trailing bytes", kHeader + "\x01\x01" "A" "\x06\x00\x00" + std::string("\x00", 1) + "zz"},
                    Malformed{"nesting too deep", [] {
                                  // Repeats the same nested-field declaration twelve times after
                                  // the header.
                                  std::string bytes = kHeader;
                                  for (int i = 0; i < 12; ++i) {
                                      bytes += std::string("\x01\x01", 2) + "N" + "\x13\x00\x00";
                                  }
                                  return bytes;
                              }()}),
    [](const testing::TestParamInfo<Malformed>& info) {
        // Test names may not contain spaces, so each space of the case name becomes an underscore.
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(DataPacket, DeltaAndResultDecodersRefuseDamage) {
    // A plain packet offered as a delta is refused, not read as one.
    EXPECT_THROW(DecodeDelta(SamplePacket()), EPacketError);
    EXPECT_THROW(DecodeApplyResult(std::string("CVDP\x01\x03\x02\x00", 8)), EPacketError);
    ApplyResult result{true, {{"qryBody", 7, -3, 5, "refused", "ctx"}}, "0042"};
    const ApplyResult back = DecodeApplyResult(EncodeApplyResult(result));
    EXPECT_TRUE(back.RolledBack);
    ASSERT_EQ(back.Errors.size(), 1u);
    EXPECT_EQ(back.Errors[0].Path, "qryBody");
    EXPECT_EQ(back.Errors[0].RowId, 7u);
    EXPECT_EQ(back.Errors[0].ErrorCode, -3);
    EXPECT_EQ(back.Errors[0].Context, "ctx");
    EXPECT_EQ(back.AssignedNumber, "0042");
    // An answer kept by an older server ends with its errors and carries no number.
    result.AssignedNumber.clear();
    std::string older = EncodeApplyResult(result);
    older.pop_back();
    EXPECT_EQ(DecodeApplyResult(older).Errors.size(), 1u);
    EXPECT_EQ(DecodeApplyResult(older).AssignedNumber, "");
}

// Damaged copies of valid encodings: flipped bits, cut ends, spliced bytes and
// random garbage. Each must decode or raise EPacketError; nothing else.
TEST(DataPacketFuzz, DamagedInputsNeverCrashOrHang) {
    // The delta seed has one modified row with two changed columns and one inserted nested line,
    // so damage can reach the nested path too.
    Delta delta;
    delta.Defs = test::IdentityLayout();
    DeltaRow row;
    row.Status = UpdateStatus::Modified;
    row.RowId = 3;
    row.Original = {"01", "Staff", "", 0.0, Variant()};
    row.Current = {"01", "Staff2", "", -1.0, Variant()};
    row.Changed = {false, true, false, true, false};
    DeltaRow line;
    line.Status = UpdateStatus::Inserted;
    line.RowId = 9;
    line.Current = {"01", "0003", "A03", 0.5, 0.0};
    row.Lines = {{line}};
    delta.Rows = {row};
    const std::vector<std::string> seeds = {SamplePacket(), EncodeDelta(delta),
                                            EncodeApplyResult({false, {{"", 1, 2, 3, "m", "c"}}})};

    // The fixed seed makes the damaged corpus the same on every run, so a failure repeats.
    std::mt19937 random(20261211);
    const auto started = std::chrono::steady_clock::now();
    int decoded = 0;
    int refused = 0;
    for (int i = 0; i < 30000; ++i) {
        // The seeds are used in turn, by i mod 3.
        std::string bytes = seeds[static_cast<size_t>(i) % seeds.size()];
        // There are five kinds of damage. Case 0 flips 1 to 4 random bits. Case 1 cuts the seed to
        // a random shorter length, possibly empty. Case 2 overwrites one byte after the first six.
        // Case 3 inserts 1 to 8 copies of a byte there. The default keeps the first six bytes and
        // appends 0 to 63 random bytes.
        switch (random() % 5) {
        case 0:
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
                bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
            }
            break;
        case 1:
            bytes.resize(random() % bytes.size());
            break;
        case 2:
            bytes[6 + random() % (bytes.size() - 6)] = static_cast<char>(random());
            break;
        case 3:
            bytes.insert(6 + random() % (bytes.size() - 6), 1 + random() % 8, static_cast<char>(random()));
            break;
        default:
            bytes = bytes.substr(0, 6);
            for (int n = static_cast<int>(random() % 64); n > 0; --n) {
                bytes += static_cast<char>(random());
            }
            break;
        }
        try {
            // The sixth byte chooses the decoder, as in the inputs above: 2 for a delta, 3 for an
            // apply result, anything else for a packet read into a store. An input of five bytes
            // or fewer goes to the packet reader.
            switch (static_cast<uint8_t>(bytes.size() > 5 ? bytes[5] : 0)) {
            case 2:
                DecodeDelta(bytes);
                break;
            case 3:
                DecodeApplyResult(bytes);
                break;
            default: {
                PacketReader reader(bytes);
                RowStore store(reader.Defs());
                reader.ReadInto(store);
                break;
            }
            }
            ++decoded;
        } catch (const EPacketError&) {
            ++refused;
        }
    }
    // Some inputs must be refused, so the damage is actually detected. Every iteration must end
    // either decoded or refused. The time bound catches a run that is slow overall, but it is
    // checked only after the loop ends.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(decoded + refused, 30000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// The ranges are SmallInt -32768..32767, Word 0..65535 and Integer up to 2^31 - 1. Each case is
// refused on four paths: SetInteger, Set with a variant, decoding, and the store's own Set.
TEST(DataPacket, IntegersOutOfTheirFieldsRangeAreRefusedNamingTheField) {
    const std::vector<FieldDef> defs = {{"QTY", FieldType::SmallInt, 0, false, false, {}},
                                        {"CNT", FieldType::Word, 0, false, false, {}},
                                        {"NUM", FieldType::Integer, 0, false, false, {}}};
    struct Case {
        int Col;
        int64_t Value;
    } cases[] = {{0, 70000}, {0, -32769}, {1, -1}, {1, 65536}, {2, int64_t(1) << 31}};
    for (const Case& c : cases) {
        const std::string name = defs[static_cast<size_t>(c.Col)].Name;
        PacketWriter writer(defs);
        writer.AddRow();
        try {
            writer.SetInteger(c.Col, c.Value);
            ADD_FAILURE() << "SetInteger took " << c.Value << " for " << name;
        } catch (const EPacketError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
        EXPECT_THROW(writer.Set(c.Col, Variant::FromInt64(c.Value)), EPacketError) << name;

        // Decoding: the value as a packet carries it, read into a column of that type.
        std::string bytes;
        // Writes the value as a packet encodes a signed number. StoreValue then reads it into the
        // column's type, which must raise the error rather than narrow the value.
        codec::PutSigned(bytes, c.Value);
        RowStore store(defs);
        const uint32_t row = store.NewRow();
        codec::ByteReader reader(bytes);
        try {
            reader.StoreValue(store, row, c.Col, defs[static_cast<size_t>(c.Col)].Type);
            ADD_FAILURE() << "decoded " << c.Value << " into " << name << " as " << store.Get(row, c.Col).ToString();
        } catch (const EPacketError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
        // The store itself raises EConvertError, not EPacketError.
        EXPECT_THROW(store.Set(row, c.Col, Variant::FromInt64(c.Value)), EConvertError) << name;
    }
}

// There are 20000 rewrites of 20 to 169 characters each. Appended without reuse they would come to
// about 1.9 MB, far above the 64 KiB bound.
TEST(RowStore, RewrittenTextsDoNotGrowTheHeapWithoutBound) {
    RowStore store({{"NAME", FieldType::String, 200, false, false, {}}});
    store.NewRows(100);
    for (uint32_t row = 0; row < 100; ++row) {
        store.Set(row, 0, Variant(std::string(50, 'a')));
    }
    for (int i = 0; i < 20000; ++i) {
        const auto row = static_cast<uint32_t>(i % 100);
        store.Set(row, 0, Variant(std::string(20 + i % 150, static_cast<char>('b' + i % 20))));
        // After every seventh rewrite the value is set to null, so both kinds of overwrite are
        // covered.
        if (i % 7 == 0) {
            store.Set(row, 0, Variant::Null());
        }
    }
    EXPECT_LT(store.ValueBytes(), 64u * 1024u);
    for (uint32_t row = 0; row < 100; ++row) {
        // The last write to row r is at i = 19900 + r. For example, row 0 gets i = 19900: 19900 %
        // 7 is 6, so it is not nulled, and it holds 20 + 100 = 120 copies of 'b'.
        const int i = 19900 + static_cast<int>(row);
        const std::string expected = i % 7 == 0 ? std::string() : std::string(20 + i % 150, static_cast<char>('b' + i % 20));
        EXPECT_EQ(store.IsNull(row, 0) ? std::string() : store.Get(row, 0).ToString(), expected) << row;
    }
}

// Holds answers what comparing a read value answers, for every kind of column, stored value and
// compared value (text against text, against another type, against null, and the other way round).
TEST(RowStore, HoldsAgreesWithReadingTheValue) {
    const std::vector<FieldDef> defs = {{"NAME", FieldType::String, 20, false, false, {}},
                                        {"MEMO", FieldType::Memo, 0, false, false, {}},
                                        {"WIDE", FieldType::WideString, 20, false, false, {}},
                                        {"QTY", FieldType::Integer, 0, false, false, {}},
                                        {"PRICE", FieldType::Float, 0, false, false, {}}};
    // The values cover null, empty text, text with and without a trailing space, an integer, a
    // float, wide text and an empty variant.
    const std::vector<Variant> values = {Variant::Null(), Variant(std::string()), Variant("12"), Variant("12 "),
                                         Variant(12), Variant(12.0), Variant(u"12"), Variant()};
    RowStore store(defs);
    const uint32_t row = store.NewRow();
    for (int col = 0; col < static_cast<int>(defs.size()); ++col) {
        for (const Variant& stored : values) {
            try {
                store.Set(row, col, stored);
            } catch (const std::exception&) {
                // A value the column does not take is skipped, and the next stored value is tried.
                continue; // not a value of this column
            }
            for (const Variant& compared : values) {
                // For every pair, Holds must give the same answer as reading the value and
                // comparing it with ==.
                EXPECT_EQ(store.Holds(row, col, compared), store.Get(row, col) == compared)
                    << defs[static_cast<size_t>(col)].Name << " holding " << VarDebugText(stored) << " against "
                    << VarDebugText(compared);
            }
        }
    }
}

} // namespace
} // namespace corvane::data
