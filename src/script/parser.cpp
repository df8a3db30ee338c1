// The script interpreter: reads a whole script into tokens, then walks the
// statements, building argument lists and running conditionals and loops.
#include "script/parser.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "args/convert.h"
#include "core/error_report.h"
#include "store/system_var.h"
#include "core/tolerance.h"

// The array size is fixed at 14, so an added text needs a new size too. The last entry is a single
// string: its adjacent literals join because no comma stands between them.
const char* const SymbolHelp[14] = {
    "Invalid Symbol.",
    "StartNodeSymbol... Used for enclosing commands after a loop.",
    "EndNodeSymbol... Used for enclosing commands after a loop.",
    "CommentSymbol... Used for beginning a comment line that\n\t   is ignored by the program.",
    "AtSymbol... Used for indicating that the next function\n\t   is a void function. ",
    "CaretSymbol... Used for indicating that the next function\n\t   returns a string. Alone it stands for ^GetVar.",
    "LoopSymbol... Used for beginning a loop function.\n\t   The only loop function is( .... ).",
    "LoopIndexSymbol... Used for accessing the value of a loop\n\t   iterator.",
    "MacroDefSymbol... Under Construction... ",
    "StartParameterSymbol... Used for enclosing the parameters\n\t   of the previous function.",
    "EndParameterSymbol... Used for enclosing the parametes of\n\t   the previous function.",
    "QuoteSymbol... Used around strings to keep the program\n\t   from parsing them.",
    "JoinSymbol... Used for concatenating strings into one.",
    "ConditionalSymbol... Used before a conditional function:\n\t   If or While. \n\n"
    "Conditional If -help\n\n?If(...) { ... } evaluates a numerical expression and executes\n"
    "the subsequent braced statement if true.\nThe syntax is ?If( expression ) { .... }\n"
    "Expression can be number or a ^Calc expression.\n\n\n"
    "Conditional While -help\n\n?While(...) { ... } evaluates a numerical expression and executes\n"
    "the subsequent braced statement while it remains true.\n"
    "The syntax is ?While( expression ) { .... }\nExpression can be number or a ^Calc expression.\n",
};

namespace {

// Deepest chain of scripts started by ?Read; a script that reads itself
// would otherwise recurse until the stack overflows.
constexpr int MaxScriptDepth = 200;

// Deepest nesting of statement walks (scripts and blocks) and ^ calls inside
// one another. Each level takes a few frames of the call stack, and a text
// nested far deeper than any real script would exhaust it.
constexpr int MaxNesting = 1000;
// Shared by ParseStack and CallCaretFunction, which each hold a NestingLevel, so blocks, scripts
// and ^ calls count against one limit.
int nesting = 0;

// Holds one level of nesting for as long as it lives.
struct NestingLevel {
    // Counts first and tests afterwards, so level 1000 is still accepted and level 1001 is
    // reported.
    NestingLevel()
    {
        if (++nesting > MaxNesting)
            ErrorExit("Blocks and ^ calls nested more than " + std::to_string(MaxNesting) + " deep");
    }
    ~NestingLevel() { --nesting; }
    // A copy would lower the counter a second time when it is destroyed, so copying is ruled out.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

bool isSymbol(unsigned char c)
{
    // strchr also matches the terminating zero of the list, so a zero byte has to be turned away
    // before the search.
    if (c == ' ' || c == 0) return false;
    return std::strchr(GrammarSymbolList, c) != nullptr;
}

// Printable ASCII other than the space: the characters that form words.
bool isWordChar(unsigned char c) { return c > 32 && c < 127; }

// Accepts a null node, so callers can test the token after the current one without first checking
// for the end of the list.
bool is(const StackNode* node, const char* text) { return node && node->text == text; }

// Adds a token behind tail and moves the caller's tail along. A tail without text is filled in
// place, which is how the empty head node made by ParseScript takes the first token.
void appendToken(StackNode*& tail, const std::string& text, unsigned long lineNumber)
{
    const auto line = static_cast<std::uint32_t>(lineNumber);
    if (tail->text.empty()) {
        tail->text = text;
        tail->line = line;
        return;
    }
    tail->next = new StackNode(text, line);
    tail = tail->next;
}

// The value of a condition: the text of ^Calc read as a float. The
// calculator sits above the script walker, so the walker reaches it through
// the function table, where start-up registers it with the built-ins.
float conditionValue(ArgTokenList& args)
{
    const auto calc = SystemVar::CaretFunList.find("Calc");
    if (calc == SystemVar::CaretFunList.end()) ErrorExit("Could not find function ^Calc");
    return conditionOf(calc->second.value(args));
}

// Values within FloatTolerance of zero are false, and so is NaN, which compares false. Negative
// values beyond the tolerance are true.
bool isTrue(float v) { return std::fabs(v) > FloatTolerance; }

// Creates the entry or overwrites the one of the same name, so nested loops that use one name
// share one entry. The value arrives in 64 bits but DoLoop passes only values between start and
// stop, which fit an int.
void setIterator(const std::string& name, std::int64_t value, int start, int stop,
                 std::int64_t step)
{
    SystemData<Iterator>& entry = SystemVar::IteratorList[name];
    entry.value.current = static_cast<int>(value);
    entry.value.start = start;
    entry.value.stop = stop;
    entry.value.step = static_cast<int>(step);
}

}  // namespace

// Splits one line into tokens by its next character: a quote, a symbol, a word or something to
// skip. No state carries over to the next line except tail, so a quoted string has to close on the
// line where it opens.
void Parser::ParseLine(const std::string& line, StackNode*& tail, unsigned long lineNumber)
{
    // Pairs of an escape letter and the character it stands for. The search below steps by two so
    // that it compares letters only, and hit[1] is then the replacement.
    static const char escapes[] = "n\nt\tv\vb\br\rf\fa\a";
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Only a # met outside quotes gets here; inside a quoted string the loop below takes it as
        // text.
        if (c == '#') return;
        if (c == '"') {
            std::string text;
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                const char d = line[j];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash as the last character of the line has nothing to escape. Leaving
                    // the loop with closed still false reports it as an unclosed quote.
                    if (j + 1 >= n) break;
                    const char e = line[j + 1];
                    // An escaped quote or backslash stands for itself and does not end the string:
                    // a\"b inside quotes gives a"b.
                    if (e == '"' || e == '\\') {
                        text += e;
                    } else {
                        const char* hit = nullptr;
                        for (const char* p = escapes; *p; p += 2)
                            if (*p == e) hit = p;
                        if (!hit) ErrorExit(std::string("Unrecognized escape symbol \\") + e);
                        text += hit[1];
                    }
                    j += 2;
                    continue;
                }
                text += d;
                ++j;
            }
            if (!closed) ErrorExit("End of line reached before end of quote");
            appendToken(tail, text, lineNumber);
            i = j + 1;
        } else if (isSymbol(c)) {
            // A symbol is a token of its own even without spaces around it, which lets the walker
            // compare whole token texts with one-character strings.
            appendToken(tail, std::string(1, static_cast<char>(c)), lineNumber);
            ++i;
        } else if (isWordChar(c)) {
            // The first character is already known to be a word character and no symbol, so the
            // run holds at least one character and the scan moves on.
            std::size_t j = i;
            while (j < n && isWordChar(static_cast<unsigned char>(line[j])) &&
                   !isSymbol(static_cast<unsigned char>(line[j])))
                ++j;
            appendToken(tail, line.substr(i, j - i), lineNumber);
            i = j;
        } else {
            // Outside quotes, spaces, tabs, other control characters and bytes from 127 up only
            // separate tokens. This also drops the carriage return that a CRLF line end can leave
            // behind.
            ++i;
        }
    }
}

// Appends the tokens of the whole file to the list of the current script, so ParseScript must have
// made its state current before the call.
void Parser::FillStack(const std::string& file)
{
    std::error_code ec;
    std::ifstream in;
    // On some platforms a directory opens as a stream and fails only when read. Leaving the stream
    // closed sends that case to the same error as a missing file; with ec, the directory test does
    // not throw on a path it cannot examine.
    if (!std::filesystem::is_directory(file, ec)) in.open(file.c_str());
    if (!in.is_open()) ErrorExit("Could not open script: " + file);
    StackNode* tail = ScriptState::ms_curScriptState->head;
    while (tail->next) tail = tail->next;
    std::string line;
    unsigned long lineNumber = 0;
    while (std::getline(in, line)) ParseLine(line, tail, ++lineNumber);
    // getline stops both at the end of the file and on a read error; bad() tells the error apart,
    // so a partly read script is not run.
    if (in.bad()) ErrorExit("Could not open script: " + file);
}

// Reads the whole file before running any of it, so a quoting error on the last line stops the
// script before its first statement. Scripts nest through ?Read, each with its own state and token
// list.
void Parser::ParseScript(const std::string& file)
{
    auto state = std::make_unique<ScriptState>();
    state->name = file;
    state->enclosing = ScriptState::ms_curScriptState;
    state->head = new StackNode();
    std::unique_ptr<StackNode> list(state->head);
    // FillStack and ParseStack both find the script through this pointer, so it is set before
    // either runs.
    ScriptState::ms_curScriptState = state.get();
    FillStack(file);
    ParseStack(state->head);
    // The enclosing script becomes current again before this state is destroyed; otherwise the
    // pointer would dangle.
    ScriptState::ms_curScriptState = state->enclosing;
}

// Runs statements from node on. It returns the closing brace itself, not the node after it, so
// that the caller can tell a closed block from the end of the list, which gives null. Each handler
// returns the node after what it consumed.
StackNode* Parser::ParseStack(StackNode* node)
{
    const NestingLevel level;
    // Kept for the whole walk, so line numbers go to this script again after a ?Read has run
    // another one.
    ScriptState* state = ScriptState::ms_curScriptState;
    while (node) {
        state->line = node->line;
        const std::string& t = node->text;
        if (t == "@") {
            if (!node->next) ErrorExit("No name given for AtFunction");
            node = CallAtFunction(node->next);
        } else if (t == "?") {
            if (!node->next) ErrorExit("No name given for Conditional Function");
            node = DoConditional(node->next);
        } else if (t == "%") {
            if (!node->next) ErrorExit("No Parameters for loop");
            node = DoLoop(node->next);
        } else if (t == "^") {
            ErrorExit("Can't call Caret Function from outside function");
        } else if (t == "$") {
            ErrorExit("Can't call Loop Index from outside function");
        } else if (t == "}") {
            return node;
        } else {
            // Any other token is passed over without an error.
            node = node->next;
        }
    }
    return nullptr;
}

// Takes the node of the function name. The arguments are evaluated completely, including ^ calls
// inside them, before the function runs.
StackNode* Parser::CallAtFunction(StackNode* node)
{
    const std::string& name = node->text;
    if (SystemVar::GetVarType(name) != '@') ErrorExit("Could not find function @" + name);
    StackNode* paren = node->next;
    if (!is(paren, "(")) ErrorExit("Must put '(' after '@' Function");
    ArgTokenList args;
    StackNode* after = GetArgs(paren->next, args);
    // The type check above has established that the name is registered, so the result of find is
    // used without a test for end.
    AtFunction fn = SystemVar::AtFunList.find(name)->second.value;
    fn(args);
    return after;
}

// Starts at the token after "(" and returns the node after the matching ")". Items joined by ":"
// become one argument: a:b c gives "ab" and "c". A ^ call is run as soon as it is met, so
// arguments are evaluated from left to right, and nested parentheses are consumed by the recursive
// calls.
StackNode* Parser::GetArgs(StackNode* node, ArgTokenList& out)
{
    // ?While passes the same list again for each new evaluation of its condition.
    out.clear();
    if (is(node, ")")) return node->next;
    bool joining = false;
    std::string collected;
    for (;;) {
        if (!node) ErrorExit("Parse error on last line of file: Missing ')'");
        if (node->text == ")") {
            if (joining) ErrorExit("Trying to join to nothing.");
            return node->next;
        }
        std::string item;
        if (node->text == "^") {
            if (!node->next) ErrorExit("No name given for CaretFunction");
            node = CallCaretFunction(node->next, item);
        } else if (node->text == "$") {
            if (!node->next) ErrorExit("No variable given for loop reference");
            node = GetLoopVal(node->next, item);
        } else {
            item = node->text;
            node = node->next;
        }
        if (joining) {
            // For a::b the first colon sets joining and the second arrives here as an item. It is
            // dropped while joining stays set, so b is still added to a.
            if (item == ":") continue;  // colons in a row join once
            collected += item;
        } else {
            collected = std::move(item);
        }
        // Looks ahead before storing the argument: a colon here means that the text in collected
        // is not complete yet.
        if (is(node, ":")) {
            joining = true;
            node = node->next;
            continue;
        }
        joining = false;
        out.emplace_back(std::move(collected), false);
        collected.clear();
    }
}

// Runs ^Name(...) or the short form ^(...) and puts the returned text in out. GetArgs calls this
// for each ^ in an argument list and it calls GetArgs in turn, so the nesting level here bounds
// that recursion.
StackNode* Parser::CallCaretFunction(StackNode* node, std::string& out)
{
    const NestingLevel level;
    std::string name;
    StackNode* paren;
    if (node->text == "(") {
        name = "GetVar";
        paren = node;
    } else {
        name = node->text;
        paren = node->next;
        if (!is(paren, "(")) ErrorExit("Must put '(' after '^' function");
    }
    auto entry = SystemVar::CaretFunList.find(name);
    if (entry == SystemVar::CaretFunList.end()) ErrorExit("Could not find function ^" + name);
    ArgTokenList args;
    StackNode* after = GetArgs(paren->next, args);
    out = entry->second.value(args);
    return after;
}

// Reads $(name) and gives the loop variable's current value as decimal text. DoLoop does not
// remove its entry, so after a loop from 1 to 3 the name still yields 3.
StackNode* Parser::GetLoopVal(StackNode* node, std::string& out)
{
    if (!is(node, "(")) ErrorExit("Must put '(' after '$'");
    StackNode* nameNode = node->next;
    if (!nameNode) ErrorExit("Must put a loop variable name");
    if (SystemVar::GetVarType(nameNode->text) != 'I')
        ErrorExit("Did not find loop var " + nameNode->text);
    out = std::to_string(SystemVar::IteratorList.find(nameNode->text)->second.value.current);
    StackNode* close = nameNode->next;
    if (!is(close, ")")) ErrorExit("Must close loop var with ')'");
    return close->next;
}

// Finds the end of a block without running it. Node is the first token inside the block, so the
// brace met at depth 0 is the block's own; in a { b } c } the first closing brace only brings
// depth back from 1 to 0.
StackNode* Parser::SkipStatement(StackNode* node)
{
    unsigned long depth = 0;
    for (; node; node = node->next) {
        if (node->text == "{") {
            ++depth;
        } else if (node->text == "}") {
            if (depth == 0) return node->next;
            --depth;
        }
    }
    ErrorExit("Parse error at EOF: Did not end loop with '}'.\n");
}

StackNode* Parser::DoConditional(StackNode* node)
{
    const std::string name = node->text;
    StackNode* paren = node->next;
    if (!is(paren, "(")) ErrorExit("Must put '(' after '?' function");
    ArgTokenList args;
    StackNode* after = GetArgs(paren->next, args);
    StackNode* block = nullptr;
    // ?Read is the one form without a block; every other name must be followed by a brace and at
    // least one more token.
    if (name != "Read") {
        if (!is(after, "{")) ErrorExit("Did not begin conditional with '{'");
        if (!after->next) ErrorExit("Nothing in conditional");
        block = after->next;
    }
    if (args.empty()) ErrorExit("Error in " + name + ": No args given");
    if (name == "If") {
        if (isTrue(conditionValue(args))) {
            StackNode* end = ParseStack(block);
            if (!is(end, "}")) ErrorExit("Did not end ?If with '}'.");
            return end->next;
        }
        return SkipStatement(block);
    }
    if (name == "While") {
        while (isTrue(conditionValue(args))) {
            ParseStack(block);
            // Evaluates the argument tokens again from the opening parenthesis, so ^ calls and $
            // references in the condition see what the block has changed. Without this the first
            // result would be tested forever.
            GetArgs(paren->next, args);
        }
        // Reached with the block run or not, so the end is found by counting braces instead of
        // from the result of ParseStack.
        return SkipStatement(block);
    }
    if (name == "Read") {
        if (args.size() != 1) ErrorExit("?Read takes exactly one argument.");
        if (ScriptState::ms_curScriptState && ScriptState::ms_curScriptState->depth() >= MaxScriptDepth)
            ErrorExit("Error in Read: scripts nested more than " + std::to_string(MaxScriptDepth) +
                      " deep, reading " + args[0].first);
        // The other script runs to its end here, before the statement after ?Read.
        ParseScript(args[0].first);
        return after;
    }
    ErrorExit(name + " not found.");
}

StackNode* Parser::DoLoop(StackNode* node)
{
    if (!is(node, "(")) ErrorExit("Must put '(' after '%'");
    ArgTokenList args;
    StackNode* after = GetArgs(node->next, args);
    if (args.size() != 3 && args.size() != 4)
        ErrorExit("Error in Loop: Must have 3 or 4 args:\n\tname start stop step, or\n\tname start "
                  "stop.\n\t(step is assumed to be 1 if not given)\n");
    const std::string name = args[0].first;
    const int start = from_string<int>(args[1].first);
    const int stop = from_string<int>(args[2].first);
    std::int64_t step = 1;
    if (args.size() == 4) {
        const std::int64_t given = from_string<int>(args[3].first);
        if (given == 0) ErrorExit("The stepping variable is 0 (infinite loop)");
        // Only the size of the step counts, as the direction comes from start and stop: 1 5 -2
        // visits 1, 3, 5 and 5 1 2 visits 5, 3, 1. In 64 bits the lowest int can be negated too.
        step = given < 0 ? -given : given;
    }
    // Equal bounds count as downward. The body runs once, and then the value lies below stop and
    // the loop ends.
    const bool up = start < stop;
    if (!up) step = -step;
    setIterator(name, start, start, stop, step);
    if (!is(after, "{")) ErrorExit("Did not begin loop with '{'.");
    StackNode* block = after->next;
    if (!block) ErrorExit("Nothing to loop through.");
    StackNode* end = nullptr;
    // In 64 bits the step past stop cannot overflow: with stop at 2147483647 the value reaches
    // 2147483648 and the test fails. The count is kept here and not in the iterator entry, so an
    // inner loop with the same name does not disturb it.
    std::int64_t value = start;
    do {
        // Stored again before each pass, so that $(name) in the body reads this loop's value.
        setIterator(name, value, start, stop, step);
        end = ParseStack(block);
        value += step;
    } while (up ? value <= stop : value >= stop);
    if (!is(end, "}")) ErrorExit("Did not end loop with '}'.");
    return end->next;
}
