// What a run under hostile conditions must leave behind, checked the same
// way for the dialog's logic and the command line: the input as the case
// expects it (unchanged, processed in place, grown or shrunk by another
// program), the other folder's "in.bin" untouched unless it is the file the
// run was meant to write, that file holding the processed input, and no
// output left by a failed run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend_fixture.h"

namespace hostile {

using namespace frontend_testing;

enum class InputAfter { Unchanged, Processed, Grown, Shrunk, Custom };

struct FilesAfterRun {
    InputAfter inputAfter = InputAfter::Unchanged;
    std::string writtenFile;  // resolved; empty when the run writes nothing
    // A failed run's output may stay (it is not one the run made, or the
    // mode writes none).
    bool outputRemains = false;
};

// content: the input before the run; processed: what the run makes of it.
inline void ExpectFilesAfterRun(const FilesAfterRun& expected, const std::string& realInput,
                                const Bytes& content, const Bytes& processed,
                                const std::string& otherInput, const Bytes& otherContent,
                                const std::string& output) {
    namespace fs = std::filesystem;
    switch (expected.inputAfter) {
        case InputAfter::Unchanged:
            EXPECT_EQ(FileChecksum(realInput), Checksum(content)) << "input changed";
            break;
        case InputAfter::Processed:
            EXPECT_EQ(FileChecksum(realInput), Checksum(processed));
            break;
        case InputAfter::Grown: {
            const Bytes now = ReadFile(realInput);
            ASSERT_GT(now.size(), content.size());
            EXPECT_EQ(Checksum(Bytes(now.begin(), now.begin() + content.size())),
                      Checksum(content));
            break;
        }
        case InputAfter::Shrunk: {
            const Bytes now = ReadFile(realInput);
            ASSERT_LT(now.size(), content.size());
            EXPECT_EQ(Checksum(now),
                      Checksum(Bytes(content.begin(), content.begin() + now.size())));
            break;
        }
        case InputAfter::Custom:
            break;
    }
    EXPECT_EQ(FileChecksum(otherInput) == Checksum(otherContent),
              expected.writtenFile != otherInput)
        << otherInput;
    std::error_code ec;
    if (!expected.writtenFile.empty()) {
        EXPECT_EQ(FileChecksum(expected.writtenFile), Checksum(processed)) << expected.writtenFile;
    } else if (!expected.outputRemains) {
        EXPECT_FALSE(fs::is_regular_file(output, ec) && !fs::equivalent(output, realInput, ec))
            << "a failed run left its output";
    }
}

}  // namespace hostile
