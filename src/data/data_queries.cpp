// ^SequenceLength, ^PatternLength and ^SumData. Each reads its structure in
// matrix form, so a sequence pattern is a 0/1 row as long as its last index
// + 1. Answers are written at 20 significant digits.
#include "data/data_queries.h"

#include <cstdint>
#include <sstream>

#include "args/command_line.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

// Twenty significant digits are more than a double needs to be read back unchanged, so a sum loses
// nothing as text. The exact binary value shows through: a sum of 0.1 comes out as
// 0.10000000000000000555. Whole numbers, such as the two counts passed in below, print without a
// decimal point.
template <class T>
std::string answer(const T& value)
{
    std::ostringstream os;
    os.precision(20);
    os << value;
    return os.str();
}

}  // namespace

std::string SequenceLength(ArgTokenList& args)
{
    static const std::string FunctionName = "SequenceLength";
    static TArg<std::string> From("-from", "data structure to use");
    // Built once, on the first call. It keeps the address of the static argument above, so that
    // argument must outlive the call; Process then fills it in, and its value is read only after
    // that.
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "^SequenceLength( ... ) returns the duration of a sequence.\n";
        c.StrSet(1, &From);
        return c;
    }();
    ComL.Process(args);

    const Matrix rows = SystemVar::getData(From.value, FunctionName, ComL);
    return answer(static_cast<unsigned>(rows.size()));
}

std::string PatternLength(ArgTokenList& args)
{
    static const std::string FunctionName = "PatternLength";
    static TArg<int> Pattern("-pat", "pattern(or vector) to find the length of", 1);
    static TArg<std::string> From("-from", "data structure to use");
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "^PatternLength( ... ) returns the length of a pattern.\n";
        c.IntSet(1, &Pattern);
        c.StrSet(1, &From);
        return c;
    }();
    ComL.Process(args);

    const Matrix rows = SystemVar::getData(From.value, FunctionName, ComL);
    const int pat = Pattern.value;
    // The test for values below 1 must come first: cast to an unsigned size, a negative -pat would
    // turn into a huge number. After both tests, pat - 1 is a valid row index.
    if (pat < 1 || static_cast<std::size_t>(pat) > rows.size())
        ErrorExit("Error in " + FunctionName + ": pattern " + std::to_string(pat) + " does not exist in Matrix " +
                      From.value + ".",
                  ComL);
    return answer(static_cast<unsigned>(rows[static_cast<std::size_t>(pat) - 1].size()));
}

std::string SumData(ArgTokenList& args)
{
    static const std::string FunctionName = "SumData";
    static TArg<int> FirstPattern("-pat", "first pattern(or vector) to sum", 1);
    static TArg<int> LastPattern("-patend", "last pattern{-1 equals -pat}", -1);
    static TArg<int> StartNeuron("-Nstart", "start neuron", 1);
    static TArg<int> EndNeuron("-Nend", "end neuron{-1 gives last neuron}", -1);
    static TArg<std::string> From("-from", "data structure to be summed");
    static TArg<double> PadValue("-pval", "value to pad with", 0);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "^SumData( ... ) sums elements of a vector.\n";
        c.IntSet(4, &FirstPattern, &LastPattern, &StartNeuron, &EndNeuron);
        c.StrSet(1, &From);
        c.DblSet(1, &PadValue);
        return c;
    }();
    ComL.Process(args);

    // A reference to the static argument's own string, not a copy; it is used for the lookup and
    // for each error text below.
    const std::string& name = From.value;
    const Matrix rows = SystemVar::getData(name, FunctionName, ComL);
    const auto count = static_cast<std::int64_t>(rows.size());
    const int first = FirstPattern.value;
    if (first < 1 || first > count)
        ErrorExit("Error in " + FunctionName + ": pattern " + std::to_string(first) + " does not exist in " + name +
                      ".",
                  ComL);
    // Here -1 means one row only, the one -pat names, and not the last row of the structure.
    const int last = LastPattern.value == -1 ? first : LastPattern.value;
    // Only the bounds of the structure are tested, not the order of the two rows. A -patend below
    // -pat skips the loop and gives the answer 0.
    if (last < 1 || last > count)
        ErrorExit("Error in " + FunctionName + ": pattern " + std::to_string(last) + " does not exist in " + name +
                      ".",
                  ComL);

    const int nStart = StartNeuron.value;
    const double pad = PadValue.value;
    double sum = 0;
    for (int r = first; r <= last; ++r) {
        const std::vector<float>& row = rows[static_cast<std::size_t>(r) - 1];
        const auto length = static_cast<std::int64_t>(row.size());
        // With -Nend at -1 the end is worked out anew for each row, so ragged rows are each summed
        // to their own last element and no pad is added.
        const std::int64_t end = EndNeuron.value == -1 ? length : EndNeuron.value;
        // -Nstart is the same for each row, so testing it on the first one is enough. The test
        // sits inside the loop because its message shows the end worked out for that row.
        if (r == first && nStart < 1)
            ErrorExit("Error in " + FunctionName + " : Invalid element range : " + std::to_string(nStart) + " , " +
                          std::to_string(end) + " in Matrix " + name + ".",
                      ComL);
        // Splits the window into stored elements and padding. For a row of 3 with -Nstart 2 and
        // -Nend 5, inRow is 3: elements 2 and 3 are summed, then positions 4 and 5 add the pad.
        // With -Nstart 5 and -Nend 6 no element is read, and padding starts at 5 rather than 4.
        const std::int64_t inRow = end < length ? end : length;
        for (std::int64_t k = nStart; k <= inRow; ++k) sum += static_cast<double>(row[static_cast<std::size_t>(k) - 1]);
        // Positions past the row each add the pad; with a pad of 0 they add
        // nothing, so a huge -Nend costs nothing then.
        if (pad != 0)
            for (std::int64_t k = inRow < nStart ? nStart : inRow + 1; k <= end; ++k) sum += pad;
    }
    return answer(sum);
}
