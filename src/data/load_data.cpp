// @LoadData: reads a data file line by line, one pattern or row per line that
// holds a value, and stores the result under the destination name.
#include "data/load_data.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/output.h"
#include "args/command_line.h"
#include "args/convert.h"
#include "data/data_kinds.h"
#include "core/error_report.h"
#include "store/system_var.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The line length at which the long-line warning starts: 2.5 per neuron of
// the network size at the first call, kept within the range of an int.
int defaultBufferSize()
{
    const double size = static_cast<double>(SystemVar::GetIntVar("ni")) * 2.5 + 0.5;
    if (size >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (size <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(size);
}

}  // namespace

void LoadData(ArgTokenList& args)
{
    static const std::string FunctionName = "LoadData";
    static TArg<std::string> DataName("-to", "destination data name");
    static TArg<std::string> DataType("-type", "destination data type {seq,mat,ana}", "seq");
    static TArg<std::string> FileName("-from", "file name");
    static TArg<int> BufSize("-buf", "maximum buffer size", defaultBufferSize());
    static const CommandLine ComL = [] {
        CommandLine c(FunctionName);
        c.description = "@LoadData( ... ) loads a file of numbers into memory.\n";
        c.StrSet(3, &DataName, &DataType, &FileName);
        c.IntSet(1, &BufSize);
        return c;
    }();
    ComL.Process(args);

    DataListType kind = NoData;
    std::string noun, unit;
    readDataType(DataType, kind, noun, unit, FunctionName, ComL);

    const int buf = BufSize.value;
    if (buf < 1) ErrorExit("Error in " + FunctionName + " : Invalid buffer size : " + std::to_string(buf), ComL);

    const std::string& file = FileName.value;
    // A directory opens on some systems but reads as nothing; refuse it like
    // any other file that cannot be read.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(file, ec)) in.open(file, std::ios::in | std::ios::binary);
    if (!in.is_open()) ErrorExit("Error in " + FunctionName + " : Cannot open " + file, ComL);

    const bool replaced = chkDataExists(DataName, kind, FunctionName, ComL);

    Matrix rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= static_cast<std::size_t>(buf) - 1)
            *Output::StdErr << ErrorText("Warning in " + FunctionName + " : maximum buffersize of " +
                                         std::to_string(buf) + " may be too small for file " + file);
        std::vector<float> row;
        if (kind == SeqData) {
            for (char c : line) {
                if (c == '\0') break;
                if (isBlank(c)) continue;
                if (c == '1')
                    row.push_back(1.0f);
                else if (c == '0')
                    row.push_back(0.0f);
                else
                    ErrorExit("Error in " + FunctionName + " : Unexpected character '" + std::string(1, c) +
                                  "' in file " + file,
                              ComL);
            }
        } else {
            // A NUL byte where a token would start ends the line; inside a
            // token it is one of the token's characters (the token's value
            // is that of its leading number).
            std::size_t i = 0;
            while (true) {
                while (i < line.size() && isBlank(line[i])) ++i;
                if (i == line.size() || line[i] == '\0') break;
                const std::size_t start = i;
                while (i < line.size() && !isBlank(line[i])) ++i;
                row.push_back(from_string<float>(line.substr(start, i - start)));
            }
        }
        if (!row.empty()) rows.push_back(std::move(row));
    }

    *Output::StdOut << (replaced ? "Replaced " : "Created ") << noun << " " << DataName.value << " with "
                    << rows.size() << " " << unit << " from file " << file << std::endl;
    SystemVar::insertData(DataName.value, rows, kind);
    in.close();
}
