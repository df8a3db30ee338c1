// The weights file: @SaveWeights, the MATLAB loader and the reader.
#include "network/weights_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <vector>

#include "args/command_line.h"
#include "core/error_report.h"
#include "core/output.h"
#include "network/create_network.h"
#include "network/network_state.h"
#include "store/program_state.h"
#include "store/system_var.h"

namespace {

// Takes an int so that the end-of-file value can be passed in as well; it matches none of the six
// characters and counts as no white space. The fixed list keeps the result independent of the
// locale.
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next token of the stream, skipping white space and, where a token is
// due, every line that starts with "#". False at the end of the stream.
bool nextToken(std::streambuf& in, std::string& token)
{
    // The characters stay ints until they are stored, so a byte of value 255 in the file is not
    // mistaken for the end of the stream.
    constexpr int Eof = std::char_traits<char>::eof();
    for (;;) {
        // sgetc looks at the current character without consuming it, and snextc steps on and looks
        // at the next one. The character that ends a token therefore stays in the buffer for the
        // next call.
        int c = in.sgetc();
        while (c != Eof && isSpace(c)) c = in.snextc();
        if (c == Eof) return false;
        // A "#" counts only here, where a token would begin. "12 # x" followed by a line "7" gives
        // 12 and then 7, while "12#x" is one token, which both parse functions refuse. After a
        // comment the loop starts again, since blank lines or further comments may follow.
        if (c != '#') break;
        while (c != Eof && c != '\n') c = in.snextc();
    }
    // The token is cleared only once a new one is certain, so at the end of the stream the
    // caller's string keeps its former text.
    token.clear();
    for (int c = in.sgetc(); c != Eof && !isSpace(c); c = in.snextc()) token.push_back(static_cast<char>(c));
    return true;
}

// An unsigned value as stream input reads one: decimal digits within 32 bits,
// after at most one "+".
bool parse(const std::string& token, unsigned int& value)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    // from_chars accepts no "+" itself, so one is stepped over here. "+5" gives 5, whereas "++5"
    // and "-5" fail because the remaining text does not start with a digit.
    if (begin != end && *begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    // Both tests are needed: "4294967296" sets an out-of-range error, and "12ab" converts 12
    // without error but stops before the end of the token.
    return result.ec == std::errc() && result.ptr == end;
}

// A float as stream input reads one: a signed decimal number with an optional
// exponent. "nan", "inf" and hexadecimal forms are not numbers to stream
// input and are refused.
bool parse(const std::string& token, float& value)
{
    // This filter comes first because strtof would itself accept "inf", "nan" and "0x1p3".
    // Misplaced characters from the permitted set, as in "1-2", pass here and are caught by the
    // end check below.
    if (token.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE must
    // be removed first.
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(token.c_str(), &end);
    // For an empty token the end pointer equals the expected end although nothing was converted,
    // hence the separate test.
    if (end != token.c_str() + token.size() || token.empty()) return false;
    // Overflow is refused; an underflow to a subnormal number or 0 is kept.
    if (errno == ERANGE && std::isinf(v)) return false;
    value = v;
    return true;
}

// Reads the sections of one weights file, reporting every fault with the file's name.
class SectionReader {
public:
    // Keeps references to both arguments, so the stream and the file name must outlive the reader.
    SectionReader(std::istream& in, const std::string& file) : in_(in), file_(file) {}

    // Reads one value; false at the end of the file. A bad token ends the run.
    template <class T>
    bool read(T& value, const char* section)
    {
        // token_ receives the text of the token even when it is refused, which lets the message
        // below quote it.
        const ReadStatus status = read_without_comments(in_, value, token_);
        if (status == ReadStatus::Bad)
            ErrorExit("Bad value '" + token_ + "' in " + file_ + " during a search for " + section + ".");
        // Past the check above only Value and End remain, so false means that the file ended
        // before a further value.
        return status == ReadStatus::Value;
    }
    // Reads one value that must be there.
    template <class T>
    void require(T& value, const char* section)
    {
        // For values that an earlier part of the file has promised: here the end of the file is an
        // error, whereas read leaves that decision to its caller.
        if (!read(value, section))
            ErrorExit("Unexpected EOF while reading " + file_ + " during a search for " + section + ".");
    }

private:
    std::istream& in_;
    const std::string& file_;
    std::string token_;
};

// These names complete the "during a search for" part of the reader's messages and tell the user
// which section was being read.
const char* const ConnectionNumbers = "connection numbers";
const char* const PreNeurons = "pre-synaptic neurons";
const char* const PreWeights = "pre-synaptic weights";
const char* const AxonalDelays = "axonal delays";

}  // namespace

// Reads one token and converts it with the parse overload for T. The caller's value changes only
// when Value is returned; on Bad, token holds the refused text.
template <class T>
ReadStatus read_without_comments(std::istream& in, T& value, std::string& token)
{
    // The tokens are taken straight from the stream buffer, which does not touch the stream's
    // state flags. The end of the file must therefore be recorded on the stream by hand.
    if (!nextToken(*in.rdbuf(), token)) {
        in.setstate(std::ios::eofbit);
        return ReadStatus::End;
    }
    // The result goes through a local because from_chars and the checks after it can fail once
    // digits have been read.
    T v{};
    if (!parse(token, v)) return ReadStatus::Bad;
    value = v;
    return ReadStatus::Value;
}

// The template body lives in this source file, so other source files can link only against the
// instantiations named here. A further type needs its own parse overload and a line here.
template ReadStatus read_without_comments<unsigned int>(std::istream&, unsigned int&, std::string&);
template ReadStatus read_without_comments<float>(std::istream&, float&, std::string&);

// Loads a network's wiring, weights and optional delays in two phases. The scan reads the sections
// in the order in which SaveWeights writes them: neuron count, fan-ins, presynaptic neurons,
// weights, delays. The build then fills the synapse rows and the outgoing index from the scanned
// vectors. ni must already be set, since it is compared with the file and fixes the row count.
void GetConnectivity(const std::string& file)
{
    NumNetworkCon = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) ErrorExit("Could not open file " + file + " for reading.");
    in.seekg(0, std::ios::end);
    // tellg returns -1 on failure, which becomes a size of 0. The size serves only to limit the
    // reservations below.
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(0, std::ios::beg);
    SectionReader reader(in, file);
    std::ostream& out = *Output::StdOut;

    unsigned int n = 0;
    // The result is not tested: in an empty file n stays 0, and the comparison with ni then
    // reports the mismatch unless ni is 0 too.
    reader.read(n, "the number of neurons");
    if (n != ni) ErrorExit("Number of neurons in " + file + " does not agree with number given in script file!");

    // The scan: every section is read and checked before the state is filled.
    out << "Reading in number of connections" << std::endl;
    std::uint64_t total = 0;
    std::uint32_t maxFanIn = 0;
    for (std::uint32_t j = 0; j < ni; ++j) {
        unsigned int count = 0;
        reader.require(count, ConnectionNumbers);
        // Stored during the scan already, because the loops over the presynaptic neurons take
        // their row lengths from FanInCon.
        FanInCon[j] = count;
        // The sum is formed in 64 bits, as 32 bits could wrap: 65536 neurons with 65536 inputs
        // each make 4294967296, one more than the check below admits.
        total += count;
        maxFanIn = std::max(maxFanIn, count);
    }
    if (total > 0xFFFFFFFFull)
        ErrorExit("The fan-ins in " + file + " add up to " + std::to_string(total) +
                  " synapses; at most 4294967295 are possible");

    // Each value takes at least two bytes of the file, so a file that claims
    // more synapses than it holds ends at its end, not in an allocation.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(total, fileSize / 2 + 1));

    out << "Scanning pre-synaptic neurons" << std::endl;
    std::vector<std::uint32_t> pres;
    // A 20-byte file that claims four billion synapses reserves room for 11 values only; the scan
    // then ends with the error for an unexpected end of file.
    pres.reserve(room);
    for (std::uint32_t j = 0; j < ni; ++j) {
        for (std::uint32_t k = 0; k < FanInCon[j]; ++k) {
            unsigned int pre = 0;
            reader.require(pre, PreNeurons);
            // The build uses pre as a row index into the fan-out counts, so it must be below ni
            // before anything is built.
            if (pre >= ni)
                ErrorExit("Pre-synaptic neuron " + std::to_string(pre) + " of neuron " + std::to_string(j + 1) +
                          " in " + file + " is outside the network of " + std::to_string(ni) + " neurons");
            pres.push_back(pre);
        }
    }

    out << "Scanning pre-synaptic neurons" << std::endl;
    std::vector<float> weights;
    weights.reserve(room);
    for (std::uint64_t s = 0; s < total; ++s) {
        float w = 0.0f;
        reader.require(w, PreWeights);
        weights.push_back(w);
    }

    std::vector<std::uint32_t> delays;
    unsigned int first = 0;
    // The first delay is read with read rather than require: the end of the file at this point
    // means that there is no delay section. Once one delay is found, the other total - 1 values
    // must follow.
    const bool hasDelays = reader.read(first, AxonalDelays);
    if (hasDelays) {
        out << "Scanning pre-synaptic axonal delays" << std::endl;
        delays.reserve(room);
        delays.push_back(first);
        for (std::uint64_t s = 1; s < total; ++s) {
            unsigned int d = 0;
            reader.require(d, AxonalDelays);
            delays.push_back(d);
        }
        // The range has at least one element, the first delay pushed above, so both iterators may
        // be dereferenced.
        const auto [lo, hi] = std::minmax_element(delays.begin(), delays.end());
        // Called before maxAxonalDelay is set, as that value sizes the fan-out table of ni x
        // maxAxonalDelay counts allocated below.
        CheckDelayTable(*hi, "in " + file);
        minAxonalDelay = *lo;
        maxAxonalDelay = *hi;
    }
    in.close();

    // The build.
    FanOutCon.slots = maxAxonalDelay;
    // One count per presynaptic neuron and delay slot, all starting from 0. The cast makes the
    // product a size_t one instead of a 32-bit one.
    FanOutCon.counts.assign(static_cast<std::size_t>(ni) * maxAxonalDelay, 0);
    out << "Reading in connections" << std::endl;
    MakeSynapseRows(file);
    // s numbers the synapses through all rows in file order. With fan-ins of 2 and 3, neuron 0
    // owns synapses 0 and 1 and neuron 1 owns 2 to 4; pres, weights and delays share this
    // numbering.
    std::uint32_t s = 0;
    for (std::uint32_t j = 0; j < ni; ++j) {
        for (std::uint32_t k = 0; k < FanInCon[j]; ++k, ++s) {
            const std::uint32_t pre = pres[s];
            SetWiringPre(s, pre);
            if (hasDelays) {
                // Must precede the count below, where a delay of 0 would wrap around in the
                // unsigned subtraction. A delay of 1 belongs to slot 0, a delay of 3 to slot 2.
                if (delays[s] == 0)
                    ErrorExit("Axonal delay from neuron " + std::to_string(j + 1) + " to neuron " +
                              std::to_string(pre) + " cannot be less than 1 time-step (in " + file + ")");
                ++FanOutCon(pre, delays[s] - 1);
            } else {
                // Without delays in the file QuotaSlot chooses the slot, for which the scan kept
                // the largest fan-in.
                ++FanOutCon(pre, QuotaSlot(pre, maxFanIn));
            }
        }
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do; the matrices
    // are still to be built.
    std::vector<std::uint32_t>().swap(pres);

    const float cut = SystemVar::GetFloatVar("ZeroCutOff");
    out << "Reading in weights" << std::endl;
    std::uint32_t zeros = 0;
    float sumBelow = 0.0f, sumAbove = 0.0f;
    for (std::uint32_t t = 0; t < NumNetworkCon; ++t) {
        const float w = weights[t];
        // The weight is stored as read, even below the cutoff; the cutoff only sorts it into the
        // sums. With a cutoff of 0.01 the weights 0, 0.2 and 0.4 give zeros = 1 and sumAbove =
        // 0.6.
        inMatrix.records[t].weight = w;
        if (w < cut) {
            ++zeros;
            sumBelow += w;
        } else {
            sumAbove += w;
        }
    }
    std::vector<float>().swap(weights);

    out << "Setting up matrices" << std::endl;
    FillFanOutMatrices();
    if (hasDelays) out << "Reading axonal delays" << std::endl;

    out << "Connecting synapses..." << std::endl;
    // delays is empty when the file has no delay section.
    WireDefaultSynapses(delays);

    out << "Calculating averages" << std::endl;
    SystemVar::SetFloatVar("AveWij", sumAbove / static_cast<float>(NumNetworkCon - zeros));
    SystemVar::SetFloatVar("AveWij0", (sumAbove + sumBelow) / static_cast<float>(NumNetworkCon));
    SystemVar::SetFloatVar("FracZeroWij", static_cast<float>(zeros) / static_cast<float>(NumNetworkCon));
}

// Writes the sections in the order in which GetConnectivity reads them, one line per neuron in the
// per-neuron sections, and on request the MATLAB loader beside them.
void SaveWeights(ArgTokenList& args)
{
    static const std::string FunctionName = "SaveWeights";
    static TArg<std::string> FileName("-to", "file name", "wij.dat");
    static FlagArg MakeMatlab("-MFiles", "-noMFiles",
                              "make the mfile to\n\t\t\t load in weights and connections to Matlab\n\t\t\t only "
                              "called once per script",
                              false);
    static FlagArg AddComments("-Comments", "-noComments", "add comments to the weights file", false);
    // Static, so the loader is written at most once per process, however many calls ask for it.
    static bool MadeMatlab = false;
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@SaveWeights( ... ) saves the weights to file.\n";
        c.StrSet(1, &FileName);
        c.FlagSet(2, &MakeMatlab, &AddComments);
        return c;
    }();
    ComL.Process(args);

    // Stands before the file is opened, because opening truncates: a refused call leaves an
    // existing weights file as it was.
    if (!ProgramState::Current->isNetworkCreated || !inMatrix.exists())
        ErrorExit("Error in " + FunctionName + " : there is no network to save; @CreateNetwork must come first",
                  ComL);
    CheckNetworkSize(FunctionName);

    const std::string& name = FileName.value;
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file) ErrorExit("Error in " + FunctionName + " : Unable to open " + name + " for writing", ComL);
    std::ostream& out = *Output::StdOut;
    out << "Saving weights to file " << name << std::endl;

    const bool comments = AddComments.value;
    file << ni << "\n";
    // The comment lines start with "#", so nextToken skips them when the file is loaded again.
    if (comments) file << "# Fan-in synaptic count per neuron:\n";
    for (std::uint32_t j = 0; j < ni; ++j) file << FanInCon[j] << ' ';
    file << "\n";
    if (comments) file << "# Fan-in synapses (pre-synaptic neuron number)\n";
    for (std::uint32_t j = 0; j < ni; ++j) {
        const std::uint32_t first = inRowIndex(j);
        for (std::uint32_t k = 0; k < FanInCon[j]; ++k) file << SynapsePre(first + k) << ' ';
        file << "\n";
    }
    if (comments) file << "# Fan-in synaptic weights\n";
    // Nine significant digits are enough to restore a single-precision value exactly, so 15 lose
    // nothing of such a weight.
    file << std::setprecision(15);
    for (std::uint32_t j = 0; j < ni; ++j) {
        for (const DendriticSynapse& synapse : inRow(j)) file << synapse.weight << ' ';
        file << "\n";
    }
    // With a largest delay of 1 the section is left out; readwij then fills in ones.
    if (maxAxonalDelay > 1) {
        // A synapse's delay is the slot of its presynaptic neuron's outgoing
        // index that holds it.
        std::vector<std::uint32_t> delay(NumNetworkCon, 0);
        for (std::uint32_t pre = StartNeuron; pre <= EndNeuron && pre < ni; ++pre)
            for (std::uint32_t d = minAxonalDelay; d <= maxAxonalDelay; ++d)
                for (const OutEntry& e : outSlot(pre, d - 1)) delay[e.synapse] = d;
        if (comments) file << "# Fan-in axonal delays\n";
        for (std::uint32_t j = 0; j < ni; ++j) {
            const std::uint32_t first = inRowIndex(j);
            for (std::uint32_t k = 0; k < FanInCon[j]; ++k) file << delay[first + k] << ' ';
            file << "\n";
        }
    }
    CloseWrittenFile(file, FunctionName, name);

    if (MakeMatlab.value && !MadeMatlab) {
        MadeMatlab = true;
        out << "Creating readwij.m for loading weights and connections into Matlab." << std::endl;
        std::ofstream loader("readwij.m", std::ios::out | std::ios::trunc);
        if (!loader) ErrorExit("Error in " + FunctionName + " : Unable to open readwij.m");
        loader << ReadWijText;
        CloseWrittenFile(loader, FunctionName, "readwij.m");
    }
}

// Written with <<, not through a format function, so the percent signs reach the file unchanged.
// The script reads the sections one after the other with fscanf, which is why asking for a later
// matrix also reads those before it.
const char* const ReadWijText =
    "function [FanInCon, cInMatrix, wInMatrix, aInMatrix, numNeurons] = readwij(filename)\n"
    "% READWIJ reads a weights file written by @SaveWeights.\n"
    "%\n"
    "%   [FanInCon, cInMatrix, wInMatrix, aInMatrix, numNeurons] = readwij(filename)\n"
    "%\n"
    "%   FanInCon   the vector of fan-in counts: element j is the number of\n"
    "%              inputs of neuron j.\n"
    "%   cInMatrix  row j lists the input neurons of neuron j. The simulator\n"
    "%              numbers neurons from zero: add 1 to get MATLAB indices.\n"
    "%   wInMatrix  the weights of those inputs, in the same places.\n"
    "%   aInMatrix  the axonal delays of those inputs, in the same places.\n"
    "%   numNeurons the number of neurons.\n"
    "%\n"
    "%   The file name defaults to 'wij.dat'. Rows shorter than the longest\n"
    "%   fan-in are padded with zeros. Comment lines are not understood.\n"
    "\n"
    "tic;\n"
    "if nargin < 1\n"
    "  filename = 'wij.dat';\n"
    "end\n"
    "if nargin > 1\n"
    "  disp('readwij only take one parameter');\n"
    "  return;\n"
    "end\n"
    "if nargout < 1 || nargout > 5\n"
    "  disp('readwij only outputs 1, 2, or 3 matrices');\n"
    "  return;\n"
    "end\n"
    "\n"
    "fid = fopen(filename, 'r');\n"
    "numNeurons = fscanf(fid, '%d', 1);\n"
    "disp('reading in total connections...');\n"
    "FanInCon = fscanf(fid, '%d', numNeurons);\n"
    "width = max([FanInCon; 0]);\n"
    "\n"
    "if nargout >= 2\n"
    "  disp('reading in connections...');\n"
    "  cInMatrix = zeros(numNeurons, width);\n"
    "  for j = 1:numNeurons\n"
    "    if FanInCon(j) > 0\n"
    "      cInMatrix(j, 1:FanInCon(j)) = fscanf(fid, '%d', FanInCon(j))';\n"
    "    end\n"
    "  end\n"
    "end\n"
    "if nargout >= 3\n"
    "  disp('reading in weights...');\n"
    "  wInMatrix = zeros(numNeurons, width);\n"
    "  for j = 1:numNeurons\n"
    "    if FanInCon(j) > 0\n"
    "      wInMatrix(j, 1:FanInCon(j)) = fscanf(fid, '%f', FanInCon(j))';\n"
    "    end\n"
    "  end\n"
    "end\n"
    "if nargout >= 4\n"
    "  disp('reading in axonal delays...');\n"
    "  aInMatrix = zeros(numNeurons, width);\n"
    "  for j = 1:numNeurons\n"
    "    if FanInCon(j) > 0\n"
    "      delays = fscanf(fid, '%d', FanInCon(j))';\n"
    "      % A file without a delay section holds delays of one step.\n"
    "      if isempty(delays)\n"
    "        delays = ones(1, FanInCon(j));\n"
    "      end\n"
    "      aInMatrix(j, 1:FanInCon(j)) = delays;\n"
    "    end\n"
    "  end\n"
    "end\n"
    "if nargout == 5\n"
    "  numNeurons = numNeurons\n"
    "end\n"
    "\n"
    "fclose(fid);\n"
    "toc;\n";
