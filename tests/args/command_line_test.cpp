// Tests of the command argument layer: scalar, switch and counted-list
// arguments, the argument table's processing, its failure reports and help
// page, and the common error report that can append a help page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/output.h"
#include "args/command_line.h"
#include "core/error_report.h"
#include "core/script_state.h"
#include "support/arg_tokens.h"

namespace {


// Feeds token lists to single arguments and to whole command tables, then checks the values
// stored, the text written and which tokens were marked as consumed. A token is a pair of text and
// a consumed flag, and that flag is how arguments cooperate: each one marks what it takes, later
// ones pass over marked flags, and Process reports the first token left unmarked. Failures and
// help requests end the process, so those tests run in a child process and compare its exit code
// and stderr.
std::vector<bool> consumed(const ArgTokenList& args)
{
    std::vector<bool> flags;
    for (const ArgToken& t : args) flags.push_back(t.second);
    return flags;
}

// A command table holding one argument of every kind, registered out of
// processing order so that the help page shows the fixed order.
class DemoCommand : public ::testing::Test {
protected:
    // An argument built with a default is optional. Of the seven here, -to, -n and -prob have
    // none, so a call that is meant to succeed must supply all three.
    TArg<int> len{"-len", "pattern length", 0};
    TArg<double> prob{"-p", "probability", 0.1};
    TArg<std::string> to{"-to", "file name"};
    FlagArg matlab{"-matlab", "-ascii", "Use the MATLAB format", false};
    IntArgList counts{"-n", "counts"};
    DblArgList probs{"-prob", "probabilities"};
    StrArgList from{"-from", "names", true};
    CommandLine ComL{"Demo"};

    // Scalar flags are right-aligned to 10 columns; list flags take 7 columns plus \" # \", which
    // keeps the colons in line. The default 0.1 is printed at precision 20, which shows the double
    // nearest to 0.1 rather than 0.1 itself.
    const std::string help =
        "Demo -help\n\n"
        "@Demo(...) demonstrates flags.\n"
        "\n"
        "      -len :          0 : pattern length\n"
        "        -p : 0.10000000000000000555 : probability\n"
        "       -to : {required} : file name\n"
        "   -matlab :     -ascii : {-matlab|-ascii} Use the MATLAB format\n"
        "     -n #  : {required} : counts\n"
        "  -prob #  : {required} : probabilities\n"
        "  -from #  :  {0 items} : names\n"
        "\n";

    void SetUp() override
    {
        Output::UseStandardStreams();
        ComL.description = "@Demo(...) demonstrates flags.\n";
        // Registration runs from string lists down to int scalars, the reverse of the processing
        // order. The table stores the addresses of the fixture's members, so these must stay alive
        // as long as ComL is used.
        ComL.StrListSet(1, &from);
        ComL.DblListSet(1, &probs);
        ComL.IntListSet(1, &counts);
        ComL.FlagSet(1, &matlab);
        ComL.StrSet(1, &to);
        ComL.DblSet(1, &prob);
        ComL.IntSet(1, &len);
    }

    void process(ArgTokenList& args, std::ostream& echo, bool doEcho = false)
    {
        // Errors go to std::cerr because EXPECT_EXIT compares the child's stderr; the echo has a
        // stream of its own so that the two can be checked apart.
        ComL.Process(args, std::cerr, echo, doEcho);
    }

    // Expected stderr of a failed Process: the message, then the help page.
    std::string failure(const std::string& message) const { return "Error in Demo : " + message + help; }
};

TEST_F(DemoCommand, HelpPageListsArgumentsInProcessingOrder)
{
    std::ostringstream out;
    ComL.DisplayHelp(out);
    EXPECT_EQ(out.str(), help);
}

TEST_F(DemoCommand, FillsEveryKindAndMarksAllTokens)
{
    // The texts also exercise conversion: a string starting with a dot gets a 0 in front, so
    // .hidden becomes 0.hidden, and 1e-3x is read up to the x as 0.001.
    ArgTokenList args = tokens({"-from", "2", ".hidden", "B", "-matlab", "-to", "a b", "-prob", "2", ".25",
                                "1e-3x", "-n", "1", "7", "-len", "5", "-p", "2.5"});
    std::ostringstream echo;
    process(args, echo);
    EXPECT_EQ(len.value, 5);
    EXPECT_EQ(prob.value, 2.5);
    EXPECT_EQ(to.value, "a");  // a quoted "a b" gives its first word
    EXPECT_TRUE(matlab.value);
    EXPECT_EQ(counts.value, std::vector<int>{7});
    EXPECT_EQ(probs.value, (std::vector<double>{0.25, 0.001}));
    EXPECT_EQ(from.value, (std::vector<std::string>{"0.hidden", "B"}));
    // Flags, counts and values must all be marked, since a token left unmarked would be reported
    // as not recognized.
    EXPECT_EQ(consumed(args), std::vector<bool>(args.size(), true));
    EXPECT_EQ(echo.str(), "");
}

TEST_F(DemoCommand, EachCallSetsEveryArgumentAfresh)
{
    ArgTokenList first = tokens({"-len", "5", "-p", "3", "-to", "x", "-matlab", "-n", "1", "4", "-prob", "1", "2",
                                 "-from", "1", "A"});
    std::ostringstream echo;
    process(first, echo);
    ASSERT_EQ(len.value, 5);

    // Only the three required arguments are given this time. The others must fall back to their
    // defaults instead of keeping 5, 3, true and A from the first call, and a count of 0 satisfies
    // a required list while emptying it.
    ArgTokenList second = tokens({"-to", "y", "-n", "0", "-prob", "0"});
    process(second, echo);
    EXPECT_EQ(len.value, 0);
    EXPECT_EQ(prob.value, 0.1);
    EXPECT_EQ(to.value, "y");
    EXPECT_FALSE(matlab.value);
    EXPECT_TRUE(counts.value.empty());
    EXPECT_TRUE(probs.value.empty());
    EXPECT_TRUE(from.value.empty());
}

TEST_F(DemoCommand, EchoWritesTheValuesTaken)
{
    ArgTokenList args = tokens({"-len", "5", "-p", ".5", "-to", "out", "-ascii", "-n", "2", "1", "2", "-prob", "1",
                                "0.25", "-from", "0"});
    std::ostringstream echo;
    process(args, echo, true);
    // The echo is built from the stored values, not from the tokens, so .5 comes back as 0.5. It
    // follows processing order and puts the count in front of the items of each list.
    EXPECT_EQ(echo.str(), "\nDemo -len 5 -p 0.5 -to out -matlab -n 2 1 2 -prob 1 0.25 -from 0 \n\n");
}

TEST_F(DemoCommand, HelpAnywhereShowsHelpAndExitsZero)
{
    std::ostringstream echo;
    ArgTokenList asFlag = tokens({"-to", "x", "-help"});
    EXPECT_EXIT(process(asFlag, echo), ::testing::ExitedWithCode(0), ::testing::StrEq(help));
    // Even as the value of a flag, and before anything else is checked.
    ArgTokenList asValue = tokens({"-to", "-help", "junk"});
    EXPECT_EXIT(process(asValue, echo), ::testing::ExitedWithCode(0), ::testing::StrEq(help));
}

TEST_F(DemoCommand, ConsumedHelpTokenIsIgnored)
{
    // Without the mark on -help, this list would show the help page and exit. The mark also keeps
    // the token from being reported as not recognized at the end.
    ArgTokenList args = tokens({"-help", "-to", "x", "-n", "0", "-prob", "0"});
    args[0].second = true;
    std::ostringstream echo;
    process(args, echo);
    EXPECT_EQ(to.value, "x");
}

// The message is the part between \"Error in Demo : \" and the help page. Its newlines count: a
// missing scalar ends with a blank line, while the list errors and the unrecognized flag end with
// one newline.
struct FailureCase {
    const char* what;
    std::vector<const char*> texts;
    std::string message;
};

TEST_F(DemoCommand, FailuresReportTheFirstProblemThenHelp)
{
    // The required arguments that a case is not about are supplied, so that the intended problem
    // is met first. An optional scalar without a value takes its default and leaves its flag
    // unmarked, which is why a trailing -len is reported as not recognized. For -len 5 -len 6 the
    // first pair is taken and the second -len is the first token left over.
    const FailureCase cases[] = {
        {"required scalar absent", {"-n", "0", "-prob", "0"}, "Unable to find required flag -to\n\n"},
        {"required scalar as last token", {"-n", "0", "-prob", "0", "-to"}, "Unable to find required flag -to\n\n"},
        // -len takes "-to" as its value, so -to then has none.
        {"value taken by an earlier scalar", {"-len", "-to", "x", "-n", "0", "-prob", "0"},
         "Unable to find required flag -to\n\n"},
        {"optional scalar as last token", {"-to", "x", "-n", "0", "-prob", "0", "-len"},
         "flag -len not recognized.\n"},
        {"flag given twice", {"-len", "5", "-len", "6", "-to", "x", "-n", "0", "-prob", "0"},
         "flag -len not recognized.\n"},
        {"unknown token", {"-to", "x", "-n", "0", "-prob", "0", "-bogus", "1"}, "flag -bogus not recognized.\n"},
        {"required list absent", {"-to", "x", "-n", "0"}, "Unable to find required flag -prob\n"},
        {"short list", {"-to", "x", "-n", "0", "-prob", "3", "1", "2"}, "Unable to find 3 arguments after -prob\n"},
        {"negative count", {"-to", "x", "-n", "0", "-prob", "-1"}, "Bad number of arguments following -prob\n"},
        // Lists come in a fixed order: int lists before double lists.
        {"int list before double list", {"-to", "x", "-prob", "-1", "-n", "2", "1"},
         "Unable to find 2 arguments after -n\n"},
        {"huge count with few items", {"-to", "x", "-n", "0", "-prob", "0", "-from", "2000000000", "a"},
         "Unable to find 2000000000 arguments after -from\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArgTokenList args;
        for (const char* t : c.texts) args.emplace_back(t, false);
        std::ostringstream echo;
        // Process runs in the child, so the parent's fixture is unchanged and serves all the cases
        // in turn.
        EXPECT_EXIT(process(args, echo), ::testing::ExitedWithCode(1), ::testing::StrEq(failure(c.message)));
    }
}

TEST(CommandLine, ScalarTakesTheNextTokenWhateverItLooksLike)
{
    TArg<int> lenArg("-len", "length");
    TArg<int> nonArg("-non", "other", 3);
    CommandLine ComL("T");
    ComL.IntSet(2, &lenArg, &nonArg);
    // The flag -len takes \"-non\" as its value. That text has no leading number, so it reads as
    // 0, and both tokens are marked.
    ArgTokenList args = tokens({"-len", "-non", "5"});
    EXPECT_TRUE(lenArg.setValue(args));
    EXPECT_EQ(lenArg.value, 0);
    EXPECT_EQ(consumed(args), (std::vector<bool>{true, true, false}));
    // -non is consumed now: the default is taken and "5" is left over.
    EXPECT_TRUE(nonArg.setValue(args));
    EXPECT_EQ(nonArg.value, 3);
    EXPECT_EQ(consumed(args), (std::vector<bool>{true, true, false}));
}

TEST(CommandLine, RequiredScalarWhoseValueIsConsumedFails)
{
    TArg<std::string> name("-name", "name");
    ArgTokenList args = tokens({"-name", "S"});
    args[1].second = true;
    EXPECT_FALSE(name.setValue(args));
    // A failed lookup leaves the flag token unmarked as well; only the mark set by hand remains.
    EXPECT_EQ(consumed(args), (std::vector<bool>{false, true}));
}

struct SwitchCase {
    std::vector<const char*> texts;
    bool expected;
    std::vector<bool> consumedAfter;
};

// The off name is looked up first and the on name second, so the on name wins when both are
// present, whatever their order in the list. Each name consumes one occurrence: with -nopad twice,
// the second stays unmarked and a full Process would report it.
TEST(FlagArg, OffThenOnAreConsumed)
{
    const SwitchCase cases[] = {
        {{}, true, {}},
        {{"-pad"}, true, {true}},
        {{"-nopad"}, false, {true}},
        {{"-pad", "-nopad"}, true, {true, true}},
        {{"-nopad", "-pad"}, true, {true, true}},
        {{"-nopad", "-nopad"}, false, {true, false}},
        {{"x", "-nopad"}, false, {false, true}},
    };
    for (const auto& c : cases) {
        FlagArg pad("-pad", "-nopad", "pad the patterns", true);
        pad.value = !c.expected;  // make sure the value is set by processing
        ArgTokenList args;
        for (const char* t : c.texts) args.emplace_back(t, false);
        EXPECT_TRUE(pad.setValue(args));
        EXPECT_EQ(pad.value, c.expected) << "tokens " << c.texts.size();
        EXPECT_EQ(consumed(args), c.consumedAfter);
    }
}

TEST(FlagArg, PairWithoutDefaultNeedsExactlyOne)
{
    Output::UseStandardStreams();
    FlagArg comp("-comp", "-nocomp", "competitive firing", false);
    // Clearing hasDefault turns the switch into a required choice: both names together fail, and
    // so does neither, where a switch with a default would accept either case.
    comp.hasDefault = false;
    ArgTokenList one = tokens({"-nocomp"});
    EXPECT_TRUE(comp.setValue(one));
    EXPECT_FALSE(comp.value);

    ArgTokenList both = tokens({"-comp", "-nocomp"});
    EXPECT_FALSE(comp.setValue(both));
    ArgTokenList neither;
    EXPECT_FALSE(comp.setValue(neither));

    std::ostringstream shown;
    comp.printHelp(shown);
    EXPECT_EQ(shown.str(), "     -comp : {required} : {-comp|-nocomp} competitive firing\n");

    CommandLine ComL("Train");
    ComL.FlagSet(1, &comp);
    ArgTokenList again = tokens({"-comp", "-nocomp"});
    // The failure message names only the on flag. The description is empty here, so the two
    // newlines after the title and the one after the description stand together as three.
    EXPECT_EXIT(ComL.Process(again, std::cerr, std::cerr, false), ::testing::ExitedWithCode(1),
                ::testing::StrEq("Error in Train : Unable to process flag -comp\n"
                                 "Train -help\n\n\n"
                                 "     -comp : {required} : {-comp|-nocomp} competitive firing\n\n"));
}

// One call of setListValue: the tokens and their marks before it, then the error text, the list
// and the marks expected after it. An empty error means success.
struct ListCase {
    const char* what;
    std::vector<const char*> texts;
    std::vector<bool> preConsumed;  // empty: none
    bool showDefault;
    std::string error;
    std::vector<std::string> items;  // the list afterwards ("stale": left untouched)
    std::vector<bool> consumedAfter;
};

// Errors fall into two groups. When the flag is not found or the count is negative, nothing is
// consumed and the list stays as it was. When items run short, the flag, the count and the items
// found are already consumed and the list holds those items: -seq 3 a b leaves a and b. Reading
// stops at the end of the tokens, so a count of 2000000000 with one item gives a list of one.
TEST(SetListValue, CountedWordLists)
{
    const ListCase cases[] = {
        {"complete", {"-seq", "2", "A", "B"}, {}, false, "", {"A", "B"}, {true, true, true, true}},
        {"zero count", {"-seq", "0", "A"}, {}, false, "", {}, {true, true, false}},
        {"count not a number reads 0", {"-seq", "abc"}, {}, false, "", {}, {true, true}},
        {"short", {"-seq", "3", "a", "b"}, {}, false, "Unable to find 3 arguments after -seq", {"a", "b"},
         {true, true, true, true}},
        {"item already consumed", {"-seq", "2", "a", "b"}, {false, false, false, true}, false,
         "Unable to find 2 arguments after -seq", {"a"}, {true, true, true, true}},
        {"negative count consumes nothing", {"-seq", "-1", "a"}, {}, false,
         "Bad number of arguments following -seq", {"stale"}, {false, false, false}},
        {"huge count", {"-seq", "2000000000", "a"}, {}, false, "Unable to find 2000000000 arguments after -seq",
         {"a"}, {true, true, true}},
        {"count read although consumed", {"-seq", "1", "x"}, {false, true, false}, false, "", {"x"},
         {true, true, true}},
        {"consumed flag is not found", {"-seq", "1", "x"}, {true, false, false}, false,
         "Unable to find required flag -seq", {"stale"}, {true, false, false}},
        {"required, absent", {"x"}, {}, false, "Unable to find required flag -seq", {"stale"}, {false}},
        {"required, last token", {"x", "-seq"}, {}, false, "Unable to find required flag -seq", {"stale"},
         {false, false}},
        {"optional, absent", {"x"}, {}, true, "", {}, {false}},
        {"optional, last token", {"x", "-seq"}, {}, true, "", {}, {false, true}},
        {"second occurrence left", {"-seq", "1", "a", "-seq", "1", "b"}, {}, false, "", {"a"},
         {true, true, true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArgTokenList args;
        for (const char* t : c.texts) args.emplace_back(t, false);
        // An empty preConsumed makes no pass through this loop, so the tokens keep their unmarked
        // state.
        for (std::size_t i = 0; i < c.preConsumed.size(); ++i) args[i].second = c.preConsumed[i];
        // The old content tells a list that was left untouched from one that was cleared or filled
        // with defaults.
        std::vector<std::string> value{"stale"};
        EXPECT_EQ(setListValue<std::string>(args, "-seq", value, c.showDefault, {}), c.error);
        EXPECT_EQ(value, c.items);
        EXPECT_EQ(consumed(args), c.consumedAfter);
    }
}

TEST(SetListValue, NumbersAndDefaults)
{
    // An item that is not a number is no error: abc is stored as 0.0 and still counts towards the
    // three.
    ArgTokenList args = tokens({"-prob", "3", ".25", "1e-3x", "abc"});
    std::vector<double> value;
    EXPECT_EQ(setListValue<double>(args, "-prob", value, false, {}), "");
    EXPECT_EQ(value, (std::vector<double>{0.25, 0.001, 0.0}));

    // With the flag absent, the given default replaces the three numbers left in value by the call
    // above.
    ArgTokenList none = tokens({"-other"});
    EXPECT_EQ(setListValue<double>(none, "-prob", value, true, {1.5, 2.5}), "");
    EXPECT_EQ(value, (std::vector<double>{1.5, 2.5}));

    // Once the count is read, items are taken by position, so -4 is a number here and not a flag.
    // An int item stops at the decimal point, which turns 3.7 into 3.
    ArgTokenList ints = tokens({"-n", "2", "3.7", "-4"});
    std::vector<int> counts;
    EXPECT_EQ(setListValue<int>(ints, "-n", counts, false, {}), "");
    EXPECT_EQ(counts, (std::vector<int>{3, -4}));
}

TEST(PrintListHelp, Lines)
{
    std::ostringstream required, empty, several;
    // The default list is left out of the help line when the list is required, so \"ignored\" must
    // not appear.
    printListHelp<std::string>(required, "-seq", "# of sequences and list of sequences", false, {"ignored"});
    EXPECT_EQ(required.str(), "   -seq #  : {required} : # of sequences and list of sequences\n");
    printListHelp<std::string>(empty, "-from", "sources", true, {});
    EXPECT_EQ(empty.str(), "  -from #  :  {0 items} : sources\n");
    // The first item is shown at precision 20, further ones in the stream's
    // own format.
    printListHelp<double>(several, "-w", "weights", true, {0.1, 0.1, 2});
    // Each item has a row of its own; the flag stands on the first row and the description on the
    // last.
    EXPECT_EQ(several.str(),
              "     -w #  : 0.10000000000000000555 : \n"
              "           :        0.1 : \n"
              "           :          2 : weights\n");
}

TEST(TArgHelp, ScalarLines)
{
    struct Line {
        std::string shown;
        std::string expected;
    };
    // The argument is taken by const reference, so printHelp must be callable on a const object;
    // this also lets the table pass temporaries.
    auto show = [](const auto& arg) {
        std::ostringstream s;
        arg.printHelp(s);
        return s.str();
    };
    // The column widths are minimums: a flag longer than 10 characters is written in full and
    // pushes the rest of the line to the right. A switch shows its default by name, so true
    // appears as -pad and false as -ascii.
    const Line lines[] = {
        {show(TArg<std::string>("-to", "file name")), "       -to : {required} : file name\n"},
        {show(TArg<int>("-ol", "overlap between successive patterns", 0)),
         "       -ol :          0 : overlap between successive patterns\n"},
        {show(TArg<int>("-a-very-long-flag", "d", -12)), "-a-very-long-flag :        -12 : d\n"},
        {show(TArg<double>("-x", "d", 2.5)), "        -x :        2.5 : d\n"},
        {show(TArg<std::string>("-name", "d", "Training")), "     -name :   Training : d\n"},
        {show(FlagArg("-matlab", "-ascii", "Use the MATLAB format", false)),
         "   -matlab :     -ascii : {-matlab|-ascii} Use the MATLAB format\n"},
        {show(FlagArg("-pad", "-nopad", "pad", true)), "      -pad :       -pad : {-pad|-nopad} pad\n"},
    };
    for (const auto& l : lines) EXPECT_EQ(l.shown, l.expected);
}

TEST(CommandLine, AddersTakeCountThenPointers)
{
    TArg<int> a("-a", "a"), b("-b", "b"), c("-c", "c");
    CommandLine ComL("Add");
    // A count of zero or less registers nothing and is not an error.
    ComL.IntSet(0);
    ComL.IntSet(-3);
    EXPECT_TRUE(ComL.intArgs.empty());
    // A count that differs from the pointers given does not compile (see
    // adder_count_mismatch.cpp).
    ComL.IntSet(2, &b, &a);
    // A null pointer is dropped rather than stored, which is why the list checked below has three
    // entries. The cast gives the null the argument's pointer type.
    ComL.IntSet(1, static_cast<TArg<int>*>(nullptr));
    ComL.IntSet(1, &c);
    EXPECT_EQ(ComL.intArgs, (std::vector<TArg<int>*>{&b, &a, &c}));
    EXPECT_EQ(ComL.name, "Add");
    EXPECT_EQ(ComL.description, "");
}

TEST(CommandLine, ScalarsComeBeforeListsSoAListMayReadAConsumedCount)
{
    TArg<int> k("-k", "k", 0);
    StrArgList seq("-seq", "sequences", false);
    CommandLine ComL("Order");
    // The list is registered first on purpose, since registration order across kinds must not
    // matter. If -seq were processed first, it would consume \"-k\" as its count, -k would then
    // keep its default 0, and \"5\" would be left over as not recognized.
    ComL.StrListSet(1, &seq);
    ComL.IntSet(1, &k);
    // -k takes 5; the count token of -seq is "-k", already consumed, read as 0.
    ArgTokenList args = tokens({"-seq", "-k", "5"});
    ComL.Process(args, std::cerr, std::cerr, false);
    EXPECT_EQ(k.value, 5);
    EXPECT_TRUE(seq.value.empty());
    EXPECT_EQ(consumed(args), (std::vector<bool>{true, true, true}));
}

TEST(CommandLine, NoArgumentsRegisteredReportsTheFirstToken)
{
    Output::UseStandardStreams();
    CommandLine ComL("Bare");
    ComL.description = "@Bare() takes nothing.\n";
    // Both tokens are unknown, but processing ends at the first, so y is not mentioned.
    ArgTokenList args = tokens({"x", "y"});
    EXPECT_EXIT(ComL.Process(args, std::cerr, std::cerr, false), ::testing::ExitedWithCode(1),
                ::testing::StrEq("Error in Bare : flag x not recognized.\nBare -help\n\n@Bare() takes nothing.\n\n\n"));
    ArgTokenList empty;
    ComL.Process(empty, std::cerr, std::cerr, false);  // nothing to do, returns
}

TEST(ErrorReport, TextCarriesTheLocation)
{
    // With no script state current, the text has no location part.
    EXPECT_EQ(ErrorText("Bad thing"), "ERROR\n\nBad thing\n\n");
    ScriptState outer;
    outer.name = "main.txt";
    outer.line = 12;
    ScriptState inner;
    inner.name = "inc.txt";
    inner.line = 3;
    // The enclosing link makes a chain from the included script to the one that includes it; the
    // report walks it from the inside out.
    inner.enclosing = &outer;
    // The global pointer is about to refer to a local object, so the old value is kept and put
    // back before inner and outer go out of scope.
    ScriptState* saved = ScriptState::ms_curScriptState;
    ScriptState::ms_curScriptState = &inner;
    EXPECT_EQ(ErrorText("Bad thing"),
              "ERROR\n\nBad thing in inc.txt at line number 3\n\t in main.txt at line number 12\n\n");
    ScriptState::ms_curScriptState = saved;
}

TEST(ErrorReport, ExitWritesReportAndOptionalHelp)
{
    Output::UseStandardStreams();
    EXPECT_EXIT(ErrorExit("Error in X: broken"), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nError in X: broken\n\n"));
    TArg<std::string> name("-name", "sequence name");
    CommandLine ComL("PickSeq");
    ComL.description = "^PickSeq(...) picks one.\n";
    ComL.StrSet(1, &name);
    // Passing the table appends its help page, here to stderr, after the same report that the
    // one-argument form writes.
    EXPECT_EXIT(ErrorExit("Error in PickSeq: Could not find Sequence S", ComL), ::testing::ExitedWithCode(1),
                ::testing::StrEq("ERROR\n\nError in PickSeq: Could not find Sequence S\n\n"
                                 "PickSeq -help\n\n^PickSeq(...) picks one.\n\n"
                                 "     -name : {required} : sequence name\n\n"));
}

}  // namespace
