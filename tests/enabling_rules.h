// The benchmark dialog's enabling rules as one table, walked by the tests
// of every backend (in memory, wxWidgets, Win32): each click of a rule's
// button and what it must leave enabled. The rows run in order on one
// dialog, so each starts from the state the row before left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "blockforge.h"
#include "control_ids.h"

namespace enabling {

namespace ctl = cipherbench::ctl;

struct Rule {
    int click;
    std::vector<std::pair<int, bool>> expected;
};

inline bool HasAesNi() {
    std::uint32_t capabilities = 0;
    AES_getProcStatus(&capabilities);
    return (capabilities & PROC_AESNI) != 0;
}

inline std::vector<Rule> RulesByClick() {
    const auto modeRule = [](bool threads, bool cbcIv, bool ctr) {
        return std::vector<std::pair<int, bool>>{{ctl::kSingleThread, threads},
                                                 {ctl::kMultiThread, threads},
                                                 {ctl::kCbcIv, cbcIv},
                                                 {ctl::kCtrIvec, ctr},
                                                 {ctl::kCtrNonce, ctr}};
    };
    return {
        {ctl::kCbcDecrypt, modeRule(true, true, false)},
        {ctl::kEcbEncrypt, modeRule(true, false, false)},
        {ctl::kCtr, modeRule(true, false, true)},
        {ctl::kEcbDecrypt, modeRule(true, false, false)},
        {ctl::kCbcMac, modeRule(false, true, false)},
        {ctl::kCtr, modeRule(true, false, true)},
        {ctl::kCbcEncrypt, modeRule(false, true, false)},
        {ctl::kKey256, {{ctl::kKeyText2, true}, {ctl::kKeyText3, true}}},
        {ctl::kKey192, {{ctl::kKeyText2, true}, {ctl::kKeyText3, false}}},
        {ctl::kKey128, {{ctl::kKeyText2, false}, {ctl::kKeyText3, false}}},
        {ctl::kCamellia,
         {{ctl::kProcessingAuto, false},
          {ctl::kProcessingX86, false},
          {ctl::kProcessingAesNi, false}}},
        {ctl::kAes,
         {{ctl::kProcessingAuto, true},
          {ctl::kProcessingX86, true},
          {ctl::kProcessingAesNi, HasAesNi()}}},
    };
}

// Walks the table through a backend's own click, enabled and checked
// queries; the buttons no rule enables stay disabled throughout.
template <class Click, class Enabled, class Checked>
void ExpectRulesFollowTheClicks(Click click, Enabled enabled, Checked checked) {
    for (const Rule& rule : RulesByClick()) {
        SCOPED_TRACE(rule.click);
        click(rule.click);
        EXPECT_TRUE(checked(rule.click));
        for (const auto& [id, on] : rule.expected) EXPECT_EQ(enabled(id), on) << id;
        EXPECT_FALSE(enabled(ctl::kProcessingSse));
        EXPECT_FALSE(enabled(ctl::kProcessingSsse3));
    }
}

// The rules change no selection: a choice they disable stays chosen.
template <class Click, class Enabled, class Checked>
void ExpectRulesKeepTheSelectionOfWhatTheyDisable(Click click, Enabled enabled, Checked checked) {
    click(ctl::kEcbEncrypt);
    click(ctl::kMultiThread);
    click(ctl::kProcessingX86);
    click(ctl::kCbcEncrypt);  // disables the thread buttons
    click(ctl::kCamellia);    // disables the processing buttons
    EXPECT_FALSE(enabled(ctl::kMultiThread));
    EXPECT_TRUE(checked(ctl::kMultiThread));
    EXPECT_FALSE(enabled(ctl::kProcessingX86));
    EXPECT_TRUE(checked(ctl::kProcessingX86));
}

}  // namespace enabling
