// @CombineData lays its sources over each other and combines them element by
// element with one operator, in floats; @AppendData puts their rows one after
// another. Both store the result as a sequence, matrix or analysis.
#include "data/combine_data.h"

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/output.h"
#include "args/command_line.h"
#include "data/data_kinds.h"
#include "core/error_report.h"
#include "store/system_var.h"
#include "core/tolerance.h"

namespace {

// Absolute values below FloatTolerance count as zero, above it as non-zero;
// a value of exactly the bound is neither.

bool isZero(float v) { return std::fabs(v) < FloatTolerance; }
// Written as its own test rather than the negation of isZero, since a value exactly on the bound
// fails both; NaN also fails both.
bool isNonZero(float v) { return std::fabs(v) > FloatTolerance; }

// Or, And, Xor and the comparisons yield 1 or 0, the others a number. Mean is the one operator
// that is not finished by combine: it needs a division in CombineData after the last source.
enum class Method { Or, And, Xor, NotEqual, Add, Sub, Mul, Div, Pow, Gt, Lt, Ge, Le, Equal, Mean, Max, Min };

// The method named by its exact text; false for an unknown text.
bool findMethod(const std::string& text, Method& method)
{
    // The text is paired with its enumerator explicitly, so the order of the rows is free. The
    // comparison is exact, including case, so "Mean" is not found.
    static const struct {
        const char* text;
        Method method;
    } methods[] = {
        {"|", Method::Or},     {"&", Method::And},      {"~|", Method::Xor},  {"~=", Method::NotEqual},
        {"+", Method::Add},    {"-", Method::Sub},      {"*", Method::Mul},   {"/", Method::Div},
        {"^", Method::Pow},    {">", Method::Gt},       {"<", Method::Lt},    {">=", Method::Ge},
        {"<=", Method::Le},    {"=", Method::Equal},    {"mean", Method::Mean}, {"max", Method::Max},
        {"min", Method::Min},
    };
    // On failure method keeps the caller's value, so only the return value tells whether it may be
    // used.
    for (const auto& m : methods)
        if (text == m.text) {
            method = m.method;
            return true;
        }
    return false;
}

// A truth value is an ordinary float because it becomes the left operand for the next source.
float truth(bool b) { return b ? 1.0f : 0.0f; }

// The new value at a position holding a so far when the next source has x.
float combine(Method method, float a, float x)
{
    // Sources are folded from left to right, so a is the first source's value only on the first
    // step. With Gt and the values 5, 3, 2 the first step gives 1, and the second then compares 1
    // > 2 and gives 0.
    switch (method) {
    case Method::Or: return truth(isNonZero(a) || isNonZero(x));
    case Method::And: return truth(isNonZero(a) && isNonZero(x));
    // Over several sources this tests for an odd number of non-zero values: three of them give 0
    // after the second source and 1 after the third.
    case Method::Xor: return truth(isNonZero(a) != isNonZero(x));
    // Differs from the negation of Equal at a difference of exactly FloatTolerance, where both
    // give 0.
    case Method::NotEqual: return truth(std::fabs(a - x) > FloatTolerance);
    case Method::Add: return a + x;
    case Method::Sub: return a - x;
    case Method::Mul: return a * x;
    case Method::Div:
        // A cell that a later source lacks arrives here as 0, so a divisor smaller than the result
        // also ends in this error.
        if (std::fabs(x) < FloatTolerance) ErrorExit("Error in CombineData Division by zero ");
        return a / x;
    case Method::Pow:
        // A base within the tolerance is treated as exact zero before pow sees it: 0^0 gives 1, a
        // positive exponent gives 0, and a negative one stops because it would divide by zero.
        if (isZero(a)) {
            if (isZero(x)) return 1.0f;
            if (x > 0.0f) return 0.0f;
            ErrorExit("Error in CombineData: 0 cannot be raised to a negative power.");
        }
        // A negative base has a real power only for whole exponents. For an exponent of 3 the
        // distance to its floor is 0 and pow is called; for 2.5 it is 0.5, which has to stay above
        // the tolerance for the error to be raised.
        if (a < 0.0f && !(std::fabs(x - std::floor(x)) < FloatTolerance))
            ErrorExit("Error in CombineDatanegative numbers cannot be raised to noninteger powers.");
        return std::pow(a, x);
    case Method::Gt: return truth(a > x);
    case Method::Lt: return truth(a < x);
    case Method::Ge: return truth(a >= x);
    case Method::Le: return truth(a <= x);
    case Method::Equal: return truth(std::fabs(a - x) < FloatTolerance);
    // Only the sum is kept here. Averaging at each step would weight later sources more: 2, 4, 6
    // would give 4.5 instead of 12 / 3 = 4.
    case Method::Mean: return a + x;
    // A comparison with NaN is false, so a NaN in a later source is passed over, while one already
    // held in a stays. Min behaves the same way.
    case Method::Max: return a <= x ? x : a;
    case Method::Min: return x <= a ? x : a;
    }
    // Each enumerator has returned or stopped above; this gives the function a value on its formal
    // last path.
    return a;
}

}  // namespace

// Reads all sources, sizes the result to the largest extent in each direction, starts from the
// first source and folds the others into it in the order of -from. That order matters for
// operators such as - and /. The destination type and name are checked after the combining, just
// before the result is stored.
void CombineData(ArgTokenList& args)
{
    static const std::string FunctionName = "CombineData";
    static StrArgList From("-from", "# in list and list of data structures to be combined", false);
    static TArg<std::string> To("-to", "destination name");
    static TArg<std::string> Type("-type", "destination data type {seq,mat,ana}", "seq");
    static TArg<std::string> MethodArg("-method", "method of combining", "|");
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description =
            "@CombineData( ... ) takes a list of data structures and combines them together\n"
            "element by element into a new data structure.\n"
            "The method of combining can be:\n"
            "|, ~|, &, +, -, *, /, '^',>,<,>=,<=,~=,max,min,mean\n"
            "where these operators have the same meaning as in ^Calc.\n"
            "The process of combining is to recursively combine the\n"
            "first two data structures into one and then to repeat the process.\n"
            "The data structures are combined as floating point numbers\n"
            "and then converted to the destination type. The destination\n"
            "data cannot be one of the appended data structures.\n"
            "You must copy to a temporary first.\n"
            "(The same data structure cannot be listed more than once\n"
            "in -from. You must copy each instance to a temporary.)\n";
        // ComL is built once and holds the addresses of these arguments, so they must be static
        // too. The leading number matches the count of pointers after it and has to change with
        // them.
        c.StrListSet(1, &From);
        c.StrSet(3, &To, &Type, &MethodArg);
        return c;
    }();
    // Fills the argument objects, so their values may be read only after this call.
    ComL.Process(args);

    const std::vector<std::string>& names = From.value;
    // The fold needs a starting structure and at least one more to combine with it.
    if (names.size() < 2)
        ErrorExit("Error in " + FunctionName + " : Must supply at least 2 data structures", ComL);

    std::ostream& out = *Output::StdOut;
    const std::string& methodText = MethodArg.value;
    out << "Combining Data (" << methodText << ") ... " << std::flush;

    // Every source is read as a copy first, so the destination may be one.
    std::vector<Matrix> sources;
    sources.reserve(names.size());
    // R and L are the largest row count and the largest row length over all sources, which may
    // come from different ones: a 2 by 3 and a 4 by 1 source give a 4 by 3 result.
    std::size_t R = 0, L = 0;
    for (const std::string& name : names) {
        sources.push_back(SystemVar::getData(name, FunctionName, ComL));
        const Matrix& rows = sources.back();
        if (rows.size() > R) R = rows.size();
        for (const auto& row : rows)
            if (row.size() > L) L = row.size();
    }

    // Cells the first source lacks start at 0, the same value line for line that later sources get
    // for their missing cells.
    Matrix result(R, std::vector<float>(L, 0.0f));
    out << names[0] << " " << std::flush;
    for (std::size_t r = 0; r < sources[0].size(); ++r)
        for (std::size_t c = 0; c < sources[0][r].size(); ++c) result[r][c] = sources[0][r][c];

    // The method text is only looked at when there is an element to combine.
    Method method = Method::Or;
    // Stays false when R or L is 0, in which case the empty result is stored without any operator
    // being applied.
    bool methodKnown = false;
    for (std::size_t s = 1; s < sources.size(); ++s) {
        out << names[s] << " " << std::flush;
        const Matrix& rows = sources[s];
        for (std::size_t r = 0; r < R; ++r)
            for (std::size_t c = 0; c < L; ++c) {
                if (!methodKnown) {
                    if (!findMethod(methodText, method))
                        ErrorExit("Error in " + FunctionName + " : unknown method " + methodText, ComL);
                    methodKnown = true;
                }
                // The row test must come first, since rows[r] does not exist for a shorter source.
                // The substituted 0 takes part like a real value: it turns a product into 0 and
                // can win a minimum.
                const float x = (r < rows.size() && c < rows[r].size()) ? rows[r][c] : 0.0f;
                result[r][c] = combine(method, result[r][c], x);
            }
    }
    // Divides by the number of sources, not by how many reach the cell: a 6 in one source and a
    // missing cell in the other give 3.
    if (methodKnown && method == Method::Mean) {
        const float count = static_cast<float>(sources.size());
        for (auto& row : result)
            for (float& v : row) v /= count;
    }

    DataListType kind = NoData;
    std::string noun, unit;
    readDataType(Type, kind, noun, unit, FunctionName, ComL);
    // Must precede insertData: afterwards the name would exist in any case and the message could
    // not tell replacing from creating.
    const bool replace = chkDataExists(To, kind, FunctionName, ComL);
    out << "\n\tto " << (replace ? "replace " : "create ") << To.value << " with " << R << " " << unit << "."
        << std::endl;
    SystemVar::insertData(To.value, result, kind);
}

// Unlike CombineData, this checks type and destination before it reads any source, and each row
// keeps its own length, with no padding to a common width.
void AppendData(ArgTokenList& args)
{
    static const std::string FunctionName = "AppendData";
    static StrArgList From("-from", "# in list and list of data structures to be appended", false);
    static TArg<std::string> To("-to", "destination name");
    static TArg<std::string> Type("-type", "destination data type {seq,mat,ana}", "seq");
    static FlagArg Noisy("-noisy", "-quiet", "display information", true);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@AppendData( ... ) combines a list of data structures sequentially\n"
                        "into one. The destination data cannot be one of the appended\n"
                        "data structures... You must copy to a temporary first.\n";
        c.StrListSet(1, &From);
        c.StrSet(2, &To, &Type);
        c.FlagSet(1, &Noisy);
        return c;
    }();
    ComL.Process(args);

    const std::vector<std::string>& names = From.value;
    if (names.size() < 2)
        ErrorExit("Error in " + FunctionName + " : Must supply at least 2 data structures", ComL);

    std::ostream& out = *Output::StdOut;
    const bool noisy = Noisy.value;
    DataListType kind = NoData;
    std::string noun, unit;
    readDataType(Type, kind, noun, unit, FunctionName, ComL);
    if (noisy) out << "Appending Data Structures: ";
    const bool replace = chkDataExists(To, kind, FunctionName, ComL);

    Matrix result;
    std::size_t count = 0;
    // Rows gather in result and the store is not written until the loop ends, so each source is
    // read as it was before the command. Sources of 2 and 3 rows give 5 rows in the order of
    // -from.
    for (const std::string& name : names) {
        const Matrix rows = SystemVar::getData(name, FunctionName, ComL);
        for (const auto& row : rows) {
            result.push_back(row);
            ++count;
        }
        if (noisy) out << name << " ";
    }
    SystemVar::insertData(To.value, result, kind);
    if (noisy)
        out << "\n\t to " << (replace ? "replace " : "create ") << To.value << " with " << count << " " << unit
            << ".\n";
}
