// The declarative argument layer of the script commands: typed argument
// objects (single values, on/off switch pairs, counted lists), the per-command
// table that fills them from a call's token list, and its help page.
#pragma once

#include <concepts>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/arg_token.h"

// One flag with a single value, such as "-to out.txt". Instantiated for int,
// double and std::string (registered scalars), and as the base of FlagArg
// (bool) and of the list kinds (vectors of int, double and std::string).
template <class T>
class TArg {
public:
    T value;                  // value after processing
    std::string flag;         // flag text, such as "-to"
    std::string description;  // text of the help line
    T defaultValue;           // value taken when the flag is absent
    bool hasDefault;          // false: the argument is required

    // A required argument; value and default are T's zero or empty value.
    TArg(std::string flag, std::string description);
    // An optional argument; value and default are both set to defaultValue.
    TArg(std::string flag, std::string description, T defaultValue);
    virtual ~TArg();

    // Writes the argument's help line.
    virtual void printHelp(std::ostream& os) const;
    virtual void setValue(const T& v);
    // Takes the argument from the unconsumed tokens, marking what it uses.
    // Scalars: the first unconsumed flag token and the unconsumed token after
    // it (whatever it looks like); otherwise the default, leaving a flag token
    // without value unconsumed. Returns false when a required value is
    // missing. The list instances only consume the flag and the token after
    // it and leave an empty list; the list classes below replace this.
    virtual bool setValue(ArgTokenList& args);
};

extern template class TArg<int>;
extern template class TArg<double>;
extern template class TArg<std::string>;
extern template class TArg<bool>;
extern template class TArg<std::vector<int>>;
extern template class TArg<std::vector<double>>;
extern template class TArg<std::vector<std::string>>;

// A pair of switches such as "-pad" / "-nopad". When both are given, both
// are consumed and the on switch wins.
class FlagArg : public TArg<bool> {
public:
    std::string onFlag;
    std::string offFlag;

    FlagArg(std::string onFlag, std::string offFlag, std::string description, bool defaultValue);

    using TArg<bool>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// Help line of a counted list: the flag, then the first default item (or
// "{0 items}" for an empty default) when showDefault is set, else
// "{required}"; further default items on lines of their own.
template <class T>
void printListHelp(std::ostream& os, const std::string& flag, const std::string& description, bool showDefault,
                   const std::vector<T>& defaults);

// Reads a counted list "FLAG N item1 ... itemN" from the unconsumed tokens
// into value. Returns the failure text, or an empty text on success. Without
// showDefault the flag is required; with it, an absent flag (or a flag as the
// last token) gives the default items. The count token is read even when it
// is already consumed.
template <class T>
std::string setListValue(ArgTokenList& args, const std::string& flag, std::vector<T>& value, bool showDefault,
                         std::vector<T> defaults);

extern template void printListHelp<int>(std::ostream&, const std::string&, const std::string&, bool,
                                        const std::vector<int>&);
extern template void printListHelp<double>(std::ostream&, const std::string&, const std::string&, bool,
                                           const std::vector<double>&);
extern template void printListHelp<std::string>(std::ostream&, const std::string&, const std::string&, bool,
                                                const std::vector<std::string>&);
extern template std::string setListValue<int>(ArgTokenList&, const std::string&, std::vector<int>&, bool,
                                              std::vector<int>);
extern template std::string setListValue<double>(ArgTokenList&, const std::string&, std::vector<double>&, bool,
                                                 std::vector<double>);
extern template std::string setListValue<std::string>(ArgTokenList&, const std::string&,
                                                      std::vector<std::string>&, bool, std::vector<std::string>);

// A required counted list of integers, "-n 3 1 2 3".
class IntArgList : public TArg<std::vector<int>> {
public:
    std::string errorText;  // failure text of the last processing, or empty

    IntArgList(std::string flag, std::string description);

    using TArg<std::vector<int>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// A required counted list of numbers, "-prob 2 0.25 0.75".
class DblArgList : public TArg<std::vector<double>> {
public:
    std::string errorText;  // failure text of the last processing, or empty

    DblArgList(std::string flag, std::string description);

    using TArg<std::vector<double>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// A counted list of words, "-seq 2 A B"; optional lets the flag be omitted,
// which gives an empty list.
class StrArgList : public TArg<std::vector<std::string>> {
public:
    bool optional;
    std::string errorText;  // failure text of the last processing, or empty

    StrArgList(std::string flag, std::string description, bool optional);

    using TArg<std::vector<std::string>>::setValue;
    void printHelp(std::ostream& os) const override;
    bool setValue(ArgTokenList& args) override;
};

// One command's argument table. It does not own the argument objects.
class CommandLine {
public:
    std::vector<TArg<int>*> intArgs;
    std::vector<TArg<double>*> doubleArgs;
    std::vector<TArg<std::string>*> stringArgs;
    std::vector<FlagArg*> flagArgs;
    std::vector<IntArgList*> intListArgs;
    std::vector<DblArgList*> doubleListArgs;
    std::vector<StrArgList*> stringListArgs;
    std::string name;         // command name without "@" or "^"
    std::string description;  // help paragraph

    explicit CommandLine(std::string name);

    // Each adder takes a count n and then n argument pointers, appended in
    // the order given; a count below 1 adds nothing, pointers beyond the
    // count and null pointers are ignored. Call as ComL.StrSet(1, &FileName).
    template <class... A>
        requires(std::convertible_to<A, TArg<int>*> && ...)
    void IntSet(int n, A... args)
    {
        append(intArgs, n, {static_cast<TArg<int>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, TArg<double>*> && ...)
    void DblSet(int n, A... args)
    {
        append(doubleArgs, n, {static_cast<TArg<double>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, TArg<std::string>*> && ...)
    void StrSet(int n, A... args)
    {
        append(stringArgs, n, {static_cast<TArg<std::string>*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, FlagArg*> && ...)
    void FlagSet(int n, A... args)
    {
        append(flagArgs, n, {static_cast<FlagArg*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, IntArgList*> && ...)
    void IntListSet(int n, A... args)
    {
        append(intListArgs, n, {static_cast<IntArgList*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, DblArgList*> && ...)
    void DblListSet(int n, A... args)
    {
        append(doubleListArgs, n, {static_cast<DblArgList*>(args)...});
    }
    template <class... A>
        requires(std::convertible_to<A, StrArgList*> && ...)
    void StrListSet(int n, A... args)
    {
        append(stringListArgs, n, {static_cast<StrArgList*>(args)...});
    }

    // Fills every registered argument from args and marks the tokens used.
    // An unconsumed "-help" anywhere writes the help page to errorStream and
    // ends the process with 0. A missing or malformed argument, or a token
    // left over, writes "Error in NAME : ..." and the help page to
    // errorStream and ends the process with 1. With echo set, the values
    // taken are written to echoStream.
    void Process(ArgTokenList& args, std::ostream& errorStream, std::ostream& echoStream, bool echo);

    // The help page: name, description, one line per argument.
    void DisplayHelp(std::ostream& os) const;

private:
    template <class P>
    static void append(std::vector<P*>& list, int n, std::initializer_list<P*> given)
    {
        int taken = 0;
        for (P* p : given) {
            if (taken >= n) break;
            ++taken;
            if (p) list.push_back(p);
        }
    }

    [[noreturn]] void fail(const std::string& message, std::ostream& errorStream) const;
};

// The common fatal error report followed by the help page of the command.
[[noreturn]] void ErrorExit(const std::string& message, const CommandLine& help);
