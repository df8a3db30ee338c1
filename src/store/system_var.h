// The single name space of a script: typed script variables, the @ and ^
// command tables, loop iterators, and the named data structures (sequences,
// matrices, analyses with their variable names) with the saved-file list.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/arg_token.h"

class CommandLine;

// A stored entry: its value and whether only the system may set it.
template <class T>
struct SystemData {
    T value{};
    bool readOnly = false;
};

// A loop iterator, written by every pass of a %( ) loop.
struct Iterator {
    int current = 0;
    int start = 0;
    int stop = 0;
    int step = 0;
};

// A sequence: one pattern per time step, each the ascending list of the
// 0-based indices of the neurons that are on.
using UISeq = std::vector<std::vector<unsigned>>;
// Ragged rows of floats: the form of matrices and analyses.
using Matrix = std::vector<std::vector<float>>;

// Kinds of named data structure; 4 only names a text file as a destination.
enum DataListType { NoData = 0, SeqData = 1, MatData = 2, AnaData = 3, FileData = 4 };

// An ordered map of named entries with a create-or-replace insert.
template <class T>
class BindList : public std::map<std::string, SystemData<T>> {
public:
    void insert(const std::string& name, const T& value, bool readOnly)
    {
        SystemData<T>& entry = (*this)[name];
        entry.value = value;
        entry.readOnly = readOnly;
    }
};

class SystemVar {
public:
    static std::map<std::string, SystemData<int>> IntVar;
    static std::map<std::string, SystemData<float>> FloatVar;
    static std::map<std::string, SystemData<std::string>> StrVar;
    static std::map<std::string, SystemData<AtFunction>> AtFunList;
    static std::map<std::string, SystemData<CaretFunction>> CaretFunList;
    static std::map<std::string, SystemData<Iterator>> IteratorList;

    static std::map<std::string, SystemData<UISeq>> SequenceList;
    static BindList<Matrix> MatrixList;
    static BindList<Matrix> AnalysisList;
    static std::map<std::string, SystemData<std::vector<std::string>>> AnalysisNames;
    static std::map<std::string, SystemData<std::string>> SavedFileList;

    // Variables: Add* sets the read-only flag and the value; Set* only the
    // value, creating a writable entry when the name is absent.
    static void AddIntVar(const std::string& name, int value, const bool& readOnly);
    static void AddFloatVar(const std::string& name, float value, const bool& readOnly);
    static void AddStrVar(const std::string& name, const std::string& value, const bool& readOnly);
    static void SetIntVar(const std::string& name, int value);
    static void SetFloatVar(const std::string& name, float value);
    static void SetStrVar(const std::string& name, const std::string& value);

    // Reads of variables that the system relies on. A registered variable
    // that a script deleted reads as its registered default; a name that was
    // never registered is an ERROR report.
    static int GetIntVar(const std::string& name);
    static float GetFloatVar(const std::string& name);
    static std::string GetStrVar(const std::string& name);
    // Remembers the current variables as the registered defaults.
    static void RememberDefaults();

    static void AddAtFun(const std::string& name, AtFunction fn);
    static void AddCaretFun(const std::string& name, CaretFunction fn);

    static bool IsReadOnly(const std::string& name);
    static char GetVarType(const std::string& name);
    static std::string GetVarTypeName(const std::string& name);

    // Listings for the help printer: " name" and endl per entry on StdErr.
    static void OutputIntVars();
    static void OutputFloatVars();
    static void OutputStrVars();
    static void OutputAtFuns();
    static void OutputCaretFuns();

    // Named data. Failed look-ups give the ERROR report and the caller's help.
    static UISeq getSequence(const std::string& name, const std::string& fn, const CommandLine& ComL);
    static Matrix getMatrix(const std::string& name, const std::string& fn, const CommandLine& ComL);
    static Matrix getAnalysis(const std::string& name, const std::string& fn, const CommandLine& ComL);
    static Matrix* getAnalysis(const std::string& name, std::vector<std::string>& names,
                               const std::string& fn, const CommandLine& ComL);
    static void getAnalysis(const std::string& name, Matrix& rows, std::vector<std::string>& names,
                            const std::string& fn, const CommandLine& ComL);
    static Matrix getData(const std::string& name, const std::string& fn, const CommandLine& ComL);

    static void insertSequence(const std::string& name, const UISeq& sequence);
    static void insertData(const std::string& name, const Matrix& rows, int kind);
    static void insertAnalysis(const std::string& name, const Matrix& rows,
                               const std::vector<std::string>& names);
    static void deleteData(const std::string& name);
    static void exportVars(const std::string& path);
    static void AddSavedFile(const std::string& path, const std::string& dataName);
};

// One row per pattern: 1.0 at each listed index, row length last index + 1.
Matrix UISeqToMatrix(const UISeq& sequence);
// One pattern per row: the columns whose absolute value exceeds 1e-8.
UISeq MatrixToUISeq(const Matrix& rows);
