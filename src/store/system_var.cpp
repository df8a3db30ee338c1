// The name space: variables, command tables, iterators and named data.
#include "store/system_var.h"

#include <cmath>
#include <fstream>
#include <ostream>

#include "core/output.h"
#include "args/command_line.h"
#include "core/error_report.h"
#include "core/tolerance.h"

// Keeps a script's variables, commands, iterators and named data in static maps, one per kind,
// that the whole program shares. The kind of a name is not stored: GetVarType finds it by probing
// the maps in a fixed order, and getData, GetVarTypeName and deleteData build on its answer, so a
// name present in two maps counts as the first kind found. Variable reads try the live map and
// then the snapshot taken by RememberDefaults, which therefore has to run after registration and
// before a script changes or deletes variables. The typed getters end in ErrorExit when a look-up
// fails. The two functions at the end convert between sequences and matrices.
std::map<std::string, SystemData<int>> SystemVar::IntVar;
std::map<std::string, SystemData<float>> SystemVar::FloatVar;
std::map<std::string, SystemData<std::string>> SystemVar::StrVar;
std::map<std::string, SystemData<AtFunction>> SystemVar::AtFunList;
std::map<std::string, SystemData<CaretFunction>> SystemVar::CaretFunList;
std::map<std::string, SystemData<Iterator>> SystemVar::IteratorList;
std::map<std::string, SystemData<UISeq>> SystemVar::SequenceList;
BindList<Matrix> SystemVar::MatrixList;
BindList<Matrix> SystemVar::AnalysisList;
// Runs parallel to AnalysisList under the same keys; insertAnalysis and deleteData update both
// maps together.
std::map<std::string, SystemData<std::vector<std::string>>> SystemVar::AnalysisNames;
// Keyed by file path, with the name of the saved data as the value.
std::map<std::string, SystemData<std::string>> SystemVar::SavedFileList;

namespace {

// Registered defaults, kept so that a variable deleted by a script still reads.
std::map<std::string, int> defaultInts;
std::map<std::string, float> defaultFloats;
std::map<std::string, std::string> defaultStrs;

// Creates or overwrites the entry. The flag is stored but not consulted here, so a caller that has
// to respect it asks IsReadOnly first.
template <class T>
void addVar(std::map<std::string, SystemData<T>>& map, const std::string& name, const T& value,
            bool readOnly)
{
    SystemData<T>& entry = map[name];
    entry.readOnly = readOnly;
    entry.value = value;
}

// The result refers into one of the two maps and stays valid only until that entry is erased; the
// public getters return it by value, so their callers hold a copy.
template <class T>
const T& readVar(const std::map<std::string, SystemData<T>>& map,
                 const std::map<std::string, T>& defaults, const std::string& name,
                 const char* kind)
{
    auto it = map.find(name);
    if (it != map.end()) return it->second.value;
    auto d = defaults.find(name);
    if (d != defaults.end()) return d->second;
    // Nothing is returned after this call, so the function depends on ErrorExit not coming back.
    ErrorExit(std::string("Error: the ") + kind + " variable " + name + " does not exist.");
}

template <class M>
void listNames(const M& map)
{
    for (const auto& entry : map) *Output::StdErr << " " << entry.first << std::endl;
}

}  // namespace

void SystemVar::AddIntVar(const std::string& name, int value, const bool& readOnly)
{
    addVar(IntVar, name, value, readOnly);
}

void SystemVar::AddFloatVar(const std::string& name, float value, const bool& readOnly)
{
    addVar(FloatVar, name, value, readOnly);
}

void SystemVar::AddStrVar(const std::string& name, const std::string& value, const bool& readOnly)
{
    addVar(StrVar, name, value, readOnly);
}

// Indexing the map leaves the read-only flag of an existing entry as it was. The other maps are
// not checked: setting an int under the name of a float variable gives the name two entries, and
// GetVarType then reports 'i'.
void SystemVar::SetIntVar(const std::string& name, int value) { IntVar[name].value = value; }
void SystemVar::SetFloatVar(const std::string& name, float value) { FloatVar[name].value = value; }
void SystemVar::SetStrVar(const std::string& name, const std::string& value)
{
    StrVar[name].value = value;
}

int SystemVar::GetIntVar(const std::string& name) { return readVar(IntVar, defaultInts, name, "int"); }
float SystemVar::GetFloatVar(const std::string& name)
{
    return readVar(FloatVar, defaultFloats, name, "float");
}
std::string SystemVar::GetStrVar(const std::string& name)
{
    return readVar(StrVar, defaultStrs, name, "string");
}

// Copies values without their flags. A later call overwrites the defaults with whatever is current
// then. For example, if an int is 5 here, is set to 7 and then deleted, GetIntVar returns 5 again.
void SystemVar::RememberDefaults()
{
    for (const auto& [name, data] : IntVar) defaultInts[name] = data.value;
    for (const auto& [name, data] : FloatVar) defaultFloats[name] = data.value;
    for (const auto& [name, data] : StrVar) defaultStrs[name] = data.value;
}

// Registering a name a second time replaces the earlier function.
void SystemVar::AddAtFun(const std::string& name, AtFunction fn)
{
    AtFunList[name] = SystemData<AtFunction>{fn, false};
}

void SystemVar::AddCaretFun(const std::string& name, CaretFunction fn)
{
    CaretFunList[name] = SystemData<CaretFunction>{fn, false};
}

// Only the three variable maps are searched, so commands, iterators and named data give false, as
// does an unknown name.
bool SystemVar::IsReadOnly(const std::string& name)
{
    if (auto it = IntVar.find(name); it != IntVar.end()) return it->second.readOnly;
    if (auto it = FloatVar.find(name); it != FloatVar.end()) return it->second.readOnly;
    if (auto it = StrVar.find(name); it != StrVar.end()) return it->second.readOnly;
    return false;
}

// The order of the tests decides which kind wins for a name held in several maps. Registered
// defaults are not consulted: a deleted variable gives 'u' here although its getter still returns
// a value.
char SystemVar::GetVarType(const std::string& name)
{
    if (IntVar.count(name)) return 'i';
    if (FloatVar.count(name)) return 'f';
    if (StrVar.count(name)) return 's';
    if (AtFunList.count(name)) return '@';
    if (CaretFunList.count(name)) return '^';
    if (IteratorList.count(name)) return 'I';
    if (SequenceList.count(name)) return 'S';
    if (MatrixList.count(name)) return 'M';
    if (AnalysisList.count(name)) return 'A';
    return 'u';
}

// deleteData compares against these exact words, so changing one here without changing it there
// sends that kind to the error branch.
std::string SystemVar::GetVarTypeName(const std::string& name)
{
    switch (GetVarType(name)) {
    case 'i': return "integer";
    case 'f': return "float";
    case 's': return "string";
    case '@': return "@ function";
    case '^': return "^ function";
    case 'I': return "iterator";
    case 'S': return "sequence";
    case 'M': return "matrix";
    case 'A': return "analysis";
    default: return "unknown";
    }
}

void SystemVar::OutputIntVars() { listNames(IntVar); }
void SystemVar::OutputFloatVars() { listNames(FloatVar); }
void SystemVar::OutputStrVars() { listNames(StrVar); }
void SystemVar::OutputAtFuns() { listNames(AtFunList); }
void SystemVar::OutputCaretFuns() { listNames(CaretFunList); }

// Returns a full copy, so changes to the result do not reach the stored sequence.
UISeq SystemVar::getSequence(const std::string& name, const std::string& fn, const CommandLine& ComL)
{
    auto it = SequenceList.find(name);
    if (it == SequenceList.end()) ErrorExit("Error in " + fn + ": Could not find Sequence " + name, ComL);
    return it->second.value;
}

Matrix SystemVar::getMatrix(const std::string& name, const std::string& fn, const CommandLine& ComL)
{
    auto it = MatrixList.find(name);
    if (it == MatrixList.end()) ErrorExit("Error in " + fn + ": Could not find Matrix " + name, ComL);
    return it->second.value;
}

Matrix SystemVar::getAnalysis(const std::string& name, const std::string& fn, const CommandLine& ComL)
{
    auto it = AnalysisList.find(name);
    if (it == AnalysisList.end())
        ErrorExit("Error in " + fn + ": Could not find Analysis " + name, ComL);
    return it->second.value;
}

// Returns a pointer to the stored rows, so writing through it changes the analysis itself. A
// std::map does not move its entries, so the pointer survives other insertions but dangles once
// this name is deleted. The names are copied out only after both look-ups succeed.
Matrix* SystemVar::getAnalysis(const std::string& name, std::vector<std::string>& names,
                               const std::string& fn, const CommandLine& ComL)
{
    auto it = AnalysisList.find(name);
    if (it == AnalysisList.end())
        ErrorExit("Error in " + fn + ": " + name + " was not created with CreateAnalysis\n", ComL);
    auto n = AnalysisNames.find(name);
    if (n == AnalysisNames.end())
        ErrorExit("Error in " + fn + ": Could not find Analysis Description " + name, ComL);
    names = n->second.value;
    return &it->second.value;
}

// Same look-ups as the pointer overload, but the rows are copied, so the caller may change them
// freely.
void SystemVar::getAnalysis(const std::string& name, Matrix& rows, std::vector<std::string>& names,
                            const std::string& fn, const CommandLine& ComL)
{
    rows = *getAnalysis(name, names, fn, ComL);
}

// The find results are used unchecked because GetVarType has just seen the name in that map. A
// variable, command or iterator of the same name hides the data, since those maps are tested
// earlier, and the call ends in the error.
Matrix SystemVar::getData(const std::string& name, const std::string& fn, const CommandLine& ComL)
{
    switch (GetVarType(name)) {
    case 'S': return UISeqToMatrix(SequenceList.find(name)->second.value);
    case 'M': return MatrixList.find(name)->second.value;
    case 'A': return AnalysisList.find(name)->second.value;
    default: ErrorExit("Error in " + fn + ": Could not find data " + name, ComL);
    }
}

void SystemVar::insertSequence(const std::string& name, const UISeq& sequence)
{
    SequenceList[name] = SystemData<UISeq>{sequence, false};
}

// Any kind other than SeqData and MatData is stored as an analysis. Storing as a sequence keeps
// only which columns are on, so a 0.5 reads back as 1.0. The analysis branch leaves AnalysisNames
// untouched; use insertAnalysis when the variable names are needed.
void SystemVar::insertData(const std::string& name, const Matrix& rows, int kind)
{
    if (kind == SeqData)
        insertSequence(name, MatrixToUISeq(rows));
    else if (kind == MatData)
        MatrixList.insert(name, rows, false);
    else
        AnalysisList.insert(name, rows, false);
}

void SystemVar::insertAnalysis(const std::string& name, const Matrix& rows,
                               const std::vector<std::string>& names)
{
    AnalysisList.insert(name, rows, false);
    AnalysisNames[name] = SystemData<std::vector<std::string>>{names, false};
}

// Removes the name from one kind only, the first that GetVarType finds; an entry of another kind
// with the same name then becomes visible. Commands and iterators have no branch and end in the
// error. Registered defaults stay, so a deleted variable can still be read.
void SystemVar::deleteData(const std::string& name)
{
    const std::string type = GetVarTypeName(name);
    if (type == "sequence")
        SequenceList.erase(name);
    else if (type == "integer")
        IntVar.erase(name);
    else if (type == "float")
        FloatVar.erase(name);
    else if (type == "string")
        StrVar.erase(name);
    else if (type == "matrix")
        MatrixList.erase(name);
    else if (type == "analysis") {
        AnalysisList.erase(name);
        // Erasing an absent key does nothing, so an analysis stored without names is deleted just
        // as well.
        AnalysisNames.erase(name);
    } else
        ErrorExit("Warning: Unable to find " + name + " for deletion.");
}

// Replaces the file's previous content. Lines are grouped as floats, ints, strings and saved
// files, sorted by name within each group. Floats use the stream's default six significant digits,
// so 0.12345678 is written as 0.123457.
void SystemVar::exportVars(const std::string& path)
{
    std::ofstream out(path.c_str(), std::ios::out | std::ios::trunc);
    if (!out) ErrorExit("Error in SystemVar::exportVars(...) : Unable to open " + path + " for writing");
    for (const auto& [name, data] : FloatVar) out << name << "\t" << data.value << "\n";
    for (const auto& [name, data] : IntVar) out << name << "\t" << data.value << "\n";
    for (const auto& [name, data] : StrVar) out << name << "\t" << data.value << "\n";
    // The key is called path2 because path is still needed for the closing call below.
    for (const auto& [path2, data] : SavedFileList)
        out << "*file\t" << path2 << "\t" << data.value << "\n";
    CloseWrittenFile(out, "SystemVar::exportVars(...)", path);
}

// Saving to the same path again keeps only the latest data name.
void SystemVar::AddSavedFile(const std::string& path, const std::string& dataName)
{
    SavedFileList[path] = SystemData<std::string>{dataName, true};
}

// Rows are ragged: {1, 3} becomes {0, 1, 0, 1}, and an empty pattern becomes an empty row so that
// the time steps still line up.
Matrix UISeqToMatrix(const UISeq& sequence)
{
    Matrix rows;
    rows.reserve(sequence.size());
    for (const auto& pattern : sequence) {
        std::vector<float> row;
        if (!pattern.empty()) {
            // The last index is taken as the largest, which sets the row length; a pattern that is
            // not ascending could make the loop below write past the end. Widening before adding 1
            // keeps the largest unsigned index from wrapping to 0 where size_t is wider.
            row.assign(static_cast<std::size_t>(pattern.back()) + 1, 0.0f);
            for (unsigned index : pattern) row[index] = 1.0f;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Columns are scanned upwards, which gives the ascending patterns that UISeqToMatrix needs. {0,
// 0.5, -2, 0} becomes {1, 2}; converting back gives {0, 1, 1}, without the magnitudes, the sign
// and the trailing zero. A row with nothing on still adds an empty pattern.
UISeq MatrixToUISeq(const Matrix& rows)
{
    UISeq sequence;
    sequence.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<unsigned> pattern;
        for (std::size_t j = 0; j < row.size(); ++j)
            if (std::fabs(row[j]) > FloatTolerance) pattern.push_back(static_cast<unsigned>(j));
        sequence.push_back(std::move(pattern));
    }
    return sequence;
}
