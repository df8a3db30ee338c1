// The statement walker and the argument-list builder on texts nested far
// deeper than any real script: refused with the ERROR report, not a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime_fixture.h"
#include "script/parser.h"
#include "store/system_var.h"

namespace {

std::string repeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// The running script is `state`, named "nest".
class NestingTest : public testrt::RuntimeTest {
protected:
    void SetUp() override
    {
        state.name = "nest";
        state.head = new StackNode();
        ScriptState::ms_curScriptState = &state;
    }
    void TearDown() override
    {
        ScriptState::ms_curScriptState = nullptr;
        delete state.head;
    }
    // Makes one line the running script's whole list and returns its head.
    StackNode* tokens(const std::string& line)
    {
        delete state.head;
        state.head = new StackNode();
        StackNode* tail = state.head;
        Parser::ParseLine(line, tail, 1);
        return state.head;
    }

    ScriptState state;
};

const char* const TooDeep = "ERROR\n\nBlocks and ^ calls nested more than 1000 deep in nest at line number 1\n\n";

TEST_F(NestingTest, DeepBlocksAreRefused)
{
    const int n = 100000;
    StackNode* deep = tokens(repeat("?If( 1 ) { ", n) + repeat("} ", n));
    EXPECT_EXIT(Parser::ParseStack(deep), ::testing::ExitedWithCode(1), ::testing::StrEq(TooDeep));
}

TEST_F(NestingTest, DeepCaretCallsAreRefused)
{
    const int n = 100000;
    StackNode* deep = tokens(repeat("^Calc( ", n) + "1 " + repeat(") ", n) + ")");
    state.line = 1;  // as the walk sets it at the statement's first token
    ArgTokenList args;
    EXPECT_EXIT(Parser::GetArgs(deep, args), ::testing::ExitedWithCode(1), ::testing::StrEq(TooDeep));
}

TEST_F(NestingTest, NestingWithinTheLimitRuns)
{
    // 999 blocks inside the walk of the script itself.
    StackNode* blocks = tokens(repeat("?If( 1 ) { ", 999) + repeat("} ", 999));
    EXPECT_EQ(Parser::ParseStack(blocks), nullptr);

    StackNode* calls = tokens(repeat("^Calc( ", 1000) + "7 " + repeat(") ", 1000) + ")");
    ArgTokenList args;
    Parser::GetArgs(calls, args);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].first, "7");
}

}  // namespace
