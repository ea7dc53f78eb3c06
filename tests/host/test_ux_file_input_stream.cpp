// Physical lines of a file: line ends, NUL bytes, block boundaries and long lines.
#include "UxFileInputStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// A file in the temporary folder that is removed with the object.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = (std::filesystem::temp_directory_path() /
                 (std::string("ux_stream_") + info->name() + "_" + std::to_string(::getpid()) +
                  "_" + std::to_string(counter_++)))
                    .string();
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
    static inline int counter_ = 0;
};

/// The lines of the file at path, read from the file or from its bytes.
std::vector<std::string> readAll(const char* path, const std::string* bytes = nullptr) {
    UxFileInputStream stream(path);
    if (bytes != nullptr)
        stream.useBytes(*bytes);
    EXPECT_TRUE(stream.open()) << path;
    std::vector<std::string> lines;
    std::string line;
    while (stream.readLine(line))
        lines.push_back(line);
    EXPECT_FALSE(stream.hasError());
    EXPECT_FALSE(stream.readLine(line)); // stays at the end
    return lines;
}

TEST(UxFileInputStreamTest, LineEnds) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"last line without lf", "a\nb", {"a", "b"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"cr inside a line kept", "a\rb\n", {"a\rb"}},
        {"only the cr before lf dropped", "a\r\r\n", {"a\r"}},
        {"cut after cr", "a\r", {"a"}},
        {"nul bytes", std::string("a\0b\n\0\n", 6), {std::string("a\0b", 3), std::string(1, '\0')}},
    };
    for (const auto& c : cases) {
        TempFile file(c.bytes);
        EXPECT_EQ(readAll(file.path()), c.lines) << c.name;
        EXPECT_EQ(readAll("named only", &c.bytes), c.lines) << c.name << " (from its bytes)";
    }
}

// Bytes read already are handed out as the file's would be; the file at the
// path, if any, is not opened, and a reopen starts again.
TEST(UxFileInputStreamTest, BytesStandInForTheFile) {
    TempFile file("on disk\n");
    const std::string bytes = "in memory\r\nsecond";
    UxFileInputStream stream(file.path());
    stream.useBytes(bytes);
    EXPECT_EQ(stream.getPath()->str(), file.path());
    std::string line;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(stream.open());
        ASSERT_TRUE(stream.readLine(line));
        EXPECT_EQ(line, "in memory");
        ASSERT_TRUE(stream.readLine(line));
        EXPECT_EQ(line, "second");
        EXPECT_FALSE(stream.readLine(line));
    }
    UxFileInputStream missing("/nonexistent/dir/file.sym");
    missing.useBytes(bytes);
    EXPECT_TRUE(missing.open());
}

TEST(UxFileInputStreamTest, CrlfAcrossABlockBoundary) {
    // Put the CR as the last byte of the first 64 KiB block and its LF first in the next.
    for (std::size_t firstLine : {65535u, 65534u, 65536u, 131071u}) {
        std::string bytes(firstLine, 'x');
        bytes += "\r\nsecond\r\n";
        TempFile file(bytes);
        const std::vector<std::string> lines = readAll(file.path());
        ASSERT_EQ(lines.size(), 2u) << firstLine;
        EXPECT_EQ(lines[0], std::string(firstLine, 'x')) << firstLine;
        EXPECT_EQ(lines[1], "second") << firstLine;
    }
}

TEST(UxFileInputStreamTest, LineOfSeveralMegabytes) {
    std::string big(5 * 1024 * 1024 + 17, 'y');
    big[123456] = '\0';
    TempFile file("head\n" + big + "\r\ntail");
    const std::vector<std::string> lines = readAll(file.path());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "head");
    EXPECT_EQ(lines[1], big);
    EXPECT_EQ(lines[2], "tail");
}

TEST(UxFileInputStreamTest, WhatCannotBeOpened) {
    for (const char* path : {"/nonexistent/dir/file.sym", "", "/"}) {
        UxFileInputStream stream(path);
        EXPECT_FALSE(stream.open()) << path;
        EXPECT_EQ(stream.isOpen(), 0) << path;
        std::string line = "junk";
        EXPECT_FALSE(stream.readLine(line)) << path;
    }
    UxFileInputStream stream(nullptr);
    EXPECT_FALSE(stream.open());
    EXPECT_EQ(stream.getPath()->str(), "");
}

TEST(UxFileInputStreamTest, ReopenStartsAgainAndCloseIsFinal) {
    TempFile file("one\ntwo\n");
    UxFileInputStream stream(file.path());
    EXPECT_EQ(stream.getPath()->str(), file.path());
    ASSERT_TRUE(stream.open());
    std::string line;
    ASSERT_TRUE(stream.readLine(line));
    EXPECT_EQ(line, "one");
    ASSERT_TRUE(stream.open());
    ASSERT_TRUE(stream.readLine(line));
    EXPECT_EQ(line, "one");
    stream.close();
    EXPECT_EQ(stream.isOpen(), 0);
    EXPECT_FALSE(stream.readLine(line));
    stream.close(); // twice is harmless
}

} // namespace

// A line past the limit stops reading with the line's number, wherever the
// limit falls against the read blocks; lines up to it are read whole.
TEST(UxFileInputStreamTest, LinesPastTheLimitAreRefused) {
    using Lines = std::vector<std::string>;
    const std::string big(200000, 'x'); // spans several read blocks
    const struct {
        const char* name;
        std::size_t limit;
        std::string bytes;
        Lines lines;       // read before the end or the refusal
        const char* error; // empty: read to the end
    } cases[] = {
        {"at the limit", 10, "0123456789\nab", {"0123456789", "ab"}, ""},
        {"one past", 10, "ok\n01234567890\nnext\n", {"ok"}, "line 2 is longer than 10 bytes"},
        {"a CR before the LF counts", 10, "0123456789\r\n", {}, "line 1 is longer than 10 bytes"},
        {"last line without LF", 4, "abcd\nabcde", {"abcd"}, "line 2 is longer than 4 bytes"},
        {"across blocks", 150000, "V 51\n" + big + "\n", {"V 51"}, "line 2 is longer than"},
        {"whole megabytes",
         std::size_t{1} << 20,
         std::string((1 << 20) + 1, '\0'),
         {},
         "line 1 is longer than 1 MB; not a symbol file"},
    };
    for (const auto& c : cases)
        for (const bool fromBytes : {false, true}) {
            SCOPED_TRACE(fromBytes ? "from its bytes" : "from the file");
            TempFile file(c.bytes);
            UxFileInputStream stream(file.path());
            if (fromBytes)
                stream.useBytes(c.bytes);
            ASSERT_TRUE(stream.open()) << c.name;
            stream.setMaxLineBytes(c.limit);
            Lines lines;
            std::string line;
            while (stream.readLine(line))
                lines.push_back(line);
            EXPECT_EQ(lines, c.lines) << c.name;
            EXPECT_EQ(stream.hasError(), *c.error != '\0') << c.name;
            EXPECT_EQ(stream.getErrorText().rfind(c.error, 0), 0u)
                << c.name << ": " << stream.getErrorText();
            EXPECT_FALSE(stream.readLine(line)) << c.name << ": reading stays stopped";
        }
}
