// The ^Calc calculator: tokens of the argument list in a doubly linked list,
// normalisation of signs, exponents and implicit products, strict
// left-to-right evaluation, the function table with its statistics and
// random draws, and the gamma function and density.
#include "calc/calculator.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "args/command_line.h"
#include "args/convert.h"
#include "core/error_report.h"
#include "core/node_chain.h"
#include "store/program_state.h"
#include "store/system_var.h"
#include "core/tolerance.h"

// Both names are references to the members of ProgramState, not copies, so a draw made by the
// calculator advances the same generator that any other user of ProgramState::UserNoise draws
// from.
Noise& Calc::UserNoise = ProgramState::UserNoise;
bool& Calc::isNoiseInit = ProgramState::isUserNoiseInit;

namespace {

// The operator characters, the characters that end a word, and the operator
// texts (ended by a single backslash).
const std::string MathChars = ",+-*/%^!&|=<>~";
// Must stay below MathChars: namespace-scope strings built at run time are initialised in the
// order they appear in the file, so swapping the two would read a string that is not yet
// constructed.
const std::string TokenChars = std::string(" \f\n\r\t\v[]{}()") + MathChars;
// "+", "-" and "~" are left out on purpose of the checks that use this table: they may stand in
// front of an operand, so runs such as "+-" must reach the folding in Normalise. Calculate
// therefore tests for "+" and "-" separately. The "," is included, which makes a minus after a
// comma a sign and not a subtraction.
const char* const MathStrings[] = {"*", "/", ",",  "!",  "%",  "^",  "&",  "|",
                                   ">", "<", "=",  "~|", ">=", "<=", "~=", "\\"};

// Nesting beyond this depth is refused before it can exhaust the stack.
constexpr int kMaxDepth = 1000;

const std::string HelpText =
    "Calc -help\n"
    "\n"
    "^Calc(...) is a calculator. Although the syntax is rigid,\n"
    "Calc is quite powerful.\n"
    "^Calc evaluates all [..],(..),{..} first and then evaluates from left to right.\n"
    "The following standard operators are recognized:\n"
    "+,-,*,/,^,%,!,~,=,~=,<>,&,|,~|,>,<,>=,<=\n"
    "Note that '{','}','(',')','%','^' must be in a quoted string to use.\n"
    "Note that the left to right precedence makes brackets necessary.\n"
    "For example: 3 + 4! = [3+4]! = 7!, not 3+[4!].\n"
    "\n"
    "The following functions are recognized:\n"
    "abs[x]\t\t=\tabs(x)\t\t=\tabsolute value of x\n"
    "acos[x]\t\t=\tarccos(x)\t=\tarc cosine of x\n"
    "asin[x]\t\t=\tarcsin(x)\t=\tarc sine of x\n"
    "atan[x]\t\t=\tarctan(x)\t=\tarc tangent of x\n"
    "ceil[x]\t\t=\tceil(x)\t\t=\tleast integer >= x\n"
    "cos[x]\t\t=\tcos(x)\t\t=\tcosine of x\n"
    "cosh[x]\t\t=\tcosh(x)\t\t=\thyperbolic cosine of x\n"
    "exists[x]\t=\texists(x)\t=\twhether or not structure/file x exists\n"
    "exp[x]\t\t=\te^x\t\t=\te raised to the x power\n"
    "fact[x]\t\t=\tx!\t\t=\tx factorial (actually gamma(x+1))\n"
    "gamma[x]\t=\tgamma(x)\t=\tthe gamma function evaluated at x\n"
    "gampdf[x,a,b]\t=\tgampdf(x,a,b)\t=\tthe gampdf fn from MATLAB\n"
    "kurt[sequence]\t=\t\t\t\tkurtosis of sequence\n"
    "log[x]\t\t=\tln(x)\t\t=\tnatural log of x\n"
    "log10[x]\t=\tlog_10(x)\t=\tlog base 10 of x\n"
    "max[x1,...,xN]\t=\tmax{x1,...,xN}\t=\tmaximum of the values x1,...,xN\n"
    "mean[sequence]\t=\tmean(sequence)\t=\tmean value of sequence\n"
    "min[x1,...,xN]\t=\tmin{x1,...,xN}\t=\tminimum of the values x1,...,xN\n"
    "mod[x,y]\t=\tx mod y\t\t=\tremainder of x/y\n"
    "normal[mu,sig]\t=\tnormal(mu,sig)\t=\trandom normal float\n"
    "pow[x,y]\t=\tx^y\t\t=\tx raised to the y power\n"
    "randint[x,y]\t=\trandint(m,n)\t=\trandom integer in [m,n]\n"
    "round[x]\t=\trint(x)\t\t=\tx rounded to nearest integer\n"
    "sin[x]\t\t=\tsin(x)\t\t=\tsine of x\n"
    "sinh[x]\t\t=\tsinh(x)\t\t=\thyperbolic sine of x\n"
    "skew[sequence]\t=\t\t\t\tskewness of sequence\n"
    "sqrt[x]\t\t=\tsqrt(x)\t\t=\tsquare root of x\n"
    "strcmp[x,y]\t=\tstrcmp(x,y)\t=\tperforms C's strcmp on x amd y\n"
    "tan[x]\t\t=\ttan(x)\t\t=\ttangent of x\n"
    "tanh[x]\t\t=\ttanh(x)\t\t=\thyperbolic tangent of x\n"
    "uniform[x,y]\t=\tuniform(x,y)\t=\trandom float in [x,y]\n"
    "var[sequence]\t=\tvar(sequence)\t=\tvariance of sequence\n"
    ;

// The shared notion of false: an operand of "&", "|" and "~|" counts as true only when its size
// reaches FloatTolerance, and a divisor below that size counts as zero.
bool isZero(double x) { return std::fabs(x) < FloatTolerance; }

bool isOperator(const std::string& text)
{
    // The loop has no length to check against, so the backslash entry must stay last in the table.
    for (const char* const* op = MathStrings; std::string(*op) != "\\"; ++op)
        if (text == *op) return true;
    return false;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A missing node yields the shared EMPTYSTR, so token checks near the end of the list, and the
// messages built from them, need no null test. The result is a reference and lives only as long as
// the node does.
const std::string& textOf(const CalcNode* node) { return node ? node->text : EMPTYSTR; }

// The token that ended the bracket or argument evaluated last: the node just
// before the cursor ("]" or ","), or none when the evaluation ran off the end.
const CalcNode* endedAt(const CalcNode* cursor) { return cursor ? cursor->prev : nullptr; }

// Needs a non-null tail, which the opening "[" made in CalcCaret provides. The tail is passed by
// reference and moves to the new node.
CalcNode* append(CalcNode*& tail, const std::string& text)
{
    auto* node = new CalcNode(text);
    node->prev = tail;
    tail->next = node;
    tail = node;
    return node;
}

// Keeps both link directions intact but knows nothing of the builder's tail pointer, so it is
// meant for use once the list is complete.
void insertAfter(CalcNode* node, const std::string& text)
{
    auto* added = new CalcNode(text);
    added->prev = node;
    added->next = node->next;
    if (node->next) node->next->prev = added;
    node->next = added;
}

// Unlinks a node from its neighbours and destroys it alone.
void destroyNode(CalcNode* node)
{
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // The destructor of CalcNode deletes everything reachable through next. Without this reset,
    // removing one token would free the whole rest of the list.
    node->next = nullptr;
    delete node;
}

std::string formatValue(double value)
{
    // The sign of a NaN carries no meaning; it is always written "nan".
    if (std::isnan(value)) return "nan";
    std::ostringstream text;
    // Twenty significant digits are more than a double holds, so 0.1 is written as
    // 0.10000000000000000555, while 7 stays "7" because the default format drops trailing zeros.
    text.precision(20);
    text << value;
    return text.str();
}

// Counts the nesting of Calculate and refuses runaway depths.
class DepthGuard {
public:
    DepthGuard()
    {
        if (++depth > kMaxDepth) CalcErr("expression nested too deeply");
    }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    // One counter for all live guards: each active Calculate call holds one, so the value is the
    // current recursion depth. The call that would make it 1001 is refused.
    static inline int depth = 0;
};

// A zero base is settled first: 0^0 gives 1, a negative exponent is refused, and a positive one
// goes on to std::pow. For a negative base the fraction r - floor(r) decides: (-2)^3 has fraction
// 0 and gives -8, while (-2)^-2.5 has fraction 0.5 and is refused.
double power(double v, double r)
{
    if (isZero(v)) {
        if (isZero(r)) return 1;
        if (r < 0) CalcErr("0 cannot be raised to a negative power");
    }
    if (v < 0 && r - std::floor(r) > FloatTolerance)
        CalcErr("negative numbers cannot be raised to noninteger powers");
    return std::pow(v, r);
}

// Applies one binary operator to the value so far, v, and the next operand, r. "=" and "~="
// compare within FloatTolerance, but the ordering operators compare exactly, so two values that
// differ by less than the tolerance can satisfy "=" and "<" together.
double applyOperator(const std::string& op, double v, double r)
{
    if (op == "+") return v + r;
    if (op == "-") return v - r;
    if (op == "*") return v * r;
    if (op == "/") {
        if (isZero(r)) CalcErr("division by zero");
        return v / r;
    }
    if (op == "^") return power(v, r);
    // The remainder takes the sign of v, as std::fmod defines it: -7 % 3 gives -1, not 2.
    if (op == "%") return std::fmod(v, r);
    if (op == "&") return !isZero(v) && !isZero(r) ? 1 : 0;
    if (op == "|") return !isZero(v) || !isZero(r) ? 1 : 0;
    if (op == "~|") return isZero(v) != isZero(r) ? 1 : 0;
    if (op == "=") return std::fabs(v - r) < FloatTolerance ? 1 : 0;
    if (op == "~=") return std::fabs(v - r) > FloatTolerance ? 1 : 0;
    if (op == ">") return v > r ? 1 : 0;
    if (op == "<") return v < r ? 1 : 0;
    if (op == ">=") return v >= r ? 1 : 0;
    if (op == "<=") return v <= r ? 1 : 0;
    CalcErr(op + " unexpected");
}

// The single token between a function's "[" and its "]"; the cursor moves
// past the "]".
std::string nameArgument(const CalcNode* fn, CalcNode*& cursor)
{
    // callFunction has already checked that fn->next is "[", so the token after it can be fetched
    // directly. The token is used as text and is not evaluated; a name that the tokenizer splits,
    // such as "my-data", fails the "]" check below.
    const CalcNode* name = fn->next->next;
    const CalcNode* close = name ? name->next : nullptr;
    if (textOf(close) != "]")
        CalcErr(fn->text + " takes only one argument: ']' expected here -> " + textOf(close));
    cursor = close->next;
    return name->text;
}

// strcmp[ a , b ]: the two name tokens, the cursor past the "]".
int compareNames(const CalcNode* fn, CalcNode*& cursor)
{
    const CalcNode* first = fn->next->next;
    const CalcNode* comma = first ? first->next : nullptr;
    if (textOf(comma) != ",")
        CalcErr(fn->text + " takes two arguments: ',' expected here -> " + textOf(comma));
    const CalcNode* second = comma->next;
    const CalcNode* close = second ? second->next : nullptr;
    if (textOf(close) != "]")
        CalcErr(fn->text + " takes only two arguments: ']' expected here -> " + textOf(close));
    cursor = close->next;
    // C's strcmp: the first differing bytes, unsigned, the end counting as 0.
    const std::string& a = first->text;
    const std::string& b = second->text;
    // Returns the byte difference itself and not just its sign, so the printed number does not
    // depend on the library: "abc" against "abd" gives 99 - 100 = -1, and "ab" against "a" gives
    // 98. Equal texts give 0, which reads as false in a condition.
    for (std::size_t i = 0;; ++i) {
        const int ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const int cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// Averages over all elements, not over row means: rows {1,2,3} and {6} give 12 / 4 = 3. The sums
// are kept in float, row by row, so changing the order or the type of the additions can change the
// last digits of the result. Data without elements gives NaN, which formatValue writes as "nan".
double matrixMean(const Matrix& rows)
{
    float total = 0;
    std::size_t count = 0;
    for (const auto& row : rows) {
        float rowSum = 0;
        for (float x : row) rowSum += x;
        total += rowSum;
        count += row.size();
    }
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(total) / static_cast<double>(count);
}

// The matrix or analysis that a statistic is asked about.
Matrix statisticData(const std::string& function, const std::string& name)
{
    // Both objects are built once, at the first statistic asked for, and reused by later calls.
    // FunctionName has to come first because ComL is constructed from it.
    static const std::string FunctionName = "Calculate";
    static CommandLine ComL(FunctionName);
    switch (SystemVar::GetVarType(name)) {
    case 'M': return SystemVar::getMatrix(name, FunctionName, ComL);
    case 'A': return SystemVar::getAnalysis(name, FunctionName, ComL);
    default: CalcErr(function + " currently does not work on " + name);
    }
}

// Box-Muller transform: two uniform draws give one normal value, the second value of the pair
// being discarded, so each real draw advances the generator by two. A spread within FloatTolerance
// of zero returns mu at once and leaves the generator untouched.
double randomNormal(double mu, double sig)
{
    if (isZero(sig)) return mu;
    if (sig < 0) CalcErr("for normal[x,y], y must be >= 0");
    ProgramState::ensureUserNoise();
    double u[2];
    Calc::UserNoise.TRandDblVect(u, 2);
    return mu + sig * (std::cos(6.28318530718 * u[1]) * std::sqrt(-2 * std::log(u[0])));
}

// The bounds may come in either order. Bounds that agree within FloatTolerance return x without
// consuming a draw, so later random numbers are not shifted.
double randomUniform(double x, double y)
{
    if (std::fabs(x - y) < FloatTolerance) return x;
    const double lo = std::fmin(x, y), hi = std::fmax(x, y);
    ProgramState::ensureUserNoise();
    return lo + Calc::UserNoise.TRandDbl() * (hi - lo);
}

// An integer from round(lo) to round(hi), both included; the bounds and the
// draw are floored so that negative ranges are as uniform as positive ones.
double randomInt(double x, double y)
{
    if (std::fabs(x - y) < FloatTolerance) return x;
    const double lo = std::fmin(x, y), hi = std::fmax(x, y);
    const double low = std::floor(lo + 0.5);
    // The range is widened by one so that the top integer gets a full share. For randint[1,3], low
    // is 1 and high is just under 4; the floor then gives 1, 2 or 3 with about a third of the
    // draws each. Taking FloatEpsilon off keeps a draw at the very top from giving 4.
    const double high = (std::floor(hi + 0.5) + 1) - FloatEpsilon;
    ProgramState::ensureUserNoise();
    return std::floor(low + Calc::UserNoise.TRandDbl() * (high - low));
}

using Unary = double (*)(double);

double sqrtByPow(double x) { return std::pow(x, 0.5); }
// Halves go towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
double roundHalfUp(double x) { return std::floor(x + 0.5); }
double factorial(double x) { return myGamma(x + 1); }

// Functions of one numeric argument, found by name in a linear search. A new entry here is enough
// to make such a function callable; HelpText is separate and has to be extended by hand.
const struct {
    const char* name;
    Unary fn;
} UnaryFunctions[] = {
    {"abs", [](double x) { return std::fabs(x); }},
    {"acos", [](double x) { return std::acos(x); }},
    {"asin", [](double x) { return std::asin(x); }},
    {"atan", [](double x) { return std::atan(x); }},
    {"ceil", [](double x) { return std::ceil(x); }},
    {"cos", [](double x) { return std::cos(x); }},
    {"cosh", [](double x) { return std::cosh(x); }},
    {"exp", [](double x) { return std::exp(x); }},
    {"fact", factorial},
    {"floor", [](double x) { return std::floor(x); }},
    {"gamma", myGamma},
    {"log", [](double x) { return std::log(x); }},
    {"log10", [](double x) { return std::log10(x); }},
    {"round", roundHalfUp},
    {"sin", [](double x) { return std::sin(x); }},
    {"sinh", [](double x) { return std::sinh(x); }},
    {"sqrt", sqrtByPow},
    {"tan", [](double x) { return std::tan(x); }},
    {"tanh", [](double x) { return std::tanh(x); }},
};

// Evaluates the call whose name is at fn and leaves the cursor on the token after its closing
// bracket. Numeric arguments are evaluated by Calculate, starting at the "[" and then at each ",";
// strcmp, exists and the statistics take raw name tokens instead, since a name would otherwise be
// read as a function call.
double callFunction(const CalcNode* fn, CalcNode*& cursor)
{
    const std::string& name = fn->text;
    if (textOf(fn->next) != "[") CalcErr("bracket expected after " + name);

    for (const auto& f : UnaryFunctions)
        if (name == f.name) return f.fn(Calc::Calculate(fn->next, cursor));

    double a = 0, b = 0, c = 0;
    if (name == "mod" || name == "pow" || name == "normal" || name == "uniform" ||
        name == "randint") {
        Calc::getCalcArgs(fn, cursor, a, b);
        if (name == "mod") return std::fmod(a, b);
        if (name == "pow") return power(a, b);
        if (name == "normal") return randomNormal(a, b);
        if (name == "uniform") return randomUniform(a, b);
        return randomInt(a, b);
    }
    if (name == "gampdf") {
        Calc::getCalcArgs(fn, cursor, a, b, c);
        return gampdf(a, b, c);
    }
    if (name == "max" || name == "min") {
        std::vector<float> values;
        const CalcNode* from = fn->next;
        for (;;) {
            // Values are narrowed to float because the helpers max and min take floats, so
            // max[0.1,0.2] prints 0.20000000298023223877.
            values.push_back(static_cast<float>(Calc::Calculate(from, cursor)));
            const CalcNode* ended = endedAt(cursor);
            if (textOf(ended) == "]") break;
            // The refusal names the token the argument was read from ("[" or ",").
            if (textOf(ended) != ",")
                CalcErr(from->text + " takes multiple arguments: , expected here -> " +
                        textOf(ended));
            from = ended;
        }
        return name == "max" ? max(values) : min(values);
    }
    if (name == "strcmp") return compareNames(fn, cursor);
    if (name == "exists") {
        const std::string target = nameArgument(fn, cursor);
        // A file that can be opened for reading settles the answer first; the variable table is
        // asked only when that fails, and there the type 'u' means no such name.
        if (std::ifstream(target).is_open()) return 1;
        return SystemVar::GetVarType(target) != 'u' ? 1 : 0;
    }
    if (name == "mean" || name == "var" || name == "skew" || name == "kurt") {
        const Matrix rows = statisticData(name, nameArgument(fn, cursor));
        if (name == "mean") return matrixMean(rows);
        if (name == "var") return matrixVar(rows);
        const auto m = static_cast<float>(matrixMean(rows));
        const double var = matrixVar(rows);
        // Third central moment over the variance to the power 1.5, and below it the fourth over
        // the variance squared, less 3. With that subtraction a normal distribution has kurtosis
        // 0.
        if (name == "skew") return matrixMoment(rows, m, 3) / std::pow(var, 1.5);
        return matrixMoment(rows, m, 4) / (var * var) - 3;
    }
    CalcErr("unknown function " + name + " - possibly missing ^()");
}

// Signs, "~", exponents and implicit products are put into the form that
// the evaluation expects.
void Normalise(CalcNode* head)
{
    // One forward pass that edits the list in place. After a removal the cursor steps back or
    // stays put and the loop starts again, so that the newly adjacent tokens are checked as a
    // pair. The head "[" is never removed, hence each sign or "~" has a previous node to step back
    // to. The last token is looked at only as a neighbour.
    CalcNode* cur = head;
    while (cur && cur->next) {
        CalcNode* next = cur->next;
        CalcNode* prev = cur->prev;

        // An exponent split over tokens joins into one number: "2E" "-" "3".
        const char last = cur->text.back();
        // The tokenizer keeps a sign inside a word only after a small "e", so "2E-3" arrives here
        // as three tokens, and so does an exponent spread over several arguments.
        if (last == 'e' || last == 'E') {
            if (isinteger(next->text)) {
                cur->text += next->text;
                removeNextNode(cur, next);
            } else if ((next->text == "+" || next->text == "-") && next->next &&
                       isinteger(next->next->text)) {
                cur->text += next->text + next->next->text;
                removeNextNode(cur, next);
                removeNextNode(cur, next);
            }
            if (!next) break;
        }

        // Tells a binary sign from a unary one: after "[", "~" or an operator the sign belongs to
        // the next operand. "!" is the exception because it follows its operand, so in "3!-2" the
        // minus subtracts.
        const bool afterOperand =
            !(prev && (prev->text == "[" || prev->text == "~" ||
                       (isOperator(prev->text) && prev->text != "!")));

        if (cur->text == "~") {
            errChkNot(next->text);
            // A double negation is dropped as a pair, so "~~5" evaluates to 5 and is not reduced
            // to 1.
            if (next->text == "~") {
                destroyNode(next);
                destroyNode(cur);
                cur = prev;
                continue;
            }
        } else if (cur->text == "+") {
            errChkPlus(next->text);
            if (next->text == "+" || next->text == "-") {
                removeCurNode(cur, next);
                continue;
            }
            if (!afterOperand) {
                destroyNode(cur);
                cur = prev;
                continue;
            }
        } else if (cur->text == "-") {
            errChkMinus(next->text);
            if (next->text == "+") {
                removeNextNode(cur, next);
                continue;
            }
            // Two minus signs become one plus, which the next turn of the loop treats like any
            // other plus: "3--2" becomes "3+2", and in "[--2]" the plus then disappears as unary.
            if (next->text == "-") {
                removeNextNode(cur, next);
                cur->text = "+";
                continue;
            }
            if (!afterOperand) {
                if (next->text[0] == '.') next->text = "0" + next->text;
                // Before a number the sign is merged into the token. Leading "." gets its "0"
                // first, so "-.5" becomes "-0.5"; with the minus in front, from_string would no
                // longer see the point as the first character.
                if (isDigit(next->text[0])) {
                    next->text = "-" + next->text;
                    destroyNode(cur);
                    cur = prev;
                    continue;
                }
                errChkMinusUnary(prev->text, next->text);
                // A minus before a function, bracket or "~" becomes a factor of -1. After "/" the
                // inserted operator must be "/" as well: "6/-[2]" turns into 6 / -1 / 2 = -3,
                // whereas "*" would give 6 / -1 * 2 = -12.
                cur->text = "-1";
                insertAfter(cur, prev->text == "/" ? "/" : "*");
                continue;
            }
        }

        const std::string& c = cur->text;
        const std::string& n = next->text;
        if (n != "^" && (c == "[" || c == "~" || (isOperator(c) && c != "," && c != "!")) &&
            (n == "]" || isOperator(n)))
            CalcErr(c + n + " undefined");

        if (c == "]") {
            // The rule that rejects an operator before "]" exempts the comma, so a trailing comma
            // is caught here, once the bracket itself is current.
            if (prev && prev->text == ",") CalcErr(",] undefined");
            // Only two adjacent brackets multiply implicitly: "[2][3]" gives 6, while "2[3]" is
            // left as it is and Calculate refuses the "[".
            if (n == "[") insertAfter(cur, "*");
        }
        cur = cur->next;
    }
}

}  // namespace

// Deleting a node frees all nodes after it, so deleting the head frees the list. Code that wants
// to remove a single token has to go through destroyNode.
CalcNode::~CalcNode() { DeleteChain(next); }

void CalcErr(const std::string& message) { ErrorExit("Error in Calc: " + message); }

void errChkPlus(const std::string& next)
{
    if (next == "]" || isOperator(next)) CalcErr("+" + next + " undefined");
}

void errChkNot(const std::string& next)
{
    if (next == "]" || isOperator(next)) CalcErr("~" + next + " undefined");
}

void errChkMinus(const std::string& next)
{
    if (next == "]" || isOperator(next)) CalcErr("-" + next + " undefined");
}

void errChkMinusUnary(const std::string& prev, const std::string& next)
{
    // With these operators the rewrite to "-1 *" would regroup the expression under left-to-right
    // evaluation: "2^-[3]" would become (2^-1)*3. "*", "/" and "," are not listed because the
    // rewrite keeps their value.
    static const char* const bindsOne[] = {"~", "!",  "%", "^", "&",  "|",  ">",
                                           "<", "=",  "~|", ">=", "<=", "~="};
    for (const char* op : bindsOne)
        if (prev == op)
            CalcErr("brackets are needed for this use of the unary minus: " + prev + "-" + next);
}

// Leaves current alone and moves next on to the token after the removed one, which may be null at
// the end of the list.
void removeNextNode(CalcNode*& current, CalcNode*& next)
{
    CalcNode* following = next->next;
    destroyNode(next);
    next = following;
    (void)current;
}

void removeCurNode(CalcNode*& current, CalcNode*& next)
{
    destroyNode(current);
    current = next;
    next = current ? current->next : nullptr;
}

// Accepts digits with an optional sign. A sign alone is refused, but the empty text passes.
bool isinteger(const std::string& text)
{
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text.size() == 1) return false;
        i = 1;
    }
    for (; i < text.size(); ++i)
        if (!isDigit(text[i])) return false;
    return true;
}

// A NaN loses every comparison, so one in first place stays the result and one further back is
// ignored; min behaves alike.
double max(const std::vector<float>& values)
{
    if (values.empty()) CalcErr("max takes at least one argument");
    float best = values[0];
    for (float v : values)
        if (v > best) best = v;
    return best;
}

double min(const std::vector<float>& values)
{
    if (values.empty()) CalcErr("min takes at least one argument");
    float best = values[0];
    for (float v : values)
        if (v < best) best = v;
    return best;
}

// Population variance as mean of squares minus square of the mean, divided by the count and not
// the count less one: {1,2,3} gives 14/3 - 4, about 0.667.
double matrixVar(const Matrix& rows)
{
    float squares = 0;
    std::size_t count = 0;
    for (const auto& row : rows) {
        float rowSum = 0;
        for (float x : row) rowSum += x * x;
        squares += rowSum;
        count += row.size();
    }
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    const float meanSquare = squares / static_cast<float>(count);
    const double mean = matrixMean(rows);
    return static_cast<double>(meanSquare) - mean * mean;
}

// Mean of (x - m)^k over all elements. The caller supplies the centre m; callFunction passes the
// mean, which makes it a central moment.
double matrixMoment(const Matrix& rows, float m, int k)
{
    float total = 0;
    std::size_t count = 0;
    for (const auto& row : rows) {
        float rowSum = 0;
        for (float x : row) rowSum += std::pow(static_cast<double>(x - m), k);
        total += rowSum;
        count += row.size();
    }
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    return total / static_cast<float>(count);
}

double myGamma(double x)
{
    // Coefficients of the rational approximation on [1, 2] and of Stirling's
    // series (W. J. Cody, SPECFUN).
    static const double p[8] = {-1.71618513886549492533811e+0, 2.47656508055759199108314e+1,
                                -3.79804256470945635097577e+2, 6.29331155312818442661052e+2,
                                8.66966202790413211295064e+2,  -3.14512729688483675254357e+4,
                                -3.61444134186911729807069e+4, 6.64561438202405440627855e+4};
    static const double q[8] = {-3.08402300119738975254353e+1, 3.15350626979604161529144e+2,
                                -1.01515636749021914166146e+3, -3.10777167157231109440444e+3,
                                2.25381184209801510330112e+4,  4.75584627752788110767815e+3,
                                -1.34659959864969306392456e+5, -1.15132259675553483497211e+5};
    static const double c[7] = {-1.910444077728e-03,          8.4171387781295e-04,
                                -5.952379913043012e-04,       7.93650793500350248e-04,
                                -2.777777777777681622553e-03, 8.333333333333333331554247e-02,
                                5.7083835261e-03};
    const double pi = 3.1415926535897932384626434;
    const double logSqrtTwoPi = 0.9189385332046727417803297;
    const double eps = 2.22e-16;
    const double infinity = std::numeric_limits<double>::infinity();

    bool parity = false;
    double fact = 1;
    double y = x;
    double res;
    if (y <= 0) {
        // Reflection: gamma(x) = -pi / (sin(pi f) gamma(1 - x)).
        y = -x;
        const double y1 = std::trunc(y);
        res = y - y1;
        if (res == 0) return infinity;  // a pole
        // The sine below is taken of the fraction only, which loses the sign that the whole part
        // would contribute; an odd whole part is remembered here and flips the result at the end.
        // For x = -1.5 the whole part is 1, so the sign is flipped and the result is about 2.363.
        if (y1 != std::trunc(y1 * 0.5) * 2) parity = true;
        fact = -pi / std::sin(pi * res);
        y = y + 1;
    }
    if (y < eps) {
        res = 1 / y;
    } else if (y < 12) {
        const double y1 = y;
        double z;
        int n = 0;
        if (y < 1) {
            z = y;
            y = y + 1;
        } else {
            // Moves the argument into [1, 2), where the approximation holds. For 4.5, n is 3 and y
            // becomes 1.5; the loop further down then multiplies gamma(1.5) by 1.5, 2.5 and 3.5 to
            // get back to about 11.63. An argument below 1 goes up by one instead and is divided
            // out afterwards.
            n = static_cast<int>(y) - 1;
            y = y - n;
            z = y - 1;
        }
        double xnum = 0, xden = 1;
        for (int i = 0; i < 8; ++i) {
            xnum = (xnum + p[i]) * z;
            xden = xden * z + q[i];
        }
        res = xnum / xden + 1;
        if (y1 < y) {
            res = res / y1;
        } else if (y1 > y) {
            for (int i = 0; i < n; ++i) {
                res = res * y;
                y = y + 1;
            }
        }
    } else {
        // From 12 upwards the logarithm of gamma is computed and exponentiated last, so a finite
        // argument that is too large ends as infinity at the exp.
        const double ysq = y * y;
        double sum = c[6];
        for (int i = 0; i < 6; ++i) sum = sum / ysq + c[i];
        sum = sum / y - y + logSqrtTwoPi;
        sum = sum + (y - 0.5) * std::log(y);
        res = std::exp(sum);
    }
    if (parity) res = -res;
    // A factor other than 1 marks a reflected argument. The sine lies between 0 and 1 there, so
    // the factor is at most -pi and cannot be 1 by accident.
    if (fact != 1) res = fact / res;
    return res;
}

// Gamma density with shape a and scale b, put together as a logarithm so that the power and the
// exponential do not overflow or vanish separately. For x = 2, a = 1, b = 2 it gives exp(-1) / 2,
// about 0.184. The early return keeps zero and negative x away from the logarithm.
double gampdf(double x, double a, double b)
{
    if (x < FloatTolerance) return 0;
    return std::exp((a - 1) * std::log(x / b) - x / b - std::log(myGamma(a))) / b;
}

void BuildCalcNodeList(CalcNode*& tail, const ArgTokenList& args)
{
    // Counts openers minus closers over all arguments. The three bracket kinds become the same
    // tokens, so "(3]" balances; a positive count in the message means brackets left open.
    long depth = 0;
    for (const ArgToken& arg : args) {
        const std::string& s = arg.first;
        std::size_t i = 0;
        while (i < s.size()) {
            const char ch = s[i];
            const char after = i + 1 < s.size() ? s[i + 1] : '\0';
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r') {
                ++i;
            } else if (ch == '[' || ch == '{' || ch == '(') {
                append(tail, "[");
                ++depth;
                ++i;
            } else if (ch == ']' || ch == '}' || ch == ')') {
                append(tail, "]");
                --depth;
                ++i;
            } else if ((ch == '<' && after == '=') || (ch == '=' && after == '<')) {
                // Two-character operators are tried before single ones, and alternative spellings
                // such as "=<" and "<>" are stored in one form. Both characters must be adjacent
                // in the same argument: "< =" yields two tokens.
                append(tail, "<=");
                i += 2;
            } else if ((ch == '>' && after == '=') || (ch == '=' && after == '>')) {
                append(tail, ">=");
                i += 2;
            } else if ((ch == '~' && after == '=') || (ch == '<' && after == '>')) {
                append(tail, "~=");
                i += 2;
            } else if (ch == '~' && after == '|') {
                append(tail, "~|");
                i += 2;
            } else if (MathChars.find(ch) != std::string::npos) {
                append(tail, std::string(1, ch));
                ++i;
            } else {
                // A word; a sign right after a small "e" (not at the start of
                // the argument) belongs to it, as in "1e-5".
                const std::size_t begin = i;
                ++i;
                while (i < s.size()) {
                    const char c = s[i];
                    if ((c == '+' || c == '-') && i >= 2 && s[i - 1] == 'e') {
                        ++i;
                        continue;
                    }
                    if (TokenChars.find(c) != std::string::npos) break;
                    ++i;
                }
                append(tail, s.substr(begin, i - begin));
            }
        }
    }
    // Closes the "[" that CalcCaret put at the head; neither of the two is part of the count.
    append(tail, "]");
    if (depth != 0)
        CalcErr("unmatching braces (number of braces = " + std::to_string(depth) + ")");
}

// Evaluates one operand starting at start and sets the cursor to the first token not consumed. A
// "[" or "," starts a whole sub-expression that runs to the matching "]" or the next ","; other
// tokens give a single operand. Callers rely on the token before the cursor to learn what ended an
// argument.
double Calc::Calculate(const CalcNode* start, CalcNode*& cursor)
{
    DepthGuard guard;
    if (!start) CalcErr("unexpected end of equation");
    const std::string& s = start->text;

    if (s == "[" || s == ",") {
        double v = Calculate(start->next, cursor);
        for (;;) {
            CalcNode* n = cursor;
            if (!n) return v;
            if (n->text == "]" || n->text == ",") {
                cursor = n->next;
                return v;
            }
            if (!n->next) CalcErr("unexpected end of equation");
            if (n->text == "!") {
                // Factorial applies to everything accumulated so far: in "3+4!" the value is
                // already 7 here, so the result is gamma(8) = 5040.
                v = myGamma(v + 1);
                cursor = n->next;
                continue;
            }
            if (!isOperator(n->text) && n->text != "+" && n->text != "-")
                CalcErr(n->text + " unexpected");
            // Reads just one operand and not the rest of the expression, which is what makes
            // evaluation strictly left to right: "2+3*4" gives 20.
            const double r = Calculate(n->next, cursor);
            v = applyOperator(n->text, v, r);
        }
    }
    // Negates only the next operand: "~3=0" is (~3) = 0 and gives 1.
    if (s == "~") return std::fabs(Calculate(start->next, cursor)) <= FloatTolerance ? 1 : 0;
    if (!isLetter(s[0])) {
        cursor = start->next;
        // The longest numeric prefix counts and the rest is ignored, so "3abc" reads as 3. A word
        // that begins with a letter is taken as a function call instead, even "inf".
        return from_string<double>(s);
    }
    return callFunction(start, cursor);
}

void Calc::getCalcArgs(const CalcNode* fn, CalcNode*& cursor, double& a, double& b)
{
    a = Calculate(fn->next, cursor);
    const CalcNode* ended = endedAt(cursor);
    if (textOf(ended) != ",")
        CalcErr(fn->text + " takes two arguments: ',' expected here -> " + textOf(ended));
    // Evaluation restarts at the comma itself, which Calculate accepts as an opener. For pow[2,3]
    // the first call ends with the cursor on "3" and "," before it; the second starts at that ","
    // and ends past the "]".
    b = Calculate(ended, cursor);
    ended = endedAt(cursor);
    if (textOf(ended) != "]")
        CalcErr(fn->text + " takes only two arguments: ']' expected here -> " + textOf(ended));
}

void Calc::getCalcArgs(const CalcNode* fn, CalcNode*& cursor, double& a, double& b, double& c)
{
    a = Calculate(fn->next, cursor);
    const CalcNode* ended = endedAt(cursor);
    if (textOf(ended) != ",")
        CalcErr(fn->text + " takes three arguments: ',' expected here -> " + textOf(ended));
    b = Calculate(ended, cursor);
    ended = endedAt(cursor);
    if (textOf(ended) != ",")
        CalcErr(fn->text + " takes three arguments: ',' expected here -> " + textOf(ended));
    c = Calculate(ended, cursor);
    // The cursor has moved again, so the ending token must be looked up anew after each argument;
    // here it has to be the closing bracket.
    ended = endedAt(cursor);
    if (textOf(ended) != "]")
        CalcErr(fn->text + " takes only three arguments: ']' expected here -> " + textOf(ended));
}

std::string CalcCaret(ArgTokenList& args)
{
    // Help is tested before the empty check and before any node is allocated.
    if (FirstIsHelp(args)) ExitWithHelp(HelpText, 1);
    if (args.empty()) CalcErr("no expression given");

    // The list owns its nodes; destroying the head frees them all.
    auto* head = new CalcNode("[");
    // Declared right after the allocation so that the list is freed on return and also when an
    // exception unwinds through the building, normalising or evaluating steps.
    struct Owner {
        CalcNode* head;
        ~Owner() { delete head; }
    } owner{head};
    CalcNode* tail = head;
    BuildCalcNodeList(tail, args);
    // Must run between building and evaluating: Calculate reads "-" as an operator between two
    // operands only and relies on unary signs having been folded away.
    Normalise(head);
    CalcNode* cursor = nullptr;
    const double value = Calc::Calculate(head, cursor);
    return formatValue(value);
}
