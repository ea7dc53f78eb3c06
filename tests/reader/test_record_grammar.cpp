// The record grammar that the reader and the writer share.
#include "TarvexRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

// Checks the table of records against the two lookups built on it, recordFor and prefixOf, one
// entry at a time. SCOPED_TRACE adds the prefix to each failure, so the message tells which entry
// broke.
TEST(RecordGrammar, EachRecordIsFoundByItsFirstByteAndFitsTheMapTable) {
    std::set<char> firstBytes;
    for (const vlrecord::RecordSpec& record : vlrecord::records) {
        SCOPED_TRACE(record.prefix);
        EXPECT_EQ(record.prefix[0], record.letter);
        EXPECT_TRUE(firstBytes.insert(record.letter).second) << "two records share a first byte";
        // Compares addresses, so recordFor has to return the table's own entry; an equal copy
        // would fail.
        EXPECT_EQ(vlrecord::recordFor(record.letter), &record);
        EXPECT_EQ(vlrecord::prefixOf(record), std::string_view(record.prefix));
        EXPECT_LE(record.fields, vlrecord::maxFields);
        EXPECT_NE(std::string(record.layout), "");
    }
    EXPECT_EQ(vlrecord::recordFor('X'), nullptr);
    EXPECT_EQ(vlrecord::recordFor('\xE9'), nullptr); // a byte above 127 indexes the table too
}

// Guards the position constants, which are kept apart from the table and could drift from its
// field counts. Positions start at 1, so the last field's position equals record->fields.
TEST(RecordGrammar, FieldPositionsLieInsideTheirRecords) {
    struct Case {
        char letter;
        std::vector<int> positions;
    };
    namespace v = vlrecord;
    const Case cases[] = {
        {'Q', {v::attributes::color, v::attributes::width, v::attributes::style}},
        {'T',
         {v::text::x, v::text::y, v::text::size, v::text::rotation, v::text::justification,
          v::text::text}},
        {'A', {v::property::x, v::property::visibility, v::property::text}},
        {'U', {v::property::x, v::property::visibility, v::property::text}},
        {'L', {v::label::x, v::label::visibility, v::label::low, v::label::name}},
        {'P', {v::pin::index, v::pin::hotX, v::pin::endY, v::pin::side, v::pin::low}},
        {'Z', {v::sheet::code}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.letter));
        const vlrecord::RecordSpec* record = vlrecord::recordFor(c.letter);
        ASSERT_NE(record, nullptr);
        // Two constants of one record that share a position make the insert below fail.
        std::set<int> seen;
        for (int position : c.positions) {
            EXPECT_GE(position, 1);
            EXPECT_LE(position, record->fields);
            EXPECT_TRUE(seen.insert(position).second) << position;
        }
        // A record whose last field is a text has that text last.
        if (record->textLast) {
            // The set is sorted, so rbegin() is the highest position, whatever order the case
            // lists them in.
            EXPECT_EQ(*seen.rbegin(), record->fields);
        }
    }
}
