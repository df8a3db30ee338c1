// @Sim: the similarity matrix of two named data structures, its winners per
// step, the summary, the text graph and the text file of the matrix.
#include "data/similarity.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <ostream>

#include "core/output.h"
#include "args/command_line.h"
#include "core/error_report.h"
#include "core/tolerance.h"

namespace {

// Sum of squares over positions first..min(row length, last) - 1: squares in
// float, the sum in double, the result kept in float.
float squaredNorm(const std::vector<float>& row, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    const std::size_t end = std::min(row.size(), last);
    for (std::size_t n = first; n < end; ++n) {
        const float square = row[n] * row[n];
        sum += square;
    }
    return static_cast<float>(sum);
}

// Dot product over positions first..min(both lengths, last) - 1: products in
// float, the sum in double.
double dotProduct(const std::vector<float>& a, const std::vector<float>& b, std::size_t first,
                  std::size_t last)
{
    double sum = 0.0;
    const std::size_t end = std::min({a.size(), b.size(), last});
    for (std::size_t n = first; n < end; ++n) {
        const float product = a[n] * b[n];
        sum += product;
    }
    return sum;
}

// The measure of one pair from its two squared norms and its dot product;
// both ways of computing the matrix end here, so that they agree bit for bit.
inline float simValue(float a, float b, double d, SimMethod method)
{
    const float normSum = a + b;
    double value = 0.0;
    if (std::fabs(a) < FloatTolerance || std::fabs(b) < FloatTolerance) {
        switch (method) {
        case SimMethod::Cos: value = 0.0; break;
        case SimMethod::Ham: value = normSum; break;
        case SimMethod::NHam: value = 1.0; break;
        }
    } else {
        switch (method) {
        case SimMethod::Cos: value = d / std::sqrt(a * b); break;
        case SimMethod::Ham: value = -2.0 * d + normSum; break;
        case SimMethod::NHam: value = (-2.0 * d + normSum) / normSum; break;
        }
    }
    return static_cast<float>(value);
}

// One row of the matrix from the x norms, the y norm and the counts of shared
// active neurons; the method is fixed so that the value is formed inline.
template <SimMethod Method>
void fillRow(std::vector<float>& row, const std::vector<float>& xNorm, float b,
             const std::vector<std::size_t>& shared)
{
    for (std::size_t k = 0; k < row.size(); ++k)
        row[k] = simValue(xNorm[k], b, static_cast<double>(shared[k]), Method);
}

// The active neurons of an ascending pattern at positions first..last - 1.
std::pair<const unsigned*, const unsigned*> activeIn(const std::vector<unsigned>& pattern, std::size_t first,
                                                     std::size_t last)
{
    const unsigned* begin = pattern.data();
    const unsigned* end = begin + pattern.size();
    const unsigned* from =
        std::lower_bound(begin, end, first, [](unsigned n, std::size_t bound) { return n < bound; });
    const unsigned* to =
        std::lower_bound(from, end, last, [](unsigned n, std::size_t bound) { return n < bound; });
    return {from, to};
}

std::size_t clampIndex(double position, std::size_t size)
{
    if (!(position >= 0.0)) return 0;
    if (position >= static_cast<double>(size)) return size - 1;
    return static_cast<std::size_t>(position);
}

// The best n of the ny values of one column (see SimWinners). chosen holds
// ny zeros on entry and again on return.
template <bool Highest>
void columnWinnersOf(const float* column, std::size_t ny, std::size_t n, std::vector<char>& chosen,
                     std::vector<std::pair<std::size_t, float>>& winners)
{
    winners.clear();
    for (std::size_t r = 0; r < n && r < ny; ++r) {
        // The search starts from the first step not chosen yet, so that a
        // winner is found even when values do not compare (NaN).
        std::size_t best = 0;
        while (chosen[best]) ++best;
        float b = column[best];
        for (std::size_t j = best + 1; j < ny; ++j) {
            if (chosen[j]) continue;
            const float v = column[j];
            if (Highest ? v > b : v < b) {
                best = j;
                b = v;
            }
        }
        chosen[best] = 1;
        winners.emplace_back(best, b);
    }
    for (const auto& w : winners) chosen[w.first] = 0;
}

void columnWinners(const float* column, std::size_t ny, std::size_t n, bool highest,
                   std::vector<char>& chosen, std::vector<std::pair<std::size_t, float>>& winners)
{
    if (highest)
        columnWinnersOf<true>(column, ny, n, chosen, winners);
    else
        columnWinnersOf<false>(column, ny, n, chosen, winners);
}

// The columns of a matrix, copied a block at a time into consecutive memory:
// a search down a column then reads consecutive floats rather than one float
// from each row.
class ColumnBlocks {
public:
    explicit ColumnBlocks(const Matrix& sim) : sim_(sim) {}

    const float* column(std::size_t k)
    {
        if (k < first_ || k >= first_ + width_) load(k - k % Width);
        return block_.data() + (k - first_) * sim_.size();
    }

private:
    static constexpr std::size_t Width = 16;  // floats of a row per 64-byte cache line

    void load(std::size_t first)
    {
        const std::size_t ny = sim_.size();
        const std::size_t nx = ny ? sim_[0].size() : 0;
        first_ = first;
        width_ = std::min(Width, nx - first);
        block_.resize(width_ * ny);
        for (std::size_t j = 0; j < ny; ++j) {
            const float* row = sim_[j].data() + first;
            for (std::size_t c = 0; c < width_; ++c) block_[c * ny + j] = row[c];
        }
    }

    const Matrix& sim_;
    std::vector<float> block_;
    std::size_t first_ = 0;
    std::size_t width_ = 0;
};

// The five graph characters by level; the first is the ISO 8859-1 middle dot.
constexpr char GraphChars[5] = {'\xB7', '-', '+', '*', '#'};

}  // namespace

Matrix SimMatrix(const Matrix& x, const Matrix& y, int nStart, int nEnd, SimMethod method)
{
    const std::size_t first = nStart > 1 ? static_cast<std::size_t>(nStart - 1) : 0;
    const std::size_t last = nEnd > 0 ? static_cast<std::size_t>(nEnd) : 0;

    std::vector<float> xNorm(x.size()), yNorm(y.size());
    for (std::size_t k = 0; k < x.size(); ++k) xNorm[k] = squaredNorm(x[k], first, last);
    for (std::size_t i = 0; i < y.size(); ++i) yNorm[i] = squaredNorm(y[i], first, last);

    Matrix sim(y.size(), std::vector<float>(x.size(), 0.0f));
    for (std::size_t i = 0; i < y.size(); ++i) {
        for (std::size_t k = 0; k < x.size(); ++k) {
            const float a = xNorm[k];
            const float b = yNorm[i];
            // The dot product is only needed when neither norm is zero.
            const bool empty = std::fabs(a) < FloatTolerance || std::fabs(b) < FloatTolerance;
            const double d = empty ? 0.0 : dotProduct(x[k], y[i], first, last);
            sim[i][k] = simValue(a, b, d, method);
        }
    }
    return sim;
}

Matrix SimMatrixOfSequences(const UISeq& x, const UISeq& y, int nStart, int nEnd, SimMethod method)
{
    const std::size_t first = nStart > 1 ? static_cast<std::size_t>(nStart - 1) : 0;
    const std::size_t last = nEnd > 0 ? static_cast<std::size_t>(nEnd) : 0;

    // For rows of 0 and 1 every square and every product is 0 or 1 and every
    // double sum a whole number: a squared norm is the count of active
    // neurons in the range, a dot product the count of the neurons the two
    // patterns share there. The counts are exact, and so are the values.
    //
    // The x patterns are indexed by neuron: for each neuron of the range, the
    // x steps in which it is active, ascending. Each y pattern then adds one
    // to the count of every x step that shares one of its neurons, which
    // costs as many steps as there are shared active neurons rather than one
    // step per neuron of the range.
    std::size_t top = first;  // one past the highest active x neuron in the range
    std::vector<std::pair<const unsigned*, const unsigned*>> xActive(x.size());
    std::vector<float> xNorm(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const auto [from, to] = xActive[k] = activeIn(x[k], first, last);
        xNorm[k] = static_cast<float>(static_cast<double>(to - from));
        if (from != to) top = std::max(top, static_cast<std::size_t>(to[-1]) + 1);
    }
    std::vector<std::size_t> start(top - first + 1, 0);  // neuron n's x steps: start[n - first]..
    for (const auto& [from, to] : xActive)
        for (const unsigned* n = from; n != to; ++n) ++start[*n - first + 1];
    for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
    std::vector<std::size_t> steps(start.back());
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t k = 0; k < x.size(); ++k)
            for (const unsigned* n = xActive[k].first; n != xActive[k].second; ++n) steps[next[*n - first]++] = k;
    }

    Matrix sim(y.size(), std::vector<float>(x.size(), 0.0f));
    std::vector<std::size_t> shared(x.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        const auto [from, to] = activeIn(y[i], first, last);
        const float b = static_cast<float>(static_cast<double>(to - from));
        std::fill(shared.begin(), shared.end(), 0);
        for (const unsigned* n = from; n != to && *n < top; ++n) {
            const std::size_t* s = steps.data() + start[*n - first];
            const std::size_t* e = steps.data() + start[*n - first + 1];
            for (; s != e; ++s) ++shared[*s];
        }
        switch (method) {
        case SimMethod::Cos: fillRow<SimMethod::Cos>(sim[i], xNorm, b, shared); break;
        case SimMethod::Ham: fillRow<SimMethod::Ham>(sim[i], xNorm, b, shared); break;
        case SimMethod::NHam: fillRow<SimMethod::NHam>(sim[i], xNorm, b, shared); break;
        }
    }
    return sim;
}

std::vector<std::pair<std::size_t, float>> SimWinners(const Matrix& sim, std::size_t k, std::size_t n,
                                                      bool highest)
{
    std::vector<float> column(sim.size());
    for (std::size_t j = 0; j < sim.size(); ++j) column[j] = sim[j][k];
    std::vector<char> chosen(sim.size(), 0);
    std::vector<std::pair<std::size_t, float>> winners;
    columnWinners(column.data(), column.size(), n, highest, chosen, winners);
    return winners;
}

std::vector<std::string> SimGraph(const Matrix& sim, int columns, int lines, bool nham)
{
    const std::size_t ny = sim.size();
    const std::size_t nx = ny ? sim[0].size() : 0;
    std::vector<std::string> graph;
    if (ny == 0 || nx == 0 || columns < 1 || lines < 1) return graph;

    const double dnx = static_cast<double>(nx);
    const double dny = static_cast<double>(ny);
    const double boxWidth = dnx / columns;
    const double boxHeight = dny / lines;
    const double scale =
        static_cast<double>(static_cast<long double>(4.999999) /
                            (static_cast<long double>(boxWidth) * static_cast<long double>(boxHeight)));

    for (int r = 0; r < lines; ++r) {
        // Edges as (r * ny) / L: the product is exact, so the last edge is ny
        // itself and never a hair above it.
        const double y0 = static_cast<double>(r) * dny / lines;
        const double y1 = static_cast<double>(r + 1) * dny / lines;
        std::string line;
        line.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const double x0 = static_cast<double>(c) * dnx / columns;
            const double x1 = static_cast<double>(c + 1) * dnx / columns;
            double sum = 0.0;
            for (double y = y0; y < y1;) {
                const double yFloor = std::floor(y);
                const double yNext = std::min(yFloor + 1.0, y1);
                const std::size_t row = ny - 1 - clampIndex(yFloor, ny);
                for (double x = x0; x < x1;) {
                    const double xFloor = std::floor(x);
                    const double xNext = std::min(xFloor + 1.0, x1);
                    sum += (yNext - y) * (xNext - x) * sim[row][clampIndex(xFloor, nx)];
                    x = xNext;
                }
                y = yNext;
            }
            double level = std::trunc(sum * scale);
            if (nham) level = 4.0 - level;
            // Negative cosines (and rounding) can leave the five levels.
            if (!(level >= 0.0)) level = 0.0;
            if (level > 4.0) level = 4.0;
            line += GraphChars[static_cast<int>(level)];
        }
        graph.push_back(line);
    }
    return graph;
}

namespace {

const std::string FunctionName = "Sim";
// The value of -file that writes no file.
const std::string NoFile = "{no file}";
// Above this many steps on either side no winners are searched for.
constexpr std::size_t MaxWinnerSteps = 1000000;

constexpr char SimHelp[] =
    "@Sim( ... ) computes the similarity matrix for two sequences.\n"
    "SimBuffer is the similarity matrix. WinBuffer is the winners matrix.\n"
    "WinBuffer has a vector for each time step in the x data. Each\n"
    "of these vectors then has elements of the form:\n"
    "winner1 sim1 winner2 sim2 ... winnerN simN, where N is the number\n"
    "of winners from the command line.\n";

// One call's flags, as given.
struct SimFlags {
    std::string fileName;
    std::string xName;
    std::string yName;
    std::string method;
    int nStart;
    int nEnd;
    int win;
    int xGraph;
    int yGraph;
    bool summary;
    bool dov;
    bool graph;
    const CommandLine& comL;
};

SimFlags parseFlags(ArgTokenList& args)
{
    static TArg<std::string> File("-file", "output file name", NoFile);
    static TArg<std::string> XName("-x", "x data name", "TestingBuffer");
    static TArg<std::string> YName("-y", "y data name", "TrainingBuffer");
    static TArg<std::string> Method("-method", "type of similarity {cos,ham,nham}", "cos");
    static TArg<int> Nstart("-Nstart", "start neuron", 1);
    static TArg<int> Nend("-Nend", "end neuron {-1 defaults to seq size}", -1);
    static TArg<int> Win("-win", "number of winners to show in summary", 3);
    static TArg<int> XGraph("-xgraph", "max length of x-axis in graph {-1 is seq len}", -1);
    static TArg<int> YGraph("-ygraph", "max length of y-axis in graph {-1 is seq len}", -1);
    static FlagArg Summary("-sum", "-nosum", "print a summary", true);
    static FlagArg Dov("-dov", "-nodov", "show degree of victory info in summary", false);
    static FlagArg Graph("-graph", "-nograph", "print an ascii graph", false);
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = SimHelp;
        c.StrSet(4, &File, &XName, &YName, &Method);
        c.IntSet(5, &Nstart, &Nend, &Win, &XGraph, &YGraph);
        c.FlagSet(3, &Summary, &Dov, &Graph);
        return c;
    }();
    ComL.Process(args);
    return {
        .fileName = File.value,
        .xName = XName.value,
        .yName = YName.value,
        .method = Method.value,
        .nStart = Nstart.value,
        .nEnd = Nend.value,
        .win = Win.value,
        .xGraph = XGraph.value,
        .yGraph = YGraph.value,
        .summary = Summary.value,
        .dov = Dov.value,
        .graph = Graph.value,
        .comL = ComL,
    };
}

// The method the flags name; the Hamming methods take sequences only.
SimMethod checkedMethod(const SimFlags& flags)
{
    SimMethod how = SimMethod::Cos;
    if (flags.method == "cos")
        how = SimMethod::Cos;
    else if (flags.method == "ham")
        how = SimMethod::Ham;
    else if (flags.method == "nham")
        how = SimMethod::NHam;
    else
        ErrorExit("Error in " + FunctionName + " : Method " + flags.method + " unknown.", flags.comL);
    if (how != SimMethod::Cos &&
        (SystemVar::GetVarType(flags.xName) != 'S' || SystemVar::GetVarType(flags.yName) != 'S'))
        ErrorExit("Error in " + FunctionName + " : Method " + flags.method + " can only be used with Sequences.",
                  flags.comL);
    return how;
}

// The two structures compared. Two sequences are compared from their active
// neurons; any other data as rows of floats.
struct SimInputs {
    bool sequences = false;
    UISeq xSeq, ySeq;
    Matrix x, y;
    std::size_t longest = 0;  // the longest row of both, S
    int nStart = 0;
    int nEnd = 0;  // -Nend with -1 resolved to S

    std::size_t xSteps() const { return sequences ? xSeq.size() : x.size(); }
    std::size_t ySteps() const { return sequences ? ySeq.size() : y.size(); }
};

// Fetches the x data, then the y data, and checks the neuron range against
// their longest row.
SimInputs checkedInputs(const SimFlags& flags)
{
    SimInputs in;
    in.sequences = SystemVar::GetVarType(flags.xName) == 'S' && SystemVar::GetVarType(flags.yName) == 'S';
    if (in.sequences) {
        in.xSeq = SystemVar::getSequence(flags.xName, FunctionName, flags.comL);
        in.ySeq = SystemVar::getSequence(flags.yName, FunctionName, flags.comL);
        for (const UISeq* seq : {&in.xSeq, &in.ySeq})
            for (const auto& pattern : *seq)
                if (!pattern.empty()) in.longest = std::max(in.longest, static_cast<std::size_t>(pattern.back()) + 1);
    } else {
        in.x = SystemVar::getData(flags.xName, FunctionName, flags.comL);
        in.y = SystemVar::getData(flags.yName, FunctionName, flags.comL);
        for (const auto& row : in.x) in.longest = std::max(in.longest, row.size());
        for (const auto& row : in.y) in.longest = std::max(in.longest, row.size());
    }
    const long long S = static_cast<long long>(in.longest);
    in.nStart = flags.nStart;
    in.nEnd = flags.nEnd == -1 ? static_cast<int>(in.longest) : flags.nEnd;
    if (in.nStart < 1 || in.nEnd < in.nStart || in.nEnd > S)
        ErrorExit("Error in " + FunctionName + " : Invalid neuron range : " + std::to_string(in.nStart) + "..." +
                      std::to_string(in.nEnd) + " with maximum pattern size of " + std::to_string(S),
                  flags.comL);
    return in;
}

// Winners are searched for only over more than one y step and at least one
// x step, neither side beyond MaxWinnerSteps.
bool winnersSearched(std::size_t nx, std::size_t ny)
{
    return ny > 1 && nx > 0 && ny <= MaxWinnerSteps && nx <= MaxWinnerSteps;
}

// WinBuffer: for the r-th best y step of x step k, row 2r its 1-based step
// and row 2r + 1 its value; zeros where no winners are searched for.
Matrix winnersMatrix(const Matrix& sim, std::size_t nx, std::size_t nWin, bool highest)
{
    const std::size_t ny = sim.size();
    Matrix winners(2 * nWin, std::vector<float>(nx, 0.0f));
    if (!winnersSearched(nx, ny)) return winners;
    ColumnBlocks columns(sim);
    std::vector<char> chosen(ny, 0);
    std::vector<std::pair<std::size_t, float>> best;
    for (std::size_t k = 0; k < nx; ++k) {
        columnWinners(columns.column(k), ny, nWin, highest, chosen, best);
        for (std::size_t r = 0; r < best.size(); ++r) {
            winners[2 * r][k] = static_cast<float>(best[r].first + 1);
            winners[2 * r + 1][k] = best[r].second;
        }
    }
    return winners;
}

// The summary of the winners, or the note that the sizes are too large for
// a search. Step numbers are read back from WinBuffer, where they are exact:
// no step beyond MaxWinnerSteps is searched. The precision of 4 stays set on
// the stream.
void reportWinners(std::ostream& out, const Matrix& winners, std::size_t nx, std::size_t ny, std::size_t nWin,
                   const SimFlags& flags)
{
    if (!(ny > 1 && nx > 0)) {
        if (flags.summary) out << "Summary Statistics: N/A\n\n";
        return;
    }
    if (!winnersSearched(nx, ny)) {
        out << "Sequence sizes are unrealistic:" << std::endl
            << "\tySeqSize: " << ny << std::endl
            << "\txSeqSize: " << nx << std::endl;
        return;
    }
    if (!flags.summary) return;

    const std::ios::fmtflags adjust = out.flags() & std::ios::adjustfield;
    out << "Summary Statistics: \n X ";
    for (std::size_t r = 1; r <= nWin; ++r) {
        out << "win" << std::left << std::setw(3) << r << std::right << " sim. ";
        if (flags.dov && r < nWin) out << "dov. ";
    }
    out << "\n\n";
    out.precision(4);
    for (std::size_t k = 0; k < nx; ++k) {
        out << std::right << std::setw(3) << k + 1 << " " << std::flush;
        for (std::size_t r = 0; r < nWin; ++r) {
            const float value = winners[2 * r + 1][k];
            out << std::setw(3) << static_cast<std::size_t>(winners[2 * r][k]) << " ";
            out.setf(std::ios::fixed, std::ios::floatfield);
            out.setf(std::ios::showpoint);
            out << value << " ";
            if (flags.dov && r + 1 < nWin) {
                const float lead = value - winners[2 * r + 3][k];
                out << lead << " ";
            }
            out.unsetf(std::ios::fixed | std::ios::showpoint);
        }
        out << std::endl;
    }
    out.setf(adjust, std::ios::adjustfield);
}

// The graph's columns and lines: -1, or more than the steps, is every step;
// fewer than one is refused.
std::pair<int, int> checkedGraphSize(const SimFlags& flags, std::size_t nx, std::size_t ny)
{
    long long columns = flags.xGraph;
    long long lines = flags.yGraph;
    if (lines == -1 || lines > static_cast<long long>(ny)) lines = static_cast<long long>(ny);
    if (columns == -1 || columns > static_cast<long long>(nx)) columns = static_cast<long long>(nx);
    if (columns < 1 || lines < 1)
        ErrorExit("Error in " + FunctionName + " : Invalid ranges for screen graph sizes of x = " +
                      std::to_string(columns) + " and y = " + std::to_string(lines) + "\n\n",
                  flags.comL);
    return {static_cast<int>(columns), static_cast<int>(lines)};
}

void reportGraph(std::ostream& out, const Matrix& sim, std::pair<int, int> size, SimMethod how)
{
    out << "\n";
    for (const std::string& line : SimGraph(sim, size.first, size.second, how == SimMethod::NHam)) out << line << "\n";
    out << std::endl;
}

// The matrix, one y row per line, each value followed by a blank.
void writeFile(std::ostream& out, const std::string& fileName, const Matrix& sim, const CommandLine& comL)
{
    std::ofstream file(fileName, std::ios::out | std::ios::trunc);
    if (!file) ErrorExit("Error in " + FunctionName + " : Could not open file " + fileName + " for writing", comL);
    for (const auto& row : sim) {
        for (float value : row) file << value << " ";
        file << "\n";
    }
    // A matrix that did not reach the disk whole is not reported as written.
    CloseWrittenFile(file, "Error in " + FunctionName + " : Could not write file " + fileName);
    out << "Wrote Similarity Matrix to " << fileName << "\n";
}

}  // namespace

void Sim(ArgTokenList& args)
{
    const SimFlags flags = parseFlags(args);
    const SimMethod how = checkedMethod(flags);
    const SimInputs in = checkedInputs(flags);

    const std::size_t nx = in.xSteps();
    const std::size_t ny = in.ySteps();
    const Matrix sim = in.sequences ? SimMatrixOfSequences(in.xSeq, in.ySeq, in.nStart, in.nEnd, how)
                                    : SimMatrix(in.x, in.y, in.nStart, in.nEnd, how);
    SystemVar::insertData("SimBuffer", sim, MatData);

    std::ostream& out = *Output::StdOut;
    out << "Similarity between X = " << flags.xName << " and Y = " << flags.yName << " using neurons " << in.nStart
        << "..." << in.nEnd << " and method " << flags.method << "." << std::endl;

    const std::size_t nWin = std::min(ny, static_cast<std::size_t>(std::max(1, flags.win)));
    const Matrix winners = winnersMatrix(sim, nx, nWin, how == SimMethod::Cos);
    reportWinners(out, winners, nx, ny, nWin, flags);
    SystemVar::insertData("WinBuffer", winners, MatData);

    // The graph is checked only now, after the matrices are stored and the
    // summary printed; the Hamming distance has no graph.
    if (flags.graph && how != SimMethod::Ham) reportGraph(out, sim, checkedGraphSize(flags, nx, ny), how);

    if (flags.fileName != NoFile) writeFile(out, flags.fileName, sim, flags.comL);
}
